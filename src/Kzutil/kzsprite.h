// Sprites, screen quads and billboards: flat textured pictures written as one four-vertex
// triangle strip into the port's immediate-mode batch. Sprites place a frame of a sprite sheet
// on the 640 x 480 virtual screen (or at a projected 3D point), quads take four screen corners,
// billboards face the camera at view-space points; two menu helpers are built on sprites.
#pragma once
#include <cstddef>
#include "src/Kzutil/kzmath.h"

struct KZS_TEXTURE_LIST;

struct KZS_SPRITE_FRAME {
    s16 width, height;
    s16 centreX, centreY; // the frame's origin inside it
    s16 uA, vA, uB, vB;   // texels; divided by 256 for texture coordinates
    s16 textureIndex;     // entry of the sprite's texture list
    s16 attribute;        // not read by the drawing routines
};
static_assert(sizeof(KZS_SPRITE_FRAME) == 20);

struct KZS_SPRITE {
    KZS_VECTOR pos; // screen x, y and depth (2D), or a point in the current matrix's space (3D)
    f32 scaleX, scaleY;
    KZS_ANGLE angle; // used with attribute 1
    KZS_TEXTURE_LIST* texlist;
    const KZS_SPRITE_FRAME* frames;
};
static_assert(sizeof(KZS_SPRITE) == 32);
static_assert(offsetof(KZS_SPRITE, texlist) == 24);

// Sprite attribute flags.
enum : u32 {
    SPRITE_ROTATE = 0x1,
    SPRITE_TINT = 0x2, // tint with ConstMaterialColour (else white)
    SPRITE_MIRROR_U = 0x4,
    SPRITE_MIRROR_V = 0x8,
    SPRITE_BLEND = 0x20,
    SPRITE_BLEND_2D = 0x40, // blends too, for the screen sprite only
};

// Screen quad: four corners, four colour words (written as they are), four texel pairs or null.
struct SpriteQuadRec {
    const f32* positions; // 4 pairs
    const u32* colours;   // 4 words
    const s16* texCoords; // 4 pairs, or null
};

struct MenuSpriteRec {
    KZS_TEXTURE_LIST* texlist;
    const KZS_SPRITE_FRAME* frames;
    s32 frame;
    f32 x, y, depth;
    f32 scaleX, scaleY;
    KZS_ANGLE angle;
    u32 flags;
};
static_assert(sizeof(MenuSpriteRec) == 40);

struct KzSpriteFadeSavedRec {
    u32 orMask, andMask;
};
extern KzSpriteFadeSavedRec KzSpriteFadeSaved;
// The port's alternative pixel path: SpriteDrawBegin selects shader mode 3 instead of 2.
extern u8 KzSpriteAltPixelPath;

void kzDrawSprite2D(s32 n, const KZS_SPRITE* sprite, f32 depth, u32 flags);
void kzDrawSprite3D(s32 n, const KZS_SPRITE* sprite, u32 flags);
void SpriteDrawBegin(s32 blended);
void SpriteDrawQuad(const SpriteQuadRec* quad, f32 depth, s32 flags);
void BillboardDraw(const KZS_VECTOR* point, f32 zOffset, f32 halfWidth, f32 halfHeight, KZS_ANGLE angle,
                   u32 colour, u32 flags);
void BillboardDrawList(const KZS_VECTOR* points, s32 count, f32 zOffset, f32 halfWidth, f32 halfHeight,
                       u32 colour);
void BillboardDrawListRotated(const KZS_VECTOR* points, s32 count, f32 zOffset, f32 halfWidth, f32 halfHeight,
                              KZS_ANGLE angle);
void MenuDrawSprite(const MenuSpriteRec* rec);
void MenuSetSpriteFade(f32 f);
void MenuClearSpriteFade();
void MenuDrawTiledPicture(KZS_TEXTURE_LIST* texlist, s32 entry, const KZS_VECTOR* point);
