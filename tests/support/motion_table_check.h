// Spot checks of a character's action-motion table: each listed entry compared field by field
// (its pad byte 0), with the entry number in the failure message.
#pragma once
#include <vector>

#include "src/player_motion.h"

struct MotionEntryCase {
    int entry;
    PlayerMotionEntry want;
};

void ExpectMotionEntries(const PlayerMotionEntry* table, const std::vector<MotionEntryCase>& cases);
