// ORE, stage 44's glowing ore rock: it wobbles when struck, breaks after two blows at least 16
// frames apart (variant A, scale x below 1) or at the first (variant B), bursting into 15 pieces
// for 20 points, and stays broken: its SET status keeps the blows, so it comes back broken,
// solid with its smaller broken shape.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// (Other stages have routines of the same names.)
namespace stg44 {
enum : s32 {
    ORE_BROKEN = 2,    // index byte: blows taken
    ORE_COOLDOWN = 15, // byte 3 after a blow
    ORE_PIECES = 15,
    ORE_POINTS = 20,
};

// Each variant's whole and broken models ("mesh_stg44_ore_a", "_a_broken", "_b", "_b_broken") and
// the three piece models ("object_stg44_ore_piece0" to 2), each with its "texlist_" twin, are the
// data module's; a missing one draws nothing.

// Variant 0 (A) or 1 (B) of a scale x.
s32 OreVariant(f32 scaleX);
void OreInit(Task* task);
void OreExec(Task* task);
void OreDisplay(Task* task);
} // namespace stg44
