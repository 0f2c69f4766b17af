// Rocket missiles of the prison stage (see o_rn_rocketmissile.h).
#include "src/stg11_prison/o_rn_rocketmissile.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_thrust.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_switch.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/stg11_prison/o_rn_lstshelt.h"
#include "src/stg11_prison/prison_shape.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
const char kFile[] = "o_rn_rocketmissile";
DataExportCache g_texList, g_silo, g_lamp, g_gadget, g_body;
KZS_TEXTURE_LIST* TexList() {
    return DataTextureListLoaded(&g_texList, "texlist_stg11_missile", "rocket missile");
}
KZS_MESH_MODEL* Gadget() {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_gadget, "mesh_stg11_missile_gadget", "rocket missile"));
}
// Units per radian for 65536 units a turn: 65536 / 6.28319 is about 10430.38.
constexpr f32 kRadToAngle = 10430.38f;
constexpr f32 kStep = 5.1f;
// Largest turn in one frame, about 1.76 degrees.
constexpr s32 kTurn = 320;
const KZS_VECTOR kGadget = {-14.7f, 19.7f, 34.6f}; // trigger gadget, silo space

ColliShape Shape(u8 form, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    return PrisonShape(form, c, a, b, cc);
}
// State, attributes and tilt are set by hand because Shape takes only form, centre and sizes. The
// 0x4000 about z is a quarter turn. The low two bits of the state are rewritten each frame by
// RnMissileBodyExec.
const ColliShape kBody = [] {
    ColliShape s = Shape(COLLI_FORM_CAPSULE, {4.7f, 0.4f, 0.0f}, 2.4f, 6.0f, 0.0f);
    s.state = 0xE2;
    s.attr = 0x400;
    s.angle[2] = 0x4000;
    return s;
}();

f32 Rand() {
    return (f32)(GameRandom() & 0x7FFF) / 32768.0f;
}
// ang[2] is no angle in this object: RnMissileCreate packs the link key into its low five bits and
// the hanging flag above them.
bool Hanging(const TaskData1* d) {
    return (d->ang[2] & RMISSILE_HANGING) != 0;
}
s32 Key(const TaskData1* d) {
    return d->ang[2] & 31;
}

// v in silo space into world space (yaw, and upside down for a hanging silo).
KZS_VECTOR SiloPoint(const TaskData1* d, KZS_VECTOR v) {
    const KZS_VECTOR out = PrisonTurn(d->ang[1], v, Hanging(d) ? 0x8000 : 0);
    return {d->pos.x + out.x, d->pos.y + out.y, d->pos.z + out.z};
}

// Puts the missile back into its silo, unturned. The thrust is not touched; it is zeroed when
// aiming starts.
void Reset(const TaskData1* d, MissileWork* w) {
    w->pos = d->pos;
    w->yaw = d->ang[1];
    w->pitch = w->roll = w->spin = 0;
}

// The 16-bit difference picks the shorter way round. From 0x7F00 to 0x8100 it is 512, not nearly a
// full turn back; it is cut to 320 and the sum wraps to -32704.
s32 Toward(s32 from, s32 to) {
    s32 diff = (s16)(to - from);
    if (diff > kTurn) diff = kTurn;
    if (diff < -kTurn) diff = -kTurn;
    return (s32)(s16)(from + diff);
}

// The +-10 degree rock and the bob of an armed missile.
void Rock(TaskData1* d, MissileWork* w) {
    // 1024 units a frame make one rock every 64 frames; 182.044 turns the 10 degrees into angle
    // units.
    w->roll = (s32)(std::sin((f32)(d->timer * 1024) * 6.2831853f / 65536.0f) * 10.0f * 182.044f);
    d->timer++;
    const f32 top = Hanging(d) ? -18.0f : 18.0f;
    // Uses timer - 1 because the timer has just been advanced, so rock and bob come from the same
    // count. The height is set from the silo each time, so the bob cannot drift.
    w->pos.y = d->pos.y + top + 0.3f * std::sin((f32)((d->timer - 1) * 0x600) * 6.2831853f / 65536.0f);
}

