// Immediate-mode primitives, the 2D overlay set-up, palette chunks and the fixed-tree draw.
#include "src/Kzutil/kzprim.h"

#include <cstring>

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"

// Draws strips, lines and points through the one shared vertex batch: a draw selects a vertex
// layout, begins the batch, writes its vertices and submits it. The screen polygon and texture
// calls set their own state, while kzDrawBox2D counts on kzBegin2D and the world draws count on
// the matching begin call, which also loads the matrix from the stack top. Lines and points take
// their colour from that begin call as well. The rest loads palette chunks for the port's palette
// textures and draws model trees under a temporary matrix, flags and material.
KzPaletteStateRec KzPaletteState = {{-1, -1}, {0, 0, 0}};
// Colour for the next lines or points, held rotated left by 8 bits: ARGB 0x80FF0000 is kept as
// 0xFF000080, and WritePoints turns it back.
u32 kzPrimitiveColour;
void (*kzWorldStripObserver)(s32 textured) = nullptr;

static u32 RotateLeft8(u32 v) {
    return (v << 8) | (v >> 24);
}
static u32 RotateRight8(u32 v) {
    return (v >> 8) | (v << 24);
}

// Must match the structure written next: position in input 0, colour in 2, and texture coordinates
// in 4 only when textured.
void kzPrimVertexLayout(s32 textured) {
    int32_t input[VertexAttrCount] = {};
    VertexAttrFormat formats[VertexAttrCount] = {};
    input[0] = 1;
    formats[0] = {0, 9, 1, 4, 0};
    input[2] = 1;
    formats[2] = {0, 11, 1, 5, 0};
    if (textured) {
        input[4] = 1;
        formats[4] = {0, 13, 1, 4, 0};
    }
    // Rebuilt too after a preset declaration was made current (a port model, a screen quad).
    VertexLayoutSelect(input, formats);
}

// The batch starts at the writer's present cursor, and count must equal the vertices written
// afterwards; a negative count becomes 0.
void kzPrimBatchBegin(u32 code, s32 count) {
    VertexBatch& b = VertexBatchCur;
    b.code = code;
    b.word2 = 0;
    b.count = count > 0 ? (u32)count : 0;
    b.start = b.cursor;
    b.joinOffset = 0;
    b.winding = 0;
}

// Rejects a vertex array that cannot be drawn; logs bad input.
static bool VerticesOk(const void* vertices, s32 count, const char* who) {
    if (vertices && count > 0) return true;
    // A count of 0 is a quiet no, even with a null array; a negative count, or a null array with
    // vertices, is logged.
    if (count < 0 || (!vertices && count > 0))
        GameLogRefuse(who, "%s: %d vertices at %p refused", who, count, vertices);
    return false;
}

static void ScreenPosition(f32 x, f32 y, f32 depth, f32* out) {
    // Dividing x and y by z gives back the values passed in, whatever the depth, so depth moves a
    // vertex only along its line of sight. With x 320 and depth 2, q is -0.5, x becomes -160 and
    // -160 / -0.5 is 320. Depth must not be 0.
    const f32 q = -1.0f / depth;
    out[0] = x * q;
    out[1] = y * q;
    out[2] = q;
}

static void WriteScreenTextured(const KzScreenTexVertex* v, s32 count) {
    kzPrimVertexLayout(1);
    kzPrimBatchBegin(KZPRIM_STRIP, count);
    for (s32 i = 0; i < count; i++) {
        KzWorldTexVertex o;
        f32 p[3];
        ScreenPosition(v[i].x, v[i].y, v[i].depth, p);
        o = {p[0], p[1], p[2], v[i].colour, v[i].u, v[i].v};
        VertexBatchWrite(&o, sizeof o);
    }
    VertexBatchDraw();
}

static void WriteScreenColoured(const KzScreenColVertex* v, s32 count) {
    kzPrimVertexLayout(0);
    kzPrimBatchBegin(KZPRIM_STRIP, count);
    for (s32 i = 0; i < count; i++) {
        f32 p[3];
        ScreenPosition(v[i].x, v[i].y, v[i].depth, p);
        KzWorldColVertex o = {p[0], p[1], p[2], v[i].colour};
        VertexBatchWrite(&o, sizeof o);
    }
    VertexBatchDraw();
}

static void ScreenTextureState(s32 blended) {
    kzSetScreenSpaceMatrix();
    if (blended) {
        kzSetTranslucentState();
        kzBindTextureState();
    } else {
        kzSetOpaqueState();
    }
}

