// The dark base's capsule bomb: the shared capsule (src/stg24_Quessar/o_ee_capsulebomb.h) with
// the capsule shape only, the break sound, the blast sound at volume 80, no controller pulses,
// the stage light fed at the blast, and a hit part that goes only while the capsule waits at an
// end of its shaft.
#pragma once

struct Task;

namespace stg27 {
void CapsuleBombCreate(Task* task);
void CapsuleBombExec(Task* task);
} // namespace stg27
