// MOUTH: a stone mouth in the wall that pours fire (|p3| mod 3 picks one of three looks). It is
// p1 + 1 wide and p2 + 1 high, solid through its dynamic land model, and its fire flow burns
// what touches it. Near player 1 the fire crackles. The flow's frame counter sits in the task's
// spare word (0-15).
#pragma once
#include "src/gametypes.h"

struct KZS_OBJECT;
struct Task;

// The mouths' body (stages 25 and 26): the land model (p1 + 1 wide, p2 + 1 high, turned by the y
// angle) and the flow's cylinder with the stage's push mask, state and attributes, radius 20.
void FireMouthBody(Task* task, const KZS_OBJECT* land, u8 pushMask, u8 state, u32 attr);
// Their frame's start: culled (true), or the near bit within 31.1 x the larger size + 10.
bool FireMouthCull(Task* task);

// stage 26 has a MOUTH of its own
namespace stg25 {
void MouthCreate(Task* task);
void MouthExec(Task* task);
void MouthDisplay(Task* task);
void MouthFlowDisplay(Task* task);
} // namespace stg25
