// An object's own record put into a task's slot in place of the one it held: zeroed, the old
// record freed, and the slot left alone when memory runs out.
#include "src/OBJECT/comobj_work.h"

#include <gtest/gtest.h>

#include "src/memmgr.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"

namespace {
struct Rec {
    u32 words[6];
};

TEST(TaskWorkReplace, PutsAZeroedRecordInPlaceOfTheOneTheSlotHeld) {
    MemoryProbe probe;
    Task* t = TaskSpawn(TASK_DATA1, 2, nullptr, "replace");
    ASSERT_NE(t, nullptr);
    const int before = MemLiveBlockCount();

    Rec* first = TaskWorkReplace<Rec>(t->work64, "test", 1, 2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<void*>(t->work64), static_cast<void*>(first));
    EXPECT_EQ(MemLiveBlockCount(), before + 1);
    first->words[0] = 7;
    first->words[5] = 9;

    Rec* second = TaskWorkReplace<Rec>(t->work64, "test", 3, 4);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<void*>(t->work64), static_cast<void*>(second));
    EXPECT_EQ(MemLiveBlockCount(), before + 1); // the first record was freed
    for (u32 w : second->words) EXPECT_EQ(w, 0u);

    // Another slot of the same task is its own.
    Rec* other = TaskWorkReplace<Rec>(t->work16, "test", 5, 6);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(static_cast<void*>(t->work16), static_cast<void*>(other));
    EXPECT_EQ(static_cast<void*>(t->work64), static_cast<void*>(second));
    EXPECT_EQ(MemLiveBlockCount(), before + 2);

    // Without memory: null, and the slot keeps its record.
    probe.failAfter(0);
    EXPECT_EQ(TaskWorkReplace<Rec>(t->work64, "test", 7, 8), nullptr);
    EXPECT_EQ(static_cast<void*>(t->work64), static_cast<void*>(second));
    EXPECT_EQ(MemLiveBlockCount(), before + 2);
    probe.failAfter(1000);

    MemFreeG(t->work64, "test", 9);
    MemFreeG(t->work16, "test", 10);
    t->work64 = nullptr;
    t->work16 = nullptr;
    TaskReleaseAll();
    probe.flushAll();
}
} // namespace
