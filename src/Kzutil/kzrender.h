// Render state of the graphics library: draw-control flags, constant material colour, the
// texture state records with their attribute word, the clear colour and the cache of the three
// depth/alpha draw modes, and the routines that turn them into render device and shader calls.
#pragma once
#include <cstddef>
#include "src/gametypes.h"

struct KZS_TEXTURE_LIST;
struct KZS_TEXTURE_SURFACE;

// Draw-control flag bits.
enum : u32 {
    DRAWCTRL_CONST_MATERIAL = 0x10, // material colours replaced by ConstMaterialColour
    DRAWCTRL_ADD_MATERIAL = 0x20,   // ConstMaterialColour added to material colours
    DRAWCTRL_SPHERE_CULL = 0x100,
    DRAWCTRL_STRIP_MASKS = 0x800,    // strip flags filtered through the two masks
    DRAWCTRL_KEEP_BLEND = 0x8000,    // blend bits of chunk data are ignored
    DRAWCTRL_HOOKS = 0x80000,        // lighting and stage hooks replace the built-in set-up
    DRAWCTRL_ENVMAP_DONE = 0x100000, // environment texture matrix computed this frame
};

extern u32 DrawCtrlFlags;
// Alpha, red, green, blue in 0..1.
struct KzColourF {
    f32 a, r, g, b;
};
extern KzColourF ConstMaterialColour;

// Sends a material colour (r, g, b, a in 0..1) to the shader as colour 4, after the constant or
// additive material rule of DrawCtrlFlags; every channel is clamped to 0..1 first.
void kzMaterialColourSend(f32 rgba[4]);
extern u32 StripFlagAndMask;
extern u32 StripFlagOrMask;

// The texture state record.
struct KzTexState {
    u32 mode;                     // 0x808C0000 at start, not read by the library
    KZS_TEXTURE_SURFACE* surface; // current texture surface, null when none is chosen
    u32 attribute;                // texture attribute word (blend codes, addressing)
    u32 control;                  // 0x00080012 at start, not read
    s32 surfaceId;                // id of the current surface, -1 for none
    s32 paletteBank;              // palette bank of the current texture, -1 for none
    u32 word6;                    // 0x20000000 at start, not read
    KZS_TEXTURE_LIST* texList;    // current texture list
    s32 entry;                    // current entry of texList
};
static_assert(sizeof(KzTexState) == 36);
static_assert(offsetof(KzTexState, attribute) == 8);
static_assert(offsetof(KzTexState, texList) == 28);

enum : u32 {
    KZATTR_SRC_SHIFT = 29,
    KZATTR_DST_SHIFT = 26,
    KZATTR_U_MIRROR = 0x40000,
    KZATTR_V_MIRROR = 0x20000,
    KZATTR_U_CLAMP = 0x10000,
    KZATTR_V_CLAMP = 0x8000,
    KZATTR_START = 0x949004C0,
};

enum { KZ_TEXSTATE_COUNT = 6 };
extern KzTexState kzTexStates[KZ_TEXSTATE_COUNT];
extern KzTexState* kzCurrentTexState;

// The clear colour: packed 0x00RRGGBB plus the channels and a zero alpha.
struct KzBackColourRec {
    u32 rgb;
    u8 r, g, b, a;
};
static_assert(sizeof(KzBackColourRec) == 8);
extern KzBackColourRec KzBackColour;
extern u8 KzBackColour3Enabled;

// Draw-mode cache: 0 opaque, 1 alpha test, 2 translucent, 3 stale.
enum : s32 {
    KZ_DRAWMODE_OPAQUE = 0,
    KZ_DRAWMODE_ALPHATEST = 1,
    KZ_DRAWMODE_TRANSLUCENT = 2,
    KZ_DRAWMODE_STALE = 3,
};
extern s32 KzDrawMode;
extern u8 KzDrawModeLock; // while 1 the mode setters send nothing

void kzSetBlend(s32 code, s32 which);
void kzApplyBlend(s32 enable);
void kzEnableBackColor3();
void kzDisableBackColor3();
u32 kzSetBackColor3(u32 c0, u32 c1, u32 c2);
void kzSetBackColor(s32 red, s32 green, s32 blue);
void kzSetDrawModeOpaque();
void kzSetDrawModeAlphaTest();
void kzSetDrawModeTranslucent();
void kzReapplyDrawMode();
void kzSetOpaqueState();
void kzSetOpaqueUntexturedState();
void kzSetTranslucentState();
void kzBindTextureState();
void kzSetUntexturedState();
void kzResetTextureStages();
void kzPrepareTextureStage();
void kzApplyTextureAddress();
void kzInitLibrary();
void kzResetDrawState();

// The vertex layout the next vertices are written in: textured or untextured coloured.
enum : s32 { KZ_LAYOUT_COLOURED = 0, KZ_LAYOUT_TEXTURED = 1 };
extern s32 KzVertexLayout;

// The stored texture matrix of stage 0 (renderer form) with its mode word.
struct KzStoredTexMatrix {
    f32 m[16];
    s32 mode;
};
extern KzStoredTexMatrix KzTexMatrix0;

// Render device states by engine id (3 depth test, 4 depth function, 5 depth write, 6 alpha
// test, 10 alpha function, 11 alpha reference, 20 colour-write mask).
void kzRenderStateSet(s32 id, s32 value);
s32 kzRenderStateGet(s32 id);
// Where the states go: the render device's state operations (installed by the port's graphics
// set-up); tests may put a recorder in. Null: nothing is sent and reads give 0.
typedef void (*KzRenderStateSetFn)(s32 id, s32 value);
typedef s32 (*KzRenderStateGetFn)(s32 id);
extern KzRenderStateSetFn kzRenderStateSetHook;
extern KzRenderStateGetFn kzRenderStateGetHook;

// Colour helpers: a 0xAARRGGBB word to the shader manager's order (red in the lowest byte).
u32 kzArgbToShaderColour(u32 argb);
// Four floats alpha, red, green, blue (0..1, clamped) to the shader manager's colour word.
u32 kzColourFToShaderColour(const KzColourF& c);
