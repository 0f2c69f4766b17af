// CHIMNEY: a tall chimney that now and then puffs (once in 300 frames on average): its body
// swells and shrinks over ten steps, one step every even frame, while a flame-and-smoke puff
// rises from its top with a whoosh and a roar when player 1 is within 250 of the top.
// Parameter 1 is the size (uniform p1 + 1), rotation y the heading; a column blocks players.
//
// Stage 54's background holds rows of chimneys as child nodes of its model trees: each gets a
// collision task ("ChimneyBGExec", ChimneyBgCreate), and their bodies and puffs are drawn on a
// fixed 300-frame cycle, neighbours 11 frames apart (ChimneyTopsDraw, ChimneyPuffsDraw).
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

enum : u8 { CHIMNEY_RESTING = 0, CHIMNEY_PUFFING = 1 };

namespace stg28 {
void ChimneyCreate(Task* task);
void ChimneyExec(Task* task);
void ChimneyDisplay(Task* task);
} // namespace stg28
// The body model of puff step n (0-9): 1, 2, 3, 4, 5, 4, 3, 2, 1, 0.
s32 ChimneyBodyFrame(s32 n);
// The puff step of background chimney i at game frame f: (11 i + f) mod 300 when 9 or less,
// else -1 (resting).
s32 ChimneyBgStep(s32 i, u32 f);
// One "ChimneyBGExec" collision task for every child node of the tree; the number made.
s32 ChimneyBgCreate(const KZS_OBJECT* tree);
void ChimneyTopsDraw(const KZS_OBJECT* tree);
void ChimneyPuffsDraw(const KZS_OBJECT* tree);
