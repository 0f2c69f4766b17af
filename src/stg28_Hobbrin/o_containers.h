// The breakable containers as the stages 23, 25, 26, 28, 47, 48, 54 and 59 place them
// (CONTWOOD, CONTIRON, SOLIDBOX). They are the common stackable boxes in every rule (stacking,
// drop, break, points, pieces, animal) and differ only in their drawing: no dynamic point
// lights, and on the stages 60 to 62 a wooden container near the camera is hidden unless it is
// the one nearest to the camera's target, which is drawn half transparent. Their execs are the
// common ones (ContWoodExec, ContIronExec); the solid box draws as the common one already, so the
// lists place the common SolidBoxCreate.
#pragma once

struct Task;

namespace stg28 {
void ContWoodCreate(Task* task);
void ContWoodDisplay(Task* task);
void ContIronCreate(Task* task);
void ContIronDisplay(Task* task);
} // namespace stg28
