// Warp-hole vortex "WpHoleExec" and the rising motes.
#include "src/OBJECT/ef_wphole.h"
#include "src/OBJECT/common_textures.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/comobj.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/texture.h"

namespace {
// Runs a vortex of points around a centre and, separately, single drifting motes. WpHoleStart
// allocates the point arrays, launches the points and hooks up the task's routines. Each
// WpHoleExec moves the points by one fixed matrix and relaunches those whose life has run out;
// WpHoleDisplay draws them and the centre glow. The task's slots carry the settings between these
// calls: work16 the work block, work56 the radius, work64 the point size and userWord the glow.
// WpHoleDestroy frees the arrays and clears the owner's pointer.
const char kFile[] = "ef_wphole";
KZS_TEXTURE_NAME g_moteNames[1] = {{"sikake_37_32", 0, nullptr}};
KZS_TEXTURE_NAME g_glowNames[1] = {{"sikake_33_128", 0, nullptr}};
KZS_TEXTURE_LIST g_moteList = {g_moteNames, 1};
KZS_TEXTURE_LIST g_glowList = {g_glowNames, 1};

WpHoleWork* WorkOf(const Task* t) {
    return SlotAs<WpHoleWork*>(t->work16);
}
f32 Radius(const Task* t) {
    return SlotAs<f32>(t->work56);
}
f32 PointSize(const Task* t) {
    return SlotAs<f32>(t->work64);
}
f32 Glow(const Task* t) {
    return SlotAs<f32>(t->userWord);
}

// The step of one frame: turned about z, x and y and scaled toward or away from the centre.
void StepMatrix(KZS_MATRIX* m, s32 kind) {
    *m = ComObjIdentity;
    // Kind 1 turns by the opposite angles and grows by 1.0416667, which is 1 / 0.96, so it gains
    // distance at the rate kind 0 loses it. WpHoleLaunch relies on the same 0.96 for its lives.
    const s32 sign = kind ? -1 : 1;
    kzRotateZ(m, 345 * sign);
    kzRotateX(m, 91 * sign);
    kzRotateY(m, -182 * sign);
    const f32 k = kind ? 1.0416667f : 0.96f;
    for (s32 i = 0; i < 12; i++)
        if (i % 4 != 3) m->m[i] *= k;
}

// Also takes a half-built block, which WpHoleStart passes when one of the arrays could not be
// allocated. The arrays go first, as their pointers live in the block.
void FreeWork(WpHoleWork* w) {
    if (!w) return;
    if (w->points) MemFreeG(w->points, kFile, 139);
    if (w->life) MemFreeG(w->life, kFile, 140);
    MemFreeG(w, kFile, 142);
}
} // namespace

ParticleKind WarpMoteKind = ParticleKindMake(1, &g_moteList, 1, 0.0f, 0.975f, 0.0018f, -0.002f, WarpMoteMove);

u16 WpHoleLaunch(KZS_VECTOR* point, u16* life, f32 radius, s32 flags) {
    const f32 b = 0.07f * radius;
    const f32 u = EffectRandom();
    // Bit 1 of flags spreads the start over the whole depth; without it the point starts in the
    // outer fifth. Adding b keeps r from falling below the inner radius.
    const f32 r = b + radius * ((flags & 2) ? u : 0.8f + 0.2f * u);
    KZS_MATRIX m = ComObjIdentity;
    kzRotateZ(&m, kzFloatToInt(EffectRandom() * 65536.0f));
    kzRotateX(&m, kzFloatToInt(EffectRandom() * 65536.0f));
    const KZS_VECTOR up = {0.0f, r, 0.0f};
    kzCalcPoint(&m, point, &up, 1);
    // The number of 0.96 steps between r and b. With radius 10 and u 0.5 on the outer shell, b is
    // 0.7 and r 9.7, which gives 64.4 and so 64 frames. When r equals b the result is 0 and is
    // raised to 1; the upper limit keeps it within a u16.
    f32 frames = std::log(b / r) / std::log(0.96f);
    if (!(frames >= 1.0f)) frames = 1.0f;
    if (frames > 65000.0f) frames = 65000.0f;
    *life = (u16)frames;
    // Bit 0 is the outward kind: the point keeps its direction but starts at the inner radius b,
    // and reaches about r in the same number of frames.
    if (flags & 1) {
        const f32 k = b / r;
        *point = {point->x * k, point->y * k, point->z * k};
    }
    return *life;
}

