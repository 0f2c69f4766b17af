// Key ring patterns ("KDDRNGL" a line, "KDDRNGC" an arc): empty until the key of their number is
// activated; then their rings appear one after another, 1.25 units of distance a step from where
// the key was found. The glow drawn at every live ring and the two layouts without the z turn
// also serve the switch rings.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum : s32 {
    KDRING_LINE_CAP = 160, // the line's rings appear at the latest this many steps after the key
    KDRING_ARC_CAP = 10000,
    KDRING_AT_ONCE_STAGE = 34, // the line's rings appear at once on this stage
};

// The set-up of a wave pattern laid out as a line or an arc (the key rings' and the switch
// rings'), with the glow as its display.
void KdRingLineSetup(Task* task, TaskRoutine exec);
void KdRingCircleSetup(Task* task, TaskRoutine exec);
void KdRingLineCreate(Task* task);
void KdRingCircleCreate(Task* task);
void KdRingLineExec(Task* task);
void KdRingCircleExec(Task* task);
void KdRingDisplay(Task* task);
void KdRingLineLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, f32 height, KZS_VECTOR* out,
                      s32 count, f32 spacing);
void KdRingCircleLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, s32 arc, f32 radius, s32 count,
                        KZS_VECTOR* out);
