// Globals of the kart menu that the save and counter code reads, for as long as their owner has
// not built them. Minimal stand-ins: weak definitions, so the owner's own definition takes over
// without a change here.
#pragma once
#include "src/gametypes.h"

extern u8 KartCharacter; // character chosen in the kart menu
extern s32 KartCourse;   // the kart course being raced, 0-2
