// The stage hooks that the player rules call (see player_hooks.h).
#include "src/player_hooks.h"

void (*PlayerDamageHook)(s32) = nullptr;
u8 SpecialIdleFlag = 0;
s32 (*SpecialIdleHook)() = nullptr;
