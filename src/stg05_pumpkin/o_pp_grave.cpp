// GRVSTONE, stage 5's gravestones that join the level geometry (see o_pp_prop.h).
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/land_node.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
const char kFile[] = "o_pp_grave";
struct GraveWork {
    KZS_OBJECT node;
    u8 registered;
    u8 pad[3];
};

KZS_TEXTURE_NAME g_names[] = {{"zud128_mo001", 0, nullptr}, {"zud64_mo012", 0, nullptr}, {"pum128_7", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 3};
// The stone's land node template, from the data module.
DataExportCache g_land;
// The two looks' stone and swaying top from the data module.
DataExportCache g_stone[2], g_top[2];
const char* const kStoneNames[2] = {"mesh_stg05_grave_stone0", "mesh_stg05_grave_stone1"};
const char* const kTopNames[2] = {"mesh_stg05_grave_top0", "mesh_stg05_grave_top1"};
void DrawMesh(DataExportCache* cache, const char* name) {
    if (auto* m = static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "GRAVE"))) kzDrawMeshModel(m);
}
ColliShape g_shape[1] = {
    {0, COLLI_FORM_SLOPE, 0x77, 0, 0x780000, {0.0f, 10.0f, 0.0f}, 7.0f, 10.0f, 1.0f, 0, {0, 0, 0}}};

// The record is kept in the 64-byte slot: the 56-byte record is the carry record that the player
// core reads from the land owner under a player, and stays clear.
GraveWork* WorkOf(const Task* t) {
    return SlotAs<GraveWork*>(t->work64);
}
f32 Reach(const GraveWork* w) {
    const LandColliModel* m = static_cast<const LandColliModel*>(w->node.model);
    return (m ? m->radius : 0.0f) + 5.0f;
}
} // namespace

// The named list above, for the stage's texture binding.
KZS_TEXTURE_LIST* PumpkinGraveTextureLists[] = {&g_tex, nullptr};

void GraveStoneCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    GraveWork* w = TaskWorkReplace<GraveWork>(task->work64, kFile, 40, 41);
    if (!w) return;
    const auto* tmpl = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land, "object_stg05_cl_grave", "GRAVE"));
    if (tmpl) LandNodeCopy(&w->node, tmpl); // without it the stone stands without land
    LandNodePlace(&w->node, d->pos, d->ang[1]);
    const f32 r = Reach(w);
    w->registered = w->node.model && Stage05LandAdd(0x21u | Stage05SizeClass(r), &w->node, task) ? 1 : 0;
    ColliAttachShared(4, task, g_shape, 1);
    d->timer = (s16)((f32)GameRandom() / 32768.0f * 60.0f);
    StageObjectStart(task, GraveStoneExec, GraveStoneDisplay, GraveStoneDestroy);
}

void GraveStoneExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const GraveWork* w = WorkOf(task);
    if (w) {
        const KZS_VECTOR at = {w->node.pos[0], w->node.pos[1], w->node.pos[2]};
        ComObjNearBit(d, &at, Reach(w));
    }
    ColliEnlist(task);
}

void GraveStoneDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 look = d->ang[0] & 1;
    if (!TexListSetIfLoaded(&g_tex) || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(m, d->ang[1]);
    PointLightPick(&d->pos, 25.2f);
    const KZS_ANGLE turn[3] = {0, d->ang[1], 0};
    PointLightSwitchOn(&d->pos, turn);
    DrawMesh(&g_stone[look], kStoneNames[look]);
    PointLightSwitchOff();
    kzTranslate(m, 0.0f, 2.5f, 2.5f);
    const f32 sway = kzSin(FrameAngle(d->timer + GameFrameCount, 2560)) * 3.0f;
    kzRotateZ(m, (KZS_ANGLE)(sway * 182.04445f));
    DrawMesh(&g_top[look], kTopNames[look]);
    kzPopMatrix();
}

void GraveStoneDestroy(Task* task) {
    GraveWork* w = WorkOf(task);
    if (!w) return;
    if (w->registered) DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 110);
    task->work64 = nullptr;
}