void kzDrawTexturePolygon(s32 count, s32 globalIndex, const KzScreenTexVertex* vertices, s32 blended) {
    if (!VerticesOk(vertices, count, "kzDrawTexturePolygon")) return;
    // The shared texture state is changed before the screen set-up so that the set-up sees this
    // texture. It is not restored, so later draws find it there too.
    KzTexState* ts = kzCurrentTexState;
    const s32 slot = kzFindTextureByIndex(globalIndex);
    if (slot >= 0) {
        ts->surface = kzTextureSlots[slot].surface;
        ts->surfaceId = ts->surface->id;
        ts->paletteBank = kzTextureSlots[slot].paletteBank;
    } else {
        ts->surface = nullptr;
        ts->surfaceId = -1;
    }
    ScreenTextureState(blended);
    WriteScreenTextured(vertices, count);
}

void kzDrawTextureQuad(const KzScreenTexVertex* vertices, s32 blended) {
    if (!VerticesOk(vertices, 4, "kzDrawTextureQuad")) return;
    const s32 saved = ShaderDrawMode; // the caller's, before the screen set-up changes it
    ScreenTextureState(blended);
    ShaderModeSet(0);
    WriteScreenTextured(vertices, 4);
    ShaderModeSet(saved);
}

// Untextured set-up shared by the screen polygons and the world primitives.
static void UntexturedConstants() {
    ShaderVertexByteSet(0);
    ShaderPixelConstIntSet(0, 5);
}

void kzDrawPolygon2D(s32 blended, s32 count, const KzScreenColVertex* vertices) {
    if (!VerticesOk(vertices, count, "kzDrawPolygon2D")) return;
    kzSetScreenSpaceMatrix();
    kzResetTextureStages();
    UntexturedConstants();
    kzApplyBlend(blended);
    if (blended)
        kzSetDrawModeTranslucent();
    else
        kzSetDrawModeOpaque();
    WriteScreenColoured(vertices, count);
}

void kzBegin2D(s32 blended) {
    const KZS_SCREEN& s = kzScreen;
    f32 projection[16];
    const f32 ax = s.aspectX != 0.0f ? s.aspectX : 1.0f;
    const f32 nearDist = s.dist > 0.0f ? s.dist : 1.0f;
    // Half extents at the near distance: 640 by 480 with aspect 1 gives -320..320 by -240..240.
    // The fallbacks keep the aspect divisor nonzero, near above 0 and far beyond near.
    kzMakeFrustum(projection, s.height * 0.5f, -s.height * 0.5f, -s.width * 0.5f / ax, s.width * 0.5f / ax,
                  nearDist, KzClipFar > nearDist ? KzClipFar : nearDist + 1.0f);
    ShaderProjectionSet(projection);
    kzResetTextureStages();
    // Overlay configuration: no culling, the cached depth/alpha draw mode re-sent on next use.
    CullModeSet(0);
    KzDrawMode = KZ_DRAWMODE_STALE;
    ShaderVertexByteSet(1);
    if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(0, kzIdentity4x4, 2);
    kzApplyBlend(blended);
    const KzTexState* ts = kzCurrentTexState;
    // Tested before blended: a palettised surface without attribute bit 0x4000000 uses the alpha
    // test even in a blended overlay.
    if (ts->surface && ts->surface->format == KZ_TEXFORMAT_PALETTISED && !(ts->attribute & 0x4000000u))
        kzSetDrawModeAlphaTest();
    else if (blended)
        kzSetDrawModeTranslucent();
    else
        kzSetDrawModeOpaque();
    ShaderModeSet(0);
}

// The constant material colour as an ARGB word.
static u32 CurrentColour() {
    const u32 c = kzColourFToShaderColour(ConstMaterialColour); // red in the lowest byte
    // Swaps the red and blue bytes: 0x80332211 becomes 0x80112233.
    return (c & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFF);
}

// Blend and draw mode are not set here; they stay as kzBegin2D left them.
void kzDrawBox2D(const KzRect* rect, f32 depth) {
    if (!rect) return;
    kzSetScreenSpaceMatrix();
    const u32 c = CurrentColour();
    // Strip order, not round the edge: the two triangles share the side between the second and
    // third corners.
    const KzScreenColVertex v[4] = {{rect->x1, rect->y1, depth, c},
                                    {rect->x1, rect->y2, depth, c},
                                    {rect->x2, rect->y1, depth, c},
                                    {rect->x2, rect->y2, depth, c}};
    WriteScreenColoured(v, 4);
}

