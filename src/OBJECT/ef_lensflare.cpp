// Lens flare: the ghost table, the registered sources and the flare's sprites.
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stage_session.h"

// Draws lens flares for light-source tasks. LensFlareCreate hooks a task up and, when its flag bit
// is set, enters it in the shared source table; the display hook lets a registered source draw
// only while no other registered one is nearer to the current camera. LensFlareDraw takes the view
// cosine and the projected screen point, has LensFlareElements work out the sprites, and draws
// them with the fog off. The destroy hook empties the table entry, because the nearest test reads
// the tasks through it. ModModMatrix is independent of the flare.
Task* LensFlareSources[LENSFLARE_SOURCE_MAX] = {};

namespace {
// t places the ghost on the line from the source (0) through the screen centre (1) and beyond.
// loss is the share of size lost as the brightness k falls to 0: 1.0 shrinks the ghost to nothing,
// while -0.3 makes it 1.3 times as large.
struct Ghost {
    s32 texture;
    f32 t, size, loss, alpha, depth;
};
const Ghost kGhosts[LENSFLARE_GHOSTS] = {
    {1, 0.1f, 0.8f, 0.0f, 0.7f, -1.0f},  {2, 0.4f, 0.6f, 0.5f, 0.7f, -1.1f},
    {3, 0.6f, 0.8f, 0.6f, 0.7f, -1.2f},  {1, 0.8f, 1.2f, 0.6f, 0.4f, -1.3f},
    {3, 1.0f, 1.2f, -0.3f, 0.7f, -1.4f}, {4, 1.2f, 0.7f, 1.0f, 0.7f, -1.5f},
    {2, 1.4f, 1.7f, 0.0f, 0.7f, -1.6f},  {5, 1.5f, 0.6f, 1.0f, 0.7f, -1.7f},
    {6, 1.8f, 1.5f, 0.0f, 0.7f, -1.8f},  {2, 0.0f, 4.0f, 2.0f, 0.4f, -1.9f}};

KZS_TEXTURE_NAME g_names[8] = {{"lens01", 0, nullptr}, {"lens02", 0, nullptr},  {"lens03", 0, nullptr},
                               {"lens04", 0, nullptr}, {"lens05", 0, nullptr},  {"lens06", 0, nullptr},
                               {"lens07", 0, nullptr}, {"panlight", 0, nullptr}};
KZS_TEXTURE_LIST g_list = {g_names, 8};
// One 64 x 64 frame per texture of the list, centred.
const KZS_SPRITE_FRAME kFrames[8] = {
    {64, 64, 32, 32, 0, 0, 255, 255, 0, 0}, {64, 64, 32, 32, 0, 0, 255, 255, 1, 0},
    {64, 64, 32, 32, 0, 0, 255, 255, 2, 0}, {64, 64, 32, 32, 0, 0, 255, 255, 3, 0},
    {64, 64, 32, 32, 0, 0, 255, 255, 4, 0}, {64, 64, 32, 32, 0, 0, 255, 255, 5, 0},
    {64, 64, 32, 32, 0, 0, 255, 255, 6, 0}, {64, 64, 32, 32, 0, 0, 255, 255, 7, 0}};

bool Registered(const Task* task) {
    for (const Task* t : LensFlareSources)
        if (t == task) return true;
    return false;
}

// Falls back to screen 0 for an index out of range; the entry may be null, so callers test the
// result.
const CameraView* View() {
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    return CameraViewPtr[screen];
}

// Left squared, as only the order of distances matters.
f32 DistSq(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

void LensFlareCreate(Task* task) {
    task->exec = NullRoutine;
    task->dest = LensFlareDestroy;
    task->disp5 = LensFlareDisplay;
    // Bit 0 of ang[0] asks for registration. When all entries are taken the task stays
    // unregistered, so it draws without the nearest-source test.
    if (!(task->data1->ang[0] & 1)) return;
    for (Task*& t : LensFlareSources) {
        if (!t) {
            t = task;
            return;
        }
    }
}

void LensFlareDestroy(Task* task) {
    for (Task*& t : LensFlareSources)
        if (t == task) t = nullptr;
}

bool LensFlareDrawsHere(const Task* task) {
    return !Registered(task) || LensFlareNearest(task);
}

bool LensFlareNearest(const Task* task) {
    const CameraView* v = View();
    if (!v) return true;
    const f32 own = DistSq(task->data1->pos, v->pos);
    for (const Task* t : LensFlareSources)
        if (t && t != task && t->data1 && DistSq(t->data1->pos, v->pos) < own) return false;
    return true;
}

void LensFlareDisplay(Task* task) {
    if (LensFlareDrawsHere(task)) LensFlareDraw(&task->data1->pos);
}

s32 LensFlareElements(f32 c, f32 sx, f32 sy, bool split, s32 screen,
                      LensFlareElement out[LENSFLARE_ELEMENTS]) {
    if (c <= 0.0f) return 0;
    s32 n = 0;
    if (c > 0.99f) {
        // The glare enters at a quarter of its strength: c = 0.99 gives g = 0.25 (size 5, alpha
        // 0.225), c = 1 gives g = 1 (size 20, alpha 0.9).
        const f32 g = (c - 0.98f) * 50.0f * ((c - 0.98f) * 50.0f);
        out[n++] = {7, sx, sy, 20.0f * g, 0.9f * g, -12.0f};
    }
    f32 k = 0.0f;
    if (c > 0.6f) {
        // The fourth power keeps ghosts faint until the source nears the centre: c = 0.8 gives k =
        // 0.13, c = 0.93 about 1, and c = 1 gives 2.07, so k is not limited to 1.
        const f32 b = (c - 0.6f) * 3.0f;
        k = b * b * b * b;
    }
    out[n++] = {0, sx, sy, 1.0f, 1.0f, -13.0f};
    for (const Ghost& gh : kGhosts) {
        // A loss of 2.0 turns the size negative while k is below 0.5, hence the clamp to 0.
        f32 size = gh.size * (1.0f - gh.loss * (1.0f - k));
        if (size < 0.0f) size = 0.0f;
        // With sx = 120 and t = 1.8 the ghost lands at 120 + 1.8 * 200 = 480, across the centre
        // from the source.
        out[n++] = {gh.texture,   sx + gh.t * (320.0f - sx), sy + gh.t * (240.0f - sy), size,
                    gh.alpha * k, gh.depth - 10.0f};
    }
    if (split)
        for (s32 i = 0; i < n; i++) {
            // In split screen x and size double and screen 1 starts at 640: x = 160 becomes 320 or
            // 960. y stays as it is.
            out[i].x = out[i].x * 2.0f + (screen == 1 ? 640.0f : 0.0f);
            out[i].size *= 2.0f;
        }
    return n;
}

f32 LensFlareViewCosine(const CameraView* v, const KZS_VECTOR* point) {
    if (!v || !point) return 0.0f;
    KZS_VECTOR d = {point->x - v->pos.x, point->y - v->pos.y, point->z - v->pos.z};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(len > 0.0f)) return 0.0f;
    d = {d.x / len, d.y / len, d.z / len};
    // The matrix turns about y, then about x: the eye's ahead is pitched first and then turned
    // to its heading, as the camera makes its direction from the same two angles.
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, (KZS_ANGLE)v->ang[1]);
    kzRotateX(&m, (KZS_ANGLE)v->ang[0]);
    const KZS_VECTOR ahead = {0.0f, 0.0f, -1.0f};
    KZS_VECTOR view;
    kzCalcPoint(&m, &view, &ahead, 1);
    return view.x * d.x + view.y * d.y + view.z * d.z;
}

