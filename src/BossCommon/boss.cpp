// The boss record and the retry hint (see boss.h).
#include "src/BossCommon/boss.h"

#include <algorithm>
#include <cmath>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/o_messenger.h"
#include "src/memmgr.h"
#include "src/motionctrl.h"
#include "src/move.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {
constexpr const char* kFile = "BossCommon/boss";
}

BossWork* BossWorkOf(const Task* task) {
    return task ? reinterpret_cast<BossWork*>(task->work16) : nullptr;
}

// The record goes into the slot before MoveWorkCreate runs on the task. A failure after that frees
// what this call made and nulls the slots it filled, so a later BossWorkFree finds no record and
// returns.
BossWork* BossWorkCreate(Task* task, s32 withMove) {
    if (!task) return nullptr;
    auto* work = static_cast<BossWork*>(MemCallocG(1, sizeof(BossWork), kFile, __LINE__));
    if (!work) return nullptr;
    // The old block is freed only once the new one exists, so a failed first allocation leaves the
    // slot as it was.
    if (task->work16) MemFreeG(task->work16, kFile, __LINE__);
    task->work16 = reinterpret_cast<TaskWork16*>(work);
    if (withMove) {
        work->moveWork = MoveWorkCreate(task);
        if (!work->moveWork) {
            MemFreeG(work, kFile, __LINE__);
            task->work16 = nullptr;
            return nullptr;
        }
    }
    work->motion = static_cast<MotionCtrl*>(MemCallocG(1, sizeof(MotionCtrl), kFile, __LINE__));
    if (!work->motion) {
        // Without withMove the 64-byte slot is left alone, since this call put nothing there.
        if (work->moveWork) {
            MemFreeG(task->work64, kFile, __LINE__);
            task->work64 = nullptr;
        }
        MemFreeG(work, kFile, __LINE__);
        task->work16 = nullptr;
        return nullptr;
    }
    return work;
}

BossWork* BossWorkCreateMoving(Task* task) {
    return BossWorkCreate(task, 1);
}

void* BossWorkExtraAlloc(BossWork* work, u32 size) {
    if (!work) return nullptr;
    void* block = MemCallocG(1, size, kFile, __LINE__);
    if (block) work->extra = block;
    return block;
}

// Each pointer is nulled once its block is freed, while the record stays readable in its slot, so
// a second call finds nothing more to free.
void BossWorkFree(Task* task) {
    BossWork* work = BossWorkOf(task);
    if (!work) return;
    if (work->extra) {
        MemFreeG(work->extra, kFile, __LINE__);
        work->extra = nullptr;
    }
    if (work->motion) {
        MemFreeG(work->motion, kFile, __LINE__);
        work->motion = nullptr;
    }
    if (work->moveWork) {
        if (task->work64) MemFreeG(task->work64, kFile, __LINE__);
        task->work64 = nullptr;
        work->moveWork = nullptr;
    }
}

void BossPointSet(const KZS_VECTOR* position, BossWork* work, const KZS_VECTOR* offset) {
    if (!position || !work || !offset) return;
    work->point = {position->x + offset->x, position->y + offset->y, position->z + offset->z};
}

void BossHintShow(s32 hintCount, s32 player, Task* owner) {
    if (StageRetryCount <= 0) return;
    if (player < 0 || player >= PLAYER_MAX || !PlayerData1Tbl[player]) return;
    // Retries past the count repeat the last message: 5 retries with 3 hints give min(5, 3) - 1 =
    // 2. A count of 0 gives -1 and shows nothing.
    const s32 n = std::min<s32>(StageRetryCount, hintCount) - 1;
    if (n < 0) return;
    const KZS_VECTOR& p = PlayerData1Tbl[player]->pos;
    const f32 at[3] = {p.x, p.y + 20.0f, p.z};
    MessengerShow(2, owner, at, player, n);
}

// v need not have unit length. Y is negated, so (0, -1, 0) gives a pitch of +90 degrees; (1, 0, 0)
// gives a heading of +90. A zero vector leaves all three angles as they were.
void DirToAnglesBoss(const KZS_VECTOR* v, KZS_ANGLE* angles) {
    const f32 len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (len == 0.0f) return;
    angles[0] = kzAngleFromRadians(std::asin(-v->y / len));
    angles[1] = kzAngleFromRadians(std::atan2(v->x, v->z));
    angles[2] = 0;
}

void* BossTableWithin(void* table, u32 count, u32 size, const char* name) {
    if (!table) return nullptr;
    // A partial fit is refused: if only 9 of 10 records lie inside, the result is null, not a
    // shorter table.
    return ConvertCountWithin(table, count, size, name ? name : "boss table") < count ? nullptr : table;
}

void* BossTableExport(const char* name, u32 count, u32 size) {
    return BossTableWithin(StageExportNamed(name), count, size, name);
}
