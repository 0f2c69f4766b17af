// Screen record, camera, projection and renderer set-up of the graphics library.
#include "src/Kzutil/kzscreen.h"
#include <cmath>
#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/gamelog.h"

// Maintains the screen record and builds the view, projection and screen-space matrices from it.
// kzSetCamera sets the view and then renews the projection through kzSetProjectionFromAngle, which
// calls kzSetViewAngle and kzSetPerspective in that order. kzSetPerspective stores the aspect,
// near and far values that the next kzSetCamera reuses, so a projection has to be set once before
// a camera's angle takes effect. kzSetScreenSpaceMatrix also depends on values stored there.
// Angles count 65536 to a full turn.
KZS_SCREEN kzScreen;
f32 KzScreenX0, KzScreenY0, KzScreenX1, KzScreenY1;
f32 KzEdgeRight, KzEdgeLeft, KzEdgeBottom, KzEdgeTop;
KZS_ANGLE KzViewAngle;
KZS_ANGLE KzViewAngleV;
f32 KzAspectFactor, KzNear, KzFar;
f32 KzScreenDist, KzScreenDistInv;
f32 KzProjection[16];
f32 KzRendererProjection[16];
f32 KzClipNear = 1.0f, KzClipFar = 60000.0f;
KzVideoMode KzVideoModeDefault = {0, 640, 480, 480, 0, 0, 640, 480, 0, 0};
KzVideoMode KzVideoModeCurrent = KzVideoModeDefault;
KzRendererConfig KzRendererSettings;
u32 KzFrameSelect;
f32 KzWindowWidth = 640.0f, KzWindowHeight = 480.0f;

static constexpr f32 kTwoPi = 6.2831855f;

// (window width / 640) / (window height / 480): how much wider than 4:3 the window is.
static f32 WindowWiden() {
    // A size that is zero, negative or not a number counts as 4:3. A 1280 x 720 window gives 2 /
    // 1.5 = 1.333.
    if (!(KzWindowWidth > 0.0f) || !(KzWindowHeight > 0.0f)) return 1.0f;
    return (KzWindowWidth / 640.0f) / (KzWindowHeight / 480.0f);
}

// The right and bottom limits are the last pixel inside, hence the minus 1: 640 x 480 centred on
// 320, 240 gives 0 to 639 and 0 to 479. Only the side edges are widened, because a wide window
// shows more at the sides and the same height; at 1280 x 720 the right edge goes from 319 to about
// 425. Must run again after the centre, size or window changes.
static void ScreenDerive() {
    KZS_SCREEN& s = kzScreen;
    KzScreenX0 = s.cx - s.width * 0.5f;
    KzScreenY0 = s.cy - s.height * 0.5f;
    KzScreenX1 = s.cx + s.width * 0.5f - 1.0f;
    KzScreenY1 = s.cy + s.height * 0.5f - 1.0f;
    f32 widen = WindowWiden();
    KzEdgeRight = (KzScreenX1 - s.cx) * widen;
    KzEdgeLeft = (KzScreenX0 - s.cx) * widen;
    KzEdgeBottom = KzScreenY1 - s.cy;
    KzEdgeTop = KzScreenY0 - s.cy;
}

void kzScreenInitDefaults() {
    // Both sizes must be known, otherwise the earlier window size stays in use.
    if (RenderWindowWidth > 0.0f && RenderWindowHeight > 0.0f) {
        KzWindowWidth = RenderWindowWidth;
        KzWindowHeight = RenderWindowHeight;
    }
    KZS_SCREEN& s = kzScreen;
    s.dist = 500.0f;
    s.scaleX = 500.0f;
    s.scaleY = -500.0f;
    s.invScaleX = 0.002f;
    s.invScaleY = -0.002f;
    s.aspectX = 1.0f;
    s.aspectY = 1.0f;
    s.invAspect = 1.0f;
    s.width = KzWindowWidth;
    s.height = KzWindowHeight;
    s.cx = s.width * 0.5f;
    s.cy = s.height * 0.5f;
    ScreenDerive();
    KzScreenX0 = 0.0f;
    KzScreenY0 = 0.0f;
}

