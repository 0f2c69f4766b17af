// Stage 16, the canyon hunt: the land-group clip and its hysteresis, the two-level test, the
// projection, the wind's shape and the rocks' limits, the floating rock's bob and the stone
// head's saved place; then the stage through the program's own path (direct start, game-mode
// machine, stage frame loop): a warp hole dug into, the wind lifting and throwing out the
// player, a rock broken by the treasure hunter, and a free that leaves nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/player_request.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/Enemy/enemy.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/BossCommon/boss_draw.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/ef_spark.h"
#include "src/particlecore.h"
#include "src/datalib.h"
#include "src/stg16_Koruna/o_wc_rock.h"
#include "tests/support/gpu_fixture.h"
#include "src/stg16_Koruna/o_wc_small.h"
#include "src/stg16_Koruna/o_wc_stonehead.h"
#include "src/stg16_Koruna/o_wc_warp.h"
#include "src/stg16_Koruna/o_wc_wind.h"
#include "src/stg16_Koruna/stg16.h"
#include "src/stg16_Koruna/stg16_helpers.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// Player tables pointed at local records for the plain tests; put back afterwards.
class FakePlayers : public ::testing::Test {
  protected:
    void SetUp() override {
        for (s32 i = 0; i < 2; i++) {
            keptData[i] = PlayerData1Tbl[i];
            PlayerData1Tbl[i] = nullptr;
        }
        keptTwo = TwoPlayerMode;
        TwoPlayerMode = 0;
    }
    void TearDown() override {
        for (s32 i = 0; i < 2; i++) PlayerData1Tbl[i] = keptData[i];
        TwoPlayerMode = keptTwo;
    }
    TaskData1 p1{}, p2{};
    TaskData1* keptData[2] = {};
    u8 keptTwo = 0;
};

TEST_F(FakePlayers, BgClipKeepsTheLowerFlagBetween570And600FromThePreviousFrame) {
    PlayerData1Tbl[0] = &p1;
    struct Step {
        f32 y, x;
        s32 mask;
    };
    // Rising from 560: upper groups from the first frame above 570; falling from 650: lower from
    // the first frame below 600; staying between keeps the flag.
    const Step steps[] = {{560, 0, 0x1E},    {575, 0, 0x1400},  {590, 0, 0x1400}, {650, 0, 0x1400},
                          {599, 0, 0x1E},    {585, 0, 0x1E},    {580, 600, 0x100000}, {620, -300, 0xC00},
                          {620, 1000, 0x1C00}, {570, 0, 0x1E}, {600, 0, 0x1400}};
    for (const Step& s : steps) {
        p1.pos = {s.x, s.y, 0.0f};
        Stg16BgClip(nullptr);
        EXPECT_EQ(LandAreaMask[0], s.mask) << s.y << " " << s.x;
    }
    EXPECT_EQ(LandAreaMask[1], 0);
}

TEST_F(FakePlayers, OtherLevelProjectionAndAttackTest) {
    PlayerData1Tbl[0] = &p1;
    p1.pos = {0.0f, 599.0f, 0.0f};
    const KZS_VECTOR at600 = {0.0f, 600.0f, 0.0f}, at100 = {0.0f, 100.0f, 0.0f};
    EXPECT_EQ(Stg16OtherLevel(&at600), 1);
    EXPECT_EQ(Stg16OtherLevel(&at100), 0);
    // In two-player play a second player on the point's side keeps it.
    TwoPlayerMode = 1;
    PlayerData1Tbl[1] = &p2;
    p2.pos = {0.0f, 700.0f, 0.0f};
    EXPECT_EQ(Stg16OtherLevel(&at600), 0);
    p2.pos.y = 10.0f;
    EXPECT_EQ(Stg16OtherLevel(&at600), 1);

    KZS_VECTOR v = {10.0f, 5.0f, 0.0f};
    f32 x = 1.0f, y = 1.0f;
    EXPECT_EQ(ScreenProject(&v, &x, &y), 0);
    EXPECT_FLOAT_EQ(v.z, 0.001f);
    KZS_VECTOR front = {0.0f, 0.0f, -100.0f};
    EXPECT_EQ(ScreenProject(&front, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_EQ(HunterAttackCheck(nullptr), 0);
}

TEST_F(FakePlayers, CanyonLightFollowsPlayerOneAFrameLateAndIsDroppedOnTheWayUp) {
    PlayerData1Tbl[0] = &p1;
    const u8 keptLight = StageLightPlayer[0];
    const StageLightRecord keptRecord = StageLightRecords[10];
    Stage16LightPrevY = 700.0f;
    p1.pos = {200.0f, 500.0f, 0.0f}; // on the axis: f = 1
    Stg16CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[0], 10);
    p1.pos = {200.0f, 400.0f, 300.0f}; // 300 from the axis: f = 0
    Stg16CalcLight(nullptr);
    // The table holds the first frame's values: full canyon colour, pointing down the axis.
    EXPECT_FLOAT_EQ(StageLightRecords[10].colour[2], 1.0f);
    EXPECT_FLOAT_EQ(StageLightRecords[10].ambient, 0.1f);
    EXPECT_NEAR(StageLightRecords[10].direction[1], -1.0f, 1e-5f);
    Stg16CalcLight(nullptr);
    EXPECT_FLOAT_EQ(StageLightRecords[10].colour[2], 0.5f);
    EXPECT_FLOAT_EQ(StageLightRecords[10].ambient, 0.45f);
    // Exactly at 600 the canyon light is not used; the index returns to 0 on that frame only.
    p1.pos.y = 600.0f;
    Stg16CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[0], 0);
    StageLightPlayer[0] = 5;
    Stg16CalcLight(nullptr);
    EXPECT_EQ(StageLightPlayer[0], 5);
    StageLightPlayer[0] = keptLight;
    StageLightRecords[10] = keptRecord;
}

