// The great fire bowl (see o_eq_fire.h): eight flames on a ring, solid through two land models
// (its own and its land child's) while a player is near.
#include <cstdlib>

#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/stage_draw.h"
#include "src/stg25_Yorrik/o_dc_firepot.h"
#include "src/stg26_Palvane/o_eq_fire.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The bowl and the flame are the data module's, each with its texture list, and so are the two
// land templates (the bowl's and its rim's, which the land child holds).
DataExportCache g_bowl, g_bowlList, g_flame, g_flameList;

// The bowl's own land template. The cache is a static inside the function, separate from the one
// in ChildTemplate, so the two exports never share a slot.
const KZS_OBJECT* LandTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg26_cl_snakepot", "SNAKEPOT"));
}
const KZS_OBJECT* ChildTemplate() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg26_cl_snakepot_rim", "SNAKEPOT"));
}

// The larger of the two size factors. Scales are stored as an offset from full size, so 0 means 1
// times; x 0.5 and y 0.2 give 1.5. The near distances are multiplied by it so that they cover the
// bowl whichever way it is stretched.
f32 Larger(const TaskData1* d) {
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    return s1 > s2 ? s1 : s2;
}

// Puts the land child where its bowl is, with the same size offsets and angles. When the parent or
// either data block is missing the child keeps its last placement.
void CopyParent(Task* task) {
    const Task* parent = task->parent;
    if (!parent || !parent->data1 || !task->data1) return;
    task->data1->pos = parent->data1->pos;
    task->data1->scale = parent->data1->scale;
    for (s32 i = 0; i < 3; i++) task->data1->ang[i] = parent->data1->ang[i];
}
} // namespace

namespace stg26 {
// Flame places in the unscaled bowl's space: a ring of radius 72.6772 at one height, the diagonal
// ones at 72.6772 times 0.7071, which is 51.3906. The collision capsules and the drawn flames both
// read this table, so a changed point moves both together.
const KZS_VECTOR SnakepotFlamePoints[8] = {
    {0.0f, 98.1546f, 72.6772f},      {0.0f, 98.1546f, -72.6772f},     {72.6772f, 98.1546f, 0.0f},
    {-72.6772f, 98.1546f, 0.0f},     {-51.3906f, 98.1546f, -51.3906f}, {51.3906f, 98.1546f, 51.3906f},
    {51.3906f, 98.1546f, -51.3906f}, {-51.3906f, 98.1546f, 51.3906f}};

void SnakepotCreate(Task* task) {
    if (ComObjCull(task)) return;
    // Only x and y carry a size here. x is used for both horizontal axes, so the bowl stays round.
    SetParamScaleRead(task->data1, SET_X | SET_Y);
    // Without its land child the bowl stays unmade: the SET manager runs this again next frame.
    if (!TaskSpawnChild(TASK_DATA1, SnakepotChildStart, task)) return;
    TaskData1* d = task->data1;
    const f32 s1 = d->scale.x + 1.0f, s2 = d->scale.y + 1.0f;
    task->exec = SnakepotExec;
    task->disp = SnakepotDisplay;
    task->disp2 = SnakepotFlameDisplay;
    task->dest = DynLandRelease;
    ColliShape flames[8];
    for (s32 k = 0; k < 8; k++) {
        const KZS_VECTOR& p = SnakepotFlamePoints[k];
        // The ring point is scaled by hand, because the shape takes its place in task space: s1
        // across, s2 upward. With s1 = 2 and s2 = 1 the third flame sits at x 145.3544, y 98.1546,
        // with sizes 10 and 10.
        flames[k] = {0, COLLI_FORM_CAPSULE, 0x70, 0x22, 0x400, {s1 * p.x, s2 * p.y, s1 * p.z}, 5.0f * s1, 10.0f * s2, 0.0f, 0, {0, 0, 0}};
    }
    ColliAttach(task, flames, 8, 4);
    const KZS_VECTOR size = {s1, s2, s1};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DynLandTake(task, LandTemplate(), 7u, &size, facing, 1u);
    // The flame counter lives in the task's spare word: the exec steps it once a frame and the
    // flame display turns it into a frame number.
    task->spare = FireCounterStart();
}

// A culled bowl skips the whole frame: no near test, no collision, no crackle and no step of the
// flame counter.
void SnakepotExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    // 117.1 is also the radius given when the bowl is drawn; 10 more is a margin. At full size
    // that makes 127.1, and with a larger factor of 1.5 it makes 185.65.
    ComObjNearBit(d, &d->pos, 117.1f * Larger(d) + 10.0f);
    ColliEnlist(task);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + 100.0f * (d->scale.y + 1.0f), d->pos.z};
    FireCrackle(task, &at, 150.0f * (d->scale.x + 1.0f), 0, 50);
    FireCounterStep(task);
}

void SnakepotDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    const bool listed = DataTextureListSetOnce(&g_bowlList, "texlist_stg26_snakepot", "SNAKEPOT");
    // The size is not put on the matrix here but handed to the draw call, along with the position
    // and facing.
    const KZS_VECTOR size = {d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    auto* bowl = static_cast<KZS_MESH_MODEL*>(DataExportOnce(&g_bowl, "mesh_stg26_snakepot", "SNAKEPOT"));
    if (listed && bowl) DrawMeshModelPlaced(&size, &d->pos, facing, bowl, 117.1f);
    // Undoes the draw control bits set above. It runs even when the list or the bowl is missing,
    // so the bits never leak into later drawing.
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void SnakepotFlameDisplay(Task* task) {
    const TaskData1* d = task->data1;
    KZS_CHUNK_MODEL* flame = DataChunkModelOnce(&g_flame, "object_stg26_snakepot_flame", "SNAKEPOT");
    // The push is tested last: if the flame or its list is missing, nothing has been pushed and
    // the plain return leaves the matrix stack balanced.
    if (!flame || !DataTextureListSetOnce(&g_flameList, "texlist_stg26_snakepot_flame", "SNAKEPOT") || !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    if (d->ang[1]) kzRotateY(kzMatrixStack.current, d->ang[1]);
    // x and z share one factor, so the camera turn made under this scale does not skew the flames,
    // and the points land where the capsules were attached.
    kzScale(d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f);
    const CameraView* v = CameraViewDrawn();
    for (s32 k = 0; k < 8; k++) {
        // Leaves the loop rather than the routine, so that the outer matrix is still popped below.
        if (!kzPushMatrix()) break;
        const KZS_VECTOR& p = SnakepotFlamePoints[k];
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        // The bowl's own turn is already on the matrix, so only the difference is added: camera
        // 0x5000 and bowl 0x1000 give 0x4000. Without a camera view the flames keep the bowl's
        // facing.
        if (v && (s16)(v->ang[1] - d->ang[1]) != 0) kzRotateY(kzMatrixStack.current, v->ang[1] - d->ang[1]);
        // Each flame runs three frames ahead of the one before, so no two of the eight show the
        // same frame: with the counter at 10 they start 10, 13, 0, 3.
        FlameDraw(flame, (task->spare + 3u * (u32)k) % 16u);
        kzPopMatrix();
    }
    kzPopMatrix();
}

// The parent's placement must be copied first, since the land's size and facing are read from it.
void SnakepotChildStart(Task* task) {
    CopyParent(task);
    task->exec = SnakepotChildExec;
    task->dest = DynLandRelease;
    TaskData1* d = task->data1;
    if (!d) return;
    const KZS_VECTOR size = {d->scale.x + 1.0f, d->scale.y + 1.0f, d->scale.x + 1.0f};
    const KZS_ANGLE facing[3] = {0, d->ang[1], 0};
    DynLandTake(task, ChildTemplate(), 7u, &size, facing, LodFlagsForDistance(117.1f * Larger(d)) | 0x21u);
}

// Follows the bowl every frame and makes its own near test, with the smaller radius 105. It has no
// cull test of its own.
void SnakepotChildExec(Task* task) {
    CopyParent(task);
    if (TaskData1* d = task->data1) ComObjNearBit(d, &d->pos, 105.0f * Larger(d) + 10.0f);
}
} // namespace stg26
