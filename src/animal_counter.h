// The freed-animal counter: the "MinimalCounterExecutor" task that pops up the number of freed
// animals, fades it out again, and on the special count grants an extra life with a red,
// spinning display. The freed-animal module creates one per player and sets its state.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;

// Counter states kept in the task's action byte.
enum : u8 {
    ANIMAL_COUNTER_IDLE = 0,
    ANIMAL_COUNTER_SHOW = 1,  // 1-4: count shown (pop, hold, fade)
    ANIMAL_COUNTER_BONUS = 5, // 5-8: extra life (pop, spin, fade)
};

// The number-display record the HUD draws digits from.
struct DigitsRecord {
    u8 flags;
    u8 layout; // digit count
    u8 pad[2];
    u32 max;
    u32 value;
    f32 x, y;
    u32 word;
    f32 scale;
    u32 colour; // 0xAARRGGBB
};
static_assert(sizeof(DigitsRecord) == 32);
static_assert(offsetof(DigitsRecord, value) == 8 && offsetof(DigitsRecord, colour) == 28);

// The counter's records, one per player (drawn in two-player play on that player's screen).
extern DigitsRecord AnimalCounterDigits[2];

void MinimalCounterExec(Task* task);
void MinimalCounterDisplay(Task* task);
void MinimalCounterDestroy(Task* task);

// ---- Minimal stand-ins for services of the front end and the common stage objects ----
// The freed-animal module's per-player counter tasks (cleared by the counter's destructor).
extern Task* MinimalCounterTasks[2];
// The HUD's digit drawing and its depth value.
extern f32 HudDepth;
void DigitsDraw(const DigitsRecord* record);
// The results' freed-animal count.
extern u8 FreedAnimalResult;
// The last record DigitsDraw was given, the depth value then, and the number of calls (tests).
extern DigitsRecord DigitsDrawLast;
extern f32 DigitsDrawDepth;
extern s32 DigitsDrawCount;
