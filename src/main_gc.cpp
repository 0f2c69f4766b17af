// Game start-up, the frame step and the game-mode machine.
#include "src/main_gc.h"

#include <cstdio>
#include <cstring>

#include "engine/deferred_free.h"
#include "engine/shader_manager.h"
#include "engine/sound_system.h"
#include "engine/stream_player_table.h"
#include "port/achievements.h"
#include "port/console_texture.h"
#include "port/texture_file.h"
#include "port/leaderboards.h"
#include "port/loading_screen.h"
#include "port/steam_client.h"
#include "port/render_glue.h"
#include "port/controller_manager.h"
#include "port/launch_config.h"
#include "src/Event/event_mode.h"
#include "src/Event/minievent.h"
#include "src/Event/newevent.h"
#include "src/utility.h"
#include "src/keyframe.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzpad.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/OBJECT/ef_message.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/task.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/devwarn.h"
#include "src/effect2.h"
#include "src/file_ctl.h"
#include "src/frame_timing.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/otherprint.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player_start.h"
#include "src/random.h"
#include "src/score.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/story.h"
#include "src/texture.h"

s32 GameModeState = GM_START;
s32 NextGameModeState = GM_START;
s32 AfterLogoState = GM_TITLE_ENTRY;
s32 LogoPassCount = 0;
u8 LogoPassAllowed = 1;
u8 ReturnToMenu = 0;
s32 MenuReturnScreen = 0;
s32 ResetHappened = 0;
u8 StoryChain = 0;
u8 RoundWins[2];
u8 RoundWinnerChar = 0xFF;
s16 EmblemCountSeen = 0;
s32 ExitLock = 0;
u8 GamePauseByte = 0;
u8 PlayShowFlag = 0;
u8 PlaySubMode = 0;
s32 PlayControlWord = 1;
u8 CountdownEnabled = 1;
s32 SaveImageInitPending = 1;
s32 TipsFirstPending = 1;
// The tips flag is the loading overlay's own: setting it here is what shows the tips panel.
s32& LoadingTipsShow = TipsShown;
s32 LoadingTipsPage = 0;
void* MenuButtonPack = nullptr;
u32 RealFrameCount = 0;
s32 FrameCount = 0;
s32 FrameTimeCounters[2];
s32 InGameDebug = 0;
DirectStartRecord DirectStart = {0, 0, 0, 0};

void (*ModeExitHook)() = nullptr;
s32 FileErrorCount = 0;

