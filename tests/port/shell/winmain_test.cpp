// The program's spine in-process: start-up and shutdown order, the instance lock, the restart
// flag, languages, window geometry, activation and the close question.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render_device.h"
#include "engine/stream_player_table.h"
#include "platform/record.h"
#include "platform/recording_gpu.h"
#include "platform/scripted_input.h"
#include "platform/system.h"
#include "platform/window.h"
#include "port/launch_config.h"
#include "port/render_glue.h"
#include "port/shell/port_game.h"
#include "port/shell/port_steps.h"
#include "port/shell/winmain.h"
#include "port/steam_client.h"
#include "src/Text.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/sound.h"
#include "src/store_hooks.h"
#include "src/vibration.h"
#include "tests/support/nothrow_failure.h"
#include "tests/support/temp_folder.h"

namespace {
std::vector<std::string> g_calls;
s32 g_endAfter = 0; // frameRun returns 1 at this frame (0: never)

void Call(const char* name) {
    g_calls.push_back(name);
}
const PortGameCalls kRecording = {
    [] {
        Call("frame");
        return s32(g_endAfter && s32(std::count(g_calls.begin(), g_calls.end(), "frame")) == g_endAfter);
    },
    [] { Call("mode_init"); },
    [] { Call("game_shutdown"); },
    [] {
        Call("load_data_library");
        return s32(0);
    },
    [] { Call("se_update"); },
    [] { Call("sound_pause"); },
    [] { Call("focus_regained"); },
    [] { Call("vib_stop"); },
};

int Count(const char* name) {
    return int(std::count(g_calls.begin(), g_calls.end(), name));
}

class WinMainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        plat::HeadlessReset();
        plat::CurrentDirectorySet(root.Path());
        plat::InstanceLockFolderSet(root.Path());
        PortGame = kRecording;
        g_calls.clear();
        g_endAfter = 0;
        AppActive = 1;
    }
    void TearDown() override {
        PortGame = kPortGameDefault;
        plat::InstanceLockFolderSet("");
        plat::CurrentDirectorySet("");
        plat::HeadlessReset();
        AppActive = 1;
    }
    int RunFrames(const char* commandLine, int frames) {
        plat::WindowCloseAfterFrames(frames);
        return WinMain(plat::ProgramInstance(), 0, commandLine, 1);
    }
    TempFolder root;
};
} // namespace

TEST_F(WinMainTest, StartsUpRunsFramesAndShutsDownInOrder) {
    root.Write("Config/StageSelectConfig.ini", "[debug]\nin_game_debug = 1\n");
    plat::ScreenSaverActiveSet(true);
    EXPECT_EQ(RunFrames("", 3), 0);
    const std::vector<std::string> expected = {
        "instance_lock",       "restart_flag 0",       "settings_load",
        "language_map",        "window_create",        "store_init",
        "metrics_init",        "fullscreen_flag",      "display_mode_create",
        "debug_switch",        "render_device_create", "shader_manager_create",
        "timer_restart",       "input_init",           "key_table",
        "sound_init",          "movie_init",           "game_mode_init",
        "data_module_load",    "startup_done",         "keep_awake",
        "screen_saver_off",    "message_loop",         "game_shutdown",
        "movie_shutdown",      "stream_shutdown",      "input_shutdown",
        "metrics_clean",       "store_shutdown",       "leaderboard_free",
        "shader_manager_free", "display_mode_free",    "power_normal",
        "screen_saver_on",     "deferred_free_flush",  "instance_unlock",
    };
    EXPECT_EQ(PortSteps(), expected);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"mode_init", "load_data_library", "frame", "frame", "frame",
                                                 "game_shutdown"}));
    EXPECT_EQ(PortLoopCount.frames, 3);
    EXPECT_EQ(InGameDebug, 1);
    EXPECT_EQ(RestartFlag, 0);
    EXPECT_TRUE(plat::ScreenSaverActiveGet());
    EXPECT_EQ(plat::KeepAwakeGet(), unsigned(plat::KEEP_CONTINUOUS));
    // The quit question was asked in the default language (German) and answered yes.
    auto boxes = plat::RecordedWith("message.box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("message.box ZELVARO 2|") + QuitQuestionText(1));
    auto created = plat::RecordedWith("window.create ");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], "window.create ZELVARO 2 captioned 530 285 861 511");
    // The metrics agent is started without its key in any record.
    for (const std::string& line : plat::Recorded())
        EXPECT_EQ(line.find(kDefaultMetricsKey), std::string::npos);
    EXPECT_EQ(plat::RecordedWith("metrics.init").at(0), "metrics.init 1.0 10");
}

