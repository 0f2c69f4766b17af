// Weak stand-ins of the services the player rules call (see player_standins.h).
#include "src/player_standins.h"

#include "src/player.h"
#include "src/task.h"

__attribute__((weak)) void (*PlayerDamageHook)(s32) = nullptr;
__attribute__((weak)) u8 SpecialIdleFlag = 0;
__attribute__((weak)) s32 (*SpecialIdleHook)() = nullptr;

