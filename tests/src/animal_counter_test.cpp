// The freed-animal counter: its state steps, the one extra life of the special count, the blink
// while it spins, what it draws and what its destructor leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/animal_counter.h"
#include "src/card.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/texture_archive.h"

namespace {

struct Counter {
    Task task;
    TaskData1 data;
    Counter(u8 state, u8 player, s32 count) {
        std::memset(&task, 0, sizeof(task));
        std::memset(&data, 0, sizeof(data));
        task.data1 = &data;
        data.action = state;
        data.byte3 = player;
        data.ang[0] = count;
    }
};

TEST(AnimalCounter, SpecialCountGrantsOneExtraLifeThenFadesOut) {
    PlayCountersReset();
    Lives[1] = 3;
    Counter c(ANIMAL_COUNTER_BONUS, 1, 50);
    int steps = 0;
    while (c.data.action != 7 && steps < 100)
        MinimalCounterExec(&c.task), ++steps;
    EXPECT_EQ(steps, 15); // 1.5 down by 0.035 a step to below 1
    EXPECT_EQ(Lives[1], 4);
    EXPECT_EQ(c.data.scale.x, 1.0f);
    while (c.data.action != 0 && steps < 1000)
        MinimalCounterExec(&c.task), ++steps;
    EXPECT_EQ(Lives[1], 4); // only once
    EXPECT_EQ(c.data.scale.y, 0.0f);
    EXPECT_EQ(c.data.ang[2], 0);

    // The plain count pops, holds and fades without a life.
    Counter plain(ANIMAL_COUNTER_SHOW, 1, 7);
    for (int i = 0; i < 1000 && plain.data.action; ++i)
        MinimalCounterExec(&plain.task);
    EXPECT_EQ(plain.data.action, 0);
    EXPECT_EQ(Lives[1], 4);
}

// The freed animals a cleared stage carries into the next belong to that play: a new game starts
// its count from none, where it began with the last play's carry (and an early extra life).
TEST(AnimalCounter, ANewGameStartsItsCountFromNone) {
    MinimalCarriedCount = 15;
    ProgressReset();
    EXPECT_EQ(MinimalCarriedCount, 0);
}

TEST(AnimalCounter, UnknownStatesDoNothing) {
    for (u8 state : {0, 9, 10, 255}) {
        Counter c(state, 0, 3);
        c.data.scale.x = 0.5f;
        TaskData1 before = c.data;
        MinimalCounterExec(&c.task);
        EXPECT_EQ(std::memcmp(&before, &c.data, sizeof(before)), 0) << int(state);
    }
}

TEST(AnimalCounter, DrawsTheCountAndBlinksWhileSpinning) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    TwoPlayerMode = 0;
    KzWindowWidth = 1280.0f;
    KzWindowHeight = 720.0f;
    HudDepth = 0.5f;
    Counter c(ANIMAL_COUNTER_BONUS, 0, 12);
    while (c.data.action != 7)
        MinimalCounterExec(&c.task);
    DigitsDrawCount = 0;
    MinimalCounterDisplay(&c.task);
    ASSERT_EQ(DigitsDrawCount, 1);
    EXPECT_EQ(DigitsDrawLast.value, 12u);
    EXPECT_EQ(DigitsDrawLast.colour, 0xFFFF0000u); // full opacity over red
    EXPECT_FLOAT_EQ(DigitsDrawLast.scale, 0.8f);
    EXPECT_EQ(DigitsDrawDepth, 0.0f);
    EXPECT_EQ(HudDepth, 0.5f); // restored
    // Two digits at most, scaled by the pop, at the bottom right.
    EXPECT_EQ(DigitsDrawLast.flags, DIGITS_SCALE | DIGITS_MAX);
    EXPECT_EQ(DigitsDrawLast.layout, LAYOUT_FROM_X);
    EXPECT_EQ(DigitsDrawLast.max, 99u);
    EXPECT_EQ(DigitsDrawLast.x, 560.0f);
    EXPECT_EQ(DigitsDrawLast.y, 392.0f);

    int hidden = 0;
    for (int i = 0; i < 64; ++i) {
        MinimalCounterExec(&c.task);
        int n = DigitsDrawCount;
        MinimalCounterDisplay(&c.task);
        hidden += DigitsDrawCount == n;
    }
    EXPECT_EQ(hidden, 32);

