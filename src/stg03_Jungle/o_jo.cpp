// The jungle scenery of stage 3 (see o_jo.h).
#include "src/stg03_Jungle/o_jo.h"

#include <algorithm>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg04_Quillmere/land_slot.h"
#include "src/OBJECT/o_modmod.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// Places the still scenery of the stage: rocks, trunks, plants and two test objects. A create
// routine first tests the distance, then installs the exec and display routines and, for rocks and
// trunks, registers a collision node of its own through JungleLandRegister. From then on exec
// repeats the distance test, and for rocks and trunks it also sets or clears DYNLAND_NEAR by
// whether a player is close. Display draws only once the texture list is loaded. Models and land
// templates are fetched by name and kept in shared caches. The distances below are squared.
constexpr f32 kJoFar = 2102500.0f;     // 1450 units
constexpr f32 kTobokuFar = 656100.0f;  // 810 units
constexpr f32 kTestWood = 4202500.0f;  // 2050 units

#define TEX(n) {n, 0, nullptr}
KZS_TEXTURE_NAME g_joNames[4] = {TEX("zud128_green005"), TEX("zud128_green007"), TEX("zud64_green002"),
                                 TEX("zud64_green004")};
// Variants 0 and 1 share the first name; variant 2 takes the three after it.
KZS_TEXTURE_LIST g_joTex[JO_VARIANTS] = {{g_joNames, 1}, {g_joNames, 1}, {g_joNames + 1, 3}};
KZS_TEXTURE_NAME g_tobokuNames[3] = {TEX("zud128_green005"), TEX("zud64_green007"), TEX("jungle64_1")};
KZS_TEXTURE_LIST g_tobokuTex = {g_tobokuNames, 3};
KZS_TEXTURE_NAME g_woodNames[3] = {TEX("jungle128_12"), TEX("jungle128_14"), TEX("jungle128_9")};
KZS_TEXTURE_LIST g_woodTex = {g_woodNames, 3};
// The plants' lists (by variant; each a run of the names below).
KZS_TEXTURE_NAME g_jpNames[] = {
    TEX("zud128_green002"), TEX("zud128_green003"), TEX("zud128_green004"),                       // 0
    TEX("zud128_green007"), TEX("zud64_green006"),                                               // 1
    TEX("zud128_green006"),                                                                      // 2
    TEX("zud64_green006"),                                                                       // 3
    TEX("zud64_green001"),  TEX("zud64_green003"),                                               // 4
    TEX("zud128_green004"), TEX("zud128_green009"),                                              // 5
    TEX("zud128_green001"), TEX("zud128_green009"),                                              // 6
    TEX("zud128_green007"), TEX("zud64_green002"),                                               // 7
    TEX("zud64_green005"),                                                                       // 8
    TEX("zud128_green009"), TEX("zud64_green005"),  TEX("zud64_green006"),                       // 9
    TEX("zud128_green007"), TEX("zud64_green002"),  TEX("zud64_green004"), TEX("zud64_kage001"), // 10
    TEX("zud128_green001"), TEX("zud128_green009"), TEX("zud32_gf003"),    TEX("zud64_green002"), // 11
    TEX("zud128_green007"), TEX("zud128_green009"), TEX("zud64_green003"),                       // 12
    TEX("zud128_green008"), TEX("zud128_green009"), TEX("zud32_gf004"),    TEX("zud64_green003"),
    TEX("zud64_green006"),                                                                       // 13
    TEX("zud128_green008"), TEX("zud64_green003"),                                               // 14
    TEX("zud128_green007"), TEX("zud64_green003"),                                               // 15
    TEX("zud128_green004"),                                                                      // 16
    TEX("jungle128_3"),                                                                          // 17
};
#undef TEX
// JpTex adds these counts up to find where each variant's run starts: variant 2 starts at 3 + 2 =
// 5. They must match the rows of g_jpNames in order, since one wrong count shifts the lists of all
// later variants.
const s32 kJpCounts[JP_VARIANTS] = {3, 2, 1, 1, 2, 2, 2, 2, 1, 3, 4, 4, 3, 5, 2, 2, 1, 1};
KZS_TEXTURE_LIST g_jpTex[JP_VARIANTS];
// The models and land templates come from the data module by name.
const char* const kJpNames[JP_VARIANTS] = {
    "mesh_stg03_jp0",  "mesh_stg03_jp1",  "mesh_stg03_jp2",  "mesh_stg03_jp3",  "mesh_stg03_jp4",  "mesh_stg03_jp5",
    "mesh_stg03_jp6",  "mesh_stg03_jp7",  "mesh_stg03_jp8",  "mesh_stg03_jp9",  "mesh_stg03_jp10", "mesh_stg03_jp11",
    "mesh_stg03_jp12", "mesh_stg03_jp13", "mesh_stg03_jp14", "mesh_stg03_jp15", "mesh_stg03_jp16", "mesh_stg03_jp17"};
