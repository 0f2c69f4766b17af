// Bridge pieces (see o_ee_bridge.h).
#include "src/stg24_Quessar/o_ee_bridge.h"

#include <cmath>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stg27_Nimbrel/o_nb_common.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The bridge model, its texture list and its two collision nodes (the deck and the rail) come from
// the data module (a missing model is not drawn; without a node that part carries nobody).
enum : s32 { M_BRIDGE, M_TEX, M_DECK, M_RAIL, M_COUNT };
// Indexed by the M_ values above, so the names and the enum must keep the same order.
const char* const kModelNames[M_COUNT] = {"mesh_stg24_bridge", "texlist_stg24_bridge",
                                          "object_stg24_cl_bridge", "object_stg24_cl_bridge_rail"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 24 bridge"};
const KZS_VECTOR kPivot = {0.0f, 3.366028f, 0.000726f};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// Builds both kinds; dyna picks the exec and the destructor. The record comes before the routines,
// so a failed allocation returns with none of them set here.
void Create(Task* task, bool dyna) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || SetObjectCullFarSet(task)) return;
    auto* w = static_cast<BridgeWork*>(MemCallocG(1, sizeof(BridgeWork), "o_ee_bridge", dyna ? 127 : 354));
    if (!w) return;
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->disp = BridgeDraw;
    task->exec = dyna ? BridgeDynaExec : NearFlagExec;
    task->dest = dyna ? BridgeDynaFree : BridgeFree;
    d->action = BRIDGE_IN_PLACE;
    if (const KZS_OBJECT* deck = g_models.Object(M_DECK); deck && deck->model) LandNodeCopy(&w->node, deck);
    w->node.evalFlags = (w->node.evalFlags & ~0x3u) | 0x10;
    // The copied deck may link to other nodes of the data module; the record's node has to stand
    // alone.
    w->node.child = w->node.sibling = nullptr;
    w->node.ang[0] = 0, w->node.ang[1] = d->ang[1], w->node.ang[2] = 0;
    w->node.pos[0] = d->pos.x, w->node.pos[1] = d->pos.y, w->node.pos[2] = d->pos.z;
    const auto* model = static_cast<const LandColliModel*>(w->node.model);
    // The land system is handed the address of the node inside the record, so the record must
    // outlive this entry; Free takes the entry out first. The size class is taken from the model's
    // radius plus 15.
    if (model) DynColliAdd(0x1u | LandSizeClass(model->radius + 15.0f), &w->node, task);
    BridgeColliChildrenCreate(task);
}
} // namespace

void BridgeBreakLaunch(Task* task, BridgeWork* w) {
    const TaskData1* d = task->data1;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(&m, d->ang[1]);
    const KZS_VECTOR up = {0.0f, 2.5f, 0.0f};
    KZS_VECTOR at, dir;
    kzCalcPoint(&m, &at, &kPivot, 0);
    kzCalcPoint(&m, &dir, &up, 1);
    SparkSpawn(&at, &dir, 18.0f);
    w->velocity.x = (Random01() - 0.5f) * 2.0f + dir.x;
    w->velocity.y = (Random01() - 0.5f) * 2.0f + dir.y;
    w->velocity.z = (Random01() - 0.5f) * 2.0f + dir.z;
}

void BridgeColliChildrenCreate(Task* task) {
    const BridgeWork* w = BridgeWorkOf(task);
    if (!w || !task->data1) return;
    const TaskData1* d = task->data1;
    if (w->node.model) ComObjDynColliChildCreateS(task, &w->node, 0x400000);
    const KZS_OBJECT* rail = g_models.Object(M_RAIL);
    if (!rail || !rail->model) return;
    // A local copy takes this bridge's place and yaw, so the rail node shared by all bridges stays
    // unchanged.
    KZS_OBJECT second = *rail;
    second.pos[0] = d->pos.x, second.pos[1] = d->pos.y, second.pos[2] = d->pos.z;
    second.ang[1] = d->ang[1];
    ComObjDynColliChildCreateS(task, &second, 0x400000);
}

BridgeWork* BridgeWorkOf(const Task* task) {
    return task ? reinterpret_cast<BridgeWork*>(task->work64) : nullptr;
}

void BridgeCreate24(Task* task) {
    Create(task, false);
}

