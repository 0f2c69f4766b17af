// The game-mode machine with recording modules, the module-exit rules and the frame order.
#include "src/main_gc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "port/console_texture.h"
#include "port/launch_config.h"
#include "port/loading_screen.h"
#include "port/render_glue.h"
#include "src/Event/event_mode.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Text.h"
#include "src/card.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/screen_fade.h"
#include "src/stage_loop.h"
#include "src/utility.h"
#include "engine/render_resources.h"
#include "engine/shader_manager.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/menu/otherprint.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/package_writer.h"
#include "tests/support/resource_folder.h"
#include "tests/support/step_runner.h"


namespace {

std::vector<std::string> g_calls;                 // init/exec/free calls of the recording modules
std::map<std::string, std::deque<s32>> g_results; // scripted exec results by module (then 0)
std::string g_current;                            // module whose record is current
std::map<std::string, ModeRecord> g_records;

// The recording routines know their module through g_current (one module runs at a time).
void RecInit() {
    g_calls.push_back(g_current + ".init");
}
void RecFree() {
    g_calls.push_back(g_current + ".free");
}
s32 RecExec() {
    g_calls.push_back(g_current + ".exec");
    auto& q = g_results[g_current];
    if (q.empty()) return 0;
    s32 r = q.front();
    q.pop_front();
    return r;
}

void RecordingBegin(s32 index) {
    g_current = ModuleTable[index].name;
    ModeRecord& rec = g_records[g_current];
    rec = {{'R', 'E', 'C', ' ', ' ', ' ', ' ', ' '}, 1, RecInit, RecFree, MODE_EXEC_FRAME(RecExec)};
    CurrentMode = &rec;
}

bool g_filesPresent = true;
s32 FakeRead(const char*, void* dst, u32 capacity) {
    if (!g_filesPresent || capacity < 64) return -1;
    std::memset(dst, 0, 64);
    return 64;
}
s32 FakeSize(const char*) {
    return g_filesPresent ? 64 : -1;
}

int g_exits = 0;
bool g_reseededAtEveryExit = true;
void ExitProbe() {
    ++g_exits;
    if (GameRandomState != GAME_RANDOM_RESEED) g_reseededAtEveryExit = false;
    GameRandomSeed(12345); // the next exit must reseed again
}

class GameModeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameModeInit();
        g_calls.clear();
        g_results.clear();
        g_exits = 0;
        g_reseededAtEveryExit = true;
        g_filesPresent = true;
        ModuleFiles = {FakeRead, FakeSize, ModuleFilesDefault.expand};
        ModuleBeginHook = RecordingBegin;
        ModeExitHook = ExitProbe;
        GameModeState = GM_START;
        NextGameModeState = GM_START;
        AfterLogoState = GM_TITLE_ENTRY;
        LogoPassCount = 0;
        LogoPassAllowed = 1;
        MenuReturnScreen = 0;
        ResetHappened = 0;
        ExitLock = 0;
        DemoKind = 0;
        EmblemCountSeen = SaveImageEmblemCount();
        Progress.currentStory = 0;
    }
    void TearDown() override {
        ModuleEnd();
        ModuleBeginHook = nullptr;
        ModeExitHook = nullptr;
        ModuleFiles = ModuleFilesDefault;
        FrameSvc = FrameSvcDefault;
        TaskReleaseAll();
        GameShutdown();
        probe.flushAll();
    }
    std::vector<s32> Steps(int n) {
        std::vector<s32> states;
        for (int i = 0; i < n; ++i) {
            GameModeStep();
            states.push_back(GameModeState);
        }
        return states;
    }
    MemoryProbe probe;
};

TEST_F(GameModeTest, StartUpShowsTheLogosThenEntersTheMenus) {
    g_results["OTHERPRINT"] = {0, 0, 1};
    std::vector<s32> states = Steps(9);
    EXPECT_EQ(states, (std::vector<s32>{2, 13, 21, 22, 22, 22, 13, 14, 14}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"OTHERPRINT.init", "OTHERPRINT.exec", "OTHERPRINT.exec",
                                                 "OTHERPRINT.exec", "OTHERPRINT.free", "ADVERTISE.init",
                                                 "ADVERTISE.exec"}));
    EXPECT_EQ(OtherPrintKind, 1);
    EXPECT_EQ(LogoPassCount, 2);
    EXPECT_EQ(g_exits, 1);
    EXPECT_TRUE(g_reseededAtEveryExit);
}

