// Hero-type action-motion tables: for each variant, the motion, model, play mode, chained entry,
// blend speed and step speed of every action-motion entry. The alternates' tables share the
// hero's columns for entries 0-202 with a few changes of their own.
#include <array>

#include "src/figure/figure_common.h"
#include "src/figure/tarvo/tarvo.h"

namespace {

// Mode, next, blend and speed of entries 0-202, shared by all four variants.
constexpr MotionRows kHeroRows[] = {
    {0, 0, 3, -1, 0.0625f, 0.1f},       {1, 2, 3, -1, 0.25f, 0.1f},        {3, 3, 4, 0, 0.25f, 1.0f},
    {4, 5, 3, -1, 0.03125f, 0.1f},      {6, 6, 11, -1, 0.25f, 3.4f},       {7, 7, 11, -1, 0.25f, 1.4f},
    {8, 8, 11, -1, 0.25f, 0.8f},        {9, 9, 11, -1, 0.25f, 0.6f},       {10, 10, 10, -1, 0.5f, 0.4f},
    {11, 11, 11, -1, 0.25f, 0.2f},      {12, 12, 10, -1, 0.25f, 0.7f},     {13, 13, 3, -1, 0.25f, 0.4f},
    {14, 14, 4, 15, 0.125f, 0.3f},      {15, 15, 3, -1, 0.125f, 0.4f},     {16, 16, 4, 0, 1.0f, 0.2f},
    {17, 17, 4, 0, 1.0f, 0.4f},         {18, 18, 9, 0, 0.25f, 0.3f},       {19, 19, 4, 20, 0.125f, 0.2f},
    {20, 20, 3, -1, 0.25f, 0.6f},       {21, 21, 6, -1, 1.0f, 0.1f},       {22, 22, 4, 0, 1.0f, 1.0f},
    {23, 23, 3, -1, 0.0625f, 1.0f},     {24, 24, 4, 25, 0.5f, 0.4f},       {25, 25, 4, 0, 0.0625f, 0.3f},
    {26, 26, 4, 1, 0.0625f, 1.0f},      {27, 27, 4, 0, 1.0f, 0.5f},        {28, 29, 3, -1, 0.0625f, 0.2f},
    {30, 30, 3, -1, 0.5f, 1.0f},        {31, 31, 9, 35, 0.125f, 0.2f},     {32, 32, 11, -1, 0.5f, 0.4f},
    {33, 33, 6, -1, 0.25f, 0.2f},       {34, 34, 4, 35, 0.5f, 1.0f},       {35, 35, 3, -1, 0.125f, 0.1f},
    {36, 37, 3, -1, 0.03125f, 0.1f},    {38, 38, 11, -1, 0.5f, 0.5f},      {39, 39, 4, 6, 0.5f, 0.5f},
    {40, 40, 3, -1, 0.5f, 0.6f},        {41, 41, 3, -1, 0.5f, 0.4f},       {42, 42, 3, -1, 0.125f, 0.3f},
    {43, 43, 4, 44, 0.5f, 0.2f},        {44, 45, 3, -1, 0.5f, 0.1f},       {46, 46, 4, 47, 0.5f, 0.1f},
    {47, 47, 3, -1, 0.5f, 0.3f},        {48, 48, 4, 35, 1.0f, 0.04f},      {49, 50, 4, 0, 0.5f, 0.3f},
    {51, 52, 4, 15, 0.5f, 0.3f},        {53, 53, 7, 0, 1.0f, 0.2f},        {54, 54, 6, -1, 1.0f, 0.5f},
    {55, 55, 3, -1, 0.125f, 0.3f},      {56, 56, 4, 15, 1.0f, 0.25f},      {57, 57, 4, 58, 0.125f, 0.1f},
    {58, 58, 3, -1, 1.0f, 0.1f},        {59, 59, 6, -1, 1.0f, 0.2f},       {60, 60, 6, -1, 0.25f, 1.0f},
    {61, 61, 3, -1, 0.25f, 0.5f},       {62, 62, 6, -1, 0.25f, 0.1f},      {63, 64, 4, 0, 0.25f, 0.3f},
    {65, 65, 4, 66, 0.25f, 1.4f},       {66, 66, 3, -1, 0.25f, 1.0f},      {67, 67, 4, 68, 0.125f, 0.4f},
    {68, 68, 3, -1, 0.125f, 0.4f},      {69, 69, 4, 70, 0.25f, 0.1f},      {70, 70, 3, -1, 1.0f, 0.2f},
    {71, 71, 9, 0, 0.125f, 0.2f},       {72, 72, 6, -1, 0.25f, 0.2f},      {73, 73, 4, 0, 0.25f, 0.3f},
    {74, 74, 3, -1, 0.25f, 0.4f},       {75, 75, 3, -1, 0.25f, 0.1f},      {76, 76, 6, -1, 0.25f, 0.3f},
    {77, 77, 3, -1, 0.25f, 0.8f},       {78, 78, 3, -1, 0.125f, 0.2f},     {79, 79, 9, 35, 0.25f, 0.5f},
    {80, 80, 5, 81, 0.25f, 0.5f},       {81, 81, 4, 0, 0.25f, 0.5f},       {82, 82, 9, 0, 0.25f, 0.5f},
    {83, 84, 4, 0, 0.0625f, 0.15f},     {85, 85, 6, -1, 0.25f, 0.5f},      {86, 86, 3, -1, 1.0f, 0.2f},
    {87, 87, 3, -1, 1.0f, 0.5f},        {88, 88, 3, -1, 0.03125f, 0.3f},   {89, 89, 3, -1, 0.03125f, 0.1f},
    {90, 90, 9, 0, 0.03125f, 0.25f},    {91, 91, 4, 92, 0.25f, 1.0f},      {92, 92, 4, 93, 0.25f, 1.0f},
    {93, 93, 4, 16, 0.25f, 0.2f},       {94, 95, 9, 0, 0.25f, 0.3f},       {96, 96, 4, 97, 0.25f, 1.0f},
    {97, 97, 4, 98, 0.25f, 1.0f},       {98, 98, 4, 99, 0.25f, 0.2f},      {99, 99, 4, 16, 0.25f, 1.0f},
    {100, 100, 3, -1, 1.0f, 3.0f},      {101, 103, 6, 67, 0.25f, 0.3f},    {104, 111, 13, -1, 0.25f, 0.3f},
    {112, 113, 3, -1, 0.25f, 0.3f},     {114, 114, 9, 15, 0.0625f, 0.2f},  {115, 116, 4, 15, 0.0625f, 0.35f},
    {117, 117, 4, 15, 0.125f, 1.0f},    {118, 119, 6, -1, 1.0f, 1.0f},     {120, 120, 3, -1, 1.0f, 0.1f},
    {121, 124, 13, -1, 0.25f, 0.3f},    {125, 126, 3, -1, 0.25f, 0.3f},    {127, 127, 6, -1, 0.25f, 0.4f},
    {128, 128, 4, 129, 0.125f, 0.3f},   {129, 129, 3, -1, 0.125f, 0.4f},   {130, 130, 4, 121, 1.0f, 0.3f},
    {131, 131, 4, 121, 0.25f, 0.3f},    {132, 132, 4, 122, 0.25f, 0.3f},   {133, 134, 4, 130, 1.0f, 1.0f},
    {135, 135, 4, 130, 0.0625f, 1.25f}, {136, 136, 4, 130, 0.0625f, 1.0f}, {137, 137, 4, 130, 1.0f, 1.0f},
    {138, 138, 4, 130, 0.0625f, 1.25f}, {139, 140, 4, 130, 1.0f, 1.0f},    {141, 142, 4, 130, 0.0625f, 1.25f},
    {143, 143, 4, 130, 1.0f, 1.0f},     {144, 144, 4, 130, 0.0625f, 1.0f}, {145, 145, 13, 121, 0.25f, 0.3f},
    {146, 146, 13, 122, 0.25f, 0.3f},   {147, 147, 13, 123, 0.25f, 0.3f},  {148, 148, 13, 124, 0.25f, 0.3f},
    {149, 149, 3, 125, 0.25f, 0.3f},    {150, 150, 3, 126, 0.25f, 0.3f},   {151, 151, 6, 127, 0.25f, 0.4f},
    {152, 152, 4, 129, 0.125f, 0.3f},   {153, 153, 3, 129, 0.125f, 0.4f},  {154, 154, 4, 121, 0.125f, 0.4f},
    {155, 155, 4, 121, 0.25f, 0.3f},    {156, 156, 4, 122, 0.25f, 0.3f},   {157, 168, 9, 129, 0.0625f, 1.0f},
    {169, 170, 3, -1, 0.0625f, 0.1f},   {171, 174, 11, -1, 0.25f, 1.4f},   {175, 175, 4, 169, 0.25f, 1.4f},
    {176, 177, 3, -1, 0.03125f, 0.1f},  {178, 178, 9, 0, 0.03125f, 0.25f}, {179, 179, 4, 169, 0.25f, 1.4f},
    {180, 181, 6, -1, 0.25f, 1.4f},     {182, 183, 6, -1, 1.0f, 1.0f},     {184, 184, 3, -1, 1.0f, 0.5f},
    {185, 185, 4, 186, 0.25f, 0.3f},    {186, 186, 3, -1, 0.25f, 0.5f},    {187, 187, 3, -1, 0.25f, 0.8f},
    {188, 188, 6, -1, 0.25f, 0.3f},     {189, 189, 4, -1, 0.25f, 0.2f},    {190, 190, 3, -1, 0.25f, 0.3f},
    {191, 191, 3, -1, 0.25f, 0.2f},     {192, 192, 11, -1, 0.25f, 0.2f},   {193, 193, 11, 192, 0.25f, 0.2f},
    {194, 197, 3, -1, 0.0625f, 0.2f},   {198, 198, 3, -1, 0.125f, 0.2f},   {199, 200, 3, -1, 0.25f, 0.2f},
    {201, 201, 6, -1, 0.125f, 0.8f},    {202, 202, 3, -1, 0.125f, 0.5f},
};

// One override on top of the shared rows: table entry `entry` plays `motion` instead. Mode,
// chained entry, blend and speed of that entry stay as Build left them.
struct Remap {
    s16 entry, motion;
};

// The pairs 131/132 and 155/156 exchange their motions. Build writes constants straight from this
// list and never reads a motion back from the table, so the order of the pairs doesn't matter and
// no temporary is needed.
constexpr Remap kDravikMotions[] = {
    {0, 169},  {1, 170},  {7, 171},  {8, 172},   {9, 173},   {10, 174},  {17, 179},  {27, 175},
    {54, 180}, {85, 181}, {100, 66}, {117, 246}, {131, 132}, {132, 131}, {155, 156}, {156, 155},
};
// Entries 180 and 181 take the same motions as 54 and 85 (237 and 239), so a change to one pair
// probably has to be made in the other as well.
constexpr Remap kMetalMotions[] = {
    {0, 169},   {1, 170},   {7, 222},   {8, 223},   {9, 224},   {10, 225},  {17, 179},
    {27, 175},  {54, 237},  {85, 239},  {100, 66},  {115, 236}, {117, 247}, {131, 132},
    {132, 131}, {155, 156}, {156, 155}, {180, 237}, {181, 239}, {183, 226}, {184, 227},
};
// Several entries may share one motion: 11 and 65 both play 228, while 12, 66 and 100 play 230.
// They still differ in mode, chain and speed, which come from the rows.
constexpr Remap kLirraMotions[] = {
    {0, 203},   {6, 204},   {7, 205},   {8, 206},   {9, 207},   {10, 208},  {11, 228},  {12, 230},
    {17, 238},  {26, 232},  {54, 214},  {65, 228},  {66, 230},  {67, 232},  {68, 234},  {85, 215},
    {88, 216},  {89, 217},  {90, 218},  {91, 240},  {96, 241},  {98, 242},  {99, 245},  {100, 230},
    {101, 209}, {102, 210}, {103, 211}, {116, 235}, {117, 248}, {118, 219}, {119, 220}, {120, 221},
    {131, 132}, {132, 131}, {155, 156}, {156, 155}, {185, 212}, {186, 213},
};

// Selects the differences inside Build while the tables are made. It is separate from the
// character ids that TarvoMotionTableOf switches on.
enum Variant { HERO, RIVAL, LIRRA, METAL };

// Makes one variant's table in layers, each overwriting the one before: shared rows, filler
// entries from 203 up, model changes, per-variant tuning, and last the motion remaps. Moving the
// fill below any of the later steps would wipe out their changes. It runs at compile time, so an
// index beyond N in a branch that is taken stops the build instead of corrupting memory.
template <size_t N> constexpr std::array<PlayerMotionEntry, N> Build(Variant v) {
    std::array<PlayerMotionEntry, N> t{};
    // Base model number given to the whole table: 0 for the hero, 65, 395 and 418 for the others.
    const s16 body = v == HERO ? 0 : v == RIVAL ? 65 : v == LIRRA ? 395 : 418;
    // Model of entry 30. For three variants it is the body plus 6 (0 to 6, 65 to 71, 395 to 401),
    // but METAL falls through to 71, the number RIVAL uses, and not 418 plus 6.
    const s16 rolling = v == HERO ? 6 : v == LIRRA ? 401 : 71;
    MotionRowsFill(t, kHeroRows, body);
    // Entries 169 and 170 share one row with a blend of 0.0625, so the faster blend of 170 has to
    // be set separately after the fill.
    t[170].blendSpeed = 0.25f;
    // The rows stop at 202. Entries from 203 on get plain defaults: their own number as motion,
    // mode 4, chained to entry 0. If N is 203 or less the loop does nothing.
    for (size_t n = 203; n < N; n++)
        t[n] = {(s16)n, body, 4, 0, 0, 0.25f, 0.4f};
    // Must follow the fill, which was given the body model for the table.
    t[30].model = rolling;
    // Entries 145-168 of the alternates use model 0, the hero's body number. The hero needs no
    // such step because his body already is 0.
    if (v != HERO)
        for (s32 n = 145; n <= 168; n++)
            t[n].model = 0;
    // The hero leaves here, so his few motion changes are written inline and nothing below touches
    // his table. The alternates get their versions of the same entries from the Remap lists.
    if (v == HERO) {
        t[100].motion = 66;
        t[131].motion = 132;
        t[132].motion = 131;
        t[155].motion = 156;
        t[156].motion = 155;
        return t;
    }
    if (v == RIVAL || v == METAL) {
        // Row 0 is RIVAL and row 1 METAL, picked by the comparison used as an index. The columns
        // are entries 7, 8 and 9, so entry 8 steps at 0.12 for RIVAL and 0.04 for METAL, against
        // 0.8 in the shared rows.
        const f32 walk[2][3] = {{1.0f, 0.12f, 0.15f}, {1.0f, 0.04f, 0.05f}};
        for (s32 k = 0; k < 3; k++)
            t[7 + k].speed = walk[v == METAL][k];
        t[10].speed = 0.2f;
        // The whole entry is replaced, not just its speed: the shared row has mode 9 chained to
        // entry 35, this one has mode 4 chained to entry 0.
        t[79] = {79, body, 4, 0, 0, 0.25f, 0.3f};
        t[88].speed = 0.1f;
        t[90] = {90, body, 7, 0, 0, 0.25f, 0.25f};
        t[143].blendSpeed = 0.0625f;
        t[154].blendSpeed = 1.0f;
        t[154].speed = 0.3f;
        t[184].speed = 0.1f;
        t[201].speed = 0.2f;
    }
    if (v == LIRRA) {
        t[54].speed = 1.0f;
        // The shared row gives entry 85 mode 6. Its motion is changed too, further down, by the
        // remap to 215.
        t[85].mode = 3;
        t[119].speed = 0.7f;
    }
    if (v == METAL) {
        // Overwrites the filler entries made above, so it has to come after that loop. Entry 243
        // chains to 244, and 244 names itself as its next entry.
        t[243] = {243, body, 4, 244, 0, 0.125f, 2.0f};
        t[244] = {244, body, 3, 244, 0, 0.125f, 0.2f};
    }
    // Remaps come last and change the motion number alone, so the speeds and modes tuned above
    // survive. Entry 54 of RIVAL, for example, ends with motion 180 but keeps mode 6 and speed 0.5
    // from its row.
    if (v == RIVAL)
        for (const Remap& m : kDravikMotions)
            t[m.entry].motion = m.motion;
    if (v == METAL)
        for (const Remap& m : kMetalMotions)
            t[m.entry].motion = m.motion;
    if (v == LIRRA)
        for (const Remap& m : kLirraMotions)
            t[m.entry].motion = m.motion;
    return t;
}

// The hero's table is sized by its own count and the alternates share another, so an index valid
// in one table need not be valid in the other.
constexpr auto kTarvo = Build<TARVO_MOTION_COUNT>(HERO);
constexpr auto kDravik = Build<TARVO_ALT_MOTION_COUNT>(RIVAL);
constexpr auto kLirra = Build<TARVO_ALT_MOTION_COUNT>(LIRRA);
constexpr auto kMetal = Build<TARVO_ALT_MOTION_COUNT>(METAL);

} // namespace

// These pointers carry no length. A caller has to bound its index with TarvoMotionCount for the
// same character id.
const PlayerMotionEntry* const TarvoMotionTable = kTarvo.data();
const PlayerMotionEntry* const DravikMotionTable = kDravik.data();
const PlayerMotionEntry* const LirraMotionTable = kLirra.data();
const PlayerMotionEntry* const MetalTarvoMotionTable = kMetal.data();

// Returns null for an id outside the four characters, the same case in which TarvoMotionCount
// returns 0.
const PlayerMotionEntry* TarvoMotionTableOf(s32 charId) {
    switch (charId) {
    case TARVO_ID:
        return TarvoMotionTable;
    case DRAVIK_ID:
        return DravikMotionTable;
    case LIRRA_ID:
        return LirraMotionTable;
    case METALTARVO_ID:
        return MetalTarvoMotionTable;
    default:
        return nullptr;
    }
}

// The hero is tested first because his count differs. The other ids go through the table lookup,
// so a new alternate added to that switch gets the alternate count here without further change.
s32 TarvoMotionCount(s32 charId) {
    if (charId == TARVO_ID) return TARVO_MOTION_COUNT;
    return TarvoMotionTableOf(charId) ? TARVO_ALT_MOTION_COUNT : 0;
}
