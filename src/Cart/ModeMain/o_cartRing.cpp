// Kart course rings ("CART RING"), ring lines ("G RING"), dash and jump panels ("DASH PANEL",
// "JUMP PANEL"), item balloons ("BALOON") and the invincibility effect "Muteki". A ring gives a
// player kart one ring and one boost ring; a CPU kart only takes it away. A panel pushes every
// kart on it each step and sounds at most every 30 steps. An item balloon gives rings or
// invincibility.
#include "src/Cart/ModeMain/cartCar.h"
#include "src/Cart/ModeMain/cart_objects.h"
#include "src/Cart/ModeMain/cartJama.h"
#include "src/Cart/ModeMain/cart_mode.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_ring.h"
#include "src/random.h"
#include "src/Cart/ModeMain/cart_course.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/gamelog.h"
#include "src/play_counters.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/task.h"
#include "src/uvanim.h"
#include "src/vibration.h"

namespace {
const ColliShape kRingShape = {0, 0, 0, 0, 0x240000, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kDashShape = {0, 6, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 20.0f, 20.0f, 0.0f, 0, {0, 0x4000, 0}};
const ColliShape kJumpShape = {0, 6, 0, 0, 0, {0.0f, 50.0f, 50.0f}, 20.0f, 1.0f, 0.0f, 0, {0, 0x4000, 0}};
const ColliShape kBalloonShape = {0, 0, 0, 0, 0x240000, {0.0f, -4.13f, 0.0f}, 38.0f, 0.0f, 0.0f, 0, {0, 0, 0}};
enum : s32 { RING_LINE_MAX = 64 };

// The racing karts among this step's hits (each once).
template <class F> void ForKartHits(Task* task, F&& f) {
    const ColliInfo* c = task->data1 ? task->data1->colli : nullptr;
    if (!c || !(c->flags & COLLI_HIT)) return;
    for (s32 i = 0; i < c->hitCount && i < COLLI_HIT_MAX; ++i) {
        Task* other = c->hits[i].other;
        if (!KartWorkOf(other)) continue;
        bool seen = false;
        for (s32 j = 0; j < i; ++j)
            seen = seen || c->hits[j].other == other;
        if (!seen) f(other);
    }
}

DataExportCache g_dashArrows, g_dashPlate, g_jumpRamp, g_jumpRampColli;
// The dash panels' arrow scroll: the v offset of the plate's scrolling material, 16 bits kept
// below 0x4000. The panels share the plate model, so they share its scroll.
u16 g_dashScroll = 0;

// A panel, while not culled: on its first step its display and shape; later the cooldown, the push
// (0, rise, along) turned by the panel's heading for every kart on it, the player's vibration and
// the sound at most every 30 steps. False while culled.
bool PanelExec(Task* task, const ColliShape& shape, TaskRoutine draw, f32 rise, f32 along,
               const KZS_OBJECT* ramp) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return false;
    if (d->action == 0) {
        task->disp = draw;
        task->dest = ramp ? KartTimeGateDestroy : NullRoutine;
        if (ramp) KartObjectNodeAdd(task, ramp, d->pos, d->ang[1]); // the karts drive over the ramp
        ColliAttach(task, &shape, 1, 4);
        d->timer = 0;
        d->action = 1;
        return true;
    }
    if (d->timer > 0) d->timer--;
    ForKartHits(task, [&](Task* kart) {
        const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
        const KZS_VECTOR push = {along * s, rise, along * c};
        KartPanelPush(kart, push);
        KartWork* w = KartWorkOf(kart);
        if (w->args.isPlayer) VibStart(w->pad, 15, 0, 4);
        if (d->timer == 0 && KartKindSound(kart, 0)) d->timer = 30;
    });
    ColliEnlist(task);
    return true;
}

// What a popped item balloon of the type gives the kart.
void BalloonGive(KartWork* w, s32 type) {
    if (!w) return;
    if (w->pad >= 0 && w->args.isPlayer) VibStart(w->pad, 48, 0, 1);
    if (w->pad >= 0) {
        if (type >= 1 && type <= 3) {
            const s32 more = KartBalloonRings[type - 1];
            RingsAdd(w->pad, KartBalloonRings[ClockStep(GameFrameCount, 1, 3)]);
            RingsAdd(w->pad, more);
            w->boostRings += more;
        } else if (type == 4) {
            KartInvincibleStart(w);
        } else {
            const s32 r = (s32)((GameRandom() & 0x7FFF) * 4 / 32768);
            if (r == 3) {
                KartInvincibleStart(w);
            } else {
                RingsAdd(w->pad, KartBalloonRings[r]);
                w->boostRings += KartBalloonRings[r];
            }
        }
    }
    SeStart(0x800D, nullptr, 0, 0);
}

DataExportCache g_mutekiAura, g_mutekiSpark, g_mutekiTex;

// The kart of an effect's slot (its data1 index), null when the slot holds none.
const TaskData1* MutekiKart(const TaskData1* d) {
    const s32 slot = d ? (s32)d->index : (s32)KART_MAX;
    return slot < KART_MAX && KartTasks[slot] ? KartTasks[slot]->data1 : nullptr;
}

// Draws a model of the effect at `d`'s place turned by its angles y then x, scaled by s in all
// axes, with the effect's texture list and without fog; nothing where the list is missing.
void MutekiModelDraw(KZS_OBJECT* model, const TaskData1* d, s32 yaw, s32 pitch, f32 s) {
    if (!DataTextureListSetOnce(&g_mutekiTex, "texlist_cart_muteki", "invincibility effect")) return;
    const u8 fog = KzFogEnable;
    StageFogSwitch(0);
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(m, yaw);
        kzRotateX(m, pitch);
        kzScale(s, s, s);
        kzDrawObject(model);
        kzPopMatrix();
    }
    StageFogSwitch(fog);
}

