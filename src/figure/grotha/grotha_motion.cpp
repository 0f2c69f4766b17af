// Treasure-hunter module: the action-motion tables of the four variants, indexed by the motion
// request that the actions set. Entries 0-90 follow the shared numbering; the rest are the
// module's own. Every table starts from the hunter's entries 0-141; Vireen, Oressa and Vendra
// list the entries that play another motion and the entries of their own. Entries 142-216 come
// in runs, most of them shared by two or three variants.
#include <array>
#include <cstddef>
#include <span>

#include "src/figure/grotha/grotha.h"

// Never defined: the table builder below calls it where its pieces leave a gap or overlap or a
// listed entry lies outside the table, which stops the build (the builder runs only while
// compiling).
void GrothaMotionTableMalformed();

namespace {

// The model of a row written with BODY is the variant's body model.
constexpr s16 BODY = -1;

// A run of entries from entry first on: written out, or spares (rows null).
struct MotionPiece {
    // Has to equal the entry where the piece before it ended. The builder checks this and does not
    // sort, so the order of the pieces in a call matters.
    s32 first;
    // Points at one of the constexpr arrays below and copies nothing; the rows are copied only
    // when the builder writes them into a table. Null marks a run of spares.
    const PlayerMotionEntry* rows;
    // For a written run it comes from the array itself, for spares from the two ends of the range.
    s32 count;
    // Read only while rows is null; it becomes the last value of each generated row.
    f32 spareSpeed;
};
// Taking the array by reference lets the compiler deduce N, so no length is written by hand. A
// fourth row added to kGrotha173 would make its piece end at 177, and the piece that starts at 176
// would then stop the build.
template <size_t N> constexpr MotionPiece Piece(s32 first, const PlayerMotionEntry (&rows)[N]) {
    // The zero speed is a filler, since rows is not null here.
    return {first, rows, (s32)N, 0.0f};
}
// Entries first..last the variant leaves unused: each plays its own number on the body model,
// chained back to entry 0.
constexpr MotionPiece Spares(s32 first, s32 last, f32 speed) {
    // Both ends belong to the run, hence the + 1: Spares(150, 162, 0.4f) makes 162 - 150 + 1 = 13
    // entries, and the next piece has to start at 163.
    return {first, nullptr, last - first + 1, speed};
}

// An entry that plays another motion than the hunter's row gives it.
struct MotionSwap {
    // entry is the place in the table and motion the number written there. The model, the chaining
    // and the rates stay as the piece laid them down, so an entry that needs another speed as well
    // belongs in a MotionOwn list.
    s16 entry, motion;
};
// An entry of the variant's own in place of the hunter's row.
struct MotionOwn {
    // The place in the table, independent of the row's own motion number: Vireen's {17, {173,
    // ...}} makes entry 17 play motion 173.
    s16 entry;
    // Replaces the old row whole, so every value has to be given, even those equal to the
    // hunter's. BODY may be used here, as the builder resolves it.
    PlayerMotionEntry row;
};

// Works on a copy, so the shared arrays keep their BODY marks and one array can serve all four
// variants with different body models.
consteval PlayerMotionEntry OnBody(PlayerMotionEntry e, s16 body) {
    // Only the mark -1 is replaced. A row that names its model, such as 171 or 190, keeps it
    // whatever the variant's body is: kShared142 stays on model 171 in Oressa's table, although
    // her body model is 483.
    if (e.model == BODY) e.model = body;
    return e;
}

// The table of N entries from its pieces, in order, each starting where the one before ended; then
// the swapped motions and the variant's own entries.
template <size_t N, size_t P>
consteval std::array<PlayerMotionEntry, N> MotionTableOf(s16 body, const MotionPiece (&pieces)[P],
                                                         std::span<const MotionSwap> swaps = {},
                                                         std::span<const MotionOwn> own = {}) {
    // Starts zeroed. No zero row is left at the end, because the checks below let a table through
    // only if its pieces cover each entry from 0 to N - 1.
    std::array<PlayerMotionEntry, N> t{};
    // The first entry not yet covered. Since it starts at 0, the first piece has to start at 0
    // too.
    s32 next = 0;
    for (const MotionPiece& p : pieces) {
        // One comparison catches both mistakes. Without the piece at 173 the hunter's next piece
        // would start at 176 while next is still 173, a gap; a piece that starts below next would
        // overwrite rows already laid down.
        if (p.first != next) GrothaMotionTableMalformed();
        for (s32 i = 0; i < p.count; i++) {
            const s32 n = p.first + i;
            // A spare takes its motion number from its place in the table: Oressa's entry 205
            // becomes {205, 483, 4, 0, 0, 0.25f, 0.1f}. A piece that runs past N also stops the
            // build here, because indexing outside the array is not allowed in constant
            // evaluation.
            t[(size_t)n] = p.rows ? OnBody(p.rows[i], body)
                                  : PlayerMotionEntry{(s16)n, body, 4, 0, 0, 0.25f, p.spareSpeed};
        }
        // The end of this run is where the next one has to start: kShared142 has 31 rows from 142
        // on, which gives 173.
        next = p.first + p.count;
    }
    // The check in the loop looks only at where pieces start, so a table that ends too early is
    // caught here. The hunter's last piece starts at 213 with 4 rows and ends at 217, the N of
    // that table.
    if (next != (s32)N) GrothaMotionTableMalformed();
    // Runs after the pieces, which would otherwise write over the swaps, and before the own rows,
    // which would win if an entry stood in both lists. No variant lists an entry in both at
    // present.
    for (const MotionSwap& s : swaps) {
        if (s.entry < 0 || s.entry >= (s32)N) GrothaMotionTableMalformed();
        // Only the motion changes. Vireen's {6, 150} turns the hunter's motion 125 at entry 6 into
        // 150, but the entry keeps its speed of 3.4f and does not take the 0.3f that entry 150
        // has.
        t[(size_t)s.entry].motion = s.motion;
    }
    for (const MotionOwn& o : own) {
        if (o.entry < 0 || o.entry >= (s32)N) GrothaMotionTableMalformed();
        // The own lists are written with BODY, so their rows need the same replacement as those of
        // the pieces; a row stored directly would keep -1 as its model.
        t[(size_t)o.entry] = OnBody(o.row, body);
    }
    return t;
}

// clang-format off
// The treasure hunter's entries 0-141, the start of every variant's table.
constexpr PlayerMotionEntry kHunter0[] = {
    {128, BODY, 3, 0, 0, 0.0625f, 0.1f},
    {1, BODY, 3, 1, 0, 0.25f, 0.1f},
    {2, BODY, 3, 2, 0, 0.25f, 0.1f},
    {3, BODY, 4, 0, 0, 0.25f, 1.0f},
    {4, BODY, 3, 4, 0, 0.03125f, 0.1f},
    {5, BODY, 3, 5, 0, 0.03125f, 0.1f},
    {125, BODY, 11, 6, 0, 0.25f, 3.4f},
    {7, BODY, 11, 7, 0, 0.25f, 1.4f},
    {8, BODY, 11, 8, 0, 0.25f, 0.8f},
    {9, BODY, 11, 9, 0, 0.25f, 1.2f},
    {126, BODY, 10, 10, 0, 0.25f, 1.5f},
    {11, BODY, 11, 11, 0, 0.25f, 0.2f},
    {12, BODY, 10, 12, 0, 0.25f, 0.7f},
    {13, BODY, 3, 13, 0, 0.25f, 1.0f},
    {14, BODY, 4, 15, 0, 0.125f, 1.0f},
    {15, BODY, 3, 15, 0, 0.25f, 0.3f},
    {131, BODY, 4, 0, 0, 1.0f, 0.2f},
    {132, BODY, 4, 0, 0, 1.0f, 0.4f},
    {18, BODY, 9, 0, 0, 0.25f, 0.3f},
    {19, BODY, 4, 20, 0, 0.125f, 0.2f},
    {20, BODY, 3, 20, 0, 0.25f, 0.6f},
    {21, BODY, 6, 21, 0, 1.0f, 0.1f},
    {22, BODY, 4, 0, 0, 1.0f, 1.0f},
    {23, BODY, 3, 23, 0, 0.0625f, 1.0f},
    {24, BODY, 4, 25, 0, 0.25f, 0.4f},
    {25, BODY, 4, 0, 0, 0.0625f, 0.3f},
    {26, BODY, 4, 1, 0, 0.0625f, 1.0f},
    {27, BODY, 4, 0, 0, 1.0f, 0.5f},
    {28, BODY, 3, 28, 0, 0.0625f, 0.2f},
    {29, BODY, 3, 29, 0, 0.0625f, 0.2f},
    {30, BODY, 3, 30, 0, 0.5f, 1.0f},
    {31, BODY, 4, 35, 0, 0.5f, 0.2f},
    {32, BODY, 11, 32, 0, 0.5f, 0.4f},
    {33, BODY, 4, 35, 0, 0.5f, 1.0f},
    {34, BODY, 4, 35, 0, 0.5f, 1.0f},
    {35, BODY, 3, 35, 0, 0.5f, 0.1f},
    {36, BODY, 3, 36, 0, 0.03125f, 0.1f},
    {37, BODY, 3, 37, 0, 0.03125f, 0.1f},
    {139, BODY, 11, 38, 0, 0.5f, 0.5f},
    {39, BODY, 4, 6, 0, 0.5f, 0.5f},
    {40, BODY, 3, 40, 0, 0.5f, 0.6f},
    {41, BODY, 3, 41, 0, 0.5f, 0.4f},
    {42, BODY, 3, 42, 0, 0.5f, 0.3f},
    {43, BODY, 4, 44, 0, 0.5f, 0.2f},
    {44, BODY, 3, 44, 0, 0.5f, 0.1f},
    {45, BODY, 3, 45, 0, 0.5f, 0.1f},
    {46, BODY, 4, 47, 0, 0.5f, 0.1f},
    {47, BODY, 3, 47, 0, 0.5f, 0.3f},
    {48, BODY, 4, 35, 0, 1.0f, 0.04f},
    {49, BODY, 4, 0, 0, 0.5f, 0.3f},
    {50, BODY, 4, 0, 0, 0.5f, 0.3f},
    {140, BODY, 4, 15, 0, 0.5f, 0.3f},
    {140, BODY, 4, 15, 0, 0.5f, 0.3f},
    {53, BODY, 7, 0, 0, 1.0f, 0.2f},
    {129, BODY, 6, 54, 0, 1.0f, 0.25f},
    {55, BODY, 3, 55, 0, 0.125f, 0.3f},
    {56, BODY, 4, 15, 0, 1.0f, 0.25f},
    {57, BODY, 4, 58, 0, 0.125f, 0.1f},
    {58, BODY, 3, 58, 0, 1.0f, 0.1f},
    {59, BODY, 6, 59, 0, 1.0f, 0.2f},
    {60, BODY, 3, 60, 0, 0.25f, 1.0f},
    {61, BODY, 3, 61, 0, 0.25f, 0.5f},
    {62, BODY, 6, 62, 0, 0.25f, 0.1f},
    {63, BODY, 4, 0, 0, 0.25f, 0.3f},
    {64, BODY, 4, 0, 0, 0.25f, 0.3f},
    {65, BODY, 4, 66, 0, 0.25f, 1.4f},
    {66, BODY, 3, 66, 0, 0.25f, 1.0f},
    {67, BODY, 4, 68, 0, 0.125f, 0.4f},
    {68, BODY, 3, 68, 0, 0.125f, 0.4f},
    {69, BODY, 4, 70, 0, 0.25f, 0.1f},
    {70, BODY, 3, 70, 0, 1.0f, 0.2f},
    {71, BODY, 9, 0, 0, 0.125f, 0.2f},
    {133, BODY, 6, 72, 0, 0.25f, 0.5f},
    {73, BODY, 4, 0, 0, 0.25f, 0.3f},
    {74, BODY, 3, 74, 0, 0.25f, 0.4f},
    {75, BODY, 3, 75, 0, 0.25f, 0.1f},
    {76, BODY, 6, 76, 0, 0.25f, 0.3f},
    {77, BODY, 3, 77, 0, 0.25f, 0.8f},
    {78, BODY, 3, 78, 0, 0.125f, 0.2f},
    {79, BODY, 4, 0, 0, 0.25f, 0.3f},
    {80, BODY, 5, 81, 0, 0.25f, 0.5f},
    {81, BODY, 4, 0, 0, 0.25f, 0.5f},
    {82, BODY, 9, 0, 0, 0.25f, 0.5f},
    {83, BODY, 4, 0, 0, 0.0625f, 0.15f},
    {84, BODY, 4, 0, 0, 0.0625f, 0.15f},
    {130, BODY, 6, 85, 0, 1.0f, 0.25f},
    {86, BODY, 3, 86, 0, 1.0f, 0.2f},
    {87, BODY, 3, 87, 0, 0.03125f, 0.25f},
    {88, BODY, 3, 88, 0, 0.03125f, 0.1f},
    {89, BODY, 9, 0, 0, 0.03125f, 0.1f},
    {90, BODY, 4, 91, 0, 0.125f, 0.5f},
    {91, BODY, 3, 91, 0, 0.25f, 0.5f},
    {92, BODY, 3, 92, 0, 0.25f, 0.3f},
    {93, BODY, 4, 68, 0, 0.25f, 0.3f},
    {94, BODY, 9, 0, 0, 0.25f, 0.2f},
    {95, BODY, 4, 96, 0, 0.125f, 0.5f},
    {96, BODY, 3, 96, 0, 0.25f, 0.5f},
    {97, BODY, 3, 97, 0, 0.25f, 0.3f},
    {98, BODY, 4, 103, 0, 0.25f, 0.5f},
    {99, BODY, 9, 0, 0, 0.25f, 0.2f},
    {100, BODY, 10, 100, 0, 0.25f, 1.6f},
    {101, BODY, 11, 101, 0, 0.25f, 1.6f},
    {102, BODY, 11, 102, 0, 0.25f, 1.6f},
    {103, BODY, 3, 103, 0, 0.25f, 0.3f},
    {104, BODY, 4, 15, 0, 0.25f, 0.5f},
    {105, BODY, 3, 105, 0, 0.25f, 0.5f},
    {106, BODY, 4, 103, 0, 1.0f, 0.4f},
    {107, BODY, 4, 0, 0, 0.25f, 0.4f},
    {108, BODY, 4, 68, 0, 0.25f, 0.2f},
    {109, BODY, 4, 110, 0, 1.0f, 0.5f},
    {110, BODY, 4, 111, 0, 1.0f, 0.5f},
    {111, BODY, 6, 15, 0, 1.0f, 0.6f},
    {112, BODY, 4, 113, 0, 1.0f, 1.0f},
    {113, BODY, 4, 114, 0, 1.0f, 1.0f},
    {114, BODY, 3, 114, 0, 0.25f, 1.0f},
    {115, BODY, 3, 115, 0, 0.125f, 1.0f},
    {116, BODY, 4, 0, 0, 1.0f, 1.0f},
    {117, BODY, 3, 117, 0, 0.0625f, 0.5f},
    {118, BODY, 4, 119, 0, 0.125f, 0.3f},
    {119, BODY, 3, 119, 0, 1.0f, 0.1f},
    {120, BODY, 4, 121, 0, 0.03125f, 0.3f},
    {121, BODY, 3, 121, 0, 1.0f, 0.2f},
    {122, BODY, 3, 122, 0, 0.0625f, 0.1f},
    {123, BODY, 4, 124, 0, 0.25f, 0.5f},
    {124, BODY, 9, 0, 0, 0.0625f, 0.25f},
    {125, BODY, 11, 125, 0, 0.25f, 0.3f},
    {126, BODY, 10, 126, 0, 0.25f, 1.5f},
    {127, BODY, 3, 127, 0, 0.5f, 0.5f},
    {128, BODY, 3, 128, 0, 0.0625f, 0.1f},
    {129, BODY, 6, 129, 0, 0.0625f, 0.05f},
    {130, BODY, 6, 129, 0, 0.0625f, 0.05f},
    {131, BODY, 6, 129, 0, 0.0625f, 0.1f},
    {132, BODY, 6, 129, 0, 0.0625f, 0.1f},
    {133, BODY, 6, 129, 0, 0.0625f, 0.1f},
    {134, BODY, 6, 134, 0, 1.0f, 0.5f},
    {135, BODY, 9, 0, 0, 0.125f, 0.2f},
    {136, BODY, 6, 136, 0, 1.0f, 1.0f},
    {137, BODY, 3, 137, 0, 1.0f, 0.1f},
    {138, BODY, 9, 0, 0, 0.125f, 0.5f},
    {139, BODY, 11, 38, 0, 0.5f, 0.5f},
    {140, BODY, 4, 15, 0, 0.5f, 0.3f},
    {141, 171, 3, 141, 0, 0.03125f, 0.1f},
};

// Entries 142-216 as the hunter, Vireen and Oressa share them, in runs.
constexpr PlayerMotionEntry kShared142[] = {
    {142, 171, 3, 142, 0, 0.03125f, 0.1f},
    {143, 171, 9, 0, 0, 0.03125f, 0.25f},
    {144, 171, 4, 110, 0, 1.0f, 0.5f},
    {145, 171, 4, 111, 0, 1.0f, 0.5f},
    {146, 171, 6, 15, 0, 1.0f, 0.6f},
    {147, 171, 4, 110, 0, 1.0f, 0.5f},
    {148, 171, 4, 111, 0, 1.0f, 0.5f},
    {149, 171, 6, 15, 0, 1.0f, 0.6f},
    {150, 171, 11, 6, 0, 0.25f, 0.3f},
    {151, 171, 11, 7, 0, 0.25f, 0.3f},
    {152, 171, 11, 8, 0, 0.25f, 0.3f},
    {153, 171, 11, 9, 0, 0.25f, 0.3f},
    {154, 171, 11, 10, 0, 0.25f, 0.3f},
    {155, 171, 3, 105, 0, 0.25f, 0.5f},
    {156, 171, 4, 103, 0, 1.0f, 0.4f},
    {157, 171, 4, 0, 0, 0.25f, 0.4f},
    {158, 171, 4, 68, 0, 0.25f, 0.2f},
    {159, 171, 10, 100, 0, 0.25f, 1.6f},
    {160, 171, 11, 101, 0, 0.25f, 1.6f},
    {161, 171, 11, 102, 0, 0.25f, 1.6f},
    {162, 171, 3, 103, 0, 0.25f, 0.3f},
    {163, 171, 3, 163, 0, 0.125f, 1.0f},
    {164, 171, 4, 165, 0, 0.125f, 0.5f},
    {165, 171, 3, 165, 0, 0.25f, 0.5f},
    {166, 171, 4, 167, 0, 0.125f, 0.5f},
    {167, 171, 3, 167, 0, 0.25f, 0.5f},
    {168, 171, 3, 168, 0, 0.25f, 0.5f},
    {169, 171, 4, 171, 0, 0.5f, 0.2f},
    {170, 171, 7, 0, 0, 1.0f, 0.2f},
    {171, 171, 3, 171, 0, 0.5f, 0.1f},
    {172, 171, 3, 172, 0, 1.0f, 0.2f},
};
// The hunter's own.
constexpr PlayerMotionEntry kGrotha173[] = {
    {173, 171, 3, 172, 0, 1.0f, 0.2f},
    {174, 171, 6, 174, 0, 0.0625f, 0.25f},
    {175, 171, 6, 175, 0, 0.0625f, 0.25f},
};
// Vireen and Oressa.
constexpr PlayerMotionEntry kAlt173[] = {
    {173, 171, 3, 172, 0, 1.0f, 0.2f},
    {174, 171, 6, 174, 0, 0.0625f, 0.05f},
    {175, 171, 6, 175, 0, 0.0625f, 0.05f},
};
// Twenty rows, 176-195, on the fixed model 171 for the hunter, Vireen and Oressa alike. Vendra
// does not use them: she has rows of her own up to 188 and spares for 189-195.
constexpr PlayerMotionEntry kShared176[] = {
    {176, 171, 6, 176, 0, 1.0f, 0.5f},
    {177, 171, 9, 0, 0, 0.125f, 0.1f},
    {178, 171, 9, 0, 0, 0.125f, 0.5f},
    {179, 171, 6, 179, 0, 1.0f, 0.5f},
    {180, 171, 3, 180, 0, 1.0f, 0.1f},
    {181, 171, 3, 181, 0, 0.5f, 0.5f},
    {182, 171, 3, 182, 0, 0.0625f, 0.5f},
    {183, 171, 4, 184, 0, 0.125f, 0.3f},
    {184, 171, 3, 184, 0, 1.0f, 0.1f},
    {185, 171, 4, 186, 0, 0.03125f, 0.3f},
    {186, 171, 3, 186, 0, 1.0f, 0.2f},
    {187, 171, 3, 187, 0, 0.0625f, 0.1f},
    {188, 171, 6, 188, 0, 0.25f, 0.2f},
    {189, 171, 3, 92, 0, 0.25f, 0.3f},
    {190, 171, 4, 68, 0, 0.25f, 0.3f},
    {191, 171, 9, 0, 0, 0.25f, 0.2f},
    {192, 171, 3, 97, 0, 0.25f, 0.3f},
    {193, 171, 4, 103, 0, 0.25f, 0.5f},
    {194, 171, 9, 0, 0, 0.25f, 0.2f},
    {195, 171, 4, 15, 0, 0.25f, 0.5f},
};
// The hunter and Oressa; Vireen and Vendra with entries 196 and 197 of their own.
constexpr PlayerMotionEntry kHunter196[] = {
    {123, BODY, 4, 124, 0, 0.25f, 0.5f},
    {124, BODY, 9, 0, 0, 0.0625f, 0.25f},
    {198, BODY, 3, 75, 0, 0.25f, 0.1f},
    {199, BODY, 3, 38, 0, 0.25f, 0.1f},
    {200, BODY, 3, 32, 0, 0.25f, 0.1f},
    {201, BODY, 3, 42, 0, 0.25f, 0.1f},
    {202, BODY, 3, 45, 0, 0.5f, 0.1f},
    {203, BODY, 4, 47, 0, 0.5f, 0.1f},
    {204, BODY, 3, 47, 0, 0.5f, 0.3f},
};
// The hunter and Vireen.
constexpr PlayerMotionEntry kShared205[] = {
    {205, 190, 3, 205, 0, 0.25f, 0.5f},
    {206, 190, 3, 206, 0, 0.25f, 0.5f},
    {207, 190, 3, 207, 0, 0.25f, 0.5f},
    {208, 190, 3, 208, 0, 0.25f, 0.5f},
    {209, 190, 3, 209, 0, 0.25f, 0.5f},
    {210, 190, 3, 210, 0, 0.25f, 0.5f},
};
// Kept apart from the run before it because Oressa takes these two rows but fills 205-210 with
// spares.
constexpr PlayerMotionEntry kShared211[] = {
    {211, 171, 3, 211, 0, 0.0625f, 0.1f},
    {212, 171, 3, 212, 0, 0.0625f, 0.4f},
};
// The run mixes models: 213 and 214 follow the variant's body, while 215 and 216 stay on model
// 171. Vireen then replaces 216 through her own list.
constexpr PlayerMotionEntry kHunter213[] = {
    {213, BODY, 3, 213, 0, 0.125f, 0.5f},
    {214, BODY, 3, 214, 0, 0.125f, 0.5f},
    {215, 171, 4, 211, 0, 0.25f, 0.5f},
    {216, 171, 3, 216, 0, 0.25f, 0.2f},
};

// Body model 142, with no swaps and no own rows, so the pieces are the finished table. Up to entry
// 140 the rows are on the body; from 141 on, models 171 and 190 are mixed in.
constexpr auto kGrotha = MotionTableOf<217>(142,
    {Piece(0, kHunter0), Piece(142, kShared142), Piece(173, kGrotha173), Piece(176, kShared176),
     Piece(196, kHunter196), Piece(205, kShared205), Piece(211, kShared211), Piece(213, kHunter213)});

// Vireen: the entries that play other motions than the hunter's, and her own entries.
constexpr MotionSwap kVireenMotions[] = {
    {0, 168}, {6, 150}, {7, 151}, {8, 152}, {9, 153}, {10, 154}, {16, 16}, {32, 200},
    {35, 171}, {38, 199}, {42, 201}, {45, 202}, {46, 203}, {47, 204}, {51, 51}, {52, 52},
    {53, 170}, {54, 174}, {70, 172}, {72, 188}, {75, 198}, {85, 175}, {90, 164}, {91, 165},
    {92, 189}, {93, 190}, {94, 191}, {95, 166}, {96, 167}, {97, 192}, {98, 193}, {99, 194},
    {100, 159}, {101, 160}, {102, 161}, {103, 162}, {104, 195}, {106, 156}, {107, 157}, {108, 158},
    {109, 144}, {110, 145}, {111, 146}, {114, 149}, {115, 163}, {117, 182}, {118, 183}, {119, 184},
    {120, 185}, {121, 186}, {122, 187}, {123, 196}, {124, 197}, {127, 181},
};
constexpr MotionOwn kVireenOwn[] = {
    {17, {173, BODY, 4, 0, 0, 1.0f, 0.2f}},
    {31, {169, BODY, 4, 35, 0, 0.5f, 0.5f}},
    {87, {87, BODY, 3, 87, 0, 0.03125f, 0.05f}},
    {89, {89, BODY, 9, 0, 0, 0.03125f, 0.25f}},
    {105, {155, BODY, 3, 105, 0, 0.25f, 0.2f}},
    {112, {147, BODY, 4, 113, 0, 1.0f, 0.5f}},
    {113, {148, BODY, 4, 114, 0, 1.0f, 0.5f}},
    {129, {129, BODY, 6, 129, 0, 0.0625f, 0.1f}},
    {130, {130, BODY, 6, 129, 0, 0.0625f, 0.1f}},
    {134, {134, BODY, 6, 134, 0, 0.0625f, 0.5f}},
    {136, {136, BODY, 6, 136, 0, 1.0f, 0.5f}},
    {196, {196, BODY, 4, 124, 0, 0.25f, 0.25f}},
    {197, {197, BODY, 9, 0, 0, 0.0625f, 0.5f}},
    {216, {216, BODY, 3, 216, 0, 0.0625f, 0.2f}},
};
// The body model is 171, so rows written with BODY and rows that name 171 end up on the same
// model; only entries 205-210 stay on another, 190. That is why many swaps can use the motion
// numbers of the hunter's entries from 142 on.
constexpr auto kVireen = MotionTableOf<217>(171,
    {Piece(0, kHunter0), Piece(142, kShared142), Piece(173, kAlt173), Piece(176, kShared176),
     Piece(196, kHunter196), Piece(205, kShared205), Piece(211, kShared211), Piece(213, kHunter213)},
    kVireenMotions, kVireenOwn);

// Oressa: the entries that play other motions than the hunter's, and her own entries.
constexpr MotionSwap kOressaMotions[] = {
    {0, 220}, {6, 226}, {7, 227}, {8, 228}, {9, 229}, {10, 230}, {17, 255}, {88, 218},
    {90, 234}, {91, 235}, {92, 236}, {93, 237}, {95, 238}, {96, 239}, {97, 240}, {100, 231},
    {101, 232}, {102, 233}, {105, 241}, {127, 219}, {128, 220}, {132, 255}, {137, 225}, {173, 255},
};
// Entries 125, 126 and 141 get the form of a spare: their own number, chained back to entry 0, at
// the 0.1f of her other spares. For 141 this also moves the row from model 171 to her body.
// Motions 221 and 222 each serve two entries, 54 and 129, and 85 and 130.
constexpr MotionOwn kOressaOwn[] = {
    {54, {221, BODY, 6, 54, 0, 1.0f, 1.0f}},
    {85, {222, BODY, 6, 85, 0, 1.0f, 0.5f}},
    {87, {217, BODY, 3, 87, 0, 0.03125f, 0.1f}},
    {125, {125, BODY, 4, 0, 0, 0.25f, 0.1f}},
    {126, {126, BODY, 4, 0, 0, 0.25f, 0.1f}},
    {129, {221, BODY, 6, 129, 0, 0.0625f, 1.0f}},
    {130, {222, BODY, 6, 129, 0, 0.0625f, 0.25f}},
    {134, {223, BODY, 6, 134, 0, 1.0f, 1.0f}},
    {136, {224, BODY, 6, 136, 0, 1.0f, 0.5f}},
    {138, {259, BODY, 9, 0, 0, 0.125f, 1.0f}},
    {141, {141, BODY, 4, 0, 0, 0.25f, 0.1f}},
};
// Spares stand in for kShared205, which she does not use, and extend the table from 217 to 260
// entries. The added entries 217-259 play the motions of the same numbers, and several of these
// are also played by the low entries: entry 0 is swapped to motion 220, which entry 220 plays too.
constexpr auto kOressa = MotionTableOf<260>(483,
    {Piece(0, kHunter0), Piece(142, kShared142), Piece(173, kAlt173), Piece(176, kShared176),
     Piece(196, kHunter196), Spares(205, 210, 0.1f), Piece(211, kShared211), Piece(213, kHunter213),
     Spares(217, 259, 0.1f)},
    kOressaMotions, kOressaOwn);

// Vendra: the entries 0-141 that play other motions than the hunter's, and her own entries.
constexpr MotionSwap kVendraMotions[] = {
    {0, 260}, {6, 261}, {7, 262}, {8, 263}, {9, 264}, {10, 265}, {16, 16}, {32, 267},
    {38, 266}, {51, 51}, {52, 52}, {53, 270}, {72, 188}, {111, 244}, {114, 247}, {117, 182},
    {118, 183}, {119, 184}, {120, 185}, {121, 186}, {122, 187}, {123, 196}, {127, 252},
};
// Eleven of these rows, among them 125, 126, 128 and 131-133, have the form of a spare at her
// 0.4f. Entry 141 has to be here because it is the one row of kHunter0 with a fixed model, 171;
// with it replaced, her whole table is on her body model.
constexpr MotionOwn kVendraOwn[] = {
    {17, {132, BODY, 4, 0, 0, 1.0f, 0.2f}},
    {31, {268, BODY, 4, 35, 0, 0.5f, 0.5f}},
    {54, {253, BODY, 6, 54, 0, 1.0f, 0.5f}},
    {85, {254, BODY, 6, 85, 0, 1.0f, 0.5f}},
    {87, {87, BODY, 3, 87, 0, 0.03125f, 0.05f}},
    {89, {89, BODY, 9, 0, 0, 0.03125f, 0.25f}},
    {105, {105, BODY, 3, 105, 0, 0.25f, 0.2f}},
    {109, {242, BODY, 4, 110, 0, 1.0f, 0.25f}},
    {110, {243, BODY, 4, 111, 0, 1.0f, 0.25f}},
    {112, {245, BODY, 4, 113, 0, 1.0f, 0.25f}},
    {113, {246, BODY, 4, 114, 0, 1.0f, 0.25f}},
    {125, {125, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {126, {126, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {128, {128, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {129, {129, BODY, 6, 129, 0, 0.0625f, 0.1f}},
    {130, {130, BODY, 6, 129, 0, 0.0625f, 0.1f}},
    {131, {131, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {132, {132, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {133, {133, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {134, {134, BODY, 6, 134, 0, 0.0625f, 0.5f}},
    {135, {135, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {136, {136, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {137, {137, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {139, {139, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {140, {140, BODY, 4, 0, 0, 0.25f, 0.4f}},
    {141, {256, BODY, 3, 141, 0, 0.03125f, 0.1f}},
    {196, {196, BODY, 4, 124, 0, 0.25f, 0.25f}},
    {197, {197, BODY, 9, 0, 0, 0.0625f, 0.5f}},
};
// Vendra's runs of her own in entries 142-216.
constexpr PlayerMotionEntry kVendra142[] = {
    {257, BODY, 3, 142, 0, 0.03125f, 0.1f},
    {258, BODY, 9, 0, 0, 0.03125f, 0.25f},
    {242, BODY, 4, 110, 0, 1.0f, 0.5f},
    {243, BODY, 4, 111, 0, 1.0f, 0.5f},
    {244, BODY, 6, 15, 0, 1.0f, 0.6f},
    {245, BODY, 4, 110, 0, 1.0f, 0.5f},
    {246, BODY, 4, 111, 0, 1.0f, 0.5f},
    {247, BODY, 6, 15, 0, 1.0f, 0.6f},
};
// A run of one row, since the entries on both sides, 150-162 and 164-173, are spares. It has the
// values of the shared entry 163, but on the body model.
constexpr PlayerMotionEntry kVendra163[] = {
    {163, BODY, 3, 163, 0, 0.125f, 1.0f},
};
constexpr PlayerMotionEntry kVendra174[] = {
    {253, BODY, 6, 174, 0, 0.0625f, 0.05f},
    {254, BODY, 6, 175, 0, 0.0625f, 0.05f},
    {271, BODY, 6, 176, 0, 1.0f, 1.0f},
    {177, BODY, 9, 0, 0, 0.125f, 0.1f},
    {138, BODY, 9, 0, 0, 0.125f, 0.5f},
    {248, BODY, 6, 179, 0, 1.0f, 1.0f},
    {250, BODY, 3, 180, 0, 1.0f, 0.1f},
    {252, BODY, 3, 181, 0, 0.5f, 0.5f},
    {182, BODY, 3, 182, 0, 0.0625f, 0.5f},
    {183, BODY, 4, 184, 0, 0.125f, 0.3f},
    {184, BODY, 3, 184, 0, 1.0f, 0.1f},
    {185, BODY, 4, 186, 0, 0.03125f, 0.3f},
    {186, BODY, 3, 186, 0, 1.0f, 0.2f},
    {187, BODY, 3, 187, 0, 0.0625f, 0.1f},
    {188, BODY, 6, 188, 0, 0.25f, 0.2f},
};
// The same values as kShared205, kShared211 and kHunter213 together, with BODY in place of models
// 190 and 171. A change to one of those runs does not reach Vendra and has to be repeated here if
// it is meant for her too.
constexpr PlayerMotionEntry kVendra205[] = {
    {205, BODY, 3, 205, 0, 0.25f, 0.5f},
    {206, BODY, 3, 206, 0, 0.25f, 0.5f},
    {207, BODY, 3, 207, 0, 0.25f, 0.5f},
    {208, BODY, 3, 208, 0, 0.25f, 0.5f},
    {209, BODY, 3, 209, 0, 0.25f, 0.5f},
    {210, BODY, 3, 210, 0, 0.25f, 0.5f},
    {211, BODY, 3, 211, 0, 0.0625f, 0.1f},
    {212, BODY, 3, 212, 0, 0.0625f, 0.4f},
    {213, BODY, 3, 213, 0, 0.125f, 0.5f},
    {214, BODY, 3, 214, 0, 0.125f, 0.5f},
    {215, BODY, 4, 211, 0, 0.25f, 0.5f},
    {216, BODY, 3, 216, 0, 0.25f, 0.2f},
};
// The longest table, because her motions go up to 271. The runs meet at 142, 150, 163, 164, 174,
// 189, 196, 205 and 217, and the last 55 entries, 217-271, are spares. A run that changes length
// needs the spares beside it adjusted, or the build stops.
constexpr auto kVendra0 = MotionTableOf<272>(507,
    {Piece(0, kHunter0), Piece(142, kVendra142), Spares(150, 162, 0.4f), Piece(163, kVendra163),
     Spares(164, 173, 0.4f), Piece(174, kVendra174), Spares(189, 195, 0.4f), Piece(196, kHunter196),
     Piece(205, kVendra205), Spares(217, 271, 0.4f)},
    kVendraMotions, kVendraOwn);

// clang-format on

} // namespace

// Points into a constexpr array with static storage, so it is valid for the whole run and set
// before any code runs. The pointer carries no length; an index has to be checked against
// GrothaMotionCount for the same character.
const PlayerMotionEntry* const GrothaMotionTable = kGrotha.data();
const PlayerMotionEntry* const VireenMotionTable = kVireen.data();
const PlayerMotionEntry* const OressaMotionTable = kOressa.data();
// This table has 272 entries and the hunter's 217, so a request from 217 on is within range here
// but past the end of the hunter's table.
const PlayerMotionEntry* const Vendra0MotionTable = kVendra0.data();

// Gives the number of entries to go with the table pointers above. The constants stand apart from
// the lengths in the MotionTableOf calls, so a change of a table's length has to be made in both
// places.
s32 GrothaMotionCount(s32 charId) {
    switch (charId) {
    // Both tables are built with 217 entries, so one constant serves the two characters.
    case GROTHA_ID:
    case VIREEN_ID:
        return GROTHA_MOTION_COUNT;
    case ORESSA_ID:
        return ORESSA_MOTION_COUNT;
    case VENDRA0_ID:
        return VENDRA0_MOTION_COUNT;
    default:
        // With a count of 0 no index is in range, so a caller that tests against the count finds
        // no entry for a character outside this module.
        return 0;
    }
}
