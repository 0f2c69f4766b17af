// The fuel tank and the controller-pulse task (see o_ee_tank.h).
#include "src/stg24_Quessar/o_ee_tank.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/set_retire.h"
#include "src/task.h"
#include "src/vibration.h"
#include "src/wobble.h"

namespace {
// The tank's body, its upper part, its 15 burst parts (the top nodes of a tree: each a mesh model
// at its place about the tank) and its texture list come from the data module (a missing one is
// not drawn).
enum : s32 { M_BODY, M_UPPER, M_PARTS, M_TEX, M_COUNT };
// The order follows the M_ constants, since the table looks an entry up by them; a name added here
// needs its constant at the same place.
const char* const kModelNames[M_COUNT] = {"mesh_stg24_tank_body", "mesh_stg24_tank_upper",
                                          "meshobject_stg24_tank_parts", "texlist_stg24_tank"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 fuel tank"};
constexpr s32 kParts = 15;

const ColliShape kTankShape = {0, COLLI_FORM_CAPSULE, 0x77, 0, 0, {0, 0, 0}, 25.0f, 15.0f, 0, 0, {0, 0x4000, 0}};
const ColliShape kValveShape = {12, COLLI_FORM_SPHERE, 0x77, 0, 0x800000, {0, 0, 0}, 2.0f, 0, 0, 0, {0, 0, 0}};

// The placement's own clip value wins; a tank without a SET record uses 168100 (410 squared). On
// true both callers return at once and leave the task alone.
bool Culled(Task* task) {
    return SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : 168100.0f) != 0;
}

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// The fade position t is kept in scale.y. The draw routine applies no scale, so the tank's scale
// fields are free for the alarm state.
f32& Blend(TaskData1* d) {
    return d->scale.y;
}

// scale.z holds the raw bits of an ARGB colour, not a number. Read it only through here:
// 0xFFFFFFFF, for one, is a NaN when taken as a float.
u32 Colour(const TaskData1* d) {
    return std::bit_cast<u32>(d->scale.z);
}

void SetColour(TaskData1* d, u32 c) {
    std::memcpy(&d->scale.z, &c, sizeof c);
}

// One fade of the alarm colour: t steps on by rate from `from` to `to`; at the end the colour is
// `to` and the fade `next` follows.
void Fade(TaskData1* d, f32& t, f32 rate, u32 from, u32 to, u8 next) {
    // A rate of 0.05 takes about 20 calls, 0.033333335 about 30.
    t += rate;
    if (t >= 1.0f) {
        // The end colour is set outright and t goes back to 0, so the overshoot is dropped and the
        // next fade starts from its own first colour.
        SetColour(d, to);
        t = 0.0f;
        d->action = next;
    } else {
        SetColour(d, ArgbLerp(from, to, t));
    }
}
} // namespace

// Null for a null tank and also for one whose spring is not allocated, so callers test the result.
TankSpring* TankSpringOf(const Task* tank) {
    return tank ? reinterpret_cast<TankSpring*>(tank->work64) : nullptr;
}

void TankValvePos(const Task* tank, s32 i, KZS_VECTOR* position, KZS_VECTOR* direction) {
    const TaskData1* d = tank->data1;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(&m, (KZS_ANGLE)(i * 0x4000 + d->ang[1]));
    // Along the tank's z the valves lie 7.5 apart: -15, -7.5, 0 and 7.5 for i = 0 to 3.
    const KZS_VECTOR v = {0.0f, 15.0f, 7.5f * (f32)i - 15.0f};
    if (position) {
        kzCalcPoint(&m, position, &v, 0);
        // The same 13.5 by which the draw routine lifts the upper part.
        position->y += 13.5f;
    }
    if (direction) {
        // The vector is both input and output, so it is copied before the result is written over
        // it.
        const KZS_VECTOR in = *direction;
        kzCalcPoint(&m, direction, &in, 1);
    }
}

