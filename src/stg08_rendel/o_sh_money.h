// The flying money of the vault hall ("MONEY"): an invisible emitter that throws banknotes up
// from a box of half extents p1, p2, p3 about its place, turned by its heading.
#pragma once
#include "src/gametypes.h"

struct Task;

void MoneyCreate(Task* task);
void MoneyExec(Task* task);
