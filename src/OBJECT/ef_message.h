// Message window and text canvas: the message fonts.
#pragma once
#include "src/gametypes.h"

extern s32 MsgFontsLoaded;

// Loads the message fonts once at start-up; frees them at shutdown.
void MsgFontsLoad();
void MsgFontsFree();
