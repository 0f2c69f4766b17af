// Stage 14, the rival's highway: the size-class, wave and zone rules on their own, then the stage
// through the program's own path (direct start, game-mode machine, stage frame loop): its list,
// music and motions, the shaking lanes of each type with their triggers, and the updraft.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/c_colli.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "platform/input.h"
#include "platform/system.h"
#include "src/menu/frontend.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/stg14_highway/o_hw_ironbar.h"
#include "src/stg14_highway/o_rh_hammer.h"
#include "src/stg14_highway/o_rh_hammer2.h"
#include "src/stg14_highway/o_rh_light.h"
#include "src/stg14_highway/o_rh_rblock_rail.h"
#include "src/stg14_highway/o_rh_palisk.h"
#include "src/stg14_highway/o_rh_roadobj.h"
#include "src/stg14_highway/o_rh_shakelane.h"
#include "src/stg14_highway/o_rh_wind.h"
#include "src/stg14_highway/stg14.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/stg17_mission/o_ms_fixtures.h"
#include "src/task.h"
#include "tests/support/swing_bar.h"
#include "tests/support/list_draws.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage14Rules, SizeClassWaveAndZone) {
    EXPECT_EQ(LodFlagsForDistance(200.0f), 0x20000000u);
    EXPECT_EQ(LodFlagsForDistance(200.5f), 0u);
    EXPECT_EQ(LodFlagsForDistance(100.0f), 0x40000000u);
    EXPECT_EQ(LodFlagsForDistance(30.0f), 0x60000000u);

    EXPECT_EQ(WaveSum(0, WaveShakeX), 0.0f);
    EXPECT_EQ(WaveSum(65536, WaveLane), 0.0f);
    // One term alone: a quarter period of multiplier 16384 is 1 frame.
    const WaveTerm single[4] = {{16384, 2.0f}, {0, 5.0f}, {0, 0.0f}, {0, 0.0f}};
    EXPECT_NEAR(WaveSum(1, single), 2.0f, 1e-4f);
    EXPECT_NEAR(WaveSum(65537, single), 2.0f, 1e-4f);

    struct Case {
        u8 form;
        KZS_ANGLE heading;
        KZS_VECTOR point;
        s32 inside;
    };
    // Zone at (100, 0, 0), half extents (10, 20, 30).
    const Case cases[] = {
        {1, 0, {105, 5, 25}, 1},
        {1, 0, {110, 0, 0}, 0},        // on the x face: outside
        {1, 0, {100, 20, 0}, 0},       // on the top face
        {1, 0, {100, 0, -30}, 0},      // on the z face
        {0, 0, {100, -500, 0}, 1},     // form 0 reaches down without limit
        {0, 0, {100, 0, 0}, 0},        // ... and y = 0 is outside
        {0, 0, {100, 1, 0}, 0},
        {1, 0x4000, {125, 0, 0}, 1},   // turned a quarter: its z extent lies along x
        {1, 0x4000, {100, 0, 15}, 0},
    };
    for (const Case& c : cases) {
        TaskData1 zone{};
        zone.pos = {100.0f, 0.0f, 0.0f};
        zone.scale = {10.0f, 20.0f, 30.0f};
        zone.index = c.form;
        zone.ang[1] = c.heading;
        EXPECT_EQ(ZoneContains(&zone, &c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

// The rail block's path that goes with the block is first let go by a player riding it, so the
// ride step never reads a freed path.
TEST(Stage14Rules, TheRailBlocksPathIsLetGoByItsRiderBeforeItIsFreed) {
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    Task* block = TaskNewLinked(2, NullRoutine, "RBR");
    ASSERT_NE(block, nullptr);
    PathData* rail = RailBlockPathBuild(&at, 0);
    ASSERT_NE(rail, nullptr);
    SlotSet(block->userWord, rail);
    block->dest = RailBlockFree;
    PlayerWork rider{};
    TaskData1 riderData{};
    rider.path = rail;
    riderData.status = PLST_PATH;
    TaskData1* const oldData = PlayerData1Tbl[1];
    PlayerWork* const oldWork = PlayerWorkTbl[1];
    PlayerData1Tbl[1] = &riderData;
    PlayerWorkTbl[1] = &rider;
    TaskRelease(block);
    PlayerData1Tbl[1] = oldData;
    PlayerWorkTbl[1] = oldWork;
    EXPECT_EQ(rider.path, nullptr);
    EXPECT_EQ(riderData.status & PLST_PATH, 0);
}

// A lane takes a tenth of its distance to its trigger as the delay of its bounce. A lane placed
// farther from its trigger than the delay word holds, or at a place that is not a number, starts
// with no delay: the distance is never cast beyond the word.
TEST(Stage14Rules, ALaneTooFarFromItsTriggerForItsDelayWordStartsWithNone) {
    struct Case {
        f32 z;
        s16 delay;
    } cases[] = {{250.0f, 25}, {400000.0f, 0}, {std::nanf(""), 0}, {INFINITY, 0}, {1e30f, 0}};
    Stg14TriggerTable* const kept = Stg14LaneTriggers;
    for (const Case& c : cases) {
        TaskData1 td{}, ld{};
        Task trigger{}, lane{};
        trigger.data1 = &td;
        td.action = 1; // a player on the trigger
        Stg14LaneWork w{};
        lane.data1 = &ld;
        lane.work64 = reinterpret_cast<TaskWork64*>(&w);
        ld.pos = {0.0f, 0.0f, c.z};
        ld.timer = 77;
        Stg14TriggerTable table{};
        table.count = 1;
        table.slot[0] = &trigger;
        Stg14LaneTriggers = &table;
        Stg14ShakeLaneExec(&lane);
        lane.work64 = nullptr;
        EXPECT_EQ(ld.action, RHLANE_SHAKE) << c.z;
        EXPECT_EQ(ld.timer, c.delay) << c.z;
    }
    Stg14LaneTriggers = kept;
}

// The press's cycle is 2 x (0x8000 / speed + rest) frames; phase byte 128 is half a cycle ahead;
// speed 0 moves for 0x8000 frames.
// A sign, a trigger or a lane that finds no memory for its record tries again every frame and
// says so rate-limited, not once a try.
TEST(Stage14Rules, ACreateWithoutMemoryRetriesAndSaysItRateLimited) {
    struct Case {
        const char* what;
        TaskRoutine create;
    } cases[] = {{"PALISK: no memory", PaliskCreate},
                 {"SCOL: no memory", Stg14ShakeTriggerCreate},
                 {"SLANE: no memory", Stg14ShakeLaneCreate}};
    TaskData1 player{};
    TaskData1* kept = PlayerData1Tbl[0];
    PlayerData1Tbl[0] = &player; // near, so that nothing is culled
    constexpr s32 kTries = 10;
    for (const Case& c : cases) {
        TaskData1 d{};
        Task task{};
        task.data1 = &d;
        task.exec = c.create;
        plat::DebugCaptureStart();
        {
            MemoryProbe probe;
            probe.failAfter(0);
            for (s32 f = 0; f < kTries; f++) c.create(&task);
            probe.failAfter(-1);
        }
        const size_t said = Occurrences(plat::DebugCaptureTake(), c.what);
        EXPECT_GE(said, 1u) << c.what;
        EXPECT_LT(said, (size_t)kTries / 2) << c.what;
        EXPECT_EQ(task.exec, c.create) << c.what; // still trying
    }
    PlayerData1Tbl[0] = kept;
}

TEST(Stage14Rules, PressPhase) {
    struct Case {
        s32 speed, rest, phase;
        u32 frame;
        u8 action;
        s16 timer;
    };
    const Case cases[] = {
        {0x400, 16, 0, 0, 0, 0},
        {0x400, 16, 0, 31, 0, 31},     // moving part: 32 frames
        {0x400, 16, 0, 33, 1, 0},      // resting at the end
        {0x400, 16, 0, 48, 1, 0},      // second half starts
        {0x400, 16, 0, 50, 1, 2},
        {0x400, 16, 0, 96, 0, 0},      // one period: 96 frames
        {0x400, 16, 128, 2, 1, 2},     // half a cycle ahead
        {0, 0, 0, 0x7FFF, 0, 0x7FFF},  // speed 0: a 0x8000-frame move
        {0x400, 0, 0, 32, 1, 0},       // rest 0: reverses at once
        {0x400, 0x110, 0, 49, 1, 1},   // bits 8-15 (the upward stroke) are no rest
        {1, 10, 0, 32770, 1, 0},       // a 0x8000-frame move rests past the timer word's range
        {1, 10, 0, 65548, 0, 0},       // and so in its second half
        {0, 10, 0, 32769, 1, 0},
    };
    for (const Case& c : cases) {
        Task task{};
        TaskData1 d{};
        task.data1 = &d;
        d.ang[0] = c.rest;
        d.ang[1] = c.phase;
        d.ang[2] = c.speed;
        GameFrameCount = (s32)c.frame;
        Stg14HammerPhase(&task);
        EXPECT_EQ(d.action, c.action) << c.speed << " " << c.frame;
        EXPECT_EQ(d.timer, c.timer) << c.speed << " " << c.frame;
    }
    GameFrameCount = 0;
}

class Stage14Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 14;
        stage.objectList = &Stage14Objects;
        // Three triggers around the start (lanes 1-3) and their lanes along +z: type 0 dropping
        // 100 to rest, type 8 (2 by the modulo) tilting, type 3 swinging; an updraft box at x 200.
        stage.setObjects = {
            {0, {1, 0, 0}, {0.0f, -20.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, "SCOL"},
            {0, {2, 0, 0}, {0.0f, -20.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, "SCOL"},
            {0, {3, 0, 0}, {0.0f, -20.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, "SCOL"},
            {0, {1, 0, 0}, {0.0f, -20.0f, 400.0f}, {0.0f, 100.0f, 0.0f}, "SLANE"},
            {0, {2, 0, 8}, {300.0f, -20.0f, 400.0f}, {0.0f, 50.0f, 0.0f}, "SLANE"},
            {0, {3, 0, 3}, {-300.0f, -20.0f, 400.0f}, {0.0f, 50.0f, 0.0f}, "SLANE"},
            {0, {0, 0, 0}, {200.0f, -40.0f, 0.0f}, {30.0f, 60.0f, 30.0f}, "WIND2"},
            // A swing bar away from the lanes, throwing toward -z.
            {0, {0x10, 0, 4}, {0.0f, 40.0f, -300.0f}, {0.0f, -20.0f, -400.0f}, "IRONBAR"},
        };
    }
};

Task* Placed(const char* name, s32 lane) {
    const u16 type = StageFixtureObjectType(&Stage14Objects, name);
    for (s32 i = 0; i < SetStatusCount; i++) {
        const SetStatus& s = SetStatusTbl[i];
        if (s.entry && (s.entry->id & 0x7FFF) == type && s.task && s.task->data1 &&
            (s.task->data1->ang[0] & 0xF) == lane)
            return s.task;
    }
    return nullptr;
}

// A trigger reads its radius as a SET number: a damaged one (infinite, not a number) is 0, a
// sphere of 10 that holds no player 300 away; a radius that reaches him holds him.
class Stage14DamagedTriggers : public StageSessionTest {
  protected:
    void Prepare() override {
        const f32 inf = std::numeric_limits<f32>::infinity();
        stage.stage = 14;
        stage.objectList = &Stage14Objects;
        stage.setObjects = {{0, {1, 0, 0}, {0.0f, -20.0f, 300.0f}, {inf, 0.0f, 0.0f}, "SCOL"},
                            {0, {2, 0, 0}, {0.0f, -20.0f, 300.0f}, {std::nanf(""), 0.0f, 0.0f}, "SCOL"},
                            {0, {3, 0, 0}, {0.0f, -20.0f, 300.0f}, {400.0f, 0.0f, 0.0f}, "SCOL"}};
    }
};

TEST_F(Stage14DamagedTriggers, ATriggerWithADamagedRadiusHoldsNoPlayerFarFromIt) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Frame();
    const u8 held[4] = {0, 0, 0, 1}; // by lane
    for (s32 lane = 1; lane <= 3; lane++) {
        Task* trigger = Placed("SCOL", lane);
        ASSERT_NE(trigger, nullptr) << lane;
        EXPECT_EQ(trigger->data1->action, held[lane]) << lane;
    }
}

// An updraft whose half extents are infinite (damaged SET values) is a zone of no size: it pushes
// no player 300 away, where the column or box took in the stage around it.
class Stage14DamagedWinds : public StageSessionTest {
  protected:
    void Prepare() override {
        const f32 inf = std::numeric_limits<f32>::infinity();
        stage.stage = 14;
        stage.objectList = &Stage14Objects;
        stage.setObjects = {{0, {1, 0, 0}, {0.0f, 0.0f, 300.0f}, {inf, 0.0f, inf}, "WIND"},
                            {0, {2, 0, 0}, {0.0f, -20.0f, 300.0f}, {inf, inf, inf}, "WIND2"}};
    }
};

TEST_F(Stage14DamagedWinds, AnUpdraftOfDamagedSizesPushesNoPlayerFarFromIt) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    // Held still 300 from both, below the column's top.
    for (int i = 0; i < 2; i++) {
        PlayerSetPosition(0, 0.0f, -40.0f, 0.0f);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
        Frame();
    }
    for (s32 lane = 1; lane <= 2; lane++) {
        Task* wind = Placed(lane == 1 ? "WIND" : "WIND2", lane);
        ASSERT_NE(wind, nullptr) << lane;
        EXPECT_EQ(wind->data1->timer, 0) << lane;
        EXPECT_EQ(wind->data1->scale.x, 0.0f) << lane;
    }
}

TEST_F(Stage14Scenario, LanesShakeFallTiltAndSwing) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    EXPECT_EQ(Stage14Objects.count, 92);
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "r_hwy.adx");
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr);
    // The init turns the library light straight up (start-up leaves it along z).
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    // The body's eight stage motions are the data module's, lent while the stage runs.
    for (const auto& [slot, name] : {std::pair<s32, const char*>{192, "motion_stg14_player192"},
                                     {193, "motion_stg14_player193"}, {194, "motion_stg14_player194"},
                                     {195, "motion_stg14_player195"}, {196, "motion_stg14_player196"},
                                     {197, "motion_stg14_player197"}, {198, "motion_stg14_player198"},
                                     {86, "motion_stg14_player086"}}) {
        ASSERT_NE(GetDataExport(name), nullptr) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].motion, GetDataExport(name)) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, 62) << name;
    }
    // One player: the swing bar has no twin.
    Task* bar = Placed("IRONBAR", 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->exec, stg14::IronBarExec);
    EXPECT_EQ(bar->child, nullptr);
    for (s32 slot : {192, 193, 194, 195, 196, 197, 198, 86}) {
        EXPECT_NE(PlayerMotionTbl[slot].motion, nullptr) << slot;
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, 62) << slot;
    }
    ASSERT_NE(Stg14LaneTriggers, nullptr);
    EXPECT_EQ(Stg14LaneTriggers->count, 3);

    Task* drop = Placed("SLANE", 1);
    Task* tilt = Placed("SLANE", 2);
    Task* swing = Placed("SLANE", 3);
    ASSERT_NE(drop, nullptr);
    ASSERT_NE(tilt, nullptr);
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(Stg14ShakeLaneType(tilt), 2);
    Task* trigger = Stg14LaneTriggers->slot[1];
    ASSERT_NE(trigger, nullptr);

    // Player 0 stands on the triggers: the type-0 lane shakes until its trigger counts 120.
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
    ASSERT_GE(Until(20, [&] { return drop->data1->action == RHLANE_SHAKE; }), 0);
    ASSERT_GE(Until(200, [&] { return drop->data1->action == RHLANE_FALL; }), 0);
    EXPECT_EQ(trigger->data1->timer, 120);
    EXPECT_TRUE(drop->userWord & RHLANE_BROKEN);

    // The fall: v := (v - 0.07) x 0.99 from 0, until the next step would pass the 100 left; then
    // exactly to the bottom.
    int expected = 0;
    for (f32 v = 0.0f, left = 100.0f; std::fabs(v) < left; expected++) {
        left -= std::fabs(v);
        v = (v - 0.07f) * 0.99f;
    }
    const int frames = Until(200, [&] { return drop->data1->action != RHLANE_FALL; });
    EXPECT_NEAR(frames, expected + 1, 1);
    EXPECT_EQ(drop->data1->action, RHLANE_DOWN);
    EXPECT_FLOAT_EQ(drop->data1->pos.y, -120.0f);
    EXPECT_FLOAT_EQ(Stg14LaneWorkOf(drop)->node.pos[1], -120.0f);
    ASSERT_NE(drop->setStatus, nullptr);
    EXPECT_EQ(drop->setStatus->userByte, 1);

    // Type 2 settles pressed against 15 degrees; type 3 swings out to 30 and starts damping.
    f32 widest = 0.0f, tiltMin = 90.0f, tiltMax = 0.0f;
    s32 tiltWord = 0;
    bool damped = false;
    for (int i = 0; i < 200; i++) {
        Frame();
        if (i >= 100) {
            tiltMin = std::fmin(tiltMin, Stg14LaneWorkOf(tilt)->swingAngle);
            tiltMax = std::fmax(tiltMax, Stg14LaneWorkOf(tilt)->swingAngle);
            tiltWord = std::max(tiltWord, Stg14LaneWorkOf(tilt)->tilt);
        }
        widest = std::fmax(widest, std::fabs(Stg14LaneWorkOf(swing)->swingAngle));
        damped = damped || (swing->userWord & RHLANE_BROKEN);
    }
    EXPECT_EQ(tiltMax, 15.0f); // held against the limit, bouncing off it by less than a degree
    EXPECT_GT(tiltMin, 14.5f);
    EXPECT_EQ(tiltWord, 2730);
    EXPECT_TRUE(tilt->userWord & RHLANE_BROKEN);
    EXPECT_FLOAT_EQ(widest, 30.0f);
    EXPECT_TRUE(damped);

    // The fallen lane at rest, its trigger's shake and its own bounce long run out, moves nobody:
    // neither the last step of its fall nor the last of its bounce is carried on.
    ASSERT_EQ(drop->data1->action, RHLANE_DOWN);
    ASSERT_EQ(drop->data1->byte3, 0);
    const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(drop->work56);
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(carry[0].move.x, 0.0f);
    EXPECT_EQ(carry[0].move.y, 0.0f);
    EXPECT_EQ(carry[0].move.z, 0.0f);

    // A fallen lane comes back fallen.
    TaskRelease(drop);
    ASSERT_GE(Until(5, [] { return Placed("SLANE", 1) != nullptr; }), 0);
    drop = Placed("SLANE", 1);
    EXPECT_EQ(drop->data1->action, RHLANE_DOWN);
    EXPECT_FLOAT_EQ(drop->data1->pos.y, -120.0f);

    // The updraft: a timer of 9 frames per player, held while inside and falling slower than 1.
    Task* wind = Placed("WIND2", 0);
    ASSERT_NE(wind, nullptr);
    PlayerData1Tbl[0]->pos = {200.0f, -40.0f, 0.0f};
    Frame();
    EXPECT_EQ(wind->data1->timer, 8);
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
    ASSERT_GE(Until(12, [&] { return wind->data1->timer == 0; }), 7);

    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(PlayerMotionTbl[192].motion, nullptr);
    EXPECT_EQ(Stg14LaneTriggers, nullptr);
}

