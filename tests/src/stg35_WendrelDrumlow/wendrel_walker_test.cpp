// The Wendrel walker stages 35 and 36: their area trackers, the computed lights and the ground
// spot's placement, and both stages through the program's own path (direct start, game-mode
// machine, stage frame loop): messages on area changes, the hum, the fences and the collision
// body, and the set pieces switched by the area mask.
#include <gtest/gtest.h>

#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/ef_message.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg35_WendrelDrumlow/ef_wd_groundspot.h"
#include "src/stg35_WendrelDrumlow/ef_wd_lights.h"
#include "src/stg35_WendrelDrumlow/ef_wd_setpiece.h"
#include "src/stg34_WendrelTarvo/stg34.h"
#include "src/stg35_WendrelDrumlow/stg35.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

struct AreaCase {
    f32 x, y, z;
    u32 bit;
};

TEST(WendrelAreas, Stage35FirstMatchWins) {
    const AreaCase cases[] = {
        {0, 0, -599.9f, 0x2},    {0, 0, -600, 0x4},        {-200, 0, -600, 0x8},      {-200, 120, -600, 0x10},
        {-350, 500, -600, 0x20}, {-150, 0, -700, 0x8},     {0, 121, -800, 0x40},      {0, 120, -800, 0x80},
        {0, 0, -1099.9f, 0x80},  {-231, 0, -1100, 0x100},  {-231, 0, -1300, 0x200},   {-230, 0, -1300, 0x400},
        {20, 0, -1500, 0x800},   {400, 0, -1500, 0x1000},  {670, 0, -1500, 0x2000},   {671, 0, -1840, 0x4000},
        {670, 0, -1840, 0x8000}, {0, 41, -2260, 0x10000},  {0, 40, -2649, 0x20000},   {0, 40, -2650, 0x40000},
        {0, 0, -3044.9f, 0x40000}, {0, 0, -3045, 0x80000}, {570, -2709, -3200, 0x80000},
    };
    for (const AreaCase& c : cases) EXPECT_EQ(Stage35AreaOf(c.x, c.y, c.z), c.bit) << c.x << " " << c.y << " " << c.z;
}

TEST(WendrelAreas, Stage36FirstMatchWins) {
    const AreaCase cases[] = {
        {0, 0, -2140, 0x8},        {0, 0, -2140.01f, 0x200},  {0, 0, -100, 0x2},         {0, 0, -100.01f, 0x4},
        {0, 0, -400, 0x4},         {-450, 0, -500, 0x8},      {-451, 0, -770, 0x10},     {-451, -488, -1020, 0x400},
        {-451, -487, -1020, 0x20}, {-1090, 0, -1100, 0x40},   {-1891, 0, -1100, 0x100},  {-1500, -1201, -1100, 0x800},
        {-1500, -1200, -1100, 0x80},
    };
    for (const AreaCase& c : cases) EXPECT_EQ(Stage36AreaOf(c.x, c.y, c.z), c.bit) << c.x << " " << c.y << " " << c.z;
}

TEST(WendrelLights, TheHueWheelBlendsTowardTheNextEntryAndWraps) {
    struct Case {
        f32 d, h;
        u32 argb;
    };
    // Entry 0 (80, 64, 124), entry 1 (88, 64, 124), entry 89 (72, 72, 124).
    const Case cases[] = {
        {1.0f, 0.0f, 0xFF50407Cu},   {1.0f, -360.0f, 0xFF50407Cu}, {1.0f, 4.0f, 0xFF58407Cu},
        {1.0f, 2.0f, 0xFF54407Cu},   {1.0f, 2.9f, 0xFF54407Cu},    {0.5f, 0.0f, 0x7F28203Eu},
        {1.0f, 357.0f, 0xFF4A467Cu}, {1.0f, 358.0f, 0xFF4C447Cu},  {1.0f, 359.0f, 0xFF4E427Cu},
        {1.0f, 356.0f, 0xFF48487Cu},
    };
    for (const Case& c : cases) EXPECT_EQ(HueWheelColour(c.d, c.h), c.argb) << c.d << " " << c.h;
}

