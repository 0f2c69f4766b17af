// Splashes and water ripples.
#include "src/OBJECT/ef_splash.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_loop.h"

u32 SplashColour = 0xFF404458u;
KZS_TEXTURE_LIST* SplashTexList = nullptr;
Task* (*RippleHook)(const KZS_VECTOR* centre, const KZS_VECTOR* growth, f32 startScale) = nullptr;

namespace {
// Phases of a ripple, kept in its task's action. The exec routine moves through them in this
// order, and the run after RIPPLE_DONE hands the task to TaskRelease.
enum : u8 { RIPPLE_GROWING = 0, RIPPLE_FADING = 1, RIPPLE_DONE = 2 };
const SeId kSplashSound = 28672;

// The ripple's three floats ride in the task's three record slots.
f32 Growth(const Task* t) {
    return SlotAs<f32>(t->work64);
}
// Width that ends the growing phase rather than a hard limit: the ring keeps widening by Growth
// while it fades.
f32 Largest(const Task* t) {
    return SlotAs<f32>(t->work56);
}
f32 Alpha(const Task* t) {
    return SlotAs<f32>(t->work16);
}

// Throws count droplets from the water surface straight above or below the player's position. They
// inherit 30% of the player's horizontal velocity, so the ring drifts along with a runner, and
// each ring starts one splash sound.
void Ring(const FootstepView& v, f32 surface, s32 count, f32 radius, f32 vy) {
    const KZS_VECTOR centre = {v.data1->pos.x, surface, v.data1->pos.z};
    const KZS_VECTOR base = {v.vel.x * 0.3f, vy, v.vel.z * 0.3f};
    SplashRing(&centre, &base, radius, 2.1f, count);
    SeStartAt(kSplashSound, &centre, nullptr, 0, 0);
}
} // namespace

void SplashTexLoad() {
    // Released first because the assignment below overwrites the only pointer to the old list.
    SplashTexRelease();
    const s16 n = StageNumber;
    const char* name = n == 18 ? "BSPLASHDL" : (n == 34 || n == 37 || n == 38 || n == 65) ? "BSPLASHLB1" : "BSPLASH";
    SplashTexList = TexArchiveLoadNew(name);
    if (!SplashTexList) GameLogWarn("splash: archive \"%s\" not loaded; splash columns and ripples not drawn", name);
}

void SplashTexRelease() {
    if (!SplashTexList) return;
    kzReleaseTextureList(SplashTexList);
    // The textures go before the list that names them. The pointer is then nulled, which makes a
    // second call do nothing and stops the draw routines from using the list.
    MEM_FREE(SplashTexList);
    SplashTexList = nullptr;
}

Task* SplashTaskCreate(s32 player) {
    // One colour is shared by all splash tasks, so the latest task made sets it for every player.
    SplashColour = StageNumber == 3 ? 0xFF182928u : StageNumber == 7 ? 0xFF404458u : 0xFF8080A0u;
    return FootstepTaskCreate(FOOTSTEP_SPLASH, player, "SplashExec", SplashExec, SplashFree);
}

void SplashExec(Task* task) {
    FootstepView v;
    if (!FootstepLook(task, &v)) return;
    TaskData1* d = task->data1;
    const PlayerWork* pw = PlayerWorkTbl[d->byte3];
    // Height of the water surface above the player's position; rings are thrown only while it is
    // under 3.
    const f32 depth = pw->probe.upperHeight - v.data1->pos.y;
    // Each ring sets the timer back to 0, and the next needs a count above 12 for a landing or
    // above 4 for a step, which keeps rings from piling up.
    const u16 counter = (u16)d->timer;
    if ((v.upperFlags & LAND_WATER_MASK) && depth < 3.0f) {
        const f32 surface = pw->probe.upperHeight;
        const bool onGround = v.data1->status & 1;
        const u8 a = v.data1->action;
        if (v.landed && counter > 12) {
            // A harder landing throws higher and wider, but only the rise is capped. A last
            // vertical speed of 2.0 gives 0.3, cut to 0.25, with a radius of 2.0 * 0.3 + 1.4 =
            // 2.0.
            f32 rise = v.lastAbsVy * 0.15f;
            if (rise > 0.25f) rise = 0.25f;
            Ring(v, surface, 12, v.lastAbsVy * 0.3f + 1.4f, rise);
            d->timer = 0;
        } else if (onGround && (a == 1 || a == 14 || a == 25 || a == 32) && v.speed >= 0.1f &&
                   (v.newCycle || v.passed15) && counter > 4) {
            // The random part is slight: the upward speed lies between 0.168 and 0.17.
            Ring(v, surface, 5, 1.4f, 0.15f + (9.0f + EffectRandom()) * 0.002f);
            d->timer = 0;
        } else if (onGround && (a == 12 || a == 27) && v.newCycle && counter > 4) {
            Ring(v, surface, 6, 1.4f, 0.1f);
            d->timer = 0;
        }
    }
    FootstepKeep(task, v);
}