namespace {
const char* const kMainFile = "..\\..\\src\\main_gc.c";

// Long-lived buffers of the start-up: size, allocation line, free line.
struct StartupBuffer {
    u32 size;
    s32 allocLine;
    s32 freeLine;
};
enum { BUF_TEX_SLOTS, BUF_TEX_SURFACES, BUF_MODEL_WORK, BUF_SHARED_SCRATCH, BUF_MATRIX_STACK, BUF_COUNT };
constexpr StartupBuffer kStartupBuffers[BUF_COUNT] = {
    {49152, 2091, 2191},  // texture slot table, 2048 x 24
    {81920, 2092, 2192},  // texture surface table, 2048 x 40
    {24576, 2098, 2193},  // model-drawing work buffer of the graphics library
    {262144, 2103, 2194}, // chunk-model vertex work and the garden work area share this block
    {1536, 2111, 2195},   // matrix-stack storage, 32 matrices
};
static_assert(kStartupBuffers[BUF_TEX_SLOTS].size == KZ_TEXTURE_TABLE_SIZE * sizeof(KZS_TEXTURE_SLOT));
static_assert(kStartupBuffers[BUF_TEX_SURFACES].size == KZ_TEXTURE_TABLE_SIZE * sizeof(KZS_TEXTURE_SURFACE));
static_assert(kStartupBuffers[BUF_MATRIX_STACK].size == 32 * sizeof(KZS_MATRIX));
static_assert(kStartupBuffers[BUF_SHARED_SCRATCH].size == KZ_WORK_VERTICES * sizeof(KzWorkVertex));
void* g_buffers[BUF_COUNT];

s32 g_stepCounters[3]; // further per-frame step counters set to 1 at start-up
s32 g_firstFramePending = 1;

char g_menuButtonPath[64]; // the menu button package chosen at the first title entry
s32 g_menuButtonLanguage = -1; // the text language of the loaded package

KZS_CAMERA g_libraryCamera;

void DefaultStoreSteps() {
    AchievementUpdate(QELWAchievement::Instance());
    LeaderboardSync(QELLB::Instance());
}
void DefaultStreamUpdate() {
    StreamPlayerTable* table = StreamPlayerTable::Instance();
    if (table && table->ready && table->adx) table->adx->Update();
    if (SoundSystem* sound = SoundSystem::Instance())
        if (sound->movie) sound->movie->Update();
}
// The full-screen viewport of the library (screen record, viewport, scissor and the projection
// 640 / 480, near 1, far 100000): the screen sprites of the modes without a camera are placed by
// this projection.
void DefaultViewportFull() {
    ViewportReset();
}
s32 DefaultNoticeShowing() {
    return SteamClient ? SteamClient->IsShowingNotice() : 0;
}
// The client's update pumps the store callbacks first.
void DefaultStoreCallbacks() {
    if (SteamClient) SteamClient->Update();
}
void DefaultDeferredTick() {
    DeferredFreeTick(0);
}
void DefaultColourScaleNext() {
    switch (GameModeState) {
    case GM_EVENT_RUN:
        KzColourScaleEventNo = EventCurrent; // the running event's number and frame are the keys
        KzColourScaleEventFrame = EventFrame;
        kzColourScaleEvent();
        break;
    case GM_DEMO_NEW:
        ColourScaleSet(1.0f);
        KzColourScaleStageFrame = 0;
        break;
    case GM_DEMO_RUN:
        KzColourScaleStageNo = StageNumber;
        KzColourScaleStageKeyA = Player1Char;
        KzColourScaleStageKeyB = Player2Char;
        kzColourScaleStage(); // advances the demo frame counter
        break;
    default:
        if (MiniEventActive == 1) {
            kzColourScaleThird();
        } else {
            ColourScaleSet(1.0f);
        }
        break;
    }
}

void SessionTexturesLoad() {
    if (SessionTextureTable) {
        ModeTexturesLoad(SessionTextureTable);
    } else {
        ModeTexturesLoaded[0] = nullptr;
    }
}

// The common exit of every module and session.
void ModeExit() {
    ModeTexturesRelease();
    kzReleaseAllTextures();
    DisplayDefaultsReset();
    if (ModeExitHook) ModeExitHook();
}

// A running non-play module ends: its module data, then the common exit.
void ModeFinish() {
    ModuleEnd();
    ModeExit();
}

// Starts a module of the table by name: loader, then the init of the current mode.
void ModeStart(const char* name, s32 flag = 0) {
    if (!ModuleLoadRel(name, flag)) return;
    if (CurrentMode && CurrentMode->init) CurrentMode->init();
}

// One frame of the running non-play module. A module that did not start counts as done at
// once (its file is missing or was refused), so the machine moves on.
s32 ModeRun() {
    if (!ModuleRunning || !CurrentMode || !CurrentMode->exec) return 1;
    return ModeExecFrame(CurrentMode)();
}

bool Done(s32 r) {
    return r == 1 || r == -1;
}

// One frame of the running module, finished when it answers an end: -2 (and -3 where `quitToo`)
// is an abort, 1 or -1 done.
enum ModeEnd : s32 { MODE_RUNNING, MODE_ABORTED, MODE_DONE };
ModeEnd ModeRunToEnd(bool quitToo = false) {
    const s32 r = ModeRun();
    const ModeEnd end = (r == -2 || (quitToo && r == -3)) ? MODE_ABORTED : Done(r) ? MODE_DONE : MODE_RUNNING;
    if (end != MODE_RUNNING) ModeFinish();
    return end;
}

// A play session opens: the now-loading tips on (from their first page where `firstTipsPage`),
// the session's textures, the round wins cleared for a new set of rounds, the flag `cleared`
// (when given) cleared, then the session's start and the state that runs it.
void SessionOpen(bool firstTipsPage, bool newRounds, u8* cleared, s32 runState) {
    LoadingTipsShow = 1;
    if (firstTipsPage) LoadingTipsPage = 0;
    SessionTexturesLoad();
    if (newRounds) {
        RoundWins[0] = RoundWins[1] = 0;
        RoundWinnerChar = 0xFF;
    }
    if (cleared) *cleared = 0;
    SessionSvc.start();
    GameModeState = runState;
}

void AbortToTitle() {
    GameModeState = GM_TO_TITLE;
    LogoPassAllowed = 0;
    ReturnToMenu = 1;
    MenuReturnScreen = 0;
}

// True the first time a name is noted, so that a missing file is reported once. The last
// kNotedMax distinct names are kept (the oldest gives way to a new one).
constexpr s32 kNotedMax = 64;
constexpr u32 kNotedChars = 64;
char g_noted[kNotedMax][kNotedChars];
s32 g_notedNext = 0;
bool Noted(const char* name) {
    for (const auto& noted : g_noted)
        if (noted[0] && std::strncmp(noted, name, kNotedChars - 1) == 0) return true;
    return false;
}
bool NoteFirstTime(const char* name) {
    if (Noted(name)) return false;
    std::snprintf(g_noted[g_notedNext], kNotedChars, "%s", name);
    g_notedNext = (g_notedNext + 1) % kNotedMax;
    return true;
}

void MenuButtonPackFree();

void MenuButtonPackLoad() {
    // Loaded once in each text language: the first title entry comes before the file select,
    // whose save may be of another language (MenuButtonPackFollowLanguage).
    if (MenuButtonPack && g_menuButtonLanguage == TextLanguage) return;
    MenuButtonPackFree();
    const s32 inputWay = PlayerInputWay[0]; // 0: the keyboard pictures
    const int lang = TextLanguage;
    if (inputWay != 0) {
        std::snprintf(g_menuButtonPath, sizeof(g_menuButtonPath), "\\QEL\\menuButton%d\\menu_button_%d.png",
                      lang, lang);
    } else {
        std::snprintf(g_menuButtonPath, sizeof(g_menuButtonPath), "\\QEL\\menuButtonK%d\\menu_button_%d.png",
                      lang, lang);
    }
    // A package found missing is not asked for again at every title entry.
    if (Noted(g_menuButtonPath)) return;
    MenuButtonPack = TextureFileLoad(g_menuButtonPath);
    g_menuButtonLanguage = lang;
    if (!MenuButtonPack && NoteFirstTime(g_menuButtonPath))
        GameLogWarn("menu button pictures %s cannot be loaded", g_menuButtonPath);
}

void MenuButtonPackFree() {
    TextureBinding* pack = static_cast<TextureBinding*>(MenuButtonPack);
    MenuButtonPack = nullptr;
    g_menuButtonPath[0] = '\0';
    g_menuButtonLanguage = -1;
    if (!pack) return;
    TextureMaker::Instance()->Delete(pack->texture);
    delete pack;
}

} // namespace

