// Controller vibration: request limits and refusals, the per-pad task's timing on the scripted
// pads' motors, replacement of a running request, stopping on a save, an area change, the end of
// the task and VibStopAll.
#include <gtest/gtest.h>

#include "src/Pemu/pemu_main.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/menu/menu.h"
#include "src/pad.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/scripted_pads.h"

namespace {

class Vibration : public ::testing::Test {
  protected:
    void SetUp() override {
        TaskReleaseAll();
        pads_.input.SetPadConnected(0, true);
        pads_.input.SetPadConnected(1, true);
        ASSERT_TRUE(pads_.Start());
        PlayerPort[0] = 0;
        PlayerPort[1] = 1;
        DemoKind = 0;
        VibrationOn = 1;
        CardBusy = CARD_IDLE;
        TwoPlayerMode = 0;
        StageNumber = 1;
        GardenArea = GardenAreaRequested = -1;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerPort[0] = PlayerPort[1] = -1;
        StageNumber = 0;
    }
    const VibRecord* Record(s32 pad) {
        Task* t = VibTasks[pad];
        return t ? SlotAs<VibRecord*>(t->work16->word[VIB_WORK_RECORD]) : nullptr;
    }
    uint16_t Motor(int pad) { return pads_.input.MotorLeft(pad); }

