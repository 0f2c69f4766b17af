// Head-up display: the stage clock's logic step, the digit drawer over a table of flag and
// layout cases, and the HUD's score, clock and ring lines seen in the draw log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzviewport.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/score.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"
#include "tests/support/task_find.h"
#include "tests/support/fog_given_back.h"
#include "tests/support/texture_archive.h"

namespace {

TEST(GameClock, StepsStopsAndHolds) {
    HudRecord = &HudCountersRecord;
    struct Case {
        u8 stopMask, stopped, mini;
        u8 m, s, f;
        s8 timerA;
        s32 frameAfter;
        u8 m2, s2, f2;
        s8 timerA2;
    } cases[] = {
        {1, 0, 0, 1, 2, 3, 5, 100, 1, 2, 3, 5},       // time stop: nothing moves
        {0, 1, 0, 1, 2, 3, 5, 101, 1, 2, 3, 5},       // stopped clock: frame count only
        {0, 0, 1, 1, 2, 3, 5, 101, 1, 2, 3, 5},       // mini event: frame count only
        {0, 0, 0, 1, 2, 3, 5, 101, 1, 2, 4, 4},       // a plain step
        {0, 0, 0, 0, 59, 59, 0, 101, 1, 0, 0, 0},     // seconds and minutes carry
        {0, 0, 0, 99, 59, 59, 1, 101, 99, 59, 59, 0}, // holds at 99:59:59
    };
    for (const Case& c : cases) {
        TimeStopMask = c.stopMask;
        ClockStopped = c.stopped;
        MiniEventActive = c.mini;
        TimeMinutes = c.m;
        TimeSeconds = c.s;
        TimeFrames = c.f;
        ClockTimerA = c.timerA;
        ClockTimerB = 0;
        GameFrameCount = 100;
        GameClockTick();
        EXPECT_EQ(GameFrameCount, c.frameAfter);
        EXPECT_EQ(TimeMinutes, c.m2);
        EXPECT_EQ(TimeSeconds, c.s2);
        EXPECT_EQ(TimeFrames, c.f2);
        EXPECT_EQ(ClockTimerA, c.timerA2);
        EXPECT_EQ(ClockTimerB, 0);
    }
    EXPECT_EQ(HudCountersRecord.minutes, 99);
    EXPECT_EQ(HudCountersRecord.frames, 59);
    TimeStopMask = ClockStopped = MiniEventActive = 0;

    ClockSet(-1, 7, -1);
    EXPECT_EQ(TimeMinutes, 99);
    EXPECT_EQ(TimeSeconds, 7);
    EXPECT_EQ(HudCountersRecord.seconds, 7);
}

class HudDraw : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    FakeTextureSlots slots;
    // The HUD's pictures, as the session loads them.
    std::optional<SessionArchiveLoaded> hud{std::in_place, "CONSOLE"};
    // The characters' lives icons, as their loads offer them.
    std::optional<LifeIconsOffered> icons{std::in_place};
    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        ViewportReset();
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        HudOriginX = 0.0f;
        HudOriginY = 7.0f;
        harness.gpu.draws.clear();
    }
    std::vector<ScreenQuad> Quads() { return ScreenQuads(harness.gpu.draws); }
};

