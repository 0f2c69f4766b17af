// Stage load, start and the play frame (see stage_play.h). A logic step reads the controllers,
// runs the task levels 0-5, the collision pass, the land working-set update and the game clock,
// in that order; the frame is drawn once after its steps.
#include "src/stage_play.h"

#include "src/playersub.h"

#include <cstring>

#include "engine/vertex_batch.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/o_messenger.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/pause_menu.h"
#include "src/player_hunt.h"
#include "src/player_start.h"
#include "src/playersub.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_clear.h"
#include "src/demo.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/vibration.h"

s32 LogicSteps = 1;
s32 LogicStepIndex = 0;
u8 StepCycle = 0;
s8 FrozenPlayer = 0;
u8 RestartKeep = 0;
s16 Game2PCountdown = 0;
u8 PlayOverlayFlag = 1;
u8 GameHoldFlag = 0;
// The start picture's list names the archive's one texture: a list without entries would take
// nothing of the archive and the picture would be drawn untextured.
static KZS_TEXTURE_NAME Game2PPictureNames[1] = {{"moji2p_big", 0, nullptr}};
KZS_TEXTURE_LIST Game2PPicture = {Game2PPictureNames, 1};
s32 VideoMode = 0;
s16 LoadedStageNumber = 0;
s32 DebugRingToggle = 0;
s32 DebugToggleB = 0;
s32 DebugUnlockAll = 0;
u8 StageCleared = 0;
u8 StageLost = 0;
u8 FogOverrideFlagA = 0;
u8 FogOverrideFlagB = 0;
u8 PemuKeyTaken = 0;
u8 PlayEnded = 1;
u8 InPlayFlag = 1;
u8 ClockStopped = 1;
u8 TestStageAllowed = 0;

namespace {
u8 g_demoEnded = 0;       // the running demo has ended
u8 g_checkpointsKept = 0; // the running restart returns the players to their check points
// The further per-frame step counters StageStart sets to 1.
s32 g_stepCounters[3];
// Button words of the debug keys and the pause.
enum : u32 {
    PAD_START = 0x8,
    PAD_CONFIRM = 0x4,
    PAD_DEBUG_A = 0x20000,
    PAD_DEBUG_B = 0x10000,
    PAD_X = 0x200,
    PAD_Y = 0x400,
};

bool TwoPlayer() {
    return TwoPlayerMode != 0;
}

bool NewPress(const KZS_PAD* pad, u32 bits) {
    return pad && (pad->press & bits) != 0;
}
bool Held(const KZS_PAD* pad, u32 bits) {
    return pad && (pad->on & bits) == bits;
}

u16 PlayerStatus(s32 player) {
    const PlayerWork* w = PlayerWorkTbl[player];
    return w ? w->status : 0;
}

// The demo ends on a start press of controller 1, a start press in player 0's input record or a
// missed player 0 or 1.
bool DemoEndTest() {
    return NewPress(PortPad[0], PAD_START) || (PlayerPad[0].press & PAD_START) != 0 ||
           (PlayerStatus(0) & PLWS_MISSED) != 0 || (PlayerStatus(1) & PLWS_MISSED) != 0;
}

void StepRule() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    if (VideoMode == 2) {
        StepCycle++;
        if (StepCycle >= 5) {
            if (StepCycle == 5) LogicSteps = 2;
            StepCycle = 0;
        }
    }
}

void DebugKeys() {
    if (InGameDebug != 1) return;
    const KZS_PAD* pad = PortPad[0];
    if (Held(pad, PAD_DEBUG_A)) {
        if (NewPress(pad, PAD_CONFIRM)) DebugRingToggle ^= 1;
        if (NewPress(pad, PAD_Y)) DebugUnlockAll ^= 1;
        if (NewPress(pad, PAD_X)) DebugToggleB ^= 1;
    }
    if (Held(pad, PAD_DEBUG_B) && NewPress(pad, PAD_X)) StageEndCode = 1;
}

