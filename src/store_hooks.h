// The game's routines behind the port's store services: what the store client and the
// leaderboard screen call of the game (sound, pads, vibration, the save data the best values
// come from, the screen's sound effects, the notices' ready mark and drawing). The game puts them
// in at start-up.
#pragma once
#include "base/types.h"

struct SaveImage;

// Puts the game's routines into the store services (StoreGameSvc).
void StoreGameHooksInstall();
// Best score and time of a leaderboard from a save image; false for an index outside 0-36.
bool LeaderboardBestRead(const SaveImage& image, s32 index, s32* score, s32* time);
