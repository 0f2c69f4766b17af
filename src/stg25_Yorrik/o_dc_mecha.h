// MECHA: a machine part of the tomb (|p3| mod 2 picks one of two models). SHADOW: a floor shade
// decal stretched by (p1 + 1, 1, p2 + 1) (|p3| mod 2 picks one of two models). Neither is solid;
// both are drawn turned by their y angle and culled by distance.
#pragma once

struct Task;

// stage 11 has a MECHA of its own
namespace stg25 {
void MechaCreate(Task* task);
void MechaDisplay(Task* task);
void ShadeDecalCreate(Task* task);
void ShadeDecalDisplay(Task* task);
} // namespace stg25
