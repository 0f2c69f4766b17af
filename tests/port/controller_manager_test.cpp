// Controllers and the pad merge: keyboard and pads by input way, direction cancelling, right
// stick and triggers, Space and Escape for pressing only, a disconnected pad shifting the
// fallbacks, the player-1 override and vibration requests.
#include "port/controller_manager.h"
#include "port/launch_config.h"
#include "port/shell/winmain.h"
#include "tests/support/scripted_pads.h"

#include <gtest/gtest.h>

namespace {

TEST(PadMerge, KeyboardOnlyFeedsPadsZeroAndOne) {
    ScriptedPads pads;
    ASSERT_TRUE(pads.Start());
    pads.Key("LEFT", true);
    pads.Key("X", true);
    pads.Key("Q", true);
    pads.Key("NUMPAD8", true);
    pads.Key("NUMPADENTER", true);
    PadMerge();
    EXPECT_EQ(PortPadState[0].buttons, 0x0001u | 0x0100u | 0x0040u);
    EXPECT_EQ(PortPadState[0].leftX, -128);
    EXPECT_EQ(PortPadState[0].leftY, 0);
    EXPECT_EQ(PortPadState[0].leftTrigger, 255);
    EXPECT_EQ(PortPadState[0].rightTrigger, 0);
    EXPECT_EQ(PortPadState[1].buttons, 0x0008u | 0x1000u);
    EXPECT_EQ(PortPadState[1].leftY, 127);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(PortPadState[i].buttons, 0u);
        EXPECT_EQ(PortPadState[i].leftX, 0);
    }
}

TEST(PadMerge, BothDirectionsHeld) {
    ScriptedPads pads;
    ASSERT_TRUE(pads.Start());
    struct {
        const char* a;
        const char* b;
        int lx, ly;
    } cases[] = {{"LEFT", "RIGHT", 127, 0}, {"UP", "DOWN", 0, 127}, {"DOWN", "LEFT", -128, -128}};
    for (auto c : cases) {
        pads.Key(c.a, true);
        pads.Key(c.b, true);
        PadMerge();
        EXPECT_EQ(PortPadState[0].leftX, c.lx) << c.a << "+" << c.b;
        EXPECT_EQ(PortPadState[0].leftY, c.ly) << c.a << "+" << c.b;
        pads.Key(c.a, false);
        pads.Key(c.b, false);
    }
}

TEST(PadMerge, InputWaysChooseKeyboardOrPad) {
    struct {
        int way0, way1;
        int padsConnected;
        bool pad0FromPad, pad1FromPad;
    } cases[] = {
        {1, 1, 0, false, false}, {1, 1, 1, true, false}, {0, 1, 1, false, true},
        {0, 0, 2, false, false}, {1, 1, 2, true, true},  {1, 0, 1, true, false},
    };
    for (auto c : cases) {
        ScriptedPads pads;
        for (int u = 0; u < c.padsConnected; ++u)
            pads.input.SetPadConnected(u, true);
        ASSERT_TRUE(pads.Start());
        PlayerInputWay[0] = c.way0;
        PlayerInputWay[1] = c.way1;
        for (int u = 0; u < c.padsConnected; ++u)
            pads.input.SetPadButton(u, plat::PAD_SLOT_Y, true);
        pads.Key("A", true);       // player 1's Y key
        pads.Key("NUMPAD3", true); // player 2's Y key
        PadMerge();
        // A pad gives the Y bit with centred sticks; the keyboard gives Y as well: tell them apart
        // by a pad-only bit.
        for (int u = 0; u < c.padsConnected; ++u)
            pads.input.SetPadButton(u, plat::PAD_SLOT_START, true);
        pads.Key("A", false);
        pads.Key("NUMPAD3", false);
        PadMerge();
        EXPECT_EQ((PortPadState[0].buttons & 0x1000) != 0, c.pad0FromPad)
            << c.way0 << c.way1 << c.padsConnected;
        EXPECT_EQ((PortPadState[1].buttons & 0x1000) != 0, c.pad1FromPad)
            << c.way0 << c.way1 << c.padsConnected;
    }
}

