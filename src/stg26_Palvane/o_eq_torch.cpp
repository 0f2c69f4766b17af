// The two kinds of torch (see o_eq_fire.h): TORCH stands p2 higher than its SET point with its
// foot drawn at the SET height; TORCH2 is p1 + 1 times its size and its flame faces the camera.
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/task.h"

namespace {
// The torches of both kinds, the foot and the flames are the data module's: each variant's torch
// and flame with its list, the foot with its own.
DataExportCache g_torches[3], g_torches2[3], g_foot, g_footList, g_flames[3], g_lists[3], g_flameLists[3];
// This table and the caches and names beside it are indexed by the same variant, 0 to 2, so an
// entry must keep its place in all of them.
const char* const kTorchNames[3] = {"object_stg26_torch0", "object_stg26_torch1", "object_stg26_torch2"};
// TORCH2 has its own mesh models but shares the texture lists, flame models and flame lists with
// TORCH.
const char* const kTorch2Names[3] = {"mesh_stg26_torch2_0", "mesh_stg26_torch2_1", "mesh_stg26_torch2_2"};
const char* const kFlameNames[3] = {"object_stg26_torch_flame0", "object_stg26_torch_flame1", "object_stg26_torch_flame2"};
const char* const kListNames[3] = {"texlist_stg26_torch0", "texlist_stg26_torch1", "texlist_stg26_torch2"};
const char* const kFlameListNames[3] = {"texlist_stg26_torch_flame0", "texlist_stg26_torch_flame1", "texlist_stg26_torch_flame2"};

// The flame model with its list made current; null (nothing to draw) without the list.
KZS_CHUNK_MODEL* Flame(s32 v) {
    KZS_CHUNK_MODEL* flame = DataChunkModelOnce(&g_flames[v], kFlameNames[v], "TORCH");
    return DataTextureListSetOnce(&g_flameLists[v], kFlameListNames[v], "TORCH") ? flame : nullptr;
}

// The torch's place on the current matrix.
void Body(const TaskData1* d) {
    // Only the y angle is applied; both create routines clear the x and z angles to match. The
    // matrix is changed in place, so the caller must have pushed one.
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
}

// The body's list made current; false (and the body is not to be drawn) without it.
bool BodyList(const TaskData1* d) {
    const s32 v = SetParamMod(d->scale.z, 3);
    return DataTextureListSetOnce(&g_lists[v], kListNames[v], "TORCH");
}
} // namespace

namespace stg26 {
// Sets up a TORCH: reads its height offset, raises the position by it, then attaches the shapes
// relative to the raised position.
void TorchCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    task->exec = TorchExec;
    task->disp = TorchDisplay;
    task->disp2 = TorchFlameDisplay;
    task->dest = NullRoutine;
    SetParamScaleRead(d, SET_Y);
    // With a SET height of 0 and an offset of 20 the torch stands at 20. The offset stays in
    // scale.y, because the flame display subtracts it again to draw the foot at 0.
    d->pos.y += d->scale.y;
    // The flame capsule comes first, then the pole and the head. Pole and head meet at height 55
    // (27.5 + 27.5 and 57.5 - 2.5). The box is turned by 0x2000, an eighth of a turn, so its
    // corners point along the torch's x and z axes.
    const ColliShape shapes[3] = {
        {0, COLLI_FORM_CAPSULE, 0x70, 0x22, 0x400, {0.0f, 72.5f, 0.0f}, 6.0f, 6.0f, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0xFF, 0x0C, 0x2000, {0.0f, 27.5f, 0.0f}, 2.0f, 27.5f, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_BOX, 0xFF, 0x0C, 0x2000, {0.0f, 57.5f, 0.0f}, 7.071f, 2.5f, 7.071f, 0, {0, 0x2000, 0}}};
    ColliAttach(task, shapes, 3, 4);
    d->ang[0] = 0;
    d->ang[2] = 0;
    task->spare = FireCounterStart();
}

// Once past the cull test, the torch crackles, enlists its shapes for this frame and steps the
// counter that the flame display reads.
void TorchExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + d->scale.y + 60.0f, d->pos.z};
    FireCrackle(task, &at, 100.0f, 0, 20);
    ColliEnlist(task);
    FireCounterStep(task);
}

