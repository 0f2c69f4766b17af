// The windmill (see o_pc_windmill.h).
#include "src/stg28_Hobbrin/o_pc_windmill.h"

#include "src/BossCommon/boss_draw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/random.h"
#include "src/stage_object_start.h"
#include "src/stg25_Yorrik/o_dc_door.h"
#include "src/task.h"
#include "src/utility.h"

namespace {
// The box reaches 100 along x, and the two spheres of radius 10 sit at those same ends. A change
// of sail length has to alter all three.
const ColliShape kSails[3] = {
    {0, COLLI_FORM_BOX, 0, 0, 0x2000, {0.0f, 0.0f, 0.0f}, 100.0f, 0.175f, 0.175f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x2000, {100.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0, 0, 0x2000, {-100.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};
constexpr f32 kActiveRange = 88.74f;
constexpr u32 kLandFlags = 0x38400001u;

// The mill and the sails, their texture lists and the sails' land node are the data module's.
DataExportCache g_mill, g_sails, g_millTex, g_sailTex;

const KZS_OBJECT* SailNode() {
    static DataExportCache land;
    return static_cast<const KZS_OBJECT*>(DataExportOnce(&land, "object_stg28_cl_windmill_sails", "stage 28 windmill"));
}

// The word holds 0 to 0xFFFF; the cast through s16 makes the upper half negative, so 0xC000
// becomes -0x4000, the same direction.
KZS_ANGLE SailAngle(const Task* t) {
    return (KZS_ANGLE)(s16)(u16)t->userWord;
}
} // namespace

// The height is the mill's own. WindmillDisplay reaches the same point through its matrix, so the
// two must change together.
KZS_VECTOR WindmillHub(const Task* task) {
    const TaskData1* d = task->data1;
    f32 x, z;
    XZRotate(d->ang[1], SetParamFloat(d->scale.x), 0.0f, &x, &z);
    return {d->pos.x + x, d->pos.y, d->pos.z + z};
}

void WindmillCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    TaskData1* d = task->data1;
    StageObjectStart(task, WindmillExec, WindmillDisplay, DynLandRelease);
    // The turn rate is saved before angle z is cleared. It is signed: 0xFF00 becomes -256, a turn
    // the other way.
    d->timer = (s16)(u16)(d->ang[2] & 0xFFFF);
    d->ang[2] = 0;
    // A random start angle keeps several mills out of step; a draw of 16384 gives 32767, about
    // half a turn.
    task->userWord = (u32)(s32)((f32)GameRandom() / 32768.0f * 65535.0f) & 0xFFFFu;
    const KZS_ANGLE ang[3] = {SailAngle(task), d->ang[1], 0};
    // Without a land node the mill still turns and draws, and only the placing at the hub is
    // skipped.
    if (KZS_OBJECT* node = DynLandTake(task, SailNode(), 3u, nullptr, ang, kLandFlags)) {
        const KZS_VECTOR hub = WindmillHub(task);
        node->pos[0] = hub.x;
        node->pos[1] = hub.y;
        node->pos[2] = hub.z;
    }
    ColliAttach(task, kSails, 3, 4);
}

void WindmillExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (KZS_OBJECT* node = DynLandSlot(task)) node->ang[0] = SailAngle(task);
    const KZS_VECTOR hub = WindmillHub(task);
    // The range is measured from the hub, where the sails are, and not from the mill's origin.
    ComObjNearBit(d, &hub, kActiveRange);
    ColliEnlist(task);
    // The mask wraps the angle: 0x0100 with a rate of -256 adds 0xFF00 and comes to 0.
    task->userWord = (task->userWord + (u16)d->timer) & 0xFFFFu;
}

void WindmillDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (!d || !kzPushMatrix()) return;
    DrawCtrlSet(0x2400);
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    // The mill and its sails each draw with their own list alone.
    bool listed = DataTextureListSetOnce(&g_millTex, "texlist_stg28_windmill", "WINDMILL");
    KZS_CHUNK_MODEL* mill = DataChunkModelOnce(&g_mill, "object_stg28_windmill", "WINDMILL");
    if (listed && mill) kzDrawModel(mill);
    // Still in the mill's turned frame, so this moves along its own x axis to the hub. The turn
    // must follow the move, or the sails would swing round the mill's origin.
    kzTranslate(kzMatrixStack.current, SetParamFloat(d->scale.x), 0.0f, 0.0f);
    kzRotateX(kzMatrixStack.current, SailAngle(task));
    listed = DataTextureListSetOnce(&g_sailTex, "texlist_stg28_windmill_sail", "WINDMILL");
    KZS_CHUNK_MODEL* sails = DataChunkModelOnce(&g_sails, "object_stg28_windmill_sail", "WINDMILL");
    if (listed && sails) kzDrawModel(sails);
    // No return lies between the set and this clear, so the draw bits and the matrix are given
    // back even when a list or model is missing.
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}