// Nothing on the task changes until the spring is allocated; a culled tank or a failed allocation
// leaves its routines as they were.
void Stg24TankCreate(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || Culled(task)) return;
    auto* spring = static_cast<TankSpring*>(MemCallocG(1, sizeof(TankSpring), "o_ee_tank", 229));
    if (!spring) return;
    task->work64 = reinterpret_cast<TaskWork64*>(spring);
    task->disp = Stg24TankDraw;
    task->exec = Stg24TankExec;
    task->dest = Stg24TankFree;
    // The low four bits of index are the broken valves, one bit each, brought back from the SET
    // status that Stg24TankFree wrote.
    if (task->setStatus) d->index = task->setStatus->userByte & 15;
    // byte3 is the mask last seen by Stg24TankExec. Starting it equal keeps damage restored from
    // the status from sounding as a new hit.
    d->byte3 = d->index;
    for (s32 i = 0; i < TANK_VALVES; i++) {
        // Broken valves are not made again: a status of 5 (bits 0 and 2) spawns only valves 1 and
        // 3.
        if (d->index & (1u << i)) continue;
        Task* v = TaskSpawnChild(TASK_DATA1, TankValveSetup, task);
        if (!v || !v->data1) continue;
        TankValvePos(task, i, &v->data1->pos, nullptr);
        // On a valve byte3 is its number, and so the bit it sets in the tank's mask; on the tank
        // itself it is the old mask.
        v->data1->byte3 = (u8)i;
    }
    ColliAttach(task, &kTankShape, 1, 4);
    SetColour(d, 0xFFFFFFFFu);
    Blend(d) = 0.0f;
    d->action = 0;
}

// Reads neither the position nor the number, because Stg24TankCreate fills those in after the
// spawn.
void TankValveSetup(Task* task) {
    task->exec = TankValveExec;
    task->dest = EnemyTaskDestructor;
    ColliAttach(task, &kValveShape, 1, 2);
    EnemyWorkNew(task);
}

void TankValveExec(Task* task) {
    TaskData1* d = task->data1;
    Task* tank = task->parent;
    if (d->status & 0x4) {
        if (tank && tank->data1) {
            // The valve only marks its bit; the tank's own routine notices the change and does the
            // sound, smoke, pulse and burst.
            tank->data1->index |= (u8)(1u << (d->byte3 & 3));
            if (TankSpring* s = TankSpringOf(tank)) s->velocity.y += 1.5f;
        }
        const KZS_VECTOR zero = {0, 0, 0};
        DustSpawn(&d->pos, &zero, 6.0f);
        FlashStart(d->pos.x, d->pos.y, d->pos.z, 20.0f, 3, 30.0f);
        SetObjectRetireOrRelease(task);
        // Leaves before ColliEnlist, so a broken valve is not entered for collision again.
        return;
    }
    ColliEnlist(task);
}

