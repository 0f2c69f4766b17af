// The launch rocket of stage 30 (see o_fr_rocket.h).
#include "src/stg30_Drevan/o_fr_rocket.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace stg30 {
namespace {
const f32 kRadToAngle = 10430.38f;

f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}

// The pad's collision model is the data module's.
const KZS_OBJECT* Base() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg30_cl_rocketpad", "stage 30 rocket pad"));
}

bool Steep(const TaskData1* pad) {
    return pad->index == RPAD_UPRIGHT;
}

// The pad's and the rocket's trees, motions and the pad's texture list, from the data module.
enum Name : s32 { N_PAD, M_PAD, L_PAD, N_ROCKET, M_ROCKET, N_COUNT };
const char* const kNames[N_COUNT] = {"object_stg30_rocketpad", "motion_stg30_rocketpad", "texlist_stg30_rocketpad",
                                     "object_stg30_rocket", "motion_stg30_rocket"};
DataExportTable<N_COUNT> g_ex = {kNames, "stage 30 launch rocket"};

// A tree posed by its motion at a frame (unposed without the motion).
void DrawPosed(s32 tree, s32 motion, f32 frame) {
    KZS_OBJECT* object = g_ex.Object(tree);
    if (!object) return;
    if (const auto* m = g_ex.As<KZS_MOTION>(motion))
        kzDrawMotion(m, object, frame);
    else
        kzDrawObject(object);
}

// Heading and pitch from a point to a target, as 16-bit angles.
void Aim(const KZS_VECTOR& from, const KZS_VECTOR& to, s32* heading, s32* pitch) {
    const f32 dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    *heading = kzAngleFromRadians(-std::atan2(dz, dx));
    *pitch = kzAngleFromRadians(std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
}

// The player (0 or 1) within 60 of the pad, or -1.
s32 Near(const TaskData1* d) {
    const s32 p = NearestPlayer(&d->pos);
    if (p < 0 || p >= PLAYER_MAX || !PlayerData1Tbl[p]) return -1;
    const KZS_VECTOR& q = PlayerData1Tbl[p]->pos;
    const f32 dx = q.x - d->pos.x, dy = q.y - d->pos.y, dz = q.z - d->pos.z;
    return dx * dx + dy * dy + dz * dz < (f32)(STROCKET_NEAR * STROCKET_NEAR) ? p : -1;
}

KZS_VECTOR Ahead(KZS_ANGLE heading, f32 n) {
    return {n * kzCos(heading), 0.0f, -n * kzSin(heading)};
}

// The rocket's nozzle frame: the rocket turned Y, Z, X by its angles, laid on its side (Y 0x4000,
// Z -0x4000, X 0x4000) and moved to the nozzle (-8.1, 5, 0; 8.1 in steep mode).
void NozzlePlace(KZS_MATRIX* m, const TaskData1* r, bool steep) {
    kzTranslate(m, r->pos.x, r->pos.y, r->pos.z);
    kzRotateY(m, r->ang[1]);
    kzRotateZ(m, r->ang[2]);
    kzRotateX(m, r->ang[0]);
    kzRotateY(m, 0x4000);
    kzRotateZ(m, (KZS_ANGLE)-0x4000);
    kzRotateX(m, 0x4000);
    kzTranslate(m, steep ? 8.1f : -8.1f, 5.0f, 0.0f);
}

void NozzleFrame(const TaskData1* r, bool steep, KZS_MATRIX* m) {
    *m = ComObjIdentity;
    NozzlePlace(m, r, steep);
}

// The pad's collision sphere in the world (the pad's position and 10 without its model).
void PadSphere(const TaskData1* d, const RocketPadWork* w, KZS_VECTOR* centre, f32* radius) {
    *centre = d->pos;
    *radius = 10.0f;
    const auto* model = static_cast<const LandColliModel*>(w->node.model);
    if (!model) return;
    const f32 c = kzCos(d->ang[1]), s = kzSin(d->ang[1]);
    centre->x += model->centre.x * c + model->centre.z * s;
    centre->y += model->centre.y;
    centre->z += -model->centre.x * s + model->centre.z * c;
    *radius = model->radius;
}

void OnPad(const TaskData1* d, RocketPadWork* w) {
    TaskData1* r = w->rocket->data1;
    r->index = ROCKET_NO_RIDER;
    r->pos = d->pos;
    if (Steep(d)) {
        const KZS_VECTOR a = Ahead(d->ang[1], 10.0f);
        r->pos.x += a.x;
        r->pos.z += a.z;
    }
    r->pos.y -= 1.5f;
    r->ang[0] = 0;
    r->ang[1] = d->ang[1];
    r->ang[2] = Steep(d) ? 0x4000 : 0;
    w->fade = w->opening = 0.0f;
}

void Raise(TaskData1* d, RocketPadWork* w, s32 near) {
    // A player by the rising pad may be taken by a rail while he moves upward.
    if (near >= 0 && PlayerWorkTbl[near]) PlayerWorkTbl[near]->graceCounter = STROCKET_RAIL_GRACE;
    // The fade-in waits while time is stopped.
    const RocketRaiseRates rates = {TimeStopMask ? 0.0f : 0.5f, 0.5f, 3.0f};
    if (!RocketPadRaiseStep(d, w, rates) || near < 0) return;
    RocketBoard(d, w, near);
    d->byte3 = 1;
}

void Aiming(TaskData1* d, RocketPadWork* w) {
    TaskData1* r = w->rocket->data1;
    s32 h, p;
    Aim(r->pos, r->scale, &h, &p);
    const bool aimed = RocketTurnStep(r, h, p, STROCKET_TURN);
    r->pos.y = d->pos.y + 8.0f;
    if (Rand() < 0.6f) {
        KZS_MATRIX m;
        NozzleFrame(r, Steep(d), &m);
        const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f}, down = {0.0f, -0.3f, 0.0f};
        KZS_VECTOR at{}, vel{};
        kzCalcPoint(&m, &at, &origin, 0);
        kzCalcPoint(&m, &vel, &down, 1);
        vel.x += (Rand() - 0.5f) * 0.8f;
        vel.y += (Rand() - 0.5f) * 0.8f;
        vel.z += (Rand() - 0.5f) * 0.8f;
        const f32 size = 2.0f + Rand();
        ThrustSpawnSized(&vel, &at, size, d->pos.y + 1.0f + size);
    }
    if (!RocketLaunchCountdown(d, w, aimed, 0.5f)) return;
    r->byte3 = 1;
    d->byte3 = 0;
}
} // namespace

void StRocketCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || ComObjCull(task)) return;
    auto* w = static_cast<RocketPadWork*>(MEM_ALLOC(sizeof(RocketPadWork)));
    if (!w) return;
    *w = RocketPadWork{};
    SlotSet(task->work64, w);
    StageObjectStart(task, StRocketPadExec, StRocketPadDisplay, RocketPadDestroy);
    d->action = RPAD_READY;
    w->rides = 0;
    // The target is the SET record's: a value that is no finite number is read as 0.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    s32 h, p;
    Aim(d->pos, d->scale, &h, &p);
    d->ang[1] = h;
    // The elevation is compared unsigned: a target below the pad is steep too.
    if ((u16)p > 8192) d->index = RPAD_UPRIGHT;
    ComObjLandRegister(&w->node, Base(), task, 0x101u, 5.0f);
    d->ang[0] &= 1;
    d->ang[2] &= 31;
}

void StRocketPadExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    RocketPadWork* w = RocketPadWorkOf(task);
    if (!d || !w) return;
    if (w->rides == 0 && ComObjCull(task)) return;
    const s32 near = Near(d);
    if (TimeStopMask && d->action != RPAD_RISING && !d->byte3) return;
    switch (d->action) {
    case RPAD_READY:
        if (!w->rocket) w->rocket = TaskSpawnChild(TASK_DATA1, StRocketBodyStart, task);
        if (w->rocket && w->rocket->data1) OnPad(d, w);
        if (!(d->ang[0] & 1) || (SwitchFlags[d->ang[2] & 31] & SWITCH_ON)) {
            d->action = RPAD_RISING;
            SeStart((SeId)SE_ROCKET_RISE, nullptr, 0, 0);
        }
        break;
    case RPAD_RISING:
        Raise(d, w, near);
        break;
    case RPAD_AIMING:
        if (w->rocket && w->rocket->data1 && !RocketLetGoLost(w->rocket)) Aiming(d, w);
        break;
    default:
        break;
    }
    KZS_VECTOR centre{};
    f32 radius = 0.0f;
    PadSphere(d, w, &centre, &radius);
    if (PlayerInSphere(&centre, radius + 32.0f))
        d->status |= RPAD_HAS_ROCKET;
    else
        d->status &= (u16)~RPAD_HAS_ROCKET;
}