void MutekiExec(Task* task) {
    TaskData1* d = task->data1;
    const s32 slot = d ? (s32)d->index : (s32)KART_MAX;
    const KartWork* w = slot < KART_MAX ? KartWorkOf(KartTasks[slot]) : nullptr;
    if (!w || !w->invincible) {
        TaskRetire(task);
        return;
    }
    d->timer++;
    const s32 n = (d->timer % 2) + 1;
    for (s32 i = 0; i < n; ++i) {
        Task* spark = TaskSpawnChild(TASK_DATA1, EffectAgeStep, task); // gone after 16 steps
        if (!spark || !spark->data1) continue;
        // Random angles over the whole turn (the generator gives 0 to 32767).
        spark->data1->ang[0] = (s32)((f32)GameRandom() / 32768.0f * 65536.0f);
        spark->data1->ang[1] = (s32)((f32)GameRandom() / 32768.0f * 65536.0f);
        spark->data1->index = (u8)slot;
        spark->disp = KartMutekiSparkDraw;
    }
}
} // namespace

void KartMutekiDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    const TaskData1* kart = MutekiKart(d);
    if (!kart) return;
    d->pos = kart->pos;
    auto* aura = static_cast<KZS_OBJECT*>(DataExportOnce(&g_mutekiAura, "object_cart_muteki_aura", "invincibility effect"));
    if (aura) MutekiModelDraw(aura, d, kart->ang[1], kart->ang[0], 3.0f);
}

void KartMutekiSparkDraw(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    const TaskData1* kart = MutekiKart(d);
    if (!kart) return;
    d->pos = kart->pos;
    auto* spark = static_cast<KZS_OBJECT*>(DataExportOnce(&g_mutekiSpark, "object_cart_muteki_spark", "invincibility effect"));
    if (!spark) return;
    // The sparkle's picture runs through eight textures of the list as it ages.
    ModelTextureNumberSet(kzNodeChunkModel(spark, "invincibility effect"), d->byte3 % 8);
    MutekiModelDraw(spark, d, d->ang[1], d->ang[0], 1.0f);
}

const s32 KartBalloonRings[3] = {5, 10, 20};

void CartRingExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action != 4 && KartFarFromAllScreens(d->pos)) return;
    switch (d->action) {
    case 0:
        task->disp = KartRingDraw;
        task->dest = NullRoutine;
        ColliAttach(task, &kRingShape, 1, 5);
        d->action = 1;
        break;
    case 1:
        // Grown back: the touch that took it, still in its record since it last enlisted, is gone.
        ColliReset(task);
        d->scale = {0.0f, 0.0f, 0.0f};
        d->action = 2;
        break;
    case 2:
        d->scale.x += 1.0f / 30.0f;
        if (d->scale.x > 1.0f) d->scale.x = 1.0f;
        d->scale.y = d->scale.z = d->scale.x;
        ForKartHits(task, [&](Task* kart) {
            if (d->action != 2) return;
            d->action = 3;
            KartWork* w = KartWorkOf(kart);
            if (!w->args.isPlayer) return; // a CPU kart takes the ring away and gets nothing
            RingsAdd(w->pad, 1);
            SeStart(0x8005, nullptr, 0, 0);
            w->boostRings++;
        });
        if (d->action == 2) ColliEnlist(task);
        break;
    case 3:
        RingCollectBurst(task);
        d->action = 4;
        d->timer = 3600;
        break;
    case 4:
        if (--d->timer <= 0) d->action = 1;
        break;
    default:
        SetObjectRetireOrRelease(task);
        return;
    }
    d->ang[1] = (s32)(u16)(d->ang[1] + 364);
}

void KartRingDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->action != 2) return;
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR& c = CameraScreens[s].view.pos;
    const f32 dx = d->pos.x - c.x, dy = d->pos.y - c.y, dz = d->pos.z - c.z;
    if (dx * dx + dy * dy + dz * dz >= 4000000.0f || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    RingCommonModelDraw();
    kzPopMatrix();
}

