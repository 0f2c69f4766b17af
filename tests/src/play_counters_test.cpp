// Play counters: ring, life and score caps, the extra life per hundred rings, the clock copies
// and the two-player special-attack raises; the program's own links (start and end points, the
// hunt's found pieces) behind the trail level, the time-limit result and the hunters' catch-up.
#include <gtest/gtest.h>

#include <vector>

#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {

std::vector<s32> g_sounds;
std::vector<s32> g_voices;
PlayerFacts g_facts[2];
bool g_exists[2];

s32 FakeFacts(s32 p, PlayerFacts* out) {
    if (p < 0 || p > 1 || !g_exists[p]) return 0;
    *out = g_facts[p];
    return 1;
}

class PlayCountersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_sounds.clear();
        g_voices.clear();
        g_facts[0] = g_facts[1] = PlayerFacts{};
        g_exists[0] = g_exists[1] = false;
        PlayCounterLink = PlayCounterLinks{};
        PlayCounterLink.playerFacts = FakeFacts;
        PlayCounterLink.seStart = [](s32 id) { g_sounds.push_back(id); };
        PlayCounterLink.voiceStart = [](s32, s32 clip) { g_voices.push_back(clip); };
        HudRecord = &HudCountersRecord;
        StageNumber = 1;
        TwoPlayerMode = 0;
        HandicapOption = 0;
        PlayCountersReset();
    }
    void TearDown() override {
        PlayCounterLink = PlayCounterLinks{};
        PlayerData1Tbl[0] = PlayerData1Tbl[1] = nullptr;
        TwoPlayerMode = 0;
        StageNumber = 0;
    }
};

TEST_F(PlayCountersTest, OnePlayerRingsAndExtraLives) {
    struct Case {
        s16 before;
        s32 delta;
        s16 after;
        s16 lives;
    } cases[] = {{95, 10, 105, 5}, {150, 260, 410, 7}, {990, 20, 999, 4}, {5, -10, 0, 4}, {0, 0x10000, 0, 4}};
    for (const Case& c : cases) {
        Rings[0] = c.before;
        Lives[0] = 4;
        RingsAdd(0, c.delta);
        EXPECT_EQ(Rings[0], c.after) << c.before << "+" << c.delta;
        EXPECT_EQ(Lives[0], c.lives) << c.before << "+" << c.delta;
        EXPECT_EQ(HudRecord->rings[0], c.after);
    }
    RingsAdd(3, 7); // player 3 is player 1
    EXPECT_EQ(Rings[1], 7);
}

TEST_F(PlayCountersTest, LivesAndScoreCaps) {
    Lives[0] = 99;
    LivesAdd(0, 1);
    EXPECT_EQ(Lives[0], 99);
    EXPECT_EQ(g_sounds, std::vector<s32>{SE_EXTRA_LIFE});
    Lives[0] = 0;
    LivesAdd(0, -1);
    EXPECT_EQ(Lives[0], -1);
    EXPECT_EQ(HudRecord->lives[0], -1);
    Lives[1] = 32767;
    LivesAdd(1, 1); // 16-bit wrap after a positive delta
    EXPECT_EQ(Lives[1], 99);

    Score = 99999990;
    ScoreAdd(20);
    EXPECT_EQ(Score, 99999999);
    Score = 100;
    ScoreAdd(-50);
    EXPECT_EQ(Score, 100);
    g_exists[0] = true;
    g_facts[0].status = 0x8000;
    ScoreAdd(10);
    EXPECT_EQ(Score, 120);
    EXPECT_EQ(HudRecord->score, 120);
}

TEST_F(PlayCountersTest, ResetsAndClockCopies) {
    StageNumber = 66;
    Score = 5;
    GameFrameCount = 77;
    PlayCountersReset();
    EXPECT_EQ(Rings[0], 50);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(GameFrameCount, 0);
    EXPECT_EQ(Lives[0], 4);

    TimeMinutes = 2, TimeSeconds = 3, TimeFrames = 37;
    CheckpointTimeSave();
    TimeMinutes = 9;
    GameFrameCount = 500;
    TimeRestore();
    EXPECT_EQ(TimeMinutes, 2);
    EXPECT_EQ(TimeFrames, 37);
    EXPECT_EQ(GameFrameCount, 0);
    EXPECT_EQ(HudRecord->minutes, 2);

    SavedRings = 33;
    RingsRestore();
    EXPECT_EQ(Rings[0], 50); // stage 66 always restarts with 50
    StageNumber = 5;
    RingsRestore();
    EXPECT_EQ(Rings[0], 33);
}

