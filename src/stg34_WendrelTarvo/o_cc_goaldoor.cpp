// The switch-opened goal door (see o_cc_goaldoor.h).
#include "src/stg34_WendrelTarvo/o_cc_goaldoor.h"

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_object_start.h"
#include "src/stg28_Hobbrin/o_pc_keyhole.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/task.h"
#include "src/utility.h"

// The camera before the door's shot (kept for the closing scene).
KZS_VECTOR GoalDoorCameraPos = {0.0f, 0.0f, 0.0f};
// Stored together with the position when the door starts to open; both keep their former values if
// player 1 has no camera view then.
KZS_VECTOR GoalDoorCameraTarget = {0.0f, 0.0f, 0.0f};

namespace {
//! The opening's length while the data module lacks the door's motion (its sounds fall within it).
constexpr s32 kStandInMotionFrames = 300;
DataExportCache g_doorTree, g_doorMotion, g_doorList;

KZS_MOTION* DoorMotion() {
    return static_cast<KZS_MOTION*>(DataExportOnce(&g_doorMotion, "motion_stg34_goaldoor", "goal door"));
}

using StateRoutine = void (*)(Task*);
// Ordered by state number: waiting, opening, finish.
const StateRoutine kStates[3] = {SwitchGoalDoorWait, SwitchGoalDoorOpen, SwitchGoalDoorFinish};

void PinPlayer() {
    // The switch's task may be gone, and then the player is left where he is. Otherwise player 1
    // is put back above the switch each frame, which holds him there during the opening.
    if (!ClearSwitchTask || !ClearSwitchTask->data1) return;
    const KZS_VECTOR& p = ClearSwitchTask->data1->pos;
    PlayerSetPosition(0, p.x, p.y + (f32)GOALDOOR_PIN_HEIGHT, p.z);
}
} // namespace

s32 SwitchGoalDoorMotionFrames() {
    const KZS_MOTION* m = DoorMotion();
    // A missing or empty motion yields 300, so the opening still ends and the stage can be
    // cleared.
    return m && m->frameCount > 0 ? (s32)m->frameCount : kStandInMotionFrames;
}

GoalDoorWork* SwitchGoalDoorWork(const Task* task) {
    return task ? SlotAs<GoalDoorWork*>(task->work16) : nullptr;
}

void SwitchGoalDoorCreate(Task* task) {
    // The zeroed memory matters: the wait and the motion frame both start at 0 without being set.
    auto* w = static_cast<GoalDoorWork*>(MEM_CALLOC(1, sizeof(GoalDoorWork)));
    if (!w) return;
    w->state = GOALDOOR_WAITING;
    // -1 stands for no request, as 0 is a real state.
    w->nextState = -1;
    SlotSet(task->work16, w);
    StageObjectStart(task, SwitchGoalDoorExec, SwitchGoalDoorDisplay, SwitchGoalDoorFree);
}

void SwitchGoalDoorExec(Task* task) {
    GoalDoorWork* w = SwitchGoalDoorWork(task);
    if (!w) return;
    // Taken before the state's routine runs, so a state requested by a routine starts on the next
    // frame.
    if (w->nextState != -1) {
        w->state = w->nextState;
        w->nextState = -1;
    }
    if (w->state >= 0 && w->state < 3) kStates[w->state](task);
    if (w->state == GOALDOOR_OPENING || w->state == GOALDOOR_FINISH) {
        // A second sound key next to the task's own, used only as an identity. It keeps the volume
        // of this lasting sound apart from the single sounds started under the task itself.
        void* key = reinterpret_cast<u8*>(task) + 1;
        SeKeep(22, key, 1, 0, 10);
        SeSetVolume(key, 22, 25);
    }
}