// A lane whose drop is not a number (a damaged SET value) falls no distance and fades, and its
// position and the moves it hands its riders stay numbers: a rider was carried to no place.
class Stage14DamagedLane : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 14;
        stage.objectList = &Stage14Objects;
        const f32 nan = std::numeric_limits<f32>::quiet_NaN();
        stage.setObjects = {
            {0, {1, 0, 0}, {0.0f, -20.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, "SCOL"},
            {0, {1, 0, 0}, {0.0f, -20.0f, 400.0f}, {0.0f, nan, 0.0f}, "SLANE"},
        };
    }
};

TEST_F(Stage14DamagedLane, ALaneWithADropThatIsNotANumberCarriesNobodyToNoPlace) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* lane = Placed("SLANE", 1);
    ASSERT_NE(lane, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, -20.0f, 0.0f};
    ASSERT_GE(Until(200, [&] { return lane->data1->action == RHLANE_FALL; }), 0);
    bool numbers = true;
    Until(10, [&] {
        const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(lane->work56);
        numbers = numbers && std::isfinite(lane->data1->pos.y) && carry && std::isfinite(carry[0].move.y) &&
                  std::isfinite(carry[1].move.y);
        return lane->data1->action != RHLANE_FALL;
    });
    EXPECT_TRUE(numbers);
    EXPECT_EQ(lane->data1->action, RHLANE_FADE);
    EXPECT_FLOAT_EQ(lane->data1->pos.y, -20.0f);
}

