// The shock ring that spreads from a platform the golem struck: a wave and a spinning ring whose
// growing collision hurts the player for 54 frames (see golem.h).
#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/BossGolem/golem.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_glow.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/datalib.h"
#include "src/play_counters.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Exec grows, fades and spins two effects from one frame counter, and Display draws what it left
// here. The wave starts at once and the ring at frame 10, each adding a growth value to its scale
// that shrinks by 5 percent a frame, so both spread fast and then settle. ShockRingCreate sets the
// starting values and attaches the one collision shape that Exec widens together with the ring.
struct ShockRing {
    f32 waveGrowth, ringGrowth;
    f32 waveAlpha, ringAlpha;
    KZS_VECTOR waveScale, ringScale;
    s32 spin, spinSpeed;
    s32 frame;
};
// The struct is laid over the task's work64 block, so its size is pinned: four floats, two vectors
// of 12 bytes and three integers make 52.
static_assert(sizeof(ShockRing) == 52);

ShockRing* RingOf(Task* t) {
    return reinterpret_cast<ShockRing*>(t->work64);
}

void Exec(Task* task) {
    ShockRing* r = RingOf(task);
    TaskData1* d = task->data1;
    if (!r || !d) return;
    // Growth is added before it decays: the first step adds 2.1 / 50 = 0.042 to x and z, the
    // second 1.995 / 50. Height grows at a quarter of that rate.
    r->waveScale.x += r->waveGrowth / 50.0f;
    r->waveScale.z += r->waveGrowth / 50.0f;
    r->waveScale.y += r->waveGrowth / 200.0f;
    r->waveGrowth *= 0.95f;
    // 409.6 units a frame reach a quarter turn at frame 40, where the cosine is zero. Display
    // stops drawing the wave there, before the value turns negative.
    r->waveAlpha = kzCos((KZS_ANGLE)((f32)r->frame * 409.6f));
    if (r->frame >= 10) {
        r->ringScale.x += r->ringGrowth / 42.0f;
        r->ringScale.z += r->ringGrowth / 42.0f;
        r->ringScale.y += r->ringGrowth / 200.0f;
        r->spin += r->spinSpeed;
        // The cast drops the fraction, so the spin speed runs 512, 486, 461 and so on.
        r->spinSpeed = (s32)((f32)r->spinSpeed * 0.95f);
        // The fade counts from the ring's own start; 43 frames at 381.02 come to almost exactly a
        // quarter turn, so it ends near zero at frame 53, the last one.
        r->ringAlpha = kzCos((KZS_ANGLE)((f32)(r->frame - 10) * 381.02f));
        if (d->colli) {
            // The shape takes the whole growth, not the divided one the scale gets: from 15 it
            // reaches about 50.8 after the 44 steps from frame 10 to 53. The radius is worked out
            // again because the shape has changed.
            d->colli->shapes[0].a += r->ringGrowth;
            ColliCalcRadius(task);
        }
        r->ringGrowth *= 0.95f;
    }
    // The shape is enlisted anew by each of the first 53 calls. The 54th installs TaskRelease as
    // the exec instead.
    if (++r->frame < 54)
        ColliEnlist(task);
    else
        task->exec = TaskRelease;
}

// In both conditions the matrix push comes last, so it happens only when the drawing will go ahead
// and reach the matching pop.
void Display(Task* task) {
    const ShockRing* r = RingOf(task);
    const TaskData1* d = task->data1;
    if (!r || !d) return;
    const KZS_CHUNK_MODEL* wave = GolemShockModels.wave;
    // The wave and the ring draw only with their own lists' textures.
    if (r->frame < 40 && wave && DataTextureListHolds(GolemShockModels.waveTex, "ShockRingDisplay") &&
        kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        ConstMaterialColour = {r->waveAlpha, 1.0f, 1.0f, 1.0f};
        DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
        AdditiveBlendBegin();
        kzSetTextureList(GolemShockModels.waveTex);
        DrawModelScaled(&r->waveScale, const_cast<KZS_CHUNK_MODEL*>(wave));
        AdditiveBlendEnd();
        DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        kzPopMatrix();
    }
    const GolemShockModelSet& m = GolemShockModels;
    // Past 10 rather than from 10 on, so that Exec has already taken the ring's first step.
    if (r->frame > 10 && m.ring && DataTextureListHolds(m.ringTex, "ShockRingDisplay") && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y + 20.0f, d->pos.z);
        kzRotateY(kzMatrixStack.current, r->spin);
        ConstMaterialColour = {r->ringAlpha, 1.0f, 1.0f, 1.0f};
        DrawCtrlSet(DRAWCTRL_CONST_MATERIAL);
        AdditiveBlendBegin();
        kzSetTextureList(m.ringTex);
        DrawShapeMotionScaled(m.ring, &r->ringScale, m.ringShape, m.ringMotion,
                              (f32)ClockStep(GameFrameCount, 1, 60) * 0.11667f);
        AdditiveBlendEnd();
        DrawCtrlClear(DRAWCTRL_CONST_MATERIAL);
        kzPopMatrix();
    }
}
} // namespace

