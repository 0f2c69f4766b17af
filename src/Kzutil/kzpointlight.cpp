// Dynamic point lights: the frame's light table, the choice for one draw and the hooks that
// hand the chosen lights to the shaders.
#include "src/Kzutil/kzpointlight.h"

#include "engine/render_device.h"
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"

// Collects the frame's lights in a table, copies those that reach a draw's sphere into a short
// chosen list and feeds them to the shaders through two mesh-drawer hooks. A lit draw runs in a
// fixed order: a pick fills PointLightChosen and installs the hooks, a switch-on computes the
// matrices the hooks upload, the mesh is drawn, and PointLightSwitchOff removes the hooks again.
// The last functions build views and texture matrices for projected lights and square render
// targets, and use none of the light state.
PointLightTableRec PointLightTable;
PointLight PointLightChosen[POINTLIGHT_CHOSEN_MAX];
s16 PointLightChosenCount;

const s32 PointLightStage[POINTLIGHT_CHOSEN_MAX] = {5, 6, 7, 3, 4};
const s32 PointLightMatrixSlot[POINTLIGHT_CHOSEN_MAX] = {15, 16, 17, 18, 19};

// Renderer form of each chosen light's matrix for the current draw.
static f32 ChosenMatrix4[POINTLIGHT_CHOSEN_MAX][16];

// A full table drops the light silently. The texture and matrix are kept as pointers, so both must
// stay valid until the frame's last lit draw.
void PointLightAdd(const KZS_VECTOR* position, u32 active, f32 range, const TextureBinding* texture, u32 user,
                   const KZS_MATRIX* matrix) {
    PointLightTableRec& t = PointLightTable;
    if (t.count < 0 || t.count >= POINTLIGHT_MAX) return;
    PointLight& l = t.lights[t.count++];
    l.active = active;
    l.position = position ? *position : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    l.range = range;
    l.texture = texture;
    l.user = user;
    l.matrix = matrix;
}

// Not for use between a pick and its switch-off: with the chosen count at 0, PointLightSwitchOff
// returns early and leaves the hooks installed.
void PointLightReset() {
    PointLightTable.count = 0;
    PointLightChosenCount = 0;
}

static void FeatureBit(bool on) {
    u32 old = ShaderFeatureBits;
    if (on)
        ShaderFeatureBits |= 1u;
    else
        ShaderFeatureBits &= ~1u;
    // The shader mode is set again only when bit 0 really changed.
    if (ShaderFeatureBits != old) ShaderModeSet(1);
}

static void Pick(const KZS_VECTOR* centre, f32 radius, bool band, f32 top, f32 bottom) {
    if (!centre || PointLightTable.count <= 0) return;
    PointLightChosenCount = 0;
    s32 n = PointLightTable.count > (s32)POINTLIGHT_MAX ? (s32)POINTLIGHT_MAX : (s32)PointLightTable.count;
    for (s32 i = 0; i < n; i++) {
        const PointLight& l = PointLightTable.lights[i];
        if ((l.active & 0xFF) == 0) continue;
        // One unit of slack at both ends: top 50 and bottom 10 accept a light at y 9 to 51.
        if (band && !(bottom - 1.0f <= l.position.y && l.position.y <= top + 1.0f)) continue;
        // The two spheres must touch: range 100 and radius 20 keep a light 120 away and skip one
        // 121 away.
        if (kzDistance(centre, &l.position) > l.range + radius) continue;
        //! The first five qualifying lights in registration order, not the nearest five.
        if (PointLightChosenCount >= POINTLIGHT_CHOSEN_MAX) break;
        PointLightChosen[PointLightChosenCount++] = l;
    }
    s32 c = PointLightChosenCount;
    // No light reaches the draw: flags, hooks and shader mode stay as they were.
    if (c == 0) return;
    DrawCtrlFlags |= DRAWCTRL_HOOKS;
    for (s32 i = 0; i < c; i++)
        if (PointLightChosen[i].texture) TextureBind(PointLightChosen[i].texture, PointLightStage[i]);
    KzMeshHooks.stages.extraCount = (u8)c;
    KzMeshHooks.selector.extraCount = (u8)c;
    KzMeshHooks.stages.extra = PointLightHookMatrices;
    KzMeshHooks.selector.extra = PointLightHookEnable;
    FeatureBit(true);
}

void PointLightPick(const KZS_VECTOR* centre, f32 radius) {
    Pick(centre, radius, false, 0.0f, 0.0f);
}

void PointLightPickBand(const KZS_VECTOR* centre, f32 radius, f32 top, f32 bottom) {
    Pick(centre, radius, true, top, bottom);
}

static void StoreChosen(s32 i, const KZS_MATRIX* m) {
    kzMatrixTo4x4(ChosenMatrix4[i], m);
    ShaderModelMatrixStore(3 * PointLightMatrixSlot[i], m);
}

static KZS_MATRIX LightMatrixOf(const PointLight& l) {
    return l.matrix ? *l.matrix : kzUnitMatrix;
}

void PointLightSwitchOn(const KZS_VECTOR* position, const KZS_ANGLE* angles) {
    for (s32 i = 0; i < PointLightChosenCount && i < POINTLIGHT_CHOSEN_MAX; i++) {
        KZS_MATRIX m = LightMatrixOf(PointLightChosen[i]);
        // The light's matrix expects world points, so the model's placement is worked into it and
        // the result takes model vertices directly to texture coordinates.
        if (position) kzTranslate(&m, position->x, position->y, position->z);
        if (angles) kzRotateZYX(&m, angles[2], angles[1], angles[0]);
        StoreChosen(i, &m);
    }
}

