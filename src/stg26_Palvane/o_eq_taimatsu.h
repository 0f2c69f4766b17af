// TAIMATSU of the dark building: an invisible flickering torch light (|p3| mod 3 picks its
// colour) within p1 of it; a player hiding in a HIDELIGHT zone gets no light from it.
#pragma once

struct Task;

namespace stg26 {
void TaimatsuCreate(Task* task);
void TaimatsuExec(Task* task);
} // namespace stg26
