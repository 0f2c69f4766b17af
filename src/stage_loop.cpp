// Stage frame loop (see stage_loop.h). Each call does the work of the current state and may set
// the next one, which takes effect in the next frame; every frame that has not returned ends with
// the soft-reset check.
#include "src/stage_loop.h"

#include <cstring>

#include "engine/asyn_do.h"
#include "port/achievements.h"
#include "port/leaderboards.h"
#include "port/loading_screen.h"
#include "port/render_glue.h"
#include "port/steam_client.h"
#include "src/Kzutil/kzrender.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/demo.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/port_screens.h"
#include "src/pad.h"
#include "src/pause_menu.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/screen_fade.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_clear.h"
#include "src/stagename.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/story.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/vibration.h"

// Runs a stage session as a state machine: StageLoopState picks the work of each StageFrameLoop
// call, and the helpers steer the session by writing it. A session usually loads in state 0 (or
// 3), fades in through 7, plays in 16, then goes through a fading state to 19, which moves to
// NextStageNumber, or to 21, which ends the session. The pause menu (17), its pages (35-47) and
// the save messages (22-26) branch off play and return to it. PlayFrame's result and StageEndCode
// decide when play is left, and PausedBy remembers where a message must return to.
s16 StageLoopState = 0;
s16 StageEndCode = 0;
s16 StageNumber = 0;
s16 PrevStageNumber = 0;
s16 NextStageNumber = 0;
s16 StageRetryCount = 0;
u8 GardenVisitPending = 0;
u8 SysMessageNumber = 0;
GardenHook GardenHooks[GARDEN_HOOK_COUNT] = {};
u8 BattleKind = 0;
u8 TwoPlayerTimeLimitOn = 0;
s32 LoopHoldWord = 1;
u8 CardErrorFlag = 0;
u8 MiniEventActive = 0;
u8 TwoPlayerMode = 0;
u8 Player1Char = 0;
u8 Mission = 0;
// 0 while nothing holds the play, 1 or 2 as PlayFrame returned it when the pause menu opened, 3
// when a save message interrupted play. SaveMessageClose returns to the menu for 1 and 2 and to
// play otherwise.
u8 PausedBy = 0;
s8 PauseMenuItem = 0;
// 6 on the full first page, 5 when the restart entry is dropped, 4 on the help page. PauseFrame
// wraps PauseMenuItem against it.
u8 PauseMenuCount = 6;
u8 ResetWaitFrames = 0;
s32 PortScreenFlag = 0;
s32 PauseMenuLevel = 1;
s32 QuitDialogOpen = 0;
s32 RestartDialogOpen = 0;
s32 DialogYes = 0;
// Holds one colour at a time, as r, g, b, a. The pause menu and a miss on stage 63 both save here
// before they blacken the screen.
u8 SavedBackColour[4];
s32 SavedInGameFlag = 0;
s8 PauseMenuHidden = 0;
// 0 lets the pause menu take directions. It starts at 1 when a direction is already held as the
// menu opens, so that the movement in play does not move the cursor.
s16 DirHoldDelay = 0;
s16 MsgBoxCountdown = 0;
s32 CapturePending = 1;

