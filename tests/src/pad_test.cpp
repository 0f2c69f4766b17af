// Library pad records and the players' input records: bit remapping, edges, stick scaling,
// peripheral lookup, stick angle and magnitude, direction bits and key repeat, button flags,
// demo playback and a scripted key press reaching player 1.
#include "port/controller_manager.h"
#include "src/Kzutil/kzpad.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/play_counters.h"
#include "src/menu/frontend.h"
#include "src/Camera/camera.h"
#include "tests/support/scripted_pads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The port records the merge of the next frame produces.
PortPadRecord g_staged[4];
s32 StagedMerge() {
    std::memcpy(PortPadState, g_staged, sizeof(g_staged));
    return 0;
}

// Feeds the library records from staged port records instead of the controllers.
struct PortFixture : ::testing::Test {
    ScriptedPads pads;
    void SetUp() override {
        std::memset(g_staged, 0, sizeof(g_staged));
        kzPadMerge = StagedMerge;
        PlayerPadOn[0] = 1; // in play: the play start has switched player 1's controller on
    PadInputOn = 1;     // and the stage's fade-in has switched the controllers on
        PadInputOn = 1;     // and the stage's fade-in has switched the controllers on
    }
    void TearDown() override { kzPadMerge = PadMerge; }
    void Port(uint32_t buttons, int lx = 0, int ly = 0) {
        g_staged[0].buttons = buttons;
        g_staged[0].leftX = lx;
        g_staged[0].leftY = ly;
    }
};

TEST(KzPad, RemapTable) {
    EXPECT_EQ(kzRemapButtons(0x1), 0x40u);
    EXPECT_EQ(kzRemapButtons(0x1000 | 0x100), 0x8u | 0x4u);
    EXPECT_EQ(kzRemapButtons(0x40 | 0x20 | 0x10), 0x20000u | 0x10000u | 0x100u);
    EXPECT_EQ(kzRemapButtons(0x4000), 0u);
    EXPECT_EQ(kzRemapButtons(0x10001), 0x40u); // only the low 16 bits count
}

TEST(KzPad, PeripheralLookup) {
    EXPECT_EQ(kzGetPad(2, 6), &kzPad[1]);
    EXPECT_EQ(kzGetPad(2, 7), &kzPad[2]);
    EXPECT_EQ(kzGetPad(0, 18), &kzPad[3]);
    EXPECT_EQ(kzGetPad(1, 19), nullptr);
    EXPECT_EQ(kzGetPad(9, 7), nullptr);
}

TEST_F(PortFixture, EdgesSticksAndAbsentPads) {
    Port(0x1, -127, 100);
    g_staged[0].leftTrigger = 30;
    g_staged[0].rightTrigger = 200;
    kzReadPads();
    EXPECT_EQ(kzPad[0].on, 0x40u);
    EXPECT_EQ(kzPad[0].press, 0x40u);
    EXPECT_EQ(kzPad[0].off, ~0x40u);
    EXPECT_EQ(kzPad[0].x1, -225);
    EXPECT_EQ(kzPad[0].y1, -177);
    EXPECT_EQ(kzPad[0].trigger1, 30);
    EXPECT_EQ(kzPad[0].trigger2, 200);
    EXPECT_EQ(kzPad[0].support, KZ_PAD_SUPPORT);
    EXPECT_EQ(*kzPad[0].status, KZ_PAD_STATUS_CONNECTED);
    kzReadPads();
    EXPECT_EQ(kzPad[0].on, 0x40u);
    EXPECT_EQ(kzPad[0].press, 0u);
    Port(0);
    kzReadPads();
    EXPECT_EQ(kzPad[0].release, 0x40u);
    kzReadPads();
    EXPECT_EQ(kzPad[0].release, 0u);

    g_staged[1].status = 1; // absent pad
    g_staged[1].buttons = 0x1000;
    kzReadPads();
    EXPECT_EQ(kzPad[1].support, 0u);
    EXPECT_EQ(*kzPad[1].status, 0u);
    EXPECT_EQ(kzPad[1].on, 0u);
}

TEST_F(PortFixture, StickAngleAndMagnitude) {
    struct {
        int x, y; // library stick values
        uint32_t angle;
        float magnitude;
    } cases[] = {{14, -14, 0, 0.0f},         {64, 0, 0, 1.0f},       {39, 0, 0, 0.125f},
                 {0, 64, 0x4000, 1.0f},      {0, -64, 0xC000, 1.0f}, {-64, 0, 0x8000, 1.0f},
                 {-20, 20, 24576, 0.004887f}};
    for (auto c : cases) {
        PlayerPad[0].x1 = static_cast<s16>(c.x);
        PlayerPad[0].y1 = static_cast<s16>(c.y);
        PadStickUpdate();
        EXPECT_EQ(PlayerStick[0].angle, c.angle) << c.x << "," << c.y;
        EXPECT_NEAR(PlayerStick[0].magnitude, c.magnitude, 1e-4f) << c.x << "," << c.y;
    }
    // Pushed once when the magnitude reaches 0.5 from below.
    PlayerPad[0].x1 = 0;
    PadStickUpdate();
    PlayerPad[0].x1 = 64;
    PadStickUpdate();
    EXPECT_EQ(StickPushed[0], 1);
    PadStickUpdate();
    EXPECT_EQ(StickPushed[0], 0);
    // Player input off: no stick.
    PlayerPadOn[0] = 0;
    PadStickUpdate();
    EXPECT_EQ(PlayerStick[0].magnitude, 0.0f);
}

