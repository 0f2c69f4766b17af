// Front-end settings and flags (see frontend.h).
#include "src/menu/frontend.h"

#include "src/figure/tarvo/tarvo.h"

u8 DemoKind = 0;
u8 Player2Char = 0;
u8 FrontEndFirstEntry = 0;
s32 FrontEndStateWords[2];
u8 PlayerAltForm[2] = {0, 0};
u8 GardenTwoPlayer = 0;

void PlayerFormSet(s32 player, u8 alternateCharacter, u8 alternateCostume) {
    // An index outside 0-1 changes nothing, since PlayerAltForm has just two entries.
    if (player < 0 || player > 1) return;
    PlayerAltCharacter[player] = alternateCharacter ? 1 : 0;
    PlayerAltCostume[player] = alternateCostume ? 1 : 0;
    // The || binds before the ?:, so arguments 0 and 5 store 1 here.
    PlayerAltForm[player] = alternateCharacter || alternateCostume ? 1 : 0;
}