TEST_F(HudDraw, DigitsOverFlagAndLayoutCases) {
    struct Case {
        u8 flags, layout;
        u32 max, value;
        f32 x, y, scale;
        size_t quads;
        f32 firstX0, firstY0, size, depth;
    } cases[] = {
        // Centred, value 305 (3 digits), scale 1: least digit at x + 32.
        {0x00, 0x00, 0, 305, 100, 50, 2.0f, 3, 100 + 32 - 0, 50 + 7 - 16, 32, 0.90909f},
        // Scale from the record, left-aligned: least digit at x + (n - 1) w.
        {0x01, 0x80, 0, 305, 100, 50, 0.5f, 3, 100 + 32, 50 + 7 - 8, 16, 0.90909f},
        // Digit count from max with leading zeros, top edge, depth step 3.
        {0x49, 0x13, 999, 7, 0, 0, 0.5f, 3, 16, 7, 16, 0.90906f},
        // Clamped to max, bottom edge, depth 1.
        {0x89, 0x60, 99, 5000, 10, 100, 0.5f, 2, 26, 100 + 7 - 16, 16, 1.0f},
        // Count from max without zeros: drawing stops after the last non-zero digit.
        {0x09, 0x40, 999, 5, 10, 100, 1.0f, 1, 42, 91, 32, 0.90909f},
        // Colon: one glyph of the value 0.
        {0x21, 0x00, 0, 0, 48, 52, 0.5f, 1, 48, 51, 16, 0.90909f},
        // The glyph-routine flag counts as clear.
        {0x10, 0x80, 0, 3, 0, 0, 1.0f, 1, 0, -9, 32, 0.90909f},
    };
    for (const Case& c : cases) {
        harness.gpu.draws.clear();
        DigitsRecord r = {c.flags, c.layout, {0, 0}, c.max, c.value, c.x, c.y, 0, c.scale, 0xFF102030u};
        DigitsDraw(&r);
        std::vector<ScreenQuad> q = Quads();
        ASSERT_EQ(q.size(), c.quads) << int(c.flags) << " " << int(c.layout);
        EXPECT_NEAR(q[0].x0, c.firstX0, 1e-3f) << int(c.flags);
        EXPECT_NEAR(q[0].y0, c.firstY0, 1e-3f) << int(c.flags);
        EXPECT_NEAR(q[0].x1 - q[0].x0, c.size, 1e-3f);
        EXPECT_NEAR(q[0].depth, c.depth, 1e-5f);
        EXPECT_EQ(q[0].colour, 0xFF102030u);
        for (size_t i = 1; i < q.size(); i++)
            EXPECT_NEAR(q[i].x0, q[0].x0 - c.size * (f32)i, 1e-3f); // right to left
    }
}