TEST_F(FakePlayers, TheHuntersAttackActionsAndTheWindsShape) {
    // A carried object (kind 5, index = player) answers for its player.
    PlayerWork* keptWork = PlayerWorkTbl[0];
    PlayerWork work{};
    PlayerWorkTbl[0] = &work;
    PlayerData1Tbl[0] = &p1;
    TaskData1 od{};
    od.kind = 5;
    od.index = 0;
    Task obj{};
    obj.data1 = &od;
    struct Case {
        s8 base;
        u8 action;
        s32 attack;
    };
    const Case cases[] = {{4, 59, 1}, {5, 71, 1}, {15, 78, 1}, {16, 75, 1}, {4, 70, 0}, {4, 79, 0}, {0, 72, 0}, {6, 72, 0}};
    for (const Case& c : cases) {
        work.baseChar = c.base;
        p1.action = c.action;
        EXPECT_EQ(HunterAttackCheck(&obj), c.attack) << (int)c.base << " " << (int)c.action;
    }
    // A child answers through a parent that is a player (kind 1-4, its work record's number),
    // never through a carried parent (kind 5): that one has no player behind it.
    work.baseChar = 4;
    p1.action = 59;
    TaskData1 pd{};
    pd.kind = 2;
    Task playerTask{};
    playerTask.data1 = &pd;
    playerTask.work16 = reinterpret_cast<TaskWork16*>(&work);
    work.pl = 0;
    Task child{};
    child.parent = &playerTask;
    EXPECT_EQ(HunterAttackCheck(&child), 1);
    child.parent = &obj;
    EXPECT_EQ(HunterAttackCheck(&child), 0);
    PlayerWorkTbl[0] = keptWork;

    // A wind of radius 40 and height 300 at y 0: plain column with F set, 2 units of slack.
    TaskData1 wd{};
    Task wind{};
    wind.data1 = &wd;
    wd.scale = {40.0f, 300.0f, 40.0f};
    wd.ang[0] = 1;
    bool cone = true;
    EXPECT_EQ(Stg16WindContains(&wind, 0, -2.0f, 39.0f, &cone), 1);
    EXPECT_FALSE(cone);
    EXPECT_EQ(Stg16WindContains(&wind, 0, 302.0f, 0, nullptr), 1);
    EXPECT_EQ(Stg16WindContains(&wind, 0, -2.1f, 0, nullptr), 0);
    EXPECT_EQ(Stg16WindContains(&wind, 0, 302.1f, 0, nullptr), 0);
    // F clear: radius sx - 20 as a column; with radii that differ, a cone below 600 only.
    wd.ang[0] = 0;
    EXPECT_EQ(Stg16WindContains(&wind, 0, 100.0f, 25.0f, nullptr), 0);
    wd.scale.z = 10.0f;
    EXPECT_EQ(Stg16WindContains(&wind, 0, 100.0f, 25.0f, &cone), 1);
    EXPECT_TRUE(cone);
    wd.pos.y = 500.0f;
    EXPECT_EQ(Stg16WindContains(&wind, 0, 650.0f, 0.0f, &cone), 1);
    EXPECT_FALSE(cone);
    // A cone whose apex lies at height 0, or a wind of no height, holds nothing.
    wd.pos.y = -300.0f;
    wd.scale = {40.0f, 300.0f, 0.0f}; // apex 300 above the base
    EXPECT_EQ(Stg16WindContains(&wind, 0, -100.0f, 0.0f, nullptr), 0);
    wd.scale = {40.0f, 0.0f, 40.0f};
    EXPECT_EQ(Stg16WindContains(&wind, 0, -300.0f, 0.0f, nullptr), 0);
    EXPECT_EQ(Stg16WindLift(&wind, 0), 0.0f);

    // The rock limits: 100 ordinary, 250 in all.
    const KZS_VECTOR at = {0, 0, 0};
    wd.timer = 100;
    wind.userWord = 0;
    EXPECT_EQ(FlyingRockSpawn(&at, &wind), nullptr);
    wd.timer = 250;
    wind.userWord = 200;
    EXPECT_EQ(FlyingRockSpawn(&at, &wind), nullptr);
}

