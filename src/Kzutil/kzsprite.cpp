// Sprites, screen quads, billboards and the menu sprite helpers.
#include "src/Kzutil/kzsprite.h"

#include <cstring>

#include "engine/shader_manager.h"
#include "engine/vertex_batch.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/gamelog.h"

// Draws flat pictures as four-vertex triangle strips, with every path ending in DrawStrip. Sprites
// and quads use the screen-space matrix and store x and y multiplied by depth, so dividing by z
// gives the screen position back. Billboards instead transform their points by the current matrix
// and draw under a unit model matrix. Sprites pick their own texture, while quads and billboards
// use whatever the caller has bound. The menu helpers go through kzDrawSprite2D, and the fade pair
// reaches sprites through ConstMaterialColour, which is read only under SPRITE_TINT.
KzSpriteFadeSavedRec KzSpriteFadeSaved;
u8 KzSpriteAltPixelPath;

// One vertex of the immediate batch: position, packed colour, texture coordinates.
struct SpriteVertex {
    f32 x, y, z;
    u32 colour;
    f32 u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// The layout must agree with the bytes written per vertex: 24 with texture coordinates, or the
// first 16 (position and colour) without, which is why u and v come last in SpriteVertex.
static void DrawStrip(const SpriteVertex* v, bool textured) {
    kzPrimVertexLayout(textured ? 1 : 0);
    kzPrimBatchBegin(KZPRIM_STRIP, 4);
    for (s32 i = 0; i < 4; i++)
        VertexBatchWrite(&v[i], textured ? 24 : 16);
    VertexBatchDraw();
}

// Clamps after scaling so that an out-of-range channel cannot spill into its neighbours when
// packed: 1.5 gives 255 and -0.2 gives 0.
static u32 ChannelByte(f32 c) {
    s32 v = kzFloatToInt(c * 255.0f);
    return (u32)(v < 0 ? 0 : v > 255 ? 255 : v);
}

static u32 SpriteColour(u32 flags) {
    if (!(flags & SPRITE_TINT)) return 0xFFFFFFFFu;
    // Vertex colours are read as A8R8G8B8.
    const KzColourF& c = ConstMaterialColour;
    // Opaque red (a 1, r 1, g 0, b 0) packs to 0xFFFF0000.
    return (ChannelByte(c.a) << 24) | (ChannelByte(c.r) << 16) | (ChannelByte(c.g) << 8) | ChannelByte(c.b);
}

// Corner offsets from the sprite position, left, right, top, bottom, scaled by k.
struct Corners {
    f32 dx[4], dy[4];
};
static Corners SpriteCorners(const KZS_SPRITE_FRAME& f, const KZS_SPRITE* s, u32 flags, f32 k) {
    const f32 ax = kzScreen.aspectX, ay = kzScreen.aspectY;
    // Subtracting the centre puts the frame's origin on the sprite position: width 64 and centreX
    // 32, with scale, aspect and k all 1, give -32 and 32.
    f32 left = ax * s->scaleX * (f32)(-f.centreX) * k;
    f32 right = ax * s->scaleX * (f32)(f.width - f.centreX) * k;
    f32 top = ay * s->scaleY * (f32)(-f.centreY) * k;
    f32 bottom = ay * s->scaleY * (f32)(f.height - f.centreY) * k;
    // Strip order: top-left, bottom-left, top-right, bottom-right.
    Corners c = {{left, left, right, right}, {top, bottom, top, bottom}};
    // Rotation turns the already scaled offsets about the frame's origin. Both old coordinates are
    // copied first because each result needs the pair.
    if (flags & SPRITE_ROTATE) {
        f32 cs = kzCos(s->angle), sn = kzSin(s->angle);
        for (s32 i = 0; i < 4; i++) {
            f32 x = c.dx[i], y = c.dy[i];
            c.dx[i] = x * cs - y * sn;
            c.dy[i] = x * sn + y * cs;
        }
    }
    return c;
}

static void SpriteVertices(SpriteVertex* out, const KZS_SPRITE_FRAME& f, const Corners& c, f32 cx, f32 cy,
                           f32 d, u32 colour, u32 flags) {
    f32 uL = f.uA / 256.0f, uR = f.uB / 256.0f, vT = f.vA / 256.0f, vB = f.vB / 256.0f;
    // Mirroring swaps texture edges only, so the corners stay put even when the frame's origin is
    // off centre.
    if (flags & SPRITE_MIRROR_U) {
        f32 t = uL;
        uL = uR;
        uR = t;
    }
    if (flags & SPRITE_MIRROR_V) {
        f32 t = vT;
        vT = vB;
        vB = t;
    }
    const f32 us[4] = {uL, uL, uR, uR}, vs[4] = {vT, vB, vT, vB};
    for (s32 i = 0; i < 4; i++) {
        f32 x = cx + c.dx[i], y = cy + c.dy[i];
        // With x 320 and d -2 the stored pair is -640 and -2, and the divide returns 320.
        out[i] = {x * d, y * d, d, colour, us[i], vs[i]};
    }
}

static const KZS_SPRITE_FRAME* SpriteFrame(s32 n, const KZS_SPRITE* s, const char* who) {
    // Frames carry no count, so only a negative n is refused here; the caller must keep n inside
    // the frame array.
    if (!s || !s->frames || n < 0) {
        GameLogRefuse("sprite", "%s: no frame %d", who, n);
        return nullptr;
    }
    return &s->frames[n];
}

void kzDrawSprite2D(s32 n, const KZS_SPRITE* s, f32 depth, u32 flags) {
    const KZS_SPRITE_FRAME* f = SpriteFrame(n, s, "kzDrawSprite2D");
    if (!f) return;
    kzSetTextureList(s->texlist);
    kzSetTexture(f->textureIndex);
    const u32 colour = SpriteColour(flags);
    // The draw mode is taken before the matrix and state calls and put back after the draw, so the
    // caller's mode survives this sprite.
    const s32 savedMode = ShaderDrawMode;
    kzSetScreenSpaceMatrix();
    const u8 savedOverride = TextureOverrideFlags;
    const s32 savedU = TextureOverrideValues[0], savedV = TextureOverrideValues[1];
    // The overrides hold only while the state calls below run; the caller's flags and values
    // return before the strip is drawn.
    TextureOverrideFlags |= 3;
    TextureOverrideValues[0] = 0;
    TextureOverrideValues[1] = 0;
    if (flags & (SPRITE_BLEND | SPRITE_BLEND_2D)) {
        kzSetTranslucentState();
        kzBindTextureState();
    } else {
        kzSetOpaqueState();
    }
    TextureOverrideFlags = savedOverride;
    TextureOverrideValues[0] = savedU;
    TextureOverrideValues[1] = savedV;

    Corners c = SpriteCorners(*f, s, flags, 1.0f);
    // Depth is held at -1 or below, so 0 becomes -1 and -5 stays. This keeps the stored z away
    // from zero; the sprite's own pos.z is not used here.
    f32 d = depth < -1.0f ? depth : -1.0f;
    SpriteVertex v[4];
    SpriteVertices(v, *f, c, s->pos.x, s->pos.y, d, colour, flags);
    DrawStrip(v, true);
    ShaderModeSet(savedMode);
}

void kzDrawSprite3D(s32 n, const KZS_SPRITE* s, u32 flags) {
    const KZS_SPRITE_FRAME* f = SpriteFrame(n, s, "kzDrawSprite3D");
    if (!f || !kzMatrixStack.current) return;
    kzSetTextureList(s->texlist);
    kzSetTexture(f->textureIndex);
    const u32 colour = SpriteColour(flags);
    KZS_VECTOR p;
    kzCalcPoint(kzMatrixStack.current, &p, &s->pos, 0);
    // A point closer than 1, or behind the viewer, is treated as lying at distance 1, which keeps
    // k finite and positive.
    f32 d = p.z < -1.0f ? p.z : -1.0f;
    // Perspective scale: dist 500 and z -1000 give 0.5, so a 64-texel frame spans 32 units at
    // scale and aspect 1.
    f32 k = kzScreen.dist / -d;
    // 320, 240 is the middle of the virtual screen. View y points up and screen y down, hence the
    // subtraction.
    f32 cx = 320.0f + p.x * kzScreen.aspectX * k, cy = 240.0f - p.y * kzScreen.aspectY * k;
    kzSetScreenSpaceMatrix();
    // SPRITE_BLEND_2D has no effect here; only SPRITE_BLEND selects the translucent state.
    if (flags & SPRITE_BLEND) {
        kzSetTranslucentState();
        kzBindTextureState();
    } else {
        kzSetOpaqueState();
    }
    Corners c = SpriteCorners(*f, s, flags, k);
    SpriteVertex v[4];
    SpriteVertices(v, *f, c, cx, cy, d, colour, flags);
    DrawStrip(v, true);
}

void SpriteDrawBegin(s32 blended) {
    ShaderModelMatrixSet(0, &kzUnitMatrix);
    if (blended) {
        kzSetTranslucentState();
        kzBindTextureState();
    } else {
        kzSetOpaqueState();
    }
    // Chosen after the state calls and left in force for the draws that follow.
    ShaderModeSet(KzSpriteAltPixelPath ? 3 : 2);
}

void SpriteDrawQuad(const SpriteQuadRec* q, f32 depth, s32 flags) {
    if (!q || !q->positions || !q->colours) return;
    // Texturing needs both coordinates and the top bit of flags, so 0x40 alone gives a blended,
    // untextured quad.
    const bool textured = q->texCoords && flags < 0;
    const bool blended = (flags & 0x40) != 0;
    kzSetScreenSpaceMatrix();
    if (textured && blended) {
        kzSetTranslucentState();
        kzBindTextureState();
    } else if (textured) {
        kzSetOpaqueState();
    } else if (blended) {
        kzSetTranslucentState();
        kzSetUntexturedState();
    } else {
        kzSetOpaqueUntexturedState();
    }
    SpriteVertex v[4];
    for (s32 i = 0; i < 4; i++) {
        f32 x = q->positions[2 * i], y = q->positions[2 * i + 1];
        // Texels are divided by 255 here, not 256 as for sprite frames, so 255 reaches exactly 1.
        f32 s = textured ? q->texCoords[2 * i] / 255.0f : 0.0f,
            t = textured ? q->texCoords[2 * i + 1] / 255.0f : 0.0f;
        // Corners are taken in strip order, and depth is used without the clamp the sprites apply.
        v[i] = {x * depth, y * depth, depth, q->colours[i], s, t};
    }
    DrawStrip(v, textured);
}

// ---------------------------------------------------------------------------------------------
// Billboards: the quads are written in view space (the current matrix already applied), so each
// draw puts the unit world matrix back first, whatever a model drawn before left there.

static void BillboardQuad(const KZS_VECTOR& p, f32 a, f32 b, f32 c, KZS_ANGLE angle, u32 colour, u32 flags) {
    // Order is bottom-left, top-left, bottom-right, top-right with y up, so v is 1 at the bottom.
    // Here a is added to z, b is half the width and c half the height.
    const f32 cx[4] = {-b, -b, b, b};
    f32 cy[4] = {-c, c, -c, c};
    SpriteVertex v[4];
    const f32 us[4] = {0, 0, 1, 1}, usM[4] = {1, 1, 0, 0};
    const f32 vs[4] = {1, 0, 1, 0}, vsM[4] = {0, 1, 0, 1};
    const f32* u = (flags & 0x10) ? usM : us;
    const f32* w = (flags & 0x20) ? vsM : vs;
    if (angle != 0) {
        f32 cs = kzCos(angle), sn = kzSin(angle);
        for (s32 i = 0; i < 4; i++)
            v[i] = {
                p.x + cx[i] * cs - cy[i] * sn, p.y + cx[i] * sn + cy[i] * cs, p.z + a, colour, u[i], w[i]};
    } else {
        // Stands the quad on its point instead of centring it: with c 10, the edges -10 and 10
        // become 0 and 20. A rotated quad ignores this flag.
        if (flags & 0x40) {
            for (s32 i = 0; i < 4; i++)
                cy[i] = cy[i] < 0.0f ? 0.0f : 2.0f * c;
        }
        for (s32 i = 0; i < 4; i++)
            v[i] = {p.x + cx[i], p.y + cy[i], p.z + a, colour, u[i], w[i]};
    }
    DrawStrip(v, true);
}

void BillboardDraw(const KZS_VECTOR* point, f32 a, f32 b, f32 c, KZS_ANGLE angle, u32 colour, u32 flags) {
    if (!point || !kzMatrixStack.current) return;
    ShaderModelMatrixSet(0, &kzUnitMatrix);
    KZS_VECTOR p;
    kzCalcPoint(kzMatrixStack.current, &p, point, 0);
    // Points behind the viewer are dropped, judged before the z offset a is added.
    if (p.z > 0.0f) return;
    // Only the low 16 bits of the angle count, so 0x10000 becomes 0 and takes the unrotated path.
    BillboardQuad(p, a, b, c, (KZS_ANGLE)(s16)angle, colour, flags);
}

void BillboardDrawList(const KZS_VECTOR* points, s32 count, f32 a, f32 b, f32 c, u32 colour) {
    if (!points || !kzMatrixStack.current) return;
    ShaderModelMatrixSet(0, &kzUnitMatrix);
    for (s32 i = 0; i < count; i++) {
        KZS_VECTOR p;
        kzCalcPoint(kzMatrixStack.current, &p, &points[i], 0);
        if (p.z <= 0.0f) BillboardQuad(p, a, b, c, 0, colour, 0);
    }
}

void BillboardDrawListRotated(const KZS_VECTOR* points, s32 count, f32 a, f32 b, f32 c, KZS_ANGLE angle) {
    if (!points || !kzMatrixStack.current) return;
    ShaderModelMatrixSet(0, &kzUnitMatrix);
    for (s32 i = 0; i < count; i++) {
        KZS_VECTOR p;
        kzCalcPoint(kzMatrixStack.current, &p, &points[i], 0);
        // Fixed colour in A8R8G8B8 order: alpha 0x70, red and green 0x80, blue 0xFF.
        if (p.z <= 0.0f) BillboardQuad(p, a, b, c, (KZS_ANGLE)(s16)angle, 0x708080FFu, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Menu helpers

void MenuDrawSprite(const MenuSpriteRec* r) {
    if (!r) return;
    KZS_SPRITE s = {{r->x, r->y, r->depth}, r->scaleX, r->scaleY, r->angle, r->texlist, r->frames};
    const f32 savedAspect = kzScreen.aspectX;
    // Menu sprites keep their width whatever the screen's horizontal aspect. The value is shared
    // with all other sprite drawing, so it must be restored after the call.
    kzScreen.aspectX = 1.0f;
    kzDrawSprite2D(r->frame, &s, r->depth, r->flags);
    kzScreen.aspectX = savedAspect;
}

// There is one saved pair of masks, so a second call before MenuClearSpriteFade replaces the first
// pair.
void MenuSetSpriteFade(f32 f) {
    KzSpriteFadeSaved.orMask = StripFlagOrMask;
    KzSpriteFadeSaved.andMask = StripFlagAndMask;
    ConstMaterialColour = {f, f, f, f};
}

void MenuClearSpriteFade() {
    StripFlagOrMask = KzSpriteFadeSaved.orMask;
    StripFlagAndMask = KzSpriteFadeSaved.andMask;
    // The colour goes to zero, not to its earlier value, so a tinted sprite drawn next has alpha 0
    // until the colour is set again.
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
}

void MenuDrawTiledPicture(KZS_TEXTURE_LIST* texlist, s32 entry, const KZS_VECTOR* point) {
    if (!point) return;
    static const s16 kOffsets[8][2] = {{0, 0},   {0, 256},   {256, 0},   {256, 256},
                                       {512, 0}, {512, 128}, {512, 256}, {512, 384}};
    // Uses eight consecutive list entries: four 256 tiles form a 512 x 512 block and four 128
    // tiles a column at x 512, covering 640 x 512 from point, the top-left corner.
    for (s32 i = 0; i < 8; i++) {
        s16 size = i < 4 ? 256 : 128;
        KZS_SPRITE_FRAME f = {size, size, 0, 0, 0, 0, 255, 255, (s16)(entry + i), 0};
        KZS_SPRITE s = {
            {point->x + kOffsets[i][0], point->y + kOffsets[i][1], point->z}, 1.0f, 1.0f, 0, texlist, &f};
        // The tint makes the picture follow MenuSetSpriteFade.
        kzDrawSprite2D(0, &s, point->z, SPRITE_TINT | SPRITE_BLEND);
    }
}
