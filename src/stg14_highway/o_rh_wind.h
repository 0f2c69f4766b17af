// The highway's updraft zones. Minimal stand-in: only the zone test that the engine stage's
// WIND objects share; the stage 14 module completes this file with its own wind objects.
#pragma once
#include "src/Kzutil/kztypes.h"

struct TaskData1;

// 1 when the point lies in the zone of the object: taken into its frame (position subtracted,
// turned back by its heading), |x| < scale x and |z| < scale z, and for form 1 (index byte)
// |y| < scale y, for form 0 y < 0. All comparisons strict.
s32 ZoneContains(const TaskData1* zone, const KZS_VECTOR* point);