void PointLightSwitchOnMatrix(const KZS_MATRIX* world) {
    for (s32 i = 0; i < PointLightChosenCount && i < POINTLIGHT_CHOSEN_MAX; i++) {
        KZS_MATRIX m = LightMatrixOf(PointLightChosen[i]);
        if (world) kzMultiplyMatrix(&m, &m, world);
        StoreChosen(i, &m);
    }
}

void PointLightSwitchOff() {
    // Nothing was picked, so the hook flag and feature bit are not this code's to clear.
    if (PointLightChosenCount <= 0) return;
    DrawCtrlFlags &= ~DRAWCTRL_HOOKS;
    KzMeshHooks.stages.extraCount = 0;
    KzMeshHooks.selector.extraCount = 0;
    KzMeshHooks.stages.extra = nullptr;
    KzMeshHooks.selector.extra = nullptr;
    PointLightChosenCount = 0;
    FeatureBit(false);
}

void PointLightHookMatrices(s32 first) {
    for (s32 i = 0; i < PointLightChosenCount && i < POINTLIGHT_CHOSEN_MAX; i++) {
        s32 index = first + i;
        if (ShaderManagerPtr) ShaderManagerPtr->SetBlendMatrix(index, ChosenMatrix4[i], 0);
    }
}

void PointLightHookEnable(s32 first) {
    // Matrix index of the first light: base 1 and value 2 give 3, and the following lights take 4,
    // 5 and so on.
    s32 s = KzMeshHooks.stages.base + KzMeshHooks.stages.value;
    Orvex::RenderCore::RenderDevice* dev = ShaderRenderDevice;
    for (s32 i = 0; i < PointLightChosenCount && i < POINTLIGHT_CHOSEN_MAX; i++) {
        const f32 one = 1.0f;
        if (dev) dev->SetConstantFloats(true, first + i, &one, 1);
        const s32 index = s + i;
        // Index 255 gets no matrix; the constant above is still set.
        if (index == 255) continue;
        // The shader manager records which blend matrix the register block holds and uploads
        // that matrix to the block.
        ShaderStageMatrixSet(first + i, index);
    }
}

namespace {
// The texture matrix of the view on top of the stack: the frustum's screen mapping times it.
void ProjectorFromTop(f32 near, KZS_MATRIX* out) {
    KZS_MATRIX screen;
    kzMakeScreenFrustum(screen.m, -1.0f, 1.0f, -1.0f, 1.0f, near, 0.5f, 0.5f, 0.5f, 0.5f);
    // Reads the stack top, so the caller must have put the view there first.
    kzMultiplyMatrix(&screen, out, kzMatrixStack.current);
}
} // namespace

void PointLightProjector(const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up, f32 near,
                         KZS_MATRIX* out) {
    // When no matrix level is left, out is not written; otherwise the pop at the end balances this
    // push.
    if (!out || !kzPushMatrix()) return;
    if (kzMatrixStack.current) {
        *kzMatrixStack.current = kzUnitMatrix;
        kzLookAt(&eye, &at, &up);
        ProjectorFromTop(near, out);
    }
    kzPopMatrix();
}

s32 DrawToTargetFrom(s32 n, const KZS_VECTOR& eye, const KZS_VECTOR& at, const KZS_VECTOR& up, f32 near,
                     f32 far, KZS_MATRIX* out, Orvex::RenderCore::Texture* target) {
    if (!kzPushMatrix()) return 0;
    ViewportSet(0.0f, 0.0f, (f32)n, (f32)n, 0.0f, 1.0f);
    ScissorSet(0.0f, 0.0f, (f32)n, (f32)n);
    KZS_MATRIX* cur = kzMatrixStack.current;
    *cur = kzUnitMatrix;
    kzLookAt(&eye, &at, &up);
    f32 projection[16];
    kzMakeFrustum(projection, 1.0f, -1.0f, -1.0f, 1.0f, near, far);
    ShaderProjectionSet(projection);
    if (out) ProjectorFromTop(near, out);
    RenderTargetBegin(target);
    return 1;
}

s32 DrawToSquareTarget(s32 n, const KZS_VECTOR* point, KZS_MATRIX* out, const KZS_ANGLE* angleX,
                       const KZS_ANGLE* angleY, Orvex::RenderCore::Texture* target) {
    if (!point || !out) return 0;
    KZS_VECTOR offset = {0.0f, n == 128 ? 8000.0f : 13000.0f, 0.0f};
    if (angleX || angleY) {
        KZS_MATRIX turn = kzUnitMatrix;
        if (angleY && *angleY) kzRotateY(&turn, *angleY);
        if (angleX && *angleX) kzRotateX(&turn, *angleX);
        kzCalcVector(&offset, &offset, &turn);
    }
    const KZS_VECTOR eye = {point->x + offset.x, point->y + offset.y, point->z + offset.z};
    // The eye sits straight above unless turned, so up is z; a y up would run along the view line.
    // Turning keeps the offset's length, so the point stays 8000 or 13000 away, inside 500 to
    // 15000.
    return DrawToTargetFrom(n, eye, *point, {0.0f, 0.0f, 1.0f}, 500.0f, 15000.0f, out, target);
}
