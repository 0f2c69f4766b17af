// Water bubbles: none out of water, never past their surface and freed there, a burst that emits
// in the 41 frames after its start, row 2 while the player's request byte is 27, and a rival's
// task that ends at once; the bubbles draw only with their picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/random.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"
#include "tests/support/texture_archive.h"

namespace {

int Count(Task* task) {
    int n = 0;
    for (BubbleNode* b = SlotAs<BubbleNode*>(task->work64); b; b = b->next)
        n++;
    return n;
}

class EffBubble : public ::testing::Test {
  protected:
    void SetUp() override { PlayerTablesReset(); }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
    }
    // A hero under water at the origin with its bubble task past its first exec.
    Task* Diver(s8 base = PLBASE_HERO) {
        EXPECT_NE(TestFigureCreate(0, base == PLBASE_RIVAL ? 1 : 0, base), nullptr);
        pw = PlayerWorkTbl[0];
        pw->probe.prevUpperFlags = 0x2;
        pw->probe.upperHeight = 300.0f;
        pw->motion.frame = 5.0f;
        pw->nodeDir[7] = {0.0f, 1.0f, 0.0f};
        pw->nodeDir[6] = {0.0f, 1.0f, 0.0f};
        pw->nodePos[4] = {0.0f, 10.0f, 0.0f};
        pw->nodePos[5] = {0.0f, 10.0f, 0.0f};
        ObjectMizuikiCreate(0);
        Task* task = TaskFindByName("ObjectMizuiki");
        EXPECT_NE(task, nullptr);
        task->exec(task); // the first exec installs the routines
        return task;
    }
    PlayerWork* pw = nullptr;
};

TEST_F(EffBubble, RowTwoEmitsEveryFrameUnderWaterAndNoneOutOfIt) {
    ScriptedRandom rnd({0});
    Task* task = Diver();
    EXPECT_EQ(task->exec, ObjectMizuikiExec);
    EXPECT_EQ(SlotAs<const BubbleParam*>(task->work56), &BubbleParamTable[3]);
    for (int f = 0; f < 5; f++) {
        PlayerData1Tbl[0]->index = 27;
        ObjectMizuikiExec(task);
        EXPECT_EQ(task->data1->byte3, 2);
        EXPECT_EQ(Count(task), f + 1);
    }
    // Out of water: no new bubble, the others keep rising.
    pw->probe.prevUpperFlags = 0;
    const f32 y = SlotAs<BubbleNode*>(task->work64)->pos.y;
    PlayerData1Tbl[0]->index = 27;
    ObjectMizuikiExec(task);
    EXPECT_EQ(Count(task), 5);
    EXPECT_GT(SlotAs<BubbleNode*>(task->work64)->pos.y, y);
    // Row 0 with a request byte of anything else: chance 0.1 per frame, and this random says no.
    ScriptedRandom never({32767});
    pw->probe.prevUpperFlags = 0x2;
    PlayerData1Tbl[0]->index = 0;
    ObjectMizuikiExec(task);
    EXPECT_EQ(task->data1->byte3, 0);
    EXPECT_EQ(Count(task), 5);
}

TEST_F(EffBubble, ABurstEmitsInTheFortyOneFramesAfterItsStart) {
    ScriptedRandom rnd({0});
    Task* task = Diver();
    pw->motion.frame = 1.0f;
    ObjectMizuikiExec(task); // starts the burst
    EXPECT_EQ(task->data1->index, 1);
    EXPECT_EQ(Count(task), 0);
    pw->motion.frame = 5.0f;
    int frames = 0;
    while (task->data1->index == 1 && frames < 100) {
        ObjectMizuikiExec(task);
        frames++;
    }
    EXPECT_EQ(frames, 41);
    EXPECT_EQ(Count(task), 41);
    ObjectMizuikiExec(task);
    EXPECT_EQ(Count(task), 41);
}

TEST_F(EffBubble, BubblesStayBelowTheirSurfaceAndAreFreedThere) {
    GameRandomSeed(1234);
    const int blocks = MemLiveBlockCount();
    Task* task = Diver();
    pw->probe.upperHeight = 16.0f;
    int peak = 0;
    for (int f = 0; f < 400; f++) {
        PlayerData1Tbl[0]->index = f < 60 ? 27 : 0;
        if (f == 60) pw->probe.prevUpperFlags = 0;
        ObjectMizuikiExec(task);
        peak = std::max(peak, Count(task));
        for (BubbleNode* b = SlotAs<BubbleNode*>(task->work64); b; b = b->next) {
            ASSERT_LT(b->pos.y, b->surfaceY) << f;
            ASSERT_LE(b->radius, b->surfaceY - b->pos.y) << f;
            ASSERT_LE(b->radius, b->maxRadius) << f;
        }
    }
    EXPECT_GT(peak, 10);
    EXPECT_EQ(Count(task), 0);
    // Bubbles left at the end are freed with the task; its slots are cleared first.
    pw->probe.prevUpperFlags = 0x2;
    PlayerData1Tbl[0]->index = 27;
    ObjectMizuikiExec(task);
    EXPECT_EQ(Count(task), 1);
    TaskRelease(task);
    TaskRelease(PlayerTaskTbl[0]);
    EXPECT_EQ(MemLiveBlockCount(), blocks);
}

TEST_F(EffBubble, ARivalsTaskAndAnOrphanEndAtOnce) {
    Task* task = Diver(PLBASE_RIVAL);
    EXPECT_EQ(SlotAs<const BubbleParam*>(task->work56), nullptr);
    task->exec(task);
    EXPECT_EQ(task->exec, TaskRelease);
    TaskRelease(task);

    // A player number that names nobody.
    ObjectMizuikiCreate(0);
    task = TaskFindByName("ObjectMizuiki");
    ASSERT_NE(task, nullptr);
    task->data1->scale.z = 1e9f;
    task->exec(task);
    task->exec(task);
    EXPECT_EQ(task->exec, TaskRelease);
    ObjectMizuikiCreate(-1);
    ObjectMizuikiCreate(8);
}

// The bubbles are sprites of the common player-effect list's "bubble": without that picture (no
// stage table gave it) they draw nothing and make no list current; with it, one sprite each.
TEST_F(EffBubble, BubblesDrawOnlyWithTheirPicture) {
    GpuFixture fx;
    ScriptedRandom rnd({0});
    Task* task = Diver();
    for (int f = 0; f < 3; f++) {
        PlayerData1Tbl[0]->index = 27;
        ObjectMizuikiExec(task);
    }
    const int bubbles = Count(task);
    ASSERT_GT(bubbles, 0);
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -10.0f, -60.0f); // the bubbles in front of the eye
    const auto draws = [&] {
        kzSetTextureList(nullptr);
        const size_t first = fx.gpu.draws.size();
        ObjectMizuikiDisplay(task);
        return fx.gpu.draws.size() - first;
    };
    EXPECT_EQ(draws(), 0u);
    EXPECT_EQ(kzCurrentTexState->texList, nullptr);
    PlayerEffectPicturesLoaded pictures;
    EXPECT_EQ(draws(), (size_t)bubbles);
    EXPECT_EQ(kzCurrentTexState->texList, &PlayerEffTexList);
}

} // namespace
