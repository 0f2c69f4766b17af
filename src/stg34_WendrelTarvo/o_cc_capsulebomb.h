// The Wendrel stages' capsule bomb: the shared capsule (src/stg24_Quessar/o_ee_capsulebomb.h)
// with the spheres at both range ends, silent when broken, the blast sound at volume 0, no
// controller pulses, crash pieces of flags 0x2000, and a hit part that goes only while the
// capsule waits at an end of its shaft.
#pragma once

struct Task;

void CapsuleBomb34Create(Task* task);
void CapsuleBomb34Exec(Task* task);
