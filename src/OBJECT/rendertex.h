// Top-view render to texture: a square render-target texture that objects are drawn into as
// seen straight from above, and the texture matrix that maps world points onto it for drawing
// the texture onto the ground. Begin and end come in pairs within one frame's drawing.
#pragma once
#include <cstddef>

#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"

struct RenderTexRec {
    KZS_MATRIX texMatrix; // world points into texture coordinates, filled by RenderTexBegin
    TextureBinding slot;  // the texture's slot block: texture, 0, 0, 1, 1, 0, -1 (last word unset)
    u32 size;             // square size of the drawing area in virtual units
    PortTextureObj* texture;
};
static_assert(sizeof(RenderTexRec) == 88);
static_assert(offsetof(RenderTexRec, slot) == 48);
static_assert(offsetof(RenderTexRec, size) == 80);

// Makes the render-target texture (kind 2) and fills the record; 1, or 0 when no texture can be
// made (the record then holds none).
s32 RenderTexCreate(s32 value, void* unused, RenderTexRec* rec, u32 size);
// Releases the record's texture.
void RenderTexRelease(RenderTexRec* rec);
// Redirects drawing into the texture with a narrow view straight down at the centre from 10000
// above: half size a of the frustum at the near plane, and the width b and height c that place
// the texture matrix. A record without its texture redirects nothing (and its RenderTexEnd
// undoes nothing): callers still test the texture before they draw into it.
void RenderTexBegin(RenderTexRec* rec, f32 a, f32 b, f32 c, const KZS_VECTOR* centre);
// Back to the screen, with the stage's fog as it was before RenderTexBegin.
void RenderTexEnd();
