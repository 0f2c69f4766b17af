// Drawing helpers of the stage 28 objects that stage 25 shares: the see-through copy of a door
// and a model under a material colour override.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

// The chunk model under the uniform scale s (culling radius x s), its coloured vertices faded by
// the tint 0x65FFFFFF when its vertex list starts with a coloured-vertex chunk, else plainly.
void DrawModelUniformFaded(KZS_CHUNK_MODEL* model, f32 s);
// The chunk model with its material colours replaced by (a, r, g, b); the draw-mode words and the
// override are restored after.
void DrawModelColourOverride(KZS_CHUNK_MODEL* model, f32 a, f32 r, f32 g, f32 b);
// The chunk model drawn additively (the glow state) under the scale (x, y, z), its culling radius
// scaled by the largest component, its coloured vertices modulated by tint (0xFFFFFFFF: none).
// The current matrix is kept.
void DrawModelAdditiveScaled(KZS_CHUNK_MODEL* model, f32 x, f32 y, f32 z, u32 tint);
