#include <gtest/gtest.h>

#include "src/random.h"
#include "tests/support/scripted_random.h"

TEST(GameRandom, SequenceFromTheModuleExitSeed) {
    GameRandomSeed(GAME_RANDOM_RESEED);
    // Worked by hand: state = state * 214013 + 2531011 (mod 2^32), value = (state >> 16) & 0x7FFF.
    u32 state = 0xDEAD0CAB;
    for (int i = 0; i < 1000; ++i) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(GameRandom(), static_cast<s32>((state >> 16) & 0x7FFF));
    }
    GameRandomSeed(GAME_RANDOM_RESEED);
    EXPECT_EQ(GameRandom(), 0x017D); // first value after a reseed
    EXPECT_EQ(GameRandom(), 0x1AB6);
    EXPECT_EQ(GameRandom(), 0x117B);
}

TEST(GameRandom, ScriptedSequenceReplacesTheGenerator) {
    GameRandomSeed(1);
    {
        ScriptedRandom script({5, 32767, 0});
        EXPECT_EQ(GameRandom(), 5);
        EXPECT_EQ(GameRandom(), 32767);
        EXPECT_EQ(GameRandom(), 0);
        EXPECT_EQ(script.used(), 3);
    }
    EXPECT_EQ(GameRandomState, 1u);
    EXPECT_EQ(GameRandom(), 41); // the classic first value from seed 1
}
