// The prison compound's elevator, bridge, lift and wall (see o_tp_elv.h). The record layouts,
// shakes, land blocks and carry records are the prison stage's (o_rn_elv).
#include "src/stg09_pibboprison/o_tp_elv.h"

#include <cmath>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg11_prison/o_rn_elv.h"
#include "src/task.h"
#include "src/vibration.h"

Task* Stage09ElevatorTable[5] = {};

namespace {
const char kFile[] = "o_tp_elv";
constexpr f32 kRimDown = -9.5f, kGateDown = -36.3f;
enum : s32 { SE_PI_ELV_START = 6, SE_PI_ELV_RIDE = 10, SE_PI_ELV_ARRIVE = 11, SE_PI_STOP = 4129 };

ColliShape Box(u8 tag, u32 attr, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    ColliShape s{};
    s.tag = tag;
    s.form = COLLI_FORM_BOX;
    s.pushMask = 0x77;
    s.attr = attr;
    s.centre = c;
    s.a = a;
    s.b = b;
    s.c = cc;
    return s;
}
const ColliShape kElvWalls[6] = {
    Box(0, 0x2000, {10, 4.75f, -39}, 34, 4.75f, 1),   Box(0, 0x2000, {10, 4.75f, 39}, 34, 4.75f, 1),
    Box(0, 0x2000, {39, 4.75f, 0}, 1, 4.75f, 37),     Box(0, 0x2000, {-39, 18.15f, 0}, 1, 18.15f, 39),
    Box(0, 0x2000, {-29, 18.15f, 39}, 10, 18.15f, 1), Box(0, 0x2000, {-29, 18.15f, -39}, 10, 18.15f, 1)};
const ColliShape kWallShapes[5] = {
    Box(12, 0x800000, {0, -7, 5}, 35, 5.5f, 10), Box(12, 0x800000, {0, 25, 0}, 35, 30, 5),
    Box(12, 0x800000, {37, 25, 0}, 5, 30, 10), Box(12, 0x800000, {-37, 25, 0}, 5, 30, 10),
    Box(12, 0x800000, {0, 57, 0}, 35, 7.5f, 10)};

// An elevator of the table resting (not moving) within 450 of the point, nearest first.
bool RestingElevatorNear(const KZS_VECTOR& at) {
    for (Task* e : Stage09ElevatorTable) {
        if (!e || !e->data1 || e->data1->index == 1) continue;
        const f32 dx = e->data1->pos.x - at.x, dy = e->data1->pos.y - at.y, dz = e->data1->pos.z - at.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 450.0f) return true;
    }
    return false;
}

template <class W> W* Allocate(Task* task, s32 line) {
    return static_cast<W*>(PlatformAllocate(task, sizeof(W), kFile, line));
}
} // namespace

// ---- Elevator ---------------------------------------------------------------------------------

void PiElvCreate(Task* task) {
    ElvWork* w = Allocate<ElvWork>(task, 98);
    if (!w) return;
    TaskData1* d = task->data1;
    task->exec = PiElvExec;
    task->disp = PlatformDisplay;
    task->dest = PiElvDestroy;
    w->home = d->pos;
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    if (d->action == 2) d->pos = d->scale;
    PlatformRegister(task, &w->node, BLOCK_CAR, d->pos.y - 40.0f);
    d->byte3 = PLATFORM_IDLE_FULL;
    w->doorA = kRimDown;
    w->doorB = 0.0f;
    ColliAttach(task, kElvWalls, 6, 4);
    for (Task*& slot : Stage09ElevatorTable)
        if (!slot) {
            slot = task;
            break;
        }
}

void PiElvExec(Task* task) {
    TaskData1* d = task->data1;
    ElvWork* w = SlotAs<ElvWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    const ElvRide ride = {0.32f,
                          0.6f,
                          kRimDown,
                          kGateDown,
                          18,
                          SE_PI_ELV_START,
                          SE_PI_ELV_RIDE,
                          SE_PI_ELV_ARRIVE,
                          SE_PI_STOP,
                          true,
                          PlatformBlockRadius(BLOCK_CAR) + 30.0f};
    ElvRideStep(task, w, ride);
    if (d->colli && d->colli->shapeCount == 6) {
        for (s32 i = 0; i < 3; i++)
            d->colli->shapes[i].centre.y = w->doorA + w->offset + 4.25f;
        for (s32 i = 3; i < 6; i++) {
            ColliShape& gate = d->colli->shapes[i];
            gate.centre.y = w->doorB + w->offset + 17.65f;
            if (w->doorB == kGateDown)
                gate.attr |= 0x10;
            else
                gate.attr &= ~0x10u;
        }
    }
    ColliEnlist(task);
}

void PiElvDestroy(Task* task) {
    for (Task*& slot : Stage09ElevatorTable)
        if (slot == task) slot = nullptr;
    PlatformSaveState(task);
    ElvWork* w = SlotAs<ElvWork*>(task->work64);
    PlatformFree(task, w ? &w->node : nullptr, w, kFile, 196);
}

// ---- Bridge -----------------------------------------------------------------------------------