// Presses whose stroke and sizes are not numbers or infinite (damaged SET values), on lanes 0-2:
// each stays at its place with land of the plain size and hands its riders moves that are numbers;
// their land, and every rider they carried, went to no place. Spinning hammers of such sizes keep
// the plain size of their head and base.
class Stage14DamagedPress : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 14;
        stage.objectList = &Stage14Objects;
        const f32 strokes[3] = {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                                -std::numeric_limits<f32>::infinity()};
        for (s16 i = 0; i < 3; i++) {
            stage.setObjects.push_back({0,
                                        {(s16)(0x110 + i), 0, 0x400},
                                        {-200.0f + 200.0f * (f32)i, -20.0f, 0.0f},
                                        {strokes[i], strokes[i], strokes[i]},
                                        "HAMMER"});
            stage.setObjects.push_back({0, {(s16)(256 + i), 0, 0}, {-200.0f + 200.0f * (f32)i, -20.0f, 300.0f},
                                        {strokes[i], strokes[i], 0.0f}, "HAMMER2"});
        }
    }
};

TEST_F(Stage14DamagedPress, APressWithADamagedStrokeStaysAtItsPlace) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* presses[3] = {Placed("HAMMER", 0), Placed("HAMMER", 1), Placed("HAMMER", 2)};
    for (Task* press : presses) ASSERT_NE(press, nullptr);
    bool numbers = true;
    Until(40, [&] {
        for (Task* press : presses) {
            const KZS_OBJECT* node = SlotAs<KZS_OBJECT*>(press->work64);
            const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(press->work56);
            numbers = numbers && node && carry && Stg14HammerOffset(press) == 0.0f && node->pos[1] == -20.0f &&
                      node->scale[0] == 1.0f && node->scale[1] == 1.0f && node->scale[2] == 1.0f &&
                      carry[0].move.y == 0.0f && carry[1].move.y == 0.0f;
        }
        return false;
    });
    EXPECT_TRUE(numbers);
    for (s32 i = 0; i < 3; i++) {
        Task* spin = Placed("HAMMER2", i);
        ASSERT_NE(spin, nullptr) << i;
        const KZS_OBJECT* head = SlotAs<KZS_OBJECT*>(spin->work64);
        const KZS_OBJECT* base = SlotAs<KZS_OBJECT*>(spin->work16);
        ASSERT_TRUE(head && base) << i;
        EXPECT_TRUE(head->scale[0] == 1.0f && head->scale[1] == 1.0f && base->scale[2] == 2.0f)
            << i << ": " << head->scale[0] << " " << head->scale[1] << " " << base->scale[2];
        EXPECT_EQ(head->pos[1], -20.0f + 30.0f) << i;
    }
}