void kzInitCamera(KZS_CAMERA* c) {
    if (!c) return;
    c->pos = {0.0f, 0.0f, 0.0f};
    c->vector = {0.0f, 0.0f, -1.0f};
    c->roll = 0;
    // 10922 is a sixth of 65536, so the view spans 60 degrees across the width.
    c->angle = 10922;
    c->nearZ = -1.0f;
    c->farZ = -60000.0f;
}

void kzSetCamera(const KZS_CAMERA* c) {
    if (!c) return;
    KZS_MATRIX* current = kzMatrixStack.current;
    if (current) {
        KZS_VECTOR target = {c->pos.x + c->vector.x, c->pos.y + c->vector.y, c->pos.z + c->vector.z};
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        // Looking straight up or down: nudge the up vector so the view stays defined. Any
        // positive nudge gives the same view (side axis along z); it must stay above the
        // normaliser's cut-off, which the float epsilon itself does not.
        if (c->vector.x == 0.0f && c->vector.z == 0.0f) up.x = 0.001f;
        kzLookAt(&c->pos, &target, &up);
        KZS_MATRIX roll;
        kzMakeRotateZ(&roll, -c->roll);
        kzMultiplyMatrix(&roll, current, current);
        kzMatrixStack.current = kzMatrixStack.base;
    }
    // All three are zero until kzSetPerspective has succeeded once. The camera's own nearZ and
    // farZ are not used here; the clip distances of the last projection carry on.
    if (KzAspectFactor != 0.0f && KzNear != 0.0f && KzFar != 0.0f)
        kzSetProjectionFromAngle(c->angle, KzAspectFactor, KzNear, KzFar);
}

void kzSetViewAngle(KZS_ANGLE angle) {
    KzViewAngle = angle;
    s32 h = angle / 2;
    f32 ratio = (kzScreen.width != 0.0f) ? kzScreen.height / kzScreen.width : 0.75f;
    // Half angles are converted through their tangents, since it is the tangents that scale with
    // height over width; 10430.38 is 65536 / 2 pi. On a 640 x 480 screen, 60 degrees across gives
    // about 46.8 degrees down.
    f32 v = atanf(tanf((f32)h * kTwoPi / 65536.0f) * ratio) * 10430.38f;
    KzViewAngleV = 2 * kzFloatToInt(v);
}

// Takes the vertical angle from KzViewAngleV, which must be set and not zero, because its
// cotangent would be infinite. A refused call leaves the matrices and stored values as they were.
void kzSetPerspective(f32 a, f32 n, f32 f) {
    if (a == 0.0f || f == n) {
        GameLogRefuse("projection", "kzSetPerspective: degenerate projection (aspect %g, near %g, far %g)", a,
                      n, f);
        return;
    }
    f32 fovy = (f32)KzViewAngleV * kTwoPi / 65536.0f;
    // Only the uploaded projection is widened: at 1280 x 720 its x scale shrinks to 0.75 of the
    // 4:3 value, so more is seen at the sides. KzRendererProjection below uses the plain aspect.
    f32 aspect = WindowWiden() * a;
    f32 cot = 1.0f / tanf(fovy * 0.5f);
    f32* P = KzProjection;
    for (s32 i = 0; i < 16; i++)
        P[i] = 0.0f;
    P[0] = cot / aspect;
    P[5] = cot;
    // View z of -near comes out as depth 0 and -far as depth 1, after division by w = -z.
    P[10] = -f / (f - n);
    P[11] = -n * f / (f - n);
    P[14] = -1.0f;
    ShaderProjectionSet(P);

    f32* R = KzRendererProjection;
    for (s32 i = 0; i < 16; i++)
        R[i] = 0.0f;
    R[0] = cot / a;
    R[5] = cot;
    R[10] = f / (n - f);
    R[11] = -1.0f;
    R[14] = n * f / (n - f);

    KzNear = n;
    KzFar = f;
    KzAspectFactor = a;
    // The distance at which one view unit covers one pixel: height 480 at 46.8 degrees gives 2.309
    // * 240, about 554.
    KzScreenDist = (f32)KzVideoModeCurrent.height2 * P[5] * 0.5f;
    KzScreenDistInv = KzScreenDist != 0.0f ? 1.0f / KzScreenDist : 0.0f;
}