// Turns the missile towards the target held in scale, yaw first and pitch only in frames where the
// yaw already matches. Once both match, the thrust builds up and starts the flight.
void Aim(TaskData1* d, MissileWork* w) {
    const f32 dx = d->scale.x - w->pos.x, dy = d->scale.y - w->pos.y, dz = d->scale.z - w->pos.z;
    const f32 h = std::sqrt(dx * dx + dz * dz);
    s32 pitch, yaw;
    // A hanging missile is drawn with an extra half turn about z, so its pitch changes sign and
    // its yaw counts from 0x8000. For a target straight along +x the yaw is 0 upright and 0x8000
    // hanging.
    if (Hanging(d)) {
        pitch = SetParamInt(std::atan2(dy, h) * -kRadToAngle);
        yaw = 0x8000 - SetParamInt(std::atan2(dz, dx) * kRadToAngle);
    } else {
        pitch = SetParamInt(std::atan2(dy, h) * kRadToAngle);
        yaw = SetParamInt(std::atan2(dz, dx) * -kRadToAngle);
    }
    // A yaw 1000 units off closes in four frames: 320, 320, 320 and 40.
    if ((s16)(yaw - w->yaw) != 0)
        w->yaw = Toward(w->yaw, yaw);
    else
        w->pitch = Toward(w->pitch, pitch);
    Rock(d, w);
    const KZS_VECTOR at = RocketMissileNozzle(w->pos, w->yaw, w->pitch);
    SeKeepOwned(SE_RMISSILE_ENGINE, d, &at, 1, 0, 30);
    // Exhaust in about six frames of ten, blown along the missile's own -x axis with up to 0.4 of
    // scatter on each world axis.
    if (Rand() < 0.6f) {
        const f32 r = Rand();
        KZS_VECTOR v = RocketTurned(w->yaw, w->pitch, {-1.0f, 0.0f, 0.0f});
        v.x += (Rand() - 0.5f) * 0.8f;
        v.y += (Rand() - 0.5f) * 0.8f;
        v.z += (Rand() - 0.5f) * 0.8f;
        ThrustSpawnSized(&v, &at, 2.0f + r, d->pos.y);
    }
    if ((s16)(yaw - w->yaw) != 0 || (s16)(pitch - w->pitch) != 0) return;
    // From 0 it takes 15 frames in line with the target: 14 steps reach about 0.98, the next
    // passes 1.
    w->thrust += 0.07f;
    if (w->thrust < 1.0f) return;
    w->thrust = 1.0f;
    d->timer = 0;
    d->action = RMISSILE_FLIGHT;
}

// RocketMissileFlightStep works on the position in the record and returns true when the flight is
// over; the blast state is then handled in the next exec.
void Fly(TaskData1* d, MissileWork* w) {
    f32 len;
    KZS_VECTOR half;
    if (RocketMissileFlightStep(&w->pos, d->scale, Key(d), &len, &half)) d->action = RMISSILE_BLAST;
    const KZS_VECTOR at = RocketMissileNozzle(w->pos, w->yaw, w->pitch);
    SeKeepOwned(SE_RMISSILE_ENGINE, d, &at, 1, 0, 30);
    // Smoke in two frames of every four, and only while the returned length is above 10.2.
    if (!(GameFrameCount & 2) && len > 2.0f * kStep) {
        const f32 r = Rand();
        half.x += (Rand() - 0.5f) * 0.3f;
        half.y += (Rand() - 0.5f) * 0.3f;
        half.z += (Rand() - 0.5f) * 0.3f;
        ThrustSpawn(&half, &at, 2.0f + 1.5f * r);
    }
}

void PlaceBody(Task* body, const TaskData1* pd, const MissileWork* w) {
    TaskData1* b = body->data1;
    b->pos = w->pos;
    b->ang[0] = 0;
    // Adds the half turn about y for a hanging silo; the cast wraps the sum into 16 bits.
    b->ang[1] = (KZS_ANGLE)(s16)(w->yaw + (Hanging(pd) ? 0x8000 : 0));
    b->ang[2] = w->pitch;
}
} // namespace

MissileWork* MissileWorkOf(const Task* task) {
    return task ? SlotAs<MissileWork*>(task->work64) : nullptr;
}

void RnMissileCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    // Without a record the create returns before StageObjectStart, so none of the set-up below is
    // done and a later call can start afresh.
    MissileWork* w = static_cast<MissileWork*>(MemCallocG(1, sizeof(MissileWork), kFile, 196));
    if (!w) {
        GameLogRefuse(kFile, "rocket missile: no memory for its record; it tries again next frame");
        return;
    }
    // The record has to be in its slot before the body child is spawned, because the child reads
    // it through its parent.
    SlotSet(task->work64, w);
    Reset(d, w);
    StageObjectStart(task, RnMissileExec, RnMissileDisplay, RnMissileDestroy);
    d->action = RMISSILE_ARMING;
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    // The hanging flag arrives as bit 0x10 of ang[0] and is moved into ang[2] beside the key; the
    // low four bits of ang[0] stay for the switch test in the arming state.
    const bool hanging = (d->ang[0] & 0x10) != 0;
    d->ang[0] &= 0x1F;
    d->ang[2] = (d->ang[2] & 31) | (hanging ? RMISSILE_HANGING : 0);
    TaskSpawnChild(TASK_DATA1, RnMissileBodyInit, task);
    // RnMissileDestroy sets this byte once the missile is spent, so a respawned silo comes back
    // empty.
    if (task->setStatus && task->setStatus->userByte) d->action = RMISSILE_SPENT;
    const ColliShape silo[2] = {Shape(COLLI_FORM_BOX, {-10.0f, 30.0f, 25.0f}, 10.0f, 30.0f, 10.0f),
                                Shape(COLLI_FORM_BOX, {2.0f, 2.0f, 0.0f}, 15.0f, 2.0f, 10.0f)};
    ColliAttach(task, silo, 2, 4);
}

