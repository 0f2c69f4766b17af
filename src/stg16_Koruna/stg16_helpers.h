// MINIMAL STAND-IN until stage 16 (the canyon winds) is built: of the stage's shared helpers only
// the treasure hunter's attack test, which the breakable objects of stages 16, 18, 25 and 26
// and the stage 25 sandglass ask.
#pragma once
#include "src/gametypes.h"

struct Task;

// 1 when the task (or the player it belongs to: its parent, a kind-5 object's player, a player
// task itself) is a treasure hunter (base character 4, 5, 15 or 16) in action 59 or 71 to 78.
s32 HunterAttackCheck(const Task* task);
