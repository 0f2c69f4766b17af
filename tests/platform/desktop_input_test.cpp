// The desktop's game controllers as the input's slot pads, through a virtual controller (SDL's
// virtual joysticks): buttons, sticks (Y turned to count up) and triggers read at each poll,
// rumble passed on, and the controller unplugged between two polls: one log line, the pad
// disconnected, nothing more read from it. Skipped with a message where the build or the
// machine has no SDL game controllers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/desktop_input.h"

using namespace plat;

namespace {

TEST(DesktopInput, AVirtualControllerIsASlotPadUntilItIsUnplugged) {
    std::unique_ptr<ScriptedInput> input(DesktopInputCreate());
    const int pad = DesktopTestPadAttach();
    if (pad < 0) GTEST_SKIP() << "the build or the machine has no SDL game controllers";
    input->BeginPoll();
    ASSERT_TRUE(input->PadSlotConnected(0));
    EXPECT_FALSE(input->PadSlotConnected(1));

    DesktopTestPadButton(pad, PAD_SLOT_A | PAD_SLOT_START | PAD_SLOT_LEFT, true);
    // The desktop's value of each axis and what the pad reads.
    const struct {
        PadSlotAxis axis;
        int desktop;
        int pad;
    } axes[] = {
        {PadSlotAxis::LeftX, 32767, 32767},     {PadSlotAxis::LeftY, 32767, -32768},    // pushed down
        {PadSlotAxis::RightX, -32768, -32768},  {PadSlotAxis::RightY, -32768, 32767},   // pushed up
        {PadSlotAxis::LeftTrigger, 32767, 255}, {PadSlotAxis::RightTrigger, -32768, 0}, // full, released
    };
    for (const auto& a : axes)
        DesktopTestPadAxis(pad, a.axis, a.desktop);
    input->BeginPoll();
    PadSlotState state{};
    ASSERT_TRUE(input->PadSlotRead(0, &state));
    EXPECT_EQ(state.buttons, PAD_SLOT_A | PAD_SLOT_START | PAD_SLOT_LEFT);
    const int read[] = {state.leftX,  state.leftY,       state.rightX,
                        state.rightY, state.leftTrigger, state.rightTrigger};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(read[i], axes[i].pad) << "axis " << i;

    // Released on the next poll; rumble reaches the controller.
    DesktopTestPadButton(pad, PAD_SLOT_A | PAD_SLOT_START | PAD_SLOT_LEFT, false);
    input->BeginPoll();
    ASSERT_TRUE(input->PadSlotRead(0, &state));
    EXPECT_EQ(state.buttons, 0u);
    EXPECT_TRUE(input->PadSlotSetMotors(0, 1000, 40000));
    EXPECT_EQ(DesktopTestPadRumble(pad), 1000u << 16 | 40000u);

    // Unplugged mid-run: one line, however many polls follow.
    ::testing::internal::CaptureStderr();
    DesktopTestPadDetach(pad);
    input->BeginPoll();
    input->BeginPoll();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(input->PadSlotConnected(0));
    EXPECT_FALSE(input->PadSlotRead(0, &state));
    EXPECT_FALSE(input->PadSlotSetMotors(0, 1000, 1000));
    const std::string line = "game controller of pad 0 was unplugged\n";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
}

} // namespace
