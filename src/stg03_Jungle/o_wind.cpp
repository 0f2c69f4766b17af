// The updraft areas (see o_wind.h).
#include "src/stg03_Jungle/o_wind.h"

#include <cmath>

#include "src/OBJECT/comobj.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
constexpr f32 kTop = 20.0f;
constexpr f32 kPush = 0.4f;

// One player's push period: its counter is the timer word (player 1) or byte 3 (player 2).
template <class Counter> void PlayerStep(const TaskData1* d, s32 player, Counter& left) {
    const TaskData1* p = PlayerData1Tbl[player];
    const TaskWork64* m = PlayerWork64Tbl[player];
    if (p && m && WindInside(d, p->pos) && reinterpret_cast<const PlayerWork64*>(m)->velocity.y <= 1.0f) {
        if (left == 0) VibStart(player, 38, 1, 2);
        left = WIND_PUSH_FRAMES;
    }
    if (left != 0) {
        PlayerRequestWithPush(player, 0.0f, kPush, 0.0f);
        left--;
    }
}
} // namespace

bool WindInside(const TaskData1* area, const KZS_VECTOR& point) {
    const f32 x = point.x - area->pos.x, y = point.y - area->pos.y, z = point.z - area->pos.z;
    // Turned about Y by minus the area's rotation.
    const f32 a = -(f32)(area->ang[1] & 0xFFFF) * (6.2831855f / 65536.0f);
    const f32 c = std::cos(a), s = std::sin(a);
    const f32 qx = c * x + s * z, qz = -s * x + c * z;
    if (!(std::fabs(qx) < area->scale.x && std::fabs(qz) < area->scale.z)) return false;
    if (area->index == 1) return std::fabs(y) < area->scale.y;
    return y - kTop < 0.0f;
}

void WindCreate(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    StageObjectStart(task, WindExec, NullRoutine);
    // A damaged half extent is an area of no size, not one that takes in the whole stage.
    SetParamScaleRead(task->data1, SET_XYZ);
}

void Wind2Create(Task* task) {
    WindCreate(task);
    if (task->data1 && task->exec == WindExec) task->data1->index = 1;
}

void WindExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    TaskData1* d = task->data1;
    if (!d) return;
    PlayerStep(d, 0, d->timer);
    if (PlayerData1Tbl[1]) PlayerStep(d, 1, d->byte3);
}
