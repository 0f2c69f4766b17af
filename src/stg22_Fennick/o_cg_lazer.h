// LAZER: a stack of horizontal laser beams between two emitters (also placed by stages 24, 27
// and 55). As a hazard, each player gets a small collision child that rides along the barrier at
// the point nearest to that player, so touching the beams anywhere touches the hazard; the first
// child's touch holds a buzz. With bit 0 of the SET x angle it is a solid barrier instead. During
// a time stop the hazards are removed and the beams freeze.
// SET: parameter 1 = half-length w of each beam, 2 = gap g between beams, 3 = beam count n
// (at least 1, at most 64). Stage 34's fence runs the same code with its own LaserStyle.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/c_colli.h"
#include "src/gametypes.h"
#include "src/task.h"

// What a stage's fence does its own way: the hazard children's shape, the buzz's volume and the
// state byte of the wall form's shape (which kinds the wall strikes).
struct LaserStyle {
    ColliShape hazard;
    s8 buzzVolume;
    u8 wallState;
};
extern const LaserStyle LaserStyle22;

// The shared fence: set-up (cull, record, hazards or the wall shape; exec := exec) and the step.
void LaserSetup(Task* task, const LaserStyle* style, TaskRoutine exec);
void LaserStep(Task* task, const LaserStyle* style);

enum : s32 { LASER_BEAMS_MAX = 64 };

namespace stg22 {
void LaserCreate(Task* task);
void LaserExec(Task* task);
void LaserDraw(Task* task);
void LaserFree(Task* task);
} // namespace stg22

// The beam count of a SET parameter: trunc, at least 1, at most 64.
s32 LaserBeamCount(f32 param);
// The fence's size from its SET parameters: half-length w and gap g as SET numbers (a value that
// is not finite reads as 0) and the beam count n.
struct LaserSize {
    f32 w, g;
    s32 n;
};
LaserSize LaserSizeOf(const TaskData1* d);
// The drawn pulse of beam phase f on a beam of half-length w: its two ends (s <= e), clamped to
// [-w, w]; frozen during a time stop.
void LaserPulse(s32 f, f32 w, bool timeStop, f32* s, f32* e);