TEST(WendrelLights, RingSegmentsSamplesAndSaturation) {
    const struct {
        f32 x;
        s32 s;
    } cases[] = {{0, 0}, {9.9f, 0}, {-9.0f, 0}, {10, 1}, {-180, 18}, {90, 9}, {190, 18}, {-400, 18}};
    for (const auto& c : cases) EXPECT_EQ(ColourRingSegments(c.x), c.s) << c.x;

    ColourRingSums sums;
    EXPECT_EQ(ColourRingSample(0.0f, 4, 30, 7, &sums), 0);
    for (s32 i = 0; i < RING_SEGMENTS_MAX; i++) EXPECT_EQ(sums.count[i], 0);
    EXPECT_EQ(ColourRingBaseColour(sums, 0), 0u); // no samples: not drawn

    // Every pulse leaves 8 samples, wherever they fall.
    ASSERT_EQ(ColourRingSample(-180.0f, 3, 30, 1234, &sums), 18);
    s32 total = 0;
    for (s32 i = 0; i < 18; i++) total += sums.count[i];
    EXPECT_EQ(total, 24);

    // A one-frame pulse motion sits at the cycle's end (brightness 0.5): one segment gathers all 32
    // samples, its sum 16 exceeds 10 and its colour saturates.
    ASSERT_EQ(ColourRingSample(10.0f, 4, 0, 0, &sums), 1);
    EXPECT_EQ(sums.count[0], 32);
    EXPECT_FLOAT_EQ(sums.bright[0], 16.0f);
    EXPECT_EQ(ColourRingBaseColour(sums, 0) >> 24, 255u);
}