TEST_F(WinMainTest, StartUpPutsTheGamesRoutinesIntoTheStoreServices) {
    StoreGameSvc = StoreGameSvcDefault;
    EXPECT_EQ(StoreGameSvc.saveImage(), nullptr);
    EXPECT_EQ(RunFrames("", 1), 0);
    EXPECT_EQ(StoreGameSvc.soundPauseAll, &SoundPauseAll);
    EXPECT_EQ(StoreGameSvc.soundFocusRegained, &SoundFocusRegained);
    EXPECT_EQ(StoreGameSvc.bestRead, &LeaderboardBestRead);
    EXPECT_EQ(StoreGameSvc.saveImage(), &SaveImageBuf);
    EXPECT_NE(StoreGameSvc.seStart, StoreGameSvcDefault.seStart); // the leaderboard screen's sounds
    EXPECT_EQ(StoreGameSvc.launcherRestart, &LauncherRestart);
    EXPECT_EQ(StoreGameSvc.backBufferCapture, StoreGameSvcDefault.backBufferCapture); // the port's own
    StoreGameSvc = StoreGameSvcDefault;
}

TEST_F(WinMainTest, SettingsDecideWindowLanguagesAndMetrics) {
    root.Write("Config/UserConfig.cfg",
               "<C FullScreen=\"1\" Width=\"2400\" Height=\"1300\" Language=\"5\" Analytics=\"0\"/>");
    root.Write("Config/Keyboard.cfg", "<Players><P Vibrate=\"256\"/></Players>");
    g_endAfter = 2; // the game ends the program itself
    EXPECT_EQ(RunFrames("", 0), 0);
    EXPECT_EQ(PortLoopCount.frames, 2);
    EXPECT_EQ(WindowWidth, 2400.0f);
    EXPECT_EQ(WindowHeight, 1300.0f);
    EXPECT_EQ(TextLanguage, 0);
    EXPECT_EQ(VoiceLanguage, 0);
    EXPECT_EQ(RegionCode, 0);
    EXPECT_EQ(VibrationOn, 0); // the low byte of 256
    EXPECT_EQ(plat::RecordedWith("window.create ").at(0), "window.create ZELVARO 2 popup -240 0 2400 1300");
    const std::vector<std::string>& steps = PortSteps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "metrics_init"), 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "metrics_clean"), 0);
    EXPECT_TRUE(plat::RecordedWith("message.box").empty());
    // The screen saver was off before the start: nothing is switched, neither then nor at exit.
    EXPECT_TRUE(plat::RecordedWith("screensaver.set").empty());
}

TEST_F(WinMainTest, OnlyAWholeCommandLineOfDashRSetsTheRestartFlag) {
    const struct {
        const char* line;
        s32 flag;
    } cases[] = {{"-r", 1}, {"-r ", 0}, {" -r", 0}, {"x -r", 0}, {"-R", 0}, {"", 0}, {"-rr", 0}};
    for (const auto& c : cases) {
        plat::HeadlessReset();
        RunFrames(c.line, 1);
        EXPECT_EQ(RestartFlag, c.flag) << '"' << c.line << '"';
    }
}

TEST_F(WinMainTest, ASecondCopyEndsAtOnceAndTouchesNothing) {
    plat::InstanceLock* first = nullptr;
    ASSERT_EQ(plat::InstanceLockCreate(kInstanceLockName, &first), plat::LockResult::Acquired);
    PortStepsClear();
    plat::DebugCaptureStart();
    EXPECT_EQ(RunFrames("", 1), 0);
    const std::string said = plat::DebugCaptureTake();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("another copy of the program is running; this one ends"), std::string::npos) << said;
    EXPECT_TRUE(PortSteps().empty());
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(PathExists(root / "Config"));
    plat::InstanceLockClose(first);
}