void LensFlareDraw(const KZS_VECTOR* point) {
    const CameraView* v = View();
    if (!point || !v) return;
    const f32 c = LensFlareViewCosine(v, point);
    KZS_VECTOR screen = {320.0f, 240.0f, 0.0f};
    // A cosine of 0 or less means the source is beside or behind the eye, where a projected point
    // would be meaningless.
    if (c <= 0.0f || !WorldToScreen(point, &screen)) return;
    LensFlareElement e[LENSFLARE_ELEMENTS];
    const s32 n = LensFlareElements(c, screen.x, screen.y, SplitScreen != 0, CameraCurScreen, e);
    const u8 fog = KzFogEnable;
    // Each change of KzFogEnable is followed by kzUpdateFog, both here and when the old value is
    // put back.
    KzFogEnable = 0;
    kzUpdateFog();
    const KzColourF saved = ConstMaterialColour;
    for (s32 i = 0; i < n; i++) {
        // Alpha comes first in the colour. The constant is shared with other draws, so it is
        // restored after the loop.
        ConstMaterialColour = {e[i].alpha, 1.0f, 1.0f, 1.0f};
        const KZS_SPRITE s = {{e[i].x, e[i].y, e[i].depth}, e[i].size, e[i].size, 0, &g_list, kFrames};
        kzDrawSprite2D(e[i].texture, &s, e[i].depth, SPRITE_BLEND_2D | SPRITE_TINT);
    }
    ConstMaterialColour = saved;
    KzFogEnable = fog;
    kzUpdateFog();
}

//! the stack is popped before the routine returns, as MODMOD's draw has always had it
void ModModMatrix(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    // A failed push returns before the pop below, which keeps the stack balanced.
    if (!d || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateX(m, (KZS_ANGLE)d->ang[0]);
    kzRotateY(m, (KZS_ANGLE)d->ang[1]);
    // The scale fields are offsets from 1, so zeros leave the size unchanged.
    kzScale(1.0f + d->scale.x, 1.0f + d->scale.y, 1.0f + d->scale.z);
    kzPopMatrix();
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonLensFlareTextureLists[] = {&g_list, nullptr};
