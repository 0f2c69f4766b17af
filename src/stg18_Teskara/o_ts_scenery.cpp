// Stage 18's standable scenery (see o_ts_scenery.h).
#include "src/stg18_Teskara/o_ts_scenery.h"

#include <cmath>
#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_draw.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/datalib.h"
#include "src/stage_models.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"
#include "src/stg18_Teskara/stg18.h"

namespace {
// Places standable scenery: six kinds of dynamic-land pieces run by one shared exec and display, a
// stake with a collision capsule, and a pool built from four wall boxes, a child task for its
// rim's land and a separate water draw. Create stores the kind in userWord, which later selects
// the radius, turn order and model. The piece and rim execs refresh status bit 0x100, on when a
// player is near the land and off otherwise. Size is scale x plus 1 throughout, but the pool keeps
// its height at any size.
enum Kind : s32 { CANOE = 0, CHIN, CHIN2, CHIN3, SHELF, PALM, KIND_COUNT };
// The flags go to DynLandTake as they are. The radius is for a piece at size 1; SceneryExec scales
// it and adds 10, so the canoe gives 120 at size 1 and 230 at size 2.
struct KindInfo {
    u32 flags;
    f32 radius;
    // Has to agree with the angles Create hands to the land, or the visible piece and its land
    // would part.
    u8 turn; // 0 Z Y X, 1 Y only, 2 Z X Y
};
const KindInfo kKinds[KIND_COUNT] = {{0x20000001u, 110.0f, 0}, {0x20000001u, 87.0f, 0}, {0x20000001u, 45.0f, 0},
                                     {0x20000001u, 39.0f, 0},  {0x20000001u, 60.0f, 1}, {0x1u, 87.0f, 2}};
// The display models and their texture lists and the collision models (the pieces' and the pool
// rim's, last) come from the data module. The canoe, the shelf and the palm are mesh models; the
// three rocks chunk models.
DataExportCache g_stake[2], g_stakeTex[2], g_rim, g_poolTex, g_water, g_land[KIND_COUNT + 1];
DataExportCache g_model[KIND_COUNT], g_modelTex[KIND_COUNT];
const char* const kLand[KIND_COUNT + 1] = {
    "object_stg18_cl_canoe", "object_stg18_cl_chin", "object_stg18_cl_chin2",   "object_stg18_cl_chin3",
    "object_stg18_cl_shelf", "object_stg18_cl_palm", "object_stg18_cl_pool_rim"};
const char* const kModel[KIND_COUNT] = {"mesh_stg18_canoe",   "object_stg18_chin", "object_stg18_chin2",
                                        "object_stg18_chin3", "mesh_stg18_shelf",  "mesh_stg18_palm"};
const char* const kModelTex[KIND_COUNT] = {"texlist_stg18_canoe",  "texlist_stg18_chin",  "texlist_stg18_chin2",
                                           "texlist_stg18_chin3",  "texlist_stg18_shelf", "texlist_stg18_palm"};
const char* const kStake[2] = {"mesh_stg18_stake0", "mesh_stg18_stake1"};
const char* const kStakeTex[2] = {"texlist_stg18_stake0", "texlist_stg18_stake1"};
// Decides between the unchecked casts in ChunkOf and MeshOf, so it has to match the model type
// behind each kModel name.
bool ChunkKind(s32 kind) {
    return kind == CHIN || kind == CHIN2 || kind == CHIN3;
}
// Shares g_model with ChunkOf, so a kind must be fetched through only one of the two.
KZS_MESH_MODEL* MeshOf(s32 kind) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_model[kind], kModel[kind], "stage 18 scenery"));
}
KZS_CHUNK_MODEL* ChunkOf(s32 kind) {
    return static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_model[kind], kModel[kind], "stage 18 scenery"));
}
KZS_CHUNK_MODEL* Water() {
    return static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_water, "object_stg18_pool_water", "POOL"));
}

// Accepts KIND_COUNT as well: the extra last entry is the pool rim's.
const KZS_OBJECT* Land(s32 kind) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_land[kind], kLand[kind], "stage 18 scenery"));
}

s32 KindOf(const Task* task) {
    return (s32)task->userWord;
}

// The size factor, scale x + 1, from the SET number (a damaged one reads as 0: the model's size).
f32 SizeOf(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}

