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

// Makes player n's counter task ("MinimalCounterExecutor", level 1) starting from the carried
// count, with the limit of the player's base character, and enters it in the player's slot.
// Nothing in two-player play, on stage 31 or for a player other than 0 or 1; null then.
Task* MinimalCounterCreate(s32 player);

// The counter task of players 0 and 1 (null when none; cleared by the counter's destructor).
extern Task* MinimalCounterTasks[2];
// The count carried from a cleared stage into the next one.
extern s8 MinimalCarriedCount;

// The results' freed-animal count, written when the stage was cleared; no results screen of this
// game shows it.
extern u8 FreedAnimalResult;