namespace {
enum : u32 {
    BTN_CANCEL = 0x2,
    // Includes BTN_START, so 0x8 also confirms in the dialogs. On the menu itself START has to be
    // tested first.
    BTN_CONFIRM = 0xC, // 0x4 or 0x8
    BTN_START = 0x8,
    BTN_UP = 0x10,
    BTN_DOWN = 0x20,
    BTN_LEFT = 0x40,
    BTN_RIGHT = 0x80,
    BTN_DIRS = 0xF0,
    BTN_HIDE = 0x600, // 0x200 and 0x400 held together
    BTN_SAVE_CLOSE = 0xE,
};
enum : s32 {
    SE_MENU_MOVE = 0x8000,
    SE_MENU_TAKE = 0x8002,
    SE_TO_GARDEN = 0x8012,
};

void Se(s32 id) {
    SeStart((SeId)id, nullptr, 0, 0);
}

bool IsChainStage(s32 stage) { // the final chain's stages 34, 35, 37, 38
    return stage == 34 || stage == 35 || stage == 37 || stage == 38;
}

void FadeBlack() {
    ScreenFadeColor = 0xFF000000u;
    ScreenFadeAlpha = 255;
}

// One step of the screen fade toward opaque white; 1 once it is there.
s32 FadeToWhite() {
    return ScreenFadeToColor(255, 255, 255, 255);
}

void BackColourSave() {
    std::memcpy(SavedBackColour, &KzBackColour.r, 4);
}
// The single components and the packed rgb word have to agree, so both are written here: (50, 50,
// 170) packs to 0x3232AA. Alpha is left alone; BackColourRestore puts it back separately.
void BackColourSet(u8 r, u8 g, u8 b) {
    KzBackColour.r = r;
    KzBackColour.g = g;
    KzBackColour.b = b;
    KzBackColour.rgb = ((u32)r << 16) | ((u32)g << 8) | b;
}
void BackColourRestore() {
    BackColourSet(SavedBackColour[0], SavedBackColour[1], SavedBackColour[2]);
    KzBackColour.a = SavedBackColour[3];
}
// A restart the pause menu chose (its restart dialog, or the garden's quit that restarts it) gives
// the stage back the clear colour it had when the menu opened and turned it black; a restart in
// play leaves the colour as it is.
void RestartBackColour() {
    if (PausedBy == 1 || PausedBy == 2) BackColourRestore();
}

void PauseSound() {
    Se(SE_MENU_TAKE);
    // Besides moving the cursor to the top, the zero lets SaveMessageClose resume the sound later,
    // which it does only for item 0.
    PauseMenuItem = 0;
    SoundPauseAll();
    VibStopAll();
}

void SoundOff() {
    MusicVoicesResume();
    MusicStop();
    VoiceStopAll();
}

u32 PortPress(s32 n) {
    return PortPad[n] ? PortPad[n]->press : 0;
}
bool TwoControllers() {
    return TwoPlayerMode != 0 || SecondPadActive != 0;
}
// A new press on controller 1, or on controller 2 as well with two controllers.
bool Pressed(u32 bits) {
    if (PortPress(0) & bits) return true;
    return TwoControllers() && (PortPress(1) & bits) != 0;
}

// The story position moves on after a stage's end, unless the session turns to the garden.
void StoryAdvance() {
    if (GardenVisitPending) return;
    if (StageNumber >= 35 && StageNumber <= 38) return;
    if (Progress.currentStory == 0) return;
    Progress.storyPos++;
    Progress.storyMode = 1;
}

void ToChainEnd() { // a miss or restart on the final chain moves on to stage 36
    NextStageNumber = 36;
    // With StoryChain at 0, NextStageState starts stage 36 with the saved rings, score and
    // checkpoint times cleared. The end of stage 34 by code 7 sets it to 1 instead, and there the
    // totals carry over.
    StoryChain = 0;
    GardenVisitPending = 0;
    StageLoopState = 11;
}

void MsgBoxSetCardText(s32 id, s32 slot) {
    char text[256];
    CardMessageText(id, slot, text, sizeof(text));
    MsgBoxBuild(text);
}

// Five entries mean no restart: on stage 90, or when player 1, or player 2 in two-player mode, has
// no life left. PauseChoose must skip the same entry when it maps the cursor to an action.
u8 PauseCountFor() {
    if (StageNumber == 90 || Lives[0] < 1) return 5;
    if (TwoPlayerMode && Lives[1] < 1) return 5;
    return 6;
}

// State 16: the reaction to an end code; each calls PlayStop first.
void EndCodeReact() {
    const s16 code = StageEndCode;
    switch (code) {
    case 1:
        NextStageChoose();
        StoryAdvance();
        PlayStop();
        break;
    case 2:
        PlayStop();
        if (Lives[0] <= 0) {
            NextStageNumber = 0;
            StageLoopState = 14;
        } else if (IsChainStage(StageNumber) && Mission == 3) {
            ToChainEnd();
        } else if (StageNumber == 63) {
            // State 9 fades out into state 5, which restores the colour for stage 63 only. The
            // save here and that restore belong together.
            BackColourSave();
            BackColourSet(0, 0, 0);
            StageLoopState = 9;
        } else {
            StageLoopState = 9;
        }
        break;
    case 3:
        PlayStop();
        StageLoopState = 11;
        break;
    case 4:
        PlayStop();
        StageLoopState = 12;
        break;
    case 5:
        PlayStop();
        if (IsChainStage(StageNumber)) {
            ToChainEnd();
        } else {
            StageLoopState = 13;
        }
        SeStopAll();
        SoundPaused = 0;
        break;
    case 7:
        PlayStop();
        if (StageNumber == 34) {
            NextStageNumber = 36;
            StoryChain = 1;
            StageLoopState = 11;
        } else {
            StageLoopState = 15;
        }
        break;
    case 8:
        PlayStop();
        StageLoopState = 14;
        break;
    default:
        break;
    }
}

// The port's loading overlay around a play frame: a load during play keeps the current frame on
// screen instead of the now-loading screen, and the overlay's counters start afresh.
void LoadingOverlayIdle() {
    LoadingActive = 0;
    LoadingAfterFrames = 0;
}

void PlayState() {
    if (StageNumber != 90) {
        LoadingRedraw = 1;
        LoadingOverlayIdle();
    }
    NowLoadingMode = 0;
    const s32 r = PlayFrame();
    NowLoadingMode = 1;
    LoadingOverlayIdle();
    // An end code is handled before the pause result, so a pause asked for in the frame that ends
    // the stage is dropped.
    if (StageEndCode != 0) {
        EndCodeReact();
        return;
    }
    if (r == 1 || r == 2) {
        Se(SE_MENU_TAKE);
        // The colour must be saved before it is blackened, or PauseResume and RestartBackColour
        // would bring back black.
        BackColourSave();
        StageLoopState = 17;
        PauseMenuItem = 0;
        BackColourSet(0, 0, 0);
        PauseMenuLevel = 1;
        QuitDialogOpen = RestartDialogOpen = 0;
        DialogYes = 0;
        SoundPauseAll();
        VibStopAll();
        PausedBy = (u8)r;
        PauseMenuCount = PauseCountFor();
        // A direction held at this moment starts the block on menu movement, which ends on release
        // or after 240 frames.
        DirHoldDelay = (PadHeld[0] & BTN_DIRS) ? 1 : 0;
        return;
    }
    if (DemoKind != 0) return;
    // Read as signed, so 255 becomes -1 and 254 becomes -2. Negative values without trouble open
    // the busy message, while positive ones let the play go on. With trouble, a CardBusy of 0
    // leads to the error message and any other value to the confirm message.
    const s8 busy = (s8)CardBusy;
    const bool trouble = CardErrorFlag != 0 || SysMessageNumber >= 4;
    if (busy == 0) {
        if (trouble) {
            SaveErrorMessage();
            PauseSound();
            if (PausedBy == 0) PausedBy = 3;
        }
    } else if (trouble) {
        SaveConfirmMessage();
    } else if (busy < 0) {
        SaveBusyMessage();
    }
}

void PauseFrame() {
    DrawFrame();
    // The menu is not drawn while both hide buttons are held, but the input below is still
    // handled.
    PauseMenuHidden = (PortPad[0] && (PortPad[0]->on & BTN_HIDE) == BTN_HIDE) ? -1 : 0;
    if ((PadHeld[0] & BTN_DIRS) == 0) {
        DirHoldDelay = 0;
    } else if (DirHoldDelay >= 1) {
        DirHoldDelay++;
        if (DirHoldDelay > 240) DirHoldDelay = 0;
    }
    if (DirHoldDelay == 0) {
        const bool one = !TwoControllers();
        // With one controller, directions count only if PausedBy is 1. With two, either pad moves
        // the cursor, whoever opened the menu.
        const u32 press = one ? (PausedBy == 1 ? PadPress[0] : 0) : (PadPress[0] | PadPress[1]);
        if (!QuitDialogOpen && !RestartDialogOpen) {
            if (press & BTN_UP) {
                PauseMenuItem--;
                Se(SE_MENU_MOVE);
            } else if (press & BTN_DOWN) {
                PauseMenuItem++;
                Se(SE_MENU_MOVE);
            }
        } else {
            const s32 before = DialogYes;
            // Left picks yes and right picks no. Right is tested last, so pressing both gives no,
            // and the sound plays only if the answer really changed.
            if (press & BTN_LEFT) DialogYes = 1;
            if (press & BTN_RIGHT) DialogYes = 0;
            if (DialogYes != before) Se(SE_MENU_MOVE);
        }
    }
    // Wraps at both ends: with six entries, down from 5 gives 6 and then 0, and up from 0 gives -1
    // and then 5.
    if (PauseMenuItem >= (s8)PauseMenuCount) PauseMenuItem = 0;
    if (PauseMenuItem < 0) PauseMenuItem = (s8)(PauseMenuCount - 1);
    if (!PauseMenuHidden) PauseMenuDraw();
}

// Undoes what opening the menu did: the in-game flag, the clear colour and the sound go back, and
// PauseFirstOpen is set so that the next pause saves the flag again.
void PauseResume() {
    Se(SE_MENU_TAKE);
    StageLoopState = 16;
    InGameFlag = SavedInGameFlag;
    PauseMenuLevel = 1;
    PausedBy = 0;
    PauseFirstOpen = 1;
    BackColourRestore();
    SoundResumeAll();
}

void StoreScreen(bool leaderboards) {
    // While the client reports an interruption, its notice is shown and the state stays 17, so the
    // menu remains open. Without a client the chosen screen is opened all the same.
    TarvoSteamClient* client = TarvoSteamClient::Instance();
    if (client && client->IsInterrupted()) {
        client->ShowNotice();
        return;
    }
    if (leaderboards) {
        StageLoopState = 38;
        MusicStreamCreate("advsng_1.adx", 1);
    } else {
        AchievementOverlayOpen();
    }
}

void PauseChoose() {
    Se(SE_MENU_TAKE);
    if (PauseMenuLevel == 2) {
        // First states of the help pages in menu order: how to play, control map, options and
        // staff roll. PauseMenuLevel stays 2 here, so the menu comes back to the help list when a
        // page closes.
        static const s16 kHelp[4] = {45, 42, 35, 39};
        if (PauseMenuItem >= 0 && PauseMenuItem < 4) StageLoopState = kHelp[PauseMenuItem];
        return;
    }
    // The five-item page has no restart entry.
    s32 item = PauseMenuItem;
    // Shifts the cursor past the missing restart entry, so that entry 1 of five runs case 2 and
    // entry 4 runs case 5, the quit dialog.
    if (PauseMenuCount == 5 && item >= 1) item++;
    switch (item) {
    case 0:
        PauseResume();
        break;
    case 1:
        RestartDialogOpen = 1;
        DialogYes = 0;
        break;
    case 2:
        StoreScreen(true);
        break;
    case 3:
        StoreScreen(false);
        break;
    case 4:
        PauseMenuItem = 0;
        PauseMenuLevel = 2;
        PauseMenuCount = 4;
        break;
    case 5:
        QuitDialogOpen = 1;
        DialogYes = 0;
        break;
    default:
        break;
    }
}

void PauseMenuState() {
    // Runs once per pause. A second pass would save the 0 written here over the real flag, and
    // play would resume with it, so PauseFirstOpen is set again only when the pause ends.
    if (PauseFirstOpen) {
        SavedInGameFlag = InGameFlag;
        InGameFlag = 0;
        PauseFirstOpen = 0;
    }
    PauseFrame();
    // A card error takes the screen before any dialog or menu input. PausedBy is still 1 or 2, so
    // closing the message leads back to this menu.
    if (CardErrorFlag || SysMessageNumber >= 4) {
        SaveErrorMessage();
        return;
    }
    if (QuitDialogOpen) {
        if (Pressed(BTN_CONFIRM)) {
            QuitDialogOpen = 0;
            if (DialogYes == 1) {
                // The garden, stage 90, leaves by its hooks: unless hook 6 returns 4, state 29
                // runs until end code 1. Otherwise hook 8 is called and state 12 restarts the
                // garden. A missing hook 6 also takes the restart.
                if (StageNumber == 90) {
                    if (GardenHooks[6] && GardenHooks[6](0) != 4) {
                        StageLoopState = 29;
                    } else {
                        if (GardenHooks[8]) GardenHooks[8](5);
                        StageLoopState = 12;
                        PlayStop();
                        PauseFirstOpen = 1;
                    }
                } else {
                    // StageStop comes before the StageLeave that state 21 makes in the next frame.
                    // The same order holds wherever a running stage is left.
                    StageStop();
                    FadeBlack();
                    BackColourSet(0, 0, 0);
                    StageNumber = 0;
                    NextStageNumber = 0;
                    StageLoopState = 21;
                }
                SoundOff();
            }
        } else if (Pressed(BTN_CANCEL)) {
            QuitDialogOpen = 0;
        }
        return;
    }
    if (RestartDialogOpen) {
        if (Pressed(BTN_CONFIRM)) {
            RestartDialogOpen = 0;
            if (DialogYes == 1) {
                if (StageNumber == 16 || StageNumber == 41) {
                    BackColourSet(0, 0, 0);
                    StageLoopState = 13;
                } else if (IsChainStage(StageNumber)) {
                    ToChainEnd();
                } else {
                    StageLoopState = 13;
                }
                PlayStop();
                SoundOff();
                InGameFlag = SavedInGameFlag;
                PauseFirstOpen = 1;
            }
        } else if (Pressed(BTN_CANCEL)) {
            RestartDialogOpen = 0;
        }
        return;
    }
    // START has to come before the confirm test, whose mask contains it. That way 0x8 resumes and
    // only 0x4 chooses the entry under the cursor.
    if (Pressed(BTN_START)) {
        PauseResume();
    } else if (Pressed(BTN_CONFIRM)) {
        PauseChoose();
    } else if (PauseMenuLevel == 2 && Pressed(BTN_CANCEL)) {
        Se(SE_MENU_TAKE);
        PauseMenuItem = 0;
        PauseMenuLevel = 1;
        PauseMenuCount = PauseCountFor();
    }
}

// Not a plain query: when the slot answers with status 0 it is also reset, and a failing reset
// makes it unusable. SaveConfirmState calls this each frame while a slot is chosen.
bool SlotUsable() {
    if (SaveSlot < 0) return false;
    CardSlotInfo info{};
    if (CardSlotQuery(&info, SaveSlot) != 0 || info.status != 0) return false;
    return CardSlotReset(SaveSlot) == 0;
}

bool SaveClosePressed() {
    return (PortPress(0) & BTN_SAVE_CLOSE) != 0;
}

// The message's countdown: when it runs out the error (or else the finished save) is forgotten and
// the message closes.
void MessageCountdown() {
    // The value before the decrement is tested, so a countdown of 300 closes the message in its
    // 300th frame. A countdown already at 0 closes it at once.
    const s16 left = MsgBoxCountdown;
    if (MsgBoxCountdown >= 1) MsgBoxCountdown--;
    if (left <= 1) {
        if (CardErrorFlag) {
            CardErrorFlag = 0;
        } else {
            CardBusy = 0;
        }
        SysMessageNumber = 0;
        SaveMessageClose();
    }
}

void SaveBusyState() {
    DrawFrame();
    MsgBoxDraw();
    MessageCountdown();
}

void SaveRunningState() {
    DrawFrame();
    MsgBoxDraw();
    if (CardErrorFlag || SysMessageNumber >= 4) {
        SaveConfirmMessage();
    } else if ((s8)CardBusy < 0) {
        SaveBusyMessage();
    } else if (CardBusy == 0) {
        SaveMessageClose();
    }
}

void SaveConfirmState() {
    DrawFrame();
    MsgBoxDraw();
    // -1 and -2 are no slots that could be saved to, so the trouble is dropped and the message
    // closes without a button.
    if (SaveSlot == -2 || SaveSlot == -1) {
        SysMessageNumber = 0;
        CardErrorFlag = 0;
        SaveMessageClose();
        return;
    }
    const bool usable = SlotUsable();
    if (CardErrorFlag || !usable) {
        if (SaveClosePressed()) {
            SaveMessageClose();
            CardErrorFlag = 0;
            SysMessageNumber = 0;
            SaveSlot = -2;
        }
    } else if (SysMessageNumber < 4) {
        SaveMessageClose();
    } else {
        // The slot answers again, so the save is started anew, by the garden's own hook on stage
        // 90. State 23 then follows CardBusy until it reaches 0 or trouble returns.
        SysMessageNumber = 0;
        if (StageNumber == 90) {
            if (GardenHooks[7]) GardenHooks[7](0);
        } else {
            SaveImageBuild();
        }
        StageLoopState = 23;
    }
}

// States 25, 26 (and 31, 32 before play on stage 90).
void SaveErrorState(bool beforePlay) {
    if (beforePlay) {
        MessageOnlyFrame();
    } else {
        DrawFrame();
        MsgBoxDraw();
    }
    const s16 state = StageLoopState;
    if (SaveClosePressed()) {
        CardErrorFlag = 0;
        SysMessageNumber = 0;
        SaveMessageClose();
        SaveSlot = -2;
        // Must follow SaveMessageClose, which sets state 16 or 17. Before play the name card has
        // to go on in state 1.
        if (beforePlay) StageLoopState = 1;
        return;
    }
    CardSlotInfo info{};
    if (SaveSlot < 0 || CardSlotQuery(&info, SaveSlot) != 0 || info.status != 0) {
        CardErrorFlag = 1;
        SysMessageNumber = 5;
        SaveErrorMessage();
        // SaveErrorMessage has just written 25 or 26, the in-play states. Putting the old value
        // back keeps 31 or 32, which draw without a stage.
        if (beforePlay) StageLoopState = state;
    } else if (CardSlotReset(SaveSlot) == 0) {
        SysMessageNumber = 0;
        CardErrorFlag = 0;
        SaveMessageClose();
        if (beforePlay) StageLoopState = 1;
    }
}

void NameCardState() {
    if (StageNumber == 90 && CardErrorFlag) {
        SaveErrorMessage();
        // SaveErrorMessage picks between 25 and 26, and this maps them to their before-play
        // counterparts.
        StageLoopState = StageLoopState == 25 ? 31 : 32;
        PauseSound();
        PausedBy = 3;
        PadReadBasic();
        return;
    }
    PadReadBasic();
    TaskRunLevels();
    ScreenFadeDraw();
    TaskDrawScreen();
    if (StageEndCode == 6) {
        BackBufferCapture();
        // Code 6 ends the name card. It is cleared because PlayState treats any nonzero code as
        // the end of the stage and would no longer reach its pause check.
        StageEndCode = 0;
        StageLoopState = 2;
    }
    LoadingTipsShow = 0;
}

// The stage did not load: the session ends back to the menus.
void LoadFailed() {
    GameLogWarn("stage: stage %d cannot be played; the session ends", (int)StageNumber);
    StageLoopState = 21;
}

void LoadState() {
    // The attempt counter of the stage's record: stages 33 to 38 share stage 34's, stage 70
    // (counted in two-player play too) has two by its character.
    if (Mission < 5 && (StageNumber == 70 || (!TwoPlayerMode && StageNumber >= 0 && StageNumber < 60)))
        if (const s32 record = StageRecordIndex(StageNumber); record >= 0)
            SaveImageBuf.stages[record].attempts[Mission]++;
    PadInputOn = 0;
    // The stage's first steps run before its first full controller read: they see no input the
    // last session (or its CPU opponent) left in the records.
    PadPlayerRecordsIdle();
    // Demos and two-player sessions, except with BattleKind 1, skip the name card. State 3 does
    // its own StageLoad, so this returns before the one below.
    if (DemoKind != 0 || (TwoPlayerMode && BattleKind != 1)) {
        StageLoopState = 3;
        return;
    }
    if (!StageLoad()) {
        LoadFailed();
        return;
    }
    if (StageNameShow()) {
        FadeBlack();
        ScreenFadeDraw();
        MiniEventActive = 0;
        StageLoopState = 1;
    } else {
        StageLoopState = 2;
    }
}

void FadeInState() {
    LoadingTipsShow = 0;
    if (StoryStageListed()) {
        //! an event whose files are missing would leave the mini-event flag set for good,
        //! stopping the clock and the enemies: the flag follows a real start only
        if (StoryMiniEventStart()) MiniEventActive = 1;
    }
    const s32 done = ScreenFadeIn();
    // Play already runs under the fade. Input and the clock are released after the last faded
    // frame, in time for state 16.
    PlayFrame();
    if (done) {
        LandDrawOn = 1;
        ClockStopped = 0;
        PadInputOn = 1;
        PlayEnded = 0;
        ScreenFadeClear();
        StageLoopState = 16;
    }
}

bool FadeOutStep(bool towardWhite) {
    return towardWhite ? FadeToWhite() != 0 : ScreenFadeOut() != 0;
}

s32 NextStageState() {
    // Read before StageLeave, and StageNumber changes only after it, so that the cleanup still
    // sees the stage being left.
    const u8 chained = StoryChain;
    StageLeave();
    StageNumber = NextStageNumber;
    const s16 n = StageNumber;
    // A chain stage, or stage 36 reached with the chain intact, takes the rings, score and
    // checkpoint time along and loads through state 3, without a name card. Stage 36 reached with
    // StoryChain at 0 starts from zero. A lost stage takes neither path and loads normally through
    // state 0.
    if (StageLost != 1 && (IsChainStage(n) || (n == 36 && chained == 1))) {
        StoryChain = 1;
        CheckpointTimeSave();
        SavedRings = Rings[0];
        SavedScore = Score;
        RingTotalBase = RingTotal;
        StageLoopState = 3;
    } else if (StageLost != 1 && n == 36) {
        CheckpointTimeClear();
        StageChainObjectsClear();
        SavedRings = 0;
        SavedScore = 0;
        RingTotalBase = 0;
        StoryChain = 1;
        StageLoopState = 3;
    } else {
        StageLoopState = 0;
    }
    return 1;
}

// The cleanup is chosen by the state that ran in this frame, not by the one it set for the next.
// State 33 then waits and ends the session with -2. A new state number that runs with a stage
// started must be added to the ranges below.
void ResetCheck(s16 state) {
    if (!ResetIfRequested()) return;
    std::memset(&KzBackColour, 0, sizeof(KzBackColour));
    TwoPlayerMode = 0;
    //! A reset during the how-to-play pages (45-47) stops and leaves the stage like one during
    //! the other pause pages, so that the stage's free runs.
    const bool inPlay = (state >= 5 && state <= 18) || (state >= 22 && state <= 27) || state == 29 ||
                        (state >= 35 && state <= 50);
    if (inPlay) {
        StageStop();
        StageLeave();
    } else if (state >= 19 && state <= 21) {
        StageLeave();
    }
    StageLoopState = 33;
    StageEndCode = 0;
    NextStageNumber = 0;
    StoryChain = 0;
    GardenVisitPending = 0;
    ObjectLevelsHidden = 0;
    ResetWaitFrames = 10;
    MusicStop();
    VoiceStopAll();
}
} // namespace

