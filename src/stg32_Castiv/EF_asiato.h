// Footprints of stage 32: one task per player watches the player's two feet and, each time a
// foot is planted far enough from its last print on a floor that takes prints (floor flag 0x800),
// lays a flat quad shaped like that foot on the ground under it. The last 32 prints are kept in a
// ring (the 33rd replaces the oldest) and drawn adding light, fading with age and shimmering.
// Only the treasure hunters (base characters 4, 5 and 15) leave prints.
#pragma once
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

namespace stg32 {
enum : s32 {
    ASIATO_RING = 32,
    ASIATO_FLOOR_FLAG = 0x800,
};
struct AsiatoPrint {
    s32 foot;
    KzWorldTexVertex v[4];
};
struct AsiatoWork {
    s32 count;
    s32 start; // the oldest print
    AsiatoPrint prints[ASIATO_RING];
};

// Under parent (a child task) or, without one, a level-1 task "ObjectAsiatoExec". Null when the
// player does not exist or no record can be made.
Task* AsiatoCreate(Task* parent, s32 player);
void AsiatoExec(Task* task);
void AsiatoDisplay(Task* task);
void AsiatoDestroy(Task* task);
// Lays the print of a foot (0: the second foot point, 1: the first) of the player into the slot;
// false (the slot untouched) for a character that leaves no prints.
bool AsiatoPrintAdd(AsiatoWork* work, s32 player, s32 slot, s32 foot);
AsiatoWork* AsiatoWorkOf(const Task* task);
} // namespace stg32