TEST(Stage16Shapes, RockBobStaysBetweenZeroAndTwiceItsHeightAndTheGrooveSavesItsPlace) {
    // Period 1 (p = 0, or any p whose T would be below 1): the offset runs 0 .. 2L .. toward 0.
    for (s32 h = 0; h < 4; h++) {
        const f32 o = RockBobOffset(h, 1, 0.1f);
        EXPECT_GE(o, 0.0f);
        EXPECT_LE(o, 0.2f);
    }
    EXPECT_FLOAT_EQ(RockBobOffset(2, 1, 0.1f), 0.2f);
    EXPECT_FLOAT_EQ(RockBobOffset(0, 0, 0.1f), 0.0f); // a period below 1 counts as 1
    EXPECT_FLOAT_EQ(RockBobOffset(5, 10, 1.0f), 0.25f);

    StoneHeadGroove g = {{0, 0, 0}, {-40, 0, 0}, {-40, 0, 0}};
    EXPECT_EQ(StoneHeadPlace(&g, -40.0f, 0.0f), 255);
    EXPECT_EQ(StoneHeadPlace(&g, -0.01f, 0.0f), 1);
    EXPECT_EQ(StoneHeadPlace(&g, -20.0f, 0.0f), 127);
    const StoneHeadGroove alongZ = {{5, 0, 10}, {5, 0, 50}, {0, 0, 40}};
    EXPECT_EQ(StoneHeadPlace(&alongZ, 5.0f, 30.0f), 127);
    const StoneHeadGroove none = {{5, 0, 10}, {5, 0, 10}, {0, 0, 0}};
    EXPECT_EQ(StoneHeadPlace(&none, 5.0f, 10.0f), 1);
    // Kept on the line: past either end the head stands at that end.
    KZS_VECTOR p = {10.0f, 3.0f, 7.0f};
    StoneHeadKeepOnGroove(&g, &p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    p = {-20.0f, 3.0f, 7.0f};
    StoneHeadKeepOnGroove(&g, &p);
    EXPECT_EQ(p.x, -20.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.y, 3.0f);
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

// Poses player 1 in the hunter's digging action at motion frame 10 (a level-1 task made after
// the player, so it runs after the player's own step).
bool g_dig = false;
void DigPose(Task*) {
    if (!g_dig || !PlayerData1Tbl[0] || !PlayerWorkTbl[0]) return;
    PlayerData1Tbl[0]->action = 65;
    PlayerWorkTbl[0]->motion.frame = 10.0f;
}

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

s32 PlacedIndex(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return i;
    return -1;
}

class Stage16Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    void Begin() {
        stage.stage = 16;
        stage.objectList = &Stage16Objects;
        Start();
        DirectStart = {16, 4, 0};
        TestCharacterTakesOver({0.0f, G, -100.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
        PlayerWorkTbl[0]->baseChar = 4; // the treasure hunter
    }
    // Player 1 attacks from 20 in front of a rock at z 300 until it breaks (at most 10 frames),
    // then stands still at the origin.
    bool AttackUntilBroken(Task* rock) {
        const int frames = Until(10, [&] {
            PlayerData1Tbl[0]->pos = {0.0f, G, 280.0f};
            PlayerData1Tbl[0]->action = 72;
            return rock->data1->action == ROCK_BROKEN;
        });
        PlayerData1Tbl[0]->action = 0;
        PlayerSetPosition(0, 0.0f, G, 0.0f);
        return frames >= 0;
    }
};

TEST_F(Stage16Scenario, DigsThroughAHoleRidesTheWindBreaksARockAndFreesCleanly) {
    stage.setObjects = {{0, {0, 0, 0x4000}, {0.0f, G + 10.0f, 40.0f}, {0.0f, G, 600.0f}, "WARP"},
                        {0, {0, 0xFF, 0}, {0.0f, G + 10.0f, 300.0f}, {0, 0, 0}, "ROCK"},
                        {0, {0, 0, 0}, {0.0f, G, 150.0f}, {40.0f, 300.0f, 40.0f}, "WIND"}};
    Begin();
    EXPECT_EQ(CurrentMode->init, Stage16Init);
    for (const char* name : {"BgClip", "CalcLightForPlayer", "BgExec", "Bg2Exec", "SmokeExec"})
        EXPECT_NE(TaskFindByName(name), nullptr) << name;
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRouteCount, 12);
    EXPECT_EQ(Stage16HuntRoutes[11]->count, 101);
    EXPECT_EQ(PlayerMotionTbl[86].motion, Stage16Motions[0].motion);
    EXPECT_EQ(LandAreaMask[0], 0x1E); // the lower area, x < 580
    EXPECT_EQ(StageLightPlayer[0], 10); // the canyon light follows player 1 down here

    // 1. Digging into the hole: the player is moved at 75; play resumes at 116.
    Task* hole = Placed(stg16::TYPE_WARP);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->data1->byte3, 60);
    EXPECT_EQ((u16)hole->data1->timer, 0x4000);
    for (int f = 0; f < 3; f++) { // standing in it does nothing
        PlayerData1Tbl[0]->pos = {0.0f, G, 40.0f};
        Frame();
    }
    EXPECT_EQ(hole->spare, 0u);
    // The hunter's digging motion, posed after the player's own step each frame.
    g_dig = true;
    ASSERT_NE(StageTaskCreate(1, DigPose, "DigPose"), nullptr);
    ASSERT_GE(Until(10, [&] { return hole->spare > 0; }), 0);
    g_dig = false;
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(HudShown, 0);
    ASSERT_GE(Until(80, [&] { return hole->spare >= (u32)WARPHOLE_ARRIVAL; }), 0);
    EXPECT_EQ(hole->spare, (u32)WARPHOLE_ARRIVAL);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 600.0f, 1.0f);
    EXPECT_EQ((u16)PlayerData1Tbl[0]->ang[1], 0);
    // Both players take the light players start with (not the objects' light).
    ASSERT_NE(StageLightPlayerDefault, StageLightObjIndex);
    EXPECT_EQ(StageLightPlayer[1], StageLightPlayerDefault);
    ASSERT_GE(Until(45, [&] { return hole->spare == 0; }), 0);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(HudShown, 1);

    // 2. The wind column lifts the player and throws it out within 30 counted frames.
    Task* wind = Placed(stg16::TYPE_WIND);
    ASSERT_NE(wind, nullptr);
    PlayerData1Tbl[0]->action = 0;
    PlayerSetPosition(0, 0.0f, G, 150.0f);
    Frame();
    const f32 y0 = PlayerData1Tbl[0]->pos.y;
    PlayerData1Tbl[0]->action = 6;
    PlayerData1Tbl[0]->status &= (u16)~3u;
    ASSERT_GE(Until(31, [&] { return (PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 8; }), 0);
    EXPECT_GT(PlayerData1Tbl[0]->pos.y, y0 + 1.0f);
    EXPECT_EQ(wind->data1->ang[2] & 1, 1);
    // It keeps lifting rocks (a plain column holds at most 100 ordinary ones).
    EXPECT_GT(WindRockCount(wind), 0);
    EXPECT_LE(WindRockCount(wind) - WindPieceCount(wind), WIND_ROCKS_ORDINARY_MAX);

    // 3. A hunter's attack breaks the rock at once; 91 frames later it is gone for good.
    Task* rock = Placed(stg16::TYPE_ROCK);
    ASSERT_NE(rock, nullptr);
    const s32 rockEntry = PlacedIndex(stg16::TYPE_ROCK);
    PlayerSetPosition(0, 0.0f, G, 150.0f - 200.0f);
    Frame();
    ASSERT_TRUE(AttackUntilBroken(rock));
    ASSERT_GE(Until(100, [&] { return Placed(stg16::TYPE_ROCK) == nullptr; }), 88);
    EXPECT_EQ(SetStatusTbl[rockEntry].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    EXPECT_EQ(SetStatusTbl[rockEntry].userByte, 1);

    // The rocks' dust: a burst is one particle of the light dust (kind H), a puff around a point
    // one of the plain dust.
    auto live = [](const ParticleKind& k) {
        s32 n = 0;
        for (const Particle* p = k.first; p; p = p->next) n++;
        return n;
    };
    const s32 light = live(DustKindLight), plain = live(DustKind);
    const KZS_VECTOR centre = {0.0f, G + 50.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    Stg16DustBurst(&centre, &still, 10.0f, 5.0f);
    EXPECT_EQ(live(DustKindLight), light + 1);
    EXPECT_EQ(live(DustKind), plain);
    Stg16DustAround(&centre, &still, 10.0f, 5.0f);
    EXPECT_EQ(live(DustKindLight), light + 1);
    EXPECT_EQ(live(DustKind), plain + 1);

    // The wind's slight vibration: three pulses 20 frames apart, then the task ends.
    Task* vib = VibSlightStart16(0);
    ASSERT_NE(vib, nullptr);
    EXPECT_EQ(vib->data1->ang[1], 20);
    for (int f = 0; f < 59; f++) Frame();
    EXPECT_NE(TaskFindByName("VibSlightExec_stg16"), nullptr);
    EXPECT_EQ(vib->userWord, 59u);
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("VibSlightExec_stg16"), nullptr);

    // The end of play frees the stage.
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    for (const char* name : {"BgClip", "CalcLightForPlayer", "BgExec", "Bg2Exec"}) EXPECT_EQ(TaskFindByName(name), nullptr) << name;
    EXPECT_NE(PlayerMotionTbl[86].motion, Stage16Motions[0].motion);
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(HuntPieceRouteCount, -1);
}

TEST_F(Stage16Scenario, ADiggingPlayerStartsTheNextWarpInTheFrameTheLastOneEnds) {
    // The hole sends the player back onto itself, where it keeps digging.
    stage.setObjects = {{0, {0, 0, 0x4000}, {0.0f, G + 10.0f, 40.0f}, {0.0f, G, 40.0f}, "WARP"}};
    Begin();
    Task* hole = Placed(stg16::TYPE_WARP);
    ASSERT_NE(hole, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, G, 40.0f};
    g_dig = true;
    ASSERT_NE(StageTaskCreate(1, DigPose, "DigPose"), nullptr);
    ASSERT_GE(Until(10, [&] { return hole->spare > 0; }), 0);
    ASSERT_GE(Until(120, [&] { return hole->spare == (u32)WARPHOLE_END - 1; }), 0);
    EXPECT_EQ(PlayEnded, 1);
    Frame(); // the sequence ends (116 -> 0) and the dig starts the next one at once
    g_dig = false;
    EXPECT_EQ(hole->spare, 1u);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(HudShown, 0);
    // The stage left in the middle of the sequence (a demo ended by a button) gives the HUD back
    // for the next play.
    StageLeave();
    TaskReleaseAll();
    EXPECT_EQ(HudShown, 1);
}

// A body standing for player 2 on the hole (a parentless player object of index 1), enlisted
// each frame.
void SecondBodyExec(Task* task) {
    ColliEnlist(task);
}

// The hole takes only a digging player that touches it itself: player 1 digging elsewhere while
// player 2's body stands on the hole stays put; digging on the hole it is taken.
TEST_F(Stage16Scenario, OnlyADiggingPlayerTouchingTheHoleStartsTheWarp) {
    stage.setObjects = {{0, {0, 0, 0x4000}, {0.0f, G + 10.0f, 40.0f}, {0.0f, G, 600.0f}, "WARP"}};
    Begin();
    Task* hole = Placed(stg16::TYPE_WARP);
    ASSERT_NE(hole, nullptr);
    Task* body = StageTaskCreate(1, SecondBodyExec, "SecondBody");
    ASSERT_NE(body, nullptr);
    body->data1->kind = 5;
    body->data1->index = 1;
    body->data1->pos = {0.0f, G, 40.0f};
    ColliShape shape{};
    shape.form = COLLI_FORM_BODY;
    shape.attr = COLLI_ATTR_VULNERABLE;
    shape.centre = {0.0f, 5.0f, 0.0f};
    shape.a = 5.0f;
    shape.b = 10.0f;
    ASSERT_EQ(ColliAttach(body, &shape, 1, 0), 1);
    g_dig = true;
    ASSERT_NE(StageTaskCreate(1, DigPose, "DigPose"), nullptr);
    bool touched = false;
    for (int f = 0; f < 6; f++) {
        PlayerData1Tbl[0]->pos = {0.0f, G, -100.0f};
        Frame();
        touched = touched || ColliHitHasPlayer(hole->data1->colli, 1);
    }
    EXPECT_TRUE(touched);
    EXPECT_EQ(hole->spare, 0u);
    EXPECT_EQ(PlayEnded, 0);
    EXPECT_EQ(Until(10, [&] {
                  PlayerData1Tbl[0]->pos = {0.0f, G, 40.0f};
                  return hole->spare > 0;
              }) >= 0,
              true);
    g_dig = false;
    EXPECT_EQ(hole->data1->index, 0);
}

// A damaged destination (not a number) puts the player at 0 on that axis, never at no place.
TEST_F(Stage16Scenario, AHoleWithAnUnreadableDestinationSendsThePlayerToAPlace) {
    stage.setObjects = {{0, {0, 0, 0x4000}, {0.0f, G + 10.0f, 40.0f}, {std::nanf(""), G, 600.0f}, "WARP"}};
    Begin();
    Task* hole = Placed(stg16::TYPE_WARP);
    ASSERT_NE(hole, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, G, 40.0f};
    g_dig = true;
    ASSERT_NE(StageTaskCreate(1, DigPose, "DigPose"), nullptr);
    ASSERT_GE(Until(10, [&] { return hole->spare > 0; }), 0);
    g_dig = false;
    ASSERT_GE(Until(80, [&] { return hole->spare >= (u32)WARPHOLE_ARRIVAL; }), 0);
    EXPECT_EQ(PlayerData1Tbl[0]->pos.x, 0.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 600.0f, 1.0f);
}

// The time limit runs out in the middle of a warp (play stopped, the HUD hidden): the restarted
// stage shows its HUD again.
TEST_F(Stage16Scenario, ARestartDuringAWarpGivesTheHudBack) {
    stage.setObjects = {{0, {0, 0, 0x4000}, {0.0f, G + 10.0f, 40.0f}, {0.0f, G, 600.0f}, "WARP"}};
    Begin();
    Task* hole = Placed(stg16::TYPE_WARP);
    ASSERT_NE(hole, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, G, 40.0f};
    g_dig = true;
    ASSERT_NE(StageTaskCreate(1, DigPose, "DigPose"), nullptr);
    ASSERT_GE(Until(10, [&] { return hole->spare > 0; }), 0);
    g_dig = false;
    ASSERT_EQ(HudShown, 0);
    StageEndCode = 5; // as the time limit does with lives left
    ASSERT_GE(Until(400, [] { return StageLoopState == 13; }), 0);
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    EXPECT_EQ(HudShown, 1);
    EXPECT_EQ(PlayEnded, 0);
}

// The canyon light is one frame late: the first frame below the rim of a new play shows the
// record the stage starts with, not what an earlier play left behind.
TEST_F(Stage16Scenario, ANewPlayStartsTheCanyonLightFromItsFirstRecord) {
    {
        // Stands for an earlier play: player 1 last stood on the canyon's axis.
        TaskData1 earlier{};
        earlier.pos = {200.0f, 500.0f, 0.0f};
        TaskData1* kept = PlayerData1Tbl[0];
        PlayerData1Tbl[0] = &earlier;
        Stg16CalcLight(nullptr);
        PlayerData1Tbl[0] = kept;
        StageLightPlayer[0] = 0;
    }
    stage.stage = 16;
    stage.objectList = &Stage16Objects;
    Start();
    DirectStart = {16, 4, 0};
    // The first frame the light follows player 1 shows the record the previous frame computed.
    ASSERT_GE(Until(400, [] { return CurrentMode && CurrentMode->init == Stage16Init && StageLightPlayer[0] == 10; }), 0);
    const StageLightRecord& r = StageLightRecords[10];
    EXPECT_FLOAT_EQ(r.ambient, 0.45f);
    EXPECT_FLOAT_EQ(r.colour[0], 0.4f);
    EXPECT_FLOAT_EQ(r.colour[2], 0.5f);
    EXPECT_FLOAT_EQ(r.direction[1], -1.0f);
}

// A rock's bob period comes from its placement: one so long that four periods pass 32 bits
// still bobs (the cycle is worked out without wrapping).
// A wind whose height in the SET data is not a number lifts nobody: the player standing in it keeps
// a position that is a number.
TEST_F(Stage16Scenario, AWindWhoseHeightIsNotANumberLiftsNobody) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 150.0f}, {40.0f, std::nanf(""), 40.0f}, "WIND"}};
    Begin();
    Task* wind = Placed(stg16::TYPE_WIND);
    ASSERT_NE(wind, nullptr);
    for (int f = 0; f < 5; f++) {
        PlayerSetPosition(0, 0.0f, G + 1.0f, 150.0f);
        Frame();
    }
    const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(wind->data1->ang[2] & 1, 0);
}