// At the pad turned by its heading, with the pad's list and draw flags 0x2400: the pad's tree
// posed by its motion at the rise factor.
void StRocketPadDisplay(Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const RocketPadWork* w = RocketPadWorkOf(task);
    if (!d || !w || !g_ex.SetList(L_PAD) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(m, d->ang[1]);
    DrawCtrlSet(0x2400);
    DrawPosed(N_PAD, M_PAD, w->fade);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

// At the rocket turned Y, Z, X by its angles, then on its side (Y 0x4000, Z -0x4000, X 0x4000) and
// moved to its nozzle's place (-8.1, 5, 0; in steep mode 8.1 and turned a half turn about Y): the
// rocket's tree posed by its opening motion at the pad's rocket frame while it is the pad's
// current rocket, else fully open (7). The rocket is textured by the pad's list and makes it
// current itself (nothing is drawn without it).
void StRocketBodyDisplay(Task* task) {
    const TaskData1* r = task ? task->data1 : nullptr;
    const Task* pad = task ? task->parent : nullptr;
    if (!r || !g_ex.SetList(L_PAD) || !kzPushMatrix()) return;
    const RocketPadWork* w = RocketPadWorkOf(pad);
    const bool steep = pad && pad->data1 && Steep(pad->data1);
    KZS_MATRIX* m = kzMatrixStack.current;
    NozzlePlace(m, r, steep);
    if (steep) kzRotateY(m, 0x8000);
    DrawPosed(N_ROCKET, M_ROCKET, w && w->rocket == task ? w->opening : 7.0f);
    kzPopMatrix();
}

void StRocketBodyStart(Task* task) {
    Task* pad = task ? task->parent : nullptr;
    TaskData1* r = task ? task->data1 : nullptr;
    if (!pad || !pad->data1 || !RocketPadWorkOf(pad) || !r) return;
    const TaskData1* d = pad->data1;
    RocketBodyColliAttach(task, Steep(d));
    StageObjectStart(task, StRocketBodyExec, StRocketBodyDisplay, RocketDestroy);
    r->pos = d->pos;
    if (Steep(d)) {
        const KZS_VECTOR a = Ahead(d->ang[1], 10.0f);
        r->pos.x += a.x;
        r->pos.z += a.z;
    }
    r->ang[0] = 0;
    r->ang[1] = d->ang[1];
    r->ang[2] = Steep(d) ? 0x4000 : 0;
    r->index = ROCKET_NO_RIDER;
    r->action = ROCKET_ON_PAD;
    task->spare = 0;
}

void StRocketBodyExec(Task* task) {
    Task* pad = task ? task->parent : nullptr;
    TaskData1* r = task ? task->data1 : nullptr;
    RocketPadWork* w = RocketPadWorkOf(pad);
    if (!w || !r) return;
    if (r->index == ROCKET_NO_RIDER) {
        RocketAwaitRider(task);
        return;
    }
    if (RocketLetGoLost(task)) return;
    if (TimeStopMask && !(pad->data1 && pad->data1->byte3)) {
        ColliEnlist(task);
        return;
    }
    task->spare++;
    const s32 p = r->index;
    if (r->action == ROCKET_FLYING) {
        const KZS_VECTOR d = {r->scale.x - r->pos.x, r->scale.y - r->pos.y, r->scale.z - r->pos.z};
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len < (f32)ROCKET_STEP) {
            SparkSpawn(&r->pos, &d, 15.0f);
            task->exec = TaskRelease;
            return;
        }
        const f32 k = (f32)ROCKET_STEP / len;
        r->pos = {r->pos.x + d.x * k, r->pos.y + d.y * k, r->pos.z + d.z * k};
        if (task->spare % 19 == 0) VibStart(p, 60, 1, 1);
        const KZS_VECTOR vel = RocketExhaustVelocity(d, k);
        KZS_MATRIX m;
        NozzleFrame(r, pad->data1 && Steep(pad->data1), &m);
        const KZS_VECTOR tail = {0.0f, -0.2f, 0.0f};
        KZS_VECTOR at{};
        kzCalcPoint(&m, &at, &tail, 0);
        if (Particle* flame = ThrustSpawn(&vel, &at, 3.5f + 3.0f * Rand())) flame->colour = 0xA0FFFFFFu;
    }
    RocketRiddenShapes(task, task->spare);
    // The rider is held at the nose.
    const bool current = w->rocket == task;
    const f32 back = current ? -3.0f : -4.0f;
    const f32 c = kzCos(r->ang[1]), s = kzSin(r->ang[1]);
    PlayerSetPosition(p, r->pos.x + back * c, r->pos.y - 6.0f, r->pos.z - back * s);
    PlayerSetAngles(p, 0, (KZS_ANGLE)(-(s32)r->ang[1]), 0);
    SeKeep((SeId)SE_ROCKET_FLIGHT, pad, 1, 0, 30);
    ColliEnlist(task);
}
} // namespace stg30
