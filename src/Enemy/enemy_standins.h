// Enemy services that the stage objects call, and services of other parts that the enemy defeat
// calls before those parts are built.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct EnemyWork;
struct ColliInfo;

// Bounces a hero-type player (and a treasure hunter in actions 6 or 76) off what it just hit
// with an attack: world velocity 2 against gravity and a short vibration. (Defined with the
// enemy base.)
void PlayerReboundFromEnemy(s32 player);
// Destructor side of an enemy-like object: clears its 56-byte record slot.
// Minimal stand-in (weak): the enemy code's own definition takes over.
void EnemyUncount(Task* task);

// The power drive a defeated enemy leaves (src/vendradrive).
Task* VendraDriveCreate(const KZS_VECTOR* position);
// What the enemy defeat and destructor call elsewhere: the uncounted flying animal (src/minimal),
// the walker's laser-kill credit and its mark clearing (src/figure/ewalker).
Task* MinimalSpawnFlyingUncounted(const KZS_VECTOR* position);
void LockOnHitCredit(TaskData1* data1);
// The task whose attack hit the collision record's owner first this frame, null when none; the
// hit cursor is reset before and after. The defeat and the laser-kill credit both ask it.
Task* EnemyDefeatingAttack(const ColliInfo* ci);
void TargetMarkClear(EnemyWork* work);
