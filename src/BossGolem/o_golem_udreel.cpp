// The golem arenas' hanging lifts and bobbing platforms (see o_golem_udreel.h).
#include "src/BossGolem/o_golem_udreel.h"

#include <cmath>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/gamelog.h"
#include "src/OBJECT/comobj_work.h"
#include "src/c_colli.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/o_udreel.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_colli.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/task.h"

// Runs two kinds of moving ground: a lift ridden by its handle, and a stand that bobs on a cosine.
// UdreelCreate gives the lift a record and a child handle task; each frame UdreelExec steps the
// ride through the shared reel routines and then places the handle, whose own routine does
// nothing. The action, status and index in the lift's data1 decide both the ride and who holds
// player 1's controller. The stand keeps its rest position in the task's 16-byte slot, works out
// its height from the global frame count and moves its own copy of the land along. Both take their
// land entry out of the collision before its memory goes.
Task* UdreelTable[UDREEL_RING_COUNT] = {};

namespace {
const char kFile[] = "o_golem_udreel";
// A ground height at or below this counts as not found yet and keeps UdreelExec probing.
constexpr f32 kNoGround = -1000000.0f;
// The ride states of the reel's steps: 0 at the top (the handle hangs longest), 4 going up.
constexpr s32 kTopState = REEL_REST_B, kUpState = REEL_DESCENDING;
// Status bit: the lift has taken player 1's controller for the ride (given back when it ends).
constexpr u16 kPadTaken = 0x200;
const ColliShape kHandleShape = {0, COLLI_FORM_SPHERE, 0xF0, 0x00, 0x8000, {0, 0, 0}, 8.0f, 0, 0, 0, {0, 0, 0}};

// The lift's land entry, its texture list and its pulley, chain and handle models (the data
// module's), and the ground blob's scale.
const char* const kLiftNames[5] = {"object_golem_udreel_cl_lift", "texlist_golem_udreel", "model_golem_udreel_pulley",
                                   "model_golem_udreel_chain", "model_golem_udreel_handle"};
// Indices into kLiftNames, in the same order; reorder the two together.
enum { LIFT_LAND, LIFT_TEX, LIFT_PULLEY, LIFT_CHAIN, LIFT_HANDLE };
DataExportTable<5> g_lift = {kLiftNames, "ObjectGolemUdreel"};
constexpr f32 kBlobScale = 4.0f;

ReelWork* ReelOf(const Task* t) {
    UdreelWork* w = UdreelWorkOf(t);
    return w ? &w->reel : nullptr;
}
} // namespace

// The destructor serves as the type tag: a task whose dest is not UdreelFree keeps something else,
// or nothing, in its 64-byte slot, so it yields null.
UdreelWork* UdreelWorkOf(const Task* task) {
    return task && task->dest == UdreelFree ? SlotAs<UdreelWork*>(task->work64) : nullptr;
}

Task* UdreelHandle(const Task* task) {
    return UdreelWorkOf(task) ? task->child : nullptr;
}

void UdreelCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    UdreelWork* w = ComObjWorkNew<UdreelWork>(task, kFile, __LINE__, UdreelDisplay, UdreelExec, UdreelFree);
    if (!w) return;
    d->action = 0;
    ReelRest(d, &w->reel);
    Task* handle = TaskSpawnChild(TASK_DATA1, NullRoutine, task);
    if (!handle) {
        GameLogWarn("ObjectGolemUdreel: no handle task; the lift is not made");
        task->exec = NullRoutine;
        return;
    }
    // The handle starts at the lift's own position; UdreelExec moves it to the chain's end from
    // the first step on.
    handle->data1->pos = d->pos;
    ColliAttach(handle, &kHandleShape, 1, 4);
    ComObjLandRegister(&w->reel.node, g_lift.Object(LIFT_LAND), task, 1u, 5.0f);
}