TEST_F(Stage16Scenario, ARockOfAHugePeriodStillBobs) {
    stage.setObjects = {{0, {0, 0xFF, 0}, {0.0f, G + 10.0f, 300.0f}, {0.0f, 1.0f, 1073741823.0f}, "ROCK"}};
    Begin();
    Task* rock = Placed(stg16::TYPE_ROCK);
    ASSERT_NE(rock, nullptr);
    for (int i = 0; i < 3; i++) Frame();
    ASSERT_EQ(Placed(stg16::TYPE_ROCK), rock);
    EXPECT_TRUE(std::isfinite(rock->data1->pos.y));
}

// Without its texture list in the data module a whole rock draws nothing (it would take the list
// an earlier display left current).
TEST_F(Stage16Scenario, ARockWithoutItsTextureListDrawsNothing) {
    stage.dataModuleWithout = {"texlist_stg16_rock"};
    stage.setObjects = {{0, {0, 0xFF, 0}, {0.0f, G + 10.0f, 300.0f}, {0, 0, 0}, "ROCK"}};
    Begin();
    Task* rock = Placed(stg16::TYPE_ROCK);
    ASSERT_NE(rock, nullptr);
    PlayerSetPosition(0, 0.0f, G, 250.0f);
    Frame();
    ASSERT_EQ(rock->data1->action, ROCK_WHOLE);
    ASSERT_TRUE(RockWorkOf(rock)->matrixValid);
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    kzInitMatrixStack();
    const size_t before = harness.gpu.draws.size();
    RockDraw(rock);
    EXPECT_EQ(harness.gpu.draws.size(), before);
}