// A language number outside the table is named in one line and gives English.
TEST_F(WinMainTest, UnknownLanguageIsNamedAndGivesEnglish) {
    root.Write("Config/UserConfig.cfg", "<C Language=\"999\"/>");
    g_endAfter = 1;
    plat::DebugCaptureStart();
    EXPECT_EQ(RunFrames("", 0), 0);
    const std::string said = plat::DebugCaptureTake();
    const std::string line = "UserConfig.cfg: Language 999 is not one of 0-5; English is used";
    const size_t at = said.find(line);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(line, at + 1), std::string::npos) << said;
    EXPECT_EQ(TextLanguage, 1);
    EXPECT_EQ(RegionCode, 1);
}

TEST_F(WinMainTest, AFailedWindowClassEndsWithoutTheGame) {
    plat::WindowFaultSet(true, false);
    EXPECT_EQ(RunFrames("", 1), 0);
    EXPECT_EQ(plat::RecordedWith("message.box").at(0),
              "message.box ERROR|Failed To Register The Window Class.");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(PortSteps().back(), "instance_unlock");
    plat::WindowFaultSet(false, true);
    EXPECT_EQ(RunFrames("", 1), 0);
    EXPECT_EQ(plat::RecordedWith("message.box").back(), "message.box ERROR|Window Creation Error.");
    EXPECT_TRUE(g_calls.empty());
}

// An input timeline that cannot be read refuses the run: no frame runs, the services started so
// far are shut down, the lock is given back, and the program ends with 1 (not a finished run).
TEST_F(WinMainTest, ARefusedStartUpEndsWithOneAfterTheShutdown) {
    plat::ScriptedInput input;
    input.SetBadScript(true);
    plat::InputSet(&input);
    const int result = RunFrames("", 3);
    plat::InputSet(nullptr);
    EXPECT_EQ(result, 1);
    const std::vector<std::string>& steps = PortSteps();
    const auto at = [&](const char* step) { return std::find(steps.begin(), steps.end(), step); };
    EXPECT_NE(at("input_init"), steps.end());
    EXPECT_EQ(at("game_mode_init"), steps.end());
    EXPECT_EQ(at("message_loop"), steps.end());
    EXPECT_EQ(at("game_shutdown"), steps.end()); // the game never started
    EXPECT_NE(at("shader_manager_free"), steps.end());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "instance_unlock");
    EXPECT_EQ(Count("frame"), 0);
    // The lock was given back: a later run starts.
    PortStepsClear();
    EXPECT_EQ(RunFrames("", 1), 0);
    EXPECT_EQ(Count("frame"), 1);
}

