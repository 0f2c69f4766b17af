// Enemy services that the stage objects call before the enemy rules are complete.
// Minimal stand-ins: weak definitions, so the enemy code's own definitions take over.
#pragma once
#include "src/gametypes.h"

struct Task;

// Bounces a hero-type player (and a treasure hunter in actions 6 or 76) off what it just hit
// with an attack: world velocity 2 against gravity and a short vibration.
void PlayerReboundFromEnemy(s32 player);
// Destructor side of an enemy-like object: clears its 56-byte record slot.
void EnemyUncount(Task* task);