TEST_F(GameModeTest, EveryThirdTitleEntryShowsTheLogos) {
    // The menus end at once and return to the title entry each time; each entry is followed by
    // the logos (21) or the menus (14).
    NextGameModeState = GM_TITLE_ENTRY;
    g_results["ADVERTISE"] = std::deque<s32>(20, 1);
    g_results["OTHERPRINT"] = std::deque<s32>(20, 1);
    std::vector<s32> afterEntry;
    for (int i = 0; i < 80 && afterEntry.size() < 9; ++i) {
        const bool entry = GameModeState == GM_TITLE_ENTRY;
        GameModeStep();
        if (entry) afterEntry.push_back(GameModeState);
    }
    EXPECT_EQ(afterEntry, (std::vector<s32>{21, 14, 14, 21, 14, 14, 21, 14, 14}));
    EXPECT_EQ(LogoPassCount, 9);
    EXPECT_TRUE(g_reseededAtEveryExit);

    // Entries that do not count: after a session (LogoPassAllowed clear) or with a menu screen
    // to reopen, the menus come at once and the count stays.
    struct Case {
        u8 allowed;
        s32 menuScreen;
    } cases[] = {{0, 0}, {1, 5}};
    for (const Case& c : cases) {
        ModuleEnd();
        GameModeState = GM_TITLE_ENTRY;
        LogoPassCount = 3;
        LogoPassAllowed = c.allowed;
        MenuReturnScreen = c.menuScreen;
        GameModeStep();
        EXPECT_EQ(GameModeState, GM_MENU_RUN) << int(c.allowed);
        EXPECT_EQ(LogoPassCount, 3) << int(c.allowed);
        EXPECT_EQ(LogoPassAllowed, 1);
    }
}

TEST_F(GameModeTest, AfterASoftResetTheLogosAreSkippedOnce) {
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 3;
    ResetHappened = 1;
    GameModeStep();
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
    EXPECT_EQ(NextGameModeState, GM_SESSION_NEW);
    EXPECT_EQ(ResetHappened, 0);
    GameModeStep();
    EXPECT_EQ(GameModeState, GM_MENU_RUN);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ADVERTISE.init"}));
}

TEST_F(GameModeTest, ModuleResultsOfTheMenus) {
    struct Case {
        s32 result;
        s32 state;
        s32 exitLock;
        u8 returnToMenu;
    } cases[] = {
        {0, GM_MENU_RUN, 0, 0},    {7, GM_MENU_RUN, 0, 0},  // unknown results go on
        {-2, GM_TO_TITLE, 0, 1},   {-1, GM_MENU_RUN, 1, 0}, // the quit from the menus
        {1, GM_EVENT_START, 0, 0},
    };
    for (const Case& c : cases) {
        GameModeState = GM_TITLE_ENTRY;
        LogoPassCount = 1;
        ExitLock = 0;
        NextGameModeState = GM_EVENT_START;
        GameModeStep();
        ASSERT_EQ(GameModeState, GM_MENU_RUN);
        g_results["ADVERTISE"] = {c.result};
        g_exits = 0;
        GameModeStep();
        EXPECT_EQ(GameModeState, c.state) << c.result;
        EXPECT_EQ(ExitLock, c.exitLock) << c.result;
        EXPECT_EQ(ReturnToMenu, c.returnToMenu) << c.result;
        EXPECT_EQ(g_exits, c.state == GM_MENU_RUN && c.exitLock == 0 ? 0 : 1) << c.result;
        ModuleEnd();
    }
}

TEST_F(GameModeTest, LogoAbortEndsTheProgramOnlyOnce) {
    std::vector<s32> frames;
    for (int round = 0; round < 2; ++round) {
        GameModeState = GM_LOGO_START;
        g_results["OTHERPRINT"] = {-3};
        frames.push_back(FrameRun()); // start
        frames.push_back(FrameRun()); // abort
        EXPECT_EQ(GameModeState, GM_TO_TITLE);
    }
    EXPECT_EQ(frames, (std::vector<s32>{0, 1, 0, 0}));
    EXPECT_EQ(ExitLock, 1);
}

// A second run of the game in the same process ends its program as the first did: the end the
// first run reported is not carried into the next.
TEST_F(GameModeTest, ASecondRunOfTheGameEndsItsProgramAgain) {
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            ModuleEnd();
            GameShutdown();
            GameModeInit();
        }
        GameModeState = GM_LOGO_START;
        g_results["OTHERPRINT"] = {-3};
        EXPECT_EQ(FrameRun(), 0) << run; // start
        EXPECT_EQ(FrameRun(), 1) << run; // abort
    }
}

TEST_F(GameModeTest, CardWarningAndEmblemScreenReturnWhereTheyShould) {
    GameModeState = GM_MCWARN_START;
    g_results["MCWARN"] = {1};
    EXPECT_EQ(Steps(3), (std::vector<s32>{20, 1, 2}));

    GameModeState = GM_MCWARN2_START;
    g_results["MCWARN"] = {-2};
    GameModeStep();
    EXPECT_EQ(GameModeStep(), 1);

    // A changed emblem count after the ending shows the emblem screen, then goes on.
    GameModeState = GM_ENDING_START;
    NextGameModeState = GM_TITLE_ENTRY;
    SaveImageBuf[SAVE_IMAGE_EMBLEM_COUNT] = static_cast<u8>(EmblemCountSeen + 1);
    g_results["ENDING"] = {1};
    g_results["EMBLEMGET"] = {1};
    EXPECT_EQ(Steps(4), (std::vector<s32>{16, 17, 18, 13}));
    EXPECT_EQ(LogoPassCount, 0);
    SaveImageBuf[SAVE_IMAGE_EMBLEM_COUNT] = 0;
    EXPECT_TRUE(g_reseededAtEveryExit);
}