TEST_F(PlayCountersTest, TwoPlayerSpecialAttackRaises) {
    TaskData1 d1[2] = {};
    PlayerData1Tbl[0] = &d1[0];
    PlayerData1Tbl[1] = &d1[1];
    TwoPlayerMode = 1;
    g_exists[0] = g_exists[1] = true;
    g_facts[0].charId = 4;
    g_facts[0].baseChar = 4;
    struct Case {
        s16 before, after;
        u8 level[3];
    } cases[] = {{18, 22, {1, 0, 0}}, {58, 62, {0, 0, 1}}, {62, 78, {0, 0, 0}}, {62, 82, {1, 0, 0}}};
    for (const Case& c : cases) {
        SpecialAttackLevel[0][0] = SpecialAttackLevel[0][1] = SpecialAttackLevel[0][2] = 0;
        SpecialAttackTimer[0] = 0;
        Rings[0] = c.before;
        RingsAdd(0, c.after - c.before);
        EXPECT_EQ(Rings[0], c.after);
        EXPECT_EQ(Lives[0], 4) << "no extra lives in two-player play";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SpecialAttackLevel[0][i], c.level[i]) << c.before << "->" << c.after;
        const bool raised = c.level[0] | c.level[1] | c.level[2];
        EXPECT_EQ(SpecialAttackTimer[0], raised ? SPECIAL_ATTACK_TIME : 0);
    }
    EXPECT_EQ(g_voices, (std::vector<s32>{1244, 1244, 1244}));

    StageNumber = 70; // kart stages raise nothing
    Rings[0] = 18;
    SpecialAttackLevel[0][0] = 0;
    RingsAdd(0, 4);
    EXPECT_EQ(SpecialAttackLevel[0][0], 0);
}

TEST_F(PlayCountersTest, ThresholdsAndTrailLevel) {
    struct Case {
        s32 charId, variant, level, first;
    } cases[] = {{4, 0, 0, 20}, {4, 0, 3, 10},  {6, 0, 5, 5},  {6, 0, 2, 10}, {7, 1, 0, 10}, {7, 0, 0, 20},
                 {8, 0, 0, 10}, {13, 0, 0, 15}, {13, 0, 5, 5}, {2, 0, 2, 10}, {2, 0, 1, 20}};
    for (const Case& c : cases) {
        s32 t[3];
        SpecialThresholdsGet(c.charId, c.variant, c.level, t);
        EXPECT_EQ(t[0], c.first) << c.charId << " L" << c.level;
        EXPECT_EQ(t[2], c.first * 3);
    }

    TaskData1 d1[2] = {};
    PlayerData1Tbl[0] = &d1[0];
    PlayerData1Tbl[1] = &d1[1];
    TwoPlayerMode = 1;
    HandicapOption = 1;
    Player1Char = 6;
    g_exists[0] = g_exists[1] = true;
    g_facts[0].life = 1.0f;
    g_facts[1].life = 6.5f; // trails by 5.5
    EXPECT_EQ(TwoPlayerTrailLevel(0), 2);
    HandicapOption = 2;
    EXPECT_EQ(TwoPlayerTrailLevel(0), 5);
    g_facts[1].life = 2.0f;
    EXPECT_EQ(TwoPlayerTrailLevel(0), 0);
    HandicapOption = 0;
    g_facts[1].life = 20.0f;
    EXPECT_EQ(TwoPlayerTrailLevel(0), 0);
}