// The sounds of stage sound 7 that are running, by position.
std::vector<KZS_VECTOR> TrafficSounds() {
    std::vector<KZS_VECTOR> out;
    for (const SeSlot& s : SeTable->slots)
        if (s.id == 7) out.push_back(s.position);
    return out;
}

// The background task: the traffic sound (stage sound 7) starts at a point of the 530 cube around
// player 1 when the frame's draw falls below 0.05 (1638 of 32768 is the last that does), one draw
// a frame otherwise and none without player 1.
TEST_F(Stage14Scenario, TrafficSoundsAroundPlayerOneWhenTheDrawFallsBelowOneInTwenty) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg, Stage14BgTask);
    EXPECT_EQ(bg->exec, Stage14BgExec);
    EXPECT_EQ(bg->disp, Stage14SkyDisplay);
    ASSERT_NE(SeTable, nullptr);
    const KZS_VECTOR p = PlayerData1Tbl[0]->pos;
    const struct Case {
        std::vector<s32> draws;
        bool player;
        int used;
        bool sound;
        KZS_VECTOR offset; // x, y, z: (draw / 32768 - 0.5) x 530
    } cases[] = {
        {{1638, 16384, 16384, 16384}, true, 4, true, {0.0f, 0.0f, 0.0f}},
        {{1000, 0, 24576, 8192}, true, 4, true, {-265.0f, 132.5f, -132.5f}},
        {{1639, 0, 0, 0}, true, 1, false, {}},
        {{0, 0, 0, 0}, false, 0, false, {}},
    };
    for (const Case& c : cases) {
        SeStopAll();
        SeUpdate();
        ASSERT_TRUE(TrafficSounds().empty());
        TaskData1* kept = PlayerData1Tbl[0];
        if (!c.player) PlayerData1Tbl[0] = nullptr;
        {
            ScriptedRandom random(c.draws);
            bg->exec(bg);
            EXPECT_EQ(random.used(), c.used) << c.draws[0];
        }
        PlayerData1Tbl[0] = kept;
        const std::vector<KZS_VECTOR> sounds = TrafficSounds();
        ASSERT_EQ(sounds.size(), c.sound ? 1u : 0u) << c.draws[0];
        if (!c.sound) continue;
        EXPECT_FLOAT_EQ(sounds[0].x, p.x + c.offset.x) << c.draws[0];
        EXPECT_FLOAT_EQ(sounds[0].y, p.y + c.offset.y) << c.draws[0];
        EXPECT_FLOAT_EQ(sounds[0].z, p.z + c.offset.z) << c.draws[0];
    }
}