void BridgeDynaCreate(Task* task) {
    Create(task, true);
}

void BridgeDynaExec(Task* task) {
    TaskData1* d = task->data1;
    BridgeWork* w = BridgeWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    const bool charged = DynamiteCountGroup((u32)d->ang[0] & 0xFF) != 0;
    // While a charge is left the motion is held at zero, so the flight starts from the resting
    // place. A piece already flying fails the second test and goes on to the movement below.
    if (charged && d->action == BRIDGE_IN_PLACE) {
        ComObjNearBit(d, &d->pos, 100.0f);
        w->offset = w->velocity = {0, 0, 0};
        for (s32 i = 0; i < 3; i++)
            w->ang[i] = w->spin[i] = 0;
        return;
    }
    // First frame without charges: launch, spin and sound happen once, then the piece already
    // makes its first move below.
    if (d->action == BRIDGE_IN_PLACE) {
        BridgeBreakLaunch(task, w);
        // The random part spans -3 to 3 degrees a frame; 182.04445 is 65536 / 360, so the spin
        // lies within about 546 angle units either way.
        w->spin[0] = (s32)((Random01() - 0.5f) * 12.0f * 0.5f * 182.04445f);
        w->spin[1] = (s32)((Random01() - 0.5f) * 12.0f * 0.5f * 182.04445f);
        w->spin[2] = (s32)((Random01() - 0.5f) * 12.0f * 0.5f * 182.04445f);
        SeStart(0x8, nullptr, 0, 0);
        d->action = BRIDGE_FLYING;
    }
    for (s32 i = 0; i < 3; i++) {
        w->ang[i] += w->spin[i];
        // The cast drops the fraction, so a spin loses at least one unit a frame and does reach 0:
        // 546 becomes 543, 100 becomes 99.
        w->spin[i] = (s16)((f32)(s16)w->spin[i] * 0.995f);
    }
    w->offset.x += w->velocity.x;
    w->offset.y += w->velocity.y;
    w->offset.z += w->velocity.z;
    w->velocity.x *= 0.995f;
    // Drag and a pull of 0.05 balance at -10, so the fall speed levels out there.
    w->velocity.y = w->velocity.y * 0.995f - 0.05f;
    w->velocity.z *= 0.995f;
    d->status &= ~0x100;
}

// On true the caller owes a kzPopMatrix. The offset is applied after the yaw, so it runs along the
// bridge's own axes.
bool BridgePush(const Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    const BridgeWork* w = BridgeWorkOf(task);
    if (!d || !w || d->action == BRIDGE_GONE || !kzPushMatrix()) return false;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    if (d->action == BRIDGE_FLYING) {
        kzTranslate(m, w->offset.x, w->offset.y, w->offset.z);
        // The pivot is moved to the origin, the turns are applied, and it is moved back, so the
        // piece tumbles about the pivot and not about its placed origin.
        kzTranslate(m, kPivot.x, kPivot.y, kPivot.z);
        if (w->ang[0]) kzRotateX(m, w->ang[0]);
        if (w->ang[2]) kzRotateZ(m, w->ang[2]);
        kzTranslate(m, -kPivot.x, -kPivot.y, -kPivot.z);
    }
    return true;
}

void BridgeDraw(Task* task) {
    const bool listed = g_models.SetList(M_TEX);
    auto* bridge = g_models.As<KZS_MESH_MODEL>(M_BRIDGE);
    // BridgePush is tested last, so a missing list or model returns with nothing left on the
    // matrix stack.
    if (!listed || !bridge || !BridgePush(task)) return;
    DrawCtrlSet(0x2400);
    LateDrawModel(bridge);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

namespace {
// The kind is kept by the destructor: a culled piece's exec is already the release when it is freed.
void Free(Task* task, s32 line) {
    BridgeWork* w = BridgeWorkOf(task);
    // Has to come before the release of the record, which contains the node. The model test
    // mirrors the one in Create: without a model no node was added.
    if (w && w->node.model) DynColliRemove(task, &w->node);
    if (w) MemFreeG(w, "o_ee_bridge", line);
    task->work64 = nullptr;
}
} // namespace

void BridgeFree(Task* task) {
    Free(task, 418);
}

void BridgeDynaFree(Task* task) {
    Free(task, 191);
}
