// The menu mode's files and start values for scenario tests.
#include "tests/support/menu_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/system.h"
#include "port/launch_config.h"
#include "port/timer.h"
#include "src/Kzutil/kzpad.h"
#include "src/module_table.h"
#include "src/task.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "src/sound.h"
#include "src/vibration.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/step_runner.h"
#include "tests/support/texture_archive.h"

namespace {
// Fills a resource folder with generated module and texture archive files, then drives the menu
// mode over them one frame at a time. SetUp writes the files and starts the game, Start runs the
// mode's prolog and init, and Press and Until step Frame until a menu reaches the awaited step.
// Each frame moves the fake clock 16 ms on, so waits are counted in frames, not in real time.
// TearDown shuts the game down and puts a set of shared globals back.
std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}
std::string ModuleFile(uint32_t dataSize) {
    std::string rel(36, '\0');
    // Stores the size big-endian in the last four of the 36 bytes: 256 is 0x00000100, so bytes 32
    // to 35 become 00 00 01 00.
    for (int i = 0; i < 4; i++)
        rel[32 + i] = static_cast<char>(dataSize >> (24 - 8 * i));
    return rel;
}
} // namespace

void MenuFixtureWrite(const ResourceFolder& res) {
    res.Put("ADVERTISED.REL", ModuleFile(256));
    res.Put("OTHERPRINTD.REL", ModuleFile(256));
    res.Put("ENDINGD.REL", ModuleFile(256));
    res.Put("EMBLEMGETD.REL", ModuleFile(256));
    res.Put("MCWARND.REL", ModuleFile(256));
    struct Archive {
        const char* name;
        uint16_t textures;
    };
    const Archive archives[] = {{"alphaTitle", 12}, {"alphaTitle_e", 12}, {"newMenu", 24},
                                {"options", 80},    {"stageMap", 104},    {"stageMapBG", 18},
                                {"BG_default", 8},  {"BG_default_e", 8},  {"CONSOLE", 25},
                                {"vornlogo", 12},   {"dudurEnding", 8},   {"staffRoll", 4},
                                {"tvSetting", 18}};
    // Runs on through both lists so that no two archives overlap: alphaTitle takes 12 from 600, so
    // alphaTitle_e starts at 612.
    uint32_t first = 600;
    for (const Archive& a : archives) {
        res.Put(std::string(a.name) + ".PRS", Bytes(PrsEncode(TextureArchiveImage(a.textures, first))));
        first += a.textures;
    }
    // The emblem's, the sound test's and the tutorial's archives (its robot and page frame, and
    // its five pages), whose models draw only with their textures: pictures the console reader
    // decodes.
    const Archive pictured[] = {{"eGet", 6},       {"soundTest_DLC", 64}, {"soundTest_e_DLC", 64},
                                {"tutorial", 24},  {"move_kihon", 8},     {"move_tarvo", 8},
                                {"move_pibbo", 8}, {"move_grotha", 8},    {"move_pemu", 8}};
    for (const Archive& a : pictured) {
        res.Put(std::string(a.name) + ".PRS", Bytes(PrsEncode(PlainArchiveImage(a.textures, first))));
        first += a.textures;
    }
}

bool MenuFixtureSaveWrite(int n) {
    SaveSlot = 0;
    SavePathSlot(n);
    SaveFileName = SavePathS;
    const bool ok = SaveImageBuild() == 1;
    SaveSlot = -1;
    // Zeroed so that what a test later finds in the buffer does not come from this build.
    std::memset(&SaveImageBuf, 0, sizeof(SaveImageBuf));
    return ok;
}

void MenuFixtureReset() {
    SaveSlot = -1;
    SaveFileName = SavePathS;
    WindowWidth = 853.0f;
    WindowHeight = 480.0f;
    PlayerInputWay[0] = 1;
    SoundMono = 0;
    VibrationOn = 1;
    MenuOptionByte = 0;
    MenuReturnReason = 0;
    TitleIntroPending = 1;
    DemoIndex = 0;
    ExitLock = 0;
    LogoPassCount = 0;
    LogoPassAllowed = 1;
    SaveImageInitPending = 1;
}

