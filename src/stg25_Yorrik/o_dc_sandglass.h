// The sandglass ("SANDGLASS"): an hourglass on the floor of the tomb. A treasure hunter's strike
// on its body, or anything landing on its top, hops it over; then its sand runs for the frames
// of its SET parameter 1 with a tick that quickens towards the end. The doors with its key byte
// (low byte of the z angle) are open while it runs. The ghost boss makes, carries and throws its
// own sandglasses through SandglassSpawn / Grab / Carry / Throw. Every live sandglass stands in a
// 32-slot registry that the doors and the boss search by key.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MATRIX;

enum : u8 {
    SANDGLASS_STANDING = 0,
    SANDGLASS_HOPPING = 1,
    SANDGLASS_TUMBLING = 2,
    SANDGLASS_RUNNING = 3,
    SANDGLASS_CARRIED = 4,
};

struct SandglassWork {
    s32 request;  // state for the next frame, -1 none
    s32 count;    // frames run
    s32 grabOffset;
    s32 flipAxis; // relative to the facing: the axis the glass turns about
    f32 floor;    // landing height
    f32 lift;     // 4 x sand + bottomOffset
    f32 topOffset, bottomOffset;
    f32 topSpeed, bottomSpeed;
    f32 sand;     // 0..1
    f32 sandRate;
    KZS_MATRIX* matrix;
    Task* top;
    Task* body;
    s32 fromBoss;
    s32 tick;
    s32 heroRule; // 1: the stone halls' glass (a hero's attack hops it), 0: a treasure hunter's strike
};
static_assert(sizeof(SandglassWork) == 72);

enum { SANDGLASS_REGISTRY_SLOTS = 32 };
struct SandglassRegistryRecord {
    Task* slot[SANDGLASS_REGISTRY_SLOTS];
    s32 count;
};
static_assert(sizeof(SandglassRegistryRecord) == 132);
// Made by the first registration, freed when the last sandglass leaves.
extern SandglassRegistryRecord* SandglassRegistry;

void SandglassCreate(Task* task);
Task* SandglassSpawn(s32 key, const KZS_VECTOR* position, KZS_ANGLE angle, f32 duration);
void ObjectSandglassExec(Task* task);
void SandglassDisplay(Task* task);
void SandglassGlassDisplay(Task* task);
void SandglassDestruct(Task* task);
SandglassWork* SandglassWorkOf(const Task* task);
// The sand spilling while the glass turns over: the tree posed by its shape motion at the turn's
// share of its frames (its last frame while the glass stands upright), turned over and about the
// glass's flip axis while it turns.
struct KZS_MOTION;
struct KZS_OBJECT;
void SandglassSpillDraw(KZS_OBJECT* tree, const KZS_MOTION* shape, const Task* task, const SandglassWork* w);

Task* SandglassFind(s32 key);
s32 SandglassIsRunning(s32 key);
f32 SandglassTimeLeft(s32 key);
s32 SandglassGrab(Task* sandglass, const KZS_VECTOR* point, KZS_ANGLE angle);
void SandglassCarry(Task* sandglass, const KZS_VECTOR* point, KZS_ANGLE angle);
void SandglassThrow(Task* sandglass, KZS_ANGLE angle);
Task* SandglassFindByKey(s32 key);
s32 SandglassRegister(Task* task);
void SandglassUnregister(Task* task);
// Frames to the next tick: 1 + (left + 15) / 10 (62 with 600 left, 2 at the end).
s32 SandglassTickInterval(f32 duration, s32 count);
// The frame of the stream and pile while the sand runs: count / duration x 59 (0 for a duration of
// 0), kept within 0 to 59 whatever the duration (a negative, tiny or non-finite one).
f32 SandglassRunFrame(f32 duration, s32 count);
// 1 when the task (or its player) is a treasure hunter in a punch (action 71 to 76).
s32 HunterPunchCheck(const Task* task);
// The player behind the task (its parent player, the player it belongs to, or itself) is the hero
// (base character 0) in action 61-69 (attack) or 61-68 (spin).
s32 PlayerAttackCheck(const Task* task);
s32 PlayerSpinCheck(const Task* task);