TEST_F(PortFixture, DirectionBitsAndRepeat) {
    // Library x of exactly 40 sets the right bit, 39 does not (port values 23 and 22 scale to
    // 40 and 39).
    Port(0, 22);
    pads.Step();
    EXPECT_EQ(PadHeld[0] & 0x80, 0u);
    Port(0, 23);
    pads.Step();
    EXPECT_EQ(PadHeld[0] & 0x80, 0x80u);
    EXPECT_EQ(PadPress[0] & 0x80, 0x80u);

    // Held digital down: a press at once, then 31 updates later, then every 6.
    Port(0);
    pads.Step();
    Port(0x4);
    std::vector<int> presses;
    for (int i = 0; i < 50; ++i) {
        pads.Step();
        if (PadPress[0] & 0x20) presses.push_back(i);
    }
    EXPECT_EQ(presses, (std::vector<int>{0, 31, 37, 43, 49}));
    Port(0);
    pads.Step();
    Port(0x4);
    pads.Step();
    EXPECT_EQ(PadPress[0] & 0x20, 0x20u); // releasing restarts the wait
    pads.Step();
    EXPECT_EQ(PadPress[0] & 0x20, 0u);
}

TEST_F(PortFixture, InputOffIdlesPlayersButMenusSeePresses) {
    PadInputOn = 0;
    Port(0x100); // A
    pads.Step();
    EXPECT_EQ(PlayerPad[0].on, 0u);
    EXPECT_EQ(PlayerPad[0].off, 0xFFFFFFFFu);
    EXPECT_EQ(PadPress[0], 0x4u);
    EXPECT_EQ(PlayerPort[0], 0);
}

TEST_F(PortFixture, ButtonFlags) {
    Port(0x100); // A -> jump 0x4
    pads.Step();
    EXPECT_EQ(PadJumpPressed[0], 1);
    EXPECT_EQ(PadJumpHeld[0], 1);
    Port(0x100 | 0x200); // B (0x2) while A is held
    pads.Step();
    EXPECT_EQ(PadJumpPressed[0], 0);
    EXPECT_EQ(PadActionPressed[0], 1);
    Port(0x400); // X (0x400) pressed while B was held: no new action press
    pads.Step();
    EXPECT_EQ(PadActionPressed[0], 0);
    EXPECT_EQ(PadJumpReleased[0], 1);
}

TEST_F(PortFixture, OnlyPortTwoConnected) {
    g_staged[0].status = 1;
    g_staged[1].status = 1;
    g_staged[3].status = 1;
    Port(0x1000);
    pads.Step();
    EXPECT_EQ(PlayerPort[0], -1);
    EXPECT_EQ(PlayerPort[1], -1);
    EXPECT_EQ(PlayerPort[2], 2);
    EXPECT_EQ(PlayerPort[3], -1);
    EXPECT_EQ(PortPad[0], &EmptyPad);
    EXPECT_EQ(PlayerPad[0].on, 0u);
}

PadDemoFrame g_demo;
s32 g_demoKind;
s32 DemoSource(PadDemoFrame** frame) {
    *frame = &g_demo;
    return g_demoKind;
}

TEST_F(PortFixture, DemoPlaybackAndRecording) {
    PadDemoSource = DemoSource;
    g_demoKind = 1;
    g_demo = {};
    g_demo.held[0] = 0x4;
    g_demo.pressed[0] = 0x4;
    g_demo.stickX[0] = 50;
    g_demo.stick[0] = {0x1234, 0.75f};
    pads.Step();
    EXPECT_EQ(PlayerPad[0].on, 0x4u);
    EXPECT_EQ(PlayerPad[0].press, 0x4u);
    EXPECT_EQ(PlayerPad[0].release, 0x4u); // a new press shows in both words
    EXPECT_EQ(PlayerPad[0].x1, 50);
    EXPECT_EQ(PlayerStick[0].angle, 0x1234u);

    g_demoKind = 2;
    Port(0x1000, 127);
    pads.Step();
    EXPECT_EQ(g_demo.held[0], 0x8u);
    EXPECT_EQ(g_demo.stickX[0], 225);
    PadDemoSource = PadDemoFromBuffer;
}

