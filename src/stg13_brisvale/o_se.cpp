// The sound emitters (see o_se.h).
#include "src/stg13_brisvale/o_se.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_object_start.h"
#include "src/task.h"

namespace {
// Runs two unseen sound emitters that share this start-up, which leaves a culled object alone and
// otherwise installs the exec routine with an empty display. One keeps a looping sound alive and
// bends its pitch by the change in camera distance since the last frame. The other rolls a random
// chance and, if player 1 is inside its turned box, plays a sound near him.
void Setup(Task* task, TaskRoutine exec) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    StageObjectStart(task, exec, NullRoutine);
    task->data1->action = 0;
}

f32 Rand01() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

void SePatcarCreate(Task* task) {
    Setup(task, SePatcarExec);
}

void SeKazeCreate(Task* task) {
    Setup(task, SeKazeExec);
}

void SePatcarExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    SeKeepOwned(12, task, &d->pos, 1, 0, 10);
    // Last frame's distance must move to scale.y before scale.x is overwritten, or the pitch would
    // see no change.
    d->scale.y = d->scale.x;
    if (CameraViewPtr[0]) d->scale.x = kzDistance(&d->pos, &CameraViewPtr[0]->pos);
    SeSetPitch(task, -1, SePatcarPitch(d->scale.y, d->scale.x));
}

s16 SePatcarPitch(f32 previous, f32 current) {
    // The first frame's previous distance is a SET parameter: a non-finite one counts as 0.
    f32 diff = SetParamFloat(current) - SetParamFloat(previous);
    if (diff > 6.5f) diff = 6.5f;
    if (diff < -6.5f) diff = -6.5f;
    // Going from 100 to 96.75 gives a difference of -3.25 and a pitch of 8192.
    s32 pitch = (s32)(-diff / 6.5f * 16384.0f);
    if (pitch > 16383) pitch = 16383;
    if (pitch < -16383) pitch = -16383;
    return (s16)pitch;
}

void SeKazeExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    if (SetObjectCullFarSet(task)) return;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    // The roll comes first, so most frames skip the box test.
    if (Rand01() >= 0.03f) return;
    KZS_MATRIX m = kzUnitMatrix;
    if ((d->ang[1] & 0xFFFF) != 0) kzRotateY(&m, -d->ang[1]);
    kzTranslate(&m, -d->pos.x, -d->pos.y, -d->pos.z);
    KZS_VECTOR local;
    kzCalcPoint(&m, &local, &p->pos, 0);
    if (!(std::fabs(local.x) < d->scale.x && std::fabs(local.z) < d->scale.z && std::fabs(local.y) < d->scale.y))
        return;
    KZS_VECTOR at = p->pos;
    // Each axis is moved by up to 265 either way.
    at.x += (Rand01() - 0.5f) * 530.0f;
    at.y += (Rand01() - 0.5f) * 530.0f;
    at.z += (Rand01() - 0.5f) * 530.0f;
    SeStartAt(16, &at, nullptr, 0, 0);
}