// A second run in the same process whose start-up is refused leaves the screen saver as it
// found it: what the first run saw of the saver is not the second run's to give back.
TEST_F(WinMainTest, ARefusedSecondRunLeavesTheScreenSaverAsItFoundIt) {
    plat::ScreenSaverActiveSet(true);
    EXPECT_EQ(RunFrames("", 1), 0);
    EXPECT_TRUE(plat::ScreenSaverActiveGet());
    plat::ScreenSaverActiveSet(false);
    plat::ScriptedInput input;
    input.SetBadScript(true);
    plat::InputSet(&input);
    const int result = RunFrames("", 1);
    plat::InputSet(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(plat::ScreenSaverActiveGet());
}

// A first run whose device was lost as it ended leaves no loss to the next run: a second run
// without a device runs its frames instead of keeping only its sound alive, waiting for that
// loss to be reset on a device it does not have.
TEST_F(WinMainTest, ASecondRunTakesNoDeviceLossFromTheFirst) {
    static plat::RecordingGpu* gpu = nullptr;
    plat::RecordingGpu recording;
    gpu = &recording;
    plat::GpuSet(gpu);
    PortGame.frameRun = [] {
        Call("frame");
        gpu->LoseDevice();
        ScenePresent();
        return s32(1);
    };
    EXPECT_EQ(RunFrames("", 0), 0);
    ASSERT_EQ(Count("frame"), 1);
    ASSERT_TRUE(DeviceLostFlag);

    recording.failCreate = true;
    g_calls.clear();
    g_endAfter = 2;
    PortGame = kRecording;
    PortGame.seTableUpdate = [] {
        Call("se_update");
        if (Count("se_update") == 3) plat::EventPostQuit(0); // ends the run that runs no frame
    };
    EXPECT_EQ(RunFrames("", 0), 0);
    EXPECT_EQ(Count("frame"), 2);
    EXPECT_EQ(Count("se_update"), 0);
    PortGame = kRecording;
    plat::GpuSet(nullptr);
    DeviceLostFlag = false;
}

TEST(LanguageTest, SettingsMapToTextVoiceAndRegion) {
    const struct {
        s32 language;
        u8 text, voice, region;
    } cases[] = {{0, 1, 1, 1}, {1, 4, 1, 2}, {2, 3, 1, 2}, {3, 2, 1, 2},
                 {4, 5, 1, 2}, {5, 0, 0, 0}, {6, 1, 1, 1}, {-1, 1, 1, 1}};
    for (const auto& c : cases) {
        LanguageChoice got = LanguageMap(c.language);
        EXPECT_EQ(got.text, c.text) << c.language;
        EXPECT_EQ(got.voice, c.voice) << c.language;
        EXPECT_EQ(got.region, c.region) << c.language;
    }
    EXPECT_STREQ(QuitQuestionText(6),
                 "Are you sure you want to quit ZELVARO 2?\nYour progress will not be saved!");
    EXPECT_STREQ(QuitQuestionText(-1), QuitQuestionText(6));
    EXPECT_STRNE(QuitQuestionText(0), QuitQuestionText(6)); // the blank before the question mark
}

TEST(GeometryTest, WindowsAreGrownByTheFrameAndCentred) {
    plat::HeadlessReset();
    const struct {
        s32 w, h;
        bool windowed;
        WindowGeometry place;
    } cases[] = {
        {853, 480, true, {530, 285, 861, 511}},     {1920, 1080, false, {0, 0, 1920, 1080}},
        {1280, 1200, false, {320, 0, 1280, 1200}},  // taller than the screen: y is 0
        {2400, 600, false, {-240, 240, 2400, 600}}, // wider: x is negative
        {641, 481, true, {636, 284, 649, 512}},     // integer halves
    };
    for (const auto& c : cases) {
        WindowGeometry g = MainWindowGeometry(c.w, c.h, c.windowed);
        EXPECT_EQ(g.x, c.place.x) << c.w << "x" << c.h;
        EXPECT_EQ(g.y, c.place.y) << c.w << "x" << c.h;
        EXPECT_EQ(g.width, c.place.width);
        EXPECT_EQ(g.height, c.place.height);
    }
}

TEST_F(WinMainTest, InactiveProgramRunsNoFrameButKeepsSoundAlive) {
    LaunchConfig::Instance()->Reset();
    plat::WindowId window = MainWindowCreate(plat::ProgramInstance(), 853, 480, true);
    ASSERT_NE(window, 0u);
    StreamPlayerTable* table = StreamPlayerTable::Instance();
    table->Init(plat::ProgramInstance(), window);
    int streamUpdates = table->adx->updates;
    PortStepsClear();

    plat::EventPost({window, plat::EventKind::ActivateApp, 0});
    plat::EventPost({window, plat::EventKind::ActivateApp, 0}); // a repeat does nothing
    EXPECT_EQ(PortLoopPass(), LoopPass::Message);
    EXPECT_EQ(PortLoopPass(), LoopPass::Message);
    EXPECT_EQ(AppActive, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PortLoopPass(), LoopPass::SoundOnly);
    EXPECT_EQ(Count("frame"), 0);
    EXPECT_EQ(Count("se_update"), 3);
    EXPECT_EQ(table->adx->updates - streamUpdates, 3);
    EXPECT_EQ(Count("sound_pause"), 1);
    EXPECT_EQ(Count("vib_stop"), 1);

    plat::EventPost({window, plat::EventKind::ActivateApp, 1});
    plat::EventPost({window, plat::EventKind::ActivateApp, 1});
    plat::EventPost({window, plat::EventKind::ActivateApp, 2}); // neither: nothing
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PortLoopPass(), LoopPass::Message);
    EXPECT_EQ(Count("focus_regained"), 1);
    EXPECT_EQ(PortLoopPass(), LoopPass::Frame);
    EXPECT_EQ(Count("frame"), 1);
    EXPECT_EQ(PortLoopCount.soundOnly, 3);
    table->Shutdown();
}