void SplashFree(Task* task) {
    FootstepTaskForget(task, FOOTSTEP_SPLASH);
}

Task* WaterRippleCreate(const KZS_VECTOR* centre, const KZS_VECTOR* growth, f32 startScale) {
    if (!centre) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 3, WaterRippleInit, "ObjectWaterripple");
    if (!t) return nullptr;
    // growth->y is not read. The step must be above zero when startScale does not already exceed
    // growth->z, or the ripple never leaves its growing phase.
    SlotSet(t->work64, growth ? growth->x : 0.025f);
    SlotSet(t->work56, growth ? growth->z : 1.0f);
    SlotSet(t->work16, 0.5f);
    t->data1->pos = *centre;
    t->data1->scale = {startScale, 5.0f, 0.0f};
    t->dest = WaterRippleFree;
    return t;
}

// Runs once as the task's first routine, then puts WaterRippleExec in its own place, so widening
// starts on the following run.
void WaterRippleInit(Task* task) {
    task->data1->action = RIPPLE_GROWING;
    task->exec = WaterRippleExec;
    task->disp = WaterRippleDraw;
    task->dest = WaterRippleFree;
}

void WaterRippleExec(Task* task) {
    TaskData1* d = task->data1;
    switch (d->action) {
    case RIPPLE_GROWING:
        d->scale.x += Growth(task);
        if (d->scale.x > Largest(task)) {
            d->action = RIPPLE_FADING;
            SlotSet(task->work16, 0.5f);
        }
        break;
    case RIPPLE_FADING: {
        d->scale.x += Growth(task);
        // From 0.5 at 0.02 a run, the fade lasts about 25 runs.
        const f32 alpha = Alpha(task) - 0.02f;
        SlotSet(task->work16, alpha);
        if (alpha <= 0.0f) d->action = RIPPLE_DONE;
        break;
    }
    default:
        task->exec = TaskRelease;
        break;
    }
}

KZS_OBJECT* WaterRippleObject() {
    static DataExportCache cache = {};
    return static_cast<KZS_OBJECT*>(DataExportOnce(&cache, "object_waterripple", "water ripple"));
}

// The ring at its centre, widened to its scale, faded by its alpha through the added colour
// (darker water on stages 25 and 26).
void WaterRippleDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* ring = WaterRippleObject();
    // Drawn only with the splash archive's list (its load names a missing archive once).
    if (!d || !ring || !SplashTexList || !kzPushMatrix()) return;
    kzSetTextureList(SplashTexList);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    const f32 c = StageNumber == 25 ? 0.4f : StageNumber == 26 ? 0.3f : 1.0f;
    // The draw flags and constant colour are globals shared with other drawing, so both are saved
    // here and put back after the ring is drawn.
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    // The first component is added to the material's alpha, so a ripple alpha of 0.5 adds -0.5 and
    // one of 0 adds -1.
    ConstMaterialColour = {Alpha(task) - 1.0f, c, c, c};
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    kzScale(d->scale.x, 1.0f, d->scale.x);
    kzSetDrawMatrices();
    kzDrawObjectCallback(ring, kzChunkNodeDraw);
    kzPopMatrix();
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
}

void WaterRippleFree(Task* task) {
    // These slots hold float bits, not records, so they are wiped when the task ends.
    TaskWorkSlotsClear(task);
}

// Takes velocity before position, the reverse of EffectSpawn; both are pointers to the same type,
// so the compiler won't catch a swap.
Particle* SplashDropSpawn(const KZS_VECTOR* velocity, const KZS_VECTOR* position, f32 scale) {
    return EffectSpawn(&SplashDropKind, position, velocity, scale, {40.0f, 0.25f, 0.0f, false, 0.0f}, 0.0f);
}

// Reuses the scale fields: x is the width, y the opacity and z the motion frame. Opacity stays 1
// up to frame 4, loses 0.04 a run up to frame 6, then is squared and cut by a tenth each run:
// about 0.44, 0.17, 0.027, 0.0007. The column thus ends near frame 6.3.
void SplashColumnExec(Task* task) {
    TaskData1* d = task->data1;
    d->scale.z += 0.14f;
    if (d->scale.z >= 10.0f) {
        d->scale.z = 10.0f;
        task->exec = TaskRelease;
        return;
    }
    // Holds at 0 until frame 1, counts up to 7, then cycles through 4 to 7.
    if (d->scale.z >= 1.0f) d->timer = d->timer >= 7 ? 4 : d->timer + 1;
    if (d->scale.z > 6.0f)
        d->scale.y = 0.9f * d->scale.y * d->scale.y;
    else if (d->scale.z > 4.0f)
        d->scale.y -= 0.04f;
    if (d->scale.y <= 0.01f) task->exec = TaskRelease;
}

