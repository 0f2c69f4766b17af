// Weak stand-ins of globals owned by the kart menu (see card_standins.h).
#include "src/card_standins.h"

__attribute__((weak)) u8 KartCharacter = 0;
__attribute__((weak)) s32 KartCourse = 0;