// With a digit-glyph routine in the stage's slot (the kart mode's), a record of flags bit 4 draws
// exactly two places whatever its value, each the routine's sprite from the routine's texture
// list; the current list is given back after.
TEST_F(HudDraw, GlyphFlagTakesTheStagesSprite) {
    static KZS_TEXTURE_LIST stripList = {nullptr, 0};
    KartDigitSpriteQuery = [](f32 uv[4], KZS_TEXTURE_LIST** list) {
        uv[0] = 0.125f, uv[1] = 0.5f, uv[2] = 0.25f, uv[3] = 0.75f;
        *list = &stripList;
    };
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    for (const u32 value : {0u, 7u, 42u, 305u}) {
        harness.gpu.draws.clear();
        DigitsRecord r = {0x11, 0x80, {0, 0}, 99, value, 100.0f, 50.0f, 0, 0.5f, 0xFFFFFFFFu};
        DigitsDraw(&r);
        std::vector<ScreenQuad> q = Quads();
        ASSERT_EQ(q.size(), 2u) << value;
        for (int i = 0; i < 2; i++) {
            EXPECT_NEAR(q[i].u0, 0.125f, 1e-5f) << value << " " << i;
            EXPECT_NEAR(q[i].u1, 0.25f, 1e-5f) << value << " " << i;
            EXPECT_NEAR(q[i].v0, 0.5f, 1e-5f);
            EXPECT_NEAR(q[i].v1, 0.75f, 1e-5f);
            EXPECT_NEAR(q[i].x1 - q[i].x0, 16.0f, 1e-3f);
        }
        EXPECT_NEAR(q[0].x0 - q[1].x0, 16.0f, 1e-3f);
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
    KartDigitSpriteQuery = nullptr;
}

TEST_F(HudDraw, ScoreLineClockAndRings) {
    StageNumber = 13;
    TwoPlayerMode = 0;
    Score = 0;
    Rings[0] = 0;
    HudLivesShown = 0;
    TimeMinutes = 1;
    TimeSeconds = 2;
    TimeFrames = 30;
    GameFrameCount = 0;
    HudDisplay();
    std::vector<ScreenQuad> q = Quads();
    // Score 0: a white 0 ending at x 144, then seven dim zeros from x 16.
    ASSERT_GE(q.size(), 8u);
    EXPECT_EQ(q[0].colour, HUD_WHITE);
    EXPECT_FLOAT_EQ(q[0].x0, 128.0f);
    EXPECT_FLOAT_EQ(q[0].y0, 36.0f + 7.0f - 8.0f);
    for (int i = 1; i < 8; i++) {
        EXPECT_EQ(q[i].colour, HUD_GREY);
        EXPECT_FLOAT_EQ(q[i].x0, 128.0f - 16.0f * (f32)i);
    }
    // The clock: 2 + 1 + 2 + 1 + 2 glyphs at y 52.
    size_t clock = 0;
    for (size_t i = 8; i < q.size(); i++)
        clock += q[i].y0 == 52.0f + 7.0f - 8.0f;
    EXPECT_EQ(clock, 8u);
    // The ring icon right of the player-1 origin (40 on a 4:3 window), the count "000" centred
    // on x 64 from that origin, so right of the icon; 0 rings: red at frame 0 ...
    const ScreenQuad& icon = q[q.size() - 4];
    EXPECT_FLOAT_EQ(icon.x0, 40.0f + 12.0f);
    EXPECT_FLOAT_EQ(icon.y0, 64.0f + 7.0f);
    EXPECT_FLOAT_EQ(q[q.size() - 3].x0, 40.0f + 64.0f + 16.0f);
    EXPECT_FLOAT_EQ(q.back().x0, 40.0f + 64.0f - 16.0f);
    EXPECT_EQ(q.back().colour, 0xFFFF0000u);

    // ... nearly white at frame 64, red again at 128; any other count is white.
    for (s32 frame : {64, 128}) {
        harness.gpu.draws.clear();
        GameFrameCount = frame;
        HudDisplay();
        EXPECT_EQ(Quads().back().colour, frame == 64 ? 0xFFFFFCFCu : 0xFFFF0000u);
    }
    Rings[0] = 5;
    harness.gpu.draws.clear();
    HudDisplay();
    EXPECT_EQ(Quads().back().colour, HUD_WHITE);

    // A score of 10,000,000 or more has no dim zeros.
    Score = 12345678;
    harness.gpu.draws.clear();
    HudDisplay();
    q = Quads();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(q[i].colour, HUD_WHITE);
    EXPECT_NE(q[8].colour, HUD_GREY);
    HudLivesShown = 1;
}

// Each ring count stands right of its icon: player 1's origin (40 - (r - 1) x 276) moves both, and
// stays for player 2's count, on a 4:3 and a 16:9 window.
TEST_F(HudDraw, RingCountsStandRightOfTheirIcons) {
    struct Case {
        f32 width, height;
        f32 icon1, count1, icon2, count2; // left edges of the icons and of the counts' first digit
    } cases[] = {
        {640.0f, 480.0f, 52.0f, 88.0f, 336.0f, 372.0f},
        // r = 4/3: origin -52; player 2's count 384 + 272 / 3 + 17 from the origin, less 32.
        {1280.0f, 720.0f, -40.0f, -4.0f, 389.0f, 423.6667f},
    };
    TwoPlayerMode = 1;
    Rings[0] = Rings[1] = 5;
    for (const Case& c : cases) {
        KzWindowWidth = c.width;
        KzWindowHeight = c.height;
        HudOriginX = 0.0f;
        harness.gpu.draws.clear();
        HudDisplay();
        std::vector<ScreenQuad> q = Quads();
        ASSERT_GE(q.size(), 8u) << c.width;
        // Icon, then three digits right to left, for each player.
        EXPECT_NEAR(q[0].x0, c.icon1, 1e-3f) << c.width;
        EXPECT_NEAR(q[3].x0, c.count1, 1e-3f) << c.width;
        EXPECT_NEAR(q[4].x0, c.icon2, 1e-3f) << c.width;
        EXPECT_NEAR(q[7].x0, c.count2, 1e-3f) << c.width;
        EXPECT_GT(q[3].x0, q[0].x1) << c.width;
        EXPECT_GT(q[7].x0, q[4].x1) << c.width;
    }
    TwoPlayerMode = 0;
    KzWindowWidth = 640.0f;
    KzWindowHeight = 480.0f;
}

// The lives part after the clock: player 1's character row gives the icon (rows 3 and 7 a second
// one to its right, row 1 a quad reaching 1.28 further left and down), rows 3, 7 and 14 move the
// two-place count from x 64 to 72; without a player record nothing is drawn.
TEST_F(HudDraw, LivesIconAndCountByRow) {
    struct Case {
        s32 row; // -1: no player record
        size_t quads;
        f32 iconX0, iconY1, countX0; // least significant digit's left edge
    } cases[] = {
        {0, 3, 16.0f, 450.0f, 72.0f}, {1, 3, 14.72f, 451.28f, 72.0f}, {3, 4, 16.0f, 450.0f, 80.0f},
        {7, 4, 16.0f, 450.0f, 80.0f}, {14, 3, 16.0f, 450.0f, 80.0f},  {15, 3, 16.0f, 450.0f, 72.0f},
        {-1, 0, 0.0f, 0.0f, 0.0f},
    };
    TwoPlayerMode = 0;
    StageNumber = 19; // no score line, no key icon
    HudRingsShown = 0;
    Lives[0] = 3;
    PlayerWork work = {};
    for (const Case& c : cases) {
        work.charId = (s8)c.row;
        PlayerWorkTbl[0] = c.row >= 0 ? &work : nullptr;
        harness.gpu.draws.clear();
        HudDisplay();
        std::vector<ScreenQuad> q = Quads();
        ASSERT_EQ(q.size(), 8u + c.quads) << c.row; // the clock first
        if (c.quads == 0) continue;
        EXPECT_NEAR(q[8].x0, c.iconX0, 1e-3f) << c.row;
        EXPECT_NEAR(q[8].x1, 48.0f, 1e-3f) << c.row;
        EXPECT_NEAR(q[8].y0, 418.0f, 1e-3f) << c.row;
        EXPECT_NEAR(q[8].y1, c.iconY1, 1e-3f) << c.row;
        if (c.quads == 4) {
            EXPECT_NEAR(q[9].x0, 48.0f, 1e-3f) << c.row;
        }
        const ScreenQuad& least = q[q.size() - 2];
        EXPECT_NEAR(least.x0, c.countX0, 1e-3f) << c.row;
        EXPECT_NEAR(least.y0, 7.0f + 431.0f - 8.0f, 1e-3f) << c.row;
        EXPECT_NEAR(q.back().x0, c.countX0 - 16.0f, 1e-3f) << c.row;
    }
    // Without the icons' pictures (their loads failed and said so) the icons draw nothing; the
    // count stands where it did.
    icons.reset();
    for (const s32 row : {0, 3}) {
        work.charId = (s8)row;
        PlayerWorkTbl[0] = &work;
        harness.gpu.draws.clear();
        HudDisplay();
        std::vector<ScreenQuad> q = Quads();
        ASSERT_EQ(q.size(), 8u + 2u) << row;
        EXPECT_NEAR(q.back().x0, (row == 3 ? 80.0f : 72.0f) - 16.0f, 1e-3f) << row;
    }
    PlayerWorkTbl[0] = nullptr;
    HudRingsShown = 1;
}

// A lives row takes its texture by name (letter case aside) from a character's loaded icon list,
// every row of that name alike, and gives it back when the list is withdrawn before its release.
TEST_F(HudDraw, LivesRowsTakeAnOfferedListsTexturesByName) {
    KZS_TEXTURE_SLOT slot = {};
    KZS_TEXTURE_NAME names[1] = {{"ZANKI_TARVO", 0, &slot}};
    KZS_TEXTURE_LIST offered = {names, 1};
    icons.reset(); // the fixture's list alone would answer
    HudLifeIconsRelease();
    HudLifeIconsOffer(&offered);
    EXPECT_EQ(HudLifeIconList(0)->entries[0].slot, &slot);
    EXPECT_EQ(HudLifeIconList(9)->entries[0].slot, &slot);   // rows 0 and 9 both show the hero
    EXPECT_EQ(HudLifeIconList(1)->entries[0].slot, nullptr); // another name, and no package of it
    HudLifeIconsWithdraw(&offered);
    EXPECT_EQ(HudLifeIconList(0)->entries[0].slot, nullptr);
    EXPECT_EQ(HudLifeIconList(9)->entries[0].slot, nullptr);
    HudLifeIconsRelease();
}

TEST_F(HudDraw, NoScoreStagesMoveTheClockUp) {
    TwoPlayerMode = 0;
    HudLivesShown = 0;
    HudRingsShown = 0;
    Score = 5;
    for (s16 stage : {19, 20, 29, 33, 42, 61, 13}) {
        StageNumber = stage;
        harness.gpu.draws.clear();
        HudDisplay();
        std::vector<ScreenQuad> q = Quads();
        const bool scoreLine = stage == 13;
        ASSERT_EQ(q.size(), scoreLine ? 8u + 8u : 8u) << stage;
        EXPECT_FLOAT_EQ(q.back().y0, (scoreLine ? 52.0f : 36.0f) + 7.0f - 8.0f) << stage;
    }
    HudShown = 0;
    harness.gpu.draws.clear();
    HudDisplay();
    EXPECT_TRUE(harness.gpu.draws.empty());
    HudShown = 1;
    HudLivesShown = HudRingsShown = 1;
}

// The key icon follows the stage's key: shown once the key has been collected, on a stage with a
// score line only, centred at (112, 80) from the HUD origin.
TEST_F(HudDraw, TheCollectedKeyShowsItsIcon) {
    TwoPlayerMode = 0;
    HudLivesShown = 0;
    HudRingsShown = 0;
    Score = 5;
    struct Case {
        s16 stage;
        u8 taken;
        bool icon;
    };
    const Case cases[] = {{13, 0, false}, {13, 1, true}, {19, 1, false}};
    for (const Case& c : cases) {
        StageNumber = c.stage;
        PemuKeyTaken = c.taken;
        harness.gpu.draws.clear();
        HudDisplay();
        size_t icons = 0;
        for (const ScreenQuad& q : Quads())
            icons += std::fabs((q.x0 + q.x1) / 2.0f - 112.0f) < 0.01f &&
                     std::fabs((q.y0 + q.y1) / 2.0f - 87.0f) < 0.01f;
        EXPECT_EQ(icons, c.icon ? 1u : 0u) << c.stage << " " << (int)c.taken;
    }
    PemuKeyTaken = 0;
    HudLivesShown = HudRingsShown = 1;
}

} // namespace

