// Play session start and end (see stage_session.h).
#include "src/stage_session.h"

#include <cstring>

#include "engine/vertex_batch.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzsprite.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/demo.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/pause_menu.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/play_counters.h"
#include "src/random.h"
#include "src/score.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/task_disp.h"

s32 InGameFlag = 0;
s32 PauseFirstOpen = 1;
u8 SplitScreen = 0;
s16 RoundStages[3] = {-1, -1, -1};
MsgCanvas* MsgBoxCanvas = nullptr;
MsgCanvas* PauseTexts[14];
Task* BonusPopupTask = nullptr;
s32 SecondPadActive = 0;
s32 SavedScore = 0;
s32 RingTotalBase = 0;

namespace {
// Set from a session's start to its end (the pause menu clears InGameFlag while it is open).
bool g_sessionOpen = false;

const char* const kSessionFile = "..\\..\\src\\main_gc.c";

bool IsWalker(u8 character) {
    return character == 6 || character == 7;
}

// Frees a canvas with its texture list. The pause texts draw their pixels in the shared file
// work buffer, which is not theirs to free; the message box owns its pixels.
void CanvasFree(MsgCanvas*& canvas) {
    if (!canvas) return;
    u32* ownPixels = reinterpret_cast<u8*>(canvas->pixels) == FileWorkBuffer ? nullptr : canvas->pixels;
    MsgCanvasFree(canvas);
    if (ownPixels) MemFreeG(ownPixels, kSessionFile, 3011);
    canvas = nullptr;
}

void BonusPopupDestroy(Task* task) {
    AnimalStripEnd(task);
    BonusPopupTask = nullptr;
}
} // namespace

void MsgBoxFree() {
    CanvasFree(MsgBoxCanvas);
}

void MsgBoxBuild(const char* text) {
    MsgBoxFree();
    MsgCanvas* c = static_cast<MsgCanvas*>(MemCallocG(1, sizeof(MsgCanvas), kSessionFile, 3001));
    if (!c) return;
    MsgCanvasSetText(c, text ? text : "", TextLanguage);
    // The colours after the text: building the text resets the canvas.
    c->scaleX = c->scaleY = 1.0f;
    c->textColour = MSG_BOX_TEXT_COLOUR;
    c->shadowColour = MSG_BOX_SHADOW_COLOUR;
    c->panelColour = MSG_BOX_PANEL_COLOUR;
    MsgCanvasCentreOn(c, 320, 240);
    MsgBoxCanvas = c;
}

s32 StageSessionStart() {
    g_sessionOpen = true;
    InGameFlag = 1;
    PauseFirstOpen = 1;
    KzSpriteAltPixelPath = 0; // stage 11 switches sprites to the other blend preset
    StageLoopState = 3;
    StageEndCode = 0;
    RestartKeep = 0;
    if (!StoryChain) {
        StageLoopState = 0;
        TimeMinutes = TimeSeconds = TimeFrames = 0;
        if (HudRecord) HudRecord->minutes = HudRecord->seconds = HudRecord->frames = 0;
        SavedRings = 0;
        SavedScore = 0;
        // The ring total a chain carried over ends with the chain: a fresh session counts its
        // placed rings from 0.
        RingTotalBase = 0;
    }
    // The stages a two-player match's rounds were played on are the match's: each round is a
    // session of its own, and the next round is chosen among the stages not played yet.
    if (!TwoPlayerMode || (RoundWins[0] == 0 && RoundWins[1] == 0))
        RoundStages[0] = RoundStages[1] = RoundStages[2] = -1;
    LandGravityReset();

    if (TwoPlayerMode) {
        Mission = 0;
        SplitScreen = 1;
        if (IsWalker(Player1Char) && IsWalker(Player2Char) && BattleKind != 1 && BattleKind != 4) {
            if (StageNumber != 71) SplitScreen = 0;
        }
    } else {
        SplitScreen = 0;
        const s16 n = StageNumber;
        if ((n > 60 && n != 70) || n == 19 || n == 20 || n == 29 || n == 33 || n == 42) Mission = 0;
    }
    for (Task*& head : TaskLevelHeads)
        head = nullptr;

    TextFilesLoad();
    char text[256];
    CardMessageText(3, SaveSlot, text, sizeof(text));
    MsgBoxBuild(text);
    PauseMenuSetup();
    DemoPressStartLoad();
    if (DemoKind != 0) GameRandomSeed(GAME_RANDOM_RESEED);

    if (StageNumber == 90) {
        SplitScreen = 1;
        CameraCreate(2);
        CameraFilesLoad();
        SplitDrawSingle = 1;
    } else {
        CameraCreate(SplitScreen ? 2 : 1);
    }
    if (StageNumber != 70 && StageNumber != 71) {
        PlayerTablesReset();
        PlayersCreate();
    }
    LandBuffersAlloc();

    AdxTaskCreate();
    SoundPaused = 0;
    VoiceResumeAll();
    SeEffectsResume();

    BonusPopupTask = AnimalStripCreate();
    if (BonusPopupTask) BonusPopupTask->dest = BonusPopupDestroy;
    SysMessageNumber = 0;
    CardBusy = 0;
    CardErrorFlag = 0;
    if (!CardIndicatorTask) {
        CardIndicatorTask = TaskNewLinked(0, CardIndicatorExec, "CardIndicatorExec");
        if (CardIndicatorTask) CardIndicatorTask->dest = CardIndicatorDestructor;
    }
    return 1;
}

s32 StageSessionEnd() {
    VertexCacheClear();
    SecondPadActive = 0;
    TaskReleaseAll();
    BonusPopupTask = nullptr;
    CameraRelease();
    PlayerTablesFree();
    LandBuffersFree();
    DemoPressStartRelease();
    HudLifeIconsRelease();
    MsgBoxFree();
    for (MsgCanvas*& c : PauseTexts)
        CanvasFree(c);
    PauseMenuRelease();
    CardRelease();
    StageLost = 0;
    StageCleared = 0;
    ObjectLevelsHidden = 0;
    // The garden's session and a pose cut short by the session's end leave the single-screen
    // draw set: the next two-screen session (a kart race has no start poses to clear it) would
    // draw only its first screen.
    SplitDrawSingle = 0;
    InGameFlag = 0;
    g_sessionOpen = false;
    return 1;
}

bool StageSessionOpen() {
    return g_sessionOpen;
}