// A stream-player table whose sound system could not be made stays unready after its
// initialisation, so the inactive program's sound-only passes leave it alone.
TEST_F(WinMainTest, InactiveProgramPassesATableWithoutSoundSystemBy) {
    LaunchConfig::Instance()->Reset();
    plat::WindowId window = MainWindowCreate(plat::ProgramInstance(), 853, 480, true);
    ASSERT_NE(window, 0u);
    NothrowFailAt(0, false);
    StreamPlayerTable table; // its sound system is the first nothrow allocation
    NothrowFailNone();
    ASSERT_EQ(table.adx, nullptr);
    StreamPlayerTable::InstanceSet(&table);
    table.Init(plat::ProgramInstance(), window);
    EXPECT_EQ(table.ready, 0);
    plat::EventPost({window, plat::EventKind::ActivateApp, 0});
    EXPECT_EQ(PortLoopPass(), LoopPass::Message);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(PortLoopPass(), LoopPass::SoundOnly);
    EXPECT_EQ(Count("se_update"), 2);
    table.Shutdown();
    StreamPlayerTable::InstanceSet(nullptr);
    plat::EventPost({window, plat::EventKind::ActivateApp, 1});
    EXPECT_EQ(PortLoopPass(), LoopPass::Message);
}

TEST_F(WinMainTest, CloseAsksInAWindowAndQuitsAtOnceInFullScreen) {
    LaunchConfig* config = LaunchConfig::Instance();
    config->Reset();
    root.Write("Config/UserConfig.cfg", "<C Language=\"3\"/>");
    plat::WindowId window = MainWindowCreate(plat::ProgramInstance(), 853, 480, true);
    plat::MessageBoxAnswerSet(plat::ANSWER_NO);
    plat::EventPost({window, plat::EventKind::Close, 0});
    EXPECT_EQ(PortLoopPass(), LoopPass::Message);
    EXPECT_EQ(PortLoopPass(), LoopPass::Frame); // "No" keeps the game running
    EXPECT_EQ(plat::RecordedWith("message.box").at(0),
              std::string("message.box ZELVARO 2|") + QuitQuestionText(3));
    EXPECT_EQ(plat::RecordedWith("message.beep").size(), 1u);

    // Keys never reach the default routine, which would destroy nothing but must not act.
    for (auto kind : {plat::EventKind::KeyDown, plat::EventKind::SysKeyDown, plat::EventKind::SysKeyUp})
        EXPECT_EQ(MainWindowProc(window, {window, kind, 18}), 0);

    config->FullScreen = 1;
    plat::EventPost({window, plat::EventKind::Close, 0});
    EXPECT_EQ(PortLoopPass(), LoopPass::Message);
    EXPECT_EQ(PortLoopPass(), LoopPass::Quit);
    EXPECT_EQ(plat::RecordedWith("message.box").size(), 1u); // no second question
    config->Reset();
}

// A full-screen window is hidden while the question is up and shown again without activation.
TEST_F(WinMainTest, TheQuitQuestionHidesAFullScreenWindowWhileItIsUp) {
    const struct {
        bool windowed;
        std::vector<std::string> shows;
    } cases[] = {{true, {}}, {false, {"window.show hide", "window.show show_no_activate"}}};
    for (const auto& c : cases) {
        plat::HeadlessReset();
        plat::WindowId window = MainWindowCreate(plat::ProgramInstance(), 640, 480, c.windowed);
        ASSERT_NE(window, 0u);
        plat::RecordClear();
        plat::MessageBoxAnswerSet(plat::ANSWER_NO);
        EXPECT_EQ(QuitConfirm(window), plat::ANSWER_NO);
        EXPECT_EQ(plat::RecordedWith("window.show"), c.shows) << c.windowed;
        EXPECT_EQ(plat::RecordedWith("cursor.show 1").size(), 1u) << c.windowed;
        EXPECT_EQ(plat::RecordedWith("message.box").size(), 1u);
    }
}

TEST_F(WinMainTest, TheLauncherIsStartedFromTheProgramsOwnFolder) {
    LauncherRestart();
    EXPECT_EQ(plat::RecordedWith("program.launch").at(0),
              "program.launch " + plat::ProgramDirectory() + "/Launcher.exe -r");
    plat::Event event{};
    ASSERT_TRUE(plat::EventPeek());
    EXPECT_FALSE(plat::EventGet(&event)); // the quit
}