namespace {

TEST(TechniqueBonus, GradesAndChainBonuses) {
    struct Case {
        s32 points, grade;
    } grades[] = {{0, 0}, {99, 0}, {100, 1}, {799, 6}, {800, 7}, {1999, 9}, {2000, 10}, {50000, 10}};
    for (const Case& c : grades)
        EXPECT_EQ(TechniqueGrade(c.points), c.grade) << c.points;
    EXPECT_EQ(EnemyChainBonus(0), 0);
    EXPECT_EQ(EnemyChainBonus(6), 600);
    EXPECT_EQ(EnemyChainBonus(7), 800);
    EXPECT_EQ(EnemyChainBonus(10), 2000);
}

class Bonus : public HudDraw {
  protected:
    TaskData1 player = {};
    void SetUp() override {
        HudDraw::SetUp();
        TaskReleaseAll();
        TwoPlayerMode = 0;
        StageCleared = 0;
        Player1Char = 0;
        Score = 0;
        PopupCount = 0;
        PopupDrawIndex = 0;
        PlayerData1Tbl[0] = &player;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerData1Tbl[0] = nullptr;
    }
};

TEST_F(Bonus, PopupShowsWordThenPointsAndCreditsAtItsEnd) {
    TechniqueScoreShow(500);
    TechniqueScoreShow(100);
    TechniqueScoreShow(99);
    EXPECT_EQ(PopupCount, 3);
    Task* first = TaskFindByName("DispTechniqueScore");
    ASSERT_NE(first, nullptr);
    for (int step = 1; step <= 61; step++)
        TaskRunLevels();
    EXPECT_EQ(reinterpret_cast<u8*>(first->work16)[1], 1); // points from the 61st step
    // Three pop-ups stack their points at y 114, 138 and 162 once slid in.
    for (int i = 0; i < 20; i++) {
        harness.gpu.draws.clear();
        for (Task* t = TaskLevelHeads[3]; t; t = t->next == TaskLevelHeads[3] ? nullptr : t->next)
            if (t->disp4) t->disp4(t);
    }
    std::vector<f32> rows;
    for (const ScreenQuad& q : Quads())
        if (rows.empty() || rows.back() != q.y0 + 12.0f) rows.push_back(q.y0 + 12.0f);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FLOAT_EQ(rows[0], 114.0f + 7.0f);
    EXPECT_FLOAT_EQ(rows[1], 138.0f + 7.0f);
    EXPECT_FLOAT_EQ(rows[2], 162.0f + 7.0f);
    EXPECT_EQ(Quads().back().colour, 0u); // grade 0 points in transparent black
    EXPECT_EQ(Score, 0);
    int steps = 61;
    while (PopupCount > 0 && steps < 200) {
        TaskRunLevels();
        steps++;
    }
    EXPECT_EQ(steps, 123); // 121 steps shown, retired in the 122nd, freed at the next run
    EXPECT_EQ(Score, 699);
    EXPECT_EQ(HudCountersRecord.score, 699);
}

TEST_F(Bonus, ChainOfEnemiesInTheAirEndsWithABonusOnLanding) {
    struct Case {
        int enemies;
        s32 bonus;
    } cases[] = {{1, 0}, {2, 100}, {11, 2000}};
    for (const Case& c : cases) {
        TaskReleaseAll();
        Score = 0;
        player.status = 0; // in the air
        for (int i = 0; i < c.enemies; i++)
            EnemyDestroyedScore(10);
        EXPECT_EQ(Score, 10 * c.enemies);
        TaskRunLevels();
        player.status = 1; // landed
        TaskRunLevels();
        TaskRunLevels();
        EXPECT_EQ(EnemyChainCounter, nullptr);
        EXPECT_EQ(PopupCount, c.bonus ? 1 : 0) << c.enemies;
        for (int i = 0; i < 130; i++)
            TaskRunLevels();
        EXPECT_EQ(Score, 10 * c.enemies + c.bonus) << c.enemies;
    }
    // A chain the stage tears down gives nothing.
    TaskReleaseAll();
    player.status = 0;
    EnemyDestroyedScore(0);
    EnemyDestroyedScore(0);
    TaskReleaseAll();
    EXPECT_EQ(PopupCount, 0);
    EXPECT_EQ(EnemyChainCounter, nullptr);
    // Two-player play: the points only.
    TwoPlayerMode = 1;
    Score = 0;
    EnemyDestroyedScore(10);
    TechniqueScoreShow(100);
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(EnemyChainCounter, nullptr);
    EXPECT_EQ(PopupCount, 0);
    TwoPlayerMode = 0;
}

TEST(AnimalStripTest, ElevenPickUpsKeepTenAndTheRowSlidesAway) {
    AnimalStrips[ANIMAL_STRIP_SPARE] = {};
    AnimalStrip* s = AnimalStripOf(7); // no work record: the spare strip
    ASSERT_EQ(s, &AnimalStrips[ANIMAL_STRIP_SPARE]);
    AnimalStripAdd(3, 7);
    AnimalStripAdd(4, 7);
    EXPECT_EQ(s->scroll, 0.0f);
    for (int v = 5; v < 14; v++)
        AnimalStripAdd(v, 7);
    EXPECT_EQ(s->count, 10);
    EXPECT_EQ(s->entries[9].value, 3); // the first pushed out, falling
    EXPECT_EQ(s->entries[9].timer, 60);
    EXPECT_EQ(s->entries[10].value, 4);
    EXPECT_EQ(s->entries[19].value, 13);
    EXPECT_EQ(s->scroll, 1.0f);
    AnimalStripAdd(99, 7); // out of range: nothing
    AnimalStripAdd(-1, 7);
    EXPECT_EQ(s->count, 10);
    EXPECT_EQ(s->entries[19].value, 13);
}

TEST(AnimalStripTest, RowSettlesHoldsThenAccelerates) {
    AnimalStrips[ANIMAL_STRIP_HERO] = {};
    AnimalStrips[ANIMAL_STRIP_DARK] = {};
    PlayerWork pw = {};
    pw.baseChar = 0;
    PlayerWorkTbl[0] = &pw;
    AnimalStripAdd(21, 0);
    PlayerWorkTbl[0] = nullptr;
    AnimalStrip* s = &AnimalStrips[ANIMAL_STRIP_HERO];
    ASSERT_EQ(s->count, 1);
    Task t = {};
    int steps = 0;
    while (s->entries[10].timer > 0 && steps < 100) {
        AnimalStripExec(&t);
        steps++;
    }
    EXPECT_EQ(steps, 9 + 30); // ten steps to come in, then the timer of 30
    EXPECT_EQ(s->level, 1.0f);
    AnimalStripExec(&t); // the first step without activity starts the hold
    EXPECT_EQ(s->hold, 59);
    for (int i = 0; i < 59; i++)
        AnimalStripExec(&t);
    EXPECT_EQ(s->hold, 0);
    EXPECT_EQ(s->level, 1.0f);
    AnimalStripExec(&t);
    EXPECT_FLOAT_EQ(s->speed, -0.001f);
    AnimalStripExec(&t);
    EXPECT_FLOAT_EQ(s->speed, -0.002f);
    EXPECT_NEAR(s->level, 1.0f - 0.003f, 1e-6f);
    for (int i = 0; i < 200; i++)
        AnimalStripExec(&t);
    EXPECT_LE(s->level, -0.3f);
    const f32 settled = s->level;
    AnimalStripExec(&t);
    EXPECT_EQ(s->level, settled);
    AnimalStripsReset();
    EXPECT_EQ(s->count, 0);
}

// The strip on screen: live icons newest first from the right (white backing square, then the
// icon), the pushed-out icon falling and turned with its backing square; the pause variant shows
// the live icons alone; nothing in two-player play, on a hiding stage, with pop-ups off or once
// the stage is cleared.
TEST_F(HudDraw, AnimalStripDrawsLiveAndFallingIconsAndHides) {
    AnimalStrips[ANIMAL_STRIP_HERO] = {};
    AnimalStrip& s = AnimalStrips[ANIMAL_STRIP_HERO];
    s.count = 2;
    s.level = 1.0f;
    s.entries[10] = {3, 0}; // oldest, settled
    s.entries[11] = {4, 0};
    s.entries[9] = {2, 30}; // pushed out, halfway down
    PlayerWork pw = {};
    pw.baseChar = 0;
    PlayerWorkTbl[0] = &pw;
    TwoPlayerMode = 0;
    StageNumber = 13;
    StageLoopState = 0;
    HudPopupsOn = 1;
    StageCleared = 0;
    auto draw = [&] {
        harness.gpu.draws.clear();
        AnimalStripDisplay(nullptr);
    };
    draw();
    std::vector<ScreenQuad> icons = Quads();
    std::vector<ScreenQuad> backs = ScreenColourQuads(harness.gpu.draws);
    ASSERT_EQ(icons.size(), 3u);
    ASSERT_EQ(backs.size(), 3u);
    // Settled icons are 32 across at size 640: places 3 and 2 centre at x 580 and 620, y 424.
    const f32 centres[2] = {580.0f, 620.0f};
    for (s32 i = 0; i < 2; i++) {
        EXPECT_NEAR(icons[i].x0, centres[i] - 16.0f, 1e-3f) << i;
        EXPECT_NEAR(icons[i].y0, 424.0f - 16.0f, 1e-3f) << i;
        EXPECT_NEAR(icons[i].x1, centres[i] + 16.0f, 1e-3f) << i;
        EXPECT_NEAR(backs[i].x0, centres[i] - 14.0f, 1e-3f) << i;
        EXPECT_NEAR(backs[i].x1, centres[i] + 14.0f, 1e-3f) << i;
    }
    // The falling one: place 1 (x 660), 120 lower after 30 of its 60 frames, turned by
    // 0xD400 - 768 x 30 units, its backing square turned with it.
    const f32 a = (f32)(0xD400 - 768 * 30) * (6.2831853f / 65536.0f);
    const f32 c = std::cos(a), sn = std::sin(a);
    EXPECT_NEAR((backs[2].x0 + backs[2].x1) / 2.0f, 660.0f, 1e-2f);
    EXPECT_NEAR((backs[2].y0 + backs[2].y1) / 2.0f, 544.0f, 1e-2f);
    EXPECT_NEAR(backs[2].x1 - 660.0f, 14.0f * c - 14.0f * sn, 1e-2f);
    EXPECT_NEAR(backs[2].y1 - 544.0f, 14.0f * sn + 14.0f * c, 1e-2f);
    EXPECT_NEAR(icons[2].x1 - 660.0f, 16.0f * c - 16.0f * sn, 1e-2f);

    // The pause variant: the live icons alone.
    StageLoopState = 17;
    draw();
    EXPECT_EQ(Quads().size(), 2u);
    EXPECT_EQ(ScreenColourQuads(harness.gpu.draws).size(), 0u);
    StageLoopState = 0;

    struct Hide {
        u8 twoPlayers;
        s16 stage;
        u8 popups, cleared;
    } hides[] = {{1, 13, 1, 0}, {0, 19, 1, 0}, {0, 62, 1, 0}, {0, 13, 0, 0}, {0, 13, 1, 1}};
    for (const Hide& h : hides) {
        TwoPlayerMode = h.twoPlayers;
        StageNumber = h.stage;
        HudPopupsOn = h.popups;
        StageCleared = h.cleared;
        draw();
        EXPECT_TRUE(harness.gpu.draws.empty()) << h.stage << " " << int(h.twoPlayers);
    }
    TwoPlayerMode = 0;
    HudPopupsOn = 1;
    StageCleared = 0;
    PlayerWorkTbl[0] = nullptr;
    AnimalStrips[ANIMAL_STRIP_HERO] = {};
}

TEST_F(HudDraw, ScreenDrawsGiveTheFogBackAsTheyFoundIt) {
    // Each draws with the fog off; on a stage drawn without fog what follows stays unfogged.
    TaskReleaseAll();
    StageNumber = 13;
    TwoPlayerMode = 0;
    HudShown = HudPopupsOn = 1;
    MiniEventActive = 0;
    StageLoopState = 0;
    Task* window = ScoreWindowCreate(400.0f, 200.0f, 300.0f, 200.0f);
    TotalRingsShow(0, 10);
    Task* rings = TaskFindByName("DisplayTotalRings");
    Task* timer = GameOverTimerCreate(1, 0);
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "BossTotal");
    ASSERT_TRUE(window && rings && timer && boss && boss->data1);
    BossTotalActive = 1;
    boss->data1->index = 0;
    const FogDrawCase cases[] = {{"HUD", [](Task*) { HudDisplay(); }, nullptr},
                                 {"score window", window->disp2, window},
                                 {"total rings", rings->disp4, rings},
                                 {"time limit", timer->disp4, timer},
                                 {"boss total", BossTotalDisplay, boss}};
    ExpectFogGivenBack(cases);
    BossTotalActive = 0;
    TaskReleaseAll();
}

