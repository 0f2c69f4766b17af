// Stage 31's scenery and platforms: the platform modes and shuttle steps, the flowers' looks and
// lifts, the crumbling wave, and the spike block on the stage's frame loop (safe at exactly 15
// below player 1, dangerous below that).
#include <gtest/gtest.h>

#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stg31_Lumora/o_lu_ashiba.h"
#include "src/stg31_Lumora/o_lu_fallashiba.h"
#include "src/stg31_Lumora/o_lu_flower.h"
#include "src/stg31_Lumora/o_lu_toge.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage31Platform, ModeAndShuttle) {
    EXPECT_EQ(AshibaMode(2.9f), ASHIBA_STATIC);
    EXPECT_EQ(AshibaMode(3.0f), ASHIBA_DROP);
    EXPECT_EQ(AshibaMode(4.0f), ASHIBA_SHUTTLE);
    EXPECT_EQ(AshibaMode(1.0f), 1);
    struct Case {
        f32 speed, travel;
        s32 frame;
        f32 offset;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 1, -0.1f},  // zero counts as negative
        {0.5f, 100.0f, 2, 1.2f},   // 0.6 a frame toward +X
        {-0.5f, 100.0f, 2, -1.2f}, // and toward -X
        {1.0f, 0.0f, 9, 9.9f},     // |v| 1.1, L 0: w = 9, the far end
        {1.0f, 0.0f, 10, 8.8f},    // and back
        {1.0f, 0.0f, 18, 0.0f},    // home after 2w
        {50.0f, 0.0f, 1, 50.1f},   // |v| above L + 10: one step out
        {50.0f, 0.0f, 2, 0.0f},    // and back
    };
    for (const Case& c : cases) EXPECT_NEAR(AshibaShuttleOffset(c.speed, c.travel, c.frame), c.offset, 1e-4f) << c.speed << " " << c.frame;
}

TEST(Stage31Flower, LooksAndLifts) {
    EXPECT_EQ(HanaLookB(1.0f), 0);
    EXPECT_EQ(HanaLookB(0.999f), 1);
    const f32 lifts[][2] = {{0, 0.0f}, {19, 1.425f}, {20, 1.5f}, {34, 0.1f}, {35, 0.0f}, {39, 0.0f}};
    for (const auto& l : lifts) EXPECT_NEAR(Hana2Lift((s32)l[0]), l[1], 1e-5f) << l[0];
}

// A spot 100 out starts at once, the centre 150 frames later; a piece rises at most 5/12.
TEST(Stage31Platform, CrumblingWave) {
    EXPECT_FLOAT_EQ(FallAshibaWave(1, 100.0f), 1.0f);
    EXPECT_FLOAT_EQ(FallAshibaWave(150, 0.0f), 0.0f);
    EXPECT_GT(FallAshibaWave(0, 101.0f), 0.0f); // beyond 100 the floor holds for nobody
    EXPECT_FLOAT_EQ(FallAshibaWave(0, 100.0f), 0.0f);
    EXPECT_NEAR(FallAshibaPieceRise(5.0f / 3.0f), 5.0f / 12.0f, 1e-5f);
    EXPECT_LT(FallAshibaPieceRise(1.5f), 5.0f / 12.0f);
    EXPECT_FLOAT_EQ(FallAshibaPieceRise(-3.0f), 0.0f);
}

class Stage31ObjectScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 31;
        stage.objectList = &Stage31Objects;
        stage.setObjects = {{0, {0, 0, 0}, {30.0f, -40.0f, 0.0f}, {0, 0, 0}, "TOGE"},
                            {0, {0, 0, 0}, {-30.0f, -20.0f, 0.0f}, {0.999f, 0, 0}, "HANA"},
                            {0, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {3.0f, 0, 0}, "ASHIBA"}};
    }
};

Task* Placed(TaskRoutine exec) {
    for (s32 level = 0; level < 8; level++)
        for (Task* t : TaskRingLive(TaskLevelHeads[level]))
            if (t->exec == exec) return t;
    return nullptr;
}

TEST_F(Stage31ObjectScenario, SpikeBlockArmsOnlyBelowPlayerOne) {
    ASSERT_TRUE(StartAndPlay(31, 0, 0));
    Task* toge = nullptr;
    ASSERT_GE(Until(10, [&] { return (toge = Placed(TogeExec)) != nullptr; }), 0);
    ASSERT_NE(toge->data1->colli, nullptr);
    const f32 y = PlayerData1Tbl[0]->pos.y;
    toge->data1->pos.y = y - 15.0f;
    TogeExec(toge);
    EXPECT_EQ(toge->data1->index, 0);
    EXPECT_EQ(toge->data1->colli->shapes[0].state & 3, 0);
    toge->data1->pos.y = y - 15.5f;
    TogeExec(toge);
    EXPECT_EQ(toge->data1->index, 1);
    EXPECT_EQ(toge->data1->colli->shapes[0].state & 3, 3);
    // The flower turns in the first ten frames of twenty; the dropping platform has its child.
    Task* hana = Placed(HanaExec);
    ASSERT_NE(hana, nullptr);
    const s16 before = hana->data1->timer;
    Until(20, [] { return false; });
    EXPECT_EQ((u16)(hana->data1->timer - before), (u16)12800);
    Task* ashiba = Placed(Stg31AshibaCreate);
    ASSERT_NE(ashiba, nullptr);
    ASSERT_NE(ashiba->child, nullptr);
    EXPECT_FLOAT_EQ(ashiba->child->data1->pos.z, 60.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// Player 1 (without rings) touching an armed block: the touch sounds and sets the 30-frame
// guard (29 once the touching frame has counted), which runs out after 29 untouched frames.
TEST_F(Stage31ObjectScenario, SpikeBlockTouchGuard) {
    ASSERT_TRUE(StartAndPlay(31, 0, 0));
    Task* toge = nullptr;
    ASSERT_GE(Until(10, [&] { return (toge = Placed(TogeExec)) != nullptr; }), 0);
    ASSERT_EQ(Rings[0], 0);
    EXPECT_LT(SeFind(nullptr, 0), 0);
    const KZS_VECTOR at = PlayerData1Tbl[0]->pos;
    toge->data1->pos = {at.x, at.y - 15.5f, at.z};
    ASSERT_GE(Until(5, [&] { return toge->data1->timer > 0; }), 0);
    EXPECT_EQ(toge->data1->timer, 29);
    EXPECT_GE(SeFind(nullptr, 0), 0);
    toge->data1->pos = {at.x + 500.0f, at.y, at.z};
    Until(28, [] { return false; });
    EXPECT_EQ(toge->data1->timer, 1);
    Frame();
    EXPECT_EQ(toge->data1->timer, 0);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
