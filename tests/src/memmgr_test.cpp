/*
 * Tests the game's block allocator by the guard word in front of a block, the delayed release of
 * freed blocks and the tags kept for live ones. MEM_FREE only marks a block and queues it;
 * DeferredFreeTick ages the queue once a frame and gives a block back on its tenth tick, or at
 * once when called with 1. A MemoryProbe in each test records the real releases and can make
 * allocations fail.
 */
#include <gtest/gtest.h>

#include "engine/deferred_free.h"
#include "src/memmgr.h"
#include "src/memmgr_tag.h"
#include "tests/support/memory_probe.h"

namespace {
// Reads the four bytes before the block. This also works after MEM_FREE, as long as the block is
// still waiting for its release.
u32 HeaderOf(const void* block) {
    u32 word;
    std::memcpy(&word, static_cast<const char*>(block) - 4, 4);
    return word;
}
} // namespace

TEST(MemManager, GuardWordsAndDeferredRelease) {
    MemoryProbe probe;
    auto* block = static_cast<u8*>(MEM_ALLOC(32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeaderOf(block), MEM_GUARD_ALLOCATED);
    std::memset(block, 0x5A, 32);
    MEM_FREE(block);
    EXPECT_EQ(HeaderOf(block), MEM_GUARD_FREED);
    // The tick of the freeing frame is the first of ten: the block survives nine ticks.
    for (int tick = 1; tick <= 9; ++tick) {
        DeferredFreeTick(0);
        ASSERT_FALSE(probe.released(block)) << "released early at tick " << tick;
        EXPECT_EQ(block[31], 0x5A);
    }
    DeferredFreeTick(0);
    EXPECT_TRUE(probe.released(block));
}

TEST(MemManager, SameFrameFreesGoTogetherAndLaterOnesWaitLonger) {
    MemoryProbe probe;
    void* a = MEM_ALLOC(8);
    void* b = MEM_ALLOC(8);
    void* c = MEM_ALLOC(8);
    MEM_FREE(a);
    MEM_FREE(b);
    DeferredFreeTick(0);
    MEM_FREE(c);
    // Nine more ticks make ten for a and b but only nine for c, which was freed after the first.
    for (int i = 0; i < 9; ++i)
        DeferredFreeTick(0);
    EXPECT_TRUE(probe.released(a));
    EXPECT_TRUE(probe.released(b));
    EXPECT_FALSE(probe.released(c));
    EXPECT_EQ(probe.releases(), 2);
    DeferredFreeTick(0);
    EXPECT_TRUE(probe.released(c));
}

TEST(MemManager, TickOnEmptyListAndExitFlush) {
    MemoryProbe probe;
    DeferredFreeTick(0);
    DeferredFreeTick(1);
    EXPECT_EQ(probe.releases(), 0);
    MEM_FREE(MEM_ALLOC(4));
    DeferredFreeTick(0);
    MEM_FREE(MEM_ALLOC(4));
    // One block has aged a single tick and the other none, yet the exit flush releases both.
    DeferredFreeTick(1);
    EXPECT_EQ(probe.releases(), 2);
    EXPECT_EQ(DeferredFreePendingCount(), 0);
}

TEST(MemManager, FailedAllocationReturnsNullAndCallocZeroes) {
    MemoryProbe probe;
    // From here the next allocation fails; -1 below lets them succeed again.
    probe.failAfter(0);
    EXPECT_EQ(MEM_ALLOC(16), nullptr);
    EXPECT_EQ(MEM_CALLOC(4, 4), nullptr);
    probe.failAfter(-1);
    auto* z = static_cast<u8*>(MEM_CALLOC(8, 4));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(z[i], 0);
    // A size of zero still yields a real guarded block, which has to be freed like the others.
    void* empty = MEM_CALLOC(0, 16);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(HeaderOf(empty), MEM_GUARD_ALLOCATED);
    MEM_FREE(z);
    MEM_FREE(empty);
}

TEST(MemManager, BadFreesAreRefusedWithoutTouchingTheList) {
    MemoryProbe probe;
    // The count is compared with this starting value, so blocks already live do not matter.
    int live = MemLiveBlockCount();
    auto* block = static_cast<u32*>(MEM_ALLOC(16));
    MEM_FREE(nullptr);
    MEM_FREE(block);
    MEM_FREE(block); // double free within the ten frames
    EXPECT_EQ(DeferredFreePendingCount(), 1);
    u32 local = 0;
    MEM_FREE(&local); // not a game block
    auto* damaged = static_cast<u32*>(MEM_ALLOC(16));
    // Index -1 is the guard word that HeaderOf reads; MEM_FREE refuses a block whose guard is
    // wrong.
    damaged[-1] = 0xDEADBEEF;
    MEM_FREE(damaged);
    EXPECT_EQ(DeferredFreePendingCount(), 1);
    EXPECT_EQ(MemLiveBlockCount(), live + 1); // the damaged block is kept, never half freed
}

TEST(MemManager, ABlocksTagLastsUntilItIsFreed) {
    MemoryProbe probe;
    auto* tagged = static_cast<u32*>(MEM_ALLOC(16));
    auto* plain = static_cast<u32*>(MEM_ALLOC(16));
    u32 local = 0;
    MemBlockTagSet(tagged, 0x1234u);
    MemBlockTagSet(&local, 0x1234u); // not a game block: nothing kept
    EXPECT_EQ(MemBlockTag(tagged), 0x1234u);
    // An untagged block reads 0, the same as a pointer that is no block.
    EXPECT_EQ(MemBlockTag(plain), 0u);
    EXPECT_EQ(MemBlockTag(&local), 0u);
    EXPECT_EQ(MemBlockTag(tagged + 1), 0u); // only the block's own pointer
    MEM_FREE(tagged);
    // The tag goes with MEM_FREE itself, not with the release ten ticks later.
    EXPECT_EQ(MemBlockTag(tagged), 0u);
    MEM_FREE(plain);
}
