// The sounds the garden's menus share: the cursor's move, a choice decided, backing out, and the
// going-on chime (a race chosen, the next bout).
#pragma once
#include "src/sound.h"

inline constexpr SeId AL_SE_MENU_MOVE = 32768;
inline constexpr SeId AL_SE_MENU_DECIDE = 4110;
inline constexpr SeId AL_SE_MENU_BACK = 32787;
inline constexpr SeId AL_SE_MENU_GO = 4146;