// Copies the text with each %s replaced by the slot letter, or by nothing for a slot other than 0
// and 1. One byte is kept for the terminator: "X%sY" for slot 0 gives "XAY" with a capacity of 4
// and "XA" with 3. An unknown text leaves an empty string.
void CardMessageText(s32 id, s32 slot, char* out, u32 capacity) {
    if (!out || capacity == 0) return;
    out[0] = '\0';
    const char* text = TextMcwarnGet(id);
    if (!text) return;
    const char* letter = slot == 0 ? "A" : slot == 1 ? "B" : "";
    u32 at = 0;
    for (const char* p = text; *p && at + 1 < capacity;) {
        if (p[0] == '%' && p[1] == 's') {
            for (const char* l = letter; *l && at + 1 < capacity; l++)
                out[at++] = *l;
            p += 2;
            continue;
        }
        out[at++] = *p++;
    }
    out[at] = '\0';
}

void SaveBusyMessage() {
    StageLoopState = 22;
    PauseMenuItem = 0;
    if (PausedBy == 0) {
        Se(SE_MENU_TAKE);
        SoundPauseAll();
        VibStopAll();
        PausedBy = 3;
    }
    MsgBoxCountdown = 300;
    // 255 and 254 have texts of their own. Slot -1 makes a %s in the text vanish.
    MsgBoxSetCardText(CardBusy == 255 ? 6 : CardBusy == 254 ? 7 : 4, -1);
}