// With the program's own links: on stage 14 (end point (-9970, -6973, -18440), about 22092 from
// the origin, where a player without a character record starts) a racer at the start trails one
// that is 1000, 1500, 3300 or 5000 further on by level 0, 1, 2 or 3; the time limit names the
// racer 200 or more nearer the end; a hunter whose rival found a piece gets catch-up level 3 and
// trail level 2.
TEST_F(PlayCountersTest, OwnLinksGiveTrailLevelLeaderAndCatchUp) {
    PlayCounterLinksInstall();
    TaskData1 d[2] = {};
    PlayerData1Tbl[0] = &d[0];
    PlayerData1Tbl[1] = &d[1];
    TwoPlayerMode = 1;
    HandicapOption = 1;
    StageNumber = 14;
    Player1Char = 0;
    const struct {
        f32 ahead;
        s32 level;
    } trail[] = {{1000.0f, 0}, {1500.0f, 1}, {3300.0f, 2}, {5000.0f, 3}};
    for (const auto& c : trail) {
        d[0].pos = {0.0f, 0.0f, 0.0f};
        d[1].pos = {0.0f, c.ahead, 0.0f};
        EXPECT_EQ(TwoPlayerTrailLevel(0), c.level) << c.ahead;
        EXPECT_EQ(TwoPlayerTrailLevel(1), 0) << c.ahead;
    }

    const struct {
        f32 z1, z2;
        s32 winner;
    } limit[] = {{100.0f, 400.0f, 0}, {400.0f, 100.0f, 1}, {100.0f, 250.0f, 3}};
    for (const auto& c : limit) {
        d[0].pos = {-9970.0f, -6973.0f, -18440.0f + c.z1};
        d[1].pos = {-9970.0f, -6973.0f, -18440.0f + c.z2};
        EXPECT_EQ(TimeLimitWinner(), c.winner) << c.z1 << " " << c.z2;
    }

    PlayerWork hunter = {};
    hunter.baseChar = PLBASE_HUNTER;
    PlayerWorkTbl[0] = &hunter;
    // No hunt running: no catch-up level.
    SpecialAttackLevel[0][0] = SpecialAttackLevel[0][1] = SpecialAttackLevel[0][2] = 0;
    PlayerCatchUpAttack(0);
    EXPECT_EQ(SpecialAttackLevel[0][0] + SpecialAttackLevel[0][1] + SpecialAttackLevel[0][2], 0);
    // The stage's hunt links its counts while it runs.
    SearchEmeraldsGameCreate();
    ASSERT_NE(HuntManager, nullptr);
    EXPECT_NE(PlayCounterLink.huntCounts, nullptr);
    for (HuntSlot& slot : HuntManager->piece)
        slot.kind = HUNT_SLOT_UNSET;
    HuntManager->piece[1] = {HUNT_SLOT_FOUND, 1, 0, {0.0f, 0.0f, 0.0f}};
    PlayerCatchUpAttack(0);
    EXPECT_EQ(SpecialAttackLevel[0][2], 1);
    EXPECT_EQ(SpecialAttackLevel[0][0] + SpecialAttackLevel[0][1], 0);
    Player1Char = 4;
    EXPECT_EQ(TwoPlayerTrailLevel(0), 2);
    EXPECT_EQ(TimeLimitWinner(), 1);
    TaskReleaseAll();
    EXPECT_EQ(HuntManager, nullptr);
    EXPECT_EQ(PlayCounterLink.huntCounts, nullptr);
    PlayerWorkTbl[0] = nullptr;
    HandicapOption = 0;
}

// A frame clock's step in a cycle: the clock counts as unsigned, so that one past the top of the
// integers (INT32_MIN is 2^31, -1 is 2^32 - 1) goes on in the cycle and no step is negative.
TEST(GameClockStep, StepsOfACycleAtAnyClock) {
    const struct {
        s32 clock;
        u32 each, count;
        s32 step;
    } cases[] = {{0, 1, 60, 0},          {59, 1, 60, 59},       {60, 1, 60, 0}, {5, 2, 13, 2},
                 {INT32_MAX, 1, 60, 7},  {INT32_MIN, 1, 60, 8}, {-1, 1, 3, 0},  {-2, 1, 3, 2},
                 {INT32_MIN, 2, 13, 12}, {7, 0, 5, 0},          {7, 1, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClockStep(c.clock, c.each, c.count), c.step) << c.clock << " " << c.each;
}

} // namespace