// A flag's frame draws only with that frame's own texture list: without it (here frame 0 of the
// flag's and the low flag's first sets) the frame draws nothing, whatever list an earlier display
// left current, and the next frame draws under its own list.
TEST_F(Stage16Scenario, AFlagFrameWithoutItsTextureListDrawsNothing) {
    stage.dataModuleWithout = {"texlist_stg16_flag0_00", "texlist_stg16_flaglow0_00"};
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, -60.0f}, {0, 0, 0}, "FLAG"},
                        {0, {0, 0, 0}, {40.0f, G + 10.0f, -60.0f}, {0, 0, 0}, "FLAGLOW"}};
    Begin();
    Task* flag = Placed(stg16::TYPE_FLAG);
    Task* low = Placed(stg16::TYPE_FLAGLOW);
    ASSERT_NE(flag, nullptr);
    ASSERT_NE(low, nullptr);
    const s32 kept = GameFrameCount;
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const struct Case {
        Task* task;
        TaskRoutine display;
        s32 frame;
        const char* list; // null: the frame's list is missing
    } cases[] = {{flag, flag->disp2, 0, nullptr},
                 {flag, flag->disp2, 1, "texlist_stg16_flag0_01"},
                 {low, low->disp, 0, nullptr},
                 {low, low->disp, 1, "texlist_stg16_flaglow0_01"}};
    for (const Case& c : cases) {
        ASSERT_NE(c.display, nullptr);
        c.task->userWord = 0; // no phase
        GameFrameCount = c.frame;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        c.display(c.task);
        if (c.list) {
            EXPECT_GT(harness.gpu.draws.size(), before) << c.frame;
            EXPECT_EQ(kzCurrentTexState->texList, GetDataExport(c.list)) << c.list;
        } else {
            EXPECT_EQ(harness.gpu.draws.size(), before) << c.frame;
            EXPECT_EQ(kzCurrentTexState->texList, &other) << c.frame;
        }
    }
    GameFrameCount = kept;
}

