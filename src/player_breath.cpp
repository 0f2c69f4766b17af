// Minimal stand-in for the air counter task of the item effects: the task is made with the
// player index in its 16-byte record and does nothing yet. The item-effects code replaces it.
#include "src/player.h"

__attribute__((weak)) void BreathCounterP(Task*) {}
