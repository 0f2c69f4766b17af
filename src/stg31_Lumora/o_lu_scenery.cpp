// Stage 31's still scenery (see o_lu_scenery.h).
#include "src/stg31_Lumora/o_lu_scenery.h"

#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"

namespace {
// Sets up and draws props that stay where they are placed, along three routes. The palm has its
// own create and display; four props go through ModelObject, which leaves flags, model and texture
// list in the task for ComObjModelExec and ComObjModelDraw to read back; the rock is handed to
// ComObjDynColliSetup. The palm and the model props are skipped by their display until their
// texture list is loaded.
const ColliShape kPalm = {0, 6, 0x77, 0, 0, {0.0f, 36.0f, 0.0f}, 4.0f, 36.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kKusa = {0, 3, 0x77, 0, 0, {0.0f, 4.845f, 0.0f}, 8.0f, 9.845f, 1.5f, 0, {0, 0, 0}};
const ColliShape kTp1 = {0, 1, 0x77, 0, 0, {0.0f, 11.0f, 0.0f}, 2.59f, 11.0f, 0.0f, 0, {0, 0, 0}};
const ColliShape kTp2 = {0, 1, 0x77, 0, 0, {0.0f, 8.25f, 0.0f}, 2.59f, 8.25f, 0.0f, 0, {0, 0, 0}};

KZS_TEXTURE_NAME g_palmNames[1] = {{"mora_obj", 0, nullptr}};
KZS_TEXTURE_LIST g_palmTex = {g_palmNames, 1};
KZS_TEXTURE_NAME g_rockNames[1] = {{"rock", 0, nullptr}};
KZS_TEXTURE_LIST g_rockTex = {g_rockNames, 1};
KZS_TEXTURE_NAME g_totem1Names[1] = {{"totem", 0, nullptr}};
KZS_TEXTURE_LIST g_totem1Tex = {g_totem1Names, 1};
// The same texture name as in TP1's list, but a separate list, so each totem's list is bound and
// tested by itself.
KZS_TEXTURE_NAME g_totem2Names[1] = {{"totem", 0, nullptr}};
KZS_TEXTURE_LIST g_totem2Tex = {g_totem2Names, 1};

// The scenery models and the rock's collision template are the data module's.
DataExportCache g_palm, g_kusa, g_kage, g_tp1, g_tp2, g_rock, g_rockColli;
KZS_MESH_MODEL* Mesh(DataExportCache* cache, const char* name) {
    return static_cast<KZS_MESH_MODEL*>(DataExportOnce(cache, name, "stage 31 object"));
}

// The slots only borrow the shared model and list, so the destructor nulls them and frees nothing.
// Without a model no display is set, yet the exec still runs and the shape still collides; without
// a shape no collider is attached.
void ModelObject(Task* task, u8 flags, KZS_MESH_MODEL* model, KZS_TEXTURE_LIST* list, const ColliShape* shape) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    task->data1->action = flags;
    if (model) task->disp = ComObjModelDraw;
    SlotSet(task->work64, model);
    SlotSet(task->work56, list);
    task->exec = ComObjModelExec;
    task->dest = ModelSlotsClear;
    if (shape) ColliAttach(task, shape, 1, 4);
}
} // namespace

// The named lists of the palm, rock and totems, bound by name to the stage's object archive.
KZS_TEXTURE_LIST* Stg31SceneryTextureLists[] = {&g_palmTex, &g_rockTex, &g_totem1Tex, &g_totem2Tex, nullptr};

void YasiCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, ObjCullEnlistExec, YasiDraw);
    TaskData1* d = task->data1;
    d->action = 0;
    // YasiDraw turns the palm about Y only, so X and Z are cleared to keep the stored angles in
    // step with the upright model.
    d->ang[0] = d->ang[2] = 0;
    ColliAttach(task, &kPalm, 1, 4);
}

void YasiDraw(Task* task) {
    const TaskData1* d = task->data1;
    // The push is tested last, so a failure before it leaves the matrix stack untouched and the
    // pop below matches one push.
    if (!d || !TexListSetIfLoaded(&g_palmTex) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    LateDrawModel(Mesh(&g_palm, "mesh_stg31_palm"));
    kzPopMatrix();
}

void KusaCreate(Task* task) {
    ModelObject(task, LU_MODEL_FLAGS_2400 | LU_MODEL_CULL, Mesh(&g_kusa, "mesh_stg31_kusa"), &g_rockTex, &kKusa);
}
// Uses the rock's texture list, as KUSA does, and passes no shape, so there is nothing solid to
// enlist.
void KageCreate(Task* task) {
    ModelObject(task, LU_MODEL_ALL_ANGLES | LU_MODEL_CULL, Mesh(&g_kage, "mesh_stg31_kage"), &g_rockTex, nullptr);
}
void Tp1Create(Task* task) {
    ModelObject(task, LU_MODEL_FLAGS_2400 | LU_MODEL_CULL, Mesh(&g_tp1, "mesh_stg31_totem1"), &g_totem1Tex, &kTp1);
}
void Tp2Create(Task* task) {
    ModelObject(task, LU_MODEL_FLAGS_2400 | LU_MODEL_CULL, Mesh(&g_tp2, "mesh_stg31_totem2"), &g_totem2Tex, &kTp2);
}

void LuRockCreate(Task* task) {
    if (!task) return;
    const auto* land = static_cast<const KZS_OBJECT*>(DataExportOnce(&g_rockColli, "object_stg31_cl_rock", "stage 31 object"));
    ComObjDynColliSetup(task, &g_rockTex, Mesh(&g_rock, "mesh_stg31_rock"), nullptr, 0, land, 6);
}

void ComObjModelExec(Task* task) {
    TaskData1* d = task->data1;
    // While the parent is being released its child neither culls itself nor enters the collision
    // list.
    if (!d || (task->parent && task->parent->exec == TaskRelease)) return;
    if ((d->action & LU_MODEL_CULL) && ComObjCull(task)) return;
    // A nonzero timer keeps the object out of the collision list for this frame, though it is
    // still drawn.
    if (d->timer == 0 && d->colli) ColliEnlist(task);
}

void ComObjModelDraw(Task* task) {
    const TaskData1* d = task->data1;
    KZS_MESH_MODEL* model = SlotAs<KZS_MESH_MODEL*>(task->work64);
    // Drawn only with its own list holding its textures.
    if (!d || !model || !TexListSetIfLoaded(SlotAs<KZS_TEXTURE_LIST*>(task->work56)) || !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->action & LU_MODEL_ALL_ANGLES) {
        // The turn nearest the draw acts on the model first: Y, then X, then Z, then the move.
        // Reordering these calls changes the pose of a tilted object.
        kzRotateZ(kzMatrixStack.current, d->ang[2]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
    }
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    if (d->action & LU_MODEL_FLAGS_2400) DrawCtrlSet(0x2400);
    LateDrawModel(model);
    // Cleared under the same flag that set it, so the 0x2400 control does not carry over to later
    // draws.
    if (d->action & LU_MODEL_FLAGS_2400) DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void ModelSlotsClear(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
}