void PiBridgeCreate(Task* task) {
    BridgeWork* w = Allocate<BridgeWork>(task, 204);
    if (!w) return;
    TaskData1* d = task->data1;
    task->exec = PiBridgeExec;
    task->disp = PlatformDisplay;
    task->dest = BridgeDestroy;
    w->home = d->pos;
    w->farEnd = PlatformLocal(d, w->home, {-140.0f, 0.0f, 0.0f});
    if (d->action == 2) d->pos = w->farEnd;
    PlatformRegister(task, &w->node, BLOCK_DECK, d->pos.y);
    d->byte3 = PLATFORM_IDLE_FULL;
}

void PiBridgeExec(Task* task) {
    TaskData1* d = task->data1;
    BridgeWork* w = SlotAs<BridgeWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    const KZS_VECTOR before = {d->pos.x, d->pos.y + w->offset, d->pos.z};
    const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
    if (d->index == 1) {
        const bool out = d->action == 1;
        if (PlatformMoveToward(&d->pos, out ? w->farEnd : w->home, 1.5f)) {
            const KZS_VECTOR at = PlatformLocal(d, d->pos, {-67.5f, 0.0f, 0.0f});
            DustRectBurstD(&at, ang, 128.0f, 33.0f, 7.0f, 0.7f, 0.1f);
            d->index = 0;
            d->action = out ? 2 : 1;
            w->bounceVel = 0.3f;
        }
    } else if (d->index == 0) {
        const bool found = RestingElevatorNear(w->farEnd);
        if ((found && d->action == 1) || (!found && d->action == 2)) {
            if (d->byte3 >= PLATFORM_IDLE_FULL && PlayerData1Tbl[0]) {
                // Player 1 in the bridge's frame: it must be behind the bridge (local x above 0).
                const KZS_VECTOR rel = {PlayerData1Tbl[0]->pos.x - d->pos.x, 0.0f,
                                        PlayerData1Tbl[0]->pos.z - d->pos.z};
                const KZS_VECTOR axis = PlatformLocal(d, {0, 0, 0}, {1.0f, 0.0f, 0.0f});
                if (rel.x * axis.x + rel.z * axis.z > 0.0f) {
                    const KZS_VECTOR at = PlatformLocal(d, d->pos, {-67.5f, 0.0f, 0.0f});
                    DustRectBurstD(&at, ang, 135.0f, 33.0f, 7.0f, 0.7f, 0.1f);
                    d->index = 1;
                    w->bounceVel = -0.15f;
                }
            }
            d->byte3 = 0;
        } else if (d->byte3 < PLATFORM_IDLE_FULL) {
            d->byte3++;
        }
    }
    if (d->index != 0) d->timer++;
    w->offset = PlatformShake(SHAKE_BRIDGE, d->timer);
    PlatformBounce(&w->offset, &w->bounceVel, &w->bounce);
    PlatformFollow(task, &w->node, before, w->offset, 0.0f);
    PlatformNearFlag(d, w->node, PlatformBlockRadius(BLOCK_DECK) + 15.0f);
}

// ---- Lift -------------------------------------------------------------------------------------

void PiLiftCreate(Task* task) {
    MLiftCreate(task);
    // This stage's pad has no collision shape of its own (only its land node).
    if (task->exec == MLiftExec && task->data1 && task->data1->colli) ColliDetach(task);
}

// ---- Wall -------------------------------------------------------------------------------------

void PiWallCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    PiWallWork* w = static_cast<PiWallWork*>(MemCallocG(1, sizeof(PiWallWork), kFile, 290));
    if (!w) {
        GameLogWarn("wall: no memory for its record; it tries again next frame");
        return;
    }
    SlotSet(task->work64, w);
    task->exec = PiWallExec;
    task->disp = PlatformDisplay;
    task->dest = PiWallDestroy;
    w->height = 50.0f;
    ColliAttach(task, kWallShapes, 5, 4);
    d->action = 0;
    if (task->setStatus && task->setStatus->userByte) {
        d->action = 2;
        w->height = 0.0f;
    }
}

void PiWallExec(Task* task) {
    TaskData1* d = task->data1;
    PiWallWork* w = SlotAs<PiWallWork*>(task->work64);
    if (!d || !w || ComObjCull(task)) return;
    switch (d->action) {
    case 0:
        if (!RestingElevatorNear(d->pos)) {
            d->action = 1;
            d->timer = 0;
        }
        break;
    case 1:
        w->height -= SetParamFloat(d->scale.x);
        if (w->height <= 0.0f) {
            const KZS_ANGLE ang[3] = {0, d->ang[1], 0};
            DustRectBurstD(&d->pos, ang, 30.0f, 5.0f, 6.0f, 1.0f, 0.5f);
            d->action = 2;
            w->vel += 0.5f;
            d->timer = 0;
        }
        break;
    default:
        w->height += w->vel;
        w->vel = w->vel * 0.96f - w->height * 0.4f;
        if (w->height <= 0.0f) {
            w->height = 0.0f;
            w->vel = std::fabs(w->vel);
        }
        break;
    }
    if (d->colli && d->colli->shapeCount > 1) d->colli->shapes[1].centre.y = w->height + 25.0f;
    ColliEnlist(task);
}

void PiWallDestroy(Task* task) {
    if (PiWallWork* w = SlotAs<PiWallWork*>(task->work64)) MemFreeG(w, kFile, 340);
    task->work64 = nullptr;
}