const char* const kJoNames[JO_VARIANTS] = {"mesh_stg03_jo0", "mesh_stg03_jo1", "mesh_stg03_jo2"};
const char* const kJoLandNames[JO_VARIANTS] = {"object_stg03_cl_jo0", "object_stg03_cl_jo1", "object_stg03_cl_jo2"};
DataExportCache g_jpModels[JP_VARIANTS], g_joModels[JO_VARIANTS], g_joLand[JO_VARIANTS];
DataExportCache g_tobokuModel, g_tobokuLand, g_woodModel, g_testTree;
KZS_TEXTURE_NAME g_testTreeNames[3] = {{"jungle256_4", 0, nullptr}, {"jungle256_6", 0, nullptr}, {"jungle64_1", 0, nullptr}};
KZS_TEXTURE_LIST g_testTreeTex = {g_testTreeNames, 3};

const KZS_OBJECT* RockLand(s32 v) {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_joLand[v], kJoLandNames[v], "JO"));
}
const KZS_OBJECT* TrunkLand() {
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&g_tobokuLand, "object_stg03_cl_toboku", "TOBOKU"));
}

KZS_TEXTURE_LIST* JpTex(s32 v) {
    // An empty first list means the table has not been built yet; one pass fills all the variants.
    if (!g_jpTex[0].entries) {
        s32 at = 0;
        for (s32 i = 0; i < JP_VARIANTS; i++) {
            // The lists point into g_jpNames itself, so they share their name entries with
            // g_jpAll, the list handed out for binding.
            g_jpTex[i] = {g_jpNames + at, (u32)kJpCounts[i]};
            at += kJpCounts[i];
        }
    }
    return &g_jpTex[v];
}

void JoSetup(Task* task, f32 cull, TaskRoutine exec) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, cull)) return;
    // The variant has to be read from P1 before the end of this method, where the near centre is
    // written over P1..P3. The draw therefore takes it from byte3 and not from scale.
    const s32 v = JoVariant(d->scale.x);
    d->byte3 = (u8)v;
    task->disp = v < 2 ? JoDisplay : JoDisplayPlain;
    task->exec = exec;
    task->dest = LandSlotDestroy;
    const KZS_OBJECT* land = RockLand(v);
    // The 2 units are added only to the radius that picks the size class, not to the node itself.
    const KZS_OBJECT* node = JungleLandRegister(task, land, 1u, LandTemplateRadius(land) + 2.0f);
    if (!node || !node->model) return;
    // The land model's centre in the world: the centre of the near test, kept over P1..P3.
    KZS_MATRIX m = {};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    JunglePlacedMatrix(d, &m, true);
    const KZS_VECTOR c = static_cast<const LandColliModel*>(node->model)->centre;
    kzCalcPoint(&m, &d->scale, &c, 0);
}

// The centre in scale was worked out once by JoSetup, so this suits an object that does not move.
// JungleLandNear is the variant that follows the object's current position and angles.
void JoNear(Task* task) {
    TaskData1* d = task->data1;
    const KZS_OBJECT* node = LandSlotOf(task);
    if (node && PlayerInSphere(&d->scale, LandTemplateRadius(node) + 5.0f))
        d->status |= DYNLAND_NEAR;
    else
        d->status &= (u16)~DYNLAND_NEAR;
}

f32 StatusCull(const Task* task) {
    // 168100 is 410 squared, the fallback for a task without a set entry.
    return task->setStatus ? task->setStatus->clip : 168100.0f;
}

void JoDraw(Task* task, bool flags) {
    const TaskData1* d = task->data1;
    // Each placed piece draws with its archive's list, and not without it.
    if (!d || d->byte3 >= JO_VARIANTS || !TexListSetIfLoaded(&g_joTex[d->byte3]) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    // Applied after the rotations, so the half unit goes along the model's own up axis and not the
    // world's. JoSetup leaves it out of the near centre.
    kzTranslate(kzMatrixStack.current, 0.0f, 0.5f, 0.0f);
    if (flags) DrawCtrlSet(0x2400);
    if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_joModels[d->byte3], kJoNames[d->byte3], "JO")))
        LateDrawModel(model);
    if (flags) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void JpFarExec(Task* task) {
    SetObjectCullFar(task, kJoFar);
}
void TestWoodExec(Task* task) {
    SetObjectCullFar(task, kTestWood);
}

