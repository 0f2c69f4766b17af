// Placeholder models built in code for objects whose models are program data this tree does not
// have (no original data exists here): flat-shaded mesh models of quads, each
// vertex a position and an RGBA colour, one strip per quad, so that a person sees where such an
// object stands. The quad and box writers are inline so that the synthetic data modules, built
// alone, write their land the same way.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct StandInQuad {
    f32 corner[4][3]; // strip order a b c d; the face looks along (b - a) x (c - a)
    u32 argb;
};

// A colour scaled by a shade factor (alpha kept).
inline u32 StandInShade(u32 argb, f32 k) {
    u32 out = argb & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        f32 v = (f32)((argb >> shift) & 0xFF) * k;
        out |= (u32)(v > 255.0f ? 255.0f : v) << shift;
    }
    return out;
}

// The six faces of an axis-aligned box (x0, y0, z0, x1, y1, z1): the top in the colour, the
// sides a little darker, the bottom darkest, so that its edges show under flat shading.
inline void StandInBoxQuads(StandInQuad out[6], const f32 b[6], u32 argb) {
    const f32 x0 = b[0], y0 = b[1], z0 = b[2], x1 = b[3], y1 = b[4], z1 = b[5];
    const u32 top = argb, side = StandInShade(argb, 0.8f), front = StandInShade(argb, 0.65f),
              bottom = StandInShade(argb, 0.5f);
    out[0] = {{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z0}, {x1, y1, z1}}, top};
    out[1] = {{{x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, {x1, y0, z1}}, bottom};
    out[2] = {{{x0, y0, z0}, {x0, y1, z0}, {x1, y0, z0}, {x1, y1, z0}}, front};
    out[3] = {{{x1, y0, z1}, {x1, y1, z1}, {x0, y0, z1}, {x0, y1, z1}}, front};
    out[4] = {{{x0, y0, z1}, {x0, y1, z1}, {x0, y0, z0}, {x0, y1, z0}}, side};
    out[5] = {{{x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, {x1, y1, z1}}, side};
}

// Bytes of the display list of n quads.
constexpr u32 StandInListBytes(u32 quads) {
    return quads * 19;
}

// Writes the mesh arrays of n quads (at most 16384): 12 floats of positions and 4 colour words
// (the value 0xRRGGBBAA) a quad, and a display list of one strip block (code 0x98, count, then
// 16-bit big-endian indices of position and colour a vertex) a quad.
inline void StandInMeshWrite(const StandInQuad* quads, u32 n, f32* positions, u32* colours, u8* list) {
    u32 v = 0;
    for (u32 q = 0; q < n; q++) {
        *list++ = 0x98;
        *list++ = 0;
        *list++ = 4;
        for (const auto& c : quads[q].corner) {
            for (f32 x : c)
                *positions++ = x;
            *colours++ = (quads[q].argb << 8) | (quads[q].argb >> 24);
            for (int k = 0; k < 2; k++) {
                *list++ = (u8)(v >> 8);
                *list++ = (u8)v;
            }
            v++;
        }
    }
}

// Makes model a mesh model of the quads, its arrays taken from a fixed pool; 0 when the pool
// has no room (the model is then left empty and draws nothing).
s32 StandInMeshModelMake(KZS_MESH_MODEL* model, const StandInQuad* quads, u32 n);
// The stand-ins of the objects: a ring of the given radius standing in the x-y plane, and an
// axis-aligned box, each made once into model.
s32 StandInRingModelMake(KZS_MESH_MODEL* model, f32 radius, f32 thickness, u32 argb);
s32 StandInBoxModelMake(KZS_MESH_MODEL* model, const f32 box[6], u32 argb);
