// The plant (see o_pc_weed.h).
#include "src/stg28_Hobbrin/o_pc_weed.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/stage_object_start.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/task.h"
#include "src/uvanim.h"

namespace {
// Per kind the data module's resting model, swaying plant tree, its node motion and shape motion
// and its texture list.
constexpr const char* kUser = "WEED";
// Shared by all weeds and indexed by kind, in step with the name tables below.
DataExportCache g_resting[2], g_plant[2], g_motion[2], g_shape[2], g_tex[2];
const char* const kRestingNames[2] = {"object_stg28_weed0_rest", "object_stg28_weed1_rest"};
const char* const kPlantNames[2] = {"object_stg28_weed0", "object_stg28_weed1"};
const char* const kMotionNames[2] = {"motion_stg28_weed0", "motion_stg28_weed1"};
const char* const kShapeNames[2] = {"shape_stg28_weed0", "shape_stg28_weed1"};
const char* const kListNames[2] = {"texlist_stg28_weed0", "texlist_stg28_weed1"};

s32 Kind(const TaskData1* d) {
    return SetParamMod(d->scale.z, 2);
}
// A parameter of 0 keeps the model's own size; 0.5 gives 1.5.
f32 Size(const TaskData1* d) {
    return SetParamFloat(d->scale.x) + 1.0f;
}
f32 Speed(const TaskData1* d) {
    return SetParamFloat(d->scale.y) + 1.0f;
}
// 0 means at rest; another value is the sway frame. WeedExec and WeedDisplay both branch on it.
s32 FrameOf(const Task* t) {
    return (s32)t->userWord;
}
} // namespace

KZS_MOTION* WeedMotion(s32 kind) {
    return static_cast<KZS_MOTION*>(DataExportOnce(&g_motion[kind & 1], kMotionNames[kind & 1], kUser));
}

// With parameter 1 at 0.5 and kind 1: s = 1.5 and k = 2, so the reach is 12 and the top 6 above
// the root. The height limits are inclusive, the horizontal one is not; it compares squares and so
// needs no root.
s32 WeedTouchTest(const Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p || !task || !task->data1) return 0;
    const TaskData1* d = task->data1;
    const f32 k = Kind(d) == 1 ? 2.0f : 1.0f;
    const f32 s = Size(d), reach = 4.0f * s * k, above = 2.0f * s * k;
    if (p->pos.y < d->pos.y - 25.0f || p->pos.y > d->pos.y + above) return 0;
    const f32 dx = p->pos.x - d->pos.x, dz = p->pos.z - d->pos.z;
    return dx * dx + dz * dz < reach * reach ? 1 : 0;
}

namespace stg28 {
void WeedCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    StageObjectStart(task, WeedExec, WeedDisplay);
    task->userWord = 0;
}

void WeedExec(Task* task) {
    if (ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    if (FrameOf(task) != 0) {
        // Without its motion a sway ends at once.
        const KZS_MOTION* m = WeedMotion(Kind(d));
        // With a 30-frame motion at speed 2, frame 28 leads to 30, which is past the last frame
        // and puts the word back to 0. The test for f < 0 covers a negative speed.
        const s32 f = SetParamInt((f32)FrameOf(task) + Speed(d));
        task->userWord = (u32)(!m || f >= (s32)m->frameCount || f < 0 ? 0 : f);
        // A swaying plant does not reach the touch test, so running through it again cannot
        // restart the sway.
        return;
    }
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    // The first frame is the speed itself, because a word of 0 would read as rest. Player 1 must
    // have one of the two low status bits set and move faster than 0.2; standing in the zone is
    // not enough.
    if (p && pw && (p->status & 3) && pw->spd.x > 0.2f && WeedTouchTest(task)) task->userWord = (u32)SetParamInt(Speed(d));
}

void WeedDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d) return;
    const s32 kind = Kind(d);
    // The matrix is pushed last, so a missing texture list returns with nothing to pop.
    if (!DataTextureListSetOnce(&g_tex[kind], kListNames[kind], kUser) || !kzPushMatrix()) return;
    const f32 s = Size(d);
    JunglePlacedMatrix(d, kzMatrixStack.current, false);
    // The swaying tree takes its node and shape motions at the same frame; at rest the plain chunk
    // model is drawn instead.
    if (FrameOf(task) != 0) {
        const KZS_VECTOR scale = {s, s, s};
        DrawShapeMotionScaled(static_cast<KZS_OBJECT*>(DataExportOnce(&g_plant[kind], kPlantNames[kind], kUser)), &scale,
                              static_cast<KZS_MOTION*>(DataExportOnce(&g_shape[kind], kShapeNames[kind], kUser)),
                              WeedMotion(kind), (f32)FrameOf(task));
    } else {
        DrawModelUniform(DataChunkModelOnce(&g_resting[kind], kRestingNames[kind], kUser), s);
    }
    kzPopMatrix();
}
} // namespace stg28
