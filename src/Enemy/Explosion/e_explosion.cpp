// Explosions: three shells grown and faded by a table per kind pair, dust rings at set ages, and
// the shells drawn from "E_EXPTEX".
#include "src/Enemy/Explosion/e_explosion.h"

#include "src/Enemy/enemy_parts.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_spark.h"
#include "src/datalib.h"
#include "src/uvanim.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// Runs an explosion as one task whose record holds the age and the sizes, growth rates and
// opacities of three shells. CreateExplosion fills the record and hooks up ExplosionExec and
// ExplosionDisp. The exec advances the shells through Grow, which also throws the dust, and the
// display reads the same record to scale and fade the models. A time stop freezes the exec while
// the display goes on drawing. Kinds come in pairs: kind / 2 picks the growth and dust rows, the
// full kind picks the lift.
const char kFile[] = "e_explosion";

// One shell's growth: initial size and rate, target rate and its step factor, alpha, the age
// after which it fades, and the fade per frame.
struct ShellGrowth {
    f32 size, rate, target, step, alpha;
    s16 fadeAfter;
    f32 fade;
};
// Growth of two neighbouring kinds: kinds 4 and 5 both use row 2 and differ just in their kLift
// entry.
struct KindClass {
    s16 endAge;
    ShellGrowth shells[EXPLOSION_SHELLS];
};
const KindClass kClasses[5] = {
    {180,
     {{1.5f, 0.5f, 0.05f, 0.012f, 0.7f, 10, 0.05f},
      {0.0f, 0.5f, 0.024f, 0.01f, 0.7f, 30, 0.01f},
      {1.0f, 0.4f, 0.04f, 0.003f, 0.7f, 0, 0.02f}}},
    {180,
     {{1.5f, 0.6f, 0.05f, 0.012f, 0.7f, 12, 0.05f},
      {0.0f, 0.6f, 0.04f, 0.0025f, 0.7f, 30, 0.007f},
      {1.0f, 0.5f, 0.05f, 0.003f, 0.7f, 0, 0.014f}}},
    {60,
     {{0.5f, 0.3f, 0.02f, 0.015f, 0.7f, 5, 0.1f},
      {0.0f, 0.2f, 0.02f, 0.012f, 0.6f, 20, 0.022f},
      {0.4f, 0.25f, 0.015f, 0.01f, 0.7f, 0, 0.035f}}},
    {60,
     {{1.0f, 0.4f, 0.04f, 0.01f, 0.7f, 5, 0.1f},
      {0.65f, 0.28f, 0.025f, 0.004f, 0.6f, 20, 0.022f},
      {0.5f, 0.25f, 0.015f, 0.01f, 0.7f, 0, 0.035f}}},
    {45,
     {{0.5f, 0.3f, 0.02f, 0.015f, 0.7f, 5, 0.1f},
      {0.0f, 0.1f, 0.015f, 0.005f, 0.5f, 20, 0.025f},
      {0.4f, 0.25f, 0.015f, 0.01f, 0.7f, 0, 0.035f}}},
};

// A ring of dust thrown at an age: base y velocity, radius, speed, count.
struct DustAt {
    s16 age;
    f32 y, radius, speed;
    s32 count;
};
// A ring's age must not exceed the endAge of its class, because Grow runs for the last time at
// that age.
const DustAt kDust0[] = {{10, 0.15f, 10, 8, 3}, {30, 0.2f, 13, 10, 4}, {50, 0.25f, 14, 12, 5}};
const DustAt kDust1[] = {
    {10, 0.15f, 11, 10, 3}, {30, 0.2f, 15, 12, 4}, {50, 0.25f, 18, 14, 5}, {70, 0.3f, 20, 15, 7}};
const DustAt kDust2[] = {{6, 0.1f, 3, 3.5f, 3}, {30, 0.15f, 4, 5, 4}};
const DustAt kDust3[] = {{30, 0.2f, 14, 5.5f, 9}};
struct DustList {
    const DustAt* rings;
    s32 count;
};
// Rows follow kClasses, and a count must match the length of its array. The count of 0 in the last
// row keeps Grow from reading the null pointer.
const DustList kDust[5] = {{kDust0, 3}, {kDust1, 4}, {kDust2, 2}, {kDust3, 1}, {nullptr, 0}};

// Height of shells 0 and 1 above the centre, by kind.
const f32 kLift[EXPLOSION_KIND_COUNT] = {10.0f, 0.0f, 10.0f, 0.0f, 3.0f, 0.0f, 5.0f, 0.0f, 3.0f, 0.0f};

KZS_TEXTURE_NAME g_texNames[8];

ExplosionWork* WorkOf(Task* task) {
    return task ? reinterpret_cast<ExplosionWork*>(task->work16) : nullptr;
}

void Grow(ExplosionWork* w) {
    const KindClass& c = kClasses[w->kind / 2];
    for (s32 i = 0; i < EXPLOSION_SHELLS; i++) {
        const ShellGrowth& g = c.shells[i];
        // The table's starting values replace what CreateExplosion put in the record, so the first
        // step must run at age 0.
        if (w->age == 0) {
            w->size[i] = g.size;
            w->rate[i] = g.rate;
            w->alpha[i] = g.alpha;
        }
        // The step handed to FloatApproach grows with age: for a step of 0.012 it is 0 at age 0
        // and 0.12 at age 10.
        w->rate[i] = FloatApproach(w->rate[i], g.target, (f32)w->age * g.step);
        w->size[i] += w->rate[i];
        // A shell starting at 0.7 with fadeAfter 10 and fade 0.05 loses opacity from age 11 and
        // reaches about 0 after 14 steps, at age 24. Alpha then runs on below 0, which the display
        // treats as not drawn.
        if (w->age > g.fadeAfter) w->alpha[i] -= g.fade;
    }
    const DustList& dust = kDust[w->kind / 2];
    for (s32 i = 0; i < dust.count; i++) {
        const DustAt& d = dust.rings[i];
        // The exact match throws a ring once, since Grow sees each age a single time.
        if (d.age != w->age) continue;
        const KZS_VECTOR base = {0.0f, d.y, 0.0f};
        DustRingF(&w->pos, &base, d.radius, d.speed, d.count);
    }
}
} // namespace