// A rock that stands in for an enemy owns its break sound as a plain rock does: the sound stops
// when the rock is gone.
TEST_F(Stage16Scenario, ARockCarryingAnEnemyStopsItsBreakSoundWhenItGoes) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, 300.0f}, {0, 0, 0}, "ROCK"}};
    Begin();
    // The stage's own sounds, playable: a table of ten plain entries in place of the stage's.
    const std::vector<SeParam> params(10, SeParam{0, 1, 0, 0, 0, 0});
    const SeParamTable table = {10, params.data()};
    struct TableSwap {
        const SeParamTable* kept = SeTable->tables[5];
        explicit TableSwap(const SeParamTable* t) { SeTable->tables[5] = t; }
        ~TableSwap() {
            if (SeTable) SeTable->tables[5] = kept;
        }
    } swap(&table);
    Task* rock = Placed(stg16::TYPE_ROCK);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(EnemyWorkOf(rock), nullptr);
    // The break sounds still playing after the frame's sound step.
    const auto breakSounds = [rock] {
        SeTableUpdate();
        int n = 0;
        for (const SeSlot& slot : SeTable->slots)
            if (slot.owner == rock && slot.id == 7) n++;
        return n;
    };
    ASSERT_TRUE(AttackUntilBroken(rock));
    EXPECT_EQ(breakSounds(), 1);
    // Still sounding when it retires for good; gone with the rock's release in the next frame.
    ASSERT_GE(Until(100, [&] { return rock->exec == TaskRelease; }), 88);
    EXPECT_EQ(breakSounds(), 1);
    Frame();
    EXPECT_EQ(breakSounds(), 0);
}

