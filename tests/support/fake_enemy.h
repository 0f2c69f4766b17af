// A fake enemy for scenario tests: a level-3 task with an enemy work record and one vulnerable
// sphere in the enemies' collision list, enlisting itself every frame. When the collision pass
// reports an attack hit on it, it marks itself defeated (enemy flag 0x800), lets go of a mark that
// holds it, runs the enemies' defeat routine and retires.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

// Creates the enemy with its sphere centre at pos; null when it cannot be made.
Task* FakeEnemyCreate(const KZS_VECTOR& pos, f32 radius = 5.0f);
// Fake enemies defeated since the start of the process.
int FakeEnemyDefeats();