void Game2PRelease() {
    if (Game2PCountdown > 0) kzReleaseTextureList(&Game2PPicture);
    Game2PCountdown = 0;
}

void FadeBlack() {
    ScreenFadeColor = 0xFF000000u;
    ScreenFadeAlpha = 255;
}
} // namespace

void FrameDraw() {
    if (SplitScreen) {
        TaskDrawSplitScreens();
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    } else {
        TaskDrawScreen();
        if (kzMatrixStack.current && kzMatrixStack.current > kzMatrixStack.base) kzPopMatrix();
    }
}

s32 StageLoad() {
    StageRetryCount = 0;
    //! Stage 0 is the test stage: only a direct start of it loads it; otherwise 0 and 1 mean the
    //! garden.
    if (StageNumber != 0) TestStageAllowed = 0;
    if (StageNumber < 2 && !(StageNumber == 0 && TestStageAllowed)) StageNumber = 90;
    LoadedStageNumber = StageNumber;
    // The stage starts without fog: colour bytes cleared and a lock the last stage left set
    // (a stage locks the fog while its own display sets it) released.
    u8* fogColour = reinterpret_cast<u8*>(&KzFogColour);
    fogColour[0] = fogColour[1] = fogColour[2] = 0;
    KzFogLock = 0;
    LandDebugView = 0;
    // A space stage's low gravity for flying pieces is its own: the next stage starts from the
    // defaults (its init sets its own).
    CrashPieceParamsReset();
    const u8 before = Player1Char;
    if (StageNumber == 90) {
        if (Player1Char == 7) Player1Char = 3;
        if (Player1Char == 6) Player1Char = 2;
    } else if ((StageNumber >= 3 && StageNumber <= 60) || StageNumber == 70) {
        if (Player1Char == 3) Player1Char = 7;
        if (Player1Char == 2) Player1Char = 6;
    }
    if (before != Player1Char && PlayerTaskTbl[0]) {
        TaskRelease(PlayerTaskTbl[0]);
        PlayersCreate();
    }
    // The stage light tables start empty: a stage without a light file of its own (or with a
    // short one) keeps none of the previous stage's records.
    std::memset(StageLightRecords, 0, sizeof(StageLightRecords));
    StageLightEntriesClear();
    SeCharBankLoad();
    EnemyKindCountsClear(); // the enemy kind counters start afresh with each stage
    if (!StageModuleStart()) {
        GameLogWarn("stage: the module of stage %d did not start", (int)StageNumber);
        return 0;
    }
    if (StageLoadedHook) StageLoadedHook();
    return 1;
}

void StageInit() {
    //! A module that did not start leaves CurrentMode as the previous module had it: its init
    //! must not run again.
    if (!ModuleRunning) return;
    if (CurrentMode && CurrentMode->init) CurrentMode->init();
    StageRestartInit();
    MinimalModelsLoad();
}

void StageStart() {
    for (s32& c : g_stepCounters)
        c = 1;
    LogicSteps = 1;
    LogicStepIndex = 0;
    PlayStartFlags();
    RivalEventFlags[1] = RivalEventFlags[2] = 0;
    if (ModuleRunning && CurrentMode && CurrentMode->kind == 0) {
        if (Task* t = TaskNewLinked(2, ModeExecTask(CurrentMode), "pfo->exec.subprgmanager")) {
            t->data1 = TaskData1New();
            if (!t->data1) TaskRelease(t);
        }
    }
    LandPolyCacheInit();
    ColliSystemReset();
    SetStatusStageReset();
    MusicStart();
    CountdownTimersStart();
    if (TwoPlayer()) {
        PoseEffect2PStartManCreate();
        Game2PRelease();
        Game2PCountdown = 120;
        TexArchiveLoad("GAME2PTEX", &Game2PPicture);
    }
}