KZS_TEXTURE_LIST ExplosionTexList = {g_texNames, 8};
Task* ExplosionTexHolder = nullptr;
namespace {
DataExportCache g_shells[EXPLOSION_SHELLS] = {};
const char* const kShellNames[EXPLOSION_SHELLS] = {"object_explosion_core", "object_explosion_ring",
                                                   "object_explosion_glow"};
} // namespace

KZS_CHUNK_MODEL* ExplosionShellModel(s32 i) {
    if (i < 0 || i >= EXPLOSION_SHELLS) return nullptr;
    const KZS_OBJECT* o = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_shells[i], kShellNames[i], "explosion"));
    return o ? static_cast<KZS_CHUNK_MODEL*>(o->model) : nullptr;
}

KZS_CHUNK_MODEL* ExplosionSphereModel() {
    return ExplosionShellModel(0);
}

void ExplosionUvApply(KZS_CHUNK_MODEL* model, u32 time) {
    static DataExportCache cache = {};
    if (!model) return;
    if (const auto* uv = static_cast<const UvAnim*>(DataExportOnce(&cache, "explosion_uvcinfo", "explosion")))
        UvAnimApply(uv, model, time);
}

void ExplosionTexLoad() {
    EnemyTexLoad(&ExplosionTexHolder, "E_EXPTEX", &ExplosionTexList);
}

Task* CreateExplosion(const KZS_VECTOR* position, s32 kind) {
    if (kind < 0 || kind >= EXPLOSION_KIND_COUNT || !position) {
        GameLogWarn("explosion: kind %d is not one of 0-9; nothing made", (int)kind);
        return nullptr;
    }
    Task* task = EnemyLinkedTaskNew(ExplosionExec, "exec", sizeof(ExplosionWork), kFile);
    if (!task) return nullptr;
    auto* w = reinterpret_cast<ExplosionWork*>(task->work16);
    task->disp = ExplosionDisp;
    task->dest = NullRoutine;
    w->kind = (u8)kind;
    w->pos = *position;
    // With size 0 the display skips the core until the first exec step has run Grow.
    w->size[0] = 0.0f;
    w->rate[0] = 0.34f;
    w->alpha[0] = 1.0f;
    ExplosionTexLoad();
    return task;
}

void ExplosionExec(Task* task) {
    ExplosionWork* w = WorkOf(task);
    if (!w || TimeStopMask) return;
    // The record stays valid for one more call after the last growth step; the task is retired
    // here, not in the step that sets done.
    if (w->done) {
        TaskRetire(task);
        w->age++;
        return;
    }
    // Grow must see the age before it is counted up. With an endAge of 180 it runs for ages 0 to
    // 180, 181 times in all, and then done is set.
    Grow(w);
    w->age++;
    // The step that takes the age past the class's end age is the last one.
    if (w->age > kClasses[w->kind / 2].endAge) w->done = 1;
}

void ExplosionDisp(Task* task) {
    ExplosionWork* w = WorkOf(task);
    if (!w || !EnemyTexReady(&ExplosionTexList)) return;
    // Flags and constant colour are global to drawing, so both are kept here and put back on the
    // way out.
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    // The shells' fade is the constant colour's alpha, which replaces their material colours.
    DrawCtrlFlags = (flags & ~(0x204u | DRAWCTRL_ADD_MATERIAL)) | DRAWCTRL_CONST_MATERIAL;
    kzSetTextureList(&ExplosionTexList);
    if (!kzPushMatrix()) {
        DrawCtrlFlags = flags;
        return;
    }
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, w->pos.x, w->pos.y, w->pos.z);
    // The model set's UV animation at the explosion's age, on each of its shells.
    for (s32 i = 0; i < EXPLOSION_SHELLS; i++)
        ExplosionUvApply(ExplosionShellModel(i), (u32)w->age);
    for (s32 i = 0; i < EXPLOSION_SHELLS; i++) {
        // Covers shells that have not grown yet, such as a ring starting at 0, and shells that
        // have faded out.
        if (!(w->size[i] > 0.0f && w->alpha[i] > 0.0f)) continue;
        ConstMaterialColour = {w->alpha[i], 1.0f, 1.0f, 1.0f};
        // Leaving the loop rather than the function still reaches the outer pop and the restoring
        // of the global state.
        if (!kzPushMatrix()) break;
        m = kzMatrixStack.current;
        // The glow stays at the centre; the core and ring rise by kLift, for example 10 units for
        // kind 0 and none for kind 1.
        if (i < 2) kzTranslate(m, 0.0f, kLift[w->kind], 0.0f);
        // Tilts the ring by a sixteenth of a turn, 22.5 degrees.
        if (i == 1) kzRotateX(m, -4096);
        if (KZS_CHUNK_MODEL* shell = ExplosionShellModel(i)) DrawModelUniform(shell, w->size[i]);
        kzPopMatrix();
    }
    kzPopMatrix();
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
}