// Draws the torch at its raised position. The list and the model must both be there, and the pop
// is reached either way.
void TorchDisplay(Task* task) {
    if (!kzPushMatrix()) return;
    Body(task->data1);
    const bool listed = BodyList(task->data1);
    const s32 v = FireVariant(task);
    KZS_CHUNK_MODEL* torch = DataChunkModelOnce(&g_torches[v], kTorchNames[v], "TORCH");
    if (listed && torch) kzDrawModel(torch);
    kzPopMatrix();
}

// Draws the foot, then the flame. The foot belongs to this second display routine, not to
// TorchDisplay.
void TorchFlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    Body(d);
    if (kzPushMatrix()) {
        // Goes back down by the offset added at creation. The inner push keeps this shift to the
        // foot.
        kzTranslate(kzMatrixStack.current, 0.0f, -d->scale.y, 0.0f);
        const bool listed = DataTextureListSetOnce(&g_footList, "texlist_stg26_torch_foot", "TORCH");
        KZS_CHUNK_MODEL* foot = DataChunkModelOnce(&g_foot, "object_stg26_torch_foot", "TORCH");
        if (listed && foot) kzDrawModel(foot);
        kzPopMatrix();
    }
    kzPopMatrix();
    const KZS_VECTOR flame = {0.0f, 57.1593f, 0.0f};
    KZS_CHUNK_MODEL* model = Flame(FireVariant(task));
    // The model is tested first, so a missing flame never leaves a matrix pushed. When
    // Stage25FlamePush succeeds, the pop at the end of the routine balances it.
    if (!model || !Stage25FlamePush(d, &flame)) return;
    FlameDraw(model, task->spare);
    kzPopMatrix();
}

// Sets up a TORCH2. Its size factor is the x parameter plus 1, and unlike TORCH it is not raised.
void Torch2Create(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    SetParamScaleRead(d, SET_X);
    const f32 s1 = d->scale.x + 1.0f;
    task->exec = Torch2Exec;
    task->disp = Torch2Display;
    task->disp2 = Torch2FlameDisplay;
    task->dest = NullRoutine;
    // Every offset and size is multiplied by s1, so the solid parts grow with the model. With a
    // parameter of 1, s1 is 2 and the flame capsule sits at height 31, 10 forward in z, with sizes
    // 6 and 10.
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CAPSULE, 0x70, 0x22, 0x400, {0.0f, 15.5f * s1, 5.0f * s1}, 3.0f * s1, 5.0f * s1, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0xFF, 0x0C, 0x2000, {0.0f, 2.5f * s1, 0.0f}, 10.0f * s1, 2.5f * s1, 0.0f, 0, {0, 0, 0}}};
    ColliAttach(task, shapes, 2, 4);
    d->ang[0] = 0;
    d->ang[2] = 0;
    task->spare = FireCounterStart();
}

// Same order as TorchExec, but the crackle point's height follows the size: 8 above the position
// at full size, 16 at twice that.
void Torch2Exec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 8.0f * (d->scale.x + 1.0f), d->pos.z};
    FireCrackle(task, &at, 100.0f, 0, 20);
    ColliEnlist(task);
    FireCounterStep(task);
}

void Torch2Display(Task* task) {
    if (!kzPushMatrix()) return;
    Body(task->data1);
    const bool listed = BodyList(task->data1);
    const s32 v = FireVariant(task);
    auto* torch = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_torches2[v], kTorch2Names[v], "TORCH2"));
    // Without the texture list a null model is passed on instead of the call being skipped. The
    // size goes in as one factor for all axes.
    DrawMeshModelUniform(listed ? torch : nullptr, task->data1->scale.x + 1.0f);
    kzPopMatrix();
}

void Torch2FlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    Body(d);
    kzTranslate(kzMatrixStack.current, 0.0f, 6.8318f, 5.1163f);
    const CameraView* v = CameraViewDrawn();
    // The turn comes after the move, so the flame pivots about its own point and not the torch's
    // axis. The torch's own turn is taken off because Body has already applied it.
    if (v && (KZS_ANGLE)(s16)(v->ang[1] - d->ang[1]) != 0) kzRotateY(kzMatrixStack.current, v->ang[1] - d->ang[1]);
    if (KZS_CHUNK_MODEL* model = Flame(FireVariant(task))) FlameDraw(model, task->spare);
    kzPopMatrix();
}
} // namespace stg26