// The HUD's parts and the numbers drawn from its digits outside its pass draw their pictures only
// where the HUD's archive loaded: without it (its load failed and said so) each runs and draws
// none of them, and what is of other lists (the boss label, the kart's lives icon) still draws.
TEST_F(HudDraw, EachPartDrawsNothingOfTheHudsArchiveWithoutIt) {
    TaskReleaseAll();
    StageNumber = 13;
    TwoPlayerMode = 0;
    HudShown = HudPopupsOn = HudRingsShown = 1;
    MiniEventActive = 0;
    StageLoopState = 0;
    Rings[0] = Rings[1] = 5;
    Lives[0] = 3;
    TimeMinutes = 0;
    TimeSeconds = 40;
    TimeFrames = 0;
    Task* gameOver = GameOverTimerCreate(1, 0);
    Task* limit = TimeLimit2PCreate(1); // 19 seconds left
    Task* boss = TaskSpawn(TASK_DATA1, 2, NullRoutine, "BossTotal");
    ASSERT_TRUE(gameOver && limit && boss && boss->data1);
    boss->data1->index = 0;
    BossTotalActive = 1;
    BossTotalRows = 1;
    BossTotalCourse = -1;
    BossTimeList.entries[0] = {1, 2, 3, 4};
    const struct {
        const char* what;
        std::function<void()> draw;
        size_t with, without;
    } cases[] = {
        // Each player's ring icon and three places, and two win marks each.
        {"two-player HUD", [] { TwoPlayerMode = 1, HudDisplay(), TwoPlayerMode = 0; }, 2 * 4 + 2 * 2, 0},
        {"time limit", [&] { gameOver->disp4(gameOver); }, 2 + 1 + 2 + 1 + 2, 0},
        {"two-player time limit", [&] { limit->disp4(limit); }, 2, 0},
        {"boss total", [&] { BossTotalDisplay(boss); }, 1 + 2 + 1 + 2 + 1 + 2, 1},
        {"HUD digits",
         [] {
             DigitsRecord r = {
                 DIGITS_SCALE | DIGITS_MAX | DIGITS_ZEROS, 0, {0, 0}, 99, 5, 100, 100, 0, 0.5f, HUD_WHITE};
             HudDigitsDraw(&r);
         },
         2, 0},
        {"kart rings", [] { RingsDrawAt(HUD_WHITE, 0, 16.0f); }, 1 + 3, 0},
        {"kart lives", [] { LivesDrawAt(0); }, 1 + 2, 1},
    };
    for (const bool loaded : {true, false}) {
        if (!loaded) hud.reset();
        for (const auto& c : cases) {
            harness.gpu.draws.clear();
            c.draw();
            EXPECT_EQ(Quads().size(), loaded ? c.with : c.without) << c.what << (loaded ? "" : " without");
        }
    }
    BossTotalActive = 0;
    TaskReleaseAll();
}
} // namespace
