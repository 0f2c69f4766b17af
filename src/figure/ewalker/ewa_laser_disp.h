// The walkers' laser displays beyond the module header: the blast models by walker kind, the
// material alpha of a growing blast and the draw of one blast copy.
#pragma once
#include "src/gametypes.h"

struct KZS_OBJECT;

// Model-table entries of the blast models: entries 0-3 for the villain kind (base character 7),
// 4-7 for the fox kind (base character 6). An entry whose model is not loaded draws nothing.
extern const s16 LaserBlastModelTable[8];

// The alpha (0-255) given to the blended materials of a blast's models at k = radius / 50.
s32 LaserBlastAlpha(f32 k);

// Draws a blast model scaled uniformly to the size (size over the model's own bounding radius)
// under the current matrix, culled against a sphere of size + 10; nothing when the model, its
// radius or the size is missing or not positive.
void LaserBlastModelDraw(KZS_OBJECT* model, f32 size);