void kzBeginPolygon3D(s32 blended) {
    if (kzMatrixStack.current) ShaderModelMatrixSet(0, kzMatrixStack.current);
    kzResetTextureStages();
    UntexturedConstants();
    kzApplyBlend(blended);
    ShaderModeSet(1);
}

void kzBeginTexturedPolygon3D(s32 blended) {
    if (kzMatrixStack.current) ShaderModelMatrixSet(0, kzMatrixStack.current);
    if (blended)
        kzSetTranslucentState();
    else
        kzSetOpaqueState();
    kzBindTextureState();
    ShaderModeSet(1);
}

void kzDrawColorStrip3D(const KzWorldColVertex* vertices, s32 count) {
    if (!VerticesOk(vertices, count, "kzDrawColorStrip3D")) return;
    if (kzWorldStripObserver) kzWorldStripObserver(0);
    kzPrimVertexLayout(0);
    kzPrimBatchBegin(KZPRIM_STRIP, count);
    VertexBatchWrite(vertices, (u32)count * sizeof(KzWorldColVertex));
    VertexBatchDraw();
}

void kzDrawTexturedStrip3D(const KzWorldTexVertex* vertices, s32 count) {
    if (!VerticesOk(vertices, count, "kzDrawTexturedStrip3D")) return;
    if (kzWorldStripObserver) kzWorldStripObserver(1);
    kzPrimVertexLayout(1);
    kzPrimBatchBegin(KZPRIM_STRIP, count);
    VertexBatchWrite(vertices, (u32)count * sizeof(KzWorldTexVertex));
    VertexBatchDraw();
}

// World matrix, stages 0 and 2 lit by the vertex colour, untextured constants, primitive colour.
static void LinePointSetup(u32 colour) {
    if (kzMatrixStack.current) ShaderModelMatrixSet(0, kzMatrixStack.current);
    static const float noMask[4] = {0, 0, 0, 0};
    ShaderTexStageSet(0, 0.0f, 1.0f, 0.0f, noMask, 0.0f, 0.0f);
    ShaderTexStageSet(2, 0.0f, 1.0f, 0.0f, noMask, 0.0f, 0.0f);
    UntexturedConstants();
    kzPrimitiveColour = RotateLeft8(colour);
}

void kzBeginLine3D(u32 colour, s32 blended) {
    LinePointSetup(colour);
    kzApplyBlend(blended);
    ShaderModeSet(1);
}

void kzBeginPoint3D(u32 colour) {
    LinePointSetup(colour);
    const u32 attr = kzCurrentTexState->attribute;
    // Blend factors come from the current texture state's attribute word, where kzBeginLine3D goes
    // by its blended argument.
    BlendFuncSet((s32)(attr >> KZATTR_SRC_SHIFT), (s32)((attr >> KZATTR_DST_SHIFT) & 7), 1);
    ShaderModeSet(2);
}

static void WritePoints(u32 code, s32 count, const KZS_VECTOR* points) {
    kzPrimVertexLayout(0);
    kzPrimBatchBegin(code, count);
    const u32 argb = RotateRight8(kzPrimitiveColour);
    for (s32 i = 0; i < count; i++) {
        KzWorldColVertex o = {points[i].x, points[i].y, points[i].z, argb};
        VertexBatchWrite(&o, sizeof o);
    }
    VertexBatchDraw();
}

void kzDrawLines3D(s32 count, const KZS_VECTOR* points) {
    if (!VerticesOk(points, count, "kzDrawLines3D")) return;
    WritePoints(KZPRIM_LINES, count, points);
}

void kzDrawPoints3D(s32 count, const KZS_VECTOR* points, f32 size) {
    if (!VerticesOk(points, count, "kzDrawPoints3D")) return;
    // Size is counted in twelfths: 2.0 gives 24, and the byte holds sizes up to 21.25.
    PointSizeSet((u8)(kzFloatToInt(size * 12.0f) & 0xFF));
    WritePoints(KZPRIM_POINTS, count, points);
}

// ---- Palettes ----