void MenuButtonPackFollowLanguage() {
    if (MenuButtonPack && g_menuButtonLanguage != TextLanguage) MenuButtonPackLoad();
}

namespace {
// A data file that could not be read: one log line per file name (the callers decide what
// follows; without data the machine asks again for the same modules every few frames).
void FileErrorNote(const char* name) {
    ++FileErrorCount;
    if (NoteFirstTime(name ? name : "(none)")) GameLogWarn("file %s cannot be read", name ? name : "(none)");
}

// The direct start: the title entry starts the stage as the stage map would, once.
void DirectStartEnter() {
    StorySequenceClear();
    StageNumberSet((s16)DirectStart.stage);
    TestStageAllowed = DirectStart.stage == 0 ? 1 : 0;
    Player1Char = (u8)DirectStart.character;
    Mission = (u8)DirectStart.mission;
    SplitScreen = 0;
    TwoPlayerMode = 0;
    DemoKind = 0;
    // With player 2's character, the battle as the battle menu starts it.
    if (DirectStart.character2 >= 0 &&
        !BattleDirectSetup(DirectStart.stage, (u8)DirectStart.character, (u8)DirectStart.character2))
        GameLogWarn("direct start: stage %d is no two-player stage: one player", DirectStart.stage);
    DirectStart = {0, 0, 0, 0};
    GameModeState = GM_SESSION_NEW;
}

void TitleEntry() {
    if (SaveImageInitPending) {
        SaveImageInitPending = 0;
        std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
        // Best times of 0:00.00 could never be beaten: start from a new game's times.
        DefaultTimesEnter(SaveImageBuf);
        FrontEndFirstEntry = 0xFF;
    }
    if (DirectStart.stage != 0 || DirectStart.testStage) {
        DirectStartEnter();
        return;
    }
    if (LogoPassAllowed && MenuReturnScreen == 0 && LogoPassCount % 3 == 0) {
        if (ResetHappened == 1) {
            NextGameModeState = GM_SESSION_NEW;
        } else {
            GameModeState = GM_LOGO_START;
            NextGameModeState = GM_TITLE_ENTRY;
        }
        LogoPassCount++;
        ResetHappened = 0;
        AfterLogoState = GM_TITLE_ENTRY;
        OtherPrintKind = 1;
        ReturnToMenu = 0;
        return;
    }
    if (LogoPassAllowed && MenuReturnScreen == 0) {
        if (TipsFirstPending) {
            TipsFirstPending = 0;
            LoadingTipsShow = 1;
            LoadingTipsPage = 0;
        }
        MenuButtonPackLoad();
        LogoPassCount++;
    }
    Progress.currentStory = 0;
    Progress.storyPos = 0;
    Progress.storyPos2 = 0;
    Progress.storyMode = 1;
    ModeStart("ADVERTISE");
    GameModeState = GM_MENU_RUN;
    LogoPassAllowed = 1;
    ReturnToMenu = 0;
}

void SessionResult(s32 r) {
    if (r == 0) return;
    if (r != -2 && r != -1 && r != 1) return;
    SessionSvc.end();
    if (r == -2) {
        GameModeState = GM_TO_TITLE;
        ModeExit();
        LogoPassAllowed = 0;
        ReturnToMenu = 1;
        MenuReturnScreen = 0;
    } else if (r == -1) {
        GameModeState = GM_TO_TITLE;
        ModeExit();
        if (ReturnToMenu != 2) ReturnToMenu = 1;
        EmblemScreenCheck();
        LogoPassAllowed = 0;
    } else {
        if (StoryChain) {
            GameModeState = GM_SESSION_NEXT;
            static const u8 kChainChar[5] = {0, 7, 6, 5, 4}; // stages 34 to 38
            if (StageNumber >= 34 && StageNumber <= 38) Player1Char = kChainChar[StageNumber - 34];
        } else if (GardenVisitPending || TwoPlayerMode) {
            GameModeState = GM_SESSION_NEXT;
        } else if (Progress.currentStory != 0) {
            GameModeState = GM_STORY_NEXT;
        } else {
            GameModeState = GM_TO_TITLE;
            LogoPassAllowed = 0;
        }
        ModeExit();
        EmblemScreenCheck();
    }
}
} // namespace

