// Key-revealed item box ("KDITEMBOX") and springs ("KDSPRING", "KDSPRINGB"): hidden placeholders
// that draw nothing until the key of their number is activated; then they put a floating item
// box or a spring of kind A or B in their place, for good (the SET entry remembers it).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    KDREVEAL_HIDDEN = 0,
    KDREVEAL_REVEALING = 1,
    KDREVEAL_REVEALED = 2,
    KDSPRING_GROW = 40, // frames the revealed spring grows into place
};

void KdItemBoxCreate(Task* task);
void KdSpringCreate(Task* task);
void KdSpringBCreate(Task* task);
void KdItemBoxExec(Task* task);
void KdSpringExec(Task* task);
// 1 when key n is active and has a place.
s32 KdKeyActive(s32 n);