void (*StageLoadedHook)() = nullptr;
void (*ItemGetHook)(s32, s32) = nullptr;
void (*StageDigHookA)(const KZS_VECTOR*, f32) = nullptr;
void (*StageDigHookB)(const KZS_VECTOR*) = nullptr;
void (*StageHitHook)(const KZS_VECTOR*, f32, s32, f32) = nullptr;
void (*StageParticleHook)(const KZS_VECTOR*, const KZS_VECTOR*, f32) = nullptr;
const GlideArea* GlideAreaList = nullptr;

void StageLeave() {
    ModuleEnd();
    MinimalModelsFree();
    //! The stage hook slots are not cleared here: each stage's free clears the defaults it put in,
    //! and a routine another module installed stays.
    GlideAreaList = nullptr;
    StoryChain = 0;
    for (GardenHook& h : GardenHooks)
        h = nullptr;
    HuntStageHooksClear();
    // The land queries' polygon cache is keyed by the left stage's land objects, whose addresses
    // the next stage's data may reuse.
    LandPolyCacheInit();
    // The cached vertex batches are keyed by the left stage's model addresses, which the next
    // stage's data may reuse.
    VertexCacheClear();
}

void StageStop() {
    ColliFrameRun();
    LandPolyCacheUpdate();
    TaskReleaseStageLevels();
    ColliFrameRun();
    LandPolyCacheUpdate();
    VibStopAll();
    SeStopAll();
    SoundPaused = 0;
    VoiceStopAll();
    MusicStop();
    StreamPlayerRelease(1);
    Game2PRelease();
}

void PlayStop() {
    StageEndCode = 0;
    ClockStopped = 1;
    PadInputOn = 0;
    PlayEnded = 1;
}

void PlayStartFlags() {
    PlayEnded = 1;
    PausedBy = 0;
    StageCleared = 0;
    StageLost = 0;
    // A restart that keeps the player's progress keeps the Pemu key too: the boxes keep their
    // opened state through it and the garden visit the key earned stays pending.
    if (!RestartKeep) PemuKeyTaken = 0;
    ObjectLevelsHidden = 0;
    FrozenPlayer = 0;
    g_demoEnded = 0;
    PlayerPadOn[0] = 1;
    if (TwoPlayer()) PlayerPadOn[1] = 1;
    StepCycle = 0;
    EnemyKindCountsClear();
    StageObjFlagsClear();
    MessengerEventsClear();
    SetRingTotal();
    if (HuntManager) {
        if (Mission == 3)
            HuntManager->restartRequest = 1;
        else
            HuntManager->resumeRequest = 1;
    }
}

void RestartReset() {
    if (!RestartKeep) {
        TimeRestore();
        RingsRestore();
        Score = SavedScore;
        if (HudRecord) HudRecord->score = Score;
    }
    ClockStopped = 1;
    if (RestartKeep) {
        SetStatusRestartKeep();
    } else {
        SetStatusRestartAll();
    }
    StageLightStateReset();
    EnemyKindCountsClear();
    StageObjFlagsClear();
    // A restart at the check point keeps the records that PlayersRestart then places the players
    // by; every other restart (and the stage's first start) begins at the stage's start.
    if (!g_checkpointsKept) {
        CheckpointClear(0);
        CheckpointClear(1);
    }
    LandGravityReset();
    if (!RestartKeep && (StageNumber == 36 || StageNumber < 34 || StageNumber > 38)) GardenVisitPending = 0;
    SplitDrawSingle = 0;
    // A full restart chooses every hunt piece anew (the next exec reads the request).
    if (!RestartKeep && HuntManager) HuntManager->restartRequest = 1;
}

void StageRestartInit() {
    RestartReset();
    PlayEnded = 1;
    PlayersRestart();
    CameraCreate(CameraScreenCount > 0 ? CameraScreenCount : 1);
    LandPolyCacheUpdate();
}

void StageRestartAtCheckpoint() {
    g_checkpointsKept = TwoPlayerMode == 0;
    StageRestartInit();
    g_checkpointsKept = 0;
}