const SessionServices SessionSvcDefault = {StageSessionStart, StageFrameLoop, StageSessionEnd};
SessionServices SessionSvc = SessionSvcDefault;

const FrameServices FrameSvcDefault = {
    DefaultStoreSteps,      kzReadPads, DefaultStreamUpdate, SeTableUpdate,
    DefaultViewportFull,    SceneBegin, SceneClear,          DefaultNoticeShowing,
    DefaultStoreCallbacks,  SceneEnd,   ScenePresent,        DefaultDeferredTick,
    DefaultColourScaleNext,
};
FrameServices FrameSvc = FrameSvcDefault;

void GameModeInit() {
    // A new run of the game in this process starts as the program's first did, wherever the last
    // run ended: the end of the program is reported again, and its first frame sets the
    // first-frame shader constant on the run's own device. It plays live (an aborted demo ended
    // the last run without leaving its demo kind); its title entries count again, with no menu
    // screen to reopen (a run closed in the story, or in a session a menu started, left them
    // stopped); the title plays its intro, the first screen fades in from black, and the garden's
    // first quit wait captures the run's own frame.
    ExitLock = 0;
    g_firstFramePending = 1;
    DemoKind = 0;
    LogoPassAllowed = 1;
    MenuReturnScreen = 0;
    TitleIntroPending = 1;
    ScreenFadeColor = 0xFF000000u;
    CapturePending = 1;
    GameStartup();
    DeviceWarnInstall();
    FileErrorHook = FileErrorNote;
    GameModeState = GM_START;
    MsgFontsLoad();
}

