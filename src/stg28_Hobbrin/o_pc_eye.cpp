// The wall eye (see o_pc_eye.h).
#include "src/stg28_Hobbrin/o_pc_eye.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/move.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/stg28_draw.h"
#include "src/task.h"

namespace {
// The eye, its glow, their texture list and the land node are the data module's.
DataExportCache g_eye, g_glow, g_tex;

const KZS_OBJECT* LandNode() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_eye", "stage 28 eye"));
}
} // namespace

void EyeCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    const TaskData1* d = task->data1;
    StageObjectStart(task, EyeExec, EyeDisplay, DynLandRelease);
    // The same Y, X, Z order as in Stg28PushTurnedYXZ, so that the solid shape lies on the drawn
    // eye. The matrix is then read back as the three angles the land takes. A change of order in
    // one place needs the same change in the other.
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    kzRotateX(&m, d->ang[0]);
    kzRotateZ(&m, d->ang[2]);
    s32 ang[3];
    MatrixEulerA(&m, &ang[0], &ang[1], &ang[2]);
    // No scale is passed, since the eye has no size parameter. The release for this land was
    // installed as the destructor above.
    DynLandTake(task, LandNode(), 3u, nullptr, ang, 0x40000001u);
}

void EyeExec(Task* task) {
    if (ComObjCull(task)) return;
    // The distance is fixed for the same reason.
    ComObjNearBit(task->data1, &task->data1->pos, 210.0f);
}

// On true the caller owes one kzPopMatrix; on false nothing was pushed and it must return without
// popping.
bool Stg28PushTurnedYXZ(const TaskData1* d) {
    if (!d || !kzPushMatrix()) return false;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    kzRotateZ(kzMatrixStack.current, d->ang[2]);
    return true;
}

void EyeDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!Stg28PushTurnedYXZ(d)) return;
    // The eye and its glow draw with the eye's list alone.
    const bool listed = DataTextureListSetOnce(&g_tex, "texlist_stg28_eye", "EYE");
    KZS_CHUNK_MODEL* eye = DataChunkModelOnce(&g_eye, "object_stg28_eye", "EYE");
    // The eye has to be drawn before the matrix is turned to the screen, or it would lose its
    // place in the wall and face the camera.
    if (listed && eye) kzDrawModel(eye);
    MatrixFaceScreen(kzMatrixStack.current);
    // Applied after the turn to the screen, so the shift runs along the viewing depth and not
    // along the eye's own axis. The glow therefore keeps its offset from whichever side it is
    // seen.
    kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -20.0f);
    const u8 fog = KzFogEnable; // given back as found after the glow
    StageFogSwitch(0);
    KZS_CHUNK_MODEL* glow = DataChunkModelOnce(&g_glow, "object_stg28_eye_glow", "EYE");
    // Without its list the glow's model is passed as null, so it is not drawn with a list left by
    // another display.
    DrawModelAdditiveScaled(listed ? glow : nullptr, 1.0f, 1.0f, 1.0f, 0xFFFFFFFFu);
    StageFogSwitch(fog);
    kzPopMatrix();
}