void UdreelExec(Task* task) {
    TaskData1* d = task->data1;
    UdreelWork* lift = UdreelWorkOf(task);
    Task* handle = UdreelHandle(task);
    if (!d || !lift || !handle || !handle->data1) return;
    ReelWork* w = &lift->reel;
    TaskData1* hd = handle->data1;
    // The counter advances only while no ground is known, so the probe runs on counts 0, 16, 32
    // and so on, and stops for good once a height is found.
    if (w->ground <= kNoGround && (lift->probeFrames++ & 15) == 0)
        w->ground = LandGetGroundHeight(d->pos.x, d->pos.y + w->handleY, d->pos.z, nullptr);
    // A cleared stage drops both bits before the throw test, so the rider is let off without a
    // throw. Both lines stand ahead of the controller check below, so a hold dropped here gives
    // the controller back in the same frame.
    if (StageCleared == 1) d->action &= (u8) ~(REEL_HELD | REEL_LET_GO);
    if (d->action & REEL_LET_GO) ReelThrow(d);
    // A ride that ends before the way up (the rider out of the hang, the stage cleared) gives
    // the controller back as the way up does.
    if ((d->status & kPadTaken) && !(d->action & REEL_HELD)) {
        PlayerPadOn[0] = 1;
        d->status &= (u16)~kPadTaken;
    }
    ReelShape(w);
    // State and hold are read once, before ReelRideStep, so the lock-on flag and the controller
    // follow the state the frame began with.
    const s32 state = d->index;
    const bool held = (d->action & REEL_HELD) != 0;
    // Only the handle at the top is a lock-on candidate.
    if (hd->colli) {
        if (state == kTopState)
            hd->colli->flags |= 0x40;
        else
            hd->colli->flags &= (u16)~0x40;
    }
    if (state == kTopState && held) {
        PlayerPadOn[0] = 0;
        d->status |= kPadTaken;
    }
    if (state == kUpState && held) {
        PlayerPadOn[0] = 1;
        d->status &= (u16)~kPadTaken;
    }
    ReelRideStep(task, d, w);
    // The handle task cannot move itself; its place is set here before ReelHandleStep works with
    // it.
    hd->pos = {d->pos.x, d->pos.y + w->handleY, d->pos.z};
    ReelHandleStep(task, handle, w, ComObjLandRadius(g_lift.Object(LIFT_LAND)) + 32.0f, 11, !StageCleared);
}

void UdreelDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const ReelWork* w = ReelOf(task);
    // Nothing is drawn unless the lift's texture list could be set.
    if (!d || !w || !g_lift.SetList(LIFT_TEX)) return;
    ReelHangDraw(
        d, w, [](void* m) { return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(m)); }, g_lift.Get(LIFT_PULLEY),
        g_lift.Get(LIFT_CHAIN), g_lift.Get(LIFT_HANDLE));
    ReelGroundBlobDraw(d, w, kBlobScale);
}

void UdreelFree(Task* task) {
    UdreelWork* w = UdreelWorkOf(task);
    if (!w) return;
    if (task->data1 && (task->data1->status & kPadTaken)) PlayerPadOn[0] = 1; // freed mid-ride
    if (Task* handle = task->child) TaskRelease(handle);
    // The land node lies inside the record, so it must leave the collision before the record is
    // freed. Clearing the slot afterwards makes UdreelWorkOf return null for this task.
    DynColliRemove(task, &w->reel.node);
    MemFreeG(w, kFile, __LINE__);
    task->work64 = nullptr;
}

void UdreelRingCreate(f32 height, f32 upper) {
    for (s32 i = 0; i < UDREEL_RING_COUNT; i++) {
        // Cleared first, so a failed spawn leaves null and not a pointer from an earlier ring.
        UdreelTable[i] = nullptr;
        Task* t = TaskSpawn(TASK_DATA1, 2, UdreelCreate, "ObjectGolemUdreel");
        if (!t) continue;
        TaskData1* d = t->data1;
        // A full turn is 65536 units, so the lifts stand 60 degrees apart, starting at 30. For i =
        // 0 the angle is 5461, and the yaw below is 5461 + 49152 = 54613, a quarter turn back from
        // it.
        const KZS_ANGLE a = (KZS_ANGLE)((f32)i * 10922.667f + 5461.333f);
        d->pos = {kzSin(a) * 250.0f, height, kzCos(a) * 250.0f};
        d->ang[0] = 1;
        d->ang[1] = (a + 0xC000) & 0xFFFF;
        d->ang[2] = 8192;
        d->scale = {0.0f, upper, 1.0f};
        // The creation routine is called at once instead of waiting for the task's first turn, so
        // the lift is set up before its table entry is filled.
        UdreelCreate(t);
        UdreelTable[i] = t;
    }
}

