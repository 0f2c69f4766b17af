// The engine stage's floating platforms: STEP (with side rails), STEPB and LASTSTEP (with clamps
// that hold player 1 until the power core is gone). All bob gently and move by one of six travel
// types (angle x bits 0-3 mod 6: 0 still, 1 up and down, 2 to and fro along angle z, 3 a quarter
// swing, 4 a lift that rises when player 1 lands, 5 a lift that sinks), carry a standing player
// and are solid through their dynamic land node.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : u8 {
    STEP_AT_FAR = 0x1,  // lift flags: at the far end
    STEP_MOVING = 0x2,  // moving
    STEP_HOLDING = 0x4, // LASTSTEP: holding player 1
};

// The platform record (in the 64-byte-record slot).
struct StepWork {
    KZS_OBJECT node;
    KZS_VECTOR start;
    KZS_VECTOR end;
    s32 swing;
    f32 bob;
    s32 phase;
    f32 ratio;
    s32 clunk;     // STEP, STEPB: frames to the clunk sound
    s32 holdTimer; // LASTSTEP: 0..127
    s32 clamp;     // LASTSTEP: 0..65
    s32 coreCount; // LASTSTEP: 0..50
};
static_assert(sizeof(StepWork) == 112);

void StepCreate(Task* task);
void StepBCreate(Task* task);
void LastStepCreate(Task* task);
void StepExec(Task* task);
void LastStepExec(Task* task);
void StepDraw(Task* task);
void StepBDraw(Task* task);
void LastStepDraw(Task* task);
void StepFree(Task* task);
StepWork* StepWorkOf(const Task* task);
// The travel type of a SET angle x (bits 0-3 mod 6).
s32 StepTravelType(s32 angleX);
// The ratio 0..1 along the travel of types 1 and 2 at frame f (distance D, speed S, wait W);
// the period is at least one frame.
f32 StepTravelRatio(s32 f, f32 distance, f32 speed, s32 wait);
// The ratio 0..1 at frame f of a travel of period C (at least one frame) with waits W at the ends.
f32 StepPeriodRatio(s32 f, s32 C, s32 W);
// from plus (dist, 0, 0) turned about Y by heading.
KZS_VECTOR StepAlongHeading(const KZS_VECTOR& from, f32 dist, KZS_ANGLE heading);
// Player 1 stands on the platform.
bool StepStanding(const Task* task);
// The one-shot lifts' travel a frame (parameter 2 + 0.1), at least 0.01: a speed from the SET
// data at or below -0.1 still brings the lift to its end.
f32 StepLiftStep(const TaskData1* d);
// The wait at each end in frames (parameter 3).
s32 StepWait(const TaskData1* d);
// Moves a platform of travel type 1 to 3 (up and down, to and fro, quarter swing) for this frame.
void StepTravelPath(Task* task, StepWork* w);
// After the move (old: the position and bob before it): the bob, the carry of the standing players,
// the land node's position and the near flag (status 0x100).
void StepFinish(Task* task, StepWork* w, const KZS_VECTOR& old, f32 oldBob);
// The carry of the standing players by this frame's move and bob, and the land node put at the
// position raised by the bob (returned).
KZS_VECTOR StepCarry(Task* task, StepWork* w, const KZS_VECTOR& old, f32 oldBob);
