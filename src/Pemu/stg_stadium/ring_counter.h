// The garden's ring money and the seven-digit odometer that shows it: when the amount changes
// the digits roll toward the new value, several places at a time, with a ticking sound.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

constexpr u32 RING_STORE_MAX = 9999999;
constexpr s32 RING_DIGITS = 7;

struct RingCounterState {
    f32 x, y;
    s32 target;
    s32 shown;
    s8 targetDigits[RING_DIGITS]; // units first; -1 blank (leading)
    s8 fromDigits[RING_DIGITS];
    s8 toDigits[RING_DIGITS];
    u8 phase;     // 0 idle, 1-3 rolling up, 2-0 rolling down
    s8 phaseStep; // +1 up, -1 down
    u8 started;   // the first frame has run
};
static_assert(sizeof(RingCounterState) == 40);

extern u32 RingStore;
extern RingCounterState RingCounter;
extern Task* RingCounterTask; // null when none

// Digits of a value, units first; leading zero places blank (-1); 0 shows a single "0".
void RingDigits(s32 value, s8 out[RING_DIGITS]);
// The value the digits stand for (blank places count 0).
s32 RingDigitsValue(const s8 digits[RING_DIGITS]);
void RingCounterShow(f32 x, f32 y, s32 alignment);
void RingCounterPlace(f32 x, f32 y, s32 alignment);
void RingCounterHide();
void RingStoreSet(s32 value);
void RingCounterExec(Task* task);
// The panel and the seven digit cells, each rolling place sliding its old digit out and its new
// one in.
void RingCounterDisplay(Task* task);
