// The frame step of a liftable object (after its own cull): while a player carries it, it takes
// the carrier's number and faces along the carrier's heading, and with markCarried its SET status
// gets bit 0x20 (SET_STATUS_CHECK: kept through a check-point restart); then the physics step, and
// a child (the attack part) follows it with action 1 while carried, 0 otherwise.
#pragma once

struct Task;

void ComObjHoldableStep(Task* task, bool markCarried);