void Create(Task* task, s32 kind) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->userWord = (u32)kind;
    StageObjectStart(task, stg18::SceneryExec, stg18::SceneryDisplay, DynLandRelease);
    const f32 s = SizeOf(d);
    const KZS_VECTOR scale = {s, s, s};
    KZS_ANGLE ang[3] = {d->ang[0], d->ang[1], d->ang[2]};
    // The shelf is drawn turned about Y alone, so its land drops the other two angles to stay in
    // line with the model.
    if (kind == SHELF) ang[0] = ang[2] = 0;
    if (kind == PALM) {
        // The palm is drawn turning Z, X, Y, while the land takes just three angles. The same
        // turns are built into a matrix and read back as angles, so that the land lies as the palm
        // is drawn.
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateZ(&m, d->ang[2]);
        kzRotateX(&m, d->ang[0]);
        kzRotateY(&m, d->ang[1]);
        s32 ax = 0, ay = 0, az = 0;
        MatrixEulerA(&m, &ax, &ay, &az);
        ang[0] = ax;
        ang[1] = ay;
        ang[2] = az;
        // Written into the cached model, which palms share; the value is the same at each
        // creation, so repeating it changes nothing.
        if (KZS_MESH_MODEL* palm = MeshOf(PALM)) palm->radius = 150.0f;
    }
    DynLandTake(task, Land(kind), 7u, &scale, ang, kKinds[kind].flags);
}

void NearBit(Task* task, const KZS_VECTOR* at, f32 r) {
    if (PlayerInSphere(at, r))
        task->data1->status |= 0x100;
    else
        task->data1->status &= ~0x100;
}
} // namespace

void stg18::CanoeCreate(Task* task) {
    Create(task, CANOE);
}
void stg18::ChinCreate(Task* task) {
    Create(task, CHIN);
}
void stg18::Chin2Create(Task* task) {
    Create(task, CHIN2);
}
void stg18::Chin3Create(Task* task) {
    Create(task, CHIN3);
}
void stg18::ShelfCreate(Task* task) {
    Create(task, SHELF);
}
void stg18::PalmCreate(Task* task) {
    Create(task, PALM);
}

void stg18::SceneryExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_OBJECT* node = DynLandSlot(task);
    // The land node's own position is preferred; the task's position stands in when there is no
    // land slot.
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    NearBit(task, &at, SizeOf(d) * kKinds[KindOf(task)].radius + 10.0f);
}

void stg18::SceneryDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const s32 kind = KindOf(task);
    if (!kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (kKinds[kind].turn == 0) {
        kzRotateZYX(nullptr, d->ang[2], d->ang[1], d->ang[0]);
    } else if (kKinds[kind].turn == 1) {
        kzRotateY(kzMatrixStack.current, d->ang[1]);
    } else {
        kzRotateZ(kzMatrixStack.current, d->ang[2]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
    }
    if (!DataTextureListSetOnce(&g_modelTex[kind], kModelTex[kind], "stage 18 scenery"))
        ; // without its own list the model is not drawn
    else if (ChunkKind(kind))
        DrawModelUniform(ChunkOf(kind), SizeOf(d));
    else
        DrawMeshModelUniform(MeshOf(kind), SizeOf(d));
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void stg18::StakeCreate(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    StageObjectStart(task, ObjCullEnlistExec, StakeDisplay);
    const f32 s = SizeOf(d);
    // The capsule's centre height and length term are both 7.25 times the size, so they grow
    // together: at size 2 both are 14.5 and the radius is 5.
    const ColliShape shape = {0, COLLI_FORM_CAPSULE, 0x77, 0x0C, 0x2000, {0.0f, 7.25f * s, 0.0f}, 2.5f * s, 7.25f * s, 0.0f, 0, {0, 0, 0}};
    ColliAttach(task, &shape, 1, 4);
}

void stg18::StakeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const s32 look = SetParamMod(d->scale.z, 2);
    if (DataTextureListSetOnce(&g_stakeTex[look], kStakeTex[look], "stake"))
        DrawMeshModelUniform(static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_stake[look], kStake[look], "stake")), SizeOf(d));
    kzPopMatrix();
}

