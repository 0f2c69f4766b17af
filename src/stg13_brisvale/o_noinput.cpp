// The no-input zone (see o_noinput.h).
#include "src/stg13_brisvale/o_noinput.h"

#include "src/Kzutil/kzgeom.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_object_start.h"
#include "src/task.h"

Task* NoconTaskPtr = nullptr;
s32 NoInputZoneCount = 0;

namespace {
// The shared task keeps the caught-players bits (bit 0 player 1, bit 1 player 2) in its last
// spare word.
void Catch(const TaskData1* d) {
    // Bits are gathered first and then ORed into the shared word, so several zones in one step add
    // to each other's catches. With both players inside, bits becomes 1 | 2 = 3.
    u32 bits = 0;
    for (s32 p = 0; p < 2; p++) {
        if (!PlayerData1Tbl[p]) continue;
        const KZS_VECTOR& at = PlayerHistoryPos[p][PlayerHistoryIndex[p] % PLAYER_HISTORY_LEN];
        if (kzDistance(&d->pos, &at) < d->scale.x) bits |= 1u << p;
    }
    if (NoconTaskPtr) NoconTaskPtr->userWord |= bits;
}
} // namespace

void NoInputZoneCreate(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    NoInputZoneCount++;
    StageObjectStart(task, NoInputZoneExec, NullRoutine, NoInputZoneFree);
    // The first zone makes the shared task and later ones reuse it. If that fails, the pointer
    // stays null, Catch marks nobody, and the next zone created tries again.
    if (!NoconTaskPtr) {
        NoconTaskPtr = TaskNewLinked(0, NoconTaskExec, "NoconTask");
        if (NoconTaskPtr) {
            NoconTaskPtr->dest = NoconTaskFree;
            NoconTaskPtr->userWord = 0;
        }
    }
}

void NoInputZoneExec(Task* task) {
    if (!task || !task->data1) return;
    if (SetObjectCullFarSet(task)) return;
    Catch(task->data1);
}

void NoInputZoneFree(Task*) {
    NoInputZoneCount--;
    if (NoconTaskPtr && NoInputZoneCount <= 0) {
        // The global is cleared before the release, so Catch can no longer write to the task and
        // NoconTaskFree finds no match.
        Task* shared = NoconTaskPtr;
        NoconTaskPtr = nullptr;
        TaskRelease(shared);
    }
}

void NoconTaskExec(Task* task) {
    if (!task) return;
    for (s32 p = 0; p < 2; p++) {
        if (!(task->userWord & (1u << p))) continue;
        PadJumpHeld[p] = PadJumpPressed[p] = PadJumpReleased[p] = 0;
        PadActionHeld[p] = PadActionPressed[p] = PadActionReleased[p] = 0;
    }
    // Marks last for one run: a player still inside must be caught again by a zone, and one who
    // left gets his buttons back.
    task->userWord = 0;
}

void NoconTaskFree(Task* task) {
    if (NoconTaskPtr == task) NoconTaskPtr = nullptr;
}