Task* KartRingCreate(const KZS_VECTOR& pos) {
    Task* t = TaskNewLinked(2, CartRingExec, "CartRingExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    t->data1->pos = pos;
    return t;
}

void KartRingLineExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    s32 n = d->ang[0];
    if (n < 0 || n > RING_LINE_MAX) {
        GameLogWarn("cart: a ring line of %d rings is out of range; %d are made", n, n < 0 ? 0 : RING_LINE_MAX);
        n = n < 0 ? 0 : RING_LINE_MAX;
    }
    SetParamScaleRead(d, SET_XYZ); // a damaged step moves the rings by 0 along its axis
    KZS_VECTOR at = d->pos;
    for (s32 i = 0; i < n; ++i) {
        KartRingCreate(at);
        at = {at.x + d->scale.x, at.y + d->scale.y, at.z + d->scale.z};
    }
    SetObjectRetireOrRelease(task);
}

void KartDashPanelExec(Task* task) {
    // The dash plate pushes along -z of its heading by p0 (a damaged value pushes by 0).
    const f32 along = task && task->data1 ? -SetParamFloat(task->data1->scale.x) : 0.0f;
    if (!PanelExec(task, kDashShape, KartDashPanelDraw, 0.0f, along, nullptr)) return;
    // Every step the plate's arrows scroll along v.
    KartMaterialUvShift(KartPlistTable(), KartObjectModel(&g_dashPlate, "object_dash_plate1_plate1"), 0, g_dashScroll);
    g_dashScroll = (u16)((g_dashScroll + 60) & 0x3FFF);
}

void KartJumpPanelExec(Task* task) {
    // The ramp's drivable collision node comes from the data module; without it the panel still
    // pushes karts up its slope, with no ramp to drive over.
    const KZS_OBJECT* ramp = task && task->data1 && task->data1->action == 0
                                 ? static_cast<KZS_OBJECT*>(DataExportOnce(&g_jumpRampColli, "cartJumpRampColli", "jump panel"))
                                 : nullptr;
    // The ramp pushes up by p1 and along +z of its heading by p0 (a damaged value pushes by 0).
    const TaskData1* d = task ? task->data1 : nullptr;
    PanelExec(task, kJumpShape, KartJumpPanelDraw, d ? SetParamFloat(d->scale.y) : 0.0f,
              d ? SetParamFloat(d->scale.x) : 0.0f, ramp);
}

void KartDashPanelDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    KartCourseObjectDraw(KartObjectModel(&g_dashArrows, "object_dash_dash_p_dash_p"), d->pos, d->ang, nullptr);
    KartCourseObjectDraw(KartObjectModel(&g_dashPlate, "object_dash_plate1_plate1"), d->pos, d->ang, nullptr);
}

void KartJumpPanelDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    KartCourseObjectDraw(KartObjectModel(&g_jumpRamp, "object_cart_jumpdai_jumpdai"), d->pos, d->ang, nullptr);
}

void KartBalloonExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->action != 4 && KartFarFromAllScreens(d->pos)) return;
    task->disp = nullptr;
    task->disp2 = KartBalloonDraw;
    switch (d->action) {
    case 0:
        ColliAttach(task, &kBalloonShape, 1, 5);
        task->dest = NullRoutine;
        [[fallthrough]];
    case 1:
        ColliReset(task); // as the ring's: the touch that popped it gives nothing again
        d->action = 2;
        d->scale = {0.0f, 0.0f, 0.0f};
        [[fallthrough]];
    case 2:
        d->scale.x += 1.0f / 30.0f;
        d->scale.y += 1.0f / 30.0f;
        d->scale.z += 1.0f / 30.0f;
        if (d->scale.x >= 1.0f) d->action = 3;
        break;
    case 3:
        ForKartHits(task, [&](Task* kart) {
            if (d->action != 3) return;
            d->action = 4;
            d->timer = 0;
            BalloonGive(KartWorkOf(kart), d->ang[0]);
        });
        if (d->action == 3) {
            // The wobble turns 1.40625 degrees a step, a whole turn in 256 steps: the count is
            // taken within a turn first, so a balloon waited at for days keeps its wobble.
            const s32 e = (s32)((f32)(task->spare % 256) * 1.40625f * 182.04445f);
            d->scale = {kzSin((KZS_ANGLE)e) * 0.02f + 1.0f, 1.0f, kzCos((KZS_ANGLE)e) * 0.02f + 1.0f};
            task->spare++;
            ColliEnlist(task);
        }
        break;
    case 4:
        d->timer++;
        d->scale.x += 0.03f;
        d->scale.y += 0.03f;
        d->scale.z += 0.03f;
        if (d->timer > 60) {
            d->action = 5;
            d->timer = 3600;
        }
        break;
    case 5:
        if (--d->timer <= 0) d->action = 1;
        break;
    default:
        SetObjectRetireOrRelease(task);
        break;
    }
}

void KartBalloonDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || d->action == 5 || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzScale(d->scale.x, d->scale.y, d->scale.z);
    ItemBalloonModelDraw(d->action == 4 ? (f32)(60 - d->timer) / 60.0f : 1.0f);
    kzPopMatrix();
}

Task* KartMutekiCreate(s32 slot) {
    Task* t = TaskSpawn(TASK_DATA1, 3, MutekiExec, "Muteki");
    if (!t) return nullptr;
    t->data1->index = (u8)slot;
    t->disp = KartMutekiDraw;
    return t;
}