TEST(PadMerge, PadSticksTriggersAndRightStickAsTrigger) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    ASSERT_TRUE(pads.Start());
    pads.input.SetPadAxis(0, plat::PadSlotAxis::RightX, -32768); // fully left: -1
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 32767);   // 0.99997 of full up
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftTrigger, 100);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::RightTrigger, 255);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A | plat::PAD_SLOT_DOWN, true);
    PadMerge();
    const PortPadRecord& r = PortPadState[0];
    EXPECT_EQ(r.rightX, -127);
    EXPECT_EQ(r.leftY, 126); // truncated toward zero
    EXPECT_EQ(r.leftX, 0);
    EXPECT_EQ(r.leftTrigger, 254); // max(trigger x 255, 2 x 127)
    EXPECT_EQ(r.rightTrigger, 255);
    EXPECT_EQ(r.buttons, 0x0040u | 0x0020u | 0x0100u | 0x0004u); // left trigger bit from the stick
}

TEST(PadMerge, DisconnectedPadShiftsFallbacks) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    pads.input.SetPadConnected(2, true);
    ASSERT_TRUE(pads.Start());
    pads.input.SetPadButton(2, plat::PAD_SLOT_B, true);
    PadMerge();
    EXPECT_EQ(PortPadState[2].buttons, 0x0200u);
    pads.input.SetPadConnected(0, false);
    pads.Key("RETURN", true);
    pads.input.SetPadButton(2, plat::PAD_SLOT_B, false);
    PadMerge();
    // Every pad asks for the first game pad again: pads 0 and 1 fall back to the keyboard,
    // pads 2 and 3 keep their old records.
    EXPECT_EQ(PortPadState[0].buttons, 0x1000u);
    EXPECT_EQ(PortPadState[1].buttons, 0u);
    EXPECT_EQ(PortPadState[2].buttons, 0x0200u);
}

TEST(Controllers, SpaceAndEscapeOnlyPress) {
    ScriptedPads pads;
    ASSERT_TRUE(pads.Start());
    QELController* kb = ControllerManager::Instance()->KeyboardController();
    ASSERT_NE(kb, nullptr);
    pads.Key("SPACE", true);
    pads.Key("ESCAPE", true);
    PadMerge();
    EXPECT_TRUE(kb->IsButtonPressed(5));
    EXPECT_TRUE(kb->IsButtonPressed(6));
    EXPECT_FALSE(kb->IsButtonDown(5));
    EXPECT_FALSE(kb->IsButtonDown(6));
    EXPECT_EQ(PortPadState[0].buttons, 0u);
    EXPECT_FALSE(kb->IsButtonPressed(32));
    EXPECT_EQ(ControllerManager::Instance()->StartPressedController(), -1);
    pads.Key("RETURN", true);
    PadMerge();
    EXPECT_EQ(ControllerManager::Instance()->StartPressedController(), 0);
}

TEST(Controllers, ConnectedControllerCountsPadsOnly) {
    ScriptedPads pads;
    pads.input.SetPadConnected(1, true);
    ASSERT_TRUE(pads.Start());
    ControllerManager* m = ControllerManager::Instance();
    ASSERT_NE(m->ConnectedController(0), nullptr);
    EXPECT_EQ(m->ConnectedController(0)->DeviceIndex(), 2);
    EXPECT_EQ(m->ConnectedController(1), nullptr);
    EXPECT_EQ(m->KeyboardController()->DeviceIndex(), 0);
}

TEST(Vibration, OneStartPerStrengthAndTimedExpiry) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    ASSERT_TRUE(pads.Start());
    for (int i = 0; i < 5; ++i)
        PadVibrate(0, 1, 16383, 16383);
    EXPECT_EQ(pads.input.MotorRequests().size(), 1u);
    EXPECT_EQ(pads.input.MotorLeft(0), 32766);
    // After its second the untimed vibration stops but its strength stays in force.
    pads.clockMs = 1000.0;
    PadMerge();
    EXPECT_EQ(pads.input.MotorLeft(0), 0);
    PadVibrate(0, 1, 16383, 16383);
    EXPECT_EQ(pads.input.MotorLeft(0), 0);
    PadVibrate(0, 0, 0, 0);
    PadVibrate(0, 1, 16383, 16383);
    EXPECT_EQ(pads.input.MotorLeft(0), 32766);
    PadVibrate(0, 2, 0, 0);

    // A timed vibration is not stopped by StopVibration; it ends on the clock.
    QELController* c = ControllerManager::Instance()->ConnectedController(0);
    ASSERT_TRUE(c->VibrateFor(8000, 8000, 250.0));
    EXPECT_FALSE(c->StopVibration());
    EXPECT_EQ(pads.input.MotorLeft(0), 16000);
    pads.clockMs += 249.0;
    PadMerge();
    EXPECT_EQ(pads.input.MotorLeft(0), 16000);
    pads.clockMs += 1.0;
    PadMerge();
    EXPECT_EQ(pads.input.MotorLeft(0), 0);
    EXPECT_EQ(c->Strength(), 0);
    EXPECT_EQ(c->Duration(), -1.0);
}