void SwitchGoalDoorWait(Task* task) {
    // Polled every frame; nothing below runs until the switch is fully down.
    if (!ClearSwitchPressed()) return;
    SwitchGoalDoorWork(task)->nextState = GOALDOOR_OPENING;
    // Switches off player 1's pad for the scene.
    PlayerPadOn[0] = 0;
    if (const CameraView* v = CameraViewPtr[0]) {
        // Saved before the new mode is pushed, while the view is still the one from play.
        GoalDoorCameraPos = v->pos;
        GoalDoorCameraTarget = v->target;
    }
    // Pushes only while the level is below 15. The level is read again afterwards, so the
    // adjustment goes to the level just pushed.
    if (CameraGetLevel(0) < 15) CameraPushMode(0, CAMERA_EASYSET);
    CameraSetAdjust(0, CameraGetLevel(0), 0);
    CameraWorkRec& cam = CameraEasySet[0];
    // Cleared first, so nothing from an earlier use of this camera record remains in the fields
    // not set below.
    cam = {};
    cam.resolve = 0;
    cam.pos = {45.0f, 680.0f, -160.0f};
    cam.target = {-65.0f, 680.0f, -345.0f};
    VoiceStart(0, 1759);
}

void SwitchGoalDoorOpen(Task* task) {
    GoalDoorWork* w = SwitchGoalDoorWork(task);
    PinPlayer();
    // Holds the closed door for GOALDOOR_WAIT_FRAMES frames before the motion starts; wait then
    // stays at that value during the whole motion.
    if (w->wait < GOALDOOR_WAIT_FRAMES) {
        w->wait++;
        return;
    }
    // The frame is raised further down, so each of these values is met on a single exec and its
    // sound starts once. A motion of fewer than 292 frames would end before the sound at 290.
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
    // Stops on the motion's last frame: with 300 frames the finish is requested when the counter
    // reaches 299, and the display keeps that pose.
    if (w->motionFrame >= SwitchGoalDoorMotionFrames() - 1) {
        // Needed because the finish counts with the same field. Left at GOALDOOR_WAIT_FRAMES, it
        // would step past the equality test there and the stage would never be cleared.
        w->wait = 0;
        w->nextState = GOALDOOR_FINISH;
    }
}

void SwitchGoalDoorFinish(Task* task) {
    GoalDoorWork* w = SwitchGoalDoorWork(task);
    PinPlayer();
    w->wait++;
    // Equality makes the request once, though the counter goes on rising.
    if (w->wait == GOALDOOR_WAIT_FRAMES) StageClearByPlayer(0);
}

// At the door's place and heading with draw flags 0x2400: the tree as it stands while waiting,
// posed by the opening motion at its frame once the door opens.
void SwitchGoalDoorDisplay(Task* task) {
    const GoalDoorWork* w = SwitchGoalDoorWork(task);
    const TaskData1* d = task ? task->data1 : nullptr;
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&g_doorTree, "object_stg34_goaldoor", "goal door"));
    // All of these are tested before the push, so every path after it reaches the pop.
    if (!w || !d || !tree || !kzPushMatrix()) return;
    const bool listed = DataTextureListSetOnce(&g_doorList, "texlist_stg34_goaldoor", "goal door");
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, (KZS_ANGLE)d->ang[1]);
    DrawCtrlSet(0x2400);
    // Without the motion the door is drawn as it stands in every state, while the opening still
    // runs its course on the fallback length.
    const KZS_MOTION* motion = DoorMotion();
    if (listed && (w->state == GOALDOOR_WAITING || !motion))
        kzDrawObject(tree);
    else if (listed)
        kzDrawMotion(motion, tree, (f32)w->motionFrame);
    DrawCtrlClear(0x2400);
    kzPopMatrix();
}

void SwitchGoalDoorFree(Task* task) {
    if (GoalDoorWork* w = SwitchGoalDoorWork(task)) MEM_FREE(w);
    // With the slot empty, SwitchGoalDoorWork gives null, and the exec and display routines return
    // at once.
    task->work16 = nullptr;
}
