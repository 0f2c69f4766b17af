// Immediate-mode primitives: screen-space and world-space polygons, lines and points written
// vertex by vertex into the port's immediate batch and drawn at once; the 2D overlay set-up,
// palette chunks and the draw of one of the library's fixed trees under a temporary transform.
// Texture-list release lives with the texture tables (kzReleaseTextureList, kztexture.h).
#pragma once
#include <cstddef>
#include "src/Kzutil/kzmath.h"

// Batch primitive codes.
enum : u32 {
    KZPRIM_STRIP = 0x98,
    KZPRIM_LINES = 0xA8,
    KZPRIM_POINTS = 0xB8,
};

// Screen vertices: x, y in screen units and a depth; written as (x q, y q, q), q = -1 / depth.
struct KzScreenTexVertex {
    f32 x, y, depth;
    f32 u, v;
    u32 colour; // ARGB
};
static_assert(sizeof(KzScreenTexVertex) == 24);
struct KzScreenColVertex {
    f32 x, y, depth;
    u32 colour;
};
static_assert(sizeof(KzScreenColVertex) == 16);
// World vertices under the current matrix (world points are plain KZS_VECTORs).
struct KzWorldColVertex {
    f32 x, y, z;
    u32 colour;
};
static_assert(sizeof(KzWorldColVertex) == 16);
struct KzWorldTexVertex {
    f32 x, y, z;
    u32 colour;
    f32 u, v;
};
static_assert(sizeof(KzWorldTexVertex) == 24);
static_assert(offsetof(KzWorldTexVertex, u) == 16);

struct KzRect {
    f32 x1, y1, x2, y2;
};

// A palette chunk's record: the caller's buffer receives the palette entries.
struct kzPalette {
    void* data;
    u16 kind;
    u16 values[3];
};
static_assert(sizeof(kzPalette) == 12);

// The library's current palette state, reset by kzLoadPalette.
struct KzPaletteStateRec {
    s32 index[2];
    u32 words[3];
};
extern KzPaletteStateRec KzPaletteState;

// Colour of the current line or point batch, rotated into RGBA order (ARGB rotated left by 8).
extern u32 kzPrimitiveColour;

enum { KZ_FIXED_MODEL_COUNT = 7 };
struct KZS_OBJECT;
// The fixed tree of a primitive model 0-6 (plate, cylinder, box, cone, ball, disc, diamond, each
// of unit size around the origin), null for other numbers; built on first use.
KZS_OBJECT* kzFixedTree(s32 index);
// The library's built-in object tree (the box).
KZS_OBJECT* kzBuiltinObjectTree();

// Vertex layout of the immediate primitives and sprites: position (three floats), one packed
// colour and, when textured, two texture floats.
void kzPrimVertexLayout(s32 textured);
// Fills the open batch's header for count vertices of primitive code (start at the cursor); the
// vertices follow with VertexBatchWrite, then VertexBatchDraw.
void kzPrimBatchBegin(u32 code, s32 count);

// ---- Screen space ----
void kzDrawTexturePolygon(s32 count, s32 globalIndex, const KzScreenTexVertex* vertices, s32 blended);
void kzDrawTextureQuad(const KzScreenTexVertex* vertices, s32 blended);
void kzDrawPolygon2D(s32 blended, s32 count, const KzScreenColVertex* vertices);
void kzBegin2D(s32 blended);
void kzDrawBox2D(const KzRect* rect, f32 depth);

// ---- World space ----
void kzBeginPolygon3D(s32 blended);
// As kzBeginPolygon3D for textured vertices: the world matrix, the translucent (or opaque) state
// and the texture the caller made current.
void kzBeginTexturedPolygon3D(s32 blended);
void kzDrawColorStrip3D(const KzWorldColVertex* vertices, s32 count);
// Called as a world strip is handed to the batch, with 1 for textured vertices (null in the
// program: a test's watch over the set-up the strip is drawn in).
extern void (*kzWorldStripObserver)(s32 textured);
void kzDrawTexturedStrip3D(const KzWorldTexVertex* vertices, s32 count);
void kzBeginLine3D(u32 colour, s32 blended);
void kzDrawLines3D(s32 count, const KZS_VECTOR* points);
void kzBeginPoint3D(u32 colour);
void kzDrawPoints3D(s32 count, const KZS_VECTOR* points, f32 size);

// ---- Palettes ----
// Loads a "GVPL" chunk of chunkBytes bytes into pal (its buffer holds capacity bytes). 1 on
// success; -1 for another tag, a chunk cut short or entries that do not fit (logged).
s32 kzLoadPalette(kzPalette* pal, void* chunk, u32 chunkBytes, u32 capacity);

// ---- Fixed trees ----
// Draws fixed tree `model` (0 to 6) at position, rotated Z, X, Y by angles (or none) and scaled
// (or not), with a flat shade material.
void DrawModelTransformed(const KZS_VECTOR* position, const KZS_ANGLE* angles, const f32* scale, s32 model);
// The same transform and flat shade material for a given object tree (a model the data names);
// a null tree draws nothing.
void DrawObjectTransformed(const KZS_VECTOR* position, const KZS_ANGLE* angles, const f32* scale,
                           KZS_OBJECT* object);