void stg18::PoolCreate(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    StageObjectStart(task, ObjCullEnlistExec, PoolDisplay);
    task->disp2 = PoolWaterDisplay;
    const f32 s = SizeOf(d);
    // Two boxes lie across the z ends and two along the x sides, leaving the middle open. Spread
    // and thickness grow with s but the height terms stay 4.5: at size 2 the first box moves to z
    // 50 with sizes 50, 4.5 and 10.
    const ColliShape walls[4] = {
        {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 4.5f, 25.0f * s}, 25.0f * s, 4.5f, 5.0f * s, 0, {0, 0, 0}},
        {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {0.0f, 4.5f, -25.0f * s}, 25.0f * s, 4.5f, 5.0f * s, 0, {0, 0, 0}},
        {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {20.0f * s, 4.5f, 0.0f}, 5.0f * s, 4.5f, 30.0f * s, 0, {0, 0, 0}},
        {0, COLLI_FORM_BOX, 0x77, 0x0C, 0x2000, {-20.0f * s, 4.5f, 0.0f}, 5.0f * s, 4.5f, 30.0f * s, 0, {0, 0, 0}}};
    ColliAttach(task, walls, 4, 4);
    // The rim's land sits on a child task of its own, so DynLandRelease is hung on the child. If
    // the spawn fails, the pool still has its walls and both draws.
    if (Task* rim = TaskSpawnChild(TASK_DATA1, PoolRimExec, task)) {
        rim->data1->pos = d->pos;
        for (s32 i = 0; i < 3; i++) rim->data1->ang[i] = d->ang[i];
        rim->data1->scale = d->scale;
        rim->dest = DynLandRelease;
        // The height factor is 1, as in PoolDisplay, so the land keeps the drawn rim's proportions
        // at sizes other than 1.
        const KZS_VECTOR scale = {s, 1.0f, s};
        DynLandTake(rim, Land(KIND_COUNT), 7u, &scale, d->ang, LandSizeClass(s * 50.0f) | 3u);
    }
}

void stg18::PoolRimExec(Task* task) {
    const Task* pool = task->parent;
    // Without a parent to copy from, the rim keeps its last placement and status bit.
    if (!pool || !pool->data1) return;
    TaskData1* d = task->data1;
    d->pos = pool->data1->pos;
    for (s32 i = 0; i < 3; i++) d->ang[i] = pool->data1->ang[i];
    d->scale = pool->data1->scale;
    const KZS_OBJECT* node = DynLandSlot(task);
    const KZS_VECTOR at = node ? KZS_VECTOR{node->pos[0], node->pos[1], node->pos[2]} : d->pos;
    // Each player is tested with its own height: the rim a second player stands on stays solid
    // wherever the first one is.
    bool near = false;
    for (s32 i = 0; i < 2 && !near; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        // The reach is 60 at size 1 and 110 at size 2. The player must also be less than 20 above
        // or below, since a sphere that wide would take in players far overhead.
        near = p && PlayerNInSphere(i, &at, SizeOf(d) * 50.0f + 10.0f) && std::fabs(at.y - p->pos.y) < 20.0f;
    }
    if (near)
        d->status |= 0x100;
    else
        d->status &= ~0x100;
}

void stg18::PoolDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const KZS_VECTOR s = {SizeOf(d), 1.0f, SizeOf(d)};
    if (DataTextureListSetOnce(&g_poolTex, "texlist_stg18_pool", "POOL"))
        DrawModelScaled(&s, static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_rim, "object_stg18_pool_rim", "POOL")));
    kzPopMatrix();
}

void stg18::PoolWaterDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* water = Water();
    // The surface draws with the stage's water list, and not without it.
    if (!water || !TexListHoldsTexture(Stg18WaterTextures())) return;
    // The number is written into the shared water model just before it is drawn. It comes from the
    // global frame count, so pools drawn in the same frame show the same step.
    ModelTextureNumberSet(water, 15 + ClockStep(GameFrameCount, 1, 14));
    if (!kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    const KZS_VECTOR s = {SizeOf(d), 1.0f, SizeOf(d)};
    // The stage's water-surface list (the whole archive): the frames are its entries 15 to 28.
    kzSetTextureList(Stg18WaterTextures());
    DrawModelScaled(&s, water);
    kzPopMatrix();
}
