// Road objects of the street arena (see o_vq_robj.h).
#include "src/stg17_mission/o_vq_robj.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stage_models.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
// Supplies the drawing side and the record table of a ten-entry road-object catalogue, leaving
// creation and updates to the shared road-object code. Creating an object first fills the static
// nodes from the data module, then hands the table over; each record names its node, display and
// update. The displays set the texture list, push a matrix at the object's place and draw chunk
// models from the nodes. Nodes and texture list are shared by all objects of the catalogue.
KZS_TEXTURE_NAME g_names[4] = {{"nox128_ce002", 0, nullptr}, {"nox128_ce008", 0, nullptr},
                               {"nox64_ce041", 0, nullptr},  {"nox64_rh001", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_names, 4};
// The arena's chunk-model trees and stub come from the data module: each creation points the
// records' nodes at the module's trees (a node stays without a model where the module lacks one,
// and draws nothing).
constexpr s32 kCount = 10;
const char* const kNodeNames[kCount] = {
    "object_stg17_vq_robj0", "object_stg17_vq_robj1", "object_stg17_vq_robj2", "object_stg17_vq_robj3",
    "object_stg17_vq_robj4", "object_stg17_vq_robj5", "object_stg17_vq_robj6", "object_stg17_vq_robj7",
    "object_stg17_vq_robj8", "object_stg17_vq_robj9"};
DataExportTable<kCount> g_trees = {kNodeNames, "street arena road object"};
DataExportCache g_stubCache;
KZS_OBJECT g_nodes[kCount] = {};
u8 g_stubStays = 1; // the break record's mark: a stub stays
const RoadObjBreak kBreak = {&g_tex, &g_stubStays, nullptr, 0, 0};

KZS_CHUNK_MODEL* StubModel() {
    return DataChunkModelOnce(&g_stubCache, "object_stg17_vq_robj_stub", "street arena road object");
}

void NodesFromModule() {
    for (s32 i = 0; i < kCount; i++)
        StageNodeFromTree(&g_nodes[i], g_trees.Object(i));
}

// A null node gives a null model, so callers can pass a record's node unchecked and need to test
// the result alone.
KZS_CHUNK_MODEL* Chunk(const KZS_OBJECT* node) {
    return node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
}

// On true a matrix is pushed and the caller must pop it. The push is the last test, so a false
// return leaves nothing to undo.
bool Place(Task* task, const RoadObjRecord* r, KZS_ANGLE extraY) {
    const TaskData1* d = task->data1;
    // Nothing without the record's list holding its textures.
    if (!TexListSetIfLoaded(r->texList) || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    const KZS_ANGLE y = (KZS_ANGLE)(d->ang[1] + extraY);
    if (y) kzRotateY(kzMatrixStack.current, y);
    return true;
}

// Applies the node's own position but neither its rotation nor its scale, on top of the matrix the
// caller has set.
void DrawAt(const KZS_OBJECT* node, u32 tint) {
    if (!node || !node->model || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
    ModelDrawTinted(tint, Chunk(node));
    kzPopMatrix();
}

void DrawChunk(const KZS_OBJECT* node) {
    if (KZS_CHUNK_MODEL* m = Chunk(node)) kzDrawModel(m);
}

const RoadObjLook kLook = {Place, DrawChunk, DrawAt};
constexpr TaskRoutine DisplayP = RoadObjPostDisplay<kLook, true>;
constexpr TaskRoutine DisplayP2 = RoadObjPostDisplay<kLook, false>;
constexpr TaskRoutine DisplayS = RoadObjSignDisplay<kLook>;

// Picks one of three looks in a fixed order: the stub of a broken object, the see-through look,
// then the plain model. The stub comes first, so a broken object is not drawn whole even with the
// camera inside it.
void DisplayBR(Task* task) {
    const RoadObjRecord* r = RoadObjRecordOf(task);
    const TaskData1* d = task->data1;
    if (!r || !kzMatrixStack.current) return;
    const KZS_CHUNK_MODEL* model = Chunk(r->node);
    const f32 reach = (model ? model->radius : 0.0f) + 10.0f;
    KZS_VECTOR view;
    kzCalcPoint(kzMatrixStack.current, &view, &d->pos, 0);
    // The view looks along negative z, so -view.z is the depth ahead. With radius 15 the reach is
    // 25: an object 20 behind the camera is still drawn, one 30 behind is skipped.
    if (-view.z < -reach) return;
    const CameraView* cam = CameraViewDrawn();
    bool inside = false;
    if (cam) {
        const f32 dx = cam->pos.x - d->pos.x, dy = cam->pos.y - d->pos.y, dz = cam->pos.z - d->pos.z;
        inside = dx * dx + dy * dy + dz * dz < reach * reach;
    }
    if (!Place(task, r, 0)) return;
    const auto* b = static_cast<const RoadObjBreak*>(r->breakRecord);
    // stubModel is tested here merely as a mark; the model itself comes from StubModel. Records
    // without a break record fall through to the other looks.
    if ((d->index & ROBJ_STUB) && b && b->stubModel) {
        if (!b->hideStub) {
            KZS_CHUNK_MODEL* stub = StubModel();
            if (stub && (!b->stubTexList || TexListSetIfLoaded(b->stubTexList))) kzDrawModel(stub);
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

// Row i draws node i, so the rows and kNodeNames must keep the same order. Rows 0, 3, 4 and 5 have
// a break update, and they carry kBreak and use DisplayBR, which needs it to find the stub.
const RoadObjRecord kRecords[10] = {
    {0x0D, &g_tex, &g_nodes[0], nullptr, 0, DisplayBR, RoadObjUpdateD, &kBreak, 1, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[1], nullptr, 0, DisplayP, nullptr, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[2], nullptr, 0, DisplayP, nullptr, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[3], nullptr, 0, DisplayBR, RoadObjUpdateD, &kBreak, 1, ROBJ_ARENA},
    {0x09, &g_tex, &g_nodes[4], nullptr, 0, DisplayBR, RoadObjUpdateC, &kBreak, 1, ROBJ_ARENA},
    {0x09, &g_tex, &g_nodes[5], nullptr, 0, DisplayBR, RoadObjUpdateC, &kBreak, 1, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[6], nullptr, 0, DisplayS, RoadObjUpdateB, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[7], nullptr, 0, DisplayS, RoadObjUpdateB, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[8], nullptr, 0, DisplayP, nullptr, nullptr, 0, ROBJ_ARENA},
    {0x01, &g_tex, &g_nodes[9], nullptr, 0, DisplayP2, nullptr, nullptr, 0, ROBJ_ARENA},
};
} // namespace

const RoadObjTable VqRoadObjTable = {kRecords, 10};
KZS_TEXTURE_LIST* VqRoadObjTextureLists[] = {&g_tex, nullptr};

// The nodes are filled before the shared creation runs, because the records it works from point at
// them.
void VqRoadObjCreate(Task* task) {
    NodesFromModule();
    RoadObjCreateFrom(task, &VqRoadObjTable);
}