void GameStartup() {
    kzInitLibrary();
    MemManagerPtr = &MemManagerPC;
    kzInitRenderer(&KzRendererSettings);
    NowLoadingLanguage = TextLanguage; // the now-loading caption is picked in the text language
    PortGraphicsInit();

    for (int i = 0; i < BUF_COUNT; ++i) {
        if (!g_buffers[i]) {
            g_buffers[i] = MemCallocG(1, kStartupBuffers[i].size, kMainFile, kStartupBuffers[i].allocLine);
        }
    }
    kzInitTextureSlots(static_cast<KZS_TEXTURE_SLOT*>(g_buffers[BUF_TEX_SLOTS]));
    kzInitTextureSurfaces(static_cast<KZS_TEXTURE_SURFACE*>(g_buffers[BUF_TEX_SURFACES]));
    kzLightInit(); // the light slots point at the library's records before they are reset
    kzResetDrawState();
    kzMatrixStack.storage = static_cast<KZS_MATRIX*>(g_buffers[BUF_MATRIX_STACK]);
    kzInitMatrixStack();
    if (kzMatrixStack.current) *kzMatrixStack.current = kzUnitMatrix;
    KzVertexWork = static_cast<KzWorkVertex*>(g_buffers[BUF_SHARED_SCRATCH]);
    kzMorphBufferSet(g_buffers[BUF_MODEL_WORK]);

    for (int i = 0; i < 4; ++i)
        kzPad[i].status = &kzPadStatus[i];
    PadMerge();

    LogicSteps = 1;
    LogicStepIndex = 0;
    for (s32& c : g_stepCounters)
        c = 1;
    HudRecord = &HudCountersRecord;

    SoundStartup();
    SoundMonoApply();
    TextInit();
    EffectBufferAlloc();

    PlayCounterLinksInstall();
    PlayCountersReset();
    DisplayDefaultsReset();
    MiniEventReset();

    for (int i = 0; i < 4; ++i)
        kzPadTable[i] = &kzPad[i];
    SplineTablesInit();
    std::memset(&KzBackColour, 0, sizeof(KzBackColour));
    CullModeSet(0);

    kzSetAmbient(0.5f, 0.5f, 0.4f);
    KzLightMask |= 1u;
    kzSetLightVector(0, 0.0f, -1.0f, 0.0f); // light 0 stands at (0, distance factor, 0)
    kzSetLightColor(0, 1.0f, 1.0f, 1.0f);
    kzApplyLight(0);
}

void DisplayDefaultsReset() {
    kzScreen.cx = 320.0f;
    kzScreen.cy = 240.0f;
    kzScreen.width = 640.0f;
    kzScreen.height = 480.0f;
    kzSetScreen(&kzScreen);
    kzSetViewAngle(12743);

    g_libraryCamera.pos = {0.0f, 0.0f, 0.0f};
    g_libraryCamera.vector = {0.0f, 0.0f, -1.0f};
    g_libraryCamera.roll = 0;
    g_libraryCamera.angle = 10922;
    g_libraryCamera.nearZ = -1.0f;
    g_libraryCamera.farZ = -60000.0f;
    kzSetCamera(&g_libraryCamera);

    if (g_buffers[BUF_TEX_SLOTS])
        kzInitTextureSlots(static_cast<KZS_TEXTURE_SLOT*>(g_buffers[BUF_TEX_SLOTS]));
    if (g_buffers[BUF_TEX_SURFACES]) {
        kzInitTextureSurfaces(static_cast<KZS_TEXTURE_SURFACE*>(g_buffers[BUF_TEX_SURFACES]));
    }
    std::memset(&KzBackColour, 0, sizeof(KzBackColour));
    if (kzCurrentTexState) {
        kzCurrentTexState->attribute &=
            ~(KZATTR_V_CLAMP | KZATTR_U_CLAMP | KZATTR_V_MIRROR | KZATTR_U_MIRROR);
    }
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    DrawCtrlFlags = 0x36C;
    StripFlagAndMask = 0xFFFFFFFFu;
    StripFlagOrMask = 0;
    kzSetClipZ(-3.0f, -3000.0f);
    KzDefaultLightVectors[0] = {0.0f, 0.0f, 1.0f};
    KzDefaultLightVectors[1] = {0.3f, 0.1f, 1.0f};
    u8* fogColour = reinterpret_cast<u8*>(&KzFogColour);
    fogColour[0] = 0x00;
    fogColour[1] = 0xFF;
    fogColour[2] = 0xFF;
    KzFogEnable = 1;
    kzUpdateFog(); // sends nothing while the fog lock is set
    GameRandomSeed(GAME_RANDOM_RESEED);
}