// A rock whose bob period is past a quarter of the integer range (2^30 frames here, so four
// periods wrap to zero) bobs as the longest period does instead of dividing by zero; with a bob
// height of -1 its lift is 0, so it floats at its placed height.
TEST_F(Stage16Scenario, ARockWithAHugeBobPeriodStillFloats) {
    stage.setObjects = {{0, {0, 0xFF, 0}, {0.0f, G + 10.0f, 300.0f}, {0.0f, -1.0f, 1073741824.0f}, "ROCK"}};
    Begin();
    Task* rock = Placed(stg16::TYPE_ROCK);
    ASSERT_NE(rock, nullptr);
    const f32 base = RockWorkOf(rock)->base.y;
    PlayerSetPosition(0, 0.0f, G, 250.0f); // within the rock's clip distance
    for (s32 f = 0; f < 3; f++) Frame();
    ASSERT_EQ(rock->exec, RockExec);
    EXPECT_EQ(rock->data1->action, ROCK_WHOLE);
    EXPECT_FLOAT_EQ(rock->data1->pos.y, base);
}

// Rocks whose size or bob height is not a number (or infinite) read it as 0: each stays placed,
// floats at a finite height and keeps a sphere of radius 30.
TEST_F(Stage16Scenario, ARockWithADamagedSizeOrBobHeightStaysAtItsPlace) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const f32 kScales[][3] = {{nan, 0.0f, 0.0f}, {inf, 0.0f, 0.0f}, {0.0f, nan, 0.0f}, {0.0f, -inf, 0.0f}};
    constexpr s32 kCount = sizeof kScales / sizeof kScales[0];
    for (s32 i = 0; i < kCount; i++)
        stage.setObjects.push_back({0, {0, 0xFF, 0}, {-90.0f + 60.0f * (f32)i, G + 10.0f, 300.0f},
                                    {kScales[i][0], kScales[i][1], kScales[i][2]}, "ROCK"});
    Begin();
    Task* rocks[kCount] = {};
    for (s32 i = 0; i < kCount; i++) {
        rocks[i] = Placed(stg16::TYPE_ROCK, i);
        ASSERT_NE(rocks[i], nullptr) << i;
    }
    PlayerSetPosition(0, 0.0f, G, 250.0f); // within the rocks' clip distance
    for (s32 f = 0; f < 3; f++) Frame();
    for (s32 i = 0; i < kCount; i++) {
        ASSERT_EQ(Placed(stg16::TYPE_ROCK, i), rocks[i]) << i;
        const TaskData1* d = rocks[i]->data1;
        EXPECT_TRUE(std::isfinite(d->pos.y)) << i;
        ASSERT_NE(d->colli, nullptr);
        EXPECT_FLOAT_EQ(d->colli->shapes[0].a, 30.0f) << i;
    }
}

// Seven marked flares: six take the registry's slots, the seventh stays out of it; a marked flare
// shines only when no registered one is nearer to the camera, registered or not.
TEST_F(Stage16Scenario, AMarkedFlareOutsideTheFullRegistryStillGivesWayToANearerOne) {
    constexpr u16 kFlare = 53; // "EFLENSF0"
    for (s32 i = 0; i < 7; i++)
        stage.setObjects.push_back({0, {1, 0, 0}, {100.0f * (f32)i, G + 200.0f, 2000.0f}, {0, 0, 0}, "EFLENSF0"});
    stage.setObjects.push_back({0, {0, 0, 0}, {5000.0f, G + 200.0f, 2000.0f}, {0, 0, 0}, "EFLENSF0"});
    Begin();
    Task* flares[8] = {};
    for (s32 i = 0; i < 8; i++) {
        flares[i] = Placed(kFlare, i);
        ASSERT_NE(flares[i], nullptr) << i;
        EXPECT_EQ(flares[i]->disp2, static_cast<TaskRoutine>(LensFlareSourceDraw));
    }
    s32 registered = 0;
    bool seventhIn = false;
    for (const Task* t : LensFlareSources) {
        registered += t != nullptr;
        seventhIn = seventhIn || t == flares[6];
    }
    EXPECT_EQ(registered, 6);
    EXPECT_FALSE(seventhIn);
    // The camera stands near the start: the first flare is the nearest of all.
    CameraCurScreen = 0;
    ASSERT_NE(CameraViewPtr[0], nullptr);
    CameraViewPtr[0]->pos = {0.0f, G + 200.0f, 1900.0f};
    const struct {
        s32 flare;
        bool nearest;
    } cases[] = {{0, true}, {1, false}, {6, false}, {7, false}};
    for (const auto& c : cases) EXPECT_EQ(LensFlareNearest(flares[c.flare]), c.nearest) << c.flare;
    // Moved next to the unregistered seventh, it is the nearest; the registered sixth beside it
    // is not held back by it (only registered flares count), the fifth is.
    CameraViewPtr[0]->pos = {600.0f, G + 200.0f, 1900.0f};
    EXPECT_TRUE(LensFlareNearest(flares[6]));
    EXPECT_TRUE(LensFlareNearest(flares[5]));
    EXPECT_FALSE(LensFlareNearest(flares[4]));
}

TEST_F(Stage16Scenario, AHuntersAttackBreaksTheBoxIntoThePiecesOfItsTree) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 300.0f}, {0, 0, 0}, "BOX"}};
    Begin();
    Task* box = Placed(stg16::TYPE_BOX);
    ASSERT_NE(box, nullptr);
    const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg16_box_pieces"));
    ASSERT_NE(tree, nullptr);
    const auto* list = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_stg16_box"));
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G, 292.0f};
                        PlayerData1Tbl[0]->action = 72;
                        return CrashManager != nullptr;
                    }),
              0);
    PlayerData1Tbl[0]->action = 0;
    s32 pieces = 0;
    for (const CrashPiece* c = SlotAs<CrashPiece*>(CrashManager->work16); c; c = c->next) {
        EXPECT_EQ(c->chunkModel, static_cast<KZS_CHUNK_MODEL*>(tree->model));
        EXPECT_EQ(c->texList, list);
        pieces++;
    }
    EXPECT_EQ(pieces, 1); // the writers' tree is one node
    EXPECT_EQ(SetStatusTbl[PlacedIndex(stg16::TYPE_BOX)].userByte, 1);
}

