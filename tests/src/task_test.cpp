/*
 * Checks the task lists by what runs and in which order. Tasks are spawned into a ring per level,
 * and TaskRunLevels walks the levels and calls each task's exec, with children right after their
 * parent. The exec and dest routines used here append to g_log, so the text from Joined shows call
 * order, and "~" marks a dest call. Further tests cover sub-record allocation, deferred freeing
 * and release during a pass. The log and the level rings are shared state, so the fixture resets
 * both around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/deferred_free.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"

namespace {
std::vector<std::string> g_log;

const char* NameOf(Task* t) {
    // TaskSpawnChild takes no name, so children are logged as "child". The log therefore shows how
    // many ran and where, but not which one.
    return t->name ? t->name : "child";
}
void Record(Task* t) {
    g_log.push_back(NameOf(t));
}
void RecordDest(Task* t) {
    g_log.push_back(std::string("~") + NameOf(t));
}

class TaskTest : public ::testing::Test {
  protected:
    void SetUp() override { g_log.clear(); }
    // The rings are global, so a task left here would run in the next test's passes. The head
    // check also catches a level that TaskReleaseAll failed to empty.
    void TearDown() override {
        TaskReleaseAll();
        for (Task* head : TaskLevelHeads)
            EXPECT_EQ(head, nullptr);
    }
    MemoryProbe probe;
};

std::string Joined() {
    std::string s;
    for (auto& e : g_log)
        s += (s.empty() ? "" : " ") + e;
    return s;
}
} // namespace

TEST_F(TaskTest, PassRunsLevelsInOrderWithChildrenAfterTheirParent) {
    // B is spawned before A, yet A must run first because level 1 comes before level 2: spawn
    // order counts only within a level.
    TaskSpawn(0, 2, Record, "B");
    Task* a = TaskSpawn(0, 1, Record, "A");
    TaskSpawn(0, 6, Record, "hidden"); // level 6 is linked but never run
    TaskSpawn(0, 5, Record, "E");
    Task* c1 = TaskSpawnChild(0, Record, a);
    TaskSpawnChild(0, Record, c1);
    TaskSpawnChild(0, Record, a);
    TaskRunLevels();
    EXPECT_EQ(Joined(), "A child child child B E");
    EXPECT_NE(TaskLevelHeads[6], nullptr);
}

TEST_F(TaskTest, SubRecordsFollowTheFlagBitsAndChildCopiesPose) {
    Task* parent = TaskSpawn(TASK_DATA1 | TASK_WORK64 | TASK_WORK56 | TASK_WORK16, 2, nullptr, "P");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->exec, NullRoutine);
    EXPECT_NE(parent->data1, nullptr);
    EXPECT_NE(parent->work64, nullptr);
    EXPECT_NE(parent->work56, nullptr);
    EXPECT_NE(parent->work16, nullptr);
    // The pose is set before the child is spawned, because the copy is made at the spawn.
    parent->data1->pos = {1, 2, 3};
    parent->data1->ang[1] = 0x4000;
    Task* child = TaskSpawnChild(TASK_DATA1, nullptr, parent);
    EXPECT_EQ(child->data1->pos.y, 2.0f);
    EXPECT_EQ(child->data1->ang[1], 0x4000);
    EXPECT_EQ(child->work64, nullptr);
    // This parent has no data1, so there is no pose to copy and the child's must start at zero.
    Task* bare = TaskSpawn(0, 2, nullptr, "bare");
    Task* orphan = TaskSpawnChild(TASK_DATA1, nullptr, bare);
    EXPECT_EQ(orphan->data1->pos.x, 0.0f);
    EXPECT_EQ(orphan->data1->ang[1], 0);
}

TEST_F(TaskTest, FailedSubRecordReleasesTheHalfBuiltTask) {
    probe.failAfter(2); // the task record and TaskData1 succeed, TaskWork56 fails
    EXPECT_EQ(TaskSpawn(TASK_DATA1 | TASK_WORK56, 3, nullptr, "X"), nullptr);
    probe.failAfter(-1);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    // With no allocation allowed, the task record itself fails, so there is nothing to link or
    // undo.
    probe.failAfter(0);
    EXPECT_EQ(TaskNewLinked(3, nullptr, "Y"), nullptr);
    probe.failAfter(-1);
}

TEST_F(TaskTest, RetiredTaskFinishesItsExecAndGoesAtTheNextStep) {
    static Task* self;
    self = TaskSpawn(
        0, 2,
        [](Task* t) {
            // Retiring only swaps the exec for TaskRelease. The current call therefore finishes
            // and the child still runs in this pass; the next pass frees both, calling the
            // parent's dest before the child's.
            TaskRetire(t);
            g_log.push_back("after-retire");
        },
        "R");
    self->dest = RecordDest;
    TaskSpawnChild(0, Record, self)->dest = RecordDest;
    TaskRunLevels();
    EXPECT_EQ(Joined(), "after-retire child");
    g_log.clear();
    TaskRunLevels();
    EXPECT_EQ(Joined(), "~R ~child");
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

TEST_F(TaskTest, ReleaseAsExecAndAppendsDuringThePass) {
    TaskSpawn(0, 2, TaskRelease, "gone")->dest = RecordDest;
    TaskSpawn(
        0, 2,
        [](Task* t) {
            Record(t);
            // The increment leaves userWord at 1 in the first pass, so the three checks below
            // hold. In the second pass it becomes 2 and nothing more is spawned.
            if (t->userWord++ == 0) TaskSpawn(0, 2, Record, "late"); // same level: runs in this pass
            if (t->userWord == 1) TaskSpawn(0, 1, Record, "lower");  // lower level: next step
            if (t->userWord == 1) TaskSpawn(0, 4, Record, "higher"); // higher level: this step
            if (t->userWord == 1) TaskSpawnChild(0, Record, t);      // child: right after its parent
        },
        "maker");
    // Keeps "maker" from being the ring's tail, so the pass still reaches "late" behind this task.
    TaskSpawn(0, 2, Record, "last");
    TaskRunLevels();
    EXPECT_EQ(Joined(), "~gone maker child last late higher");
    EXPECT_EQ(std::string(TaskLevelHeads[2]->name), "maker"); // a freed head passes the head on
    g_log.clear();
    TaskRunLevels();
    EXPECT_EQ(Joined(), "lower maker child last late higher");
}

TEST_F(TaskTest, TaskAppendedByTheTailWaitsForTheNextPass) {
    //! The pass stops when the successor read before the exec is the ring start, so a task that
    //! the last task of a ring creates at its own level first runs in the next step.
    TaskSpawn(
        0, 2,
        [](Task* t) {
            Record(t);
            if (t->userWord++ == 0) TaskSpawn(0, 2, Record, "late");
        },
        "tail");
    TaskRunLevels();
    EXPECT_EQ(Joined(), "tail");
    g_log.clear();
    TaskRunLevels();
    EXPECT_EQ(Joined(), "tail late");
}

TEST_F(TaskTest, ReleasingTheRunningTasksSuccessorKeepsThePassOnLiveTasks) {
    // Static because a lambda that becomes a plain function pointer cannot capture locals.
    static Task* victims[2];
    Task* killer = TaskSpawn(
        0, 2,
        [](Task* t) {
            Record(t);
            // The victim is the very task the pass would visit next, so the pass has to move on to
            // "survivor" instead of following a freed record.
            TaskRelease(victims[0]);
        },
        "killer");
    victims[0] = TaskSpawn(0, 2, Record, "victim");
    TaskSpawn(0, 2, Record, "survivor");
    TaskRunLevels();
    EXPECT_EQ(Joined(), "killer survivor");
    // Swapped before the next pass, so the victim already freed is not passed to TaskRelease
    // again.
    killer->exec = [](Task* t) {
        Record(t);
        // A task alone in its ring is its own next, which ends the loop.
        while (t->next != t)
            TaskRelease(t->next); // empties the ring but for itself
    };
    g_log.clear();
    TaskRunLevels();
    TaskRunLevels();
    EXPECT_EQ(Joined(), "killer killer");
    // The tail releases the head it would have stopped at: the pass ends.
    killer->exec = Record;
    Task* tail = TaskSpawn(
        0, 2,
        [](Task* t) {
            Record(t);
            // In the first pass the head is "killer", which has already run. In the second the
            // head is the tail itself, so it logs once more and releases itself, giving "killer
            // tail tail".
            TaskRelease(TaskLevelHeads[2]);
        },
        "tail");
    (void)tail;
    g_log.clear();
    TaskRunLevels();
    TaskRunLevels();
    EXPECT_EQ(Joined(), "killer tail tail");
}

TEST_F(TaskTest, ReleaseOrderFreesChildrenCollisionAndSubRecords) {
    Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64 | TASK_WORK56 | TASK_WORK16, 3, nullptr, "T");
    t->dest = RecordDest;
    Task* c = TaskSpawnChild(TASK_DATA1, nullptr, t);
    c->dest = RecordDest;
    auto* info = static_cast<ColliInfo*>(MEM_CALLOC(1, sizeof(ColliInfo)));
    info->shapes = static_cast<ColliShape*>(MEM_CALLOC(2, sizeof(ColliShape)));
    info->flags = COLLI_OWNS_SHAPES;
    t->data1->colli = info;
    // Saved now because info is freed with the task and cannot be read for the check at the end.
    ColliShape* shapes = info->shapes;
    SetStatus status{};
    // The release must clear bit 0 and leave the other bits alone: 0x8001 becomes 0x8000.
    status.flags = 0x8001;
    t->setStatus = &status;
    // Collected before the release, while the task's pointers to its sub-records can still be
    // read.
    void* records[] = {t->data1, t->work64, t->work56, t->work16, c, t};
    TaskRelease(t);
    EXPECT_EQ(Joined(), "~T ~child");
    EXPECT_EQ(status.flags, 0x8000);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    EXPECT_EQ(t->exec, nullptr); // still readable after its release, routines cleared
    EXPECT_EQ(t->next, nullptr);
    TaskRelease(t); // a second release within the ten frames is refused
    // Released memory is held for ten ticks, so the reads of t above must come before this loop
    // and the probe checks after it.
    for (int i = 0; i < 10; ++i)
        DeferredFreeTick(0);
    for (void* r : records)
        EXPECT_TRUE(probe.released(r));
    EXPECT_TRUE(probe.released(info));
    EXPECT_TRUE(probe.released(shapes));
}

TEST_F(TaskTest, ReleaseChildrenAsExecWaitsForTheLastChild) {
    Task* parent = TaskSpawn(0, 2, TaskReleaseChildren, "waiter");
    parent->dest = RecordDest;
    Task* child = TaskSpawnChild(0, Record, parent);
    TaskRunLevels();
    EXPECT_EQ(Joined(), "child");
    TaskRetire(child);
    g_log.clear();
    TaskRunLevels(); // the child frees itself; the parent now has none
    // The parent runs before its child, so in this pass it still saw the child and kept its exec.
    // Only the next pass finds none and switches to TaskRelease, and the one after that frees the
    // parent.
    EXPECT_EQ(parent->exec, TaskReleaseChildren);
    EXPECT_EQ(parent->child, nullptr);
    TaskRunLevels(); // sees no children: retires
    EXPECT_EQ(parent->exec, TaskRelease);
    TaskRunLevels();
    EXPECT_EQ(Joined(), "~waiter");
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

TEST_F(TaskTest, MassReleaseKeepsLevelsItShould) {
    for (int level = 0; level <= 7; ++level)
        TaskSpawn(0, level, nullptr, "t");
    // Empties levels 2 to 5 only; tasks at levels 0, 1 and 6 must survive until TaskReleaseAll.
    TaskReleaseStageLevels();
    EXPECT_NE(TaskLevelHeads[0], nullptr);
    EXPECT_NE(TaskLevelHeads[1], nullptr);
    for (int level = 2; level <= 5; ++level)
        EXPECT_EQ(TaskLevelHeads[level], nullptr);
    EXPECT_NE(TaskLevelHeads[6], nullptr);
    TaskReleaseAll();
    EXPECT_EQ(TaskLevelHeads[6], nullptr);
}