void MenuModeTest::SetUp() {
    MenuFixtureWrite(res);
    // Faked before the timer restarts and the game starts, so neither begins while the real clock
    // runs.
    plat::ClockFakeSet(true, 1000);
    Timer::Instance()->Restart();
    GameModeInit();
    // A failure leaves SetUp here; googletest then skips the test body but still runs TearDown.
    ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
    pads.Start();
    ProgressReset();
    // MenuFixtureReset leaves this at 1, so it is cleared anew for each test before the mode
    // starts.
    TitleIntroPending = 0;
}

void MenuModeTest::TearDown() {
    // A test may end without having called Start, and then there is no menu mode to free.
    if (started) MenuModeFree();
    ModuleEnd();
    TaskReleaseAll();
    GameShutdown();
    VertexBatchBufferFree();
    MenuFixtureReset();
    plat::ClockFakeSet(false);
}

void MenuModeTest::Start() {
    AdvertiseProlog();
    CurrentMode->init();
    started = true;
}

s32 MenuModeTest::Frame() {
    if (streamsRun) FrameSvc.streamUpdate();
    kzReadPads();
    // Cleared after the read and before the mode runs, so the mode sees 0 whatever the read
    // stored.
    if (noSecondPad) kzPad[1].support = 0;
    // The frame function is looked up each time, so a change of CurrentMode takes effect on the
    // next frame.
    last = ModeExecFrame(CurrentMode)();
    VertexBatchReset();
    plat::ClockFakeAdvance(16);
    return last;
}

void MenuModeTest::MachineFrame() {
    kzReadPads();
    GameModeStep();
    GameFrameEnd();
    VertexBatchReset();
    plat::ClockFakeAdvance(16);
}

int MenuModeTest::Until(int frames, const std::function<bool()>& done) {
    return RunUntil(frames, done, [this] { Frame(); });
}

int MenuModeTest::MachineUntil(int frames, const std::function<bool()>& done) {
    return RunUntil(frames, done, [this] { MachineFrame(); });
}

void MenuModeTest::Press(const char* key, int times) {
    for (int i = 0; i < times; i++) {
        // Each press takes two frames, and the released one separates it from the next press of
        // the same key: four presses run eight frames.
        pads.Key(key, true);
        Frame();
        pads.Key(key, false);
        Frame();
    }
}

void MenuModeTest::ToMainMenu() {
    SaveSlot = 0;
    Start();
    // Until gives -1 when the frames run out, so a stuck menu fails here. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_GE(Until(100, [] { return MenuId == MENU_TITLE && MenuStep == 2; }), 0);
    Press("RETURN");
    ASSERT_GE(Until(100, [] { return MenuId == MENU_MAIN && MenuStep == 2; }), 0);
}

void MenuModeTest::ToHelpEntry(int downs) {
    Press("DOWN", 4);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuStep == 16; }), 0);
    Press("DOWN", downs);
}

void MenuModeTest::ToExtrasEntry(int entry) {
    // With 0 no DOWN is pressed in the panel, so the X below picks the entry it opens on.
    ToHelpEntry(0);
    Press("X");
    ASSERT_GE(Until(60, [] { return MenuId == MENU_MAIN && MenuStep == 10; }), 0);
    // Entry 3 lies one step to the right and takes input at step 3; any other value leads to the
    // emblems, ready at step 2.
    if (entry == 3) Press("RIGHT");
    Press("X");
    const s32 id = entry == 3 ? MENU_SOUND_TEST : MENU_EMBLEMS;
    const s32 step = entry == 3 ? 3 : 2;
    ASSERT_GE(Until(200, [id, step] { return MenuId == id && MenuStep == step; }), 0);
}
