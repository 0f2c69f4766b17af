// Stage 42's floating platforms: DODAI, a platform that player 1 makes drop 181 frames after it
// first stood on it (it sinks slowly, then tumbles down and is cleared once out of range), and
// DODAIGEN, the generator placed once that keeps "ObjectSS2Dodai" platforms every 300 units up to
// 2100 ahead of whichever player is further along +x; after ten minutes of play (hurry mode)
// every new platform drops at once.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct KZS_OBJECT;
struct KZS_MESH_MODEL;
struct LandColliModel;

namespace stg42 {
enum : u8 {
    DODAI_SETUP = 0,
    DODAI_STANDING = 1,
    DODAI_FALLING = 2,
    DODAI_END = 3,
};
enum : u8 {
    DODAIGEN_SETUP = 0,
    DODAIGEN_RUN = 1,
    DODAIGEN_DONE = 2,
};
enum : s32 {
    DODAI_DROP_AT = 900,     // the drop counter passing this drops the platform
    DODAI_TRIGGERED = 720,   // the counter's value when player 1 first stands on it
    DODAI_SPACING = 300,     // generator: distance between platforms
    DODAI_AHEAD = 2100,      // generator: how far ahead of a player platforms exist
    DODAIGEN_HURRY = 36000,  // generator: frames of play before hurry mode
};
enum : u16 {
    DODAI_NEAR = 0x100,       // status: a player is near (the bit the dynamic collision list sets)
    DODAIGEN_HURRY_BIT = 0x1000,
};

// The fall record in the platform's TaskWork56 (spins x, y, z in words 1-3, fall speed in word 5;
// words 7-13 keep a copy of words 0-6).
struct DodaiFall {
    u32 word0;
    s32 spin[3];
    u32 word4;
    f32 speed;
    u32 word6;
    u32 saved[7];
};
static_assert(sizeof(DodaiFall) == 56);

// The records a platform owns while it stands: its node copy registered as dynamic land and the
// model copy the node points to (bounding radius raised by 15).
struct DodaiOwned {
    KZS_OBJECT* node;
    LandColliModel* model;
};

// The node every platform copies, the data module's collision model "object_stg42_cl_dodai" (null
// without it: no platform is made); its look is the data module's "meshobject_stg42_dodai".
const KZS_OBJECT* DodaiTemplate();

// The fall record of a platform task (null without its TaskWork56).
DodaiFall* DodaiFallOf(const Task* task);
// The world position of the model's bounding centre for the platform's transform.
KZS_VECTOR DodaiBoundCentre(const TaskData1* d, const KZS_OBJECT* node);
// The dynamic-land size class for a raised bounding radius.
u32 DodaiLandFlags(f32 radius);

void ObjectSS2Dodai(Task* task);
void DodaiSetup(Task* task);
void DodaiDisp(Task* task);
void DodaiEnd(Task* task);
void DodaiGenExec(Task* task);
// The generated platform at x (y and z 0); in hurry mode it drops in the next frame.
Task* DodaiSpawn(f32 x, bool hurry);
} // namespace stg42
