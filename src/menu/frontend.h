// Front-end settings and flags that the title and the menus set for the game core.
#pragma once
#include "src/gametypes.h"

extern u8 DemoKind;           // 0 none, 1 demo playback, 2 recording, 3 replay of the last recording
extern u8 Player2Char;        // character of player 2
extern u8 FrontEndFirstEntry; // set to 0xFF at the first title entry
// Two state words of the front end (the pause options clear them); while the first is set the
// controller reading does not count the game as one-player.
extern s32 FrontEndStateWords[2];
extern u8 PlayerAltForm[2]; // each player's alternative-form byte (the character's other form or costume)
// A player's (0-1) choice for the two-player play that follows: the alternate character of the
// body and the alternative costume, into the flags the character creation reads
// (PlayerAltCharacter, PlayerAltCostume) and the alternative-form byte (either).
void PlayerFormSet(s32 player, u8 alternateCharacter, u8 alternateCostume);
extern u8 GardenTwoPlayer;  // the garden is entered for a two-player creature battle