    ScriptedPads pads_;
};

TEST_F(Vibration, RequestLimits) {
    struct Case {
        s32 duration, length, strength;
        u8 mode;
        s8 strength2;
        u8 duration2;
        s32 storedLength;
    } cases[] = {
        {30, 0, 5, VIB_MODE_STRENGTH, 5, 30, 5},    // |5| - 1 frames, plus 1
        {30, 0, 1, VIB_MODE_STRENGTH, 2, 30, 2},    // 1 is raised to 2
        {30, -4, 9, VIB_MODE_STRENGTH, 7, 30, 7},   // 9 is limited to 7
        {100, 0, -1, VIB_MODE_STRENGTH, -2, 59, 2}, // -1 becomes -2; duration at most 59
        {5, 300, 3, VIB_MODE_LENGTH, 3, 15, 256},   // length at most 255; duration at least 15
        {30, 10, -9, VIB_MODE_LENGTH, -7, 30, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << c.length << " " << c.strength);
        VibStart(0, c.duration, c.length, c.strength);
        const VibRecord* r = Record(0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pad, 0);
        EXPECT_EQ(r->mode, c.mode);
        EXPECT_EQ(r->strength, c.strength2);
        EXPECT_EQ(r->duration, c.duration2);
        EXPECT_EQ(r->step, 0);
        EXPECT_EQ(r->length, c.storedLength);
    }
    // A ramp: d = 30 x 2 / 16 = 3, step 255 / 3.
    VibStartRamp(0, 4, 30, 2);
    EXPECT_EQ(Record(0)->mode, VIB_MODE_RAMP);
    EXPECT_EQ(Record(0)->step, 85);
    EXPECT_EQ(Record(0)->length, 4);
    VibStartRamp(0, 0, 30, 2); // no division by zero: the shortest ramp
    EXPECT_EQ(Record(0)->step, 255);
    EXPECT_EQ(Record(0)->length, 2);
}

TEST_F(Vibration, RefusedRequests) {
    struct Case {
        const char* what;
        void (*setup)();
        s32 player;
        bool accepted;
    } cases[] = {
        {"demo playing", [] { DemoKind = 1; }, 0, false},
        {"option off", [] { VibrationOn = 0; }, 0, false},
        {"save running", [] { CardBusy = CARD_WRITING; }, 0, false},
        {"player 1 in one-player play", [] {}, 1, false},
        {"player 1 in the garden", [] { StageNumber = 90; }, 1, true},
        {"player 1 in two-player play", [] { TwoPlayerMode = 1; }, 1, true},
        {"player without a port",
         [] {
             TwoPlayerMode = 1;
             PlayerPort[1] = -1;
         },
         1, false},
        {"player out of range", [] { TwoPlayerMode = 1; }, 9, false},
        {"negative player", [] { TwoPlayerMode = 1; }, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.setup();
        VibStart(c.player, 30, 0, 5);
        VibStartRamp(c.player, 4, 30, 2);
        const bool any = VibTasks[0] || VibTasks[1] || VibTasks[2] || VibTasks[3];
        EXPECT_EQ(any, c.accepted);
    }
}

// The options' vibration test over a paused stage shakes the controller that paused it.
TEST_F(Vibration, TheOptionsTestOverAPauseShakesThePausingController) {
    const auto modeWas = GameModeState;
    GameModeState = GM_SESSION_RUN;
    TwoPlayerMode = 1;
    for (const u8 pausedBy : {1, 2}) {
        SCOPED_TRACE(pausedBy);
        TaskReleaseAll();
        PausedBy = pausedBy;
        MenuStep = 7;
        OptionsRec.vibrationWin.open = OptionsRec.vibrationWin.active = 1;
        PadPress[0] = PadPress[1] = 0;
        PadPress[pausedBy - 1] = MENU_CONFIRM;
        OptionsHandler();
        EXPECT_EQ(VibTasks[pausedBy - 1] != nullptr, true);
        EXPECT_EQ(VibTasks[2 - pausedBy], nullptr);
    }
    PadPress[0] = PadPress[1] = 0;
    VibrationTestOn = 0;
    PausedBy = 0;
    MenuStep = 0;
    GameModeState = modeWas;
}

TEST_F(Vibration, MotorsRunFromTheSecondFrameUntilTheTaskEnds) {
    EXPECT_EQ(VibMotorValue(7), 32767);
    EXPECT_EQ(VibMotorValue(-7), 32767);
    const s32 v = VibMotorValue(5);
    EXPECT_NEAR(v, 23405, 1);

    VibStart(0, 30, 0, 5); // length 4
    std::vector<int> motor;
    for (int frame = 0; frame < 10 && VibTasks[0]; ++frame) {
        TaskRunLevel(0);
        motor.push_back(Motor(0));
    }
    EXPECT_EQ(VibTasks[0], nullptr);
    const int on = 2 * v; // the scripted pad records twice the controller value
    // Frames 2 to 7 run the motors; the task retires in frame 7 and is released in frame 8,
    // which stops them.
    EXPECT_EQ(motor, (std::vector<int>{0, on, on, on, on, on, on, 0}));
    EXPECT_EQ(pads_.input.MotorRequests().size(), 2u); // one start, one stop
}

TEST_F(Vibration, ALaterRequestReplacesTheRunningOne) {
    VibStart(0, 30, 0, 3);
    TaskRunLevel(0);
    TaskRunLevel(0);
    Task* first = VibTasks[0];
    EXPECT_EQ(Motor(0), 2 * VibMotorValue(3));
    VibStart(0, 30, 20, 7);
    EXPECT_EQ(VibTasks[0], first); // one task per pad
    EXPECT_EQ(first->work16->word[VIB_WORK_COUNTER], 0u);
    TaskRunLevel(0);
    EXPECT_EQ(Motor(0), 2 * VibMotorValue(3)); // the count starts again
    TaskRunLevel(0);
    EXPECT_EQ(Motor(0), 65534);
    int frames = 2;
    while (VibTasks[0] && frames < 40) {
        TaskRunLevel(0);
        ++frames;
    }
    EXPECT_EQ(frames, 24); // length 20 + 1, one frame to start, one to retire and one to free
    EXPECT_EQ(Motor(0), 0);
}

// A request in the frame the pad's task retired (after it ran) gets a task of its own: the
// retired one goes without stopping the motors, and the new one starts them a frame later.
TEST_F(Vibration, ARequestInTheFrameTheTaskRetiredRunsOnANewTask) {
    VibStart(0, 30, 0, 3); // length 2
    Task* first = VibTasks[0];
    int frames = 0;
    while (first->exec != TaskRelease && frames < 10) {
        TaskRunLevel(0);
        ++frames;
    }
    ASSERT_EQ(first->exec, TaskRelease);
    const size_t requests = pads_.input.MotorRequests().size();
    VibStart(0, 30, 0, 7);
    TaskRunLevel(0); // the first task goes
    ASSERT_NE(VibTasks[0], nullptr);
    EXPECT_NE(VibTasks[0], first);
    EXPECT_EQ(VibTasks[0]->exec, VibTaskExec);
    EXPECT_EQ(pads_.input.MotorRequests().size(), requests); // not stopped
    TaskRunLevel(0);
    EXPECT_EQ(Motor(0), 65534);
}

TEST_F(Vibration, StoppedBySaveAreaChangeAndStopAll) {
    struct Case {
        const char* what;
        void (*cut)();
        bool taskGoes;
    } cases[] = {
        {"save starts", [] { CardBusy = CARD_WRITING; }, true},
        {"garden area change",
         [] {
             StageNumber = 90;
             GardenArea = 1;
             GardenAreaRequested = 2;
         },
         true},
        {"garden without an area",
         [] {
             StageNumber = 90;
             GardenArea = -1;
             GardenAreaRequested = 2;
         },
         false},
        {"stop all", [] { VibStopAll(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        VibStart(0, 30, 50, 4);
        TaskRunLevel(0);
        TaskRunLevel(0);
        ASSERT_NE(Motor(0), 0);
        c.cut();
        if (c.taskGoes) TaskRunLevel(0);
        EXPECT_EQ(VibTasks[0] == nullptr, c.taskGoes);
        EXPECT_EQ(Motor(0) == 0, c.taskGoes || std::string(c.what) == "stop all");
    }
    // A ramp request stops through the port's vibration request when its task ends.
    TearDown();
    SetUp();
    VibStartRamp(0, 4, 30, 2);
    for (int i = 0; i < 10 && VibTasks[0]; ++i)
        TaskRunLevel(0);
    EXPECT_EQ(VibTasks[0], nullptr);
    EXPECT_EQ(Motor(0), 0);
}

TEST_F(Vibration, StopAllReachesBothPlayersControllers) {
    TwoPlayerMode = 1;
    VibStart(0, 30, 50, 7);
    VibStart(1, 30, 50, 2);
    TaskRunLevel(0);
    TaskRunLevel(0);
    EXPECT_NE(Motor(0), 0);
    EXPECT_NE(Motor(1), 0);
    VibStopAll();
    EXPECT_EQ(Motor(0), 0);
    EXPECT_EQ(Motor(1), 0);
    EXPECT_NE(VibTasks[0], nullptr); // the tasks go on
    EXPECT_NE(VibTasks[1], nullptr);
}

} // namespace
