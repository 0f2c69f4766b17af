// Stage 5's pumpkin walls (see o_pp_pumwall.h).
#include "src/stg05_pumpkin/o_pp_pumwall.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_work.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/land_node.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/stg05_pumpkin/o_pp_prop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Builds wall pieces that each own a WallWork record holding a land node, the model and the
// textures. WallPieceSetup does the work for both objects: it allocates the record, installs the
// routines, places the node in the world and registers it as dynamic land. The two-piece object
// also spawns a child that goes through the same set-up with no textures or model, so it collides
// but is not drawn. The exec then keeps the near bit up to date, and the destroy takes the node
// off the list and frees the record.
const char kFile[] = "o_pp_pumwall";
#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_wallNames[] = {TEX("zud32_mo004"), TEX("zud64_loco005"), TEX("pum128_10"), TEX("pum128_13"),
                                  TEX("pum64_4")};
KZS_TEXTURE_NAME g_sasiNames[] = {TEX("pum128_12"), TEX("pum128_13"), TEX("pum128_7"), TEX("pum256_1"),
                                  TEX("pum256_2")};
#undef TEX
KZS_TEXTURE_LIST g_wallTex = {g_wallNames, 5};
KZS_TEXTURE_LIST g_sasiTex = {g_sasiNames, 5};
// The models and the land node templates (their places the pieces' places), from the data module.
DataExportCache g_wallModel, g_sasiModel, g_wallLand, g_sasiLand, g_sasiChildLand;
const KZS_OBJECT* Land(DataExportCache* cache, const char* name, const char* user) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user));
}

// The last rotation issued acts first on a point, so a piece turns about X, then Y, then Z, and is
// moved to its place at the end. Drawing, lighting and land all use this one order and so stay
// aligned.
void Place(KZS_MATRIX* m, const KZS_VECTOR& p, const KZS_ANGLE* a) {
    kzTranslate(m, p.x, p.y, p.z);
    if (a[2]) kzRotateZ(m, a[2]);
    if (a[1]) kzRotateY(m, a[1]);
    if (a[0]) kzRotateX(m, a[0]);
}

const LandColliModel* ColliModel(const WallWork* w) {
    return static_cast<const LandColliModel*>(w->node.model);
}

void Draw(Task* task, bool late) {
    const TaskData1* d = task->data1;
    WallWork* w = WallPieceWorkOf(task);
    if (!w || !w->model) return;
    // A private matrix gives the model's centre in world space for choosing lights, independent of
    // whatever is on the matrix stack.
    KZS_MATRIX m = ComObjIdentity;
    Place(&m, d->pos, d->ang);
    const KZS_VECTOR c = {w->model->center[0], w->model->center[1], w->model->center[2]};
    KZS_VECTOR lit;
    kzCalcPoint(&m, &lit, &c, 0);
    if (!TexListSetIfLoaded(w->texList) || !kzPushMatrix()) return;
    Place(kzMatrixStack.current, d->pos, d->ang);
    PointLightPick(&lit, w->model->radius);
    PointLightSwitchOn(&d->pos, d->ang);
    // The extra draw flags surround this one model and are cleared afterwards, so they do not
    // carry over to what is drawn next.
    if (late) DrawCtrlFlags |= 0x2400u;
    kzDrawMeshModel(w->model);
    PointLightSwitchOff();
    if (late) DrawCtrlFlags &= ~0x2400u;
    kzPopMatrix();
}
} // namespace

WallWork* WallPieceWorkOf(const Task* task) {
    return task ? SlotAs<WallWork*>(task->work64) : nullptr;
}

u32 WallPieceLandFlags(f32 radius, u32 extra) {
    // The margin of 15 matches the one in WallPieceExec. A radius of 4 reaches 19 and gives
    // 0x20000001, or 0x20000021 with an extra of 0x20; a radius above 5 adds no size bits.
    return extra | 1u | Stage05SizeClass(radius + 15.0f);
}

void WallPieceSetup(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model, const KZS_OBJECT* node,
                    s32 drawFlag, u32 extraLandFlags) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A nonzero index marks a child piece, which skips the cull test here and in the exec and
    // leaves that decision to its parent.
    if (!d->index && ComObjCull(task)) return;
    WallWork* w = TaskWorkReplace<WallWork>(task->work64, kFile, 80, 81);
    // On a failed allocation the routines are not installed, so the task keeps the exec it had.
    if (!w) return;
    w->texList = texList;
    w->model = model;
    if (texList) task->disp = drawFlag ? WallPieceDisplayLate : WallPieceDisplay;
    task->exec = WallPieceExec;
    task->dest = WallPieceDestroy;
    if (!node) return; // no land node template: a piece without land
    KZS_MATRIX m = ComObjIdentity;
    Place(&m, d->pos, d->ang);
    // The template's own place is carried through the piece's transform, so the node can stand
    // away from the task's position. The returned world place is used for the sphere centre below.
    const KZS_VECTOR world = LandNodeCarried(&w->node, *node, d->ang, m);
    const LandColliModel* cm = ColliModel(w);
    if (cm) {
        w->registered = Stage05LandAdd(WallPieceLandFlags(cm->radius, extraLandFlags), &w->node, task) ? 1 : 0;
        KZS_MATRIX m2 = ComObjIdentity;
        Place(&m2, world, d->ang);
        const KZS_VECTOR c = cm->centre;
        kzCalcPoint(&m2, &w->centre, &c, 0);
    }
}

void PumWallCreate(Task* task) {
    WallPieceSetup(task, &g_wallTex,
                   static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_wallModel, "mesh_stg05_pumwall", "PUMWALL")),
                   Land(&g_wallLand, "object_stg05_cl_pumwall", "PUMWALL"), 0, 0);
}

void PumSasiCreate(Task* task) {
    if (ComObjCull(task)) return;
    // Creation can run again after a failed allocation, and this test stops it spawning a second
    // child.
    if (!task->child) {
        if (Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, WallPieceExec, task)) {
            // Must be set before the set-up call, which reads it to skip the cull test.
            c->data1->index = 1;
            WallPieceSetup(c, nullptr, nullptr, Land(&g_sasiChildLand, "object_stg05_cl_pumsasi_child", "PUMSASI"),
                           1, 0);
        }
    }
    WallPieceSetup(task, &g_sasiTex,
                   static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_sasiModel, "mesh_stg05_pumsasi", "PUMSASI")),
                   Land(&g_sasiLand, "object_stg05_cl_pumsasi", "PUMSASI"), 1, 0x20);
}

void WallPieceExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d->index && ComObjCull(task)) return;
    const WallWork* w = WallPieceWorkOf(task);
    // A piece with no record or no collision model has no valid centre to test.
    if (!w || !ColliModel(w)) return;
    ComObjNearBit(d, &w->centre, ColliModel(w)->radius + 15.0f);
}

void WallPieceDisplay(Task* task) {
    Draw(task, false);
}

void WallPieceDisplayLate(Task* task) {
    Draw(task, true);
}

void WallPieceDestroy(Task* task) {
    WallWork* w = WallPieceWorkOf(task);
    if (!w) return;
    // The list refers to the node inside this record, so the node must leave it before the memory
    // is freed. A node the list refused is not removed.
    if (w->registered) DynColliRemove(task, &w->node);
    MemFreeG(w, kFile, 160);
    task->work64 = nullptr;
}

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* PumpkinWallTextureLists[] = {&g_wallTex, &g_sasiTex, nullptr};