void SaveConfirmMessage() {
    Se(SE_MENU_TAKE);
    PauseMenuItem = 0;
    StageLoopState = 24;
    SoundPauseAll();
    VibStopAll();
    if (PausedBy == 0) PausedBy = 3;
    MsgBoxCountdown = 300;
    if (SysMessageNumber == 7) {
        MsgBoxSetCardText(4, -1);
    } else {
        MsgBoxSetCardText(3, SaveSlot);
    }
}

void SaveErrorMessage() {
    MsgBoxCountdown = 300;
    if (SysMessageNumber == 7) {
        MsgBoxSetCardText(4, -1);
        StageLoopState = 25;
    } else {
        MsgBoxSetCardText(3, SaveSlot);
        StageLoopState = 26;
    }
}

void SaveMessageClose() {
    MsgBoxSetCardText(3, SaveSlot);
    Se(SE_MENU_TAKE);
    // A message opened from the pause menu goes back to it with the sound still paused. One that
    // interrupted play returns to play and clears PausedBy.
    if (PausedBy == 1 || PausedBy == 2) {
        StageLoopState = 17;
    } else {
        StageLoopState = 16;
        PausedBy = 0;
        if (PauseMenuItem == 0) SoundResumeAll();
    }
}

// Returns 0 while the session goes on, 1 when it has moved to another stage, -1 when it ends and
// -2 when a reset ended it.
s32 StageFrameLoop() {
    s16 state = StageLoopState;
    // These numbers and those out of range run as state 19, which leaves the stage for
    // NextStageNumber.
    if (state > 50 || state < 0 || state == 4 || state == 6 || state == 27 || state == 28 || state == 34) {
        StageLoopState = 19;
        state = 19;
    }
    switch (state) {
    case 0:
        LoadState();
        break;
    case 1:
        NameCardState();
        break;
    case 2:
        StageInit();
        StageStart();
        FadeBlack();
        PadReadBasic();
        TaskRunLevels();
        CapturedFrameDraw(255);
        StageLoopState = 7;
        break;
    case 3:
        PadInputOn = 0;
        FadeBlack();
        if (!StageLoad()) {
            LoadFailed();
            break;
        }
        StageInit();
        StageStart();
        LoadingTipsShow = 0;
        StageLoopState = 7;
        break;
    case 5:
        PadInputOn = 0;
        FadeBlack();
        StageStart();
        if (StageNumber == 63) BackColourRestore();
        StageLoopState = 7;
        break;
    case 7:
        FadeInState();
        break;
    case 8: {
        // A garden visit fades to white, except from stages 35 to 38 that were not lost. With a
        // visit pending, stage 36 fades to black if StageLost is 0 and to white if it is 1.
        const bool white = GardenVisitPending && !(StageLost != 1 && StageNumber >= 35 && StageNumber <= 38);
        if (!FadeOutStep(white)) {
            PlayFrame();
        } else {
            StageStop();
            StageEndCode = 0;
            StageLoopState = 19;
        }
        break;
    }
    // PlayFrame runs only while the fade is unfinished. The frame that completes it prepares the
    // restart instead, so no play step sees the half-reset stage.
    case 9:
        if (!ScreenFadeOut()) {
            PlayFrame();
        } else {
            StageRetryCount++;
            RestartPrep();
            FadeBlack();
            StageLoopState = 5;
        }
        break;
    case 11: {
        const bool white = GardenVisitPending && !(StageNumber >= 35 && StageNumber <= 38);
        if (!FadeOutStep(white)) {
            PlayFrame();
        } else {
            RestartOrNext();
        }
        break;
    }
    case 12:
        LoadingRedraw = 1;
        if (!ScreenFadeOut()) {
            HoldFrame();
        } else {
            RestartBackColour();
            RestartPrep();
            StageLoopState = 5;
        }
        break;
    case 13:
        if (!ScreenFadeOut()) {
            HoldFrame();
        } else {
            // The canyon stages clear to the blue their inits set (50, 50, 170): the pause menu's
            // restart blackened it, and green here turned their sky green for the rest of the play.
            RestartBackColour();
            if (StageNumber == 16 || StageNumber == 41) BackColourSet(50, 50, 170);
            StageRetryCount++;
            if (PlayerTaskTbl[0] && PlayerWorkTbl[0]) PlayerWorkTbl[0]->status |= PLWS_MISSED;
            RestartPrep();
            LandGravityReset();
            StageRestartAtCheckpoint();
            StageStart();
            FadeBlack();
            StageLoopState = 7;
        }
        break;
    case 14:
        if (!ScreenFadeOut()) {
            PlayFrame();
        } else {
            StageStop();
            StageEndCode = 0;
            // StageNumber still names the recorded stage here; state 21 leaves the stage in the
            // next frame.
            if (DemoKind == 2) DemoWriteStage(StageNumber);
            StageLoopState = 21;
        }
        break;
    case 15:
        if (!FadeToWhite()) {
            PlayFrame();
        } else {
            RestartKeepProgress();
        }
        break;
    case 16:
        PlayState();
        break;
    case 17:
        PauseMenuState();
        break;
    case 19:
        return NextStageState();
    case 20:
    case 21:
        StageLeave();
        StageLoopState = 0;
        return -1;
    case 22:
        SaveBusyState();
        break;
    case 23:
        SaveRunningState();
        break;
    case 24:
        SaveConfirmState();
        break;
    case 25:
    case 26:
        SaveErrorState(false);
        break;
    case 29:
        LoadingRedraw = 0;
        LoadingIconReady = 1;
        if (CardIndicatorTask && CardIndicatorTask->exec) CardIndicatorTask->exec(CardIndicatorTask);
        if (GardenHooks[9]) GardenHooks[9](0);
        DrawFrame();
        // Captures only the first drawn frame of this state. The end branch below sets the flag
        // again for the next visit.
        if (CapturePending == 1) {
            BackBufferCapture();
            CapturePending = 0;
        }
        LoadingRedraw = 1;
        if (StageEndCode == 1) {
            NextStageChoose();
            CapturePending = 1;
            StageStop();
            FadeBlack();
            // Set after NextStageChoose, so the session ends through state 21 whatever the choice
            // did to the state.
            StageLoopState = 21;
            StoryAdvance();
        }
        break;
    case 30:
        MessageOnlyFrame();
        MessageCountdown();
        StageLoopState = 1;
        break;
    case 31:
    case 32:
        SaveErrorState(true);
        break;
    case 33:
        // From 10, ten frames return here for the values 10 down to 1. The eleventh finds 0 and
        // wraps the unsigned counter, which is why it is cleared below.
        if (ResetWaitFrames-- >= 1) return 0;
        ResetWaitFrames = 0;
        StageLoopState = 0;
        return -2;
    case 35:
        PauseOptionsOpen();
        StageLoopState = 36;
        break;
    case 36:
        PauseOptionsDraw();
        PauseOptionsStep();
        break;
    case 37:
        PauseOptionsClose(0x11);
        StageLoopState = 17;
        break;
    case 38:
        PortScreenFlag = 1;
        if (QELLB* lb = QELLB::Instance()) {
            if (lb->RunScreen() == 1) {
                StreamPlayerStop(1);
                StreamPlayerDestroy(1);
                PortScreenFlag = 0;
                StageLoopState = 17;
            }
            // The manager's own step once more while its screen runs (the frame's store steps
            // take one too).
            LeaderboardSync(lb);
        } else {
            PortScreenFlag = 0;
            StageLoopState = 17;
        }
        break;
    case 39:
        PortPageOpen(PORT_PAGE_STAFF_ROLL);
        MusicStreamCreate("advsng_1.adx", 1);
        StreamPlayerStart(1);
        StageLoopState = 40;
        break;
    case 40:
        if (PortPageStep(PORT_PAGE_STAFF_ROLL)) StageLoopState = 41;
        break;
    case 41:
        PortPageClose(PORT_PAGE_STAFF_ROLL);
        StreamPlayerStop(1);
        StreamPlayerDestroy(1);
        StageLoopState = 17;
        break;
    // Each page uses three consecutive states for open, step and close: 42-44 for the control map
    // and 45-47 for how to play. The state + 1 steps depend on that numbering.
    case 42:
    case 45:
        PortScreenFlag = 1;
        PortPageOpen(state == 42 ? PORT_PAGE_CONTROL_MAP : PORT_PAGE_HOW_TO_PLAY);
        StageLoopState = (s16)(state + 1);
        break;
    case 43:
    case 46:
        PadReadAll();
        if (PortPageStep(state == 43 ? PORT_PAGE_CONTROL_MAP : PORT_PAGE_HOW_TO_PLAY))
            StageLoopState = (s16)(state + 1);
        break;
    case 44:
    case 47:
        PortPageClose(state == 44 ? PORT_PAGE_CONTROL_MAP : PORT_PAGE_HOW_TO_PLAY);
        PortScreenFlag = 0;
        StageLoopState = 17;
        break;
    default:
        break;
    }
    ResetCheck(state);
    return 0;
}