void EmblemScreenCheck() {
    if (Progress.currentStory != 15 && static_cast<s16>(SaveImageEmblemCount()) != EmblemCountSeen) {
        AfterLogoState = GameModeState;
        GameModeState = GM_EMBLEM_START;
    }
}

s32 GameModeStep() {
    s32 r;
    ModeEnd end;
    switch (GameModeState) {
    case GM_START:
        Player1Char = 0;
        GameRandomSeed(GAME_RANDOM_RESEED);
        GameModeState = GM_TO_TITLE;
        break;
    case GM_RESTART:
        GameModeState = GM_TO_TITLE;
        break;
    case GM_TO_TITLE:
        GameModeState = GM_TITLE_ENTRY;
        break;
    case GM_IDLE3:
    case GM_IDLE11:
        break;
    case GM_SESSION_NEW:
        // A new session starts the final chain afresh, wherever in it it begins.
        StageChainObjectsClear();
        SessionOpen(true, true, &StoryChain, GM_SESSION_RUN);
        break;
    case GM_SESSION_RUN:
        SessionResult(SessionSvc.frameLoop());
        break;
    case GM_SESSION_NEXT:
        SessionOpen(true, false, nullptr, GM_SESSION_RUN);
        break;
    case GM_EVENT_START:
        ModeStart("EVENT", 1); // the cut-scene files need the module area
        GameModeState = GM_EVENT_RUN;
        break;
    case GM_EVENT_RUN:
        r = ModeRun();
        if (r == -2) {
            ModeFinish();
            GameModeState = GM_TO_TITLE;
            if (DemoKind == 1) return 1;
            LogoPassAllowed = 0;
            ReturnToMenu = 1;
            MenuReturnScreen = 0;
        } else if (Done(r)) {
            LoadingTipsShow = 0;
            ModeFinish();
            GameModeState = NextGameModeState;
            if (Progress.currentStory == 3) EmblemScreenCheck();
            LogoPassAllowed = 0;
        }
        break;
    case GM_DEMO_NEW:
        StageChainObjectsClear();
        SessionOpen(false, true, &Mission, GM_DEMO_RUN);
        break;
    case GM_DEMO_RUN:
        r = SessionSvc.frameLoop();
        if (r == 0) break;
        SessionSvc.end();
        GameModeState = GM_TO_TITLE;
        ModeExit();
        if (r == -2) return 1;
        DemoKind = 0;
        ReturnToMenu = 0;
        break;
    case GM_STORY_NEXT:
        StoryNext();
        break;
    case GM_TITLE_ENTRY:
        TitleEntry();
        break;
    case GM_MENU_RUN:
        // The menus asked the program to quit: wait here for the port to end it.
        if (ExitLock && !ModuleRunning) break;
        r = ModeRun();
        if (r == -2) {
            ModeFinish();
            GameModeState = GM_TO_TITLE;
            ReturnToMenu = 1;
            MenuReturnScreen = 0;
        } else if (r == -1) {
            ModeFinish();
            ExitLock = 1;
        } else if (r == 1) {
            ModeFinish();
            GameModeState = NextGameModeState;
        }
        break;
    case GM_ENDING_START:
        ModeStart("ENDING");
        GameModeState = GM_ENDING_RUN;
        break;
    case GM_ENDING_RUN:
        end = ModeRunToEnd();
        if (end == MODE_ABORTED) {
            AbortToTitle();
        } else if (end == MODE_DONE) {
            GameModeState = NextGameModeState;
            EmblemScreenCheck();
            LogoPassAllowed = 1;
            MenuReturnScreen = 0;
            LogoPassCount = 0;
        }
        break;
    case GM_EMBLEM_START:
        ModeStart("EMBLEMGET");
        GameModeState = GM_EMBLEM_RUN;
        break;
    case GM_EMBLEM_RUN:
        end = ModeRunToEnd();
        if (end == MODE_ABORTED)
            AbortToTitle();
        else if (end == MODE_DONE)
            GameModeState = AfterLogoState;
        break;
    case GM_MCWARN_START:
    case GM_MCWARN2_START:
        ModeStart("MCWARN");
        GameModeState++;
        break;
    case GM_MCWARN_RUN:
    case GM_MCWARN2_RUN:
        end = ModeRunToEnd();
        if (end == MODE_RUNNING) break;
        if (end == MODE_DONE) GameModeState = GameModeState == GM_MCWARN_RUN ? GM_RESTART : GM_AFTER_MCWARN2;
        SysMessageNumber = 0;
        if (end == MODE_ABORTED) return 1;
        break;
    case GM_LOGO_START:
        ModeStart("OTHERPRINT");
        GameModeState = GM_LOGO_RUN;
        break;
    case GM_LOGO_RUN:
        end = ModeRunToEnd(true);
        if (end == MODE_ABORTED) {
            GameModeState = GM_TO_TITLE;
            return 1;
        }
        if (end == MODE_DONE) GameModeState = AfterLogoState;
        break;
    case GM_AFTER_MCWARN2:
        GameModeState = GM_TO_TITLE;
        break;
    default:
        break;
    }
    return 0;
}

