// Stage 27, the dark base lit by play. Its module on the stage frame: mode record, init and free,
// the per-frame exec that keeps the stage light level (raised by flashes and dynamite, decaying
// every frame) and blends the fog between the dark and the lit record, the flash hook that lights
// and feeds the two light bombs (library lights 3 and 4), the background task "BgInit" (light
// zones, headlight, the pulsing light fixtures) and the light zones its platforms and bridges make.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/OBJECT/comobj.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct TaskData1;

namespace stg27 {
enum : s32 {
    OBJECT_COUNT = 80,
    LIGHT_BOMB_FIRST = 3,
    LIGHT_BOMB_LAST = 4,
    LIGHT_ZONE_INDEX = 3, // the light record a light zone gives a player
};
// SET types of the stage's own objects (the object list's indices).
enum : u16 {
    TYPE_DYNAMITE = 18,
    TYPE_BRIDGE = 65,
    TYPE_FOGCOL = 67,
    TYPE_STEP = 68,
    TYPE_BRIDGE_DYNA = 69,
    TYPE_SHUTTER = 70,
    TYPE_LASTSTEP = 71,
    TYPE_CAMV = 73,
    TYPE_CAMH = 74,
    TYPE_CAPSULEBOMB = 75,
};

// Flash light gathered this frame near the camera; added to the light level and cleared by the
// stage's exec.
extern f32 FlashAccum;
// Light bombs: bit n set while light slot n (3 or 4) holds one; the task of each slot.
extern u32 LightBombMask;
extern Task* LightBombSlots[5];
// Set to 1 by a light zone holding the player this frame; consumed by the background task.
extern s32 LightZoneRequest[2];
// The index a player had before a zone forced record 3, and whether 3 is being forced.
extern s32 LightZoneSaved[2];
extern s32 LightZoneForced[2];
extern Task* BgInitTask;

// The light level (the last word of the exec task) and its smoothed value (its data1 scale x).
f32 LightLevel(const Task* exec);
f32 SmoothedLevel(const Task* exec);
// Smoothed level -> brightness 0..1 (linear to 0.9, then the rest of 1.1 onto 0.1).
f32 Brightness(f32 smoothed);

// Light zones: a child of the object at its position; a player within 35 takes record 3.
Task* LightZoneCreate(Task* parent);
void LightZoneStart(Task* task);
void LightZoneExec(Task* task);

void LightBombExec(Task* task);
void LightBombEnd(Task* task);
f32 LightBombStrength(const Task* task);

// Every vertex colour of a model's first list (a chunk of positions and colours: the colour in
// each vertex's last word); a list of another kind, or one that runs past its data, is left.
void VertexColoursSet(const KZS_CHUNK_MODEL* model, u32 colour);
void Stage27BgStart(Task* task);
void Stage27BgExec(Task* task);
void Stage27LightLandDisp(Task* task);
void Stage27UvPoisonLandDisp(Task* task);
void Stage27BgEnd(Task* task);
// Near (2500, -2400) (within 500 across the ground) the sky and the light land are not drawn.
bool Stage27SkyHidden(f32 x, f32 z);
} // namespace stg27

// A player's headlight on library light n: the direction (-1, dy, 0) made unit, turned by 0x8000
// minus the player's y rotation and taken into view space; the position 10 above `at` in view
// space moved back 8 along it; a spot of type 2 and 35 degrees with the attenuation words 1, 0 and
// the given one, coloured (1, 1, 0.8).
void PlayerHeadlight(s32 n, const TaskData1* player, const TaskData1* at, f32 dy, f32 attenuation);

// Shared with the light bombs of the other dark stages: switches light slot `index byte` on as a
// downward spot above the bomb, coloured by its smoothed strength.
void LightBombDisp(Task* task);

// The light bombs of a dark stage (27, 55, 58), each stage on its own mask and slot table (slots
// 3 and 4; a light bomb is a task whose index byte is its slot, its position where the flash was,
// its scale x the smoothed strength and its last word the strength).
struct LightBombSet {
    u32* mask;    // bit n while slot n holds a light bomb
    Task** slots; // five entries; 3 and 4 are used
};
// A flash of the strength at the position: with f = strength x 0.1 above 0.1, the nearest live
// light bomb (slot 3, then 4; below 100000; a tie keeps slot 3) is fed up to 2.0 and -1 returned;
// with none, the first clear slot is returned for a new one (-1 when both are taken).
s32 LightBombFeed(const LightBombSet& set, const KZS_VECTOR* position, f32 strength);
// A made task becomes the light bomb of the slot: the shared display, the destructor, the slot
// bit set, index byte := slot, strength := min(strength x 0.1, 2.0), position := the flash's.
void LightBombBegin(const LightBombSet& set, Task* t, s32 slot, const KZS_VECTOR* position, f32 strength,
                    void (*dest)(Task*));
// One frame of a light bomb: the smoothed strength half way to the strength, the strength x 0.97
// (at most 5), the slot and bit set again; below 0.1 the task ends.
void LightBombStep(const LightBombSet& set, Task* task);
// The end of a light bomb: its library light off, its slot emptied, only its own bit cleared.
void LightBombClear(const LightBombSet& set, Task* task);
// Library light n as a spot: the spot of the type and cut-off (degrees), the three attenuation
// words, switched on with the view-space direction, colour and view-space position, uploaded.
void Stage27SpotLight(s32 n, const KZS_VECTOR* dir, const KZS_VECTOR* pos, s32 type, f32 cutOff,
                      const f32 attenuation[3], f32 r, f32 g, f32 b);

// DarkStageFlag (src/OBJECT/comobj.h) is set as the init's first step and never cleared.

extern SetObjList Stage27Objects;
// The stage's set-up record.
extern const StageFrame* const Stage27Frame;
extern void* Stage27SetBlock;

void Stage27Prolog();
void Stage27Init();
void Stage27Free();
// The first routine of the stage's exec task at every start and restart; then Stage27Exec.
void Stage27Start(Task* task);
void Stage27Exec(Task* task);
// Installed in the stage flash hook: (position, descriptor (unused), strength, unused).
void Stage27FlashHook(const KZS_VECTOR* position, const void* descriptor, f32 strength, f32 extra);
void Stage27MotionRegister();
void Stage27FreePlayerMotions();
