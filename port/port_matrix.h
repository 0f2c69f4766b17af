// The graphics library's matrix operation that the port keeps: a translation by a vector on
// the library's current matrix.
#pragma once
#include "src/Kzutil/kztypes.h"

// current := current x T(v[0], v[1], v[2]); nothing for a null vector.
void kzTranslateVCurrent(const f32 v[3]);
