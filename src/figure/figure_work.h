// A player's record as one character module's own record type.
#pragma once
#include "src/player.h"

// The record of the player as W: null unless the player exists and its base character is one of
// the bases given.
template <class W, class... Bases> W* FigureWorkOf(s32 player, Bases... bases) {
    PlayerWork* pw = player >= 0 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    return pw && ((pw->baseChar == bases) || ...) ? reinterpret_cast<W*>(pw) : nullptr;
}