void kzSetProjectionFromAngle(KZS_ANGLE angle, f32 a, f32 n, f32 f) {
    if (a == 0.0f || kzScreen.width == 0.0f || kzScreen.height == 0.0f) {
        GameLogRefuse("projection", "kzSetProjectionFromAngle: zero aspect factor or screen size");
        return;
    }
    // kzSetViewAngle overwrites both angles before the result can be judged, so they are kept for
    // the refusal below.
    const KZS_ANGLE keptAngle = KzViewAngle, keptAngleV = KzViewAngleV;
    kzSetViewAngle(angle);
    if (KzViewAngleV == 0) {
        // An angle that spans nothing across the height (a camera's zero angle from its motion
        // data) has no perspective, its cotangent being infinite: refused whole, the projection,
        // the screen record and the clip distances stay as they were.
        KzViewAngle = keptAngle;
        KzViewAngleV = keptAngleV;
        GameLogRefuse("projection", "kzSetProjectionFromAngle: view angle %d is no angle across the height",
                      (int)angle);
        return;
    }
    kzSetPerspective(a, n, f);
    KZS_SCREEN& s = kzScreen;
    // Becomes 1 when the aspect equals the screen's own width over height. With aspect 4:3, width
    // 640 and 60 degrees, dist below is 640 / (2 * 0.577), about 554.
    s.aspectX = a / (s.width / s.height);
    s.aspectY = 1.0f;
    s.invAspect = 1.0f / a;
    s32 h = angle / 2;
    f32 t = tanf((f32)h * kTwoPi / 65536.0f);
    if (t != 0.0f) s.dist = (s.width / s.aspectX) / (2.0f * t);
    s.scaleX = s.dist * s.aspectX;
    s.scaleY = -s.dist;
    s.invScaleX = s.scaleX != 0.0f ? 1.0f / s.scaleX : 0.0f;
    s.invScaleY = s.scaleY != 0.0f ? 1.0f / s.scaleY : 0.0f;
    KzClipFar = f;
    KzClipNear = n;
}

void kzSetScreen(const KZS_SCREEN* in) {
    if (!in) return;
    KZS_SCREEN& s = kzScreen;
    s.cx = in->cx;
    s.cy = in->cy;
    s.dist = in->dist;
    s.width = in->width;
    s.height = in->height;
    // The aspects and scales of the given record are not taken over; the scales are worked out
    // from the stored aspects, so the last projection's aspect survives. A zero scale gets a zero
    // inverse rather than an infinite one.
    s.scaleX = s.aspectX * s.dist;
    s.scaleY = -s.dist * s.aspectY;
    s.invScaleX = s.scaleX != 0.0f ? 1.0f / s.scaleX : 0.0f;
    s.invScaleY = s.scaleY != 0.0f ? 1.0f / s.scaleY : 0.0f;
    ScreenDerive();
}

// Takes negative view-space z and stores positive distances within 1 to 65535: -0.5 becomes 1 and
// -60000 becomes 60000. A positive z also becomes 1.
void kzSetClipZ(f32 nearZ, f32 farZ) {
    auto clamp = [](f32 z) { return z > -1.0f ? -1.0f : (z < -65535.0f ? -65535.0f : z); };
    KzClipNear = -clamp(nearZ);
    KzClipFar = -clamp(farZ);
}

