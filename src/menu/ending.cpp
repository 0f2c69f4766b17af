// Ending mode (module "ENDING"): the story's ending song and the staff roll; when the roll has
// ended the story moves on by one position.
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/staffroll.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/task_disp.h"

namespace {
s32 g_frameSteps = 0; // frames counted for the second logic step of the 50 Hz mode

void EndingInit() {
    NonPlayModeSetup();
    CountdownEnabled = 0;
    g_frameSteps = 0;
    const bool hero = Progress.currentStory == 1;
    StaffRollLoad(hero ? STAFF_ROLL_HERO : STAFF_ROLL_DARK);
    StaffRollStart();
    MusicPlayNow(hero ? "t1_tarvo.adx" : "t1_dravi.adx");
}

void EndingFree() {
    SeStopAll();
    SoundPaused = 0;
    AdxTaskRelease();
    CountdownEnabled = 1;
    StaffRollUnload();
    TaskReleaseAll();
}

s32 EndingExec() {
    ScreenFadeColor = 0;
    FadeColourAux = 0;
    CountdownEnabled = 0;
    PadReadAll();
    TaskRunLevels();
    if (VideoMode == 2 && ++g_frameSteps >= 5) {
        g_frameSteps = 0;
        TaskRunLevels();
    }
    TaskDrawScreen();
    if (!StaffRollRunning) {
        Progress.storyPos++;
        Progress.storyMode = 1;
        return 1;
    }
    return ResetIfRequested() ? -2 : 0;
}

ModeRecord EndingMode = {
    {'E', 'N', 'D', 'I', 'N', 'G', ' ', ' '}, 4, EndingInit, EndingFree, MODE_EXEC_FRAME(EndingExec)};
} // namespace

void EndingProlog() {
    CurrentMode = &EndingMode;
}