Task* WpHoleStart(s32 kind, const KZS_VECTOR* centre, f32 radius, f32 pointSize, Task** ownerSlot) {
    //! A radius of 0 would launch every point at 0 / 0: such a vortex is refused.
    if (!centre || !(radius > 0.0f)) return nullptr;
    Task* t = TaskNewLinked(3, WpHoleExec, "WpHoleExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = *centre;
    if (SetObjectCullFar(t, 168100.0f)) return nullptr;
    WpHoleWork* w = static_cast<WpHoleWork*>(MemCallocG(1, sizeof(WpHoleWork), kFile, 126));
    if (w) {
        w->points = static_cast<KZS_VECTOR*>(MemCallocG(WPHOLE_POINTS, sizeof(KZS_VECTOR), kFile, 126));
        w->life = static_cast<u16*>(MemCallocG(WPHOLE_POINTS, sizeof(u16), kFile, 126));
    }
    if (!w || !w->points || !w->life) {
        // The dest routine is not set until the end of this function, so the block is freed by
        // hand here.
        FreeWork(w);
        TaskRelease(t);
        return nullptr;
    }
    // Kind becomes bit 0 of the launch flags and a u8 action, so it must be exactly 0 or 1; a kind
    // of 2 would otherwise alter the other flag bit.
    kind = kind ? 1 : 0;
    t->data1->action = (u8)kind;
    SlotSet(t->work16, w);
    SlotSet(t->work56, radius);
    SlotSet(t->work64, pointSize);
    SlotSet(t->userWord, 0.0f);
    w->count = WPHOLE_POINTS;
    // Adding 2 scatters the first points over all depths, so their lives end at different times.
    // Later launches in WpHoleExec leave that bit out.
    for (s32 i = 0; i < WPHOLE_POINTS; i++)
        WpHoleLaunch(&w->points[i], &w->life[i], radius, kind + 2);
    // The slot is read again in WpHoleDestroy, so it must stay valid for as long as the task
    // lives.
    w->ownerSlot = ownerSlot;
    if (ownerSlot) *ownerSlot = t;
    t->disp = WpHoleDisplay;
    t->dest = WpHoleDestroy;
    return t;
}

void WpHoleExec(Task* task) {
    if (SetObjectCullFar(task, 168100.0f)) return;
    WpHoleWork* w = WorkOf(task);
    if (!w) return;
    KZS_MATRIX m;
    StepMatrix(&m, task->data1->action);
    for (s32 i = 0; i < w->count; i++) {
        kzCalcPoint(&m, &w->points[i], &w->points[i], 1);
        // Life is tested before it is counted down, so a point launched with life 64 takes 64
        // steps and is replaced on the 65th call.
        if (w->life[i] == 0)
            WpHoleLaunch(&w->points[i], &w->life[i], Radius(task), task->data1->action);
        else
            w->life[i]--;
    }
}

void WpHoleDisplay(Task* task) {
    WpHoleWork* w = WorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !kzPushMatrix()) return;
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    KzFogEnable = 0;
    kzUpdateFog();
    KZS_MATRIX* top = kzMatrixStack.current;
    kzTranslate(top, d->pos.x, d->pos.y, d->pos.z);
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    // The swirl turns with the camera's yaw, so it shows the same side from whichever direction it
    // is viewed.
    const KZS_ANGLE yaw = CameraScreens[screen].view.ang[1];
    if (yaw) kzRotateY(top, yaw);
    // Adding light: source alpha, destination one; put back after the glow.
    KzTexState* ts = kzCurrentTexState;
    const u32 blend = ts ? ts->attribute : 0;
    if (ts) ts->attribute = (blend & 0x03FFFFFFu) | (4u << KZATTR_SRC_SHIFT) | (1u << KZATTR_DST_SHIFT);
    if (TexListSetIfLoaded(&g_moteList)) {
        kzSetTexture(0);
        const f32 s = PointSize(task);
        SpriteDrawBegin(1);
        // Each point is drawn twice: smaller and darker where it stands, then at full size one
        // StepMatrix further on, where the next frame will take it. The dim copy reads as a short
        // trail.
        BillboardDrawList(w->points, w->count, 0.0f, 0.75f * s * 0.5f, 0.75f * s * 0.5f, 0xFFDFDFDFu);
        KZS_MATRIX step;
        StepMatrix(&step, d->action);
        kzMultiplyMatrix(top, top, &step);
        SpriteDrawBegin(1);
        BillboardDrawList(w->points, w->count, 0.0f, s * 0.5f, s * 0.5f, 0xFFFFFFFFu);
    }
    // The glow is placed by d->pos itself, so the translation to the centre has to be off the
    // stack first.
    kzPopMatrix();
    const f32 g = Glow(task);
    if (g > 0.01f && TexListSetIfLoaded(&g_glowList)) {

        const s32 dir = d->index ? -1 : 1;
        // The two glow sprites turn against each other, one round in about 85 frames and the other
        // in about 111.
        const KZS_ANGLE a1 = GameFrameCount * 768 * dir, a2 = GameFrameCount * -592 * dir;
        f32 alpha1 = std::round(g * 255.0f);
        alpha1 = alpha1 > 255.0f ? 255.0f : alpha1;
        // The second sprite pulses between 70 and 100 percent of the glow, once every 128 frames.
        // Both alphas are capped at 255, since a larger value would lose its top bits in the
        // shift.
        f32 alpha2 = std::round((1.0f - 0.3f * std::fabs(kzSin(GameFrameCount * 256))) * g * 255.0f);
        alpha2 = alpha2 > 255.0f ? 255.0f : alpha2;
        BillboardDrawIndexed(0, &d->pos, g * 5.0f, g * 5.0f, a1, ((u32)alpha1 << 24) | 0xFFFFFFu, 1, 0.0f);
        BillboardDrawIndexed(0, &d->pos, g * 5.0f, g * 5.0f, a2, ((u32)alpha2 << 24) | 0xFFFFFFu, 0x11, 0.0f);
    }
    if (ts) ts->attribute = blend;
    KzFogEnable = fog;
    kzUpdateFog();
}

