// The highway's fan "FUN": blades turning above a solid body (one cylinder shape); the blades
// hold still while a time stop runs, the collision stays.
#pragma once

struct Task;

void Stg14FanCreate(Task* task);
void Stg14FanExec(Task* task);
void Stg14FanDraw(Task* task);
