// The creature's parameters: the life timer that ages the creatures of the garden in turn, the
// value changers through which items, animals and behaviours act on a slot, and the stat gain.
#include <cstring>

#include "port/achievements.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/player.h"

namespace {
// Ageing is driven by run counters, not by clock time. PemuLifeTimerSchedule hands turns to the 32
// creature entries of the world table, and PemuLifeTimer advances counters kept in the slot, each
// firing its own group of changes. The other functions change the same slot on demand, clamping
// every result to its range, and those that alter body shape or colour also flag the look.
// PemuStatGain turns table rows into progress, levels and points after saving the old values.
s32 ScheduleFrames = 0;
s32 ScheduleNext = 0;

s32 Clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// a x (300 + t) / 300, toward zero.
s32 S(s32 a, s32 t) {
    // Truncation matters for small amounts: S(4, t) stays 4 until t reaches 75 and then becomes 5,
    // while any t from -1 to -75 already gives 3.
    return a * (300 + t) / 300;
}

// Counter compared before it is incremented: the tick happens on the run after the count.
bool Tick(u16* counter, s32 count) {
    // With count 7 the counter climbs from 0 to 7 over seven runs and the eighth one fires, so the
    // period is count + 1 runs.
    if (*counter >= count) {
        *counter = 0;
        return true;
    }
    ++*counter;
    return false;
}

void EmotionSub(PemuSlot* s, s32 i, s32 v) {
    // Clamped as a signed value before the cast, so 3 - 5 ends at 0 and does not wrap to 254. A
    // negative v raises the emotion.
    s->emotions[i] = static_cast<u8>(Clamp(s->emotions[i] - v, 0, 200));
}

void NeedAdd(PemuSlot* s, s32 i, s32 v) {
    s->needs[i] = static_cast<u16>(Clamp(s->needs[i] + v, 0, 10000));
}

void LookChanged(Task* task) {
    // Only sets a mark in the work record; nothing is rebuilt at this point.
    PemuWorkOf(task)->lookFlags |= 2;
}

f32 ClampF(f32 v, f32 lo, f32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// A look value of the slot moved by x within [lo, hi]; the look is made again.
void LookAdd(Task* task, f32 PemuSlot::*value, f32 x, f32 lo, f32 hi) {
    PemuSlot* s = PemuSlotOf(task);
    // The member pointer selects which slot field moves. The look is flagged even when the clamp
    // leaves the value as it was.
    s->*value = ClampF(s->*value + x, lo, hi);
    LookChanged(task);
}

// PemuStatGain skips the first two columns and adds the other eight to statProgress 0 to 7. Row 0
// therefore adds 36 to the first stat and takes 24 from the fourth. The row count must match the
// bound tested there.
const s16 kAnimalTable[25][10] = {
    {1, 0, 36, 12, 8, -24, 0, 20, 20, 0},  {1, 0, 40, -16, 0, 8, 0, 20, 20, 0},   {1, 0, 44, -4, 8, -16, 0, 20, 20, 0},
    {1, 0, 0, 8, 40, -16, 0, 20, 20, 0},   {1, 0, -8, -8, 40, 8, 0, 20, 20, 0},   {1, 0, -4, -12, 32, 16, 0, 20, 20, 0},
    {1, 0, 8, -16, 4, 36, 0, 20, 20, 0},   {1, 0, -8, -16, 20, 36, 0, 20, 20, 0}, {1, 0, -4, -8, 4, 40, 0, 20, 20, 0},
    {1, 0, 12, 48, -16, -12, 0, 20, 20, 0}, {1, 0, 0, 48, -20, 4, 0, 20, 20, 0},  {1, 0, 20, 60, -24, 16, 0, 20, 20, 0},
    {1, 0, 8, 12, 16, 12, 0, 20, 20, 0},   {1, 0, 8, 8, 16, 16, 0, 20, 20, 0},    {1, 0, 20, 16, 4, 8, 0, 20, 20, 0},
    {1, 0, 32, 0, 8, 24, 0, 20, 20, 0},    {1, 0, 8, 8, 32, 16, 0, 20, 20, 0},    {1, 0, 8, 40, 8, 8, 0, 20, 20, 0},
    {1, 0, 20, 4, 8, 32, 0, 20, 20, 0},    {1, 0, 16, 12, 36, 0, 0, 20, 20, 0},   {1, 0, 12, 32, 4, 16, 0, 20, 20, 0},
    {1, 0, 24, 0, 0, 0, 0, 40, 20, 0},     {1, 0, 0, 0, 24, 0, 0, 40, 20, 0},     {1, 0, 0, 0, 0, 24, 0, 40, 20, 0},
    {1, 0, 0, 24, 0, 0, 0, 40, 20, 0},
};
const s16 kItemTable[24][10] = {
    {1, 2, 0, 0, 0, 0, 40, 0, 0, 0},      {1, 2, 0, 0, 0, 0, 99, 0, 0, 0},     {1, 2, 0, 0, 0, 0, 40, 0, 0, 0},
    {1, 2, 0, 0, 0, 0, 50, 0, 0, 0},      {1, 1, 0, 0, 0, 0, 30, 0, 0, 0},     {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},      {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},     {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},      {1, 0, 0, 0, 0, 0, 40, 0, 0, 0},     {1, 0, 50, 50, 50, 50, 50, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 0, 0, 50, 0},      {1, 2, 30, -20, -20, 30, 10, 0, 0, 0}, {0, 1, 20, 50, -10, -10, 30, 0, 0, 0},
    {2, 2, 40, -30, 40, -30, 20, 0, 0, 0}, {-1, 1, 0, -10, 30, 40, 20, 0, 0, 0}, {1, 2, -20, 30, 30, -20, 10, 0, 0, 0},
    {2, 2, -30, 40, -30, 40, 20, 0, 0, 0}, {-3, 0, 30, 10, 30, 20, -50, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 50, 50, 0, 0},
    {3, 0, 0, 0, 0, 0, 80, 100, 0, 0},    {0, 0, 0, 0, 0, 0, 40, 40, 0, 0},    {0, 0, 0, 0, 0, 0, 40, 40, 0, 0},
};

// Record layout: byte 0 is a signed liking of -100..100, byte 1 a fear of 0..200, bytes 2-3 the
// absence and bytes 4-5 the number of meetings. The 16-bit values go through memcpy because the
// record is a plain byte array.
u8* CharRecord(PemuSlot* s) {
    return s->charMemory[PemuCharIndex()];
}
} // namespace

void PemuLifeTimerReset() {
    ScheduleFrames = 0;
    ScheduleNext = 0;
}

void PemuLifeTimerSchedule() {
    // Work is done on every third call and for one entry, so each creature gets a run once per 96
    // calls. An empty entry still uses up its turn, which keeps the rate of ageing independent of
    // how many creatures there are.
    if (++ScheduleFrames < 3) return;
    ScheduleFrames = 0;
    Task* t = ALW_Table[ALW_CAT_PEMU][ScheduleNext % 32].task;
    ScheduleNext = (ScheduleNext + 1) % 32;
    if (t) PemuLifeTimer(t);
}

void PemuLifeTimer(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    // Without the life flag or a slot the run is skipped entirely, so none of the counters
    // advance.
    if (!(w->flags & PEMU_FLAG_LIFE) || !w->slot) return;
    PemuSlot* s = w->slot;
    const s8* p = s->personality;
    // Age tick (lifeRuns is a u32 counter of its own).
    if (s->lifeRuns >= 120) {
        s->lifeRuns = 0;
        ++s->ageTicks;
        if (s->kind == 2) {
            PemuGrowthAdd(task, 1.0f / 60.0f);
            if (GardenArea == 2) PemuAlignmentAdd(task, 1.0f / 120.0f);
            if (GardenArea == 3) PemuAlignmentAdd(task, -1.0f / 120.0f);
        } else {
            ++s->grownTicks;
            if (s->kind < 20) {
                // The loss grows with age: 6 points on the first grown tick (101 / 15), 20 by the
                // 200th (300 / 15). The subtraction is signed so that it can stop at 0, and
                // lifeLow keeps the lowest value reached.
                const s32 life = s->lifePoints - (s->grownTicks + 100) / 15;
                s->lifePoints = static_cast<u16>(life < 0 ? 0 : life);
                if (s->lifePoints < s->lifeLow) s->lifeLow = s->lifePoints;
            }
            PemuGrowthAdd(task, 1.0f / 240.0f);
            // Area 2 doubles the growth of this tick, and area 3 takes back what the line above
            // added.
            if (GardenArea == 2) PemuGrowthAdd(task, 1.0f / 240.0f);
            if (GardenArea == 3) PemuGrowthAdd(task, -1.0f / 240.0f);
        }
        if (PemuRand() < 0.00016666f) {
            // The factor just below 6 keeps the index at 5 or less even for a random value of
            // exactly 1. Index 3 is never started here, and an ailment already running is left
            // alone.
            const s32 u = static_cast<s32>(PemuRand() * 5.9999f);
            if (u != 3 && s->ailments[u] == 0) s->ailments[u] = -100;
        }
    } else {
        ++s->lifeRuns;
    }
    if (Tick(&s->emotionTicks, 7)) {
        EmotionSub(s, 0, 4);
        // Each personality term is scaled, truncated and clamped by itself, so the terms cannot be
        // merged into one call without changing results. With a neutral personality emotion 1
        // loses 12 per tick.
        EmotionSub(s, 1, S(4, -p[2]));
        EmotionSub(s, 1, S(4, p[1]));
        EmotionSub(s, 1, S(4, p[11]));
        EmotionSub(s, 2, S(4, p[2]));
        EmotionSub(s, 2, S(4, p[11]));
        EmotionSub(s, 3, S(4, p[2]));
        EmotionSub(s, 3, S(4, p[11]));
        EmotionSub(s, 4, S(4, p[11]));
        EmotionSub(s, 5, S(4, p[7]));
        EmotionSub(s, 6, S(4, p[0]));
        EmotionSub(s, 6, S(4, p[12]));
    }
    if (Tick(&s->needTicks, 10)) {
        // Need 6 speeds up need 0 by as much as 1.6 times: a base of 90 becomes about 144 when
        // need 6 is at 10000.
        NeedAdd(s, 0, static_cast<s32>(S(90, p[3]) * (1.0f + s->needs[6] * 0.00006f)));
        NeedAdd(s, 2, S(70, p[6]));
        if (s->kind >= 3 && s->kind <= 19) NeedAdd(s, 3, S(12, p[5]));
        NeedAdd(s, 4, S(60, p[0]));
        NeedAdd(s, 4, S(30, p[2]));
        NeedAdd(s, 4, S(30, -p[11]));
        // Only a need at its ceiling of 10000 qualifies. It falls back to 6000 on roughly one tick
        // in ten, so it does not stay pinned there.
        if (s->needs[4] > 9999 && PemuRand() < 0.1f) s->needs[4] = 6000;
        NeedAdd(s, 5, S(60, -p[4]));
        NeedAdd(s, 6, S(10, -p[5]));
        NeedAdd(s, 8, -36);
        // These tests see need 8 after the drain above: 9030 has become 8994 and no longer earns
        // the 80. The penalties add up, so need 9 can lose as much as 480 in one tick.
        if (s->needs[8] > 9000) NeedAdd(s, 9, 80);
        if (s->needs[8] < 1000) NeedAdd(s, 9, -120);
        if (s->needs[7] > 8000) NeedAdd(s, 9, -60);
        if (s->emotions[5] > 100) NeedAdd(s, 9, -300);
        NeedAdd(s, 10, 150);
    }
    if (Tick(&s->ailmentTicks, 80)) {
        // Both signs move one step toward zero, so an ailment started at -100 takes 100 of these
        // ticks to end.
        for (s8& a : s->ailments) {
            if (a < 0) ++a;
            else if (a > 0) --a;
        }
    }
    if (s->memoryRuns >= 10) {
        s->memoryRuns = 0;
        for (u8* r : {s->charMemory[0], s->charMemory[1], s->charMemory[2], s->charMemory[3], s->charMemory[4],
                      s->charMemory[5]}) {
            u16 a;
            std::memcpy(&a, r + 2, 2);
            // The sum is computed as an int and capped before it is narrowed, so the absence stops
            // at 50000 and cannot wrap back to a small number.
            a = static_cast<u16>(a + 16 > 50000 ? 50000 : a + 16);
            std::memcpy(r + 2, &a, 2);
        }
        for (auto& r : s->pemuMemory) {
            u16 a;
            std::memcpy(&a, r + 2, 2);
            a = static_cast<u16>(a + 16 > 50000 ? 50000 : a + 16);
            std::memcpy(r + 2, &a, 2);
        }
    } else {
        ++s->memoryRuns;
    }
}

// Growth may pass 1 and reach 1.2; the palette mix treats anything above 1 as 1.
void PemuGrowthAdd(Task* task, f32 x) {
    LookAdd(task, &PemuSlot::growth, x, 0.0f, 1.2f);
}

void PemuAxisAAdd(Task* task, f32 x) {
    LookAdd(task, &PemuSlot::axisA, x, -1.0f, 1.0f);
}

void PemuAxisBAdd(Task* task, f32 x) {
    LookAdd(task, &PemuSlot::axisB, x, -1.0f, 1.0f);
}

void PemuAlignmentAdd(Task* task, f32 x) {
    LookAdd(task, &PemuSlot::alignment, x, -1.0f, 1.0f);
}

s32 PemuLifeAdd(Task* task, s32 n) {
    PemuSlot* s = PemuSlotOf(task);
    s->lifePoints = static_cast<u16>(Clamp(s->lifePoints + n, 0, 9999));
    // A gain never lifts lifeLow; it only follows life points downward.
    if (s->lifePoints < s->lifeLow) s->lifeLow = s->lifePoints;
    return s->lifePoints;
}

s32 PemuCharIndex() {
    Task* p = PlayerTaskTbl[0];
    if (!p) return 0;
    PlayerWork* pw = PlayerWorkOfTask(p);
    if (!pw) return 0;
    const s32 c = pw->charId;
    // Record 0 is shared: a missing player, character 0 and any id above 5 all land there, for
    // example id 8.
    return c >= 1 && c <= 5 ? c : 0;
}

void PemuCharMeet(Task* task) {
    u8* r = CharRecord(PemuSlotOf(task));
    u16 absence, meetings;
    std::memcpy(&absence, r + 2, 2);
    std::memcpy(&meetings, r + 4, 2);
    if (meetings != 65535) ++meetings;
    // Meeting the creature cuts the absence to about two thirds. Dividing first drops the
    // remainder: 100 becomes 66, and 2 becomes 0.
    absence = static_cast<u16>(absence / 3 * 2);
    std::memcpy(r + 2, &absence, 2);
    std::memcpy(r + 4, &meetings, 2);
}

void PemuCharLikeAdd(Task* task, s32 n) {
    PemuSlot* s = PemuSlotOf(task);
    u8* r = CharRecord(s);
    r[0] = static_cast<u8>(static_cast<s8>(Clamp(static_cast<s8>(r[0]) + n, -100, 100)));
    // Fear falls only when the liking rises, and by an amount set by personality, not by n: 20 for
    // a neutral one.
    if (n > 0) r[1] = static_cast<u8>(Clamp(r[1] - S(10, s->personality[2]) - S(10, s->personality[11]), 0, 200));
    PemuCharMeet(task);
}

void PemuCharFearAdd(Task* task, s32 n) {
    PemuSlot* s = PemuSlotOf(task);
    u8* r = CharRecord(s);
    // The amount is applied twice, once per personality value. With n = 10 a neutral creature
    // gains 20, and one with both values at 100 gains 6 + 6 = 12.
    r[1] = static_cast<u8>(Clamp(r[1] + S(n, -s->personality[11]) + S(n, -s->personality[2]), 0, 200));
}

void PemuAttachmentAdd(Task* task, s32 n, f32 x) {
    PemuSlot* s = PemuSlotOf(task);
    s->attachment = static_cast<s16>(Clamp(s->attachment + n, -100, 100));
    if (Task* p = PlayerTaskTbl[0]) {
        PlayerWork* pw = PlayerWorkOfTask(p);
        const s32 c = pw ? pw->charId : -1;
        // The character's id decides the direction of the alignment change. Ids in neither list,
        // or no player at all, leave it untouched, while the attachment and the character record
        // change regardless.
        if (c == 0 || c == 2 || c == 4 || c == 8) PemuAlignmentAdd(task, x);
        if (c == 1 || c == 3 || c == 5) PemuAlignmentAdd(task, -x);
    }
    PemuCharLikeAdd(task, n);
    PemuEmoteSet(task, n > 0 ? 4 : 5, 180);
}

// One flat index over three arrays: 0-7 emotions, 8-18 needs, 19-31 personality. Index 12 reads
// need 4 and index 21 personality 2. Outside the range the answer is 0, which is also a valid
// value.
s32 PemuNeedGet(Task* task, s32 index) {
    PemuSlot* s = PemuSlotOf(task);
    if (index < 0) return 0;
    if (index < 8) return s->emotions[index];
    if (index < 19) return s->needs[index - 8];
    if (index < 19 + 13) return s->personality[index - 19];
    return 0;
}

s32 PemuNeedTickTake(Task* task) {
    PemuSlot* s = PemuSlotOf(task);
    // Succeeds once per need cycle, while the counter still stands at 0 after a reset. Moving it
    // to 1 blocks further takers and makes that cycle one run shorter, ten instead of eleven.
    if (s->needTicks != 0) return 0;
    s->needTicks = 1;
    return 1;
}

void PemuStatSnapshot(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    std::memcpy(w->snapProgress, w->slot->statProgress, 8);
    std::memcpy(w->snapLevel, w->slot->statLevel, 8);
    std::memcpy(w->snapPoints, w->slot->statPoints, 16);
}

void PemuStatGain(Task* task, s32 row, s32 tableKind, s32 last) {
    // Taken before anything changes so the old and new values can be compared. An invalid row
    // returns after this, leaving a snapshot equal to the current stats.
    PemuStatSnapshot(task);
    PemuSlot* s = PemuSlotOf(task);
    const s16* values = nullptr;
    if (tableKind == 2) {
        if (row >= 0 && row < 25) values = kAnimalTable[row] + 2;
    } else if (row >= 0 && row < 24) {
        values = kItemTable[row] + 2;
    }
    if (!values) return;
    for (s32 i = 0; i < 8; ++i) {
        s32 delta = values[i];
        // Kind 3 delivers a row in quarters, with the remainder on the call marked last: 99 comes
        // as 24, 24, 24 and 27. Negative values split the same way, since the remainder keeps the
        // sign.
        if (tableKind == 3) delta = values[i] / 4 + (last ? values[i] % 4 : 0);
        const s32 v = s->statProgress[i] + delta;
        s->statProgress[i] = static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    for (s32 i = 0; i < 8; ++i) {
        if (s->statProgress[i] <= 99) continue;
        if (s->statLevel[i] < 99) {
            // At most one level per call, with the rest carried over: 60 + 50 = 110 leaves 10 and
            // one more level. At level 99 progress is held at 99 instead.
            s->statProgress[i] = static_cast<u8>(s->statProgress[i] - 100);
            ++s->statLevel[i];
            // A level adds 11 points, 3 per grade and a random 0 to 4, so grade 2 yields 17 to 21.
            // The total stops at 4000.
            const s32 pts = s->statPoints[i] + 3 * s->statGrade[i] + 11 + static_cast<s32>(PemuRand() * 4.9999f);
            s->statPoints[i] = static_cast<u16>(pts > 4000 ? 4000 : pts);
        } else {
            s->statProgress[i] = 99;
        }
    }
    bool all = true;
    // Checked after every applied gain, including one that raises no level, so the unlock is
    // requested again each time the condition holds.
    for (s32 i = 0; i < 5; ++i) all = all && s->statLevel[i] >= 10;
    if (all) AchievementQueueUnlock(0, 2, QELWAchievement::Instance()); // stats 0-4 all at level 10
}
