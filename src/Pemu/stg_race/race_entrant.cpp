// The race's entrants: the entrant sets and opponent profiles, how a profile becomes a creature
// record, the race creatures at the start line and the lanes of the start.
#include <cstring>

#include "src/Pemu/al_world.h"
#include "src/Pemu/menu/al_select_menu.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/Pemu/stg_race/al_race.h"
#include "src/Text.h"
#include "src/gamelog.h"
#include "src/move.h"
#include <cmath>

// Chooses the opponents of a race, rolls their creature records and puts the creatures on the
// start line. RaceEntrantsSetup maps race type, course and level to a set of seven profile
// numbers; RaceEntrantsBuild shuffles them and has RaceOpponentBuild roll each into
// RaceOpponentSlots. Setup then stores pointers to those slots in PemuSelectResult entries 1 to 7,
// and RaceEntrantsCreate spawns a creature for each entry that is not null, so setup has to come
// first. The profile table is filled during static initialisation, and the lane functions share
// RaceLaneTaken and RaceLaneCount.
PemuSlot RaceOpponentSlots[7];
// RaceLaneTake marks a lane here and raises RaceLaneCount in the same step. Clear both together,
// because a count that disagrees with the marks makes its random pick run past the free lanes.
u8 RaceLaneTaken[RACE_ENTRANTS];
u8 RaceLaneCount;

namespace {
// One profile in all seven places still gives seven different creatures where it has random parts,
// since each place is rolled separately.
constexpr RaceEntrantSet All(s32 p) {
    return {0, 0, {p, p, p, p, p, p, p}};
}
} // namespace

// Profile 0 in a set means an empty place: it builds a record of kind 0, which RaceEntrantsSetup
// turns into a null entry. The last row therefore has a single opponent, profile 22.
const RaceEntrantSet RaceChallengeSets[12] = {
    {1, 0, {3, 4, 3, 4, 3, 4, 3}},   {0, 0, {5, 1, 1, 1, 1, 1, 1}}, All(7),  All(8),
    All(10),                         All(11),                       All(13), All(12),
    {0, 0, {14, 14, 14, 15, 15, 16, 16}}, {0, 0, {6, 2, 2, 2, 2, 2, 2}},
    {1, 3, {0, 21, 19, 17, 18, 20, 0}},   {0, 3, {0, 0, 0, 22, 0, 0, 0}},
};
const RaceEntrantSet RaceDarkSets[4] = {All(28), All(29), All(30), {1, 3, {0, 0, 0, 24, 0, 0, 0}}};
const RaceEntrantSet RaceHeroSets[4] = {All(25), All(26), All(27), {1, 3, {0, 0, 0, 23, 0, 0, 0}}};

