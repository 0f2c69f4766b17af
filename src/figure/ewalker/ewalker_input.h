// Walker module: the buttons of a walker's player as the module reads them (players 0 and 1;
// nothing for the others). The pad read clears the buttons of a player whose pad is switched off,
// so a computer controller can press for player 2 by writing its entries.
#pragma once
#include "src/pad.h"
#include "src/player.h"

inline bool WalkerPadPlayer(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2;
}
inline bool WalkerJumpPressed(const PlayerWork* pw) {
    return WalkerPadPlayer(pw) && PadJumpPressed[pw->pl];
}
inline bool WalkerJumpHeld(const PlayerWork* pw) {
    return WalkerPadPlayer(pw) && PadJumpHeld[pw->pl];
}
inline bool WalkerActionPressed(const PlayerWork* pw) {
    return WalkerPadPlayer(pw) && PadActionPressed[pw->pl];
}
inline bool WalkerActionHeld(const PlayerWork* pw) {
    return WalkerPadPlayer(pw) && PadActionHeld[pw->pl];
}
