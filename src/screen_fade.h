// Screen fade: one global fade colour covering the whole screen.
// Minimal stand-in: the colour and the draw entry point that the display passes call, until
// the fade is built here.
#pragma once
#include "src/gametypes.h"

extern u32 ScreenFadeColor; // ARGB; alpha in the top byte
void ScreenFadeDraw();