void WpHoleDestroy(Task* task) {
    WpHoleWork* w = WorkOf(task);
    // An owner that has since stored another task in the slot keeps it.
    if (w && w->ownerSlot && *w->ownerSlot == task) *w->ownerSlot = nullptr;
    FreeWork(w);
    // With work16 null, WorkOf gives null and the exec and display routines return early.
    task->work16 = nullptr;
    task->work56 = nullptr;
    task->work64 = nullptr;
}

void WpHoleGlowSet(Task* task, f32 glow) {
    if (task) SlotSet(task->userWord, glow);
}

Particle* WarpMoteSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 size) {
    Particle* p = EffectSpawn(&WarpMoteKind, position, velocity, size, {0.0f, 1.5f, 0.0f, false, 0.0f}, 0.0f);
    if (!p) return nullptr;
    p->angle = EffectDegrees(EffectRandom() * 360.0f);
    p->user[0] = (u32)(EffectDegrees(90.0f) + EffectDegrees(EffectRandom() * 20.0f));
    return p;
}

s32 WarpMoteMove(ParticleKind* kind, Particle* p) {
    const ParticleMotion m = ParticleMotionOf(kind);
    p->angle += (s32)p->user[4];
    p->size += m.growth;
    KZS_VECTOR v = ParticleVelocity(p);
    p->pos = {p->pos.x + v.x, p->pos.y + v.y, p->pos.z + v.z};
    // About 3 steps in 100 nudge the mote sideways by up to 0.1 on each axis; the position has
    // already moved, so it shows on the next step.
    if (EffectRandom() < 0.03f) {
        v.x += EffectRandom() * 0.2f - 0.1f;
        v.z += EffectRandom() * 0.2f - 0.1f;
    }
    v = {v.x * m.drag, v.y * m.drag + m.rise, v.z * m.drag};
    ParticleVelocitySet(p, &v);
    u32 alpha = p->colour >> 24;
    // Testing before subtracting keeps the unsigned alpha from wrapping. From 255 the mote lasts
    // 123 steps, down to 9, unless its size drops below 0 sooner.
    if (alpha >= 10 && p->size >= 0.0f) alpha -= 2;
    p->colour = (p->colour & 0x00FFFFFFu) | (alpha << 24);
    return alpha >= 10 && p->size >= 0.0f;
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonWarpHoleTextureLists[] = {&g_moteList, &g_glowList, nullptr};