namespace {
// Opponent names in the garden glyph code, one table per language group.
const u8 kNames[2][7][8] = {
    {{0x0B, 0x20, 0x2A, 0, 0, 0, 0, 0}, {0x11, 0x3C, 0x05, 0, 0, 0, 0, 0}, {0x1C, 0x02, 0x2F, 0x0A, 0, 0, 0, 0},
     {0x07, 0x27, 0x14, 0, 0, 0, 0, 0}, {0x30, 0x0E, 0x21, 0, 0, 0, 0, 0}, {0x16, 0x33, 0x09, 0x01, 0, 0, 0, 0},
     {0x25, 0x12, 0x3A, 0, 0, 0, 0, 0}},
    {{'R' - 0x37, 'O' - 0x37, 'X' - 0x37, 'Y' - 0x37, 0, 0, 0, 0},
     {'B' - 0x37, 'E' - 0x37, 'L' - 0x37, 'O' - 0x37, 0, 0, 0, 0},
     {'T' - 0x37, 'I' - 0x37, 'M' - 0x37, 0, 0, 0, 0, 0},
     {'P' - 0x37, 'A' - 0x37, 'Z' - 0x37, 0, 0, 0, 0, 0},
     {'M' - 0x37, 'I' - 0x37, 'R' - 0x37, 'A' - 0x37, 0, 0, 0, 0},
     {'K' - 0x37, 'E' - 0x37, 'N' - 0x37, 0, 0, 0, 0, 0},
     {'S' - 0x37, 'U' - 0x37, 'N' - 0x37, 'A' - 0x37, 0, 0, 0, 0}},
};

// The fields both kinds of profile set: name, kind, colours, part mode, axes and growth.
RaceOpponentProfile ProfileHead(u8 name, u8 kind, u8 a, u8 b, u8 partMode, f32 axis) {
    // Axis entries are pairs of centre and spread. Setting entries 1 and 3 spreads the first two
    // axes around 0 and leaves the third at 0. Growth 0.5 with spread 0.5 covers the whole range
    // from 0 to 1.
    RaceOpponentProfile p{};
    p.name = name;
    p.kindCode = kind;
    p.colourA = a;
    p.colourB = b;
    p.partMode = partMode;
    p.axis[1] = p.axis[3] = axis;
    p.growth[0] = 0.5f;
    p.growth[1] = 0.5f;
    return p;
}

// Gives each of the seven skills its own base and one common spread; a spread of 0 makes the stats
// the same in each race.
RaceOpponentProfile Mode1(u8 name, u8 kind, u8 a, u8 b, u8 partMode, const u16 (&bases)[7], u16 spread) {
    RaceOpponentProfile p = ProfileHead(name, kind, a, b, partMode, 0.5f);
    p.skillMode = 1;
    for (s32 k = 0; k < 7; k++) {
        p.skill[k][0] = bases[k];
        p.skill[k][1] = spread;
    }
    return p;
}

// Leaves skillMode at 0, so RaceOpponentBuild divides the total evenly by seven and adds a random
// extra to each share.
RaceOpponentProfile Total(u8 name, u8 kind, u8 a, u8 b, u8 partMode, u32 total) {
    RaceOpponentProfile p = ProfileHead(name, kind, a, b, partMode, 1.0f);
    p.skillTotal = total;
    return p;
}

u16 Clamp16(s32 v) {
    return static_cast<u16>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// The program's opponent profiles: the rows the race relies on as they are, the others rising in
// skill with their course and level.
struct ProfileInit {
    // The groups are written in order and later ones replace earlier rows: 5 to 7 replace rows of
    // the 3 to 21 loop, 31 replaces beginner row 0 and 114 replaces the last jewel row. Moving a
    // group changes which values stay.
    ProfileInit() {
        RaceOpponentProfile* t = RaceOpponentProfiles;
        t[0] = RaceOpponentProfile{};
        for (s32 i = 1; i <= 2; i++) {
            t[i] = Total(7, 2, 11, 13, 1, i == 1 ? 500 : 12000);
            t[i].axis[0] = 0.0f;
            t[i].axis[1] = 1.0f;
            t[i].axis[2] = 0.0f;
            t[i].axis[3] = 1.0f;
            t[i].axis[4] = t[i].axis[5] = 0.0f;
        }
        for (s32 i = 3; i <= 21; i++) {
            // The bases rise from 2250 for profile 3 to 6750 for profile 21. The name i % 8 is 7
            // for profile 15, and a name of 7 leaves the creature unnamed.
            const u16 v = Clamp16(1500 + 250 * i);
            const u16 b[7] = {v, v, v, v, v, v, v};
            t[i] = Mode1(static_cast<u8>(i % 8), static_cast<u8>(i % 2 ? 3 : 4), 11, 13, static_cast<u8>(i % 8), b,
                         400);
        }
        for (s32 i = 5; i <= 6; i++) {
            const u16 v = i == 5 ? 2000 : 4000;
            // Profile 6 has 6000 in its third skill and 4000 elsewhere. With spread 0 these become
            // exactly 2000 and 1333 after the division by 3.
            const u16 b[7] = {v, v, static_cast<u16>(i == 5 ? 2000 : 6000), v, v, v, v};
            t[i] = Mode1(1, 2, 9, 9, 0, b, 0);
            t[i].look[2] = 7;
        }
        t[7] = Total(7, 24, 0, 0, 0, 10000);
        for (s32 i = 22; i <= 24; i++) {
            const u16 b[7] = {5000, 5000, 5000, 5000, 5000, 5000, 5000};
            t[i] = Mode1(7, static_cast<u8>(20 + (i - 22)), 0, 0, 0, b, 0);
        }
        for (s32 i = 25; i <= 30; i++) {
            // Three steps of 3000, 3600 and 4200, used once for 25 to 27 and again for 28 to 30.
            const u16 v = Clamp16(3000 + 600 * ((i - 25) % 3));
            const u16 b[7] = {v, v, v, v, v, v, v};
            t[i] = Mode1(7, static_cast<u8>(i <= 27 ? 27 : 28), 0, 0, 0, b, 500);
        }
        // Beginner rows 0..11: the first opponent (31 + 2 row) and the field (32 + 2 row).
        for (s32 row = 0; row < 12; row++) {
            const u16 lead = Clamp16(80 + 150 * row);
            const u16 field = Clamp16(50 + 120 * row);
            // The last base matters more than its place suggests: RaceOpponentBuild copies skill 6
            // over skills 4 and 5, so the field values given for those two have no effect.
            const u16 b1[7] = {lead, field, field, field, field, field, 1000};
            const u16 b2[7] = {field, field, field, field, field, field, 800};
            t[31 + 2 * row] = Mode1(7, 2, 11, 3, 1, b1, 30);
            t[32 + 2 * row] = Mode1(7, 2, 11, 13, 1, b2, 30);
        }
        {
            // The same bases as row 0 above but with spread 0, so the lead opponent of the first
            // beginner race has fixed stats.
            const u16 b[7] = {80, 50, 50, 50, 50, 50, 1000};
            t[31] = Mode1(7, 2, 11, 3, 1, b, 0);
        }
        // Jewel rows 1..29 (row 0 of each course is profile 55 for all).
        for (s32 r = 1; r < 30; r++) {
            // Row 1 gives 1500, so its lead has 1500 with 3500 in the last skill and its field has
            // 900 with 1500. Row 29 gives 9900.
            const u16 v = Clamp16(1200 + 300 * r);
            const u16 b1[7] = {v, v, v, v, v, v, Clamp16(v + 2000)};
            const u16 b2[7] = {Clamp16(v - 600), Clamp16(v - 600), Clamp16(v - 600), Clamp16(v - 600),
                               Clamp16(v - 600), Clamp16(v - 600), v};
            if (55 + 2 * r < RACE_OPPONENT_PROFILES) t[55 + 2 * r] = Mode1(7, 3, 12, 14, 2, b1, 200);
            if (56 + 2 * r < RACE_OPPONENT_PROFILES) t[56 + 2 * r] = Mode1(7, 4, 12, 14, 2, b2, 200);
        }
        {
            const u16 b[7] = {2000, 1000, 1000, 1000, 1000, 1000, 5000};
            // Spread 0 gives all seven opponents on this profile equal stats, while their looks
            // are still rolled.
            t[55] = Mode1(7, 2, 11, 13, 1, b, 0);
        }
        // Has to follow the jewel loop, whose row 29 also writes 56 + 58 = 114. This is the field
        // of course 9 at level 4.
        t[114] = Total(7, 5, 0, 0, 0, 30000);
    }
} g_profileInit;

f32 R() {
    return PemuRand();
}

// Picks one of a list by int(r x scale), clamped into the list.
u8 Pick(const u8* list, s32 count, f32 scale) {
    // A scale just under the count, such as 1.999 for two entries, cannot reach the count even if
    // R() gives 1. With a scale of 4.0 the clamp below catches that case.
    s32 i = static_cast<s32>(R() * scale);
    if (i >= count) i = count - 1;
    return list[i < 0 ? 0 : i];
}

// The start point (x, y, z, yaw) of each course map and the lane offsets.
struct Start {
    f32 x, y, z;
    // 65536 units make a full turn, so 0x4000 is a quarter turn and 0x8000 a half turn.
    s32 yaw;
};
const Start kStart[RACE_MAPS] = {
    {285.0f, -20.0f, -209.0f, 0x8000}, {277.7f, 37.0f, 210.0f, 0xC000}, {465.0f, -35.0f, -690.0f, 0},
    {495.0f, 37.0f, 210.0f, 0x4000},   {270.0f, -26.0f, 390.0f, 0x8000}, {0.0f, 0.0f, 0.0f, 0},
    {465.0f, -35.0f, -690.0f, 0},      {0.0f, 0.0f, 0.0f, 0},            {465.0f, 35.0f, 390.0f, 0x8000},
    {0.0f, 0.0f, 0.0f, 0},
};
const f32 kNarrow[8] = {-13.0f, -9.5f, -5.5f, -1.8f, 1.8f, 5.5f, 9.5f, 13.1f};
// Lanes 7.4 apart from -25.7 to 26.1. Both tables are indexed by entrant number, so they need an
// entry for each of the RACE_ENTRANTS.
const f32 kWide[8] = {-25.7f, -18.3f, -10.9f, -3.5f, 3.9f, 11.3f, 18.7f, 26.1f};
} // namespace

// Defined after g_profileInit, so the profile type must not gain a constructor that runs at
// start-up: it would run after the table is filled and wipe the rows.
RaceOpponentProfile RaceOpponentProfiles[RACE_OPPONENT_PROFILES];

// Starts from a cleared record, so whatever is not set here is zero. A null profile leaves kind 0,
// which counts as no opponent.
void RaceOpponentBuild(const RaceOpponentProfile* p, PemuSlot* slot) {
    if (!slot) return;
    std::memset(slot, 0, sizeof *slot);
    // The raw offsets used below depend on the layout of PemuSlot; moving its fields means
    // changing these numbers too.
    u8* s = reinterpret_cast<u8*>(slot);
    s[1080] = 1;
    if (!p) return;
    if (p->name < 7) std::memcpy(slot->name, kNames[TextLanguage == 0 ? 0 : 1][p->name], 8);
    u8 kind;
    // Codes 4, 27 and 28 split kinds 5 to 19 into three interleaved series, starting at 5, 6 and 7
    // in steps of 3. A roll of 0.5 gives int(2.495) = 2, hence kinds 11, 12 and 13. Code 3 gives
    // kind 2 one time in five and otherwise a kind from 5 to 19.
    switch (p->kindCode) {
    case 3: kind = R() < 0.2f ? 2 : static_cast<u8>(5 + static_cast<s32>(R() * 14.99f)); break;
    case 4: kind = static_cast<u8>(5 + 3 * static_cast<s32>(R() * 4.99f)); break;
    case 27: kind = static_cast<u8>(6 + 3 * static_cast<s32>(R() * 4.99f)); break;
    case 28: kind = static_cast<u8>(7 + 3 * static_cast<s32>(R() * 4.99f)); break;
    case 23:
        kind = 2;
        slot->form = 3;
        slot->formModel = static_cast<u8>(R() * 8.99f);
        break;
    case 24: kind = 2, slot->form = 2; break;
    case 25: kind = 2, slot->form = 1; break;
    case 26: kind = 2, slot->form = 4; break;
    default: kind = p->kindCode; break;
    }
    slot->kind = kind;
    static const u8 kA11[4] = {0, 4, 9, 10}, kA12[2] = {0, 4}, kA13[2] = {0, 10};
    // Codes 11 to 13 name lists to draw from and cannot stand for colours themselves. For colourB
    // the list codes are 13 to 15, so 11 and 12 are plain values there.
    switch (p->colourA) {
    case 11: slot->lookA = Pick(kA11, 4, 4.0f); break;
    case 12: slot->lookA = Pick(kA12, 2, 1.999f); break;
    case 13: slot->lookA = Pick(kA13, 2, 1.999f); break;
    default: slot->lookA = p->colourA; break;
    }
    static const u8 kB13[9] = {0, 1, 3, 4, 7, 8, 9, 10, 12}, kB14[5] = {0, 1, 3, 7, 12}, kB15[5] = {0, 1, 4, 9, 10};
    switch (p->colourB) {
    case 13: slot->lookB = Pick(kB13, 9, 8.999f); break;
    case 14: slot->lookB = Pick(kB14, 5, 4.999f); break;
    case 15: slot->lookB = Pick(kB15, 5, 4.999f); break;
    default: slot->lookB = p->colourB; break;
    }
    s[211] = p->look211;
    s[213] = p->look[0];
    s[214] = p->look[1];
    s[215] = p->look[2];
    s[216] = p->look[3];
    s[218] = p->look[4];
    // The same value also drives the second pass over the body parts further down.
    s[217] = s[219] = p->look217;
    u8* parts = slot->bodyParts;
    // 255 is what a part keeps when its roll fails or when the mode rolls no parts.
    std::memset(parts, 255, 8);
    for (s32 i = 0; i < 8; i++) {
        switch (p->partMode) {
        case 1: parts[i] = R() < 0.6f ? static_cast<u8>(R() * 11.999f) : 255; break;
        case 2: parts[i] = R() < 0.6f ? static_cast<u8>(R() * 2.999f) : 255; break;
        case 3:
        case 4:
        case 5: {
            // Modes 3, 4 and 5 draw from three neighbouring values each: 9 to 11, 3 to 5 and 6 to
            // 8.
            const s32 base = p->partMode == 3 ? 9 : p->partMode == 4 ? 3 : 6;
            parts[i] = R() < 0.6f ? static_cast<u8>(base + static_cast<s32>(R() * 2.999f)) : 255;
            break;
        }
        case 6: parts[i] = R() < 0.6f ? static_cast<u8>(18 + static_cast<s32>(R() * 2.999f)) : 255; break;
        default: break;
        }
    }
    if (p->partMode == 7) parts[1] = 18;
    // Runs after the part mode and so replaces its result, for each part with a chance of 0.7.
    // Value 1 draws from 0 to 14 and value 6 from 18 to 20.
    if (p->look217 == 1 || p->look217 == 6) {
        for (s32 i = 0; i < 8; i++)
            if (R() < 0.7f)
                parts[i] = p->look217 == 1 ? static_cast<u8>(R() * 14.999f)
                                           : static_cast<u8>(18 + static_cast<s32>(R() * 2.999f));
    } else if (p->look217 == 7) {
        parts[1] = 18;
    }
    // Each axis is its centre plus a random share, from -1 to 1, of its spread. With centre 0 and
    // spread 0.5 a roll of 0.75 gives 0.25. Growth below is made the same way but is also clamped
    // to 0 to 1.
    f32* axes[3] = {&slot->axisA, &slot->axisB, &slot->alignment};
    for (s32 k = 0; k < 3; k++)
        *axes[k] = p->axis[2 * k] + (2.0f * R() - 1.0f) * p->axis[2 * k + 1];
    f32 g = p->growth[0] + (2.0f * R() - 1.0f) * p->growth[1];
    slot->growth = g < 0.0f ? 0.0f : g > 1.0f ? 1.0f : g;
    if (p->skillMode == 1) {
        // Base 2250 with spread 400 and a roll of 0.75 gives 2450 / 3 = 816. Keep the spread no
        // larger than the base, since a negative result would wrap to a large value in the cast to
        // u16.
        for (s32 k = 0; k < 7; k++)
            slot->statPoints[k] = static_cast<u16>(
                (p->skill[k][0] + static_cast<s32>((2.0f * R() - 1.0f) * p->skill[k][1])) / 3);
        slot->statPoints[4] = slot->statPoints[5] = slot->statPoints[6];
    } else if (p->skillMode == 0 || p->skillMode == 2) {
        // A total of 500 gives a share of 71 plus up to 500, so each stat lands between 23 and 190
        // after the division by 3.
        for (s32 k = 0; k < 7; k++)
            slot->statPoints[k] =
                static_cast<u16>((static_cast<s32>(p->skillTotal / 7) + static_cast<s32>(R() * 500.0f)) / 3);
    }
}

// Shuffles an index list rather than the set, which stays unchanged.
void RaceEntrantsBuild(const RaceEntrantSet* set) {
    if (!set) return;
    s32 order[7] = {0, 1, 2, 3, 4, 5, 6};
    // Swapping entries keeps the list a permutation, so each place of the set is used exactly once
    // even when a and b are equal.
    if (set->fixedOrder == 0)
        for (s32 n = 0; n < 32; n++) {
            const s32 a = static_cast<s32>(R() * 6.9999f);
            const s32 b = static_cast<s32>(R() * 6.9999f);
            const s32 keep = order[a];
            order[a] = order[b];
            order[b] = keep;
        }
    for (s32 i = 0; i < 7; i++) {
        s32 p = set->opponent[order[i]];
        if (p < 0 || p >= RACE_OPPONENT_PROFILES) {
            GameLogWarn("race: opponent profile %d out of range, profile 0 used", p);
            p = 0;
        }
        RaceOpponentBuild(&RaceOpponentProfiles[p], &RaceOpponentSlots[i]);
    }
}

// Entry 0 of PemuSelectResult is left as it is. A race type outside 0 to 4 returns before any slot
// or entry changes, so what was selected before still stands.
void RaceEntrantsSetup() {
    const s32 c = RaceCourseIndex, l = RaceLevel;
    RaceEntrantSet set{};
    // One lead opponent and six of the field; the zero leading fields let the shuffle put the lead
    // in any place.
    auto rows = [](s32 first, s32 other) {
        RaceEntrantSet s{0, 0, {first, other, other, other, other, other, other}};
        return s;
    };
    switch (RaceType) {
    case 0: {
        // Course 3 at level 2 is row 11, profiles 53 and 54. A course or level out of range falls
        // back to row 0.
        s32 row = (c >= 0 && c <= 3 && l >= 0 && l < 3) ? c * 3 + l : 0;
        set = rows(31 + 2 * row, 32 + 2 * row);
        break;
    }
    case 1: {
        // Course 5 at level 2 is row 7, profiles 69 and 70. The first level of each of these
        // courses has profile 55 throughout.
        const s32 row = (c >= 4 && c <= 9 && l >= 0 && l < 5) ? (c - 4) * 5 + l : 0;
        set = row % 5 == 0 ? rows(55, 55) : rows(55 + 2 * row, 56 + 2 * row);
        break;
    }
    case 2: {
        s32 row = RaceCourseGet()->entrantSet;
        if (row < 0 || row >= 12) row = 0;
        set = RaceChallengeSets[row];
        break;
    }
    case 3: set = RaceDarkSets[l >= 0 && l < 4 ? l : 0]; break;
    case 4: set = RaceHeroSets[l >= 0 && l < 4 ? l : 0]; break;
    default: return;
    }
    RaceEntrantsBuild(&set);
    // The entries point into RaceOpponentSlots, so the next build changes the creatures behind
    // them.
    for (s32 i = 0; i < 7; i++)
        PemuSelectResult[i + 1] = RaceOpponentSlots[i].kind < 2 ? nullptr : &RaceOpponentSlots[i];
}

void RaceStartPoint(s32 map, KZS_VECTOR* at, s32* yaw) {
    const Start& st = kStart[map >= 0 && map < RACE_MAPS ? map : 0];
    if (at) *at = {st.x, st.y, st.z};
    if (yaw) *yaw = st.yaw;
}

// Every entrant record is reset first, so a place without a creature keeps a null task, which the
// race screen code takes as empty. Only creatures really created are counted.
void RaceEntrantsCreate() {
    const s32 map = RaceCourseMap >= 0 && RaceCourseMap < RACE_MAPS ? RaceCourseMap : 0;
    const Start& st = kStart[map];
    const f32* lanes = (map == 0 || map == 1 || map == 3) ? kNarrow : kWide;
    const f32 yawRad = static_cast<f32>(st.yaw) * (6.2831853f / 65536.0f);
    const f32 sy = std::sin(yawRad), cy = std::cos(yawRad);
    RaceResults.entrantCount = 0;
    for (s32 i = 0; i < RACE_ENTRANTS; i++) {
        RaceEntrant& e = RaceEntrants[i];
        e = {0, 1, 0, 0, nullptr};
        e.rank = e.shownRank = 8;
        PemuSlot* s = PemuSelectResult[i];
        if (!s) continue;
        // The lane offset (x, 0, 5) turned by the yaw about the y axis.
        const f32 ox = lanes[i], oz = 5.0f;
        // For map 0 the half turn gives sine 0 and cosine -1, so lane 0 at -13 lands at x 285 + 13
        // = 298 and z -209 - 5 = -214.
        const f32 pos[3] = {st.x + ox * cy + oz * sy, st.y, st.z - ox * sy + oz * cy};
        Task* t = CreatePemu(s, 0, nullptr, pos, st.yaw);
        if (!t) continue;
        t->exec = RaceCreatureExec;
        t->disp = RaceCreatureDraw;
        t->dest = RaceCreatureFree;
        PemuWork* w = PemuWorkOf(t);
        w->flags |= 0x8000;
        w->flags &= ~(0x20u | 0x20000u);
        w->moveMode = 2;
        // Falls from 0.89 for entrant 0 to 0.12 for entrant 7.
        w->laneWeight = 0.89f - 0.11f * static_cast<f32>(i);
        RaceCreatureWork* r = RaceCreatureWorkOf(t);
        r->slotIndex = static_cast<u8>(i);
        // Both values start equal so that nothing drains before a cheer. The stamina bar is full
        // at 20000, which a stat of 2000 reaches.
        r->stamina = r->staminaTarget = 10000 + 5 * PemuStatEffective(t, 4);
        if (map == 3 || map == 8 || map == 9) w->flags |= 0x4000;
        e.task = t;
        e.finished = 0;
        RaceResults.entrantCount++;
    }
}

// Draws n among the free lanes and then walks to the n-th one. With lanes 0 and 3 taken and n = 2
// it skips 1 and 2 and takes lane 4. Once no lane is free it returns 0 without marking it.
s32 RaceLaneTake() {
    if (RaceLaneCount >= RACE_ENTRANTS) return 0;
    s32 n = static_cast<s32>(R() * (static_cast<f32>(RACE_ENTRANTS - RaceLaneCount) - 0.0001f));
    for (s32 lane = 0; lane < RACE_ENTRANTS; lane++) {
        if (RaceLaneTaken[lane]) continue;
        if (n-- == 0) {
            RaceLaneTaken[lane] = 1;
            RaceLaneCount++;
            return lane;
        }
    }
    return 0;
}

void RaceLaneAssign(Task* entrant) {
    if (!entrant || !entrant->data1) return;
    // Puts the weight in the middle of one of eight equal bands, 0.0625 for lane 0 up to 0.9375
    // for lane 7. The check above comes first so that a missing creature uses up no lane.
    PemuWorkOf(entrant)->laneWeight = static_cast<f32>(RaceLaneTake()) * 0.125f + 0.0625f;
}
