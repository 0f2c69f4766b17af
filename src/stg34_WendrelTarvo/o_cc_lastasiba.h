// The Wendrel stages' copy of the last-step platform (see src/stg27_Nimbrel/o_lc_lastasiba.h):
// chunk models drawn at once, the collision box directly under the platform, and the clamp
// sound when counter B reaches 60.
#pragma once

struct Task;

void LastStep34Create(Task* task);
namespace stg34 {
void LastStepExec(Task* task);
void LastStepDisp(Task* task);
} // namespace stg34