TEST_F(PortFixture, TheGameHooksReadTheDemoBufferTheCameraAndThePlayerCount) {
    PadInputOn = 1;
    PlayerPadOn[0] = PlayerPadOn[1] = 1;
    // Demo playback reads the record of the current frame count from the demo buffer.
    PadDemoFrame& record = PadDemoBuffer()[7];
    record = {};
    record.held[0] = 0x4;
    record.stickX[0] = 30;
    record.stick[0] = {0x2222, 0.5f};
    Port(0x1000); // live Start (library bit 0x8)
    DemoKind = 1;
    GameFrameCount = 7;
    pads.Step();
    EXPECT_EQ(PlayerPad[0].on, 0x4u);
    EXPECT_EQ(PlayerPad[0].x1, 30);
    EXPECT_EQ(PlayerStick[0].angle, 0x2222u);
    GameFrameCount = static_cast<s32>(PAD_DEMO_RECORDS); // past the buffer: live input
    pads.Step();
    EXPECT_EQ(PlayerPad[0].on & 0xCu, 0x8u);
    GameFrameCount = 7;
    DemoKind = 0; // live play
    pads.Step();
    EXPECT_EQ(PlayerPad[0].on & 0xCu, 0x8u);
    GameFrameCount = 0;

    // Camera-relative sticks turn by the yaw of the player's view (screen 0 beyond the count).
    CameraView views[2] = {};
    views[0].ang[1] = 0x1000;
    views[1].ang[1] = 0x2000;
    CameraView* const saved[2] = {CameraViewPtr[0], CameraViewPtr[1]};
    const s32 savedCount = CameraScreenCount;
    CameraViewPtr[0] = &views[0];
    CameraViewPtr[1] = &views[1];
    StickCameraRelative = 1;
    struct Case {
        s32 screens;
        u32 angle1;
    } cases[] = {{1, 0xF000}, {2, 0xE000}};
    for (const Case& c : cases) {
        CameraScreenCount = c.screens;
        PlayerPad[0].x1 = PlayerPad[1].x1 = 64;
        PlayerPad[0].y1 = PlayerPad[1].y1 = 0;
        PadStickUpdate();
        EXPECT_EQ(PlayerStick[0].angle, 0xF000u) << c.screens;
        EXPECT_EQ(PlayerStick[1].angle, c.angle1) << c.screens;
    }
    StickCameraRelative = 0;
    CameraScreenCount = savedCount;
    CameraViewPtr[0] = saved[0];
    CameraViewPtr[1] = saved[1];

    // One player only while neither two-player play nor the front end's state word is set.
    struct Players {
        u8 twoPlayers;
        s32 frontEnd;
        s32 onePlayer;
    } players[] = {{0, 0, 1}, {1, 0, 0}, {0, 3, 0}};
    for (const Players& p : players) {
        TwoPlayerMode = p.twoPlayers;
        FrontEndStateWords[0] = p.frontEnd;
        EXPECT_EQ(PadOnePlayerOnly(), p.onePlayer) << int(p.twoPlayers) << p.frontEnd;
    }
    TwoPlayerMode = 0;
    FrontEndStateWords[0] = 0;
}

TEST(PadTimeline, ReturnAtFrame120ReachesPlayerOne) {
    ScriptedPads pads;
    PlayerPadOn[0] = 1; // in play: the play start has switched player 1's controller on
    PadInputOn = 1;     // and the stage's fade-in has switched the controllers on
    std::string error;
    ASSERT_TRUE(pads.Load("# start the game\n120 key RETURN down\n125 key RETURN up\n", &error)) << error;
    ASSERT_TRUE(pads.Start());
    for (int frame = 0; frame < 130; ++frame) {
        pads.Step();
        bool pressed = (PlayerPad[0].press & 0x8) != 0;
        bool held = (PlayerPad[0].on & 0x8) != 0;
        EXPECT_EQ(pressed, frame == 120) << frame;
        EXPECT_EQ(held, frame >= 120 && frame < 125) << frame;
        EXPECT_EQ((PadPress[0] & 0x8) != 0, frame == 120) << frame;
    }
}

TEST(PadTimeline, PadEventsAndConnection) {
    ScriptedPads pads;
    PlayerPadOn[0] = 1; // in play: the play start has switched player 1's controller on
    PadInputOn = 1;     // and the stage's fade-in has switched the controllers on
    std::string error;
    ASSERT_TRUE(pads.Load("2 pad0 a down\n2 pad0 LX 40000\n3 pad0 connected 0\n", &error)) << error;
    ASSERT_TRUE(pads.Start()); // pad0 is connected from frame 0
    pads.Steps(2);
    EXPECT_EQ(PlayerPad[0].on, 0u);
    pads.Step();
    EXPECT_EQ(PlayerPad[0].on, 0x4u);
    EXPECT_EQ(PortPadState[0].leftX, 126); // 40000 clamped to 32767, truncated
    pads.Step();                           // unplugged: pad 0 falls back to the keyboard
    EXPECT_EQ(PlayerPad[0].on, 0u);
    EXPECT_EQ(PortPadState[0].leftX, 0);
}

} // namespace