s32 kzLoadPalette(kzPalette* pal, void* chunk, u32 chunkBytes, u32 capacity) {
    // Cleared before any check, so a failed load leaves no palette in use rather than the previous
    // one.
    KzPaletteState = {{-1, -1}, {0, 0, 0}};
    // The palette loaded last is the one the port's palette textures are filled from.
    PortPaletteEntries = nullptr;
    PortPaletteCount = 0;
    if (!pal || !chunk || chunkBytes < 16) {
        if (chunk) GameLogWarn("kzLoadPalette: chunk of %u bytes too short", chunkBytes);
        return -1;
    }
    u8* c = (u8*)chunk;
    if (std::memcmp(c, "GVPL", 4) != 0) return -1;
    // Little-endian byte count of the 8 header bytes after it plus the entries: 520 means 512
    // bytes, or 256 entries.
    const u32 size = (u32)c[4] | ((u32)c[5] << 8) | ((u32)c[6] << 16) | ((u32)c[7] << 24);
    // The size < 8 test comes first so that size - 8 cannot wrap, and chunkBytes is already at
    // least 16. A size of 8 is valid, with no entries and no need for a buffer.
    if (size < 8 || size - 8 > chunkBytes - 16 || size - 8 > capacity || (!pal->data && size > 8)) {
        GameLogWarn("kzLoadPalette: %u palette bytes do not fit the chunk (%u) or the buffer (%u)", size,
                    chunkBytes, capacity);
        return -1;
    }
    if (size > 8) std::memcpy(pal->data, c + 16, size - 8);
    u16 h[4];
    for (s32 i = 0; i < 4; i++) {
        u8* p = c + 8 + 2 * i;
        // Header fields are swapped inside the chunk itself; one already swapped is left alone, so
        // loading the same chunk again does not reverse it.
        if (!ByteSwapSeen(p)) {
            u16 v;
            std::memcpy(&v, p, 2);
            v = kzSwap16(v);
            std::memcpy(p, &v, 2);
        }
        std::memcpy(&h[i], p, 2);
    }
    pal->kind = h[0];
    pal->values[0] = h[1];
    pal->values[1] = h[2];
    pal->values[2] = h[3];
    // The port gets the caller's buffer, not a copy: pal->data must stay alive and hold the
    // entries while this palette is in use.
    PortPaletteEntries = (const uint16_t*)pal->data;
    PortPaletteCount = (s32)((size - 8) / 2);
    return 1;
}

// ---- Fixed trees ----

void DrawModelTransformed(const KZS_VECTOR* position, const KZS_ANGLE* angles, const f32* scale, s32 model) {
    if (model < 0 || model >= KZ_FIXED_MODEL_COUNT || !position) {
        GameLogRefuse("fixed tree", "DrawModelTransformed: no fixed tree %d", model);
        return;
    }
    DrawObjectTransformed(position, angles, scale, kzFixedTree(model));
}

// With no matrix level left nothing is drawn. A null object still runs the set-up and restore, and
// only the draw is skipped.
void DrawObjectTransformed(const KZS_VECTOR* position, const KZS_ANGLE* angles, const f32* scale,
                           KZS_OBJECT* object) {
    if (!position || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, position->x, position->y, position->z);
    if (angles) {
        // Turns are applied in the order Z, X, Y; zero angles are skipped.
        if (angles[2]) kzRotateZ(kzMatrixStack.current, angles[2]);
        if (angles[0]) kzRotateX(kzMatrixStack.current, angles[0]);
        if (angles[1]) kzRotateY(kzMatrixStack.current, angles[1]);
    }
    if (scale) kzScale(scale[0], scale[1], scale[2]);
    const u32 savedFlags = DrawCtrlFlags, savedAnd = StripFlagAndMask, savedOr = StripFlagOrMask;
    DrawCtrlFlags =
        (DrawCtrlFlags | DRAWCTRL_CONST_MATERIAL | DRAWCTRL_STRIP_MASKS) & ~(DRAWCTRL_ADD_MATERIAL | 0x200u);
    StripFlagAndMask |= 0x800u;
    ConstMaterialColour = {0.5f, 0.2f, 0.2f, 0.2f};
    // Must follow the transforms above, since they change the stack top that the draw uses.
    kzSetDrawMatrices();
    if (object) kzDrawObjectCallback(object, kzChunkNodeDraw);
    // Reset to zero, not to the caller's value, so code that uses the constant colour afterwards,
    // such as kzDrawBox2D, needs it set again.
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = savedFlags;
    StripFlagAndMask = savedAnd;
    StripFlagOrMask = savedOr;
    kzPopMatrix();
}
