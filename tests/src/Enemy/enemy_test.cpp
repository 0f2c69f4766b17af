#include <gtest/gtest.h>

#include "src/Enemy/enemy.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/scripted_random.h"

namespace {
class EnemyTest : public ::testing::Test {
  protected:
    void TearDown() override { TaskReleaseAll(); }
    MemoryProbe probe;
};
} // namespace

TEST_F(EnemyTest, WorkNewFillsTheDefaultsAndReplacesTheSlot) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "e");
    t->data1->pos = {1.0f, 2.0f, 3.0f};
    const int live = MemLiveBlockCount();
    EnemyWork* w = EnemyWorkNew(t);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(EnemyWorkOf(t), w);
    EXPECT_EQ(MemLiveBlockCount(), live); // the task's own 64-byte record was freed
    EXPECT_EQ(w->holder, 255);
    EXPECT_EQ(w->radarKind, 255);
    EXPECT_EQ(w->flags, ENEMY_FALLING);
    EXPECT_EQ(w->home.y, 2.0f);
    EXPECT_EQ(w->probeOffset.y, 5.0f);
    EXPECT_EQ(w->floorBounce, 0.9f);
    EXPECT_EQ(w->wallTurn, 1024);
    EXPECT_EQ(w->viewHalfAngle, 14563);
    EXPECT_EQ(w->nearRangeSq, 1225.0f);
}

TEST_F(EnemyTest, WorkNewWithoutMemoryRetiresTheTask) {
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "e");
    probe.failAfter(0);
    EXPECT_EQ(EnemyWorkNew(t), nullptr);
    probe.failAfter(1000000);
    EXPECT_EQ(t->exec, TaskRelease);
}

TEST_F(EnemyTest, DummyTaskCountsDownItsCyclesThenRetires) {
    ScriptedRandom random({0}); // reload 6 frames each time
    Task* t = TaskSpawn(TASK_DATA1, 3, DmyEnemyExec, "dmyEnemy");
    t->data1->timer = 2;
    t->data1->index = 1;
    int frames = 0;
    while (TaskLevelHeads[3] && frames < 100) {
        TaskRunLevels();
        frames++;
    }
    // 2 countdown frames, a reload, 6 frames, a reload that finds no cycle left, and the release.
    EXPECT_EQ(frames, 2 + 1 + 6 + 1 + 1);
}

TEST_F(EnemyTest, DestructorUncountsTheRadarKindOnce) {
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "e");
    EnemyWork* w = EnemyWorkNew(t);
    ASSERT_NE(w, nullptr);
    EnemyKindCountClear();
    w->radarKind = 7;
    EnemyKindCount[7] = 2;
    w->flags |= ENEMY_COUNTED;
    EnemyTaskDestructor(t);
    EnemyTaskDestructor(t);
    EXPECT_EQ(EnemyKindCount[7], 1);
    EXPECT_EQ(w->flags & ENEMY_COUNTED, 0);
}
