// Viewports: which part of the 640 x 480 virtual screen a pass draws into, the whole screen or
// one player's half in two-player split screen. Applying one sets the library screen record,
// lights the screen, sets the renderer's viewport and scissor and rebuilds the projection.
#pragma once
#include "src/Kzutil/kzscreen.h"

// In virtual pixels: the first player's part, then the two players' centres.
struct ViewportSplitRect {
    f32 x0, y0, x1, y1;
    f32 p1x, p1y;
    f32 p2x, p2y;
};
static_assert(sizeof(ViewportSplitRect) == 32);

// Derived from the split record by ViewportSetRect.
struct ViewportStateRec {
    f32 w, h;
    f32 p1x, p1y, p2x, p2y;
    f32 cellX0, cellY0, cellX1, cellY1; // x0/32, y0/32, (x1-1)/32, (y1-1)/32, not rounded
};
static_assert(sizeof(ViewportStateRec) == 40);

struct ViewportSavedRec {
    KZS_SCREEN screen;
    ViewportStateRec state;
    KZS_ANGLE viewAngle;
};

enum : s32 { VIEWPORT_FULL = 0, VIEWPORT_PLAYER1 = 1, VIEWPORT_PLAYER2 = 2 };

extern const ViewportSplitRect ViewportDefaultRect;   // (0, 0, 640, 480, 320, 240, 320, 240)
extern const ViewportSplitRect ViewportTwoPlayerRect; // (0, 0, 320, 480, 160, 240, 480, 240)
extern ViewportStateRec ViewportState;
extern ViewportSavedRec ViewportSaved;

void ViewportSetRect(const ViewportSplitRect* rect);
void ViewportApply(s32 type);
void ViewportReset();
void ViewportSave();
void ViewportRestore();