TEST(WendrelLights, LampsRiseOverFourteenFramesAndFadeOverFortyFour) {
    const s32 cases[][2] = {{0, 0}, {7, 127}, {14, 255}, {15, 255}, {37, 127}, {59, 0}, {60, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ChaseLampLevel(c[0]), c[1]) << c[0];
    EXPECT_EQ(ChaseLampColour(255), 0xFFFF4C4Cu);
    EXPECT_EQ(RunLampColour(255), 0xFFFF003Fu);
    const s32 keep = GameFrameCount;
    // At c = 14 lamps 0 and 5 (m 14) and 1 and 4 (m 2) are lit in each of the four groups.
    GameFrameCount = 120 * 3 + 14;
    EXPECT_EQ(MirrorChaseLightsDraw(nullptr), 16);
    // A row of 15 has a cycle of 228 frames; at c = 100 lamps 4 to 8 are inside their windows.
    GameFrameCount = 228 + 100;
    EXPECT_EQ(RunLightsDraw(nullptr, 15), 5);
    GameFrameCount = keep;
}

TEST(WendrelGroundSpot, PlacementFromTheFourProbes) {
    struct Case {
        const char* what;
        GroundSpotProbe p[4];
        s32 placed;
        s32 tiltX, tiltZ;
        f32 floor;
    };
    const GroundSpotProbe F = {1, 0, -20.0f, 0, 0.0f};
    const Case cases[] = {
        {"flat", {F, F, F, F}, 1, 0, 0, -20.0f},
        // P0 over a gap with a wall 10 away: the mean of P1 (-20) and P3 (-10) fills it in.
        {"gap with wall", {{0, 0, 0, 1, 110.0f}, F, F, {1, 0, -10.0f, 0, 0}}, 1, 3355, 0, -15.0f},
        {"gap without wall", {{0, 0, 0, 0, 0}, F, F, F}, 0, 0, 0, 0},
        {"wall too far", {{0, 0, 0, 1, 131.0f}, F, F, F}, 0, 0, 0, 0},
        {"two gaps", {{0, 0, 0, 1, 110.0f}, F, {0, 0, 0, 1, -290.0f}, F}, 0, 0, 0, 0},
        {"frozen floor", {F, {1, 0x800, -20.0f, 0, 0}, F, F}, 0, 0, 0, 0},
        {"step too high", {{1, 0, 12.0f, 0, 0}, F, F, F}, 0, 0, 0, 0},
        {"slope along x", {{1, 0, 11.0f, 0, 0}, F, F, F}, 1, 0, 8362, -4.5f},
    };
    for (const Case& c : cases) {
        GroundSpotRecord r = {{1, 2, 3}, 7, 11, 13, 99.0f};
        EXPECT_EQ(GroundSpotPlace(&r, c.p, 100.0f, -10.0f, -300.0f), c.placed) << c.what;
        if (!c.placed) {
            EXPECT_EQ(r.mode, 7u) << c.what;
            EXPECT_EQ(r.floor, 99.0f) << c.what;
            continue;
        }
        EXPECT_EQ(r.mode, 2u) << c.what;
        EXPECT_EQ(r.tiltX, c.tiltX) << c.what;
        EXPECT_EQ(r.tiltZ, c.tiltZ) << c.what;
        EXPECT_FLOAT_EQ(r.floor, c.floor) << c.what;
        EXPECT_FLOAT_EQ(r.pos[2], -300.0f) << c.what;
    }
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

class WendrelWalkerScenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        TimeStopMask = 0;
    }
    void Play(s32 number, SetObjList* list, const KZS_VECTOR& at) {
        stage.stage = number;
        stage.objectList = list;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {number, 0, 0};
        TestCharacterTakesOver(at);
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    // The sound table's step runs with the frame's other steps, which the scenario's frame
    // leaves out: here it runs after each frame.
    void HoldAt(const KZS_VECTOR& p, int frames) {
        for (int f = 0; f < frames; f++) {
            PlayerData1Tbl[0]->pos = p;
            Frame();
            SeUpdate();
        }
    }
};

TEST_F(WendrelWalkerScenario, Stage35MessagesHumFencesAndTheLastArea) {
    Play(35, &Stage35Objects, {0.0f, G, 0.0f});
    EXPECT_EQ(CurrentMode->init, Stage35Init);
    EXPECT_EQ(LandAreaMask[0], 0x2);
    EXPECT_EQ(TaskCountByName("BgColi"), stg35::FENCE_COUNT);
    ASSERT_NE(Stage35BgTask, nullptr);
    // The start line opened at the first play frame.
    EXPECT_EQ(TaskCountByName("MsgerDmyTaskExec"), 1);
    EXPECT_NE(MsgWinCurrent, nullptr);
    Task* stageTask = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(stageTask, nullptr);
    EXPECT_GE(SeFind(stageTask, 21), 0);

    // The ground spot is placed in area 0x2 on the floor and pulses.
    HoldAt({0.0f, G, 0.0f}, 3);
    const GroundSpotRecord* spot = GroundSpotOf(Stage35BgTask);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->mode, 2u);
    EXPECT_NEAR(spot->floor, G, 0.01f);
    EXPECT_GT(Stage35BgTask->data1->scale.x, 0.0f);

    // From 0x20000 straight into 0x80000: no last-area line.
    HoldAt({0.0f, G, -2400.0f}, 3);
    EXPECT_EQ(LandAreaMask[0], 0x20000);
    HoldAt({0.0f, G, -3100.0f}, 3);
    EXPECT_EQ(LandAreaMask[0], 0x80000);
    EXPECT_EQ(MessengerShown[1], 0);
    // From 0x40000 into 0x80000: the line once, also when the player steps back and forth.
    HoldAt({0.0f, G, -3000.0f}, 3);
    EXPECT_EQ(LandAreaMask[0], 0x40000);
    HoldAt({0.0f, G, -3045.0f}, 2);
    EXPECT_EQ(LandAreaMask[0], 0x80000);
    EXPECT_EQ(MessengerShown[1], 1);
    HoldAt({0.0f, G, -3000.0f}, 2);
    HoldAt({0.0f, G, -3045.0f}, 2);
    EXPECT_EQ(TaskCountByName("MsgerDmyTaskExec"), 1);
    // Frozen where not placed: area 0x80000 draws the spot but does not move it.
    EXPECT_NEAR(GroundSpotOf(Stage35BgTask)->pos[2], 0.0f, 20.0f);
    EXPECT_GE(SeFind(stageTask, 21), 0); // the hum lives on

    // A time stop leaves the hum alone: it ends 10 frames later and starts again after.
    TimeStopMask = 2;
    HoldAt({0.0f, G, -3045.0f}, 12);
    EXPECT_LT(SeFind(stageTask, 21), 0);
    TimeStopMask = 0;
    HoldAt({0.0f, G, -3045.0f}, 1);
    EXPECT_GE(SeFind(stageTask, 21), 0);
    End();
    EXPECT_EQ(Stage35BgTask, nullptr);
    EXPECT_EQ(TaskCountByName("BgColi"), 0);
}