void JpSetup(Task* task, f32 cull, TaskRoutine exec) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, cull)) return;
    const s32 v = JpVariant(d->scale.x);
    StageObjectStart(task, exec, JpDisplay, ComObjSlotsClear);
    // Both slots hold borrowed pointers, one to the cached export and one to a static list, so
    // neither may be freed with the task. A missing model leaves a null that JpDisplay checks.
    SlotSet(task->work64, DataExportOnce(&g_jpModels[v], kJpNames[v], "JP"));
    SlotSet(task->work56, (void*)JpTex(v));
}

// Every name of the plant variants, for the binding (their lists are made at the first draw).
KZS_TEXTURE_LIST g_jpAll = {g_jpNames, sizeof g_jpNames / sizeof g_jpNames[0]};
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* JoTextureLists[] = {&g_joTex[0], &g_joTex[1], &g_joTex[2],    &g_tobokuTex,
                                      &g_woodTex,  &g_jpAll,    &g_testTreeTex, nullptr};

// Shared start of a trunk-like object, with display routine and land template chosen by the
// caller. A null template is allowed: the object is then drawn without collision.
void TobokuSetup(Task* task, bool far, TaskRoutine display, const KZS_OBJECT* land) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, far ? kTobokuFar : StatusCull(task))) return;
    // Remembers the choice of distance, so that DynLandExec culls with the same limit as this
    // method did.
    d->index = far ? 1 : 0;
    StageObjectStart(task, DynLandExec, display, LandSlotDestroy);
    JungleLandRegister(task, land, 1u, LandTemplateRadius(land));
}

// Gives the task its own copy of the land template, so many objects can share one template while
// each has its own place. The result is null when there is no template or no free slot, and
// callers must allow for that.
KZS_OBJECT* JungleLandRegister(Task* task, const KZS_OBJECT* land, u32 flags, f32 classRadius) {
    const TaskData1* d = task->data1;
    if (!land || !land->model) return nullptr; // no template: the object stands without collision
    KZS_OBJECT* node = LandSlotNew();
    if (!node) return nullptr; // all slots taken: the object stands without collision
    LandNodeCopy(node, land);
    node->evalFlags &= ~3u;
    // These values replace the template's, so they must follow the copy. They are taken once: an
    // object that moves later has to update its node itself.
    for (s32 i = 0; i < 3; i++)
        node->ang[i] = d->ang[i];
    node->pos[0] = d->pos.x;
    node->pos[1] = d->pos.y;
    node->pos[2] = d->pos.z;
    LandSlotKeep(task, node);
    // The size class derived from classRadius is merged into the caller's flags.
    DynColliAdd(flags | ShoukouLiftSizeClass(classRadius), node, task);
    return node;
}

// On true a matrix has been pushed and the caller must pop it; on false nothing was pushed. The
// push is the last test for that reason. Only the turn about Y is applied.
bool JunglePushTurned(const TaskData1* d, KZS_TEXTURE_LIST* tex) {
    if (!d || !TexListSetIfLoaded(tex) || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    return true;
}

// Each turn acts in the frame left by the one before, so the two orders differ as soon as more
// than one angle is set. Rocks and trunks use Z, Y, X for both drawing and the near test; plants
// and the test objects use Z, X, Y. Mixing them would part a model from its near sphere.
void JunglePlacedMatrix(const TaskData1* d, KZS_MATRIX* m, bool zyx) {
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    if (zyx) {
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
    } else { // Z, X, then Y
        if (d->ang[2]) kzRotateZ(m, d->ang[2]);
        if (d->ang[0]) kzRotateX(m, d->ang[0]);
        if (d->ang[1]) kzRotateY(m, d->ang[1]);
    }
}


s32 JoVariant(f32 p1) {
    // Only the low byte counts, and anything above 2 becomes 2: 256 gives 0, 7 gives 2, and -1
    // becomes 255 and so also 2. The result is a valid index for any converted value.
    return std::min(kzFloatToInt(p1) & 0xFF, 2);
}

s32 JpVariant(f32 p1) {
    //! A negative parameter would index before the 18 models: the remainder is taken non-negative.
    const s32 r = kzFloatToInt(p1) % JP_VARIANTS;
    // 20 gives 2, and -1 gives a remainder of -1 and so variant 17.
    return r < 0 ? r + JP_VARIANTS : r;
}

void JoCreate(Task* task) {
    JoSetup(task, StatusCull(task), JoExec);
}
void JoFarCreate(Task* task) {
    JoSetup(task, kJoFar, JoFarExec);
}
void JoExec(Task* task) {
    // The limit is looked up again on every run and matches the one JoCreate used. When the test
    // returns true the near test is skipped.
    if (SetObjectCullFar(task, StatusCull(task))) return;
    JoNear(task);
}
void JoFarExec(Task* task) {
    if (SetObjectCullFar(task, kJoFar)) return;
    JoNear(task);
}
void JoDisplay(Task* task) {
    JoDraw(task, true);
}
void JoDisplayPlain(Task* task) {
    JoDraw(task, false);
}

void TobokuCreate(Task* task) {
    TobokuSetup(task, false, TobokuDisplay, TrunkLand());
}
void TobokuFarCreate(Task* task) {
    TobokuSetup(task, true, TobokuDisplay, TrunkLand());
}

void TobokuDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_tobokuTex) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, true);
    if (auto* model = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_tobokuModel, "mesh_stg03_toboku", "TOBOKU")))
        LateDrawModel(model);
    kzPopMatrix();
}

void DynLandExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFar(task, d->index ? kTobokuFar : StatusCull(task))) return;
    // Trunks use a margin of 10 around the land model's radius, against 5 for the rocks.
    JungleLandNear(task, 10.0f);
}

// Sets the near bit when a player is within the land model's radius plus margin, and clears it
// otherwise. An object without a node or model counts as not near, so the bit cannot stay set from
// an earlier run.
void JungleLandNear(Task* task, f32 margin) {
    TaskData1* d = task->data1;
    const KZS_OBJECT* node = LandSlotOf(task);
    bool near = false;
    if (node && node->model) {
        // The model's centre turned with the object (translate, rotate Z, Y, X).
        const LandColliModel* model = static_cast<const LandColliModel*>(node->model);
        // Rebuilt on each call from the task's position and angles, because the model's centre may
        // lie off the object's origin and then moves as the object turns.
        KZS_MATRIX m = kzUnitMatrix;
        JunglePlacedMatrix(d, &m, true);
        KZS_VECTOR c;
        kzCalcPoint(&m, &c, &model->centre, 0);
        near = PlayerInSphere(&c, model->radius + margin) != 0;
    }
    d->status = near ? (u16)(d->status | DYNLAND_NEAR) : (u16)(d->status & ~DYNLAND_NEAR);
}

void JpCreate(Task* task) {
    JpSetup(task, StatusCull(task), ObjectDeleteOutOfRange);
}
void JpFarCreate(Task* task) {
    JpSetup(task, kJoFar, JpFarExec);
}

void JpDisplay(Task* task) {
    const TaskData1* d = task->data1;
    auto* model = SlotAs<KZS_MESH_MODEL*>(task->work64);
    if (!d || !model || !TexListSetIfLoaded(SlotAs<KZS_TEXTURE_LIST*>(task->work56)) || !kzPushMatrix())
        return;
    // Plants turn in the order Z, X, Y, unlike the rocks and trunks.
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    kzTranslate(kzMatrixStack.current, 0.0f, 0.5f, 0.0f);
    LateDrawModel(model);
    kzPopMatrix();
}

void TestTreeCreate(Task* task) {
    if (!task->data1 || SetObjectCullFarSet(task)) return;
    // No destroy routine is given, as the object keeps nothing in its work slots.
    StageObjectStart(task, ObjectDeleteOutOfRange, TestTreeDisplay);
}

void TestTreeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_testTreeTex) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    kzSetDrawMatrices();
    if (auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_testTree, "object_stg03_testtree", "TEST")))
        kzDrawObjectCallback(tree, kzChunkNodeDraw);
    kzPopMatrix();
}

void TestWoodCreate(Task* task) {
    // The same wide limit is used here and in TestWoodExec, so the object is not dropped right
    // after it starts.
    if (!task->data1 || SetObjectCullFar(task, kTestWood)) return;
    StageObjectStart(task, TestWoodExec, TestWoodDisplay);
}

void TestWoodDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !TexListSetIfLoaded(&g_woodTex) || !kzPushMatrix()) return;
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    // The parameters are added to a scale of 1: 0 leaves an axis at its own size, 0.5 makes it
    // half as large again and -1 flattens it to nothing.
    const KZS_VECTOR s = {d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.z + 1.0f};
    if (KZS_CHUNK_MODEL* model = DataChunkModelOnce(&g_woodModel, "object_stg03_testwood", "TESTWOOD"))
        DrawModelScaled(&s, model);
    kzPopMatrix();
}
