// The stone halls' fire burners, six objects of one design: a body, solid shapes, flame shapes
// that hurt whoever touches them, a fire hum near player 1 and flame billboards facing the
// camera. SNAKEDISH (a bowl held up by snakes), SNAKEDISH2 (its twin under the uniform scale
// p1 + 1), SNEAKHEAD (a snake head spitting two small flames), TORCHCUP (a cup torch, scale
// p1 + 1), FIREPOT (scale (p1 + 1, p2 + 1, p1 + 1)) and AWNING (an awning over three flames). They
// never change state.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

enum FireKind : s32 {
    FIRE_SNAKEDISH = 0,
    FIRE_SNAKEDISH2 = 1,
    FIRE_SNAKEHEAD = 2,
    FIRE_TORCHCUP = 3,
    FIRE_FIREPOT = 4,
    FIRE_AWNING = 5,
};

void SnakeDishCreate(Task* task);
void SnakeDish2Create(Task* task);
void SnakeHeadCreate(Task* task);
void TorchCupCreate(Task* task);
void FirePotCreate(Task* task);
void AwningCreate(Task* task);
// The exec, body display and flame display of all six under each type's rules record (the kind in
// the index byte): they are SnakeDish-, SnakeDish2-, SnakeHead-, TorchCup-, FirePot- and
// AwningExec / -Display / -FlameDisplay alike, whose steps and numbers differ only by the record.
void FireBurnerExec(Task* task);
void FireBurnerDisplay(Task* task);
void FireBurnerFlameDisplay(Task* task);
// The burner's hum points in world terms (up to three); the count.
s32 FireBurnerHumPoints(const Task* task, KZS_VECTOR out[3]);
