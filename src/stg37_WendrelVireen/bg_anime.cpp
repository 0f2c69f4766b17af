// Stage 37's closing scene (see stg37.h): once the clear switch is pressed, two fixed camera shots
// of 121 and 600 frames with the scene's sounds, then the stage is cleared for player 1.
// The scene's model tables (the resting scene, the frame-by-frame tables, the turning piece and
// the rising water surface) are stage data this tree does not have: nothing is drawn.
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/adx.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stage_frame.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/task.h"

Task* Stage37ClosingTask = nullptr;

namespace {
void Shot(const KZS_VECTOR& pos, const KZS_VECTOR& target) {
    CameraWorkRec& cam = CameraEasySet[0];
    cam = {};
    cam.resolve = 0;
    cam.pos = pos;
    cam.target = target;
}

void Forget(Task* task) {
    if (Stage37ClosingTask == task) Stage37ClosingTask = nullptr;
}
} // namespace

Task* BgAnimeCreate() {
    Task* t = StageTaskCreate(2, BgAnimeExec, "BgAnimeExec");
    if (!t) return nullptr;
    t->disp = BgAnimeDisplay;
    t->disp2 = BgAnimeDisplay2;
    t->dest = Forget;
    t->data1->index = stg37::SCENE_WAIT;
    t->userWord = 0;
    Stage37ClosingTask = t;
    return t;
}

void BgAnimeExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->index >= stg37::SCENE_RUN) {
        void* machine = reinterpret_cast<u8*>(task) + 2;
        void* water = reinterpret_cast<u8*>(task) + 1;
        SeKeep(5, machine, 1, 0, 10);
        SeKeep(22, water, 1, 0, 10);
        SeSetVolume(machine, 5, 50);
        SeSetVolume(water, 22, 25);
    }
    switch (d->index) {
    case stg37::SCENE_WAIT:
        if (!ClearSwitchPressed()) break;
        task->userWord = 0;
        d->index = stg37::SCENE_RUN;
        PlayerPadOn[0] = 0;
        CameraPushMode(0, CAMERA_EASYSET);
        CameraSetAdjust(0, CameraGetLevel(0), 0);
        Shot({-205.0f, 385.0f, -30.0f}, {-270.0f, 215.0f, 25.0f});
        VoiceStart(0, stg37::CLOSING_VOICE);
        break;
    case stg37::SCENE_RUN:
        if (++task->userWord > (u32)stg37::CLOSING_FIRST_SHOT) {
            task->userWord = 0;
            d->index = stg37::SCENE_END;
            Shot({-25.0f, 35.0f, 170.0f}, {80.0f, 110.0f, -5.0f});
        }
        break;
    case stg37::SCENE_END:
        if (++task->userWord == (u32)stg37::CLOSING_SECOND_SHOT) {
            StageClearByPlayer(0);
            CameraReleaseLevel(0, CameraGetLevel(0));
            d->index = stg37::SCENE_IDLE;
        }
        break;
    default:
        break;
    }
}

void BgAnimeDisplay(Task*) {}
void BgAnimeDisplay2(Task*) {}