// A player whose vibration the launcher settings turn off feels none, whatever the game asks.
TEST(Vibration, TheLauncherSettingOffKeepsThatPlayersPadStill) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    ASSERT_TRUE(pads.Start());
    LaunchConfig::Instance()->Vibrate[0] = 0;
    EXPECT_FALSE(PadVibrationAllowed(0));
    EXPECT_EQ(PadVibrate(0, 1, 16383, 16383), 0);
    EXPECT_TRUE(pads.input.MotorRequests().empty());
    EXPECT_EQ(PadVibrate(1, 1, 16383, 16383), 1); // player 2's setting is on
    LaunchConfig::Instance()->Vibrate[0] = 1;
    EXPECT_EQ(PadVibrate(0, 1, 16383, 16383), 1);
    EXPECT_EQ(pads.input.MotorRequests().size(), 2u);
}

TEST(Vibration, RoutingByOverrideSwapAndInputWay) {
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    ASSERT_TRUE(pads.Start());
    ControllerManager* m = ControllerManager::Instance();
    EXPECT_EQ(PadVibrateController(0), m->ConnectedController(0));
    EXPECT_EQ(PadVibrateController(2), nullptr); // no third pad
    m->selectedController = 1;                   // the player-1 override
    EXPECT_EQ(PadVibrateController(0), m->ConnectedController(1));
    EXPECT_EQ(PadVibrateController(1), m->ConnectedController(0));
    m->selectedController = -1;
    PadSwapTarget = 1; // pad 1 and pad 0 exchange roles
    EXPECT_EQ(PadVibrateController(1), m->ConnectedController(0));
    PadSwapTarget = 0;
    PlayerInputWay[0] = 0;
    EXPECT_EQ(PadVibrateController(0), nullptr);
    EXPECT_EQ(PadVibrate(0, 1, 100, 100), 0);
    EXPECT_TRUE(pads.input.MotorRequests().empty());
    // Keyboard and mouse never vibrate.
    EXPECT_FALSE(m->KeyboardController()->Vibrate(100, 100));
}

TEST(Vibration, APadOnTheKeyboardLeavesTheFirstGamePadToTheNext) {
    // Player 1 on the keyboard, player 2 on the only game pad: player 2's vibration reaches it.
    ScriptedPads pads;
    pads.input.SetPadConnected(0, true);
    ASSERT_TRUE(pads.Start());
    PlayerInputWay[0] = 0;
    PlayerInputWay[1] = 1;
    ControllerManager* m = ControllerManager::Instance();
    EXPECT_EQ(PadVibrateController(1), m->ConnectedController(0));
    EXPECT_EQ(PadVibrateController(0), nullptr);
    EXPECT_EQ(PadVibrateController(2), nullptr);
    EXPECT_EQ(PadVibrate(1, 1, 16383, 16383), 1);
    EXPECT_EQ(pads.input.MotorLeft(0), 32766);
}

} // namespace

namespace {

TEST(InputWayAuto, ChoosesPlayersByConnectedPads) {
    struct {
        int pads;
        int way0, way1;
        int want0, want1;
    } cases[] = {{0, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, 0, 1}, {1, 0, 0, 1, 0}, {2, 0, 0, 1, 1}};
    for (auto c : cases) {
        ScriptedPads pads;
        for (int u = 0; u < c.pads; ++u)
            pads.input.SetPadConnected(u, true);
        ASSERT_TRUE(pads.Start());
        PlayerInputWay[0] = c.way0;
        PlayerInputWay[1] = c.way1;
        RestartFlag = 1;
        PadInputWayAuto();
        RestartFlag = 0;
        EXPECT_EQ(PlayerInputWay[0], c.want0) << c.pads << c.way0 << c.way1;
        EXPECT_EQ(PlayerInputWay[1], c.want1) << c.pads << c.way0 << c.way1;
    }
    ScriptedPads pads; // without the restart flag nothing changes
    ASSERT_TRUE(pads.Start());
    PadInputWayAuto();
    EXPECT_EQ(PlayerInputWay[0], 1);
}

} // namespace
