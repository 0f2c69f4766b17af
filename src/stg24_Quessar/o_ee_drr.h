// The power core (DORYOKURO): the engine block that closes the way in the engine stage. Nine
// small targets on its face take two hits each; once all are gone the inner core bursts into
// eight pieces (20 points each), shakes the controller and stops blocking; the two turrets beside
// it aim at player 1 and fire slow homing plasma shots ("DrrTamaExec"), which fizzle once the
// core is broken. The homing shot is also fired by the unmanned gun.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

// The living inner core, or null (none made, or broken).
extern Task* CoreTask;

enum : s32 {
    DRR_TARGETS = 9,
    DRR_TARGET_HITS = 2,
    DRR_PIECES = 8,
    DRR_PIECE_POINTS = 20,
    DRR_SHOT_LIFE = 1200,     // a shot older than this fizzles
    DRR_SHOT_OUT_AGE = 1020,  // the age a shot jumps to once player 1 left its range
    DRR_SHOT_RANGE = 600,     // range of a turret's shot around its muzzle
};

// Creation routine of the SET row, and of the child "ObjSetManExec" keeps at the core point.
void PowerCoreCreate(Task* task);
void PowerCoreExec(Task* task);
void PowerCoreDraw(Task* task);
void PowerCoreFree(Task* task);
// The inner core: 1 when made (its node allocated, registered and its boxes attached).
s32 CoreCreate(Task* child);
void CoreExec(Task* task);
void CoreDraw(Task* task);
void CoreFree(Task* task);
void CoreBreak(Task* task);
void CoreTargetExec(Task* task);
void CoreTargetDraw(Task* task);
void CoreTurretExec(Task* task);
void CoreTurretDraw(Task* task);

// The homing shot of a turret (origin = position, range 600, dies with the core), or of another
// shooter with its own origin and range (index byte 0). The task, or null.
Task* DrrTamaCreate(const KZS_VECTOR* velocity, const KZS_VECTOR* position);
Task* DrrTamaCreateRanged(const KZS_VECTOR* velocity, const KZS_VECTOR* position, const KZS_VECTOR* origin,
                          f32 range);
void DrrTamaExec(Task* task);
void DrrTamaDraw(Task* task);
void DrrTamaFree(Task* task);

// The shot record in the 16-byte-record slot.
struct DrrTamaRecord {
    f32 growth; // 0..1, +0.02 a frame
    KZS_VECTOR origin;
    f32 range;
};
static_assert(sizeof(DrrTamaRecord) == 20);
DrrTamaRecord* DrrTamaRecordOf(const Task* shot);

// The flight step the homing shots share: the strength grows by 0.02 up to 1 and spins the shot
// (strength x 12 x degreeUnits a frame), the velocity (the common record's scale) turns toward
// the first player within 500 (not within 15 of it), sinks by 0.0005, keeps 0.998 of itself and
// moves the shot.
void DrrShotSteer(TaskData1* d, f32* strength, f32 degreeUnits);
// The range step: without player 1, or with player 1 farther than range from the centre while
// the age is below outAge, the age jumps to outAge.
void DrrShotRangeStep(TaskData1* d, const KZS_VECTOR* centre, f32 range, s16 outAge);

// The engine's shaking sum of three sines at time t (pistons of the core's housing).
f32 EngineWaveSum(s32 t);
