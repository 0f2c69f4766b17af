// Lens flare ("EFLENSF0"): a bright light source of the stage. When the camera looks toward it a
// glare is drawn at the source and a row of ghost sprites along the line from the source through
// the screen centre. Stage modules call LensFlareDraw for their own lights. The matrix routine
// of the stage modules' MODMOD object is here too.
#pragma once
#include "src/task.h"

enum : s32 {
    LENSFLARE_SOURCE_MAX = 6, // registered sources taking part in the nearest-source rule
    LENSFLARE_GHOSTS = 10,
    LENSFLARE_ELEMENTS = LENSFLARE_GHOSTS + 2, // glare, source and ghosts
};

// One sprite of a flare on the 640 x 480 screen.
struct LensFlareElement {
    s32 texture; // entry of the flare list: 0-6 "lens01" to "lens07", 7 "panlight"
    f32 x, y;
    f32 size; // scale
    f32 alpha;
    f32 depth;
};

extern Task* LensFlareSources[LENSFLARE_SOURCE_MAX];

void LensFlareCreate(Task* task);
void LensFlareDisplay(Task* task);
void LensFlareDestroy(Task* task);
// True when the task draws its flare on the current screen: unregistered sources always, a
// registered one when no other registered source is nearer to the screen's camera.
bool LensFlareDrawsHere(const Task* task);
// True when no registered source other than the task is nearer to the current screen's camera
// than the task (ties count as nearest), whether the task is registered or not.
bool LensFlareNearest(const Task* task);
// The sprites of a flare for the view cosine c and the source's screen point; their count.
s32 LensFlareElements(f32 c, f32 sx, f32 sy, bool split, s32 screen,
                      LensFlareElement out[LENSFLARE_ELEMENTS]);
struct CameraView;
// The cosine between the view's direction of sight (from its pitch and heading) and the way from
// its position to the point; 0 for a point at the eye or without a view.
f32 LensFlareViewCosine(const CameraView* view, const KZS_VECTOR* point);
// The flare of a light at the point for the current screen.
void LensFlareDraw(const KZS_VECTOR* point);
// MODMOD: the object's matrix (position, x and y turns, 1 + parameters as scale) on a pushed copy
// of the current matrix, popped again before it returns.
void ModModMatrix(Task* task);