TEST_F(WendrelWalkerScenario, Stage36BodyHumAndLines) {
    Play(36, &Stage36Objects, {0.0f, G, 0.0f});
    EXPECT_EQ(CurrentMode->init, Stage36Init);
    Task* body = Stage36BodyTask;
    ASSERT_NE(body, nullptr);
    Task* stageTask = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(stageTask, nullptr);
    EXPECT_GE(SeFind(reinterpret_cast<u8*>(stageTask) + 1, 22), 0); // the start sound
    EXPECT_EQ(body->data1->status & 0x100, 0);

    // 0x4 into 0x8: the first line; then solid only past z -2140.
    HoldAt({0.0f, G, -300.0f}, 2);
    HoldAt({0.0f, G, -500.0f}, 2);
    EXPECT_EQ(MessengerShown[0], 1);
    HoldAt({0.0f, G, -2140.0f}, 3);
    EXPECT_EQ(body->data1->status & 0x100, 0);
    HoldAt({0.0f, G, -2141.0f}, 3);
    EXPECT_EQ(LandAreaMask[0], 0x200);
    EXPECT_EQ(body->data1->status & 0x100, 0x100);
    EXPECT_EQ(MessengerShown[1], 0); // not entered from 0x100
    TimeStopMask = 2;
    HoldAt({0.0f, G, -2141.0f}, 2);
    EXPECT_EQ(body->data1->status & 0x100, 0);
    TimeStopMask = 0;

    // 0x100 into 0x200: the last line.
    HoldAt({-1900.0f, G, -2000.0f}, 2);
    HoldAt({-1900.0f, G, -2200.0f}, 2);
    EXPECT_EQ(MessengerShown[1], 1);

    // Areas 0x80 and 0x800 switch the hum to sound 20.
    HoldAt({-1500.0f, G, -1100.0f}, 2);
    EXPECT_EQ(LandAreaMask[0], 0x80);
    EXPECT_GE(SeFind(stageTask, 20), 0);
    HoldAt({-1500.0f, G, -1100.0f}, 12);
    EXPECT_LT(SeFind(stageTask, 21), 0);
    End();
    EXPECT_EQ(Stage36BodyTask, nullptr);
}

TEST_F(WendrelWalkerScenario, Stage35SetPiecesShowOnlyInTheirAreas) {
    Play(35, &Stage35Objects, {0.0f, G, 0.0f});
    ASSERT_NE(Stage35BgTask, nullptr);
    // The land's list holds its archive's textures, as the land manager loads them.
    const TextureListsLoaded land(DataModuleTextureLists({"texlist_landtx35"}));
    LandAreaMask[0] = 0;
    Stage35BgDisplay(Stage35BgTask);
    EXPECT_EQ(SetPieceShownCount, 0);
    // The spot draws with the fog off and switches it on after; the stage's fog mode stays none.
    HoldAt({0.0f, G, 0.0f}, 2);
    ASSERT_NE(GroundSpotOf(Stage35BgTask), nullptr);
    KzFogEnable = 0;
    LandAreaMask[0] = 0x2;
    Stage35BgDisplay(Stage35BgTask);
    EXPECT_EQ(KzFogEnable, 1);
    EXPECT_EQ(KzFogMode, 0);
    // Area 0x80000: five machine panels (areas 0xE0000 twice, 0xC0000 twice, 0x80000), one glow
    // tank, eight wave elements of set A and two of set B, and the ground spot.
    LandAreaMask[0] = 0x80000;
    Stage35BgDisplay(Stage35BgTask);
    EXPECT_EQ(SetPieceShownCount, 17);
    End();
}

TEST_F(WendrelWalkerScenario, Stage36ScrewMachinesShowInEveryArea) {
    Play(36, &Stage36Objects, {0.0f, G, 0.0f});
    ASSERT_NE(Stage36BgTask, nullptr);
    LandAreaMask[0] = 0;
    Stage36BgDisplay(Stage36BgTask);
    EXPECT_EQ(SetPieceShownCount, 12); // the six screw machines, twice
    End();
}

} // namespace