// ---- UGOKIDAI ----
namespace {
// Near distance for each look, indexed by Look; UgokidaiExec adds 25, so look 2 tests at 112.
const f32 kNear[6] = {71.0f, 71.0f, 87.0f, 71.0f, 71.0f, 87.0f};
// Each look's land entry is the data module's.
const char* const kLands[6] = {"object_golem_ugokidai0_cl_ugokidai0", "object_golem_ugokidai1_cl_ugokidai1",
                               "object_golem_ugokidai2_cl_ugokidai2", "object_golem_ugokidai3_cl_ugokidai3",
                               "object_golem_ugokidai4_cl_ugokidai4", "object_golem_ugokidai5_cl_ugokidai5"};
DataExportTable<6> g_lands = {kLands, "UGOKIDAI"};
// Does not check the slot. UgokidaiCreate returns before it installs the other routines when the
// slot is null, so they may rely on it.
KZS_VECTOR& Rest(Task* t) {
    return *reinterpret_cast<KZS_VECTOR*>(t->work16);
}
KZS_OBJECT* SlotOf(Task* t) {
    return reinterpret_cast<KZS_OBJECT*>(t->work64);
}
// The remainder keeps any low byte inside the six-entry tables: 255 gives look 3.
s32 Look(const TaskData1* d) {
    return (d->ang[2] & 0xFF) % 6;
}
f32 HeightNow(Task* t) {
    const TaskData1* d = t->data1;
    return UgokidaiHeight(Rest(t).y, d->ang[0], d->ang[1] & 0xFF, d->scale.y, GameFrameCount);
}
} // namespace

// The height depends on the frame alone and is never summed up, so it cannot drift. With speed
// 256, phase 0 and depth 20, frame 0 gives the rest height and frame 128 half a turn (32768),
// which is 40 below it. A positive depth thus swings between rest and twice the depth below; phase
// 128 starts at the bottom.
f32 UgokidaiHeight(f32 restY, s32 speed, s32 phase, f32 depth, s32 frame) {
    return restY + (kzCos((KZS_ANGLE)(speed * frame + phase * 256)) - 1.0f) * depth;
}

void UgokidaiCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    // The size and the bob as numbers: a damaged bob (not a number, infinite) put the stand at no
    // place, where the cull took it at once, and a damaged size scaled its land by no number or
    // infinity; it bobs no distance, or stands at the plain size, instead.
    SetParamScaleRead(d, SET_X | SET_Y);
    // The rest position has to be saved before the next line lowers pos.y to the bob's current
    // height, or the platform would swing about the wrong level.
    Rest(task) = d->pos;
    d->pos.y = HeightNow(task);
    if (ComObjCull(task)) return;
    task->exec = UgokidaiExec;
    task->disp = UgokidaiDisplay;
    task->dest = UgokidaiFree;
    const KZS_OBJECT* land = g_lands.Object(Look(d));
    KZS_OBJECT* slot = land ? LandSlotNew() : nullptr;
    // The routines are already set, so a stand without a land entry or a free slot still bobs and
    // draws, but carries no land.
    if (!slot) return;
    LandNodeCopy(slot, land);
    slot->evalFlags &= ~7u;
    // The land is a tenth wider than the drawn model: a size of 0.5 draws at 1.5 and collides at
    // 1.65.
    const f32 w = (d->scale.x + 1.0f) * 1.1f;
    slot->scale[0] = w;
    slot->scale[1] = 1.0f;
    slot->scale[2] = w;
    slot->ang[0] = slot->ang[2] = 0;
    // Only the high byte is yaw; the low byte is the bob's phase and must not turn the land.
    slot->ang[1] = d->ang[1] & 0xFF00;
    slot->pos[0] = d->pos.x;
    slot->pos[1] = d->pos.y - 10.0f;
    slot->pos[2] = d->pos.z;
    task->work64 = reinterpret_cast<TaskWork64*>(slot);
    DynColliAdd(0x28000001u, slot, task);
}

void UgokidaiExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || ComObjCull(task)) return;
    const f32 y = HeightNow(task);
    // The carry records get this frame's step, not the height, so the difference is taken before
    // pos.y is overwritten. Going from 100 to 98.5 moves both records by -1.5.
    const f32 dy = y - d->pos.y;
    d->pos.y = y;
    if (task->work56) {
        auto* carry = reinterpret_cast<PlayerCarryRecord*>(task->work56);
        carry[0].move = {0.0f, dy, 0.0f};
        carry[1].move = {0.0f, dy, 0.0f};
    }
    if (KZS_OBJECT* slot = SlotOf(task)) slot->pos[1] = y - 10.0f;
    ComObjNearBit(d, &d->pos, kNear[Look(d)] + 25.0f);
}

void UgokidaiDisplay(Task* task) {
    static const char* const kModels[6] = {"mesh_golem_ugokidai0", "mesh_golem_ugokidai1", "mesh_golem_ugokidai2",
                                           "mesh_golem_ugokidai3", "mesh_golem_ugokidai4", "mesh_golem_ugokidai5"};
    static const char* const kTex[6] = {"texlist_golem_ugokidai0", "texlist_golem_ugokidai1",
                                        "texlist_golem_ugokidai2", "texlist_golem_ugokidai3",
                                        "texlist_golem_ugokidai4", "texlist_golem_ugokidai5"};
    static DataExportCache models[6], texs[6], support;
    TaskData1* d = task->data1;
    if (!d || !task->work16) return;
    const s32 look = Look(d);
    auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&models[look], kModels[look], "UgokidaiDisplay"));
    auto* tex = static_cast<KZS_TEXTURE_LIST*>(DataExportOnce(&texs[look], kTex[look], "UgokidaiDisplay"));
    auto* base = static_cast<KZS_OBJECT*>(DataExportOnce(&support, "object_golem_ugokidai_support", "UgokidaiDisplay"));
    if (base && !base->model) base = nullptr;
    // The look's model and the support draw with the look's own list: nothing without it or its
    // textures.
    if ((!model && !base) || !DataTextureListHolds(tex, "UgokidaiDisplay") || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzSetTextureList(tex);
    const KZS_VECTOR at = {d->pos.x, d->pos.y - 10.0f, d->pos.z};
    const KZS_ANGLE angles[3] = {0, (KZS_ANGLE)(d->ang[1] & 0xFF00), 0};
    const KZS_VECTOR scale = {d->scale.x + 1.0f, 1.0f, d->scale.x + 1.0f};
    kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
    kzRotateY(kzMatrixStack.current, angles[1]);
    if (model) {
        // The look's light radius is its model's.
        if (kzPushMatrix()) {
            // The inner push keeps changes made for the model away from the support drawn after
            // it.
            DrawMeshModelPlaced(&scale, &at, angles, model, model->radius);
            kzPopMatrix();
        }
    }
    if (base && base->model) {
        // Cancels the bob so the support stays at rest height. With rest 100 and the platform at
        // 80, the matrix stands at 70 and moves up by 30 to 100.
        kzTranslate(kzMatrixStack.current, 0.0f, Rest(task).y - d->pos.y + 10.0f, 0.0f);
        DrawModelScaled(&scale, static_cast<KZS_CHUNK_MODEL*>(base->model));
    }
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void UgokidaiFree(Task* task) {
    if (KZS_OBJECT* slot = SlotOf(task)) {
        // The land must leave the collision before its slot is given back for reuse.
        DynColliRemove(task, slot);
        LandSlotFree(slot);
    }
    task->work64 = nullptr;
}
