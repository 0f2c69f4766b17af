// The dark base's dynamite bridge (see o_lc_bridge.h).
#include "src/stg27_Nimbrel/o_lc_bridge.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/utility.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stg24_Quessar/o_ee_bridge.h"
#include "src/task.h"

namespace {
constexpr f32 kGoneBelow = -10000.0f;

// This stage's bridge, its glow and their texture list are the data module's.
enum : s32 { M_BRIDGE, M_GLOW, M_TEX, M_COUNT };
const char* const kModelNames[M_COUNT] = {"mesh_stg27_bridge", "mesh_stg27_bridge_glow", "texlist_stg27_bridge"};
DataExportTable<M_COUNT> g_models = {kModelNames, "stage 27 bridge"};

f32 Random01() {
    return (f32)GameRandom() / 32768.0f;
}

// Releases the bridge's dynamic-collision children; its light zone stays.
void ColliChildrenRelease(Task* task) {
    bool again = true;
    while (again) {
        again = false;
        Task* first = task->child;
        for (Task* c = first; c; c = c->next == first ? nullptr : c->next) {
            if (c->exec != ComObjDynColliExec) continue;
            TaskRelease(c);
            again = true;
            break;
        }
    }
}

void Break(Task* task, BridgeWork* w) {
    BridgeBreakLaunch(task, w);
    // Random -6..6 degrees a frame about x and about z.
    w->spin[0] = (s32)((Random01() - 0.5f) * 12.0f * 182.04445f);
    w->spin[2] = (s32)((Random01() - 0.5f) * 12.0f * 182.04445f);
    ColliChildrenRelease(task);
}
} // namespace

void LcBridgeCreate(Task* task) {
    BridgeCreate24(task);
    if (task && task->disp == BridgeDraw) task->disp = BridgeDisp;
}

void LcBridgeDynaCreate(Task* task) {
    BridgeDynaCreate(task);
    if (task && task->exec == BridgeDynaExec) {
        task->exec = LcBridgeDynaExec;
        task->disp = BridgeDynaDisp;
    }
}

// The bridge through the late list with the draw flags 0x2400, then its glow without fog.
void BridgeDisp(Task* task) {
    if (!g_models.SetList(M_TEX) || !BridgePush(task)) return;
    DrawCtrlSet(0x2400);
    LateDrawModel(g_models.Mesh(M_BRIDGE));
    DrawCtrlClear(0x2400);
    EffFogOff();
    LateDrawModel(g_models.Mesh(M_GLOW));
    EffFogRestore();
    kzPopMatrix();
}

void BridgeDynaDisp(Task* task) {
    BridgeDisp(task);
}

void LcBridgeDynaExec(Task* task) {
    TaskData1* d = task->data1;
    BridgeWork* w = BridgeWorkOf(task);
    if (SetObjectCullFarSet(task) || !w) return;
    const bool charged = DynamiteCountGroup((u32)d->ang[0] & 0xFF) != 0;
    if (charged && d->action != BRIDGE_FLYING) {
        // Standing, or put back once the charges are there again (solid again as well).
        if (d->action == BRIDGE_GONE) BridgeColliChildrenCreate(task);
        ComObjNearBit(d, &d->pos, 100.0f);
        w->offset = w->velocity = {0, 0, 0};
        for (s32 i = 0; i < 3; i++)
            w->ang[i] = w->spin[i] = 0;
        d->action = BRIDGE_IN_PLACE;
        return;
    }
    if (d->action == BRIDGE_IN_PLACE) {
        Break(task, w);
        d->action = BRIDGE_FLYING;
    }
    if (d->action == BRIDGE_FLYING) {
        w->ang[0] += w->spin[0];
        w->ang[2] += w->spin[2];
        w->offset.x += w->velocity.x;
        w->offset.y += w->velocity.y;
        w->offset.z += w->velocity.z;
        w->spin[0] = (s16)((f32)(s16)w->spin[0] * 0.995f);
        w->spin[2] = (s16)((f32)(s16)w->spin[2] * 0.995f);
        w->velocity.x *= 0.995f;
        w->velocity.y = w->velocity.y * 0.995f - 0.05f;
        w->velocity.z *= 0.995f;
        if (w->offset.y < kGoneBelow) d->action = BRIDGE_GONE;
    }
    d->status &= ~0x100;
}
