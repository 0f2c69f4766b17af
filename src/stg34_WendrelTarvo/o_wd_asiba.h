// The machinery's floating platforms STEP (with a box collider child) and STEPB (drawn with the
// effect draw flags). They bob, move by one of the six travel types of the engine stage's platforms
// (shared with src/stg24_Quessar/o_ee_asiba), carry a standing player and are solid through a
// dynamic land node. The lifts here hum while they move and clank at the top.
#pragma once

struct Task;

void Stg34StepCreate(Task* task);
void Stg34StepBCreate(Task* task);
void Stg34StepExec(Task* task);
void Stg34StepDraw(Task* task);
void Stg34StepBDraw(Task* task);
void StepDestroy(Task* task);
void StepColliExec(Task* task);
