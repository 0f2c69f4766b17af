// Screen fade.
// Minimal stand-in: nothing is drawn yet.
#include "src/screen_fade.h"

u32 ScreenFadeColor = 0xFF000000u;

void ScreenFadeDraw() {}
