// The freed-animal counter: the "MinimalCounterExecutor" task that pops up the number of freed
// animals, fades it out again, and on the special count grants an extra life with a red,
// spinning display. The freed-animal module creates one per player and sets its state.
#pragma once
#include <cstddef>

#include "src/gametypes.h"
#include "src/score.h"

struct Task;

// Counter states kept in the task's action byte.
enum : u8 {
    ANIMAL_COUNTER_IDLE = 0,
    ANIMAL_COUNTER_SHOW = 1,  // 1-4: count shown (pop, hold, fade)
    ANIMAL_COUNTER_BONUS = 5, // 5-8: extra life (pop, spin, fade)
};

// The counter's records, one per player (drawn in two-player play on that player's screen).
extern DigitsRecord AnimalCounterDigits[2];

void MinimalCounterExec(Task* task);
void MinimalCounterDisplay(Task* task);
void MinimalCounterDestroy(Task* task);

// ---- Minimal stand-ins for services of the front end and the common stage objects ----
// The freed-animal module's per-player counter tasks (cleared by the counter's destructor).
extern Task* MinimalCounterTasks[2];
// The results' freed-animal count.
extern u8 FreedAnimalResult;
