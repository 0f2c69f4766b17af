// Screen fade: one global fade colour that covers the whole screen with a translucent or opaque
// quad. Menus, stage starts and ends, events and boss scenes step it once a frame until the step
// reports that the target is reached; the display passes draw the quad after the scene.
// Also here: the reset of the per-kind enemy counters that one boss module calls when it starts.
#pragma once
#include "src/gametypes.h"

// ARGB; alpha in the top byte. Opaque black at program start, so the first screen fades in.
extern u32 ScreenFadeColor;
extern u32 FadeColourAux; // a word cleared together with the fade colour

// The alpha byte of ScreenFadeColor seen as a number 0-255 (reads and writes go to the colour).
struct ScreenFadeAlphaByte {
    operator s32() const;
    ScreenFadeAlphaByte& operator=(s32 alpha);
};
extern ScreenFadeAlphaByte ScreenFadeAlpha;

// The step of this call: 6 in the 50 Hz mode (VideoMode 2) when no task routine is running,
// otherwise 5.
s32 ScreenFadeStep();
// One step of the alpha toward target (0-255); 1 when the alpha already was the target, else 0.
// A step that lands on the target still returns 0: the caller sees 1 a call later.
s32 ScreenFadeToAlpha(s32 target);
s32 ScreenFadeIn();  // toward 0
s32 ScreenFadeOut(); // toward 255
// Steps alpha, red, green and blue toward their targets; 1 when each of the four took its
// target in this call (was within one step of it).
s32 ScreenFadeToColor(s32 alpha, s32 red, s32 green, s32 blue);
// Colour 0: no fade.
void ScreenFadeClear();
// Draws the quad in ScreenFadeColor when its alpha is not 0, over the side bars of a window
// wider than 4:3 too.
void ScreenFadeDraw();
// The same quad in any colour (nothing when its alpha is 0); objects flash the screen with it.
void ScreenColourQuadDraw(u32 colour);
// The same quad with the blend mode bits (top six bits) given, set back to the blended mode
// afterwards: 0x84000000 adds the colour to the picture.
void ScreenColourQuadDrawBlend(u32 colour, u32 blend);

// Zeroes the per-kind enemy counters that enemy creation raises (also called EnemyKindCountClear).
void EnemyKindCountsClear();