TEST_F(Stage14Scenario, TwoPlayerBattleMusicAtTheThirtiethFrame) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {14, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    // The holder runs before the pose counts its frame: it sees frame 30 in the frame after the one
    // that counted it.
    ASSERT_GE(Until(60, [] { return PoseStart2PState == 0 && PoseStart2PCounter == 30; }), 0);
    EXPECT_TRUE(!MusicStatePtr->fileName || std::string(MusicStatePtr->fileName) != "btl_rh.adx");
    Frame();
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "btl_rh.adx");
    // Two players: the swing bar has exactly one twin, serving player 2, at the same place.
    Task* bar = Placed("IRONBAR", 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);
    ASSERT_GE(Until(400, [&] { return bar->exec == stg14::IronBarExec; }), 0);
    ASSERT_NE(bar->child, nullptr);
    Task* twin = bar->child;
    EXPECT_EQ(twin->next, twin); // the only child
    EXPECT_EQ(twin->exec, stg14::IronBarExec);
    EXPECT_EQ(twin->child, nullptr);
    EXPECT_EQ(stg14::IronBarServed(bar), 0);
    EXPECT_EQ(stg14::IronBarServed(twin), 1);
    ASSERT_NE(twin->data1, nullptr);
    EXPECT_EQ(twin->data1->pos.z, -300.0f);
    EXPECT_EQ(twin->data1->scale.z, -400.0f);
    EXPECT_EQ(twin->data1->ang[1], bar->data1->ang[1]);
    ASSERT_NE(SwingBarWorkOf(twin), nullptr);
    EXPECT_EQ(SwingBarWorkOf(twin)->flightFrames, SwingBarWorkOf(bar)->flightFrames);
    TwoPlayerMode = 0;
}

// Demo playback runs as a two-player start: the stage takes the rival's theme and makes no battle
// music holder.
TEST_F(Stage14Scenario, DemoPlaybackTakesTheThemeWithoutTheHolder) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {14, 1, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    DemoKind = 1;
    const bool started = Until(90, [] { return StageLoopState == 16; }) >= 0;
    const bool holder = TaskFindByName("BgmStart") != nullptr;
    const std::string music = MusicStatePtr && MusicStatePtr->fileName ? MusicStatePtr->fileName : "";
    DemoKind = 0;
    TwoPlayerMode = 0;
    ASSERT_TRUE(started);
    EXPECT_FALSE(holder);
    EXPECT_EQ(music, "t9_dravi.adx");
}

// The highway bar's throw: while the player somersaults the motion frame follows the bar's turn
// by at most one frame a step (the shorter way round the loop), and not while the motion blends;
// the flight camera stays through the landing frame and goes in the next, the first not thrown.
// The same stage with player 1's pad connected (found when the controllers start).
class Stage14Thrown : public Stage14Scenario {
  protected:
    void Prepare() override {
        Stage14Scenario::Prepare();
        pads.input.SetPadConnected(0, true);
    }
};

TEST_F(Stage14Thrown, TheSomersaultStepsTheMotionFrameAndTheCameraOutlastsTheLanding) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* bar = Placed("IRONBAR", 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(Until(5, [&] { return bar->exec == stg14::IronBarExec; }), 0);
    const BarWork* w = SwingBarWorkOf(bar);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(30,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, 30.0f, -300.0f};
                        return bar->data1->action == BAR_SWING;
                    }),
              0);
    // Jump pressed anew in the window (the press reaches the bar a frame after the pad).
    bool down = false;
    ASSERT_GE(Until(600,
                    [&] {
                        down = SwingBarInWindow(w) && !down;
                        pads.input.SetPadButton(0, plat::PAD_SLOT_A, down);
                        return bar->data1->action == BAR_FLIGHT;
                    }),
              0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    const PlayerMotionCtrl& m = PlayerWorkTbl[0]->motion;
    s32 steps = 0;
    for (s32 f = 0; f < 40 && bar->data1->action == BAR_FLIGHT && bar->data1->index < 2; f++) {
        const f32 before = m.frame;
        Frame();
        if (bar->data1->action != BAR_FLIGHT || bar->data1->index == 2 || m.mode == 2) continue;
        const f32 moved = std::fabs(m.frame - before);
        if (moved > 10.0f) continue; // round the loop's end
        // The motion's own play moves the frame by its speed first; the bar's step adds at most one.
        const f32 own = m.entries && m.cur >= 0 ? std::fabs(m.entries[m.cur].speed) : 0.0f;
        EXPECT_LE(moved, 1.0f + own + 1e-4f) << "step " << f;
        steps++;
    }
    EXPECT_GT(steps, 0);
    ASSERT_GE(w->cameraLevel, 15);
    ASSERT_GE(Until(300, [&] { return bar->data1->action != BAR_FLIGHT; }), 0);
    EXPECT_GT((s32)(u16)bar->data1->timer, w->flightFrames); // it landed, not let go
    EXPECT_GE(w->cameraLevel, 15);
    Frame();
    EXPECT_EQ(w->cameraLevel, -1);
}