void Stg24TankExec(Task* task) {
    TaskData1* d = task->data1;
    if (Culled(task)) return;
    if ((d->index & 15) == 15) {
        const KZS_VECTOR up = {0.0f, 0.8f, 0.0f};
        const f32 floor = LandGetGroundHeight(d->pos.x, d->pos.y + 1.0f, d->pos.z, nullptr);
        CrashPart parts[kParts] = {};
        // With no parts from the data module only the flying pieces are left out; points, sound
        // and vibration still follow.
        if (const s32 n =
                CrashPartsFromTree(g_models.Object(M_PARTS), g_models.ListLoaded(M_TEX), parts, kParts))
            CrashPiecesFromList(&d->pos, d->ang[1], parts, n, 0.9f, 0.5f, &up, floor, 0x8070);
        ScoreAdd(TANK_POINTS);
        ComObjSePlay(3, &d->pos);
        TaVibStart(5, 2, 10, 55);
        SetObjectRetireOrRelease(task);
        return;
    }
    for (s32 i = 0; i < TANK_VALVES; i++) {
        // Each broken valve has its own 7 percent chance a frame, about one puff in 14 frames. No
        // random number is drawn for a whole valve.
        if (!(d->index & (1u << i)) || Random01() >= 0.07f) continue;
        KZS_VECTOR p, dir = {0.15f, 0.24f, 0.0f};
        TankValvePos(task, i, &p, &dir);
        BlackSmokeSpawn(&p, &dir, Random01() + 3.0f);
    }
    if (d->index & 15) {
        f32& t = Blend(d);
        // State 0 runs once and starts from white, 1 fades to red, then 2 (to dark red, about 30
        // frames) and 3 (back to red, about 20) take turns for as long as the tank stands.
        switch (d->action) {
        case 0:
            d->action = 1;
            t = 0.0f;
            SetColour(d, 0xFFFFFFFFu);
            break;
        case 1:
            Fade(d, t, 0.05f, 0xFFFFFFFFu, 0xFFFF1E1Eu, 2);
            break;
        case 2:
            Fade(d, t, 0.033333335f, 0xFFFF1E1Eu, 0xFF301010u, 3);
            break;
        default:
            Fade(d, t, 0.05f, 0xFF301010u, 0xFFFF1E1Eu, 2);
            break;
        }
    }
    ColliEnlist(task);
    // One sound per change of the mask, so two valves broken between two runs sound once. The
    // fourth valve does not get here, as the burst returns earlier.
    if (d->byte3 != d->index) {
        ComObjSePlay(2, &d->pos);
        d->byte3 = d->index;
    }
    if (TankSpring* s = TankSpringOf(task)) WobbleStep(&s->offset, &s->velocity, kTankWobble);
}

void Stg24TankDraw(Task* task) {
    const TaskData1* d = task->data1;
    const TankSpring* s = TankSpringOf(task);
    if (!s || !g_models.SetListFor(M_TEX, {M_BODY, M_UPPER})) return;
    auto* body = g_models.As<KZS_MESH_MODEL>(M_BODY);
    auto* upper = g_models.As<KZS_MESH_MODEL>(M_UPPER);
    if (!kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (body) LateDrawModel(body);
    // The absolute value makes the spring bounce upward only: an offset of -2 puts the upper part
    // at 15.5, never below its rest height of 13.5.
    kzTranslate(m, s->offset.x, std::fabs(s->offset.y) + 13.5f, s->offset.z);
    if (upper) LateDrawModelParam(upper, Colour(d));
    kzPopMatrix();
}

void Stg24TankFree(Task* task) {
    // The valves go first, since they reach the spring through their parent.
    TaskReleaseChildren(task);
    if (task->setStatus && task->data1) task->setStatus->userByte = task->data1->index & 15;
    if (task->work64) MemFreeG(task->work64, "o_ee_tank", 280);
    task->work64 = nullptr;
}

// ---- Controller pulses -------------------------------------------------------------------------

Task* TaVibStart(s32 strength, s32 count, s32 period, s32 duration) {
    // The timer starts at the full period, so the first pulse comes on the task's first run. Count
    // and period are kept in bytes and must fit 0 to 255; a count of 0 still gives one pulse.
    Task* t = TaskSpawn(TASK_DATA1, 3, TaVibExec, "TaVibExec");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->action = 0;
    d->index = (u8)count;
    d->byte3 = (u8)period;
    d->timer = (s16)period;
    d->ang[0] = duration;
    t->userWord = (u32)strength;
    return t;
}

void TaVibExec(Task* task) {
    TaskData1* d = task->data1;
    // With count 2 and period 10, as the tank asks, runs 1 and 11 pulse and run 20 hands the task
    // to TaskRelease.
    if (d->timer == d->byte3) VibStart(d->action, d->ang[0], 0, (s32)task->userWord);
    d->timer--;
    if (d->timer <= 0) {
        // Tested first so that a zero count does not wrap to 255.
        if (d->index > 0) d->index--;
        d->timer = d->byte3;
        if (d->index == 0) task->exec = TaskRelease;
    }
}
