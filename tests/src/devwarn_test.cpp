// Device warning screen: selection of the warning and the kept message number, the warning text
// and its drawing, show and hide with sound and vibration held and resumed, one warning frame
// around a cut-scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Event/event_mode.h"
#include "src/Text.h"
#include "src/Kzutil/kzrender.h"
#include "src/devwarn.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/vibration.h"
#include "tests/support/memory_probe.h"
#include "tests/support/scripted_pads.h"

namespace {

std::vector<std::string> g_calls;
int g_colourWrites = 0;
s32 g_cutSceneStatus = 0;

void RecordState(s32 id, s32) {
    if (id == 20) ++g_colourWrites;
}
s32 HookPause(s32 on) {
    g_calls.push_back(on ? "pause" : "resume");
    return 0;
}
s32 HookStatus(s32) {
    g_calls.push_back("status");
    return g_cutSceneStatus;
}
s32 HookStep(s32) {
    g_calls.push_back("step");
    return 0;
}

// A warning-text table: texts 18 and 19 are given, 20 and 21 are empty.
void WarnTable(std::vector<u8>& buf) {
    buf.assign(TEXT_MCWARN_SIZE, 0);
    auto put = [&](u32 at, u32 v) {
        for (int b = 0; b < 4; ++b)
            buf[at + b] = (u8)(v >> (24 - 8 * b));
    };
    put(18 * 4, 200);
    std::memcpy(&buf[200], "NO DISC", 8);
    put(19 * 4, 220);
    std::memcpy(&buf[220], "%s%n\nREAD ERROR", 16);
    put(22 * 4, 0xFFFFFFFFu);
}

class DevWarn : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        g_colourWrites = 0;
        g_cutSceneStatus = 0;
        WarnTable(table_);
        savedTable_ = TextMcwarn;
        TextMcwarn = table_.data();
        kzRenderStateSetHook = RecordState;
        for (GardenHook& h : GardenHooks)
            h = nullptr;
        GameModeState = 0;
        EventRestartRequest = 0;
        SysMessageNumber = 5;
        DeviceWarnInstall();
    }
    void TearDown() override {
        kzRenderStateSetHook = nullptr;
        TextMcwarn = savedTable_;
        for (GardenHook& h : GardenHooks)
            h = nullptr;
        GameModeState = 0;
        SysMessageNumber = 0;
        TaskReleaseAll();
    }
    void CutScene(s32 status) {
        GameModeState = 8;
        GardenHooks[10] = HookPause;
        GardenHooks[11] = HookStatus;
        GardenHooks[13] = HookStep;
        g_cutSceneStatus = status;
    }

    std::vector<u8> table_;
    void* savedTable_ = nullptr;
};

TEST_F(DevWarn, SelectKeepsTheMessageNumberFromBeforeTheWarning) {
    struct Case {
        s32 kind;
        u8 message;
        u8 code;
    } cases[] = {{8, 20, 233}, {7, 21, 227}, {9, 21, 227}, {11, 22, 236}, {4, 23, 236}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SysMessageNumber = 5;
        DeviceWarnCode = 0;
        EXPECT_EQ(DeviceWarnSelect(c.kind), c.message - 20);
        EXPECT_EQ(SysMessageNumber, c.message);
        EXPECT_EQ(DeviceWarnCode, c.code);
        EXPECT_EQ(DeviceWarnSavedMessage, 5);
    }
    // Another kind while no warning shows changes nothing.
    SysMessageNumber = 5;
    DeviceWarnCode = 0;
    EXPECT_EQ(DeviceWarnSelect(6), -15);
    EXPECT_EQ(SysMessageNumber, 5);
    EXPECT_EQ(DeviceWarnCode, 0);
    // Kinds 8 then 4: the number from before the first warning comes back at the end.
    DeviceWarnShow(8);
    DeviceWarnShow(4);
    EXPECT_EQ(SysMessageNumber, 23);
    DeviceWarnHide(0);
    EXPECT_EQ(SysMessageNumber, 5);
    EXPECT_EQ(DeviceWarnCode, 0);
}

