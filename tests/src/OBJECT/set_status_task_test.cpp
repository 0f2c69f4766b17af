// The task of a placed object's SET status through the program's own path: the synthetic stage 12
// with rings placed from its SET file. A culled or retired object leaves its old task pointer in
// its status slot and loses only the alive bit; the status task look-up answers only for a live
// object, also once the old task's memory has gone back after the deferred frees.
#include <gtest/gtest.h>

#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

// The address sanitizer's run-time, linked into the sanitizer build's programs (the tests' own code
// is not instrumented there, so the run-time is asked for at run time).
extern "C" int __asan_address_is_poisoned(void const volatile* addr) __attribute__((weak));

namespace {

class SetStatusTaskScenario : public ObjectStage {};

// True when the memory of a released task has gone back (known only under the address sanitizer).
bool FreedMemory(const Task* t) {
    return !__asan_address_is_poisoned || __asan_address_is_poisoned(t) != 0;
}

TEST_F(SetStatusTaskScenario, CulledAndRetiredObjectsGiveNoTaskUntilMadeAgain) {
    const u16 ring = StageFixtureObjectType("RING   ");
    ASSERT_NE(ring, 0xFFFF);
    const f32 y = kObjectGround + 8.0f;
    Start(
        {{ring, {0, 0, 0}, {0.0f, y, 200.0f}, {0, 0, 0}}, {ring, {0, 0, 0}, {100.0f, y, 200.0f}, {0, 0, 0}}});
    Task* culled = Placed(0);
    Task* retired = Placed(1);
    ASSERT_NE(culled, nullptr);
    ASSERT_NE(retired, nullptr);
    EXPECT_EQ(culled, SetStatusTbl[0].task);

    // Retired for good as an object does it: no task from the moment its entry is spent.
    SetObjectRetireNoRespawn(retired);
    EXPECT_EQ(SetStatusTask(1), nullptr);
    // The player far away, the other ring culls itself in its own exec.
    Put(0, {0.0f, kObjectGround, 5000.0f});
    ASSERT_GE(Until(120, [] { return SetStatusTask(0) == nullptr && !TaskFindByName("RING   "); }), 0);

    // Past the deferred frees, the slots still hold the old pointers to memory given back.
    for (int i = 0; i < 12; i++)
        Frame();
    EXPECT_EQ(SetStatusTbl[0].task, culled);
    EXPECT_EQ(SetStatusTbl[1].task, retired);
    EXPECT_TRUE(FreedMemory(culled));
    EXPECT_TRUE(FreedMemory(retired));
    EXPECT_EQ(SetStatusTask(0), nullptr);
    EXPECT_EQ(SetStatusTask(1), nullptr);

    // Approached again, the culled ring is made again and answers; the retired one never comes.
    Put(0, {0.0f, kObjectGround, 0.0f});
    ASSERT_GE(Until(120, [] { return SetStatusTask(0) != nullptr; }), 0);
    Task* again = SetStatusTask(0);
    ASSERT_NE(again->data1, nullptr);
    EXPECT_EQ(again->data1->pos.z, 200.0f);
    EXPECT_EQ(SetStatusTask(1), nullptr);

    // Indices outside the counted statuses or the table give no task.
    EXPECT_EQ(SetStatusTask(2), nullptr);
    EXPECT_EQ(SetStatusTask(-1), nullptr);
    EXPECT_EQ(SetStatusTask(SET_STATUS_MAX), nullptr);
}

} // namespace
