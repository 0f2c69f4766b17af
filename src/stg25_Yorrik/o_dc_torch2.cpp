// The wall torches (see o_dc_torch2.h).
#include "src/stg25_Yorrik/o_dc_torch2.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The torches, the flame and the texture list are the data module's.
DataExportCache g_torches[3], g_flame, g_tex;
const char* const kTorchNames[3] = {"mesh_stg25_torch2_0", "mesh_stg25_torch2_1", "mesh_stg25_torch2_2"};
// The torch's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_tex, "texlist_stg25_torch2", "TORCH2");
}
const KZS_VECTOR kFlameOffset = {0.0f, 6.8318f, 5.1163f};

// The collision shapes, the fire's point and the drawn model all take their size from here, so
// they grow together; p1 = 0 is the plain size 1.
f32 Size(const Task* task) {
    return task->data1->scale.x + 1.0f;
}

// While the fog is locked neither the flag nor the fog state is touched, so a switch off and the
// later switch back both do nothing.
void FogSwitch(u8 on) {
    if (KzFogLock) return;
    KzFogEnable = on;
    kzUpdateFog();
}
} // namespace

void Torch2Create(Task* task) {
    if (ComObjCull(task)) return;
    // This must run before Size reads the same field.
    SetParamScaleRead(task->data1, SET_X);
    const f32 s = Size(task);
    // The shapes are built per torch because offsets and extents scale with it: at s = 2 the first
    // cylinder's centre lies 31 up and 10 out, with radius 6.
    const ColliShape shapes[2] = {
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x400400, {0.0f, 15.5f * s, 5.0f * s}, 3.0f * s, 5.0f * s, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2000, {0.0f, 2.5f * s, 0.0f}, 10.0f * s, 2.5f * s, 0.0f, 0, {0, 0, 0}}};
    ColliAttach(task, shapes, 2, 4);
    Stage25FireStart(task, Torch2Exec, Torch2Display, Torch2FlameDisplay);
}

void Torch2Exec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 8.0f * Size(task), d->pos.z};
    Stage25FireTick(task, &at);
}

void Torch2Display(Task* task) {
    const TaskData1* d = task->data1;
    if (!Stage25ObjectPush(d)) return;
    const bool listed = ListSet();
    const s32 v = SetParamMod(d->scale.z, 3);
    auto* torch = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_torches[v], kTorchNames[v], "TORCH2"));
    DrawMeshModelUniform(listed ? torch : nullptr, Size(task));
    kzPopMatrix();
}

// Shared with the standing torches. A null flame returns before anything is pushed, and a failed
// push returns with nothing to undo.
void Stage25FacingFlameDraw(const TaskData1* d, const KZS_VECTOR* offset, KZS_CHUNK_MODEL* flame) {
    if (!flame || !Stage25FlamePush(d, offset)) return;
    // A current screen outside 0 to 3 falls back to view 0, which keeps the index within the
    // table; a null view counts as angle 0.
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const KZS_ANGLE cam = CameraViewPtr[s] ? CameraViewPtr[s]->ang[1] : 0;
    // The object's own turn is subtracted so that only the camera's remains: object 0x1000 and
    // camera 0x3000 turn the flame by 0x2000 more.
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)(cam - d->ang[1]));
    // The fog flag is kept and put back after the draw, so whatever is drawn next finds the fog as
    // it was, on or off.
    const u8 fog = KzFogEnable;
    FogSwitch(0);
    Stage25FlameBlendBegin();
    kzDrawModel(flame);
    Stage25FlameBlendEnd();
    FogSwitch(fog);
    kzPopMatrix();
}

void Torch2FlameDisplay(Task* task) {
    KZS_CHUNK_MODEL* flame = DataChunkModelOnce(&g_flame, "object_stg25_torch2_flame", "TORCH2");
    // The model is shared by the wall torches, so the frame number has to be set before each draw.
    if (flame) ModelTextureNumberSet(flame, (s32)task->spare);
    if (ListSet()) Stage25FacingFlameDraw(task->data1, &kFlameOffset, flame);
}
