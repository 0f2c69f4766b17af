// The garden's ring money and its odometer task.
#include "src/Pemu/stg_stadium/ring_counter.h"

#include <cstring>

#include "src/sound.h"
#include "src/task.h"

u32 RingStore = 0;
RingCounterState RingCounter = {};
Task* RingCounterTask = nullptr;

namespace {
constexpr SeId SE_RING_TICK = 32772;
u8 g_tickOwner; // the fixed owner tag of the ticking sound

void StepUp(s8* d) {
    *d = *d < 0 ? 1 : (*d == 9 ? 0 : static_cast<s8>(*d + 1));
}

void StepDown(s8* digits, s32 i) {
    s8& d = digits[i];
    const bool leading = i == RING_DIGITS - 1 || digits[i + 1] < 0;
    if (d == 0) d = 9;
    else if (d == 1 && leading && i != 0) d = -1;
    else if (d > 0) d = static_cast<s8>(d - 1);
}

s32 PlaceOf(s32 d) {
    s32 p = 0;
    while (d >= 10 && p < RING_DIGITS - 1) {
        d /= 10;
        ++p;
    }
    return p;
}

void RollStep(RingCounterState& c) {
    RingDigits(c.shown, c.fromDigits);
    std::memcpy(c.toDigits, c.fromDigits, sizeof c.toDigits);
    const bool up = c.shown < c.target;
    const s32 diff = up ? c.target - c.shown : c.shown - c.target;
    s32 p = PlaceOf(diff * 9 / 10);
    if (up) {
        while (p < RING_DIGITS - 1 && c.toDigits[p] == 9) ++p;
        for (s32 i = p; i >= 0; --i)
            StepUp(&c.toDigits[i]);
        c.shown = RingDigitsValue(c.toDigits);
        c.phase = 1;
        c.phaseStep = 1;
    } else {
        while (p < RING_DIGITS - 1 && c.toDigits[p] == 0) ++p;
        for (s32 i = p; i >= 0; --i)
            StepDown(c.fromDigits, i);
        c.shown = RingDigitsValue(c.fromDigits);
        c.phase = 2;
        c.phaseStep = -1;
    }
}

void CounterDestruct(Task* task) {
    if (task == RingCounterTask) RingCounterTask = nullptr;
}
} // namespace

void RingDigits(s32 value, s8 out[RING_DIGITS]) {
    if (value < 0) value = 0;
    for (s32 i = 0; i < RING_DIGITS; ++i) {
        out[i] = (value == 0 && i > 0) ? -1 : static_cast<s8>(value % 10);
        value /= 10;
    }
}

s32 RingDigitsValue(const s8 digits[RING_DIGITS]) {
    s32 v = 0;
    for (s32 i = RING_DIGITS - 1; i >= 0; --i)
        v = v * 10 + (digits[i] > 0 ? digits[i] : 0);
    return v;
}

void RingCounterExec(Task*) {
    RingCounterState& c = RingCounter;
    if (!c.started) {
        c.started = 1;
        c.target = c.shown = static_cast<s32>(RingStore);
        c.phase = 0;
        RingDigits(c.target, c.targetDigits);
    }
    if (c.phase != 0 && c.phase != 3) {
        c.phase = static_cast<u8>(c.phase + c.phaseStep);
        return;
    }
    if (c.shown == c.target) {
        std::memcpy(c.fromDigits, c.targetDigits, sizeof c.fromDigits);
        std::memcpy(c.toDigits, c.targetDigits, sizeof c.toDigits);
        c.phase = 0;
        return;
    }
    RollStep(c);
}

void RingCounterPlace(f32 x, f32 y, s32 alignment) {
    if (alignment & 1) x -= 94.0f;
    else if (alignment & 2) x -= 188.0f;
    if (alignment & 4) y -= 94.0f;
    else if (alignment & 8) y -= 40.0f;
    RingCounter.x = x;
    RingCounter.y = y;
}

void RingCounterShow(f32 x, f32 y, s32 alignment) {
    RingCounter = {};
    if (RingCounterTask) TaskRetire(RingCounterTask);
    RingCounterTask = TaskSpawn(0, 2, RingCounterExec, "FTaskExec");
    if (RingCounterTask) RingCounterTask->dest = CounterDestruct;
    RingCounterPlace(x, y, alignment);
}

void RingCounterHide() {
    if (RingCounterTask) TaskRetire(RingCounterTask);
    RingCounterTask = nullptr;
}

void RingStoreSet(s32 value) {
    if (value < 0) value = 0;
    if (value > static_cast<s32>(RING_STORE_MAX)) value = static_cast<s32>(RING_STORE_MAX);
    RingCounter.target = value;
    RingDigits(value, RingCounter.targetDigits);
    RingStore = static_cast<u32>(value);
    SeKeep(SE_RING_TICK, &g_tickOwner, 1, 0, 120);
    if (!SeTable) return;
    for (SeSlot& s : SeTable->slots) {
        if (s.owner == &g_tickOwner && s.id == SE_RING_TICK) {
            s.volume = 127;
            s.flags = static_cast<u16>(s.flags & ~SE_DIST_VOLUME);
        }
    }
}
