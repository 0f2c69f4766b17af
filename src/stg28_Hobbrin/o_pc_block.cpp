// The stone block (see o_pc_block.h).
#include "src/stg28_Hobbrin/o_pc_block.h"

#include <algorithm>

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/move.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/uvanim.h"

namespace {
// The block, its texture list and its land node are the data module's.
DataExportCache g_block, g_tex;

// The cache is a local static, so one lookup result serves all blocks. BlockCreate hands the node
// on as the block's solid shape.
const KZS_OBJECT* LandNode() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_block", "stage 28 block"));
}

// The scale fields hold placement parameters, not a finished scale, so a parameter of 0 gives size
// 1. The land, the near range and the drawing take the size from here and must stay in agreement.
KZS_VECTOR Size(const TaskData1* d) {
    return {SetParamFloat(d->scale.x) + 1.0f, SetParamFloat(d->scale.y) + 1.0f, SetParamFloat(d->scale.z) + 1.0f};
}
} // namespace

namespace stg28 {
void BlockCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, BlockExec, BlockDisplay, DynLandRelease);
    // The land is given three angles, while the placement turns z, then x, then y. The turn is
    // therefore built as a matrix in that order and read back as angles, instead of passing the
    // placement's own three.
    KZS_MATRIX m = ComObjIdentity;
    kzRotateZ(&m, d->ang[2]);
    kzRotateX(&m, d->ang[0]);
    kzRotateY(&m, d->ang[1]);
    s32 ang[3];
    MatrixEulerA(&m, &ang[0], &ang[1], &ang[2]);
    const KZS_VECTOR size = Size(d);
    DynLandTake(task, LandNode(), 3u, &size, ang, 0x00000001u);
}

void BlockExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    const KZS_VECTOR s = Size(d);
    // The widest side sets the distance: sizes 1, 3 and 2 give 3 x 200 + 10 = 610.
    ComObjNearBit(d, &d->pos, std::max({s.x, s.y, s.z}) * 200.0f + 10.0f);
}

void BlockDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    // These bits are set after the early return and cleared before the pop, so no path leaves them
    // on for the next object.
    DrawCtrlSet(0x2400);
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_block", "BLOCK");
    KZS_CHUNK_MODEL* block = DataChunkModelOnce(&g_block, "object_stg28_block", "BLOCK");
    const KZS_VECTOR s = Size(d);
    DrawModelScaled(&s, listed ? block : nullptr);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
} // namespace stg28
