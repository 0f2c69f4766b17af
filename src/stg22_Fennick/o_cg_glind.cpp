// Stage 22's gravity-bound rail (see o_cg_glind.h).
#include "src/stg22_Fennick/o_cg_glind.h"

#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/path.h"
#include "src/player_request.h"
#include "src/task.h"

namespace {
// The template: two points 20 apart, 2 above the rail's position.
PathPoint1 g_tmplPoints[2] = {{0, 0, 20.0f, {-10.0f, 2.0f, 0.0f}}, {0, 0, 0.0f, {10.0f, 2.0f, 0.0f}}};
const PathData kTemplate = {1, 2, 20.0f, g_tmplPoints, nullptr};

// The rail's model tree (the middle at the root, its first two children the end pieces at their
// nodes) and its texture list come from the data module (a missing one is not drawn).
enum : s32 { G_RAIL, G_TEX, G_COUNT };
const char* const kNames[G_COUNT] = {"meshobject_stg22_glind", "texlist_stg22_glind"};
DataExportTable<G_COUNT> g_exports = {kNames, "stage 22 rail"};
} // namespace

u32 RailGravityKey() {
    return ((u32)GravityAngX << 16) | ((u32)GravityAngZ & 0xFFFFu);
}

PathData* RailPathBuild(const KZS_VECTOR* p, KZS_ANGLE a, f32 f) {
    auto* path = static_cast<PathData*>(MEM_CALLOC(1, sizeof(PathData)));
    auto* pts = static_cast<PathPoint1*>(MEM_CALLOC((u32)kTemplate.count, sizeof(PathPoint1)));
    if (!path || !pts) {
        if (path) MemFreeG(path, __FILE__, __LINE__);
        if (pts) MemFreeG(pts, __FILE__, __LINE__);
        return nullptr;
    }
    const bool inverted = GravityDir.y > 0.9f;
    KZS_MATRIX m = ComObjIdentity;
    if (!inverted) kzTranslate(&m, -2.0f * GravityDir.x, -2.0f - 2.0f * GravityDir.y, -2.0f * GravityDir.z);
    kzTranslate(&m, p->x, p->y, p->z);
    kzRotateY(&m, a);
    for (s32 r = 0; r < 3; r++) m.m[r * 4 + 0] *= f;
    const auto* tp = static_cast<const PathPoint1*>(kTemplate.points);
    for (s32 i = 0; i < kTemplate.count; i++) {
        pts[i].angX = (s16)(inverted ? tp[i].angX : tp[i].angX + GravityAngX);
        pts[i].angY = (s16)(inverted ? tp[i].angY : tp[i].angY + GravityAngZ);
        pts[i].segLen = f * tp[i].segLen;
        kzCalcPoint(&m, &pts[i].pos, &tp[i].pos, 0);
    }
    path->form = kTemplate.form;
    path->count = kTemplate.count;
    path->length = f * kTemplate.length;
    path->points = pts;
    path->control = kTemplate.control;
    return path;
}

PathData* RailPathOf(const Task* task) {
    return task ? SlotAs<PathData*>(task->work16) : nullptr;
}

namespace stg22 {
void RailCreate(Task* task) {
    if (ComObjCull(task)) return;
    task->exec = RailExec;
    task->disp = RailDraw;
    task->dest = RailFree;
    TaskData1* d = task->data1;
    SetParamScaleRead(d, SET_X | SET_Y);
    if (d->scale.x >= 0.0001f) {
        PathData* path = RailPathBuild(&d->pos, d->ang[1], d->scale.x + 1.0f);
        if (path) {
            SlotSet(task->work16, path);
            if (Task* c = TaskSpawnChild(0, PathCtrlExecRail, task)) {
                auto* w = static_cast<PathCtrlWork*>(MEM_CALLOC(1, sizeof(PathCtrlWork)));
                if (w) {
                    w->path = path;
                    SlotSet(c->work16, w);
                } else {
                    TaskRelease(c);
                }
            }
        }
    }
    task->userWord = RailGravityKey();
}

void RailExec(Task* task) {
    if (ComObjCull(task)) return;
    if (RailGravityKey() != task->userWord) task->exec = TaskRelease;
}

void RailDraw(Task* task) {
    const TaskData1* d = task->data1;
    const f32 f = d->scale.x + 1.0f;
    const bool listed = g_exports.SetList(G_TEX);
    const KZS_OBJECT* rail = g_exports.Object(G_RAIL);
    KZS_MESH_MODEL* middle = rail ? static_cast<KZS_MESH_MODEL*>(rail->model) : nullptr;
    if (!listed || !rail || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (middle && kzPushMatrix()) {
        kzScale(f, 1.0f, 1.0f);
        const f32 keep = middle->radius;
        middle->radius *= (d->scale.x > d->scale.y ? d->scale.x : d->scale.y) + 1.0f;
        LateDrawModel(middle);
        middle->radius = keep;
        kzPopMatrix();
    }
    // The two end nodes, their x stretched with the rail, each turned about x by angle x.
    // Only where the records that name them lead (a node, then its model).
    const KZS_OBJECT* end = DataChildFirst(rail, "stage 22 rail");
    for (s32 i = 0; i < 2 && end; i++, end = DataSiblingNext(end, (u32)i, "stage 22 rail")) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, end->pos[0] * f, end->pos[1], end->pos[2]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
        if (void* model = kzNodeModelHeld(end, sizeof(KZS_MESH_MODEL), "stage 22 rail"))
            LateDrawModel(static_cast<KZS_MESH_MODEL*>(model));
        kzPopMatrix();
    }
    kzPopMatrix();
}

void RailFree(Task* task) {
    // However the rail goes (a gravity change, the culling, the stage's end), its riders let go
    // of the path before it is freed.
    PathRecordFree(RailPathOf(task), __FILE__, __LINE__, __LINE__);
    task->work16 = nullptr;
}
} // namespace stg22