s32 FrameRun() {
    s32 result = 0;
    FrameSvc.storeSteps();
    FrameSvc.readPads();
    FrameSvc.streamUpdate();
    FrameSvc.seUpdate();

    FrameTimeCounters[0] = 0;
    FrameTimeCounters[1] = 0;
    TickCounter = 0;
    FrameLoadMark = 0;

    FrameSvc.viewportFull();
    FrameSvc.sceneBegin();
    FrameSvc.sceneClear(KzBackColour.rgb);

    if (!FrameSvc.noticeShowing()) {
        if (GameModeStep() == 1 && ExitLock == 0) {
            ExitLock = 1;
            result = 1;
        }
    }
    FrameSvc.storeCallbacks();

    FrameTimingAdvance();

    FrameSvc.sceneEnd();
    FrameCount++;
    FrameSvc.present();
    FrameSvc.deferredFreeTick();
    if (g_firstFramePending) {
        g_firstFramePending = 0;
        ShaderPixelConstIntSet(74, 1);
    }
    FrameSvc.colourScaleNext();
    return result;
}

// The program can end in the middle of a play session or of a module (the window closed): they
// give back what they hold as their own ends do, and the tasks still linked go with them.
namespace {
void RunningModeEnd() {
    if (StageSessionOpen()) {
        StageStop();
        StageLeave();
        SessionSvc.end();
        ModeExit();
    } else if (ModuleRunning) {
        ModeFinish();
    }
    TaskReleaseAll();
}
} // namespace

void GameShutdown() {
    if (CardBusy == 1) CardSaveFinish();
    RunningModeEnd();
    DataLibraryUnload();
    MenuButtonPackFree();
    MsgFontsFree();
    ModeTexturesRelease();
    kzReleaseAllTextures();
    SoundShutdown();
    AdxTaskRelease();
    VoiceArchiveLoaded = 0;
    TextFree();
    EffectBufferFree();
    TipsRelease(); // the now-loading overlay's pictures
    KzVertexWork = nullptr;
    kzMorphBufferSet(nullptr);
    for (int i = 0; i < BUF_COUNT; ++i) {
        if (g_buffers[i]) MemFreeG(g_buffers[i], kMainFile, kStartupBuffers[i].freeLine);
        g_buffers[i] = nullptr;
    }
    kzTextureSlots = nullptr;
    kzTextureSurfaces = nullptr;
    // The stack lived in a freed buffer: no push or pop may reach it until the next start-up.
    kzMatrixStack.storage = nullptr;
    kzMatrixStack.base = nullptr;
    kzMatrixStack.current = nullptr;
    kzMatrixStack.limit = nullptr;
}

void NonPlayModeSetup() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    for (s32& c : g_stepCounters)
        c = 1;
    for (Task*& head : TaskLevelHeads)
        head = nullptr;
    AdxTaskCreate();
}