// One state step a frame: arming, waiting for a linked shutter to close, rising, armed until its
// gadget is hit, aiming, flight, blast, spent. The body child is reached through task->child, and
// its index carries the hit back to here.
void RnMissileExec(Task* task) {
    TaskData1* d = task->data1;
    MissileWork* w = MissileWorkOf(task);
    if (!d || !w) return;
    // Culling applies only to states below flight, so a launched missile is not dropped on its way
    // to the target.
    if (d->action < RMISSILE_FLIGHT && ComObjCull(task)) return;
    // During a time stop the state stands still, but the silo is still enlisted and so keeps its
    // collision.
    if (TimeStopMask) {
        ColliEnlist(task);
        return;
    }
    Task* body = task->child;
    const bool hanging = Hanging(d);
    switch (d->action) {
    case RMISSILE_ARMING: {
        Reset(d, w);
        if (body && body->data1) body->data1->index = 0;
        d->action = RMISSILE_WAITING;
        // Kinds 2, 5, 8, 11 and 14 also need the switch of their key to be on; until then the
        // state falls back to arming and is tried again next frame.
        if ((d->ang[0] & 15) % 3 == 2 && !(SwitchFlags[Key(d)] & SWITCH_ON)) d->action = RMISSILE_ARMING;
        s32 open = 0, closed = 0;
        for (const ObjLink& l : ObjLinkTable) {
            // The low 16 bits are compared, so the open bit at the top of a shutter's key does not
            // hide the match. With no matching link, open or closed, the missile stays in arming.
            if (!l.out || (l.key & 0xFFFF) != Key(d)) continue;
            if (l.key & LAST_SHUTTER_OPEN_KEY)
                open++;
            else
                closed++;
        }
        if (open == 0 && closed == 0) d->action = RMISSILE_ARMING;
        if (d->action == RMISSILE_WAITING) {
            w->pos.y = d->pos.y + (hanging ? -9.0f : 9.0f);
            SeStartAt(SE_RMISSILE_RISE, &d->pos, nullptr, 0, 0);
        }
        break;
    }
    case RMISSILE_WAITING:
        // One linked shutter whose open bit is gone is enough to start the rise.
        for (const ObjLink& l : ObjLinkTable)
            if (l.out && (l.key & 0xFFFF) == Key(d) && !(l.key & LAST_SHUTTER_OPEN_KEY))
                d->action = RMISSILE_RISING;
        break;
    case RMISSILE_RISING: {
        w->spin += 0x100;
        const f32 top = d->pos.y + (hanging ? -18.0f : 18.0f);
        const f32 gap = top - w->pos.y;
        // The missile starts 9 units out and climbs to 18 at 0.05 a frame, about 180 frames. The
        // last step snaps to the exact height; the small margin absorbs float rounding. The sign
        // of the gap makes a hanging missile go down instead.
        if (std::fabs(gap) > 0.05f + 1e-4f) {
            w->pos.y += gap > 0.0f ? 0.05f : -0.05f;
            break;
        }
        w->pos.y = top;
        d->action = RMISSILE_ARMED;
        // The hit part is placed at the gadget once; a body that already has a child gets no
        // second one.
        if (body && !body->child) {
            const KZS_VECTOR at = SiloPoint(d, kGadget);
            HitPartCreate(body, &at);
        }
        break;
    }
    case RMISSILE_ARMED:
        w->spin += 0x100;
        Rock(d, w);
        if (body && body->data1 && body->data1->index) {
            w->thrust = 0.0f;
            d->action = RMISSILE_AIMING;
            if (hanging) d->timer = 0;
            const KZS_VECTOR at = SiloPoint(d, kGadget);
            // The loose gadget starts at the angle it was last spinning at, silo yaw included, so
            // the change from model to flying piece does not jump.
            const KZS_ANGLE ang[3] = {0, (KZS_ANGLE)(s16)(w->spin + d->ang[1]), 0};
            const KZS_VECTOR vel = {0.0f, 0.8f, -0.3f};
            const KZS_VECTOR spin = {0.0f, 0.0f, 0.0f};
            CrashPieceAdd(&at, ang, Gadget(), TexList(), d->pos.y, &spin, &vel, 0x8070);
        }
        break;
    case RMISSILE_AIMING:
        Aim(d, w);
        break;
    case RMISSILE_FLIGHT:
        Fly(d, w);
        break;
    case RMISSILE_BLAST:
        d->action = RMISSILE_SPENT;
        Reset(d, w);
        d->index = 0;
        // Links that still point at this record's position are cleared: Reset has just moved it
        // back to the silo, so a shutter would otherwise read the silo as the blast point.
        for (ObjLink& l : ObjLinkTable)
            if (l.out && *l.out == &w->pos) *l.out = nullptr;
        break;
    default:
        break;
    }
    ColliEnlist(task);
}

void RnMissileDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const MissileWork* w = MissileWorkOf(task);
    KZS_TEXTURE_LIST* list = TexList(); // not drawn without it, or without its textures
    if (!d || !w || !list || !kzPushMatrix()) return;
    const bool hanging = Hanging(d);
    const s32 state = d->action;
    kzSetTextureList(list);
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (hanging) kzRotateZ(kzMatrixStack.current, 0x8000);
    if (auto* silo = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_silo, "mesh_stg11_missile_silo", "rocket missile")))
        LateDrawModel(silo);
    DrawCtrlClear(0x2400);
    if (auto* lamp = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_lamp, "mesh_stg11_missile_lamp", "rocket missile"))) {
        if (state == 0 || state == RMISSILE_ARMING || state == RMISSILE_WAITING)
            LateDrawModel(lamp);
        else
            LateDrawModelParam(lamp, FrameBlinkGrey());
    }
    KZS_MESH_MODEL* gadget = Gadget();
    // The gadget is missing from aiming to blast, since it has been knocked off by then.
    if (gadget && (state < RMISSILE_AIMING || state > RMISSILE_BLAST) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, kGadget.x, kGadget.y, kGadget.z);
        kzRotateY(kzMatrixStack.current, w->spin);
        LateDrawModel(gadget);
        kzPopMatrix();
    }
    // Leaves the silo's matrix before the body is drawn, because the body's position is already in
    // world space.
    kzPopMatrix();
    auto* body = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_body, "mesh_stg11_missile_body", "rocket missile"));
    if (!body || state == RMISSILE_ARMING || state == RMISSILE_SPENT || state == RMISSILE_BLAST || !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, w->pos.x, w->pos.y, w->pos.z);
    kzRotateY(kzMatrixStack.current, w->yaw);
    kzRotateZ(kzMatrixStack.current, w->pitch);
    kzRotateX(kzMatrixStack.current, w->roll);
    if (hanging) kzRotateZ(kzMatrixStack.current, 0x8000);
    LateDrawModel(body);
    kzPopMatrix();
}

void RnMissileDestroy(Task* task) {
    MissileWork* w = MissileWorkOf(task);
    if (task->data1 && task->data1->action == RMISSILE_SPENT && task->setStatus)
        task->setStatus->userByte = 1;
    if (w) {
        // Other objects may still hold the address of this record's position, so those links are
        // cleared before the memory is freed.
        for (ObjLink& l : ObjLinkTable)
            if (l.out && *l.out == &w->pos) *l.out = nullptr;
    }
    // The children go first, as the body reads the record through its parent; the slot is emptied
    // last, so MissileWorkOf then returns null.
    TaskReleaseChildren(task);
    if (w) MemFreeG(w, kFile, 318);
    task->work64 = nullptr;
}

void RnMissileBodyInit(Task* task) {
    Task* parent = task->parent;
    const MissileWork* w = MissileWorkOf(parent);
    if (!w || !task->data1) return;
    ColliAttach(task, &kBody, 1, 4);
    task->exec = RnMissileBodyExec;
    task->dest = NullRoutine;
    PlaceBody(task, parent->data1, w);
}

// Follows the record every frame and switches the body's collision. Outside flight the low two
// state bits are cleared (0xE2 becomes 0xE0) and the count starts again.
void RnMissileBodyExec(Task* task) {
    Task* parent = task->parent;
    const MissileWork* w = MissileWorkOf(parent);
    if (!w || !task->data1 || !parent->data1) return;
    PlaceBody(task, parent->data1, w);
    ColliShape* shape = task->data1->colli ? task->data1->colli->shapes : nullptr;
    if (parent->data1->action == RMISSILE_FLIGHT) {
        // The parent's word counts flight frames and stops at 16. From the 16th on the low bits
        // are set to 2, so the missile has left its silo for some frames before they change.
        if (parent->userWord < 16) parent->userWord++;
        if (parent->userWord >= 16 && shape) shape->state = (u8)((shape->state & ~3) | 2);
    } else {
        if (shape) shape->state = (u8)(shape->state & ~3);
        parent->userWord = 0;
    }
    ColliEnlist(task);
}
