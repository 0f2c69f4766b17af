// Engine input devices: dead zones, pad axes and buttons, hats, edges, unplugged pads, the
// device list and the device-identification rule.
#include "engine/input_manager.h"
#include "platform/scripted_input.h"

#include <gtest/gtest.h>

namespace {

// Feeds scripted raw pad, key and joystick state to an input manager and reads the translated
// state back through its devices. The fixture installs the script before a test body runs, because
// Initialize builds the device list from what the script reports at that moment. A test then
// changes raw state, calls Update once for each simulated poll, and queries the device. Presses,
// releases and holds compare one poll with the one before, so the number of Update calls matters.
// Scan code lookup and dead zones are plain functions tested without the fixture.
struct Fixture : ::testing::Test {
    plat::ScriptedInput input;
    InputManager manager;
    void SetUp() override { plat::InputSet(&input); }
    void TearDown() override {
        // The manager shuts down while the script is still installed. StartFailures gets here
        // after a failed Initialize, so Shutdown must also accept a manager that never started.
        manager.Shutdown();
        plat::InputSet(nullptr);
    }
};

TEST(InputKeyList, CodesOfKnownKeys) {
    // The scan code is the key code plus one up to code 82, then gaps appear: code 83 is scan 86
    // and code 105 is scan 156. Each row is looked up in both directions.
    struct {
        InputKeyCode code;
        int scan;
    } cases[] = {{0, 1},     {27, 28},   {56, 57},   {82, 83},   {83, 86},   {105, 156}, {115, 181},
                 {119, 199}, {120, 200}, {122, 203}, {123, 205}, {125, 208}, {128, 211}, {143, 237}};
    for (auto c : cases) {
        EXPECT_EQ(InputKeyScanCode(c.code), c.scan) << c.code;
        EXPECT_EQ(InputKeyFromScanCode(c.scan), c.code) << c.scan;
    }
    // 144 is one past the last code in the table, and 84 is the scan just after code 82's, with no
    // key of its own. Both directions answer -1 for such values.
    EXPECT_EQ(InputKeyScanCode(144), -1);
    EXPECT_EQ(InputKeyScanCode(-1), -1);
    EXPECT_EQ(InputKeyFromScanCode(84), -1);
}

TEST(InputDeadZones, AxisAndRadial) {
    // Inside the zone, edge included, the result is 0. Outside it the rest is stretched to the
    // full range and keeps its sign: -0.62 with zone 0.24 gives -(0.62 - 0.24) / (1 - 0.24) =
    // -0.5.
    struct {
        float v, d, want;
    } cases[] = {{0.2f, 0.24f, 0.0f},          {1.0f, 0.24f, 1.0f},   {-0.62f, 0.24f, -0.5f},
                 {25.0f / 255.0f, 0.1f, 0.0f}, {-0.24f, 0.24f, 0.0f}, {0.0f, 0.24f, 0.0f},
                 {0.55f, 0.1f, 0.5f}};
    for (auto c : cases)
        EXPECT_NEAR(InputDeadZone(c.v, c.d), c.want, 1e-5f) << c.v;
    // The radial form judges the length of the vector: (0.1, 0.1) is about 0.14 long, under 0.24,
    // so both parts become 0.
    InputVector small = InputRadialDeadZone({0.1f, 0.1f}, 0.24f);
    EXPECT_EQ(small.x, 0.0f);
    EXPECT_EQ(small.y, 0.0f);
    InputVector full = InputRadialDeadZone({0.0f, 1.0f}, 0.24f);
    EXPECT_NEAR(full.y, 1.0f, 1e-6f);
    // A zone of 1 leaves no range to stretch, and 1 - 1 would be a zero divisor, so the answer is
    // 0 even for a vector longer than the zone.
    InputVector degenerate = InputRadialDeadZone({0.0f, 2.0f}, 1.0f);
    EXPECT_EQ(degenerate.y, 0.0f);
}

TEST_F(Fixture, SlotPadAxesAndButtons) {
    input.SetPadConnected(0, true);
    ASSERT_TRUE(manager.Initialize(0, 0));
    InputDevice* pad = manager.Pad(0);
    ASSERT_TRUE(pad->IsPad());
    // Raw stick values are scaled by 32768. X at 0.2 is inside the 0.24 zone while Y at -0.62
    // becomes -0.5. The axes are treated separately here: a radial zone would let X through, since
    // (0.2, -0.62) is about 0.65 long.
    input.SetPadAxis(0, plat::PadSlotAxis::LeftX, static_cast<int>(0.2f * 32768));
    input.SetPadAxis(0, plat::PadSlotAxis::LeftY, static_cast<int>(-0.62f * 32768));
    input.SetPadAxis(0, plat::PadSlotAxis::RightX, 32767);
    // 25 of 255 is about 0.098, just under the trigger zone, so the trigger reads 0 as an axis and
    // up as a button.
    input.SetPadAxis(0, plat::PadSlotAxis::LeftTrigger, 25);
    input.SetPadAxis(0, plat::PadSlotAxis::RightTrigger, 255);
    input.SetPadButton(0, plat::PAD_SLOT_START | plat::PAD_SLOT_LEFT, true);
    manager.Update();
    // Axes 36 and 37 are the left and right triggers, 38 and 39 the left stick, 40 the right
    // stick's X. The trigger numbers also work as button numbers.
    EXPECT_EQ(pad->GetAxis(38), 0.0f);
    EXPECT_NEAR(pad->GetAxis(39), -0.5f, 1e-4f);
    EXPECT_NEAR(pad->GetAxis(40), 1.0f, 1e-4f);
    EXPECT_EQ(pad->GetAxis(36), 0.0f);
    EXPECT_NEAR(pad->GetAxis(37), 1.0f, 1e-6f);
    EXPECT_FALSE(pad->IsDown(36));
    EXPECT_TRUE(pad->IsDown(37));
    EXPECT_TRUE(pad->IsDown(7));
    EXPECT_TRUE(pad->IsDown(34));
    EXPECT_FALSE(pad->IsDown(12)); // numbers without a button
    // A plain button can be read as an axis too, giving 1 while it is down.
    EXPECT_EQ(pad->GetAxis(7), 1.0f);
    EXPECT_GT(pad->GetAxis(79), 0.99f);

    input.SetPadAxis(0, plat::PadSlotAxis::LeftTrigger, 200);
    manager.Update();
    EXPECT_TRUE(pad->IsDown(36));
    // The trigger was up at the previous poll, so crossing the threshold counts as a press like
    // that of any button.
    EXPECT_TRUE(pad->WasPressed(36));

    // Unplugged: every test answers false and 0 until it is back.
    input.SetPadConnected(0, false);
    // The script still holds Start, the trigger and the stick values, so the false and 0 answers
    // come from the lost connection alone.
    manager.Update();
    EXPECT_FALSE(pad->IsConnected());
    EXPECT_FALSE(pad->IsDown(7));
    EXPECT_FALSE(pad->IsDown(36));
    EXPECT_EQ(pad->GetAxis(39), 0.0f);
    EXPECT_EQ(manager.ConnectedPadCount(), 0);
    input.SetPadConnected(0, true);
    manager.Update();
    // Nothing was pressed again: the state still held in the script shows as soon as the pad is
    // back.
    EXPECT_TRUE(pad->IsDown(7));
    EXPECT_EQ(manager.ConnectedPadCount(), 1);
}

// For an absent device IsUp is false as well as IsDown, so a caller may not take "not down" to
// mean "up". Indexes past the list and non-zero keyboard or mouse numbers give a null device that
// can be called, not a null pointer.
TEST_F(Fixture, AbsentDevicesAnswerFalseToEveryButtonTest) {
    input.SetPadConnected(0, true);
    ASSERT_TRUE(manager.Initialize(0, 0));
    InputDevice* unplugged = manager.Pad(0);
    // A is pressed and polled before the pad is pulled, so there is an earlier down state that
    // could leak into the answers.
    input.SetPadButton(0, plat::PAD_SLOT_A, true);
    manager.Update();
    input.SetPadConnected(0, false);
    manager.Update();
    ASSERT_FALSE(unplugged->IsConnected());
    struct {
        const char* what;
        InputDevice* device;
    } cases[] = {{"unplugged pad", unplugged},
                 {"pad past the list", manager.Pad(4)},
                 {"device past the list", manager.Device(9)},
                 {"null keyboard", manager.Keyboard(1)},
                 {"null mouse", manager.Mouse(1)}};
    for (auto c : cases) {
        for (int n : {0, 1, 7, 27, 36}) {
            EXPECT_FALSE(c.device->WasPressed(n)) << c.what << " " << n;
            EXPECT_FALSE(c.device->WasReleased(n)) << c.what << " " << n;
            EXPECT_FALSE(c.device->IsHeld(n)) << c.what << " " << n;
            EXPECT_FALSE(c.device->IsDown(n)) << c.what << " " << n;
            EXPECT_FALSE(c.device->IsUp(n)) << c.what << " " << n;
        }
    }
    // A button held through the time the pad was out is no new press once it is back.
    input.SetPadConnected(0, true);
    manager.Update();
    manager.Update();
    ASSERT_TRUE(unplugged->IsHeld(0));
    input.SetPadConnected(0, false);
    // Several polls pass while the pad is out. If they counted as "up", the first poll after
    // reconnecting would report a press for a button that was never let go.
    for (int i = 0; i < 3; ++i)
        manager.Update();
    input.SetPadConnected(0, true);
    manager.Update();
    EXPECT_FALSE(unplugged->WasPressed(0));
    EXPECT_TRUE(unplugged->IsHeld(0));
    // Plugged in again, a released button is up.
    input.SetPadButton(0, plat::PAD_SLOT_A, false);
    input.SetPadConnected(0, true);
    manager.Update();
    // Now that the pad is connected, IsUp gives a real answer, unlike in the table above.
    EXPECT_TRUE(unplugged->IsUp(0));
    EXPECT_FALSE(unplugged->IsDown(0));
}

// WasPressed means down now and not at the previous poll, IsHeld means down at both, and IsDown
// covers the two.
TEST_F(Fixture, KeyboardPressLastsOnePoll) {
    ASSERT_TRUE(manager.Initialize(0, 0));
    InputDevice* kb = manager.Keyboard(0);
    ASSERT_TRUE(kb->IsKeyboard());
    EXPECT_FALSE(manager.Keyboard(1)->IsConnected()); // a non-zero flag gives the null device
    // The script takes scan codes and the device takes key codes: scan 28 is code 27 in the key
    // list.
    input.SetKey(28, true);                           // Return
    manager.Update();
    EXPECT_TRUE(kb->WasPressed(27));
    EXPECT_TRUE(kb->IsDown(27));
    EXPECT_FALSE(kb->IsHeld(27));
    for (int i = 0; i < 3; ++i) {
        manager.Update();
        EXPECT_FALSE(kb->WasPressed(27));
        EXPECT_TRUE(kb->IsHeld(27));
    }
    input.SetKey(28, false);
    manager.Update();
    EXPECT_TRUE(kb->WasReleased(27));
    // The poll that reports the release already counts as up, so the two answers overlap.
    EXPECT_TRUE(kb->IsUp(27));
}

TEST_F(Fixture, JoystickHatAxesAndDeviceOrder) {
    int stick = input.AddJoystick(0x12345678u, 2);
    input.SetPadConnected(1, true);
    ASSERT_TRUE(manager.Initialize(0, 0));
    // keyboard, mouse, joystick, slot pad 1
    EXPECT_TRUE(manager.Device(0)->IsKeyboard());
    EXPECT_TRUE(manager.Device(1)->IsMouse());
    EXPECT_TRUE(manager.Device(2)->IsPad());
    EXPECT_TRUE(manager.Device(3)->IsPad());
    EXPECT_FALSE(manager.Device(4)->IsConnected());
    // Any index past the list gives the null device, which is of no kind.
    EXPECT_FALSE(manager.Device(7)->IsPad());
    InputDevice* joy = manager.Device(2);

    // Hat angles are hundredths of a degree clockwise from up, so 4500 is up and right together
    // and 31500 is up and left. All bits set means centred. The directions appear as buttons 32 to
    // 35.
    struct {
        uint32_t hat;
        bool up, down, left, right;
    } hats[] = {{4500, true, false, false, true},         {0, true, false, false, false},
                {9000, false, false, false, true},        {18000, false, true, false, false},
                {27000, false, false, true, false},       {31500, true, false, true, false},
                {0xFFFFFFFFu, false, false, false, false}};
    for (auto h : hats) {
        input.Joystick(stick).pov[0] = h.hat;
        manager.Update();
        EXPECT_EQ(joy->IsDown(32), h.up) << h.hat;
        EXPECT_EQ(joy->IsDown(33), h.down) << h.hat;
        EXPECT_EQ(joy->IsDown(34), h.left) << h.hat;
        EXPECT_EQ(joy->IsDown(35), h.right) << h.hat;
    }
    plat::JoystickState& s = input.Joystick(stick);
    // Raw axes run from 0 to 65535. X at the top gives +1, and Y at 0 also gives +1, so Y is
    // turned over. Z feeds both trigger axes: its top end drives 36 and its bottom end 37.
    s.x = 65535;
    s.y = 0;
    s.z = 65535;
    s.rx = 0; // a raw 0 on the rotation axes reads as centred
    // The high bit of a button byte marks it as down.
    s.buttons[3] = 0x80;
    manager.Update();
    EXPECT_NEAR(joy->GetAxis(38), 1.0f, 1e-4f);
    EXPECT_NEAR(joy->GetAxis(39), 1.0f, 1e-4f);
    EXPECT_NEAR(joy->GetAxis(36), 1.0f, 1e-4f);
    EXPECT_EQ(joy->GetAxis(37), 0.0f);
    EXPECT_EQ(joy->GetAxis(40), 0.0f);
    EXPECT_TRUE(joy->WasPressed(3));
    s.z = 1;
    manager.Update();
    EXPECT_EQ(joy->GetAxis(36), 0.0f);
    EXPECT_NEAR(joy->GetAxis(37), 1.0f, 1e-3f);

    // Lost input: neutral state, not connected while acquisition fails.
    input.SetJoystickLost(stick, true);
    manager.Update();
    EXPECT_FALSE(joy->IsConnected());
    EXPECT_FALSE(joy->IsDown(3));
    EXPECT_EQ(joy->GetAxis(38), 0.0f);
    // The script's state was not touched while input was lost, so button 3 is down again after one
    // poll.
    input.SetJoystickLost(stick, false);
    manager.Update();
    EXPECT_TRUE(joy->IsDown(3));

    // Force feedback: value / 32767 x 10000 on X (left) and Y (right).
    EXPECT_TRUE(joy->StartVibration(32767, -1));
    EXPECT_TRUE(joy->StopVibration());
    ASSERT_EQ(input.ForceRequests().size(), 3u);
    EXPECT_EQ(input.ForceRequests()[0].magnitude, 10000);
    EXPECT_EQ(input.ForceRequests()[0].axis, plat::ForceAxis::X);
    // -1 goes through as it is; scaled like other values it would have become 0.
    EXPECT_EQ(input.ForceRequests()[1].magnitude, -1);
}

TEST_F(Fixture, SlotPadDevicesAreNotDuplicatedAsJoysticks) {
    // The joystick id holds the product in its high half and the vendor in its low half, so
    // 0x028E045E matches VID_045E and PID_028E. The "IG_" part marks the device as one the slot
    // interface already serves.
    input.AddDeviceId("HID\\VID_045E&PID_028E&IG_00\\7&1234");
    input.AddDeviceId("HID\\VID_1234&PID_5678\\1");
    input.AddJoystick(0x028E045Eu, 0); // a slot pad seen as a joystick
    input.AddJoystick(0x56781234u, 0); // no "IG_": a real joystick
    EXPECT_TRUE(IsXInputDevice(0x028E045Eu));
    EXPECT_FALSE(IsXInputDevice(0x56781234u));
    ASSERT_TRUE(manager.Initialize(0, 0));
    // No slot is connected, so the one pad is the real joystick; the other was left out.
    EXPECT_EQ(manager.Devices()->PadCount(), 1);
}

TEST_F(Fixture, SlotPadMotors) {
    input.SetPadConnected(2, true);
    ASSERT_TRUE(manager.Initialize(0, 0));
    // The pad number is a place in the device list, not a slot: pad 0 is slot 2 here.
    InputDevice* pad = manager.Pad(0);
    EXPECT_FALSE(pad->StopVibration()); // not vibrating
    EXPECT_TRUE(pad->StartVibration(1000, 40000));
    // Strength is doubled and capped at 65535: 1000 becomes 2000, while 40000 would be 80000 and
    // is cut.
    EXPECT_EQ(input.MotorLeft(2), 2000);
    EXPECT_EQ(input.MotorRight(2), 65535);
    EXPECT_TRUE(pad->StartVibration(-1, 0)); // -1 keeps the left motor
    EXPECT_EQ(input.MotorLeft(2), 2000);
    EXPECT_EQ(input.MotorRight(2), 0);
    EXPECT_TRUE(pad->StopVibration());
    EXPECT_EQ(input.MotorLeft(2), 0);
}

TEST_F(Fixture, RescanReportsChangedCount) {
    input.SetPadConnected(0, true);
    ASSERT_TRUE(manager.Initialize(0, 0));
    // Initialize already counted the pad in slot 0, so the first rescan finds no change. Each
    // rescan compares with the count left by the one before, which is why the third answers 0
    // again.
    EXPECT_EQ(manager.RescanXInput(), 0);
    input.SetPadConnected(3, true);
    EXPECT_EQ(manager.RescanXInput(), 1);
    EXPECT_EQ(manager.RescanXInput(), 0);
    EXPECT_EQ(manager.Devices()->PadCount(), 1); // devices are never added after start-up
}

// A system without input still starts, with null devices, while a script that fails to load makes
// Initialize fail and leaves the manager uninitialised.
TEST_F(Fixture, StartFailures) {
    input.SetUnavailable(true);
    EXPECT_TRUE(manager.Initialize(0, 0)); // no input system: null devices only
    EXPECT_FALSE(manager.Keyboard(0)->IsKeyboard());
    EXPECT_FALSE(manager.Device(0)->IsConnected());
    manager.Shutdown();
    input.SetUnavailable(false);
    input.SetBadScript(true);
    EXPECT_FALSE(manager.Initialize(0, 0));
    EXPECT_FALSE(manager.Initialized());
}

TEST_F(Fixture, KeyMessagesQueueForFourPolls) {
    ASSERT_TRUE(manager.Initialize(0, 0));
    InputDevice* kb = manager.Keyboard(0);
    // These are window messages, 0x100 for key down and 0x101 for key up, carrying virtual key
    // codes. Return arrives as key 27, the same code the polled keyboard uses.
    manager.KeyMessage(0x100, 0x0D, 0);       // Return down
    manager.KeyMessage(0x101, 'A', 1u << 29); // A up with Alt
    InputKeyEvent ev{};
    // Reading takes the oldest event off the queue, so only the A event is left to expire.
    ASSERT_TRUE(kb->NextKeyEvent(&ev));
    EXPECT_EQ(ev.key, 27);
    EXPECT_EQ(ev.flags, 1u);
    for (int i = 0; i < 4; ++i)
        manager.Update();
    EXPECT_FALSE(kb->NextKeyEvent(&ev)); // the second event expired
}

} // namespace
