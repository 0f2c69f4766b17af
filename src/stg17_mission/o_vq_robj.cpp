// Road objects of the street arena (see o_vq_robj.h).
#include "src/stg17_mission/o_vq_robj.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/set.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/task.h"

namespace {
KZS_TEXTURE_NAME g_names[4] = {{"nox128_ce002", 0, nullptr}, {"nox128_ce008", 0, nullptr},
                               {"nox64_ce041", 0, nullptr},  {"nox64_rh001", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 4};
KZS_CHUNK_MODEL g_model = {nullptr, nullptr, {0.0f, 10.0f, 0.0f}, 18.0f};
KZS_CHUNK_MODEL g_stub = {nullptr, nullptr, {0.0f, 2.0f, 0.0f}, 5.0f};
KZS_OBJECT g_node = {0, &g_model, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f};
const RoadObjBreak kBreak = {&g_tex, &g_stub, nullptr, 0, 0};

KZS_CHUNK_MODEL* Chunk(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
}

bool Place(Task* task, const RoadObjRecord* r, KZS_ANGLE extraY) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return false;
    if (r->texList) kzSetTextureList(r->texList);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    const KZS_ANGLE y = (KZS_ANGLE)(d->ang[1] + extraY);
    if (y) kzRotateY(kzMatrixStack.current, y);
    return true;
}

void DrawAt(const KZS_OBJECT* node, u32 tint) {
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    ModelDrawTinted(tint, Chunk(node));
    kzPopMatrix();
}

void DisplayP(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!r || !Place(task, r, r->node ? r->node->ang[1] : 0)) return;
    if (!(r->flags & ROBJ_F_NODRAW) && Chunk(r->node)) kzDrawModel(Chunk(r->node));
    kzPopMatrix();
}

void DisplayP2(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    if (!r || !Place(task, r, 0)) return;
    if (!(r->flags & ROBJ_F_NODRAW) && Chunk(r->node)) kzDrawModel(Chunk(r->node));
    kzPopMatrix();
}

void DisplayS(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    const TaskData1* d = task->data1;
    if (!r || !Place(task, r, 0)) return;
    if (d->index) {
        const f32 lean = RoadObjLean(task);
        kzRotateX(kzMatrixStack.current, (KZS_ANGLE)(s32)(-25.0f * lean * 182.04445f));
        kzRotateZ(kzMatrixStack.current, (KZS_ANGLE)(s32)(-12.5f * lean * 182.04445f));
    }
    if (Chunk(r->node)) kzDrawModel(Chunk(r->node));
    if (!d->index && r->node && r->node->child) {
        f32 a = FrameBlinkFactor(25, 50, 5) * 255.0f;
        const u32 alpha = a <= 0.0f ? 0u : (a >= 255.0f ? 255u : (u32)a);
        DrawAt(r->node->child, (alpha << 24) | 0xFFFFFFu);
        DrawAt(r->node->child->sibling, ((255u - alpha) << 24) | 0xFFFFFFu);
    }
    kzPopMatrix();
}

void DisplayBR(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    const TaskData1* d = task->data1;
    if (!r || !kzMatrixStack.current) return;
    const KZS_CHUNK_MODEL* model = Chunk(r->node);
    const f32 reach = (model ? model->radius : 0.0f) + 10.0f;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    if (-view.z < -reach) return;
    const CameraView* cam = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraViewPtr[CameraCurScreen] : nullptr;
    bool inside = false;
    if (cam) {
        const f32 dx = cam->pos.x - d->pos.x, dy = cam->pos.y - d->pos.y, dz = cam->pos.z - d->pos.z;
        inside = dx * dx + dy * dy + dz * dz < reach * reach;
    }
    if (!Place(task, r, 0)) return;
    const auto* b = static_cast<const RoadObjBreak*>(r->breakRecord);
    if ((d->index & ROBJ_STUB) && b && b->stubModel) {
        if (!b->hideStub) {
            if (b->stubTexList) kzSetTextureList(b->stubTexList);
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(b->stubModel));
        }
    } else if (inside) {
        if (Chunk(r->node)) ModelDrawTinted(0x60FFFFFFu, Chunk(r->node));
        if (r->node && r->node->child) DrawAt(r->node->child, 0x60FFFFFFu);
    } else if (!(r->flags & ROBJ_F_NODRAW)) {
        if (r->flags & ROBJ_F_TREE)
            kzDrawObject(r->node);
        else if (Chunk(r->node))
            kzDrawModel(Chunk(r->node));
    }
    kzPopMatrix();
}

const RoadObjRecord kRecords[10] = {
    {0x0D, &g_tex, &g_node, nullptr, 0, DisplayBR, RoadObjUpdateD, &kBreak, 1, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayP, nullptr, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayP, nullptr, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayBR, RoadObjUpdateD, &kBreak, 1, ROBJ_ARENA},
    {0x09, &g_tex, &g_node, nullptr, 0, DisplayBR, RoadObjUpdateC, &kBreak, 1, ROBJ_ARENA},
    {0x09, &g_tex, &g_node, nullptr, 0, DisplayBR, RoadObjUpdateC, &kBreak, 1, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayS, RoadObjUpdateB, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayS, RoadObjUpdateB, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayP, nullptr, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_node, nullptr, 0, DisplayP2, nullptr, nullptr, 0, ROBJ_ARENA},
};
} // namespace

const RoadObjTable VqRoadObjTable = {kRecords, 10};

void VqRoadObjCreate(Task* task) {
    RoadObjCreateFrom(task, &VqRoadObjTable);
}
