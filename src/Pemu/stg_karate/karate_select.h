// The karate flow's view of the creature selection menu: open it, poll its outcome and take the
// chosen creature records.
#pragma once
#include "src/gametypes.h"

struct PemuSlot;

enum : s32 {
    KARATE_SELECT_PENDING = 0,
    KARATE_SELECT_CANCELLED = 3,
    KARATE_SELECT_CHOSEN = 4,
};

// Opens the selection of type 0 (one creature) or 1 (two players, one creature each).
void KarateSelectOpen(s32 type);
// The outcome: pending, cancelled or chosen.
s32 KarateSelectPoll();
// The chosen creature of side i (null when none).
PemuSlot* KarateSelectChoice(s32 side);
// 1 while the selection's cursor is on row 2 or below in a column below 4.
s32 KarateSelectLowRow();
void KarateSelectDoneClear();
// Releases a selection still open (the hall's teardown).
void KarateSelectRelease();