TEST_F(DevWarn, WarningTextIsCentredAndFreedAfterDrawing) {
    MemoryProbe probe;
    SysMessageNumber = 20;
    DeviceWarnTextSet();
    MsgCanvas& c = DeviceWarnCanvas;
    ASSERT_NE(c.pixels, nullptr);
    EXPECT_EQ(c.x, 320 - c.width / 2);
    EXPECT_EQ(c.y, 240 - c.height / 2);
    EXPECT_EQ(c.textColour, 0xFFE0E0E0u);
    EXPECT_EQ(c.shadowColour, 0xFF503010u);
    EXPECT_EQ(c.panelColour, 0xC0B46C28u);
    const u16 oneLineWidth = c.width;
    SysMessageNumber = 21; // two lines, the text taken as it stands
    DeviceWarnTextSet();
    EXPECT_GT(c.height, 28);
    EXPECT_NE(c.width, oneLineWidth);

    struct Case {
        u8 message;
        int colourWrites; // the text is drawn twice
    } cases[] = {{20, 2}, {21, 2}, {22, 0}, {23, 0}, {5, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        g_colourWrites = 0;
        SysMessageNumber = k.message;
        DeviceWarnDraw();
        EXPECT_EQ(g_colourWrites, k.colourWrites);
        EXPECT_EQ(c.pixels, nullptr);
        EXPECT_EQ(c.texSlot, 0);
        EXPECT_EQ(c.width, 0);
    }
    // Without a warning table nothing is drawn.
    TextMcwarn = nullptr;
    SysMessageNumber = 20;
    g_colourWrites = 0;
    DeviceWarnDraw();
    EXPECT_EQ(g_colourWrites, 0);
    probe.flushAll();
}

// A warning text wider than the screen starts at its left edge: centring it would put its corner
// left of the screen, which the canvas's place cannot hold (it came out far off to the right).
TEST_F(DevWarn, AWarningTextWiderThanTheScreenStartsAtItsLeftEdge) {
    const char text[] = "THE DISC COULD NOT BE READ AND THE GAME WAITS FOR IT, PLEASE LOOK AT THE DISC";
    const u32 at = 300;
    for (int b = 0; b < 4; ++b)
        table_[20 * 4 + b] = (u8)(at >> (24 - 8 * b));
    std::memcpy(&table_[at], text, sizeof text);
    SysMessageNumber = 22;
    DeviceWarnTextSet();
    MsgCanvas& c = DeviceWarnCanvas;
    ASSERT_NE(c.pixels, nullptr);
    ASSERT_GT(c.width, 640);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.panelX, 0);
    EXPECT_EQ(c.y, 240 - c.height / 2);
    DeviceWarnDraw(); // frees the canvas
}

TEST_F(DevWarn, ShowAndHideHoldAndResumeSoundAndVibration) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    ASSERT_TRUE(pads.Start());
    PlayerPort[0] = 0;
    VibrationOn = 1;
    VibStart(0, 30, 50, 7);
    TaskRunLevel(0);
    TaskRunLevel(0);
    ASSERT_NE(pads.input.MotorLeft(0), 0);

    for (s32 kind : {8, 11}) {
        SCOPED_TRACE(kind);
        g_calls.clear();
        CutScene(0);
        SoundPaused = 0;
        DeviceWarnShow(kind);
        EXPECT_EQ(pads.input.MotorLeft(0), 0);
        EXPECT_EQ(SoundPaused, kind == 8 ? 1 : 0); // kind 11 stops music and voices instead
        EXPECT_EQ(g_calls, (std::vector<std::string>{"pause"}));
        DeviceWarnHide(0);
        EXPECT_EQ(SoundPaused, 0);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"pause", "resume"}));
        EXPECT_EQ(EventRestartRequest, 1);
    }
    // Outside a cut-scene the hooks are left alone.
    GameModeState = 0;
    EventRestartRequest = 0;
    g_calls.clear();
    DeviceWarnShow(8);
    DeviceWarnHide(0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(EventRestartRequest, 0);
    PlayerPort[0] = -1;
}

TEST_F(DevWarn, OneFrameAroundACutScene) {
    struct Case {
        const char* what;
        s32 status;
        std::vector<std::string> calls;
    } cases[] = {
        {"no problem", 0, {"status"}},
        {"device problem", 4, {"status", "pause", "step", "status", "resume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        CutScene(c.status);
        EventRestartRequest = 0;
        SysMessageNumber = 5;
        g_colourWrites = 0;
        DeviceWarnFrame();
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(SysMessageNumber, 5);
        EXPECT_EQ(DeviceWarnCode, 0);
        EXPECT_EQ(SoundPaused, 0);
        EXPECT_EQ(EventRestartRequest, c.status == 4 ? 1 : 0);
    }
    // The installed hooks are this screen's.
    EXPECT_EQ(DeviceWarnHooks.enabled(), 1);
    EXPECT_EQ(DeviceWarnHooks.show, DeviceWarnShow);
    EXPECT_EQ(DeviceWarnHooks.hide, DeviceWarnHide);
}

} // namespace
