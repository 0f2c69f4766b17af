// Enemy services that the stage objects call before the enemy code defines them.
#pragma once
#include "src/gametypes.h"

struct Task;

// Destructor side of an enemy-like object: clears its 56-byte record slot.
// Minimal stand-in (weak) for the enemy counting: the enemy code's own definition takes over.
void EnemyUncount(Task* task);