// Undoes the projection for vertices written as (x q, y q, q), so x and y act as pixels whatever
// the depth. In a 4:3 window of the default mode, x 0 to 640 lands on -1 to 1 and y 0 on the top
// edge. At 1280 x 720 the same x range lands on -0.75 to 0.75, which keeps 2D drawing in
// proportion and centred. Call after kzSetPerspective, as both KzScreenDist and KzAspectFactor
// come from it.
void kzSetScreenSpaceMatrix() {
    f32 W = (f32)KzVideoModeCurrent.width;
    f32 H6 = (f32)KzVideoModeCurrent.height1;
    f32 H8 = (f32)KzVideoModeCurrent.height2;
    f32 k = KzScreenDist != 0.0f ? 1.0f / KzScreenDist : 0.0f;
    f32 e = W != 0.0f ? KzAspectFactor * H6 / W : 0.0f;
    KZS_MATRIX m = {
        {-k * e, 0.0f, k * e * W * 0.5f, 0.0f, 0.0f, k, -k * H8 * 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}};
    ShaderModelMatrixSet(0, &m);
    ShaderModeSet(0);
}

void kzInitRenderer(const KzRendererConfig* config) {
    if (config) KzRendererSettings = *config;
    // A null config keeps the earlier settings apart from flags; a config without a video mode is
    // copied first and then has its flags replaced.
    if (!config || !config->videoMode) {
        KzVideoModeCurrent = KzVideoModeDefault;
        KzRendererSettings.flags = 1;
    } else {
        KzVideoModeCurrent = *config->videoMode;
    }
    KzRendererSettings.videoMode = nullptr; // the descriptor is kept as a copy
    KzFrameSelect = KzRendererSettings.frameSelectFirst;
    ViewportSet(0.0f, 0.0f, (f32)KzVideoModeCurrent.width, (f32)KzVideoModeCurrent.height2, 0.0f, 1.0f);
    ScissorSet(0.0f, 0.0f, (f32)KzVideoModeCurrent.width, (f32)KzVideoModeCurrent.height1);
    kzSetBackColor(0, 0, 0);
    kzSetDrawModeOpaque();
}

void kzMakeFrustum(f32* out, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f) {
    if (!out) return;
    // Cleared before the checks, so a refused frustum leaves the caller a zero matrix instead of
    // old contents.
    for (s32 i = 0; i < 16; i++)
        out[i] = 0.0f;
    if (r == l || t == b || f == n) {
        GameLogRefuse("projection", "kzMakeFrustum: empty frustum");
        return;
    }
    out[0] = 2.0f * n / (r - l);
    out[2] = (r + l) / (r - l);
    out[5] = 2.0f * n / (t - b);
    out[6] = (t + b) / (t - b);
    out[10] = -f / (f - n);
    out[11] = -n * f / (f - n);
    out[14] = -1.0f;
}

void kzMakeScreenFrustum(f32* out, f32 t, f32 b, f32 l, f32 r, f32 n, f32 sx, f32 sy, f32 ox, f32 oy) {
    if (!out) return;
    for (s32 i = 0; i < 12; i++)
        out[i] = 0.0f;
    if (r == l || t == b) {
        GameLogRefuse("projection", "kzMakeScreenFrustum: empty frustum");
        return;
    }
    out[0] = sx * 2.0f * n / (r - l);
    // The divisor is -z, so subtracting the offset here adds it after the division. With l -1, r
    // 1, n 1, scale 320 and offset 320, the point x 1, z -1 lands on 640.
    out[2] = sx * (r + l) / (r - l) - ox;
    out[5] = n * 2.0f * sy / (t - b);
    out[6] = sy * (t + b) / (t - b) - oy;
    out[10] = -1.0f;
}

void kzColourWritesOn() {
    kzSetDrawModeOpaque();
    // Reads the mask and sets its low three bits, so the higher bits keep their value.
    kzRenderStateSet(20, kzRenderStateGet(20) | 7);
}

void kzFrameReset() {
    // Flips between the two configured values; anything that is not the alternate goes to the
    // alternate, so the first call after kzInitRenderer selects it.
    KzFrameSelect = (KzFrameSelect == KzRendererSettings.frameSelectAlt) ? KzRendererSettings.frameSelectFirst
                                                                         : KzRendererSettings.frameSelectAlt;
}
