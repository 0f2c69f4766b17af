// Walker action-motion tables: for each of the four variants the motion, model, play mode,
// chained entry, blend speed and step speed of every entry. The fox's walker and the two
// alternates are built from the villain walker's columns with their own changes.
#include <array>

#include "src/figure/ewalker/ewalker.h"
#include "src/figure/figure_common.h"

namespace {

// Mode, next, blend and speed of the villain walker's entries 0-138.
constexpr MotionRows kERows[] = {
    {0, 0, 3, -1, 0.0625f, 0.3f},     {1, 2, 3, -1, 0.25f, 0.1f},       {3, 3, 4, 0, 0.25f, 1.0f},
    {4, 5, 3, -1, 0.03125f, 0.1f},    {6, 6, 11, -1, 0.125f, 0.8f},     {7, 7, 11, -1, 0.25f, 1.4f},
    {8, 8, 11, -1, 0.125f, 0.5f},     {9, 9, 11, -1, 0.25f, 1.2f},      {10, 10, 11, -1, 0.125f, 0.2f},
    {11, 11, 11, -1, 0.25f, 0.2f},    {12, 12, 10, -1, 0.25f, 0.7f},    {13, 13, 3, -1, 0.25f, 1.0f},
    {14, 14, 4, 15, 0.125f, 1.0f},    {15, 15, 3, -1, 0.25f, 1.0f},     {16, 16, 9, 0, 1.0f, 0.2f},
    {17, 17, 4, 0, 1.0f, 0.4f},       {18, 18, 9, 6, 0.25f, 1.5f},      {19, 19, 4, 20, 0.125f, 3.0f},
    {20, 20, 3, -1, 0.25f, 3.0f},     {21, 21, 6, -1, 0.25f, 1.0f},     {22, 22, 4, 0, 0.25f, 1.0f},
    {23, 23, 3, -1, 0.0625f, 1.0f},   {24, 24, 4, 25, 0.25f, 1.0f},     {25, 25, 4, 0, 0.0625f, 1.0f},
    {26, 26, 4, 1, 0.0625f, 1.0f},    {27, 27, 4, 6, 1.0f, 1.0f},       {28, 29, 3, -1, 0.0625f, 0.2f},
    {30, 30, 3, -1, 0.5f, 1.0f},      {31, 31, 4, 35, 0.5f, 0.2f},      {32, 32, 11, -1, 0.5f, 0.4f},
    {33, 34, 4, 35, 0.5f, 1.0f},      {35, 35, 3, -1, 0.5f, 0.1f},      {36, 37, 3, -1, 0.03125f, 0.1f},
    {38, 38, 11, -1, 0.5f, 0.5f},     {39, 39, 4, 6, 0.5f, 0.5f},       {40, 40, 3, -1, 0.5f, 1.0f},
    {41, 42, 3, -1, 0.5f, 0.5f},      {43, 43, 4, 44, 0.5f, 0.5f},      {44, 44, 3, -1, 0.5f, 0.5f},
    {45, 45, 3, -1, 0.5f, 0.1f},      {46, 46, 4, 47, 0.5f, 0.1f},      {47, 47, 3, -1, 0.5f, 0.3f},
    {48, 48, 4, 35, 0.5f, 0.2f},      {49, 50, 4, 0, 0.5f, 0.3f},       {51, 52, 4, 15, 0.5f, 0.3f},
    {53, 53, 7, 0, 1.0f, 0.2f},       {54, 54, 3, -1, 1.0f, 0.8f},      {55, 55, 3, -1, 0.125f, 1.0f},
    {56, 56, 4, 15, 1.0f, 0.25f},     {57, 57, 4, 58, 0.125f, 0.1f},    {58, 58, 3, -1, 1.0f, 0.1f},
    {59, 59, 3, -1, 0.25f, 0.5f},     {60, 60, 6, -1, 0.25f, 1.0f},     {61, 61, 3, -1, 0.25f, 0.5f},
    {62, 62, 6, -1, 0.25f, 0.1f},     {63, 64, 4, 0, 0.25f, 0.3f},      {65, 65, 6, -1, 0.25f, 0.4f},
    {66, 66, 3, -1, 0.25f, 1.0f},     {67, 67, 6, -1, 0.125f, 0.4f},    {68, 68, 3, -1, 0.125f, 0.4f},
    {69, 69, 4, 70, 0.25f, 0.1f},     {70, 70, 3, -1, 0.25f, 0.1f},     {71, 71, 6, -1, 0.25f, 0.1f},
    {72, 72, 6, -1, 0.25f, 0.2f},     {73, 73, 4, 0, 0.25f, 0.3f},      {74, 74, 3, -1, 0.25f, 0.4f},
    {75, 75, 3, -1, 0.25f, 0.1f},     {76, 76, 6, -1, 0.25f, 0.1f},     {77, 77, 3, -1, 0.25f, 0.1f},
    {78, 78, 3, -1, 0.125f, 0.2f},    {79, 79, 4, 0, 0.25f, 0.3f},      {80, 80, 5, 81, 0.25f, 0.5f},
    {81, 81, 4, 0, 0.25f, 0.5f},      {82, 82, 9, 0, 0.0625f, 0.5f},    {83, 84, 9, 0, 0.03125f, 0.15f},
    {85, 85, 3, -1, 1.0f, 0.5f},      {86, 86, 3, -1, 1.0f, 0.2f},      {87, 88, 3, -1, 0.03125f, 0.1f},
    {89, 89, 9, 0, 0.03125f, 0.25f},  {90, 90, 3, -1, 0.0625f, 0.1f},   {91, 93, 11, -1, 0.25f, 0.3f},
    {94, 94, 3, -1, 0.25f, 1.0f},     {95, 95, 4, 96, 0.125f, 1.0f},    {96, 96, 3, -1, 0.25f, 1.0f},
    {97, 97, 4, 90, 1.0f, 0.2f},      {98, 98, 4, 90, 1.0f, 0.4f},      {99, 99, 4, 91, 0.25f, 0.3f},
    {100, 100, 3, -1, 0.25f, 1.0f},   {101, 101, 4, 90, 0.25f, 1.0f},   {102, 102, 3, -1, 0.0625f, 1.0f},
    {103, 103, 4, 104, 0.25f, 1.0f},  {104, 104, 4, 90, 0.0625f, 1.0f}, {105, 105, 4, 92, 0.0625f, 0.2f},
    {106, 107, 3, -1, 0.0625f, 0.2f}, {108, 108, 6, -1, 0.5f, 0.5f},    {109, 109, 3, -1, 0.125f, 1.0f},
    {110, 110, 4, 96, 1.0f, 0.25f},   {111, 111, 6, -1, 1.0f, 0.5f},    {112, 112, 3, -1, 0.25f, 0.5f},
    {113, 113, 6, -1, 0.25f, 1.0f},   {114, 114, 3, -1, 0.25f, 0.5f},   {115, 115, 4, 116, 0.25f, 0.4f},
    {116, 116, 3, -1, 0.25f, 1.0f},   {117, 117, 4, 118, 0.125f, 0.4f}, {118, 118, 3, -1, 0.125f, 0.4f},
    {119, 119, 6, -1, 0.25f, 0.2f},   {120, 120, 3, -1, 0.25f, 0.4f},   {121, 121, 3, -1, 0.25f, 0.6f},
    {122, 122, 3, -1, 0.25f, 0.4f},   {123, 123, 3, -1, 0.25f, 0.1f},   {124, 125, 6, -1, 0.03125f, 0.1f},
    {126, 126, 9, 0, 0.25f, 0.5f},    {127, 127, 3, -1, 0.25f, 0.4f},   {128, 128, 9, 0, 0.25f, 0.4f},
    {129, 130, 6, -1, 0.25f, 0.4f},   {131, 132, 9, 0, 0.25f, 0.4f},    {133, 133, 9, 0, 0.25f, 0.2f},
    {134, 134, 6, -1, 0.25f, 0.1f},   {135, 136, 6, -1, 1.0f, 1.0f},    {137, 137, 3, -1, 1.0f, 0.25f},
    {138, 138, 3, -1, 0.25f, 0.4f},
};

// Both ends are inclusive. {13, 18, 94} makes entry 13 play 94 and entry 18 play 99, while {0, 5,
// -90} makes all six entries play 90.
struct Remap {
    s16 first, last, motion; // entries first..last play motion, motion + 1, ...
};
// The villain walker's entries whose motion is not their own number.
constexpr Remap kEMotions[] = {
    {0, 5, -90},   {6, 6, 91},    {8, 8, 92},    {10, 10, 93},   {13, 18, 94},   {21, 25, 100},
    {27, 29, 105}, {54, 57, 108}, {59, 61, 112}, {65, 66, -115}, {67, 68, -116}, {72, 72, 119},
    {74, 74, 120}, {75, 75, 123}, {82, 82, 126}, {83, 83, 125},  {84, 84, 124},  {85, 85, 134},
};

// Table lengths, also returned by WalkerMotionCount as the bound for indexing. The fox table is
// the villain's 139 entries plus 51 repeated ones, which gives 190; C and D go on from there with
// 8 and 12 more.
enum : s32 { E_COUNT = 139, T_COUNT = 190, C_COUNT = 198, D_COUNT = 202 };

// Fills a slot that has no row of its own: it plays the motion of its own number in mode 4 with
// entry 0 as next.
constexpr PlayerMotionEntry Spare(s32 n, s16 model) {
    return {(s16)n, model, 4, 0, 0, 0.25f, 0.4f};
}

// The villain walker's table with the body model given (entries 129 and 130 keep theirs).
template <size_t N> constexpr std::array<PlayerMotionEntry, N> BuildE(s16 body) {
    // N must be at least 139, since the rows and the fixed indices below reach up to entry 138.
    // The remap comes after the fill because it replaces motions in entries that the rows have
    // already set up.
    std::array<PlayerMotionEntry, N> t{};
    MotionRowsFill(t, kERows, body);
    // A negative motion: the whole range plays that one motion.
    for (const Remap& m : kEMotions)
        for (s32 n = m.first; n <= m.last; n++)
            t[n].motion = (s16)(m.motion < 0 ? -m.motion : m.motion + (n - m.first));
    // Set after the fill, so these two models stay the same whichever body is passed in.
    t[129].model = 268;
    t[130].model = 287;
    return t;
}

// Works in layers: copy the villain entries, shift their motions, patch single entries, append the
// repeated block, then patch that block. Each patch must follow the loop that writes its entry or
// it would be overwritten.
constexpr std::array<PlayerMotionEntry, T_COUNT> BuildT() {
    const auto e = BuildE<E_COUNT>(248);
    std::array<PlayerMotionEntry, T_COUNT> t{};
    for (s32 n = 0; n < E_COUNT; n++) {
        t[n] = e[n];
        // Here 248 serves as a marker for the plain body. Only entries that carry it change to
        // 293, so 129 and 130 keep their special models.
        if (t[n].model == 248) t[n].model = 293;
        // Only remapped entries move, in step with the block repeated 52 places higher. Entry 0
        // played 90 and now plays 142, while entry 7 plays its own number and stays at 7.
        if (t[n].motion != n) t[n].motion = (s16)(t[n].motion + 52);
    }
    // The loop above turned this entry's 134 into 186; this replaces it with 185.
    t[85].motion = 185;
    t[85].mode = 6;
    t[8].speed = 0.3f;
    t[27].speed = 0.5f;
    t[98].speed = 0.2f;
    t[99].next = 90;
    t[112].mode = 6;
    t[113].mode = 3;
    // Pairs of entry and next, leading from the lower block into the repeated one. Entry 115 used
    // to go on to 116, so it now goes to 168, which is 116 + 52.
    const s16 chain[][2] = {{113, 165}, {114, 166}, {115, 168}, {116, 168}, {117, 170},
                            {118, 170}, {119, 171}, {120, 172}, {127, 179}};
    for (const auto& c : chain)
        t[c[0]].next = (u8)c[1];
    t[121].motion = 173;
    t[121].next = 173;
    t[122].motion = 174;
    t[122].next = 174;
    t[124].blendSpeed = 0.25f;
    t[125].blendSpeed = 0.25f;
    t[125].next = 124;
    // Entries 131 to 135 play 182 to 186, a shift of 51 and not the 52 used elsewhere.
    for (s32 n = 131; n <= 135; n++)
        t[n].motion = (s16)(182 + n - 131);
    t[134].next = 185;
    // Entries 139-189 repeat the villain walker's 87-137, motion and next raised by 52.
    for (s32 n = 139; n < T_COUNT; n++) {
        // Reads from the untouched villain table and not from t, so the patches made above to
        // entries 87 to 137 do not carry over into the repeats.
        t[n] = e[n - 52];
        if (t[n].model == 248) t[n].model = 293;
        t[n].motion = (s16)(n <= 141 ? n : e[n - 52].motion + 52);
        // Entry 151 repeats 99, whose next is 91, so it gets 143 here; the patch below then sets
        // it to 142.
        t[n].next = (u8)(e[n - 52].next + 52);
    }
    t[150].speed = 0.2f;
    t[151].next = 142;
    t[151].speed = 0.5f;
    t[164].mode = 6;
    t[165].mode = 3;
    t[176].blendSpeed = 0.25f;
    t[177].blendSpeed = 0.25f;
    t[177].next = 177;
    // Entry 181 repeats 129 and so arrives with model 268 and mode 6; model, mode and next are all
    // replaced.
    t[181].model = 313;
    t[181].mode = 9;
    t[181].next = 0;
    return t;
}

constexpr auto kE = BuildE<E_COUNT>(248);
constexpr auto kT = BuildT();

// Builds both alternates, with the flag choosing the body model and the extra changes for D. It
// reads kT, so kT has to be defined above it as a constant expression.
template <size_t N> constexpr std::array<PlayerMotionEntry, N> BuildCD(bool d) {
    const s16 body = d ? 473 : 450;
    // The body is passed in directly, so no model swap is needed afterwards as in BuildT.
    const auto e = BuildE<E_COUNT>(body);
    std::array<PlayerMotionEntry, N> t{};
    for (s32 n = 0; n < E_COUNT; n++)
        t[n] = (n >= 90 && n <= 110) ? Spare(n, body) : e[n];
    // Replaces motion 90, which these six entries had from the villain's remap.
    for (s32 n = 0; n <= 5; n++)
        t[n].motion = 191;
    t[131].motion = 194;
    t[132].motion = 195;
    t[136].motion = 196;
    t[137].motion = 197;
    t[129].model = 451;
    // Entries 139-189: the fox walker's modes, chains, blends and speeds with their own motions.
    for (s32 n = 139; n <= 189; n++) {
        // The whole entry is copied for its timing. Its model is replaced on the next line and its
        // motion by the table below, which covers 139 to 189 without a gap.
        t[n] = kT[n];
        t[n].model = body;
    }
    // Each row holds first entry, last entry and first motion. {143, 179, 91} makes entry 143 play
    // 91, entry 150 play 98 and entry 179 play 127.
    const s16 motions[][3] = {{139, 139, 190}, {140, 141, 88},  {142, 142, 191}, {143, 179, 91},
                              {180, 183, 192}, {184, 184, 133}, {185, 185, 185}, {186, 186, 135},
                              {187, 188, 196}, {189, 189, 138}};
    for (const auto& m : motions)
        for (s32 n = m[0]; n <= m[1]; n++)
            t[n].motion = (s16)(m[2] + n - m[0]);
    // Has to follow the loop above, which gave this entry the plain body.
    t[181].model = d ? 474 : 451;
    // Everything past 189 becomes a spare: 190 to 197 for C and 190 to 201 for D.
    for (s32 n = 190; n < (s32)N; n++)
        t[n] = Spare(n, body);
    if (d) {
        // Three sets of entries share motions 199, 200 and 201, so 6, 91 and 143 all play 199.
        // Entries 6, 8 and 10 are the ones WalkerRunMotionSelect asks for.
        const s16 groups[][3] = {{6, 8, 10}, {91, 92, 93}, {143, 144, 145}};
        for (const auto& g : groups)
            for (s32 k = 0; k < 3; k++)
                t[g[k]].motion = (s16)(199 + k);
        t[87].motion = 190;
        t[181].motion = 198;
        // Entry 193 is one of the spares filled in above, so this must come after that loop.
        t[193].motion = 198;
    }
    return t;
}

constexpr auto kC = BuildCD<C_COUNT>(false);
constexpr auto kD = BuildCD<D_COUNT>(true);

} // namespace

// These pointers carry no length. Take the bound from WalkerMotionCount for the same character
// before indexing.
const PlayerMotionEntry* const EWalkMotionTable = kE.data();
const PlayerMotionEntry* const TWalkMotionTable = kT.data();
const PlayerMotionEntry* const CWalkMotionTable = kC.data();
const PlayerMotionEntry* const DWalkMotionTable = kD.data();

s32 WalkerMotionCount(s32 charId) {
    switch (charId) {
    case DRU_WALKER_ID:
        return E_COUNT;
    case CORVIN_WALKER_ID:
        return T_COUNT;
    case C_WALKER_ID:
        return C_COUNT;
    case D_WALKER_ID:
        return D_COUNT;
    default:
        // A count of 0 for any other character makes a bounds check such as the one in Footsteps
        // reject every index.
        return 0;
    }
}
