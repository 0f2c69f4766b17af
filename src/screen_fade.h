// Screen fade: one global fade colour covering the whole screen, and the alpha word beside it
// that the fade steps move.
// Minimal stand-in: the colour, the alpha word, the steps toward an alpha and the full-screen
// quad, until the player core's fades are built here.
#pragma once
#include "src/gametypes.h"

extern u32 ScreenFadeColor; // ARGB; alpha in the top byte
extern s32 ScreenFadeAlpha; // 0-255; the quad is drawn while it is not 0

// One step of 5 toward the target alpha (clamped to it), written into the colour's alpha byte;
// 1 when the alpha already was the target.
s32 ScreenFadeToAlpha(s32 target);
s32 ScreenFadeIn();  // toward 0
s32 ScreenFadeOut(); // toward 255
// Colour and alpha word 0: no fade.
void ScreenFadeClear();
// Draws the full-screen quad in ScreenFadeColor when the alpha word is not 0.
void ScreenFadeDraw();
