// The game-mode machine with recording modules, the module-exit rules and the frame order.
#include "src/main_gc.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "src/card.h"
#include "src/menu/frontend.h"
#include "src/menu/otherprint.h"
#include "src/module_table.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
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
    // The menus end at once and return to the title entry each time.
    NextGameModeState = GM_TITLE_ENTRY;
    g_results["ADVERTISE"] = std::deque<s32>(20, 1);
    g_results["OTHERPRINT"] = std::deque<s32>(20, 1);
    int logos = 0, menus = 0;
    for (int i = 0; i < 60; ++i) {
        GameModeStep();
        if (GameModeState == GM_LOGO_START) ++logos;
        if (GameModeState == GM_MENU_RUN) ++menus;
    }
    EXPECT_GT(logos, 2);
    EXPECT_NEAR(menus, 2 * logos, 2);
    EXPECT_TRUE(g_reseededAtEveryExit);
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

TEST_F(GameModeTest, ScenarioReachesTheMenus) {
    g_results["OTHERPRINT"] = {0, 0, 0, 1};
    int steps = RunUntil(20, [] { return GameModeState == GM_MENU_RUN; });
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(g_calls.front(), "OTHERPRINT.init");
}

} // namespace
