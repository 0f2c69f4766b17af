// Updrafts and the fan of the vault hall (see o_sh_air.h).
#include "src/stg08_rendel/o_sh_air.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/datalib.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
// The fan's model and texture list (stage data).
enum : s32 { N_FAN, N_LIST, N_COUNT };
const char* const kNames[N_COUNT] = {"mesh_stg08_fan", "texlist_stg08_fan"};
DataExportTable<N_COUNT> g_data = {kNames, "fan"};
constexpr SeId kFanSound = 5;

void WindCommonCreate(Task* task, u8 kind) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    // The kind picks the box in Stg08WindInside: 1 reads the half sizes from scale, 0 uses the
    // fixed one.
    task->data1->index = kind;
    task->data1->timer = 0;
    // This byte is the second player's push counter and timer is the first player's; both start at
    // 0, which means no push is running.
    task->data1->byte3 = 0;
    task->exec = Stg08WindExec;
    task->dest = NullRoutine;
    // A damaged half size is a box of no size, not one that takes in the whole stage.
    SetParamScaleRead(task->data1, SET_XYZ);
}
} // namespace

s32 StageObjectCulled(Task* task) {
    return SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : 168100.0f);
}

KZS_VECTOR StageLocalPoint(const TaskData1* d, const KZS_VECTOR* point) {
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, -d->ang[1]);
    const KZS_VECTOR rel = {point->x - d->pos.x, point->y - d->pos.y, point->z - d->pos.z};
    KZS_VECTOR q;
    kzCalcPoint(&m, &q, &rel, 1);
    return q;
}

s32 Stg08WindInside(const TaskData1* d, const KZS_VECTOR* point) {
    if (!d || !point) return 0;
    const KZS_VECTOR q = StageLocalPoint(d, point);
    auto within = [](f32 v, f32 h) { return v > -h && v < h; };
    // The bounds are strict, so a half size of 0 holds no point at all, not even the centre. The
    // fixed box below has no lower limit in y, so a player far beneath it still counts as inside.
    if (d->index == 1) return within(q.x, d->scale.x) && within(q.y, d->scale.y) && within(q.z, d->scale.z) ? 1 : 0;
    return within(q.x, 165.0f) && within(q.z, 90.0f) && q.y < 20.0f ? 1 : 0;
}

void Stg08WindCreate(Task* task) {
    WindCommonCreate(task, 0);
}

void Stg08Wind2Create(Task* task) {
    WindCommonCreate(task, 1);
}

void Stg08WindExec(Task* task) {
    if (StageObjectCulled(task)) return;
    TaskData1* d = task->data1;
    for (s32 p = 0; p < 2; p++) {
        const TaskData1* pd = PlayerData1Tbl[p];
        if (!pd) continue;
        s32 counter = p == 0 ? d->timer : d->byte3;
        const PlayerWork64* w = reinterpret_cast<const PlayerWork64*>(PlayerWork64Tbl[p]);
        // A player already rising faster than 1 does not refill the counter, but a push that is
        // running still counts down.
        if (Stg08WindInside(d, &pd->pos) && w && w->velocity.y <= 1.0f) {
            // The counter is 0 only when no push is running, so the rumble marks a fresh entry and
            // does not restart on each frame inside.
            if (counter == 0) VibStart(p, 38, 1, 2);
            counter = WIND_PUSH_FRAMES;
        }
        // The frame that fills the counter also pushes, so 9 is stored as 8 and eight more pushes
        // follow once the player is out.
        if (counter != 0) {
            PlayerRequestWithPush(p, 0.0f, 0.4f, 0.0f);
            counter--;
        }
        if (p == 0)
            d->timer = (s16)counter;
        else
            d->byte3 = (u8)counter;
    }
}

void FanCreate(Task* task) {
    if (!task || !task->data1 || StageObjectCulled(task)) return;
    StageObjectStart(task, FanExec, FanDisplay);
}

void FanExec(Task* task) {
    if (StageObjectCulled(task)) return;
    TaskData1* d = task->data1;
    // The angle wraps at 16 bits, a full turn taking about 43 calls. From 32256 the next step
    // gives 33792, stored as -31744, which the unsigned cast in FanDisplay reads as 33792 again.
    d->timer = (s16)(d->timer + 1536);
    SeKeepOwned(kFanSound, d, &d->pos, 1, 0, 10);
}

void FanDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // The push comes last in the test, so an early return leaves no matrix to pop.
    if (!d || !g_data.SetList(N_LIST) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1] + (u16)d->timer);
    LateDrawModel(g_data.Mesh(N_FAN));
    kzPopMatrix();
}
