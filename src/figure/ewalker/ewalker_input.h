// Walker module: the buttons of a walker's player as the module reads them (players 0 and 1 with
// their pad switched on; nothing for the others).
#pragma once
#include "src/pad.h"
#include "src/player.h"

inline bool WalkerPadOn(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2 && PlayerPadOn[pw->pl];
}
inline bool WalkerJumpPressed(const PlayerWork* pw) {
    return WalkerPadOn(pw) && PadJumpPressed[pw->pl];
}
inline bool WalkerJumpHeld(const PlayerWork* pw) {
    return WalkerPadOn(pw) && PadJumpHeld[pw->pl];
}
inline bool WalkerActionPressed(const PlayerWork* pw) {
    return WalkerPadOn(pw) && PadActionPressed[pw->pl];
}
inline bool WalkerActionHeld(const PlayerWork* pw) {
    return WalkerPadOn(pw) && PadActionHeld[pw->pl];
}