GolemShockModelSet GolemShockModels = {};

// The flag selects the E set of names for all six exports. The lookup caches are locals that start
// empty, so no result carries over from an earlier load.
void GolemShockModelsLoad(bool e) {
    GolemShockModelSet& m = GolemShockModels;
    m.wave = static_cast<KZS_CHUNK_MODEL*>(StageExportNamed(e ? "model_wave01_wave01_golem_E" : "model_wave01_wave01_golem"));
    // The lists bound by name to the arena's tables at their lookup.
    DataExportCache waveTex = {}, ringTex = {};
    m.waveTex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(
        &waveTex, e ? "texlist_wave01_boss_golemE" : "texlist_wave01_boss_golem", "golem shock ring"));
    // The ring's tree is posed and its root model's radius patched by hand at each draw: taken
    // only whole, its models where its nodes may lead.
    DataExportCache ring = {};
    m.ring = static_cast<KZS_OBJECT*>(DataExportOnce(&ring,
                                                     e ? "object_magic_ring03_magic_ring03_boss_golemE"
                                                       : "object_magic_ring03_magic_ring03_boss_golem",
                                                     "golem shock ring"));
    m.ringShape = static_cast<KZS_MOTION*>(StageExportNamed(e ? "shape_magic_ring03_boss_golemE" : "shape_magic_ring03_boss_golem"));
    m.ringMotion = static_cast<KZS_MOTION*>(StageExportNamed(e ? "motion_magic_ring03_boss_golemE" : "motion_magic_ring03_boss_golem"));
    m.ringTex = static_cast<KZS_TEXTURE_LIST*>(
        DataExportOnce(&ringTex, e ? "texlist_magic_ring03_boss_golemE" : "texlist_magic_ring03_boss_golem",
                       "golem shock ring"));
}

// Fields not named here take their defaults, and the result of ColliAttachOne is passed straight
// back.
s32 GolemShapeAttach(Task* t, u8 form, u32 attr, u8 state, f32 a, f32 b, s32 kind) {
    return ColliAttachOne(t, {.form = form, .state = state, .attr = attr, .a = a, .b = b}, kind);
}

// Returns null without a golem, its work or a free task. The platform is read once, here, so a
// later change of target does not move a ring already spreading.
Task* ShockRingCreate(Task* golem, s32 count) {
    const GolemWork* w = GolemWorkPtr;
    if (!golem || !w) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, Exec, golem);
    if (!t) return nullptr;
    t->disp = Display;
    t->dest = NullRoutine;
    ShockRing* r = RingOf(t);
    *r = {};
    r->waveGrowth = 2.1f;
    r->ringGrowth = 2.0f;
    r->waveAlpha = r->ringAlpha = 1.0f;
    r->waveScale = {0.6f, 0.6f, 0.6f};
    r->ringScale = {1.0f, 1.0f, 1.0f};
    r->spinSpeed = 512;
    TaskData1* d = t->data1;
    // 5461 is a twelfth of a turn. Platform 3 gives 16383, a quarter turn, which puts the ring at
    // about x 210, z 0.
    const KZS_ANGLE a = w->targetPlatform * 5461;
    d->ang[0] = d->ang[2] = 0;
    d->ang[1] = a;
    // Each further blow lands 15 lower, down to 170 from the third on.
    const f32 h = count == 0 ? 200.0f : count == 1 ? 185.0f : 170.0f;
    d->pos = {kzSin(a) * 210.0f, h, kzCos(a) * 210.0f};
    GolemShapeAttach(t, COLLI_FORM_CYLINDER, 0x400, 0x23, 15.0f, 10.0f, 4); // the hurting ring
    return t;
}
