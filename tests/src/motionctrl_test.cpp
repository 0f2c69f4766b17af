// Object motion controller: the play modes at the end of a range, step scaling, blends into
// other entries (timed, synchronised, chained) and frame clamping.
#include <gtest/gtest.h>

#include <memory>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmotion.h"
#include "src/motionctrl.h"
#include "platform/system.h"
#include "tests/support/log_count.h"

namespace {

MotionEntry E(u16 playMode, f32 start, f32 end, f32 speed, s32 next = -1, s32 blendFrames = 4) {
    return MotionEntry{nullptr, playMode, (u16)(playMode + 100), next, blendFrames, start, end, speed};
}

TEST(MotionCtrl, LoopModes) {
    MotionEntry table[] = {E(0, 0, 10, 1), E(1, 0, 10, 1)};
    MotionCtrl c;
    MotionCtrlInit(&c, table);
    EXPECT_EQ(c.next, -1);
    EXPECT_EQ(c.mode, 100);
    for (s32 i = 0; i < 9; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 9.0f);
    EXPECT_EQ(MotionCtrlEndReached(&c), 0);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 0.0f);
    EXPECT_NE(MotionCtrlEndReached(&c), 0);
    MotionCtrlStep(&c);
    EXPECT_EQ(MotionCtrlEndReached(&c), 0);

    MotionCtrlSet(&c, 1);
    for (s32 i = 0; i < 10; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 10.0f);
    MotionCtrlStep(&c); // 11, then back to 0
    EXPECT_EQ(c.frame, 0.0f);
    EXPECT_NE(MotionCtrlEndReached(&c), 0);
}

TEST(MotionCtrl, StopPingPongAndStepScale) {
    MotionEntry table[] = {E(3, 0, 4, 1), E(7, 0, 2, 1), E(9, 0, 2, 1)};
    MotionCtrl c;
    MotionCtrlInit(&c, table);
    c.stepScale = 2.0f;
    MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 2.0f);
    EXPECT_EQ(c.stepScale, 1.0f);
    for (s32 i = 0; i < 5; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 4.0f);
    EXPECT_EQ(MotionCtrlIsStopped(&c), 1);
    MotionCtrlSet(&c, 1);
    EXPECT_EQ(MotionCtrlIsStopped(&c), 0);

    const f32 frames[] = {1, 2, 1, 0, 1, 2};
    for (f32 f : frames) {
        MotionCtrlStep(&c);
        EXPECT_EQ(c.frame, f);
    }
    // Above 7: nothing happens at the end.
    MotionCtrlSet(&c, 2);
    for (s32 i = 0; i < 4; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 4.0f);
    EXPECT_EQ(MotionCtrlEndReached(&c), 0);
}

TEST(MotionCtrl, ChainsToNext) {
    // 0 sets 1 at its end, 1 carries its overshoot into 2, 2 blends into 0 over 2 steps.
    MotionEntry table[] = {E(5, 0, 2, 1, 1, 2), E(6, 10, 12, 1.5f, 2), E(4, 20, 21, 1, 0)};
    MotionCtrl c;
    MotionCtrlInit(&c, table);
    MotionCtrlStep(&c);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.entry, 1);
    EXPECT_EQ(c.frame, 10.0f);
    EXPECT_NE(MotionCtrlEndReached(&c), 0);
    MotionCtrlStep(&c); // 11.5
    MotionCtrlStep(&c); // 13: carries 1 past 12
    EXPECT_EQ(c.entry, 2);
    EXPECT_EQ(c.frame, 21.0f);
    EXPECT_EQ(c.mode, 104);
    MotionCtrlStep(&c); // reaches 21 at once: blend into 0
    EXPECT_NE(c.flags & MOTION_CTRL_BLEND, 0);
    EXPECT_EQ(c.targetStart, 0.0f);
    EXPECT_EQ(c.blendRate, 0.5f);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.entry, 2);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.entry, 0);
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.frame, 0.0f);
}

TEST(MotionCtrl, ANegativeLengthOfTheEndingEntryTimesTheBlendIntoNext) {
    // The ending entry's own negative length wins over the next entry's; the most negative
    // count of a table is a blend of 2^31 steps, not a wrapped negation.
    const struct {
        s32 frames;
        f32 rate;
    } cases[] = {{-4, 0.25f}, {INT32_MIN, 1.0f / 2147483648.0f}};
    for (const auto& k : cases) {
        MotionEntry table[] = {E(4, 0, 1, 1, 1, k.frames), E(0, 5, 9, 1, -1, 8)};
        MotionCtrl c;
        MotionCtrlInit(&c, table);
        MotionCtrlStep(&c);
        ASSERT_NE(c.flags & MOTION_CTRL_BLEND, 0) << k.frames;
        EXPECT_FLOAT_EQ(c.blendRate, k.rate) << k.frames;
        EXPECT_EQ(c.targetStart, 5.0f) << k.frames;
    }
}

