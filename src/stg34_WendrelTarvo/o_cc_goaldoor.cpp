// The switch-opened goal door (see o_cc_goaldoor.h).
#include "src/stg34_WendrelTarvo/o_cc_goaldoor.h"

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/adx.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/task.h"

// The camera before the door's shot (kept for the closing scene).
KZS_VECTOR GoalDoorCameraPos = {0.0f, 0.0f, 0.0f};
KZS_VECTOR GoalDoorCameraTarget = {0.0f, 0.0f, 0.0f};

namespace {
constexpr s32 kMotionFrames = 300;

using StateRoutine = void (*)(Task*);
const StateRoutine kStates[3] = {SwitchGoalDoorWait, SwitchGoalDoorOpen, SwitchGoalDoorFinish};

void PinPlayer() {
    if (!ClearSwitchTask || !ClearSwitchTask->data1) return;
    const KZS_VECTOR& p = ClearSwitchTask->data1->pos;
    PlayerSetPosition(0, p.x, p.y + (f32)GOALDOOR_PIN_HEIGHT, p.z);
}
} // namespace

s32 SwitchGoalDoorMotionFrames() {
    return kMotionFrames;
}

GoalDoorWork* SwitchGoalDoorWork(const Task* task) {
    return task ? SlotAs<GoalDoorWork*>(task->work16) : nullptr;
}

void SwitchGoalDoorCreate(Task* task) {
    auto* w = static_cast<GoalDoorWork*>(MEM_CALLOC(1, sizeof(GoalDoorWork)));
    if (!w) return;
    w->state = GOALDOOR_WAITING;
    w->nextState = -1;
    SlotSet(task->work16, w);
    task->exec = SwitchGoalDoorExec;
    task->disp = SwitchGoalDoorDisplay;
    task->dest = SwitchGoalDoorFree;
}

void SwitchGoalDoorExec(Task* task) {
    GoalDoorWork* w = SwitchGoalDoorWork(task);
    if (!w) return;
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
    }
    if (w->state >= 0 && w->state < 3) kStates[w->state](task);
    if (w->state == GOALDOOR_OPENING || w->state == GOALDOOR_FINISH) {
        void* key = reinterpret_cast<u8*>(task) + 1;
        SeKeep(22, key, 1, 0, 10);
        SeSetVolume(key, 22, 25);
    }
}

void SwitchGoalDoorWait(Task* task) {
    if (!ClearSwitchPressed()) return;
    SwitchGoalDoorWork(task)->nextState = GOALDOOR_OPENING;
    PlayerPadOn[0] = 0;
    if (const CameraView* v = CameraViewPtr[0]) {
        GoalDoorCameraPos = v->pos;
        GoalDoorCameraTarget = v->target;
    }
    if (CameraGetLevel(0) < 15) CameraPushMode(0, CAMERA_EASYSET);
    CameraSetAdjust(0, CameraGetLevel(0), 0);
    CameraWorkRec& cam = CameraEasySet[0];
    cam = {};
    cam.resolve = 0;
    cam.pos = {45.0f, 680.0f, -160.0f};
    cam.target = {-65.0f, 680.0f, -345.0f};
    VoiceStart(0, 1759);
}

void SwitchGoalDoorOpen(Task* task) {
    GoalDoorWork* w = SwitchGoalDoorWork(task);
    PinPlayer();
    if (w->wait < GOALDOOR_WAIT_FRAMES) {
        w->wait++;
        return;
    }
    if (w->motionFrame == 0) {
        SeStart(4, task, 0, 0);
        SeSetVolume(task, 4, 50);
    } else if (w->motionFrame == 135) {
        SeStart(3, task, 0, 0);
        SeSetVolume(task, 3, 50);
    } else if (w->motionFrame == 290) {
        SeStart(9, task, 0, 0);
        SeSetVolume(task, 9, 125);
    }
    w->motionFrame++;
    if (w->motionFrame >= kMotionFrames - 1) {
        w->wait = 0;
        w->nextState = GOALDOOR_FINISH;
    }
}

void SwitchGoalDoorFinish(Task* task) {
    GoalDoorWork* w = SwitchGoalDoorWork(task);
    PinPlayer();
    w->wait++;
    if (w->wait == GOALDOOR_WAIT_FRAMES) StageClearByPlayer(0);
}

// The door's model tree and opening motion are object data still to come: nothing is drawn.
void SwitchGoalDoorDisplay(Task*) {}

void SwitchGoalDoorFree(Task* task) {
    if (GoalDoorWork* w = SwitchGoalDoorWork(task)) MEM_FREE(w);
    task->work16 = nullptr;
}