TEST_F(Stage16Scenario, TheStoneHeadKeepsToItsGrooveAndRespawnsWhereItWasLeft) {
    // Facing +x (0x4000), S = 1, t = 0: the groove runs from x 22 (A) to x 2 (B) in front.
    stage.setObjects = {{0, {0, 0x4000, 0}, {0.0f, G, 80.0f}, {0, 0, 0}, "STONEHEAD"}};
    Begin();
    Task* stone = Placed(stg16::TYPE_STONEHEAD);
    ASSERT_NE(stone, nullptr);
    Task* head = stone->child;
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->data1->pos.x, 22.0f, 0.01f); // never moved: at A
    EXPECT_EQ(head->data1->kind, 11);
    // Pushed off the line and past its end, it comes back onto the groove.
    head->data1->pos = {-30.0f, G, 95.0f};
    Frame();
    EXPECT_NEAR(head->data1->pos.x, 2.0f, 0.01f);
    EXPECT_NEAR(head->data1->pos.z, 80.0f, 0.01f);
    head->data1->pos = {12.0f, G, 80.0f};
    Frame();
    // Deleted, it saves its place; respawned, it stands there again.
    stone->exec = TaskRelease;
    ASSERT_GE(Until(30, [&] { Task* t = Placed(stg16::TYPE_STONEHEAD); return t && t != stone && t->child; }), 0);
    EXPECT_EQ(SetStatusTbl[PlacedIndex(stg16::TYPE_STONEHEAD)].userByte, 127);
    EXPECT_NEAR(Placed(stg16::TYPE_STONEHEAD)->child->data1->pos.x, 12.04f, 0.05f);
}

// Boards and poles whose sizes are not numbers (or infinite) read them as 0: each keeps a land
// piece of its plain size, where a damaged size scaled the piece by no number (no shape to stand on).
TEST_F(Stage16Scenario, BoardsAndPolesWithDamagedSizesKeepLandOfThePlainSize) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    struct Case {
        const char* name;
        u16 type;
        f32 x, y;
    };
    const Case kCases[] = {{"BOARD2", stg16::TYPE_BOARD2, nan, 0.0f},
                           {"BOARD2", stg16::TYPE_BOARD2, -inf, 0.0f},
                           {"POLE", stg16::TYPE_POLE, nan, 0.0f},
                           {"POLE", stg16::TYPE_POLE, 0.0f, inf}};
    constexpr s32 kCount = sizeof kCases / sizeof kCases[0];
    for (s32 i = 0; i < kCount; i++)
        stage.setObjects.push_back(
            {0, {0, 0, 0}, {-90.0f + 60.0f * (f32)i, G, 60.0f}, {kCases[i].x, kCases[i].y, 0.0f}, kCases[i].name});
    Begin();
    Frame();
    s32 n[2] = {};
    for (const Case& c : kCases) {
        const s32 k = c.type == stg16::TYPE_POLE;
        Task* t = Placed(c.type, n[k]++);
        ASSERT_NE(t, nullptr) << c.name << " " << n[k];
        const KZS_OBJECT* node = DynLandSlot(t);
        ASSERT_NE(node, nullptr) << c.name << " " << n[k];
        for (s32 a = 0; a < 3; a++) EXPECT_FLOAT_EQ(node->scale[a], 1.0f) << c.name << " " << n[k] << " " << a;
    }
}

// Stone heads whose size or groove length is not a number (or infinite) read it as 0: each head
// stands at its groove's start, 22 in front of its anchor, with a finite body and land piece.
TEST_F(Stage16Scenario, AStoneHeadWithADamagedSizeOrLengthStandsAtItsGroovesStart) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const f32 kScales[][2] = {{nan, 0.0f}, {inf, 0.0f}, {0.0f, nan}, {0.0f, -inf}};
    constexpr s32 kCount = sizeof kScales / sizeof kScales[0];
    for (s32 i = 0; i < kCount; i++)
        stage.setObjects.push_back({0, {0, 0x4000, 0}, {0.0f, G, 60.0f + 40.0f * (f32)i},
                                    {kScales[i][0], kScales[i][1], 0.0f}, "STONEHEAD"});
    Begin();
    Frame();
    for (s32 i = 0; i < kCount; i++) {
        Task* stone = Placed(stg16::TYPE_STONEHEAD, i);
        ASSERT_NE(stone, nullptr) << i;
        ASSERT_NE(stone->child, nullptr) << i;
        const TaskData1* h = stone->child->data1;
        EXPECT_NEAR(h->pos.x, 22.0f, 0.01f) << i;
        EXPECT_NEAR(h->pos.z, 60.0f + 40.0f * (f32)i, 0.01f) << i;
        ASSERT_NE(h->colli, nullptr) << i;
        EXPECT_NEAR(h->colli->shapes[0].a, 6.6667f, 0.001f) << i;
        const KZS_OBJECT* node = DynLandSlot(stone->child);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_NEAR(node->pos[0], 10.0f, 0.01f) << i; // the back point, 12 behind the head
    }
}

} // namespace