// The highway bar under the other player's time stop, and on stage clear.
TEST_F(Stage14Scenario, BarHoldsStillInATimeStopItDidNotCatchAndFreesItselfOnClear) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* bar = Placed("IRONBAR", 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(Until(5, [&] { return bar->exec == stg14::IronBarExec; }), 0);
    BarWork* w = SwingBarWorkOf(bar);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(bar->data1->colli, nullptr);
    EXPECT_EQ(bar->data1->colli->shapes[0].pushMask, 0x70);
    // A stop is running when player 1 takes the bar: caught during it, the bar keeps swinging.
    TimeStopMask = 2;
    ASSERT_GE(Until(30, [&] {
                  PlayerData1Tbl[0]->pos = {0.0f, 30.0f, -300.0f};
                  return bar->data1->action == BAR_SWING;
              }), 0);
    EXPECT_EQ(w->timeStopCopy, 2);
    EXPECT_NEAR(std::fabs(w->swingSpeed), 3.0f, 0.5f);
    s32 angle = w->swingAngle;
    for (int i = 0; i < 3; i++) {
        Frame();
        EXPECT_NE(w->swingAngle, angle) << i;
        angle = w->swingAngle;
    }
    // Once no stop runs the copy is gone; a new stop now holds the bar (and its player) still.
    TimeStopMask = 0;
    Frame();
    EXPECT_EQ(w->timeStopCopy, 0);
    TimeStopMask = 2;
    angle = w->swingAngle;
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_EQ(w->swingAngle, angle);
    EXPECT_EQ(bar->data1->action, BAR_SWING);
    EXPECT_EQ(w->timeStopCopy, 0);
    TimeStopMask = 0;
    Frame();
    EXPECT_NE(w->swingAngle, angle);

    // The stage is cleared while the player hangs on: the bar frees itself on its next turn and
    // lets him go; it does not come back while the stage stays cleared.
    StageCleared = 1;
    Frame();
    EXPECT_EQ(bar->exec, TaskRelease);
    Frame();
    EXPECT_TRUE(PlayerData1Tbl[0]->status & PLST_REQUEST);
    EXPECT_EQ(PlayerData1Tbl[0]->index, 15);
    for (int i = 0; i < 3; i++) {
        Frame();
        Task* again = Placed("IRONBAR", 0);
        EXPECT_TRUE(!again || again->exec != stg14::IronBarExec);
    }
    StageCleared = 0;
}

// Two players: the red light of the release window stays on player 1 while he swings in it,
// though the bar's twin (serving player 2, run right after the bar) is idle; and the bar freed in
// the window (the stage cleared) gives him his own light back.
TEST_F(Stage14Scenario, TheWindowLightStaysWithItsBarAndGoesWithIt) {
    ASSERT_TRUE(StartTwoPlayersAndPlay(14, 1, 0));
    Task* bar = Placed("IRONBAR", 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(Until(400, [&] { return bar->exec == stg14::IronBarExec && bar->child; }), 0);
    const BarWork* w = SwingBarWorkOf(bar);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(60,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, 30.0f, -300.0f};
                        return bar->data1->action == BAR_SWING;
                    }),
              0);
    const u8 own = StageLightExtra[0];
    ASSERT_NE(own, 4);
    ASSERT_GE(Until(600, [&] { return bar->data1->action == BAR_SWING && SwingBarInWindow(w); }), 0);
    EXPECT_EQ(StageLightPlayer[0], 4);
    StageCleared = 1;
    Frame();
    Frame();
    EXPECT_NE(bar->exec, stg14::IronBarExec);
    EXPECT_EQ(StageLightPlayer[0], own);
    StageCleared = 0;
    TwoPlayerMode = 0;
}

