// Stage 43's laser cannon (LAZER): a fixed cannon that fires the shared enemy laser in a fixed
// direction on a cycle (wait, charge with the barrel rising, hold, fire, cool down). One hit on
// its part destroys it for 20 points; a destroyed cannon comes back destroyed.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

enum : u8 { LAZER_WAIT = 0, LAZER_CHARGE = 1, LAZER_HOLD = 2, LAZER_COOL = 3, LAZER_DESTROYED = 4 };
enum : s32 { LAZER_POINTS = 20 };

void Stage43LazerInit(Task* task);
void Stage43LazerExec(Task* task);
void Stage43LazerDisplay(Task* task);
// The charge gauge (0..10, the barrel's rise), kept in the task's last word.
f32 Stage43LazerGauge(const Task* task);
