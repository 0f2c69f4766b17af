// The path controllers' player counters (see player_path_standin.h). Minimal stand-in: the grace
// counter is kept here per player and its own count-down is the character modules'.
#include "src/player_path_standin.h"

#include "src/player.h"

namespace {
// The path grace counter of players 0-7 until the player record carries it.
s16 GraceCounter[PLAYER_MAX];
} // namespace

s32 PlayerPathActionFrames(s32 player) {
    return (player >= 0 && player < PLAYER_MAX && PlayerWorkTbl[player]) ? PlayerWorkTbl[player]->actCount
                                                                         : 0;
}

s16* PlayerPathGrace(s32 player) {
    return (player >= 0 && player < PLAYER_MAX) ? &GraceCounter[player] : nullptr;
}

f32 PlayerPathGroundHeight(s32 player) {
    return (player >= 0 && player < PLAYER_MAX && PlayerWorkTbl[player])
               ? PlayerWorkTbl[player]->probe.floorHeight
               : -1000000.0f;
}