// A press with a player standing on it, a spinning hammer and a fan.
class Stage14Machines : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 14;
        stage.objectList = &Stage14Objects;
        // Press: speed 0x400 (32-frame strokes), 16 frames rest, upward 40.
        stage.setObjects = {
            {0, {0x110, 0, 0x400}, {0.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 40.0f}, "HAMMER"},
            {0, {256, 0, 0}, {300.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "HAMMER2"},
            {0, {0, 0, 0}, {-300.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "FUN"},
            {0, {13, 0, 0}, {0.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "ROBJ"},   // variant 3
            {0, {4, 0, 0}, {100.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "POLE"},  // variant 1
            {0, {0, 0, 0}, {200.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "ARROWH3"},
            {0, {1, 0, 0}, {-100.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "PALISK"},
            {0, {0, 0, 0}, {-200.0f, -20.0f, 300.0f}, {10.0f, 10.0f, 3.0f}, "POSTER"},
            {0, {0, 0, 0}, {-250.0f, -20.0f, 300.0f}, {10.0f, 10.0f, 2.0f}, "POSTER"},
            {0, {0, 0, 0}, {300.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "TOLLGATE"},
            {0, {0, 0, 0}, {-300.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "FORKED"},
            {0, {0, 0, 0}, {150.0f, 20.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, "GLIGHT"},
            {0, {0, -0x8000, 0}, {-150.0f, -20.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "RBR"},  // turned half
            {0, {0, 0, 0}, {-250.0f, -20.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, "RBLK"},
            {0, {0, 0, 0}, {250.0f, -20.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, "RLIGHT"},
            {0, {0, 0, 0}, {-300.0f, -20.0f, 500.0f}, {0.0f, 0.0f, 0.0f}, "PANEL"},
            {0, {2, 0, 0}, {0.0f, -20.0f, 500.0f}, {0.0f, 0.0f, 0.0f}, "ARROW"},   // variant 0
            {0, {3, 0, 0}, {100.0f, -20.0f, 500.0f}, {0.0f, 0.0f, 0.0f}, "ARROW"}, // variant 1
            {0, {8, 0, 0}, {200.0f, -20.0f, 500.0f}, {0.0f, 0.0f, 0.0f}, "ROBJ"},  // variant 8
        };
    }
};

TEST_F(Stage14Machines, PressLiftsItsRiderHammerFollowsTheClockFanTurns) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* press = Placed("HAMMER", 0);
    ASSERT_NE(press, nullptr);
    const KZS_OBJECT* node = SlotAs<KZS_OBJECT*>(press->work64);
    ASSERT_NE(node, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, node->pos[1] + 60.0f, 0.0f};
    ASSERT_GE(Until(60, [] { return (PlayerData1Tbl[0]->status & 1) != 0; }), 0);
    // Standing on it through two cycles, the rider rises with the press's top frame by frame.
    int checked = 0;
    for (int i = 0; i < 192; i++) {
        const f32 y0 = PlayerData1Tbl[0]->pos.y, n0 = node->pos[1];
        const bool stood = (PlayerData1Tbl[0]->status & 1) != 0;
        Frame();
        if (!stood || !(PlayerData1Tbl[0]->status & 1) || node->pos[1] <= n0) continue;
        // The press hands each rider exactly its change of height; the rider's own ground
        // following keeps it on the top.
        EXPECT_EQ(reinterpret_cast<const FloorCarryWork*>(press->work56)[0].move.y, node->pos[1] - n0) << i;
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.y - y0, node->pos[1] - n0, 0.1f) << i;
        checked++;
    }
    EXPECT_GT(checked, 40);

    // The catalogue: the variant is rotation x modulo the kind's count.
    Task* rail = Placed("ROBJ", 13 & 0xF);
    ASSERT_NE(rail, nullptr);
    ASSERT_NE(rail->data1->colli, nullptr);
    EXPECT_EQ(rail->data1->colli->shapeCount, 7);
    EXPECT_EQ(rail->data1->index, 10);
    Task* pole = Placed("POLE", 4);
    ASSERT_NE(pole, nullptr);
    EXPECT_EQ(Stg14RoadObjVariant(1, 4), 1);
    ASSERT_NE(pole->data1->colli, nullptr);
    EXPECT_EQ(pole->data1->colli->shapeCount, 5);
    Task* arrow = Placed("ARROWH3", 0);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->data1->action, 255);
    EXPECT_EQ(Stg14RoadObjVariant(0, 0x10A), 0); // only the low byte counts: 10 mod 10
    // Posters: the integer part of scale z AND 1 picks the texture.
    const u16 posterType = StageFixtureObjectType(&Stage14Objects, "POSTER");
    int posters = 0;
    for (s32 i = 0; i < SetStatusCount; i++) {
        const SetStatus& st = SetStatusTbl[i];
        if (!st.entry || (st.entry->id & 0x7FFF) != posterType || !st.task) continue;
        EXPECT_EQ(st.task->data1->index, st.task->data1->scale.z == 3.0f ? 1 : 0);
        posters++;
    }
    EXPECT_EQ(posters, 2);
    Task* toll = Placed("TOLLGATE", 0);
    ASSERT_NE(toll, nullptr);
    ASSERT_NE(toll->data1->colli, nullptr);
    EXPECT_EQ(toll->data1->colli->shapeCount, 6);
    Task* fork = Placed("FORKED", 0);
    ASSERT_NE(fork, nullptr);
    ASSERT_NE(fork->data1->colli, nullptr);
    EXPECT_EQ(fork->data1->colli->shapeCount, 3);
    // The fork sign and the panel are the common model object with their models by name: the sign
    // drawn late by its heading (action 4), the panel under the draw flags 0x2400 (action 6),
    // without shapes.
    EXPECT_EQ(fork->data1->action, 4);
    EXPECT_EQ(fork->disp, ComObjMeshDrawYaw);
    EXPECT_NE(SlotAs<void*>(fork->work64), nullptr);
    Task* panel = Placed("PANEL", 0);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->data1->action, 6);
    EXPECT_EQ(panel->disp, ComObjMeshDraw);
    EXPECT_NE(SlotAs<void*>(panel->work64), nullptr);
    EXPECT_EQ(panel->data1->colli, nullptr);
    // The upright arrow board (even rotation x, cleared) and the turned one stand on a
    // dynamic-collision child; the odd board has its own box and no child.
    Task* upright = Placed("ARROW", 0);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->data1->ang[0], 0);
    EXPECT_EQ(upright->data1->colli, nullptr);
    ASSERT_NE(upright->child, nullptr);
    EXPECT_EQ(upright->child->exec, ComObjDynColliExec);
    ASSERT_NE(arrow->child, nullptr);
    EXPECT_EQ(arrow->child->exec, ComObjDynColliExec);
    Task* board = Placed("ARROW", 3);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->data1->colli, nullptr);
    EXPECT_EQ(board->data1->colli->shapeCount, 1);
    EXPECT_EQ(board->child, nullptr);
    // Variant 8 has its post shape but no model, so it is never drawn.
    Task* hidden = Placed("ROBJ", 8);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(hidden->data1->colli, nullptr);
    EXPECT_EQ(hidden->data1->colli->shapeCount, 1);
    EXPECT_EQ(SlotAs<void*>(hidden->work64), nullptr);
    // The street light keeps its distance cull and draws its halo and trail in the third pass.
    Task* light = Placed("GLIGHT", 0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->exec, ObjectDeleteOutOfRange);
    EXPECT_EQ(light->disp3, GlowLightDraw);
    ASSERT_NE(GlowLightRecordOf(light), nullptr);
    EXPECT_NE(GlowLightRecordOf(light)->trail[0], nullptr);
    EXPECT_NE(GlowLightRecordOf(light)->trail[1], nullptr);
    // The rail block: one box, and the rail template turned half about y at the block, ridden
    // through its child controller.
    Task* block = Placed("RBR", 0);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->data1->colli, nullptr);
    EXPECT_EQ(block->data1->colli->shapeCount, 1);
    const PathData* railPath = RailBlockPathOf(block);
    ASSERT_NE(railPath, nullptr);
    ASSERT_EQ(railPath->count, 4);
    EXPECT_EQ(railPath->form, 1);
    const struct { f32 z, segLen; } railPoints[4] = {{250.0f, 33.3333f}, {283.3333f, 33.3333f}, {316.6667f, 33.3333f}, {350.0f, 0.0f}};
    for (int i = 0; i < 4; i++) {
        const PathPoint1& pt = static_cast<const PathPoint1*>(railPath->points)[i];
        EXPECT_NEAR(pt.pos.x, -150.25f, 1e-3f) << i;
        EXPECT_NEAR(pt.pos.y, -0.8f, 1e-3f) << i;
        EXPECT_NEAR(pt.pos.z, railPoints[i].z, 1e-3f) << i;
        EXPECT_EQ(pt.segLen, railPoints[i].segLen) << i;
    }
    ASSERT_NE(block->child, nullptr);
    ASSERT_NE(PathCtrlWorkOf(block->child), nullptr);
    EXPECT_EQ(PathCtrlWorkOf(block->child)->path, railPath);
    // The blocks and the revolving lamp draw themselves (their bodies are stage data); the road
    // block's lit lamp moves on every 32 frames and the lamp turns 384 a frame.
    EXPECT_EQ(block->disp, RailBlockDraw);
    Task* lamps = Placed("RBLK", 0);
    Task* beacon = Placed("RLIGHT", 0);
    ASSERT_NE(lamps, nullptr);
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(lamps->disp, RoadBlockDraw);
    EXPECT_EQ(lamps->disp3, RoadBlockGlowDraw);
    EXPECT_EQ(beacon->disp, Stg17RLightDisplay);
    const u8 litLamp = lamps->data1->index;
    const s16 turn = beacon->data1->timer;
    ASSERT_GE(Until(40, [&] { return lamps->data1->index != litLamp; }), 0);
    EXPECT_EQ(lamps->data1->index, (litLamp + 1) % 3);
    const s16 turned = beacon->data1->timer;
    EXPECT_EQ((s16)(turned - turn) % 384, 0);
    EXPECT_NE(turned, turn);
    // The turning sign's lamp cycle: 287 frames.
    Task* sign = Placed("PALISK", 1);
    ASSERT_NE(sign, nullptr);
    const auto restart = [&] { return sign->data1->action == 1 && sign->data1->index == 7; };
    ASSERT_GE(Until(300, restart), 0);
    ASSERT_GE(Until(300, [&] { return !restart(); }), 0);
    const int lit = Until(300, restart);
    EXPECT_EQ(lit + Until(300, [&] { return !restart(); }), 287);

    Task* hammer = Placed("HAMMER2", 0);
    ASSERT_NE(hammer, nullptr);
    const KZS_OBJECT* head = SlotAs<KZS_OBJECT*>(hammer->work64);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->ang[0], (s32)((256u * (u32)GameFrameCount - 256u) & 0xFFFFu));
    Task* fan = Placed("FUN", 0);
    ASSERT_NE(fan, nullptr);
    const s16 blade = fan->data1->timer;
    Frame();
    EXPECT_EQ((s16)(fan->data1->timer - blade), 384);

    // A swing bar made while player 1's gravity is not positive has no flight plan: its launch
    // window never opens.
    Task* barTask = TaskSpawn(TASK_DATA1, 2, NullRoutine, "TestBar");
    ASSERT_NE(barTask, nullptr);
    barTask->data1->pos = {PlayerData1Tbl[0]->pos.x, PlayerData1Tbl[0]->pos.y + 60.0f, PlayerData1Tbl[0]->pos.z};
    barTask->data1->scale = {0.0f, -20.0f, 300.0f};
    const f32 gravity = PlayerWorkTbl[0]->phys.gravity;
    PlayerWorkTbl[0]->phys.gravity = 0.0f;
    SwingBarCreate(barTask);
    PlayerWorkTbl[0]->phys.gravity = gravity;
    BarWork* bar = reinterpret_cast<BarWork*>(barTask->work64);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->flightFrames, -1);
    for (s32 a = 0; a < 0x10000; a += 0x400) {
        bar->swingAngle = a;
        bar->swingSpeed = (a & 0x400) ? 1.0f : -1.0f;
        EXPECT_FALSE(SwingBarInWindow(bar)) << a;
    }
    TaskRelease(barTask);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The spinning hammer and both passes of a shaking lane draw with the stage's object textures,
// whatever list the display before them left current (they drew with that list).
const KZS_TEXTURE_LIST* g_otherList = nullptr;
int g_drawsUnderOther = 0, g_drawsUnderStage = 0;
void CountDrawsByList(plat::RecordingGpu&, const plat::GpuDrawRecord&) {
    const KZS_TEXTURE_LIST* current = kzCurrentTexState ? kzCurrentTexState->texList : nullptr;
    g_drawsUnderOther += current == g_otherList;
    g_drawsUnderStage += current == Stage14ObjectTextures();
}

class Stage14Lists : public Stage14Scenario {
  protected:
    void Prepare() override {
        Stage14Scenario::Prepare();
        stage.setObjects.push_back({0, {256, 0, 0}, {300.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "HAMMER2"});
    }
};

TEST_F(Stage14Lists, TheSpinningHammerAndTheLanesDrawWithTheStagesObjectTextures) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* hammer = Placed("HAMMER2", 0);
    Task* lane = Placed("SLANE", 1);
    ASSERT_NE(hammer, nullptr);
    ASSERT_NE(lane, nullptr);
    ASSERT_EQ(hammer->disp, SpinHammerDraw);
    Stg14LaneWork* w = Stg14LaneWorkOf(lane);
    ASSERT_NE(w, nullptr);
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    g_otherList = &other;
    const auto outer = plat::RecordingGpu::drawObserver;
    plat::RecordingGpu::drawObserver = CountDrawsByList;
    const f32 fade = w->fade;
    struct Pass {
        const char* what;
        TaskRoutine display;
        Task* task;
        f32 fade;
    };
    const Pass passes[] = {{"hammer", hammer->disp, hammer, 1.0f},
                           {"lane", lane->disp, lane, 1.0f},
                           {"fading lane", lane->disp3, lane, 0.5f}};
    for (const Pass& p : passes) {
        g_drawsUnderOther = g_drawsUnderStage = 0;
        w->fade = p.fade;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        p.display(p.task);
        LateDrawFlush();
        EXPECT_EQ(g_drawsUnderOther, 0) << p.what;
        EXPECT_GT(g_drawsUnderStage, 0) << p.what;
    }
    w->fade = fade;
    kzSetTextureList(Stage14ObjectTextures()); // no list of this frame stays current
    plat::RecordingGpu::drawObserver = outer;
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The press keeps its offset's bits in the task's 16-byte record word; its release frees the land
// slot and takes none of those bits for a block.
TEST_F(Stage14Machines, ThePressLeavesNoOffsetBitsForTheTaskRelease) {
    ASSERT_TRUE(StartAndPlay(14, 1, 0));
    Task* press = Placed("HAMMER", 0);
    ASSERT_NE(press, nullptr);
    ASSERT_GE(Until(40, [&] { return Stg14HammerOffset(press) > 1.0f; }), 0);
    plat::DebugCaptureStart();
    TaskRelease(press);
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(log.find("free of a block that is not allocated"), std::string::npos) << log;
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

TEST(Stage14Rules, SwingBarWindowWithAFlightPlan) {
    BarWork w{};
    w.launchAngle = 1000;
    w.swingAngle = 900; // 100 before the launch angle: inside the window of a backward swing
    w.swingSpeed = -1.0f;
    w.flightFrames = 10;
    EXPECT_TRUE(SwingBarInWindow(&w));
    w.flightFrames = -1;
    EXPECT_FALSE(SwingBarInWindow(&w));
}

// The bar's guide in the release window draws only with its own texture list, as the city bar's
// streak does.
TEST(Stage14Draws, TheBarsGuideWithoutItsTextureListIsNotDrawn) {
    LateListCreate(8);
    const ListDraws draws = DrawsWithAndWithoutList("texlist_stg14_ironbar_guide", [] {
        ASSERT_NE(GetDataExport("mesh_stg14_ironbar_guide"), nullptr);
        SwingBarInWindowTask bar;
        ASSERT_TRUE(SwingBarInWindow(&bar.bar));
        stg14::IronBarDraw(&bar.task);
    });
    EXPECT_GT(draws.whole, 0u);
    EXPECT_EQ(draws.lacking, 0u);
    LateListRelease();
}

} // namespace