    // Two-player play: each counter only on its own player's screen.
    TwoPlayerMode = 1;
    Counter p1(3, 1, 4);
    p1.data.scale.y = 0.5f;
    DigitsDrawCount = 0;
    CameraCurScreen = 0;
    MinimalCounterDisplay(&p1.task);
    EXPECT_EQ(DigitsDrawCount, 0);
    CameraCurScreen = 1;
    MinimalCounterDisplay(&p1.task);
    EXPECT_EQ(DigitsDrawCount, 1);
    EXPECT_EQ(DigitsDrawLast.colour, 0x7FFFFFFFu);
    TwoPlayerMode = 0;
    CameraCurScreen = 0;
}

TEST(AnimalCounter, TheWindowShapeMovesTheNumberByTheHudOffset) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    // offset = ((W / 640) / (H / 480) - 1) x (560 - 320) above a ratio of 1.6, else 10.
    const struct {
        f32 w, h, offset;
    } cases[] = {
        {1280.0f, 720.0f, 80.0f},     // 16:9: (2 / 1.5 - 1) x 240
        {1920.0f, 1080.0f, 80.0f},    // the same shape
        {2560.0f, 1080.0f, 186.667f}, // (4 / 2.25 - 1) x 240
        {1680.0f, 1050.0f, 10.0f},    // 16:10, exactly 1.6, is not above it
        {640.0f, 480.0f, 10.0f},
    };
    TwoPlayerMode = 0;
    HudOriginX = 33.0f;
    for (const auto& c : cases) {
        KzWindowWidth = c.w;
        KzWindowHeight = c.h;
        Counter k(3, 0, 7);
        k.data.scale.x = 1.0f;
        k.data.scale.y = 1.0f;
        DigitsDrawCount = 0;
        MinimalCounterDisplay(&k.task);
        ASSERT_EQ(DigitsDrawCount, 1);
        EXPECT_NEAR(DigitsDrawOriginX, c.offset, 1e-3f) << c.w << "x" << c.h;
        EXPECT_EQ(HudOriginX, 33.0f); // restored
        EXPECT_EQ(AnimalCounterDigits[0].x, 560.0f);
    }
    HudOriginX = 0.0f;
}

TEST(AnimalCounter, TheCountIsDrawnWithTheHudTopOriginAtZero) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    // The number keeps its own height (392) on every window: the HUD's top origin (7 at start)
    // is held at 0 for the draw and given back afterwards.
    TwoPlayerMode = 0;
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
    HudOriginY = 7.0f;
    Counter k(3, 0, 5);
    k.data.scale.x = 1.0f;
    k.data.scale.y = 1.0f;
    DigitsDrawCount = 0;
    MinimalCounterDisplay(&k.task);
    ASSERT_EQ(DigitsDrawCount, 1);
    EXPECT_EQ(DigitsDrawOriginY, 0.0f);
    EXPECT_EQ(DigitsDrawLast.y, 392.0f);
    EXPECT_EQ(HudOriginY, 7.0f); // restored
    HudOriginX = 0.0f;
}

// The count is drawn from the HUD's digits whatever list an earlier display left current, in one-
// and two-player play; the list found is current again after.
TEST(AnimalCounter, TheCountIsDrawnWithTheHudsDigits) {
    FakeTextureSlots slots;
    const SessionArchiveLoaded hud("CONSOLE"); // the HUD's digits, as the session loads them
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
    ASSERT_NE(HudTexListGet(), nullptr);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (const u8 two : {0, 1}) {
        SCOPED_TRACE(two);
        TwoPlayerMode = two;
        CameraCurScreen = 0;
        Counter k(3, 0, 5);
        k.data.scale.x = 1.0f;
        k.data.scale.y = 1.0f;
        kzSetTextureList(&other);
        DigitsDrawCount = 0;
        DigitsDrawList = nullptr;
        MinimalCounterDisplay(&k.task);
        ASSERT_EQ(DigitsDrawCount, 1);
        EXPECT_EQ(DigitsDrawList, HudTexListGet());
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
    TwoPlayerMode = 0;
    HudOriginX = 0.0f;
}

TEST(AnimalCounter, DestructorClearsTheSlotAndRecordsTheResult) {
    Counter c(3, 1, 0x1234);
    MinimalCounterTasks[1] = &c.task;
    FreedAnimalResult = 0;
    StageCleared = 0;
    MinimalCounterDestroy(&c.task);
    EXPECT_EQ(MinimalCounterTasks[1], nullptr);
    EXPECT_EQ(FreedAnimalResult, 0);
    StageCleared = 1;
    MinimalCounterDestroy(&c.task);
    EXPECT_EQ(FreedAnimalResult, 0x34);
    StageCleared = 0;
}

} // namespace
