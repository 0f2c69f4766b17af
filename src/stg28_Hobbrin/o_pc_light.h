// LIGHT: an invisible flickering point light for the object lighting. Parameter 1 is its range
// (and its cull distance), parameter 3 the colour preset (|p3| mod 3: pink, pale yellow, amber).
#pragma once
#include "src/stagelight.h"

struct Task;

namespace stg28 {
void LightCreate(Task* task);
void LightExec(Task* task);
} // namespace stg28
// The point-light record of a preset (0-2).
const StageLightRecord* Stage28LightPreset(s32 preset);
