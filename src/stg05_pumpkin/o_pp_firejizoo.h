// FIRZIZ, stage 5's fire-breathing stone statue: it opens its jaw, spits fireballs
// ("JizooFireExec") for a set time, closes its jaw and rests as long. A hit on the knob at its back
// silences it for 300 frames; a statue set up as silent (rotation x bit 0) never fires. The
// statue and its fireballs keep running while time is stopped. Stage 7's statues build on it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

// The statue's record (zeroed, owned, in its 64-byte slot).
struct JizooWork {
    KZS_ANGLE jaw; // 0 closed .. 6371 open
    f32 headPush;  // 0 .. 3.0
    s32 hold;      // frames of silence left after a hit
};
static_assert(sizeof(JizooWork) == 12);

enum : s32 {
    JIZOO_IDLE = 0,
    JIZOO_FIRING = 1,
    JIZOO_RESTING = 2,
    JIZOO_JAW_OPEN = 6371,
    JIZOO_HOLD = 300,
};

void FireJizooCreate(Task* task);
void FireJizooExec(Task* task);
void FireJizooDisplay(Task* task);
void FireJizooDestroy(Task* task);
JizooWork* FireJizooWorkOf(const Task* task);
// The frames of a statue's firing and of its resting phase: parameter 2 + 120, held within
// 0..32767 so that a far-off parameter still gives phases that end (stages 5, 6 and 7).
s16 JizooPhaseFrames(const TaskData1* d);
// One step of a statue; water: stage 7's water-aware statue (its head recovers only above the
// water, it fires only with the mouth more than 1 above the water and plays its fire sound).
void FireJizooStep(Task* task, bool water);
// The water height under a point (the stage's water hook; -100000 without one).
f32 FireJizooWaterAt(const KZS_VECTOR* point);
// Launches one fireball from the statue's mouth (water: not into the water).
void JizooFireSpawn(Task* statue);
void JizooFireSpawnAt(Task* statue, bool water);
// A fireball aimed from a statue's mouth (0, 9, 6 in its frame) along its facing (1.5 a frame)
// times `factor`, each axis spread by a tenth of a random step, and its random size (2.2 to 3);
// `rnd` is the stage's random fraction (drawn for x, y, z, then the size).
struct JizooBreath {
    KZS_VECTOR start, velocity;
    f32 size;
};
JizooBreath JizooBreathAim(const TaskData1* d, f32 factor, f32 (*rnd)());
// A fireball at start with the velocity and size; null when it cannot be made.
Task* JizooFireCreate(const KZS_VECTOR* start, const KZS_VECTOR* velocity, f32 size);
void JizooFireExec(Task* task);
void JizooFireDisplay(Task* task);
// A fireball's age (removed at 10).
f32 JizooFireAge(const Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* PumpkinStatueTextureLists[];