void RestartPrep() {
    StageStop();
    StageEndCode = 0;
    // Every restart starts under normal gravity: a player put back at the stage's start must not
    // keep the gravity a switch had turned; a check point brings back the gravity it saved.
    LandGravityReset();
    PlayersRestart();
    CameraCreate(CameraScreenCount > 0 ? CameraScreenCount : 1);
}

void RestartKeepProgress() {
    RestartKeep = 1;
    RestartPrep();
    StageLoopState = 7;
    StageRestartAtCheckpoint();
    LandPolyCacheUpdate();
    StageStart();
    MusicStart();
    RestartKeep = 0;
}

void RestartOrNext() {
    if (NextStageNumber != StageNumber) {
        StageStop();
        StageEndCode = 0;
        StageLoopState = 19;
        return;
    }
    RestartKeep = 0;
    RestartPrep();
    StageLoopState = 7;
    StageRestartInit();
    LandPolyCacheUpdate();
    StageStart();
    FadeBlack();
    MusicStart();
}

void DrawFrame() {
    PadReadAll();
    LogicStepIndex = 0;
    FrameDraw();
    HudDisplay();
}

void HoldFrame() {
    PadReadAll();
    FrameDraw();
    HudDisplay();
}

void MessageOnlyFrame() {
    PadReadAll();
    LogicStepIndex = 0;
    kzColourWritesOn();
    kzFrameReset();
    MsgBoxDraw();
}

void PlayFrameFrozenRun() {
    StepRule();
    for (s32 step = 0; step < LogicSteps; step++) {
        PadReadAll();
        TaskRunLevel(0);
        const s32 p = FrozenPlayer - 1;
        if (p >= 0 && p < PLAYER_MAX) {
            if (Task* t = PlayerTaskTbl[p]) {
                if (t->exec) t->exec(t);
            }
        }
        LandPolyCacheUpdate();
        if (DemoKind != 0 && DemoEndTest()) g_demoEnded = 1;
        LogicStepIndex++;
    }
    TaskDrawScreen();
    if (kzMatrixStack.current && kzMatrixStack.current > kzMatrixStack.base) kzPopMatrix();
    if (SplitScreen) {
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    }
    if (DemoKind != 0) DemoPressStartDraw();
    if (DemoKind != 0 && g_demoEnded) StageEndCode = 1;
}

s32 PlayFrame() {
    if (FrozenPlayer) {
        PlayFrameFrozenRun();
        return 0;
    }
    s32 result = 0;
    StepRule();
    if (!TwoPlayer() && Mission == 1 && (StageNumber < 61 || StageNumber == 70) && Rings[0] > 99 &&
        StageCleared == 0)
        StageClearByPlayer(0);
    for (s32 step = 0; step < LogicSteps; step++) {
        PadReadAll();
        for (s32 level = 0; level <= 5; level++)
            TaskRunLevel(level);
        ColliFrameRun();
        LandPolyCacheUpdate();
        GameClockTick();
        DebugKeys();
        if (PlayEnded == 0 && MiniEventActive == 0 && StageCleared == 0) {
            if (NewPress(PortPad[0], PAD_START)) {
                result = 1;
            } else if ((TwoPlayer() || SecondPadActive) && NewPress(PortPad[1], PAD_START) && result == 0) {
                result = 2;
            }
        }
        if (DemoKind != 0) {
            if (DemoEndTest()) g_demoEnded = 1;
            if (NewPress(PortPad[0], PAD_START)) LogoPassAllowed = 0;
        }
        LogicStepIndex++;
    }
    FrameDraw();
    HudDisplay();
    if (TwoPlayer() && Game2PCountdown > 0) {
        StartPictureDraw();
        Game2PCountdown--;
    }
    if (DemoKind != 0) {
        if (StageLoopState == 16) DemoPressStartDraw();
        if (g_demoEnded) {
            StageEndCode = 1;
            AnimalStripsReset();
        }
        result = 0;
    }
    SaveImagePlayFramesAdd(1);
    return result;
}
