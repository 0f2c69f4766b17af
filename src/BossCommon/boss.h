// Boss helpers shared by the boss bodies.
//
// Minimal stand-in: only the direction-to-angles helper that the walker's laser trails use; the
// boss record, its creation and the other boss services come with the bosses.
#pragma once
#include "src/Kzutil/kztypes.h"

// angles[0] := pitch asin(-y / |v|), angles[1] := heading atan2(x, z) (16-bit units), angles[2]
// := 0; nothing when |v| is 0.
void DirToAnglesBoss(const KZS_VECTOR* v, KZS_ANGLE* angles);
