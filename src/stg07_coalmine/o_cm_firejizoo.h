// FIRZIZ of stage 7: stage 5's fire statue made water-aware (it spits no fire into the water and
// a head that recovers under water leaves it silent until the next hit).
#pragma once
#include "src/gametypes.h"

struct Task;

void Stg07StatueCreate(Task* task);
void Stg07StatueExec(Task* task);
