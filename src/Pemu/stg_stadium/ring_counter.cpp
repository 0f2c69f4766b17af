// The garden's ring money and its odometer task.
#include "src/Pemu/stg_stadium/ring_counter.h"

#include <cstring>

#include "src/Kzutil/kzsprite.h"
#include "src/Pemu/al_draw2d.h"
#include "src/datalib.h"
#include "src/sound.h"
#include "src/task.h"

// Keeps the ring amount and animates a seven-digit odometer toward it. RingStoreSet changes
// RingStore and the counter's target at once; RingCounterExec then brings the shown value to the
// target in digit steps, and RingCounterDisplay draws the move between fromDigits and toDigits by
// the phase. RingCounterShow clears the shared state before it starts a task, and the task's first
// step reads RingStore, so a newly shown counter starts at the stored amount without rolling.
u32 RingStore = 0;
RingCounterState RingCounter = {};
Task* RingCounterTask = nullptr;

namespace {
constexpr SeId SE_RING_TICK = 32772;
u8 g_tickOwner; // the fixed owner tag of the ticking sound

void StepUp(s8* d) {
    *d = *d < 0 ? 1 : (*d == 9 ? 0 : static_cast<s8>(*d + 1));
}

// Places must be stepped from the highest down, because a place looks at the one above to see
// whether it has just gone blank: 111 with all three places stepped becomes a lone 0. A 0 wraps to
// 9, a blank stays blank, and the units are never blanked.
void StepDown(s8* digits, s32 i) {
    s8& d = digits[i];
    const bool leading = i == RING_DIGITS - 1 || digits[i + 1] < 0;
    if (d == 0) d = 9;
    else if (d == 1 && leading && i != 0) d = -1;
    else if (d > 0) d = static_cast<s8>(d - 1);
}

// Index of the highest nonzero place: 450 gives 2, and values under 10 give 0.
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
    // Taking nine tenths of the gap keeps a step of one in each place from p down from
    // overshooting: a gap of 112 gives 100 and p = 2, a step of at most 111, while 111 gives 99
    // and p = 1, a step of at most 11. Gaps under 12 move by 1.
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
        // Rolling down swaps the roles: fromDigits gets the new value and toDigits keeps the old
        // one. With the phase running 2, 1, 0 the same drawing code turns the digits the other
        // way.
        c.shown = RingDigitsValue(c.fromDigits);
        c.phase = 2;
        c.phaseStep = -1;
    }
}

void CounterDestruct(Task* task) {
    // RingCounterShow may already have stored a new task when the old one is destroyed, so the
    // pointer is cleared just for its own task.
    if (task == RingCounterTask) RingCounterTask = nullptr;
}

// The counter texture: the digit glyphs (20 x 22, 0-7 in the first row, 8 and 9 in the second)
// and the panel's three pieces (40 high, from texel row 64).
DataExportCache g_texture = {};
constexpr f32 kCell = 22.0f;
const KZS_SPRITE_FRAME kPanel[3] = {
    {32, 40, 0, 0, 0, 64, 32, 104, 0, 0},
    {140, 40, 0, 0, 32, 64, 172, 104, 0, 0},
    {16, 40, 0, 0, 172, 64, 188, 104, 0, 0},
};

// Rows first..first+rows of a digit's glyph with their top at (x, y).
void GlyphRows(KZS_TEXTURE_LIST* list, s32 digit, s32 first, s32 rows, f32 x, f32 y) {
    if (digit < 0 || digit > 9 || rows <= 0) return;
    const s16 u = static_cast<s16>((digit % 8) * 20), v = static_cast<s16>((digit / 8) * 22 + first);
    const KZS_SPRITE_FRAME f = {20, static_cast<s16>(rows), 0, 0, u, v, static_cast<s16>(u + 20),
                                static_cast<s16>(v + rows), 0, 0};
    AlSpriteDraw(list, &f, 0, x, y, -1.3f, 1.0f, 1.0f, 2, 2);
}
} // namespace

void RingCounterDisplay(Task*) {
    const RingCounterState& c = RingCounter;
    auto* list = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&g_texture, "texlist_al_ring_counter", "ring counter"));
    if (!list) return;
    AlSpriteColourSet(1.0f, 1.0f, 1.0f, 1.0f);
    const f32 left[3] = {c.x, c.x + 32.0f, c.x + 172.0f};
    for (s32 i = 0; i < 3; ++i)
        AlSpriteDraw(list, kPanel, i, left[i], c.y, -1.2f, 1.0f, 1.0f, 2, 2);
    // The old digit slides out of its cell as the new one slides in, by a third of the cell a step.
    const s32 shift = static_cast<s32>(c.phase) * static_cast<s32>(kCell) / 3;
    const f32 top = c.y + 9.0f;
    for (s32 i = 0; i < RING_DIGITS; ++i) {
        // The units start 152 px from the panel's left edge and the seventh place at 32, so the
        // cells fill the 140-px middle piece.
        const f32 x = c.x + 172.0f - 20.0f * static_cast<f32>(i + 1);
        if (c.fromDigits[i] == c.toDigits[i]) {
            GlyphRows(list, c.fromDigits[i], 0, static_cast<s32>(kCell), x, top);
            continue;
        }
        // Phases 1 to 3 give shifts of 7, 14 and 22 rows; at 22 the old digit has no rows left and
        // is skipped.
        GlyphRows(list, c.fromDigits[i], shift, static_cast<s32>(kCell) - shift, x, top);
        GlyphRows(list, c.toDigits[i], 0, shift, x, top + kCell - static_cast<f32>(shift));
    }
}

void RingDigits(s32 value, s8 out[RING_DIGITS]) {
    if (value < 0) value = 0;
    for (s32 i = 0; i < RING_DIGITS; ++i) {
        // 105 gives 5, 0, 1 and then blanks: its inner zero stays because value is still 10 at
        // that place.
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

void RingCounterExec(Task* task) {
    RingCounterState& c = RingCounter;
    if (!c.started) {
        c.started = 1;
        if (task) task->disp = RingCounterDisplay;
        c.target = c.shown = static_cast<s32>(RingStore);
        c.phase = 0;
        RingDigits(c.target, c.targetDigits);
    }
    // Phases 0 and 3 are the rest points where a new step may begin, so a target changed in
    // mid-roll takes effect after the current step.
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
    // The panel is 188 px wide (32 + 140 + 16): bit 1 centres it on x, bit 2 ends it there, and
    // bit 1 wins when both are set.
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
    // Has to follow the reset above, which also clears the position.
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
    // The owner tag singles out the ticking sound's slots.
    for (SeSlot& s : SeTable->slots) {
        if (s.owner == &g_tickOwner && s.id == SE_RING_TICK) {
            s.volume = 127;
            s.flags = static_cast<u16>(s.flags & ~SE_DIST_VOLUME);
        }
    }
}
