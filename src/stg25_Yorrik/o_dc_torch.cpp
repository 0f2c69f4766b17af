// The standing torches (see o_dc_torch.h).
#include "src/stg25_Yorrik/o_dc_torch.h"

#include <cstdlib>

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg25_Yorrik/o_dc_torch2.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// The torches, the floor spot, the flame and the texture list are the data module's.
DataExportCache g_torches[3], g_spot, g_flame, g_tex;
const char* const kTorchNames[3] = {"mesh_stg25_torch0", "mesh_stg25_torch1", "mesh_stg25_torch2"};
// The torch's list made current; false (and nothing is to be drawn) without it.
bool ListSet() {
    return DataTextureListSetOnce(&g_tex, "texlist_stg25_torch", "TORCH");
}
const KZS_VECTOR kFlameOffset = {0.0f, 57.1593f, 0.0f};
// The heights stack up: the pole is centred at 27.5 with half height 27.5, so it spans 0 to 55;
// the cup, 57.5 with 2.5, spans 55 to 60. The cup's box is turned an eighth of a turn, which puts
// its corners (7.071 x 1.414 = 10) on the X and Z axes.
const ColliShape kShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x400400, {0.0f, 72.5f, 0.0f}, 6.0f, 10.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0x2000, {0.0f, 27.5f, 0.0f}, 2.0f, 27.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0x2000, {0.0f, 57.5f, 0.0f}, 7.071f, 2.5f, 7.071f, 0, {0, 0x2000, 0}}};
} // namespace

void TorchCreate(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // p2 must be read as a number before it is added to the height, and the raise must happen once
    // only, since the position keeps it.
    SetParamScaleRead(d, SET_Y);
    d->pos.y += d->scale.y;
    ColliAttach(task, kShapes, 3, 4);
    Stage25FireStart(task, TorchExec, TorchDisplay, TorchFlameDisplay);
}

void TorchExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    const KZS_VECTOR at = {d->pos.x, d->pos.y + d->scale.y + 60.0f, d->pos.z};
    Stage25FireTick(task, &at);
}

void TorchDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!Stage25ObjectPush(d)) return;
    const bool listed = ListSet();
    const s32 v = SetParamMod(d->scale.z, 3);
    auto* torch = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_torches[v], kTorchNames[v], "TORCH"));
    // Both the list and the model are needed to draw, but the pop below runs either way to match
    // the push.
    if (listed && torch) kzDrawMeshModel(torch);
    kzPopMatrix();
}

void TorchFlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (Stage25ObjectPush(d)) {
        // Takes back the raise made at creation: with p2 = 20 the torch stands 20 up and the spot
        // moves by 0.1 - 20, ending 0.1 above the placed height, just clear of a floor there.
        kzTranslate(kzMatrixStack.current, 0.0f, 0.1f - d->scale.y, 0.0f);
        const bool listed = ListSet();
        auto* spot = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_spot, "mesh_stg25_torch_spot", "TORCH"));
        if (listed && spot) kzDrawMeshModel(spot);
        kzPopMatrix();
    }
    KZS_CHUNK_MODEL* flame = DataChunkModelOnce(&g_flame, "object_stg25_torch_flame", "TORCH");
    // One flame model serves all these torches, so each sets its own frame just before drawing.
    if (flame) ModelTextureNumberSet(flame, (s32)task->spare);
    // The list is set again because the block above is skipped when its push fails.
    if (ListSet()) Stage25FacingFlameDraw(d, &kFlameOffset, flame);
}