TEST_F(GameModeTest, AModuleThatCannotStartCountsAsDone) {
    g_filesPresent = false;
    EXPECT_EQ(Steps(6), (std::vector<s32>{2, 13, 21, 22, 13, 14}));
    EXPECT_TRUE(g_calls.empty());
    GameModeStep(); // the menus are done at once: NextGameModeState, set by the logo pass
    EXPECT_EQ(GameModeState, GM_TITLE_ENTRY);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(GameModeTest, FrameRunOrder) {
    static std::vector<std::string> order;
    static s32 notice = 0;
    order.clear();
    FrameSvc = {
        [] { order.push_back("store"); },
        [] { order.push_back("pads"); },
        [] { order.push_back("stream"); },
        [] { order.push_back("se"); },
        [] { order.push_back("viewport"); },
        [] { order.push_back("begin"); },
        [](u32) { order.push_back("clear"); },
        [] {
            order.push_back("notice?");
            return notice;
        },
        [] { order.push_back("callbacks"); },
        [] { order.push_back("end"); },
        [] { order.push_back("present"); },
        [] { order.push_back("free-tick"); },
        [] { order.push_back("colour-scale"); },
    };
    GameModeState = GM_START;
    EXPECT_EQ(FrameRun(), 0);
    EXPECT_EQ(GameModeState, GM_TO_TITLE); // the machine stepped
    EXPECT_EQ(order, (std::vector<std::string>{"store", "pads", "stream", "se", "viewport", "begin", "clear",
                                               "notice?", "callbacks", "end", "present", "free-tick",
                                               "colour-scale"}));
    notice = 1;
    u32 frames = RealFrameCount;
    EXPECT_EQ(FrameRun(), 0);
    EXPECT_EQ(GameModeState, GM_TO_TITLE); // no step while the notice shows
    EXPECT_EQ(RealFrameCount, frames + 1);
    notice = 0;
}

TEST_F(GameModeTest, AfterTheMenusAskToQuitTheMachineWaitsInTheMenuState) {
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 1;
    NextGameModeState = GM_EVENT_START;
    g_results["ADVERTISE"] = {-1};
    std::vector<s32> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(FrameRun());
    EXPECT_EQ(frames, (std::vector<s32>(5, 0))); // the port ends the program on the menus' quit message
    EXPECT_EQ(GameModeState, GM_MENU_RUN);
    EXPECT_EQ(ExitLock, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ADVERTISE.init", "ADVERTISE.exec", "ADVERTISE.free"}));
    EXPECT_EQ(g_exits, 1);
}

// Scripted play sessions: the loop results in order (then 0), and what the stage loop sets
// before it returns (the next stage and the chain flag).
struct ScriptedSession {
    struct Frame {
        s32 result;
        s16 stage;
        u8 chain;
    };
    static std::deque<Frame> frames;
    static int starts, ends;
    static s32 Start() {
        ++starts;
        return 1;
    }
    static s32 Loop() {
        if (frames.empty()) return 0;
        Frame f = frames.front();
        frames.pop_front();
        StageNumber = f.stage;
        StoryChain = f.chain;
        return f.result;
    }
    static s32 End() {
        ++ends;
        return 1;
    }
    static void Install(std::deque<Frame> script) {
        frames = std::move(script);
        starts = ends = 0;
        SessionSvc = {Start, Loop, End};
    }
};
std::deque<ScriptedSession::Frame> ScriptedSession::frames;
int ScriptedSession::starts = 0;
int ScriptedSession::ends = 0;

class GameModeSessionTest : public GameModeTest {
  protected:
    void SetUp() override {
        GameModeTest::SetUp();
        StageNumber = 10;
        Player1Char = 2;
        TwoPlayerMode = 0;
        GardenVisitPending = 0;
        ReturnToMenu = 0;
    }
    void TearDown() override {
        SessionSvc = SessionSvcDefault;
        TwoPlayerMode = 0;
        GardenVisitPending = 0;
        Progress.currentStory = 0;
        GameModeTest::TearDown();
    }
};

TEST_F(GameModeSessionTest, APlaySessionStartsRunsAndEndsByItsResult) {
    struct Case {
        const char* name;
        s32 result;
        u8 twoPlayers, gardenVisit, story;
        s32 state;          // after the result
        u8 logoPassAllowed; // after the result
        u8 returnToMenu;    // after the result
    } cases[] = {
        {"abort", -2, 0, 0, 0, GM_TO_TITLE, 0, 1},
        {"back after a result", -1, 0, 0, 0, GM_TO_TITLE, 0, 1},
        {"finished, one player", 1, 0, 0, 0, GM_TO_TITLE, 0, 0},
        {"finished, two players", 1, 1, 0, 0, GM_SESSION_NEXT, 1, 0},
        {"finished, garden visit", 1, 0, 1, 0, GM_SESSION_NEXT, 1, 0},
        {"finished in a story", 1, 0, 0, 2, GM_STORY_NEXT, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession::Install({{0, 10, 0}, {0, 10, 0}, {c.result, 11, 0}});
        GameModeState = GM_SESSION_NEW;
        LogoPassAllowed = 1;
        ReturnToMenu = 0;
        StoryChain = 1;
        RoundWins[0] = 2;
        RoundWinnerChar = 3;
        LoadingTipsShow = 0;
        LoadingTipsPage = 4;
        TwoPlayerMode = c.twoPlayers;
        GardenVisitPending = c.gardenVisit;
        Progress.currentStory = c.story;
        StageObjectState.flag = 0x3; // platform keys a chain of an earlier play activated
        g_exits = 0;
        EXPECT_EQ(Steps(3), (std::vector<s32>{GM_SESSION_RUN, GM_SESSION_RUN, GM_SESSION_RUN}));
        EXPECT_EQ(StageObjectState.flag, 0u);
        EXPECT_EQ(ScriptedSession::starts, 1);
        EXPECT_EQ(LoadingTipsShow, 1);
        EXPECT_EQ(LoadingTipsPage, 0);
        EXPECT_EQ(RoundWins[0], 0);
        EXPECT_EQ(RoundWinnerChar, 0xFF);
        EXPECT_EQ(StoryChain, 0);
        EXPECT_EQ(ScriptedSession::ends, 0);
        EXPECT_EQ(g_exits, 0);
        EXPECT_EQ(GameModeStep(), 0);
        EXPECT_EQ(GameModeState, c.state);
        EXPECT_EQ(ScriptedSession::ends, 1);
        EXPECT_EQ(g_exits, 1);
        EXPECT_EQ(LogoPassAllowed, c.logoPassAllowed);
        EXPECT_EQ(ReturnToMenu, c.returnToMenu);
        EXPECT_TRUE(g_reseededAtEveryExit);
    }
    // The story step carries out the story's current step: story 2 opens with cut-scene 100,
    // after which the machine comes back to the sequence.
    Progress.storyPos = 0;
    GameModeStep();
    EXPECT_EQ(GameModeState, GM_EVENT_START);
    EXPECT_EQ(NextGameModeState, GM_STORY_NEXT);
    EXPECT_EQ(EventQueue[0], 100);
}

TEST_F(GameModeSessionTest, ASessionStartPutsTheTipsPanelOnTheLoadingOverlay) {
    // The game-mode step's tips flag is the one the overlay reads: after a session start one
    // overlay pass lays out the tips robot and text above the icon and caption.
    ScriptedSession::Install({{0, 10, 0}});
    TipsShown = 0;
    LoadingIconReady = 1;
    GameModeState = GM_SESSION_NEW;
    GameModeStep();
    EXPECT_EQ(TipsShown, 1);
    OverlayRect rects[4];
    ASSERT_EQ(LoadingOverlayLayout(640, 480, rects, 4), 4);
    EXPECT_EQ(rects[0].picture, OVERLAY_TIP_ROBOT);
    EXPECT_EQ(rects[1].picture, OVERLAY_TIP_TEXT);
    EXPECT_EQ(rects[2].picture, OVERLAY_ICON);
    EXPECT_EQ(rects[3].picture, OVERLAY_CAPTION);
    TipsShown = 0;
    EXPECT_EQ(LoadingOverlayLayout(640, 480, rects, 4), 2);
}

TEST_F(GameModeSessionTest, AChainedSequenceGivesPlayerOneTheCharacterOfTheNextStage) {
    // Stages 34 to 38 of a chained sequence each have their character.
    const s16 stages[] = {34, 35, 36, 37, 38, 39};
    const u8 chars[] = {0, 7, 6, 5, 4, 2};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(stages[i]);
        ScriptedSession::Install({{1, stages[i], 1}});
        GameModeState = GM_SESSION_RUN;
        Player1Char = 2;
        GameModeStep();
        EXPECT_EQ(GameModeState, GM_SESSION_NEXT);
        EXPECT_EQ(Player1Char, chars[i]);
    }
    // The chain to stage 36 goes on into the next session with character 6; the round wins and
    // the chain flag are kept across it.
    ScriptedSession::Install({{0, 33, 0}, {1, 36, 1}, {0, 36, 1}});
    GameModeState = GM_SESSION_NEW;
    Player1Char = 1;
    EXPECT_EQ(Steps(3), (std::vector<s32>{GM_SESSION_RUN, GM_SESSION_RUN, GM_SESSION_NEXT}));
    RoundWins[1] = 1;
    StageObjectState.flag = 0x10; // key 4, activated on the way
    GameModeStep();
    EXPECT_EQ(StageObjectState.flag, 0x10u);
    EXPECT_EQ(GameModeState, GM_SESSION_RUN);
    EXPECT_EQ(ScriptedSession::starts, 2);
    EXPECT_EQ(ScriptedSession::ends, 1);
    EXPECT_EQ(StageNumber, 36);
    EXPECT_EQ(Player1Char, 6);
    EXPECT_EQ(RoundWins[1], 1);
    EXPECT_EQ(StoryChain, 1);
}

TEST_F(GameModeSessionTest, DemoSessionsEndTheProgramOnlyWhenAborted) {
    // A demo that ends goes back to the title and leaves the demo kind.
    ScriptedSession::Install({{0, 10, 0}, {-1, 10, 0}});
    GameModeState = GM_DEMO_NEW;
    DemoKind = 1;
    Mission = 3;
    ReturnToMenu = 1;
    LoadingTipsPage = 4;
    EXPECT_EQ(FrameRun(), 0);
    EXPECT_EQ(GameModeState, GM_DEMO_RUN);
    EXPECT_EQ(Mission, 0);
    EXPECT_EQ(LoadingTipsShow, 1);
    EXPECT_EQ(LoadingTipsPage, 4); // the page is kept
    EXPECT_EQ(FrameRun(), 0);
    EXPECT_EQ(GameModeState, GM_DEMO_RUN);
    EXPECT_EQ(FrameRun(), 0);
    EXPECT_EQ(GameModeState, GM_TO_TITLE);
    EXPECT_EQ(DemoKind, 0);
    EXPECT_EQ(ReturnToMenu, 0);
    EXPECT_EQ(ScriptedSession::ends, 1);
    EXPECT_EQ(g_exits, 1);

    // An aborted demo ends the program through the frame step.
    ScriptedSession::Install({{-2, 10, 0}});
    GameModeState = GM_DEMO_NEW;
    DemoKind = 1;
    EXPECT_EQ(FrameRun(), 0);
    EXPECT_EQ(FrameRun(), 1);
    EXPECT_EQ(GameModeState, GM_TO_TITLE);
    EXPECT_EQ(DemoKind, 1);
    EXPECT_EQ(ExitLock, 1);
    EXPECT_EQ(ScriptedSession::ends, 1);
}

TEST_F(GameModeSessionTest, CutScenesReturnToTheirNextStateOrAbort) {
    struct Case {
        s32 result;
        u8 demoKind;
        s32 stepResult;
        s32 state;
        u8 logoPassAllowed;
        u8 returnToMenu;
        s32 tipsShow;
    } cases[] = {
        {1, 0, 0, GM_SESSION_NEW, 0, 0, 0},
        {-1, 0, 0, GM_SESSION_NEW, 0, 0, 0},
        {-2, 0, 0, GM_TO_TITLE, 0, 1, 1},
        {-2, 1, 1, GM_TO_TITLE, 1, 0, 1}, // demo playback ends the program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result * 10 + c.demoKind);
        g_calls.clear();
        g_exits = 0;
        GameModeState = GM_EVENT_START;
        NextGameModeState = GM_SESSION_NEW;
        DemoKind = c.demoKind;
        LogoPassAllowed = 1;
        ReturnToMenu = 0;
        LoadingTipsShow = 1;
        g_results["EVENT"] = {0, c.result};
        EXPECT_EQ(GameModeStep(), 0);
        EXPECT_EQ(GameModeState, GM_EVENT_RUN);
        EXPECT_EQ(GameModeStep(), 0);
        EXPECT_EQ(GameModeState, GM_EVENT_RUN);
        EXPECT_EQ(GameModeStep(), c.stepResult);
        EXPECT_EQ(GameModeState, c.state);
        EXPECT_EQ(LogoPassAllowed, c.logoPassAllowed);
        EXPECT_EQ(ReturnToMenu, c.returnToMenu);
        EXPECT_EQ(LoadingTipsShow, c.tipsShow);
        EXPECT_EQ(g_calls,
                  (std::vector<std::string>{"EVENT.init", "EVENT.exec", "EVENT.exec", "EVENT.free"}));
        EXPECT_EQ(g_exits, 1);
    }
    DemoKind = 0;
}

// A second run of the game in the same process starts as the first did, whatever state the
// first run ended in: live play (not the demo the first one was aborted in) and a first title
// entry that counts (not the story the first one was closed in, which had stopped the counting).
TEST_F(GameModeSessionTest, ASecondRunStartsAsTheFirstWhereverTheFirstEnded) {
    struct Case {
        const char* name;
        void (*firstRunEnd)();
    } cases[] = {
        {"aborted demo",
         [] {
             ScriptedSession::Install({{-2, 10, 0}});
             GameModeState = GM_DEMO_NEW;
             DemoKind = 1;
             FrameRun();
             EXPECT_EQ(FrameRun(), 1); // the abort ends the program
         }},
        {"closed in the story",
         [] {
             ScriptedSession::Install({});
             GameModeState = GM_EVENT_START;
             NextGameModeState = GM_SESSION_NEW;
             g_results["EVENT"] = {1};
             for (int i = 0; i < 3; ++i)
                 FrameRun();
             EXPECT_EQ(GameModeState, GM_SESSION_RUN); // the window closes in the story's stage
         }},
        {"closed in a session the story menu started",
         [] {
             ScriptedSession::Install({});
             MenuReturnScreen = 3; // the story menu reopens once the session is over
             GameModeState = GM_SESSION_NEW;
             FrameRun();
             EXPECT_EQ(GameModeState, GM_SESSION_RUN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.firstRunEnd();
        ModuleEnd();
        GameShutdown();
        GameModeInit();
        LogoPassCount = 1; // the count is the program's, kept from run to run

        // 0 -> 2 -> 13: the entry counts and the menus open.
        g_results["ADVERTISE"] = {0, 1};
        NextGameModeState = GM_EVENT_START;
        EXPECT_EQ(Steps(3), (std::vector<s32>{GM_TO_TITLE, GM_TITLE_ENTRY, GM_MENU_RUN}));
        EXPECT_EQ(LogoPassCount, 2);
        // A cut-scene left from the menus goes back to the title; it does not end the program.
        g_results["EVENT"] = {-2};
        EXPECT_EQ(Steps(3), (std::vector<s32>{GM_MENU_RUN, GM_EVENT_START, GM_EVENT_RUN}));
        EXPECT_EQ(GameModeStep(), 0);
        EXPECT_EQ(GameModeState, GM_TO_TITLE);
        ModuleEnd();
    }
}

// What a run reads first is as the program's start left it, not as the last run did.
TEST_F(GameModeTest, ASecondRunFindsTheStartValuesTheFirstFound) {
    struct Case {
        const char* name;
        void (*firstRunLeaves)();
        bool (*atStart)();
    } cases[] = {
        {"the title's intro", [] { TitleIntroPending = 0; }, [] { return TitleIntroPending == 1; }},
        {"the first fade from black", [] { ScreenFadeColor = 0; },
         [] { return ScreenFadeColor == 0xFF000000u; }},
        {"the garden quit wait's capture", [] { CapturePending = 0; }, [] { return CapturePending == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.firstRunLeaves();
        ModuleEnd();
        GameShutdown();
        GameModeInit();
        EXPECT_TRUE(c.atStart());
    }
}

// Makes empty texture objects and remembers the bytes they were made from.
class RecordingMaker : public TextureMaker {
  public:
    RecordingMaker() { TextureMaker::SetInstance(this); }
    ~RecordingMaker() override { TextureMaker::SetInstance(nullptr); }
    Orvex::RenderCore::Texture* FromMemory(const uint8_t* bytes, uint32_t size, int32_t) override {
        sources.emplace_back(reinterpret_cast<const char*>(bytes), size);
        auto* t = new Orvex::RenderCore::Texture();
        t->handle = 1;
        return t;
    }
    void Delete(Orvex::RenderCore::Texture* t) override {
        if (!t) return;
        ++deleted;
        delete t;
    }
    std::vector<std::string> sources;
    int deleted = 0;
};

TEST_F(GameModeTest, TheFirstCountedTitleEntryLoadsTheMenuButtonPictures) {
    ResourceFolder folder;
    RecordingMaker maker;
    const std::string pad = "PAD-PICTURES", keys = "KEYBOARD-PICTURES";
    auto put = [&](const std::string& package, const std::string& member, const std::string& bytes) {
        const std::vector<uint8_t> image = PakFixtureImage({{member, {bytes.begin(), bytes.end()}, ""}});
        folder.Put(package, std::string(image.begin(), image.end()));
    };
    put("QEL/menuButton2.pak", "menuButton2\\menu_button_2.png", pad);
    put("QEL/menuButtonK2.pak", "menuButtonK2\\menu_button_2.png", keys);
    const u8 oldLanguage = TextLanguage;
    const s32 oldWay = PlayerInputWay[0];
    TextLanguage = 2;
    PlayerInputWay[0] = 0; // the keyboard pictures
    NextGameModeState = GM_TITLE_ENTRY;
    g_results["ADVERTISE"] = {1, 1};
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 1;
    GameModeStep(); // counted entry: the pictures are loaded
    ASSERT_NE(MenuButtonPack, nullptr);
    EXPECT_EQ(maker.sources, (std::vector<std::string>{keys}));
    GameModeStep(); // the menus end
    PlayerInputWay[0] = 1;
    GameModeStep(); // the next counted entry keeps the loaded package
    EXPECT_EQ(maker.sources.size(), 1u);
    EXPECT_EQ(LogoPassCount, 3);
    ModuleEnd();
    GameShutdown(); // destroys it
    EXPECT_EQ(MenuButtonPack, nullptr);
    EXPECT_EQ(maker.deleted, 1);
    GameModeInit();

    // The pad pictures when player 1 uses a pad; a missing package leaves it unloaded.
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 1;
    GameModeStep();
    EXPECT_EQ(maker.sources.back(), pad);
    ModuleEnd();
    GameShutdown();
    GameModeInit();
    TextLanguage = 4;
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 1;
    GameModeStep();
    EXPECT_EQ(MenuButtonPack, nullptr);
    EXPECT_EQ(GameModeState, GM_MENU_RUN);
    TextLanguage = oldLanguage;
    PlayerInputWay[0] = oldWay;
}

// The first title entry loads the button pictures before the file select reads a save; a save of
// another language changes the text language under them, and the next menu screen loads the
// pictures of the new language (once: a later screen of the same language loads none).
TEST_F(GameModeTest, TheMenuButtonPicturesFollowASaveOfAnotherLanguage) {
    ResourceFolder folder;
    RecordingMaker maker;
    const std::string french = "FRENCH-KEYS", spanish = "SPANISH-KEYS";
    auto put = [&](const std::string& package, const std::string& member, const std::string& bytes) {
        const std::vector<uint8_t> image = PakFixtureImage({{member, {bytes.begin(), bytes.end()}, ""}});
        folder.Put(package, std::string(image.begin(), image.end()));
    };
    put("QEL/menuButtonK2.pak", "menuButtonK2\\menu_button_2.png", french);
    put("QEL/menuButtonK3.pak", "menuButtonK3\\menu_button_3.png", spanish);
    const u8 oldLanguage = TextLanguage;
    const s32 oldWay = PlayerInputWay[0];
    TextLanguage = 2;
    PlayerInputWay[0] = 0;
    MenuScreensLoad(nullptr, 0); // the menus' first screen, in the language they start in
    g_results["ADVERTISE"] = {1, 1};
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 1;
    GameModeStep();
    EXPECT_EQ(maker.sources, (std::vector<std::string>{french}));
    TextLanguage = 3;            // the file select's read of a Spanish save
    MenuScreensLoad(nullptr, 0); // the screen it leaves to
    EXPECT_EQ(maker.sources, (std::vector<std::string>{french, spanish}));
    EXPECT_EQ(maker.deleted, 1);
    ASSERT_NE(MenuButtonPack, nullptr);
    MenuScreensLoad(nullptr, 0);
    EXPECT_EQ(maker.sources.size(), 2u);
    ModuleEnd();
    GameShutdown();
    EXPECT_EQ(maker.deleted, 2);
    GameModeInit();
    TextLanguage = oldLanguage;
    PlayerInputWay[0] = oldWay;
}

// The tips pictures the logos load for the now-loading overlay are given back at the end.
TEST_F(GameModeTest, ShutdownReleasesTheLoadingTipsPictures) {
    ResourceFolder folder;
    RecordingMaker maker;
    const std::vector<uint8_t> image =
        PakFixtureImage({{"tipsK2\\blinke.dds", {'r'}, ""}, {"tipsK2\\tips.dds", {'t'}, ""}});
    folder.Put("QEL/tipsK2.pak", std::string(image.begin(), image.end()));
    const s32 oldWay = PlayerInputWay[0];
    PlayerInputWay[0] = 0;
    TipsLoad(2);
    ASSERT_NE(TipRobotTexture, nullptr);
    ASSERT_NE(TipTextTexture, nullptr);
    ASSERT_EQ(maker.sources.size(), 2u);
    GameShutdown();
    EXPECT_EQ(TipRobotTexture, nullptr);
    EXPECT_EQ(TipTextTexture, nullptr);
    EXPECT_EQ(maker.deleted, 2);
    PlayerInputWay[0] = oldWay;
    GameModeInit();
}

TEST_F(GameModeTest, StartUpHandsBuffersAndDefaultsToTheLibrary) {
    // The shape code morphs into the start-up's model-work buffer, given back at shutdown.
    u32* morph = kzMorphBuffer;
    ASSERT_NE(morph, nullptr);
    // Library reset values and the display defaults.
    EXPECT_EQ(KzLightDistance, 100000000.0f);
    EXPECT_EQ(KzLightMask, 1u); // light 0 switched on after the reset
    LightRecord* light0 = kzLightRecord(0);
    ASSERT_NE(light0, nullptr);
    EXPECT_EQ(light0->f[14], 1.0f);
    EXPECT_EQ(light0->f[15], 0.0f);
    EXPECT_EQ(light0->f[16], 0.0f);
    EXPECT_EQ(kzNodeHook, nullptr);
    const f32 want[2][3] = {{0.0f, 0.0f, 1.0f}, {0.3f, 0.1f, 1.0f}};
    auto expectDefaults = [&] {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(KzDefaultLightVectors[i].x, want[i][0]);
            EXPECT_EQ(KzDefaultLightVectors[i].y, want[i][1]);
            EXPECT_EQ(KzDefaultLightVectors[i].z, want[i][2]);
        }
    };
    expectDefaults();
    // Every module exit sets them again.
    KzDefaultLightVectors[0] = KzDefaultLightVectors[1] = {9.0f, 9.0f, 9.0f};
    GameModeState = GM_LOGO_START;
    g_results["OTHERPRINT"] = {1};
    Steps(2);
    EXPECT_EQ(g_exits, 1);
    expectDefaults();

    // The file loader reports a file it cannot read.
    const s32 errors = FileErrorCount;
    u8 buffer[16];
    EXPECT_EQ(FileLoadWhole("no_such_file.bin", nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(FileErrorCount, errors + 1);

    GameShutdown();
    EXPECT_EQ(kzMorphBuffer, nullptr);
    probe.flushAll();
    EXPECT_TRUE(probe.released(morph));
    GameModeInit();
}

TEST_F(GameModeTest, StartUpLinksThePlayCountersToThePlayersAndSounds) {
    PlayerWork work{};
    TaskData1 data{};
    work.baseChar = 0;
    work.charId = 8; // special-attack thresholds 10, 20, 30
    work.status = 0x8000;
    PlayerWorkTbl[0] = &work;
    PlayerData1Tbl[0] = &data;

    // The extra life sounds (a sound table that knows its id).
    ASSERT_NE(SeTable, nullptr);
    SeParam params[9] = {};
    params[8].cue = 1;
    const SeParamTable table = {9, params};
    const SeParamTable* const oldTable = SeTable->tables[1];
    SeTable->tables[1] = &table;
    LivesAdd(0, 1);
    bool extraLifeSound = false;
    for (const SeSlot& slot : SeTable->slots)
        if (slot.id == SE_EXTRA_LIFE) extraLifeSound = true;
    EXPECT_TRUE(extraLifeSound);
    SeTable->tables[1] = oldTable;
    // Player 1's status bit 15 doubles score points.
    Score = 100;
    ScoreAdd(25);
    EXPECT_EQ(Score, 150);
    // Two-player rings cross the character's first threshold (10, not the default 20).
    TwoPlayerMode = 1;
    Rings[0] = 8;
    SpecialAttackLevel[0][0] = 0;
    RingsAdd(0, 4);
    EXPECT_EQ(SpecialAttackLevel[0][0], 1);
    TwoPlayerMode = 0;
    // A result saved on the way to the garden marks the garden key of player 1's character.
    work.baseChar = 3;
    const s32 oldSlot = SaveSlot;
    SaveSlot = 0;
    GardenVisitPending = 1;
    SaveImageBuf.gardenKeys[3] = 0;
    SaveImageBuild();
    EXPECT_EQ(SaveImageBuf.gardenKeys[3], 1);
    GardenVisitPending = 0;
    SaveSlot = oldSlot;
    PlayerWorkTbl[0] = nullptr;
    PlayerData1Tbl[0] = nullptr;
    Score = 0;
    Rings[0] = 0;
}

TEST_F(GameModeTest, TheFrameStepTakesTheFrameTimeFigures) {
    static s32 ticksInStep = 0;
    g_results["ADVERTISE"] = {0};
    GameModeState = GM_TITLE_ENTRY;
    LogoPassCount = 1;
    GameModeStep();
    FrameSvc.storeCallbacks = [] { TickCounter = -ticksInStep; }; // the processing ticks of a frame
    const u32 oldRate = TickRate;
    TickRate = 14400; // 60 ticks a frame
    FrameLoadDisplayMark = 12;
    ticksInStep = 30;
    FrameRun();
    EXPECT_EQ(FrameLoadTotal, 500);   // half a frame
    EXPECT_EQ(FrameLoadDisplay, 200); // 12 of 60 ticks
    ticksInStep = 90;
    FrameRun();
    EXPECT_EQ(FrameLoadTotal, 1500);
    TickRate = oldRate;
    FrameLoadDisplayMark = 0;
}

TEST_F(GameModeTest, ScenarioReachesTheMenus) {
    g_results["OTHERPRINT"] = {0, 0, 0, 1};
    int steps = RunUntil(20, [] { return GameModeState == GM_MENU_RUN; });
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(g_calls.front(), "OTHERPRINT.init");
}

} // namespace

// The first title entry starts the save image from a new game's best times, so a first kart
// race can enter its time.
TEST_F(GameModeTest, TheFirstTitleEntryStartsTheSaveImageFromNewGameTimes) {
    std::memset(&SaveImageBuf, 0x11, sizeof(SaveImageBuf));
    SaveImageInitPending = 1;
    GameModeState = GM_TITLE_ENTRY;
    GameModeStep();
    EXPECT_EQ(SaveImageInitPending, 0);
    EXPECT_EQ(SaveImageBuf.emblemCount, 0);
    for (const KartRecord& k : SaveImageBuf.karts) {
        EXPECT_EQ(k.emblem, 0);
        const u8 minutes[3] = {30, 40, 50};
        for (s32 i = 0; i < 3; ++i) {
            EXPECT_EQ(k.best[i].minutes, minutes[i]);
            EXPECT_EQ(k.best[i].seconds, 0);
            EXPECT_EQ(k.best[i].hundredths, 0);
        }
    }
    EXPECT_EQ(SaveImageBuf.stages[10].best[2][1].minutes, 40);
    EXPECT_EQ(SaveImageBuf.bossAttack[1].best[0][2].minutes, 80);
    KartMenuCourse = 1;
    KartCharacter = 3;
    KartTimeRecord(1, 2, 3);
    const KartEntry& best = SaveImageBuf.karts[1].best[0];
    EXPECT_EQ((std::vector<u8>{best.minutes, best.seconds, best.hundredths, best.character}),
              (std::vector<u8>{1, 2, 3, 3}));
    EXPECT_EQ(SaveImageBuf.karts[1].best[1].minutes, 30);
    EXPECT_EQ(SaveImageBuf.karts[1].best[2].minutes, 40);
}
