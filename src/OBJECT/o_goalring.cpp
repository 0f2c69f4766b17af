// The goal ring: set-up by goal type, mission and player 0's character, the touch that ends the
// stage, the spin, rise and sparkles after it, and the extra-life box a type 1 goal holds outside
// mission 2.
#include "src/OBJECT/o_goalring.h"

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_ringsparkle.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_spring.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {
const ColliShape kGoalShape = {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0, 0, 0}, 25.0f, 0, 0,
                               0, {0, 0, 0}};
const ColliShape kSmallShape = {0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_UNROTATED, {0, 0, 0}, 8.0f, 0, 0,
                                0, {0, 0, 0}};

bool Hunter() {
    const PlayerWork* pw = PlayerWorkTbl[0];
    return PlayerData1Tbl[0] && pw && (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE);
}

// The extra-life box a type 1 goal holds in its place: made by this object, kept at its position.
void HoldBox(Task* task) {
    if (!task->child) {
        Task* box = TaskSpawnChild(TASK_DATA1, ItemBoxExec, task);
        if (!box) return;
        box->data1->index = 1; // made by another object: answers to the goal's SET entry
        box->data1->scale.x = 2.0f;
        box->data1->ang[1] = task->data1->ang[1];
    }
    if (task->child && task->child->data1) task->child->data1->pos = task->data1->pos;
}

void Sparkle(TaskData1* d) {
    if ((f32)(GameRandom() & 0x7FFF) / 32768.0f >= 0.9f) return;
    const KZS_ANGLE roll = (KZS_ANGLE)((GameRandom() % 0x8000) - 0x4000);
    KZS_MATRIX m = ComObjIdentity;
    kzRotateY(&m, d->ang[1]);
    kzRotateZ(&m, roll);
    const KZS_VECTOR rim = {0.0f, 25.0f, 0.0f};
    KZS_VECTOR p;
    kzCalcVector(&rim, &p, &m);
    const f32 up = p.y / 25.0f;
    if (up >= 0.9f || up <= -0.9f) return;
    const KZS_VECTOR at = {d->pos.x + p.x, d->pos.y + p.y, d->pos.z + p.z};
    const KZS_VECTOR vel = {p.x / 25.0f * 0.1f, 0.03f, p.z / 25.0f * 0.1f};
    RingSparkleSpawn(&at, &vel, 1.5f);
}
} // namespace

s32 GoalType(const Task* task) {
    return (s32)((u32)(u16)task->data1->ang[0] % 3u);
}

void GoalRingCreate(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    d->scale = {0.0f, 0.0f, 0.0f};
    s32 type = GoalType(task);
    if (Hunter()) {
        if (Mission == 1) {
            type = 2;
            d->ang[0] = 2;
            d->action = 1;
            if (PlayerData1Tbl[0]->timer < 120) return;
        } else if (type != 1) {
            return;
        }
    }
    if (Mission != 2 && type == 1) {
        HoldBox(task);
        return;
    }
    if (d->action == 0 && d->index == 0 && ComObjCull(task)) return;
    task->exec = GoalRingExec;
    d->byte3 = 0;
    ColliAttach(task, type == 1 ? &kSmallShape : &kGoalShape, 1, 4);
    if (d->colli) ColliCalcRadius(task);
    d->scale.z = LAND_NO_FLOOR;
    d->index = 0;
}

void GoalRingExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    if (d->index == 0 && d->action == 0 && ComObjCull(task)) return;
    if (GameFrameCount % 40 >= 25)
        d->byte3 = 0;
    else
        d->byte3 = (Mission == 1 || Mission == 2) ? 2 : 1;
    if (d->scale.z == LAND_NO_FLOOR && (GameFrameCount & 31) == 0)
        d->scale.z = LandGetGroundHeight(d->pos.x, d->pos.y + 3.0f, d->pos.z, nullptr);
    const s32 type = GoalType(task);
    if (!TimeStopMask) {
        if (type == 0) {
            d->ang[1] += d->index ? 848 : 384;
            if (d->index) d->pos.y += 0.2f;
            Sparkle(d);
            SeKeepOwned(SE_GOAL_HUM, d, &d->pos, 1, (s8)(-2 * d->timer), 30);
        } else if (type == 1) {
            if (d->index) {
                d->scale.y = d->scale.y + 0.33f > 19.0f ? 19.0f : d->scale.y + 0.33f;
                SeKeepOwned(0x100e, d, &d->pos, 1, 30, 30);
            } else {
                d->scale.y = d->scale.y + 0.12f > 9.0f ? 9.0f : d->scale.y + 0.12f;
                SeKeepOwned(0x100d, d, &d->pos, 1, (s8)(2 * (15 - d->timer)), 30);
            }
        } else {
            SeKeepOwned(SE_GOAL_HUM, d, &d->pos, 1, 0, 30);
        }
    }
    if (d->index == 0) {
        ColliHitCursorReset();
        Task* hit = ColliHitByPlayerTask(task);
        const s32 p = hit ? TaskPlayerNumber(hit) : -1;
        if (p >= 0) {
            if (Mission == 1 || (Mission == 2 && type == 0)) {
                SeKeep(SE_GOAL_MISSION, nullptr, 0, 0, 180);
                StageEndKeep(p);
            } else {
                StageClearByPlayer(p);
                SeKeep(SE_GOAL_CLEAR, nullptr, 0, 0, 180);
                if (p < 2) MessengerEvent[p] = 2;
            }
            d->index = 1;
            d->scale.y = 0.0f;
        } else {
            ColliEnlist(task);
        }
        return;
    }
    d->timer++;
    if (d->timer >= GOAL_LEAVE_FRAMES) SetObjectRetireNoRespawn(task);
}