TEST(MotionCtrl, Blends) {
    MotionEntry table[] = {E(0, 0, 10, 1), E(0, 100, 200, 2, -1, -1), E(3, 0, 10, 1, -1, 5)};
    MotionCtrl c;
    MotionCtrlInit(&c, table);
    // A negative blend length takes 15 steps.
    EXPECT_EQ(MotionCtrlBlendTo(&c, 1), -1);
    s32 steps = 0;
    while (c.flags & MOTION_CTRL_BLEND) {
        MotionCtrlStep(&c);
        ++steps;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, 15);
    EXPECT_EQ(c.entry, 1);
    EXPECT_EQ(c.frame, 100.0f);

    // A synchronised blend keeps the phase and runs both motions when both loop.
    MotionCtrlSet(&c, 0);
    MotionCtrlSetFrame(&c, 5);
    MotionCtrlBlendToSync(&c, 1);
    EXPECT_EQ(c.targetFrame, 150.0f);
    EXPECT_EQ(c.flags, MOTION_CTRL_BLEND | MOTION_CTRL_BOTHRUN);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 6.0f);
    EXPECT_EQ(c.targetFrame, 152.0f);
    MotionCtrlBlendToSync(&c, 2);
    EXPECT_EQ(c.flags, MOTION_CTRL_BLEND);

    MotionCtrlSet(&c, 0);
    MotionCtrlBlendToFrames(&c, 2, 4);
    EXPECT_EQ(c.blendRate, 0.25f);
    for (s32 i = 0; i < 4; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.entry, 2);
    EXPECT_EQ(c.frame, 0.0f);
}

TEST(MotionCtrl, SmoothLoop) {
    MotionEntry table[] = {E(2, 0, 2, 0.5f)};
    MotionCtrl c;
    MotionCtrlInit(&c, table);
    for (s32 i = 0; i < 4; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.flags, MOTION_CTRL_END | MOTION_CTRL_BLEND | MOTION_CTRL_LOOPBLEND);
    EXPECT_EQ(c.blend, 0.0f);
    EXPECT_EQ(c.blendRate, 0.5f);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.flags & MOTION_CTRL_END, 0);
    MotionCtrlStep(&c); // blend reaches 1: play on from the start
    EXPECT_EQ(c.flags, 0);
    EXPECT_EQ(c.frame, 0.0f);
    MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 0.5f);
}

TEST(MotionCtrl, SetFrameClamps) {
    MotionEntry table[] = {E(0, 0, 10, 1), E(0, 10, 0, -1)};
    MotionCtrl c;
    MotionCtrlInit(&c, table);
    struct {
        s32 entry;
        f32 in, out;
    } cases[] = {{0, 20, 10}, {0, -3, 0}, {0, 4, 4}, {1, 20, 10}, {1, -1, 0}, {1, 7, 7}};
    for (const auto& k : cases) {
        MotionCtrlSet(&c, k.entry);
        MotionCtrlSetFrame(&c, k.in);
        EXPECT_EQ(c.frame, k.out) << k.entry << " " << k.in;
    }
    // A negative speed loops backward.
    for (s32 i = 0; i < 10; ++i)
        MotionCtrlStep(&c);
    EXPECT_EQ(c.frame, 7.0f);
}

// A table of the data module has no count: an entry past the module's segment is not read (the
// controller stays on its entry), and an entry's motion named outside every image is none.
TEST(MotionCtrl, AModuleTableIsReadWithinItsSegment) {
    struct Module {
        KZS_MOTION motion;
        MotionEntry table[2];
    };
    struct Block {
        Module module;
        MotionEntry past; // lies past the module's segment
        KZS_MOTION far;   // in no image
    };
    auto b = std::make_unique<Block>();
    b->module.table[0] = E(0, 0, 10, 1);
    b->module.table[0].motion = &b->module.motion;
    b->module.table[1] = E(3, 2, 4, 1);
    b->module.table[1].motion = &b->far;
    b->past = E(0, 5, 6, 1);
    const void* base = &b->module;
    const u32 size = sizeof(Module);
    ConvertModuleSpansSet(&base, &size, 1);
    MotionCtrl c;
    MotionCtrlInit(&c, b->module.table);
    EXPECT_EQ(c.motion, &b->module.motion);
    MotionCtrlSet(&c, 1);
    EXPECT_EQ(c.entry, 1);
    EXPECT_EQ(c.motion, nullptr);
    MotionCtrlSet(&c, 2);
    EXPECT_EQ(c.entry, 1);
    EXPECT_EQ(c.frame, 2.0f);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}
// An entry whose next names no entry (damaged data: below -1) is not followed; the end is met
// again every step, and that is said once, not every frame.
TEST(MotionCtrl, ANextBelowMinusOneIsSaidOnce) {
    for (u16 playMode : {4, 5}) {
        MotionEntry table[] = {E(playMode, 0, 10, 1, -2)};
        MotionCtrl c;
        MotionCtrlInit(&c, table);
        plat::DebugCaptureStart();
        for (s32 i = 0; i < 30; ++i)
            MotionCtrlStep(&c);
        const std::string log = plat::DebugCaptureTake();
        EXPECT_EQ(c.entry, 0) << playMode;
        EXPECT_NE(MotionCtrlEndReached(&c), 0) << playMode;
        EXPECT_LE(Occurrences(log, "entry -2"), 1u) << playMode << log;
    }
}
} // namespace