namespace {
DataExportCache g_splashShape, g_splashMotion;
}

void SplashColumnDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_OBJECT* shape = static_cast<KZS_OBJECT*>(DataExportOnce(&g_splashShape, "object_splash", "splash column"));
    const KZS_MOTION* motion =
        static_cast<const KZS_MOTION*>(DataExportOnce(&g_splashMotion, "motion_splash", "splash column"));
    if (!d || !shape || !motion || !SplashTexList) return;
    const u32 flags = DrawCtrlFlags;
    const KzColourF colour = ConstMaterialColour;
    // The opacity in scale.y takes effect only from timer 4; before that a fixed 0.3 is taken off
    // the alpha.
    ConstMaterialColour = d->timer >= 4 ? KzColourF{d->scale.y - 1.0f, 0.0f, 0.0f, 0.0f}
                                        : KzColourF{-0.3f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags |= DRAWCTRL_ADD_MATERIAL;
    kzSetTextureList(SplashTexList);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateByAngles(d->ang, 1); // y, x, z
        kzScale(d->scale.x, SlotAs<f32>(task->userWord), d->scale.x);
        // Timer 0 to 3 picks texture 0 and 4 to 7 picks texture 1. The model is shared by all
        // columns, so each sets its own number before drawing.
        if (shape->model) ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(shape->model), d->timer / 4);
        kzDrawMotion(motion, shape, d->scale.z);
        // Multiplies onto the scale already set, so the second copy is 1.3 times as wide and 0.3
        // times as high as the first.
        kzScale(1.3f, 0.3f, 1.3f);
        kzDrawMotion(motion, shape, d->scale.z);
        kzPopMatrix();
    }
    DrawCtrlFlags = flags;
    ConstMaterialColour = colour;
}

// Here a sets the column's width, the number of drops and the ripples' starting size, while b sets
// the column's height, the drops' speed and the ripples' growth. A null result does not mean
// nothing was made: drops and ripples do not depend on the column task.
Task* SplashBurstCreate(const KZS_VECTOR* position, const KZS_ANGLE* angles, f32 a, f32 b) {
    if (!position) return nullptr;
    Task* column = nullptr;
    if (a > 0.0f) {
        column = TaskSpawn(TASK_DATA1, 3, SplashColumnExec, "Exec");
        if (column) {
            column->data1->pos = *position;
            if (angles)
                for (s32 i = 0; i < 3; i++)
                    column->data1->ang[i] = angles[i];
            column->data1->scale = {a, 1.0f, 0.0f};
            SlotSet(column->userWord, b * 0.8f);
            column->dest = NullRoutine;
            column->disp2 = SplashColumnDraw;
        }
    }
    if (b > 0.0f) {
        const s32 n = kzFloatToInt(a * 16.0f);
        const KZS_ANGLE start = kzFloatToInt(EffectRandom() * 65536.0f);
        for (s32 i = 0; i < n && n > 0; i++) {
            // Spaces the drops evenly over a full turn of 65536, each shifted by up to half a gap.
            // With a = 1 there are 16 drops, 4096 apart, shifted by up to 2048 either way.
            const KZS_ANGLE heading =
                start + i * 65536 / n + kzFloatToInt((0.5f - EffectRandom()) * 65536.0f / (f32)n);
            // Steep throws, about 56 to 73 degrees above the horizontal.
            const KZS_ANGLE pitch = kzFloatToInt(10240.0f + EffectRandom() * 3072.0f);
            // Speed follows the square root of b, so four times the strength only doubles it.
            const f32 k = std::sqrt(b) * 1.7f;
            const KZS_VECTOR v = {kzCos(pitch) * kzSin(heading) * k, kzSin(pitch) * k,
                                  kzCos(pitch) * kzCos(heading) * k};
            SplashDropSpawn(&v, position, 0.9f + EffectRandom() * 0.3f);
        }
        if (RippleHook) {
            const f32 growth[3] = {EffectRandom() * 0.02f + b * 0.03f + 0.03f,
                                   EffectRandom() * 0.03f + b * 0.035f + 0.03f,
                                   EffectRandom() * 0.02f + b * 0.04f + 0.03f};
            const f32 start[3] = {a * 1.1f, a * 1.2f, a * 1.3f};
            for (s32 i = 0; i < 3; i++) {
                // Each ripple widens to 3.0 before fading; one that starts wider begins to fade on
                // its first step.
                const KZS_VECTOR g = {growth[i], 0.0f, 3.0f};
                RippleHook(position, &g, start[i]);
            }
        }
    }
    return column;
}
