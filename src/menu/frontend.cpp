// Front-end settings and flags (see frontend.h).
#include "src/menu/frontend.h"

u8 DemoKind = 0;
u8 Player2Char = 0;
u8 FrontEndFirstEntry = 0;
s32 FrontEndStateWords[2];
u8 PlayerAltForm[2] = {0, 0};
u8 GardenTwoPlayer = 0;
