// Stage 3, the jungle run, through the program's own path (direct start, game-mode machine,
// stage frame loop): its set-up, the updraft and the lifts, the vines; and the floating lights'
// point helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/input.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmesh.h"
#include "src/OBJECT/ef_spark.h"
#include "src/particlecore.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/OBJECT/o_ring.h"
#include "src/adx.h"
#include "src/main_gc.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/menu/frontend.h"
#include "src/playersub.h"
#include "src/Camera/camera.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/player_hooks.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_gf_tarvojump.h"
#include "src/stg03_Jungle/o_karamituta.h"
#include "src/stg03_Jungle/o_rollingtuta.h"
#include "src/stg03_Jungle/o_rollingtuta_tate.h"
#include "src/stg03_Jungle/o_gake.h"
#include "src/stg03_Jungle/o_gf_dragonf.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/stg03_Jungle/o_gf_kazani.h"
#include "src/stg06_mountain/o_kazani.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg03_Jungle/o_wind.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/Kzutil/kztexture.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/vibration.h"
#include "tests/support/made_block.h"
#include "tests/support/game_scenario.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/task_find.h"
#include "tests/support/texture_archive.h"
#include "tests/support/made_block.h"

namespace {

class Stage3 : public GameScenario {
  protected:
    void Play(std::vector<StageFixtureSetObject> objects) {
        stage.stage = 3;
        stage.objectList = &Stage3Objects;
        stage.setObjects = std::move(objects);
        Start();
        DirectStart = {3, 0, 0, 1};
        ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
                        }),
                  0);
    }
    void Leave() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    static Task* Placed(const char* name, s32 nth = 0) {
        for (s32 i = 0; i < SetStatusCount; i++) {
            const SetFileEntry* e = SetStatusTbl[i].entry;
            if (!e) continue;
            const u16 type = e->id & 0x7FFF;
            if (type < Stage3Objects.count && std::strcmp(Stage3Objects.entries[type].name, name) == 0 && nth-- == 0)
                return SetStatusTask(i);
        }
        return nullptr;
    }
    // The request player 1's pad runs: a given length (plus the frame it starts), its duration
    // and strength.
    static void ExpectVibration(s32 length, s32 duration, s32 strength) {
        const VibRecord* vib = SlotAs<VibRecord*>(VibTasks[0]->work16->word[VIB_WORK_RECORD]);
        ASSERT_NE(vib, nullptr);
        EXPECT_EQ(vib->mode, VIB_MODE_LENGTH);
        EXPECT_EQ(vib->length, length + 1);
        EXPECT_EQ(vib->duration, duration);
        EXPECT_EQ(vib->strength, strength);
    }
    // Player 0 put at a point, standing still.
    static void Hold(KZS_VECTOR at) {
        PlayerSetPosition(0, at.x, at.y, at.z);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    }
};

TEST_F(Stage3, InitSetsTheJungleUpAndTheFreeTakesItDown) {
    Play({});
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG03   ", 8), 0);
    ASSERT_NE(MusicStatePtr, nullptr);
    ASSERT_NE(MusicStatePtr->fileName, nullptr);
    EXPECT_STREQ(MusicStatePtr->fileName, "g_fores.adx");
    EXPECT_EQ(TaskCountByName("HosiExec"), 1); // one per player
    EXPECT_EQ(TaskCountByName("BgExec"), 1);
    EXPECT_EQ(TaskCountByName("FogtaskManExec"), 1);
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr);
    ASSERT_NE(Stage3HosiTask[0], nullptr);
    EXPECT_EQ(HosiWorkOf(Stage3HosiTask[0])->groupSize, 180);
    // The vine poses and the thrown jump's phases are the data module's motions by name.
    for (s32 slot : {185, 186, 187, 188, 189, 194, 195, 196, 197, 198, 86}) {
        char name[32];
        std::snprintf(name, sizeof(name), "motion_stg03_player%03d", (int)slot);
        ASSERT_NE(GetDataExport(name), nullptr) << name;
        EXPECT_EQ(PlayerMotionTbl[slot].motion, GetDataExport(name)) << slot;
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, 62) << slot;
    }
    EXPECT_EQ(PlayerDamageHook, RingScatter);
    // The lights stay in their ball of 250 about the focus.
    Until(30, [] { return false; });
    const HosiWork* w = HosiWorkOf(Stage3HosiTask[0]);
    for (s32 i = 0; i < HOSI_GROUPS * w->groupSize; i++) {
        const KZS_VECTOR& p = w->points[i];
        ASSERT_LE(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), HOSI_RADIUS + 1e-3f) << i;
    }
    Leave();
    EXPECT_EQ(Stage3HosiTask[0], nullptr);
    EXPECT_EQ(PlayerMotionTbl[185].motion, nullptr);
    EXPECT_EQ(PlayerDamageHook, nullptr);
}

// A step of the lights: the points of group i move by the rise |wave(t)| (t = frame + 160 i)
// turned by the matrix rotated about X by 2a, then about Z by a (a = 112 t), its height
// |0.3 y| plus 0.03 i, plus the focus shift with its 0.05 of lift.
TEST_F(Stage3, LightsSwayByTheTurnedRise) {
    Play({});
    Task* task = Stage3HosiTask[0];
    ASSERT_NE(task, nullptr);
    HosiWork* w = HosiWorkOf(task);
    ASSERT_EQ(TimeStopMask, 0);
    GameFrameCount = 73; // a near an eighth turn: the order of the two turns shows
    ScreenFocusPoint(&task->data1->pos, 0);
    for (s32 g : {0, 3})
        w->points[g * w->groupSize] = {0.0f, 0.0f, 0.0f};
    HosiExec(task);
    for (s32 g : {0, 3}) {
        SCOPED_TRACE(g);
        const s32 t = 73 + 160 * g;
        const KZS_ANGLE a = t * 112;
        const f32 up = std::fabs(kzSin((t & 0xFFFF) * 368) * 0.15f + kzSin((t & 0xFFFF) * 176) * 0.1f +
                                 kzSin((t & 0xFFFF) * 21) * 0.25f);
        const KZS_VECTOR v = {-up * kzSin(a), up * kzCos(2 * a) * kzCos(a), up * kzSin(2 * a) * kzCos(a)};
        const KZS_VECTOR& p = w->points[g * w->groupSize];
        EXPECT_NEAR(p.x, v.x, 1e-4f);
        EXPECT_NEAR(p.y, std::fabs(v.y * 0.3f) + 0.05f + 0.03f * (f32)g, 1e-4f);
        EXPECT_NEAR(p.z, v.z, 1e-4f);
    }
}

// The lights draw on their player's screen only; afterwards the blend fields of the texture
// attribute word hold 0x94000000 again, whatever they held before, the rest of the word kept.
TEST_F(Stage3, LightsDrawOnTheirOwnScreenAndRestoreTheBlendFields) {
    Play({});
    ASSERT_NE(Stage3HosiTask[0], nullptr);
    ASSERT_NE(kzCurrentTexState, nullptr);
    Task* lights = Stage3HosiTask[0];
    ASSERT_EQ(lights->disp2, static_cast<TaskRoutine>(HosiDisplay));
    const u32 kept = kzCurrentTexState->attribute;
    const s32 keptScreen = CameraCurScreen;
    struct Case {
        s32 screen;
        u32 before, after;
    } cases[] = {
        {0, 0x18000123u, 0x94000123u}, // destination bits set before: the usual blend after
        {0, 0xFC00ABCDu, 0x9400ABCDu},
        {1, 0x18000123u, 0x18000123u}, // another player's screen: nothing touched
    };
    for (const Case& c : cases) {
        CameraCurScreen = c.screen;
        kzCurrentTexState->attribute = c.before;
        lights->disp2(lights);
        EXPECT_EQ(kzCurrentTexState->attribute, c.after) << c.screen << " " << std::hex << c.before;
    }
    CameraCurScreen = keptScreen;
    kzCurrentTexState->attribute = kept;
    Leave();
}

// A lift whose rise is not a number or infinite (a damaged SET value) stays at its place and hands
// its riders moves that are numbers: its land went to no place, and the move it handed a rider
// (which a jump off it takes for its push) was no number.
TEST_F(Stage3, ALiftWithADamagedRiseStaysAtItsPlace) {
    const f32 rises[] = {std::nanf(""), INFINITY, -INFINITY};
    std::vector<StageFixtureSetObject> objects;
    for (s32 i = 0; i < 3; i++)
        objects.push_back({0, {0, 0, 256}, {-200.0f + 200.0f * (f32)i, -20.0f, 250.0f}, {30.0f, 0.0f, rises[i]}, "SHOUKOU "});
    Play(objects);
    for (s32 f = 0; f < 8; f++) Frame();
    for (s32 i = 0; i < 3; i++) {
        Task* lift = Placed("SHOUKOU ", i);
        ASSERT_NE(lift, nullptr) << i;
        ASSERT_EQ(lift->exec, static_cast<TaskRoutine>(ShoukouLiftExec)) << i;
        EXPECT_EQ(ShoukouLiftHeight(lift), 0.0f) << i;
        const KZS_OBJECT* node = SlotAs<KZS_OBJECT*>(lift->work64);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_FLOAT_EQ(node->pos[1], -20.0f) << i;
        const auto* carry = reinterpret_cast<const PlayerCarryRecord*>(lift->work56);
        ASSERT_NE(carry, nullptr) << i;
        for (s32 e = 0; e < 2; e++) EXPECT_EQ(carry[e].move.y, 0.0f) << i << " " << e;
    }
    Leave();
}

// An updraft whose SET sizes are infinite or no number (damaged values) is an area of no size: a
// player 600 away is not pushed, where an infinite column or box took in the stage around it.
TEST_F(Stage3, AnUpdraftOfDamagedSizesPushesNoOneAway) {
    const f32 inf = INFINITY;
    Play({{0, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {inf, 0.0f, inf}, "WIND"},
          {0, {0, 0, 0}, {0.0f, -20.0f, -60.0f}, {inf, inf, inf}, "WIND2"},
          {0, {0, 0, 0}, {0.0f, -20.0f, 0.0f}, {std::nanf(""), inf, -inf}, "WIND2"}});
    for (int i = 0; i < 2; i++) {
        Hold({600.0f, -20.0f, 0.0f});
        Frame();
    }
    const struct {
        const char* name;
        s32 nth;
    } placed[] = {{"WIND", 0}, {"WIND2", 0}, {"WIND2", 1}};
    for (const auto& p : placed) {
        Task* wind = Placed(p.name, p.nth);
        ASSERT_NE(wind, nullptr) << p.name << p.nth;
        ASSERT_EQ(wind->exec, static_cast<TaskRoutine>(WindExec)) << p.name << p.nth;
        EXPECT_EQ(wind->data1->timer, 0) << p.name << p.nth;
        EXPECT_EQ(wind->data1->scale.x, 0.0f) << p.name << p.nth;
        EXPECT_EQ(wind->data1->scale.z, 0.0f) << p.name << p.nth;
    }
    Leave();
}

// A lift whose height scale is not a number or infinite (a damaged SET value) keeps its land at
// the plain height scale of 1: its land node was scaled by no number (no shape a rider could stand
// on) and the lift was drawn at no size.
TEST_F(Stage3, ALiftWithADamagedHeightScaleKeepsItsPlainShape) {
    const f32 scales[] = {std::nanf(""), INFINITY, -INFINITY};
    std::vector<StageFixtureSetObject> objects;
    for (s32 i = 0; i < 3; i++)
        objects.push_back({0, {0, 0, 256}, {-200.0f + 200.0f * (f32)i, -20.0f, 250.0f}, {30.0f, scales[i], 10.0f}, "SHOUKOU "});
    Play(objects);
    Frame();
    for (s32 i = 0; i < 3; i++) {
        Task* lift = Placed("SHOUKOU ", i);
        ASSERT_NE(lift, nullptr) << i;
        ASSERT_EQ(lift->exec, static_cast<TaskRoutine>(ShoukouLiftExec)) << i;
        const KZS_OBJECT* node = SlotAs<KZS_OBJECT*>(lift->work64);
        ASSERT_NE(node, nullptr) << i;
        EXPECT_FLOAT_EQ(node->scale[1], 1.0f) << i;
        EXPECT_FLOAT_EQ(lift->data1->scale.y, 0.0f) << i;
    }
    Leave();
}

// The scenario: player 0 in the updraft, then out of it; then on the lift for 300 frames, and an
// identical lift far off spawned later at the same phase.
TEST_F(Stage3, UpdraftPushesNineFramesAndTheLiftCarriesItsRiderUpAndDown) {
    Play({{0, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {50.0f, 0.0f, 50.0f}, "WIND"},
          {0, {0, 0, 256}, {0.0f, -20.0f, 250.0f}, {30.0f, 0.0f, 80.0f}, "SHOUKOU "},
          {0, {0, 0, 256}, {4000.0f, -20.0f, 250.0f}, {30.0f, 0.0f, 80.0f}, "SHOUKOU "},
          {0, {0, 0, 256}, {4000.0f, -20.0f, 1300.0f}, {30.0f, 0.0f, 80.0f}, "SHOUKOU "}});
    Task* wind = Placed("WIND");
    ASSERT_NE(wind, nullptr);
    ASSERT_EQ(wind->exec, static_cast<TaskRoutine>(WindExec));

    // Inside for three frames: one vibration request (its counter is never reset), pushes.
    Hold({0.0f, -20.0f, 60.0f});
    Frame();
    EXPECT_EQ(wind->data1->timer, WIND_PUSH_FRAMES - 1);
    ASSERT_NE(VibTasks[0], nullptr);
    const u32 counter = VibTasks[0]->work16->word[VIB_WORK_COUNTER];
    ExpectVibration(1, 38, 2); // a one-frame buzz (a 38-frame duration is only kept)
    Hold({0.0f, -20.0f, 60.0f});
    Frame();
    Hold({0.0f, -20.0f, 60.0f});
    Frame();
    EXPECT_EQ(wind->data1->timer, WIND_PUSH_FRAMES - 1);
    if (VibTasks[0]) {
        EXPECT_GT(VibTasks[0]->work16->word[VIB_WORK_COUNTER], counter);
    }
    // Out of it: eight more pushed frames, then none.
    s32 pushed = 0;
    for (int i = 0; i < 12; i++) {
        Hold({300.0f, -20.0f, -300.0f});
        const s16 before = wind->data1->timer;
        Frame();
        if (before != 0) pushed++;
    }
    EXPECT_EQ(pushed, WIND_PUSH_FRAMES - 1);
    EXPECT_EQ(wind->data1->timer, 0);

    // On the lift: 300 frames, y follows it, x and z stay.
    Task* lift = Placed("SHOUKOU ");
    ASSERT_NE(lift, nullptr);
    ASSERT_EQ(lift->exec, static_cast<TaskRoutine>(ShoukouLiftExec));
    const f32 top = -20.0f + ShoukouLiftHeight(lift);
    PlayerSetPosition(0, 0.0f, top + 2.0f, 250.0f);
    PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    ASSERT_GE(Until(60, [&] { return std::fabs(PlayerData1Tbl[0]->pos.y - (-20.0f + ShoukouLiftHeight(lift))) < 0.1f; }), 0);
    f32 low = 1e9f, high = -1e9f;
    for (int i = 0; i < 320; i++) { // 300 frames and more: a whole cycle
        Frame();
        const f32 h = ShoukouLiftHeight(lift);
        low = std::fmin(low, h);
        high = std::fmax(high, h);
        const TaskData1* p = PlayerData1Tbl[0];
        ASSERT_NEAR(p->pos.x, 0.0f, 0.5f) << i;
        ASSERT_NEAR(p->pos.z, 250.0f, 0.5f) << i;
        ASSERT_NEAR(p->pos.y, -20.0f + h, 0.1f) << i;
    }
    EXPECT_NEAR(low, 0.0f, 0.05f);
    EXPECT_NEAR(high, 80.0f, 0.05f);
    EXPECT_EQ(lift->work56 ? reinterpret_cast<PlayerCarryRecord*>(lift->work56)[0].move.x : 0.0f, 0.0f);

    // Two identical lifts far off, spawned in play 20 frames apart, move in step.
    auto liftNear = [](f32 z) -> Task* {
        for (int n = 0; n < 3; n++) {
            Task* t = Placed("SHOUKOU ", n);
            if (t && t->data1 && t->data1->pos.x > 1000.0f && t->data1->pos.z == z) return t;
        }
        return nullptr;
    };
    Hold({4000.0f, 200.0f, 250.0f});
    ASSERT_GE(Until(10, [&] { return liftNear(250.0f) != nullptr; }), 0);
    for (int i = 0; i < 20; i++) {
        Hold({4000.0f, 200.0f, 250.0f});
        Frame();
    }
    EXPECT_EQ(liftNear(1300.0f), nullptr);
    Hold({4000.0f, 200.0f, 800.0f});
    ASSERT_GE(Until(10, [&] { return liftNear(1300.0f) != nullptr; }), 0);
    Task* first = liftNear(250.0f);
    Task* second = liftNear(1300.0f);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 60; i++) {
        Hold({4000.0f, 200.0f, 800.0f});
        Frame();
        ASSERT_NEAR(ShoukouLiftHeight(first), ShoukouLiftHeight(second), 1e-3f) << i;
    }
    Leave();
}

TEST(Stage3Points, RandomPointInBallStaysWithinAndZeroGivesTheOrigin) {
    for (f32 r : {0.0f, 1.0f, 250.0f}) {
        for (int i = 0; i < 200; i++) {
            KZS_VECTOR p = {9, 9, 9};
            RandomPointInBall(&p, r);
            ASSERT_LE(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), r) << r;
        }
    }
    KZS_VECTOR o = {9, 9, 9};
    RandomPointInBall(&o, 0.0f);
    EXPECT_EQ(o.x, 0.0f);
    EXPECT_EQ(o.y, 0.0f);
    EXPECT_EQ(o.z, 0.0f);
}

// The inside tests: the column has no lower limit, the box has one; both turn with rotation y.
TEST(Stage3Wind, ColumnIsOpenBelowAndTheBoxIsClosed) {
    TaskData1 column{};
    column.pos = {100.0f, 0.0f, 0.0f};
    column.scale = {50.0f, 30.0f, 10.0f};
    TaskData1 box = column;
    box.index = 1;
    struct Case {
        KZS_VECTOR p;
        bool column, box;
    };
    const Case cases[] = {
        {{100, 0, 0}, true, true},       {{100, -5000, 0}, true, false}, {{100, 19, 0}, true, true},
        {{100, 21, 0}, false, true},     {{100, 31, 0}, false, false},   {{149, 0, 9}, true, true},
        {{100, 0, 11}, false, false},    {{151, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindInside(&column, c.p), c.column) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(WindInside(&box, c.p), c.box) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    // Turned a quarter: the long side now lies along z.
    column.ang[1] = 0x4000;
    EXPECT_TRUE(WindInside(&column, {100, 0, 45}));
    EXPECT_FALSE(WindInside(&column, {145, 0, 0}));
}

TEST(Stage3Props, VariantsFromParametersAreReduced) {
    struct Case {
        f32 p1;
        s32 jo, jp;
    };
    const Case cases[] = {{5.0f, 2, 5}, {1.9f, 1, 1}, {20.0f, 2, 2}, {-1.0f, 2, 17}, {-18.0f, 2, 0}, {0.0f, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(JoVariant(c.p1), c.jo) << c.p1;
        EXPECT_EQ(JpVariant(c.p1), c.jp) << c.p1;
    }
}

// JO stands as dynamic land with its variant; JP borrows its model and is released without
// freeing it; a player in the low area of the map lowers that screen's sky.
TEST_F(Stage3, RocksStandPlantsBorrowAndTheSkyDropsInTheLowArea) {
    Play({{0, {0, 0, 0}, {80.0f, -20.0f, 100.0f}, {5.0f, 0.0f, 0.0f}, "JO "},
          {0, {0, 0, 0}, {-80.0f, -20.0f, 100.0f}, {20.0f, 0.0f, 0.0f}, "JP "},
          {0, {255, 0, 0}, {0.0f, 40.0f, 100.0f}, {100.0f, 30.0f, 100.0f}, "KAZANI"},
          {0, {0, 0x4000, 0}, {0.0f, -20.0f, 160.0f}, {1.0f, 0.0f, 0.0f}, "SAKU"},
          {0, {0, 0, 0}, {40.0f, -20.0f, 160.0f}, {1.0f, 1.0f, 1.0f}, "YAJI"},
          {0, {0, 0, 0}, {-40.0f, -20.0f, 160.0f}, {0, 0, 0}, "TEST"}});
    Hold({0.0f, -20.0f, 100.0f});
    ASSERT_GE(Until(5, [] { return Placed("JO ") && Placed("JP "); }), 0);
    ASSERT_GE(Until(5, [] { return Placed("KAZANI") && Placed("KAZANI")->exec == SwarmExec; }), 0);
    const SwarmWork* swarm = SwarmWorkOf(Placed("KAZANI"));
    EXPECT_EQ(swarm->count, 256);
    // Its own body display (the dragonfly's model and texture list), not stage 6's swarm display.
    EXPECT_EQ(Placed("KAZANI")->disp, static_cast<TaskRoutine>(DragonflySwarmBodyDisplay));
    EXPECT_EQ(Placed("KAZANI")->disp2, static_cast<TaskRoutine>(DragonflySwarmWingDisplay));
    // The wing pass makes the dragonfly's list current (the bodies go through the late list).
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    kzInitMatrixStack();
    DragonflySwarmWingDisplay(Placed("KAZANI"));
    EXPECT_EQ(kzCurrentTexState->texList, DragonflyTexList());
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    // A member that comes within 70 of its target takes a new one at once.
    for (int f = 0; f < 20; f++) {
        std::vector<KZS_VECTOR> targets(256);
        for (s32 i = 0; i < swarm->count; i++)
            targets[i] = swarm->members[i].target;
        Frame();
        for (s32 i = 0; i < swarm->count; i++) {
            const SwarmMember& m = swarm->members[i];
            const KZS_VECTOR& t = targets[i];
            const f32 dx = t.x - m.pos.x, dy = t.y - m.pos.y, dz = t.z - m.pos.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < 70.0f - 1e-3f) {
                ASSERT_FALSE(m.target.x == t.x && m.target.y == t.y && m.target.z == t.z) << f << " " << i;
            }
        }
    }
    // The fence's box grows with its parameters and turns with it; the sign draws at double size.
    ASSERT_GE(Until(5, [] { return Placed("SAKU") && Placed("YAJI") && Placed("TEST"); }), 0);
    EXPECT_EQ(Placed("TEST")->data1->colli, nullptr);
    const ColliInfo* fence = Placed("SAKU")->data1->colli;
    ASSERT_NE(fence, nullptr);
    EXPECT_FLOAT_EQ(fence->shapes[0].a, 50.0f);
    EXPECT_FLOAT_EQ(fence->shapes[0].b, 6.0f);
    EXPECT_EQ(fence->shapes[0].angle[1], 0x4000);
    EXPECT_FLOAT_EQ(YajiRadiusScale(Placed("YAJI")->data1), 2.0f);
    Task* jo = Placed("JO ");
    EXPECT_EQ(jo->data1->byte3, 2);
    EXPECT_NE(jo->work64, nullptr); // its land slot
    Task* jp = Placed("JP ");
    ASSERT_NE(jp, nullptr);
    EXPECT_NE(jp->work64, nullptr);
    TaskRelease(jp);
    Frame();

    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(CameraViewPtr[0], nullptr);
    EXPECT_EQ(bg->data1->action & 1, 0);
    CameraViewPtr[0]->pos = {5000.0f, 100.0f, 5000.0f};
    Stage3BgExec(bg);
    EXPECT_EQ(bg->data1->action & 1, 1);
    CameraViewPtr[0]->pos = {5000.0f, 100.0f, 4900.0f};
    Stage3BgExec(bg);
    EXPECT_EQ(bg->data1->action & 1, 0);
    // West of x 4420 the sky drops where the screen's visibility mask has bit 0x400.
    const s32 keptMask = LandScreenMask[0];
    struct MaskCase {
        s32 mask;
        f32 z;
        s32 low;
    };
    for (const MaskCase& c : {MaskCase{0x400, 5000.0f, 1}, MaskCase{0x3FF, 5000.0f, 0}, MaskCase{0, 5000.0f, 0},
                              MaskCase{0x400, 4900.0f, 0}}) {
        LandScreenMask[0] = c.mask;
        CameraViewPtr[0]->pos = {0.0f, 100.0f, c.z};
        Stage3BgExec(bg);
        EXPECT_EQ(bg->data1->action & 1, c.low) << std::hex << c.mask << " " << c.z;
    }
    LandScreenMask[0] = keptMask;
    Leave();
}

TEST_F(Stage3, TwoPlayerMusicStartsAtStepOneFrame118) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    stage.stage = 3;
    stage.objectList = &Stage3Objects;
    stage.setObjects = {};
    Start();
    DirectStart = {3, 0, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16 && PlayerData1Tbl[1]; }), 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    EXPECT_EQ(TaskCountByName("HosiExec"), 2);
    EXPECT_EQ(HosiWorkOf(Stage3HosiTask[1])->groupSize, 100);
    auto music = [] { return MusicStatePtr && MusicStatePtr->fileName ? std::string(MusicStatePtr->fileName) : ""; };
    ASSERT_GE(Until(400, [&] { return music() == "g_fores.adx"; }), 0);
    EXPECT_EQ(PoseStart2PState, 1);
    EXPECT_GE(PoseStart2PCounter, 118);
    EXPECT_LE(PoseStart2PCounter, 119);
    TwoPlayerMode = 0;
}

// The cliff's trigger radius is a SET number: an infinite one no longer sets it off while player 1
// stands 3000 away (the radius of 600 of the test below would not either).
TEST_F(Stage3, ACliffOfAnInfiniteRadiusWaitsForANearPlayer) {
    Play({{0, {0, 0, 0}, {10000.0f, -20.0f, 0.0f}, {INFINITY, 0.0f, 0.0f}, "GAKE "}});
    Task* cliff = nullptr;
    ASSERT_GE(Until(10,
                    [&] {
                        Hold({10000.0f, 480.0f, 3000.0f});
                        return (cliff = Placed("GAKE ")) != nullptr;
                    }),
              0);
    for (int i = 0; i < 3; i++) {
        Hold({10000.0f, 480.0f, 3000.0f});
        Frame();
    }
    EXPECT_EQ(cliff->data1->action, 0);
}

// The cliff in mission 4: triggered by a player in its sphere, its first piece shakes 90 frames
// and then falls at up to 1.75 a frame; rumble reaches a player only for 9900 < x < 10790.
TEST_F(Stage3, CliffFallsOnTheMissionScheduleAndRumblesOnlyNearby) {
    Play({{0, {0, 0, 0}, {10000.0f, -20.0f, 0.0f}, {600.0f, 0.0f, 0.0f}, "GAKE "}});
    Mission = 4;
    Task* cliff = nullptr;
    ASSERT_GE(Until(10,
                    [&] {
                        Hold({10000.0f, 480.0f, 3000.0f}); // outside the trigger sphere
                        return (cliff = Placed("GAKE ")) != nullptr;
                    }),
              0);
    Until(3, [] { return false; });
    EXPECT_EQ(cliff->data1->action, 0);
    ASSERT_EQ(GakeScheduleOf(cliff), 1);
    GakeWork* w = GakeWorkOf(cliff);
    ASSERT_NE(w, nullptr);
    // In the sphere: triggered; the rumble comes within 13 frames.
    for (int i = 0; i < 14; i++) {
        Hold({10000.0f, 480.0f, 0.0f});
        Frame();
    }
    EXPECT_EQ(cliff->data1->action, 1);
    ASSERT_NE(VibTasks[0], nullptr);
    ExpectVibration(1, 15, 2); // strength 1 is raised to 2
    // At x 10790 (not strictly inside) no new request: the counter only grows.
    const u32 counter = VibTasks[0]->work16->word[VIB_WORK_COUNTER];
    for (int i = 0; i < 30; i++) {
        Hold({10790.0f, 480.0f, 0.0f});
        Frame();
    }
    if (VibTasks[0]) {
        EXPECT_GT(VibTasks[0]->work16->word[VIB_WORK_COUNTER], counter);
    }
    // Piece 0: shaking for 90 frames, then falling no faster than 1.75.
    f32 fastest = 0.0f;
    for (int i = 0; i < 420; i++) { // the speed grows by 0.003 x 1.75 a frame
        Hold({10790.0f, 480.0f, 0.0f});
        Frame();
        fastest = std::fmin(fastest, w->pieces[0].speed);
    }
    EXPECT_NEAR(fastest, -1.75f, 1e-4f);
    EXPECT_LT(w->pieces[0].drop, -300.0f);
    EXPECT_EQ(w->pieces[5].frame + 176, w->pieces[0].frame); // its start frame in schedule B
    // A time stop begun after the trigger: the clock and the falling piece stand, nothing carried.
    Task* piece0 = nullptr;
    for (Task* c = cliff->child; c && !piece0; c = c->next == cliff->child ? nullptr : c->next)
        if (c->data1 && c->data1->byte3 == 0) piece0 = c;
    ASSERT_NE(piece0, nullptr);
    ASSERT_NE(piece0->work56, nullptr);
    const u16 timer = (u16)cliff->data1->timer;
    const GakePiece kept = w->pieces[0];
    TimeStopMask = 2;
    for (int i = 0; i < 5; i++) {
        Hold({10790.0f, 480.0f, 0.0f});
        Frame();
    }
    EXPECT_EQ((u16)cliff->data1->timer, timer);
    EXPECT_EQ(w->pieces[0].frame, kept.frame);
    EXPECT_EQ(w->pieces[0].drop, kept.drop);
    EXPECT_EQ(reinterpret_cast<PlayerCarryRecord*>(piece0->work56)[0].move.y, 0.0f);
    TimeStopMask = 0;
    Hold({10790.0f, 480.0f, 0.0f});
    Frame();
    EXPECT_LT(w->pieces[0].drop, kept.drop);
    Mission = 0;
    Leave();
}

// The dust along a falling piece's top edge comes from the positions of its display model that
// lie within the model's image: a vertex count past the data raises no dust from beyond it.
TEST_F(Stage3, CliffEdgeDustReadsOnlyThePositionsInItsImage) {
    Play({{0, {0, 0, 0}, {10000.0f, -20.0f, 0.0f}, {600.0f, 0.0f, 0.0f}, "GAKE "}});
    auto* tree = static_cast<KZS_OBJECT*>(GetDataExport("meshobject_stg03_gake0"));
    ASSERT_NE(tree, nullptr);
    // Eight edge vertices at model height 600, x = 0 .. 7; only the first four in the image.
    std::vector<f32> positions;
    for (s32 k = 0; k < 8; k++)
        positions.insert(positions.end(), {(f32)k, 600.0f, 0.0f});
    KZS_MESH_ATTR attr{};
    attr.kind = 1;
    attr.format = 65;
    attr.elementSize = 12;
    attr.elementCount = 8;
    attr.data = positions.data();
    KZS_MESH_MODEL model{};
    model.vertexAttribs = &attr;
    ASSERT_EQ(ConvertImageRegister(positions.data(), 4 * 12), 1);
    void* kept = tree->model;
    tree->model = &model;
    // Lent to the module's tree: the model and its attribute record are blocks of the test's own.
    const MadeBlock lent(&model, sizeof model), lentAttr(&attr, sizeof attr);
    Task* cliff = nullptr;
    ASSERT_GE(Until(10,
                    [&] {
                        Hold({10000.0f, 480.0f, 3000.0f});
                        return (cliff = Placed("GAKE ")) != nullptr;
                    }),
              0);
    GakeWork* w = GakeWorkOf(cliff);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(20,
                    [&] {
                        Hold({10000.0f, 480.0f, 0.0f});
                        return w->pieces[0].frame == 1;
                    }),
              0);
    tree->model = kept;
    ConvertRegionRelease(positions.data());
    // The start's cloud: one dust particle at each edge vertex read, 590 above the piece's node.
    const f32 edge = w->nodes[0].pos[1] + 590.0f;
    s32 read = 0, beyond = 0;
    for (const Particle* p = DustKind.first; p; p = p->next) {
        if (std::fabs(p->pos.y - edge) > 0.5f || std::fabs(p->pos.z) > 0.5f) continue;
        const f32 k = p->pos.x - 10000.0f;
        if (k > -0.5f && k < 3.5f) read++;
        if (k > 3.5f && k < 7.5f) beyond++;
    }
    EXPECT_EQ(read, 4);
    EXPECT_EQ(beyond, 0);
    Leave();
}

// The dragonfly flies its loop and stands in a time stop; the fruit is a holdable object; the
// floating lights keep their points when the focus jumps more than 100.
TEST_F(Stage3, DragonflyFliesFruitIsHeldAndLightsSurviveAJump) {
    Play({{0, {0, 0, 0}, {0.0f, 20.0f, 120.0f}, {40.0f, 80.0f, 2.0f}, "DFLY"},
          {0, {0, 0, 0}, {30.0f, -20.0f, 60.0f}, {0, 0, 0}, "PIC"}});
    Hold({0.0f, -20.0f, 60.0f});
    ASSERT_GE(Until(5, [] { return Placed("DFLY") && Placed("PIC"); }), 0);
    Task* fly = Placed("DFLY");
    ASSERT_EQ(fly->exec, static_cast<TaskRoutine>(DragonflyExec));
    EXPECT_NE(Placed("PIC")->exec, nullptr);
    EXPECT_NE(Placed("PIC")->data1->colli, nullptr);
    f32 far = 0.0f;
    for (int i = 0; i < 200; i++) {
        Hold({0.0f, -20.0f, 60.0f});
        Frame();
        const f32 dx = fly->data1->pos.x, dz = fly->data1->pos.z - 120.0f;
        far = std::fmax(far, std::sqrt(dx * dx + dz * dz));
        ASSERT_LE(std::sqrt(dx * dx + dz * dz), 80.0f + 40.0f + 1e-3f) << i;
    }
    EXPECT_GT(far, 60.0f);
    TimeStopMask = 1;
    const KZS_VECTOR at = fly->data1->pos;
    Until(5, [] { return false; });
    EXPECT_EQ(fly->data1->pos.x, at.x);
    EXPECT_EQ(fly->data1->pos.z, at.z);
    TimeStopMask = 0;

    // A jump of the focus: the points stay as they were relative to it.
    const HosiWork* w = HosiWorkOf(Stage3HosiTask[0]);
    ASSERT_NE(w, nullptr);
    const KZS_VECTOR before = w->points[7];
    PlayerSetPosition(0, 2000.0f, -20.0f, 2000.0f);
    Stage3HosiTask[0]->exec(Stage3HosiTask[0]);
    EXPECT_EQ(w->points[7].x, before.x);
    EXPECT_EQ(w->points[7].y, before.y);
    EXPECT_EQ(w->points[7].z, before.z);
    Leave();
}

// A dragonfly whose radius, reach or speed is no number reads it as 0 and keeps to its loop
// about its placement; it flew at no place (a radius) or off for good (a reach).
TEST_F(Stage3, DragonflyWithDamagedSizesKeepsToItsLoop) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const struct {
        KZS_VECTOR param;
        f32 x;
    } cases[] = {{{nan, 80.0f, 2.0f}, -60.0f}, {{40.0f, nan, 2.0f}, 0.0f}, {{inf, 80.0f, 2.0f}, 60.0f}};
    std::vector<StageFixtureSetObject> objects;
    for (const auto& c : cases)
        objects.push_back({0, {0, 0, 0}, {c.x, 20.0f, 120.0f}, {c.param.x, c.param.y, c.param.z}, "DFLY"});
    Play(objects);
    ASSERT_GE(Until(5, [] { return Placed("DFLY", 2) != nullptr; }), 0);
    for (int i = 0; i < 400; i++) {
        Hold({0.0f, -20.0f, 60.0f});
        Frame();
        for (s32 n = 0; n < 3; n++) {
            SCOPED_TRACE(n);
            const Task* fly = Placed("DFLY", n);
            ASSERT_NE(fly, nullptr) << i;
            const f32 dx = fly->data1->pos.x - cases[n].x, dz = fly->data1->pos.z - 120.0f;
            ASSERT_LE(std::sqrt(dx * dx + dz * dz), 80.0f + 40.0f) << i;
        }
    }
    Leave();
}

} // namespace

namespace {

constexpr f32 kFloor = -20.0f;
constexpr f32 kBody = 5.4f; // the hero's body shape above his feet: where the vines' ends are put

class Stage3Vines : public Stage3 {
  protected:
    void TearDown() override {
        Stage3::TearDown();
        TimeStopMask = 0;
    }
    // Player 0 at p, moving along +z at about 12 (20 before the standing player's brake), until
    // done() or frames run out.
    int RunAlongZ(KZS_VECTOR p, int frames, const std::function<bool()>& done) {
        PlayerSetPosition(0, p.x, p.y, p.z);
        return Until(frames, [&] {
            if (done()) return true;
            if (PlayerData1Tbl[0]->action != PLACT_POSE) PlayerSetVelocity(0, 0.0f, 0.0f, 20.0f);
            return false;
        });
    }
    // Player 0 held at p until the vine named is placed and ready (its hold state at wait).
    template <typename Work>
    Task* Ready(const char* name, KZS_VECTOR p, s32 wait, Work* (*of)(const Task*)) {
        Task* t = nullptr;
        Until(300, [&] {
            Hold(p);
            t = Placed(name);
            return t && of(t) && of(t)->hold >= wait && PlayerData1Tbl[0]->action == 0;
        });
        return t;
    }
};

// The bungee vine: nothing moves with no player within 4000; a rider without jump springs back
// at once from 1600 deep, one holding jump only at the ground, 2600 deep; the sprung vine throws
// its rider into the thrown jump, which lands him at the stage's landing point, and retires.
TEST_F(Stage3Vines, BungeeSpringsByTheJumpButtonAndThrowsIntoTheJump) {
    pads.input.SetPadConnected(0, true);
    // P1 1500: the resting end 1500 + 2 above the placement, 1100 below the anchor; P3 1400:
    // thrown when the end has come up to 1200 below the anchor.
    const f32 y = kFloor + kBody - 1502.0f;
    Play({{0, {0, 0, 0}, {0.0f, y, 600.0f}, {1500.0f, 0.0f, 1400.0f}, "BANGIETUTA "},
          {0, {0, 0, 0}, {3000.0f, y, 600.0f}, {1500.0f, 0.0f, 1400.0f}, "BANGIETUTA "},
          {0, {0, 0, 0}, {-3000.0f, y, 600.0f}, {1500.0f, 0.0f, std::numeric_limits<f32>::quiet_NaN()},
           "BANGIETUTA "}});
    Task* vine = Ready("BANGIETUTA ", {0.0f, kFloor, 300.0f}, BUNGEE_WAIT, BungeeWorkOf);
    ASSERT_NE(vine, nullptr);
    BungeeWork* w = BungeeWorkOf(vine);
    EXPECT_NEAR(w->tip.y, kFloor + kBody, 0.5f);
    // Its chain takes its models from the data module's chain (the writer's has one node; the
    // upper rope carries none).
    const auto* chain = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg03_vine_bungee"));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(w->nodes[0].model, chain->model);
    EXPECT_EQ(w->nodes[1].model, nullptr);
    // Far away: frozen.
    const BungeeWork before = *w;
    for (int i = 0; i < 5; i++) {
        Hold({0.0f, kFloor, 5000.0f});
        Frame();
    }
    EXPECT_EQ(w->swayX, before.swayX);
    EXPECT_EQ(w->rateZ, before.rateZ);

    ASSERT_GE(RunAlongZ({0.0f, kFloor, 540.0f}, 20, [&] { return w->hold < 0; }), 0);
    f32 deepest = 0.0f;
    for (int i = 0; i < 400 && !vine->data1->byte3; i++) {
        Frame();
        deepest = std::fmax(deepest, w->depth);
    }
    ASSERT_EQ(vine->data1->byte3, 1); // sprung at 1600, back up at 30 % of its speed
    EXPECT_GT(deepest, 1600.0f);
    EXPECT_LT(deepest, 1620.0f);
    EXPECT_LE(w->depthSpeed, -4.0f + 0.2f + 1e-3f);
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    // Thrown when the end has come up to 2600 - P3 below the anchor: the jump flies him.
    ASSERT_GE(Until(400, [] { return TaskFindByName("ObjectTarvoJump") != nullptr; }), 0);
    Frame();
    Task* jump = TaskFindByName("ObjectTarvoJump");
    ASSERT_NE(jump, nullptr);
    const TarvoJumpWork* jw = TarvoJumpWorkOf(jump);
    ASSERT_NE(jw, nullptr);
    EXPECT_GT(jw->totalFrames, 20);
    ASSERT_GE(Until(jw->totalFrames + 10, [] { return TaskFindByName("ObjectTarvoJump") == nullptr; }), 0);
    const TaskData1* p = PlayerData1Tbl[0];
    const f32 dx = p->pos.x - TarvoJumpLanding.x, dz = p->pos.z - TarvoJumpLanding.z;
    EXPECT_LT(std::sqrt(dx * dx + dz * dz), 60.0f);

    // The second vine, jump held through the drop: down to the ground before it springs.
    Task* second = nullptr;
    for (int n = 0; n < 2 && !second; n++) {
        Task* t = Placed("BANGIETUTA ", n);
        if (t && t->data1->pos.x > 1000.0f) second = t;
    }
    ASSERT_NE(second, nullptr);
    BungeeWork* w2 = BungeeWorkOf(second);
    ASSERT_GE(Until(300,
                    [&] {
                        Hold({3000.0f, kFloor, 300.0f});
                        return w2->hold >= BUNGEE_WAIT && PlayerData1Tbl[0]->action == 0;
                    }),
              0);
    ASSERT_GE(RunAlongZ({3000.0f, kFloor, 540.0f}, 20, [&] { return w2->hold < 0; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    deepest = 0.0f;
    for (int i = 0; i < 600 && !second->data1->byte3; i++) {
        Frame();
        deepest = std::fmax(deepest, w2->depth);
    }
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(second->data1->byte3, 1);
    EXPECT_FLOAT_EQ(deepest, 2600.0f);

    // The third vine's P3 is damaged and reads as none: sprung, it throws its rider at once
    // instead of holding him for good.
    ASSERT_GE(Until(600, [] { return TaskFindByName("ObjectTarvoJump") != nullptr; }), 0);
    Frame();
    const TarvoJumpWork* jw2 = TaskFindByName("ObjectTarvoJump") ? TarvoJumpWorkOf(TaskFindByName("ObjectTarvoJump")) : nullptr;
    ASSERT_NE(jw2, nullptr);
    ASSERT_GE(Until(jw2->totalFrames + 10, [] { return TaskFindByName("ObjectTarvoJump") == nullptr; }), 0)
        << jw2->totalFrames;
    Task* third = nullptr;
    for (int n = 0; n < 3 && !third; n++) {
        Task* t = Placed("BANGIETUTA ", n);
        if (t && t->data1->pos.x < -1000.0f) third = t;
    }
    ASSERT_NE(third, nullptr);
    BungeeWork* w3 = BungeeWorkOf(third);
    ASSERT_NE(w3, nullptr);
    ASSERT_GE(Until(300,
                    [&] {
                        Hold({-3000.0f, kFloor, 300.0f});
                        return w3->hold >= BUNGEE_WAIT && PlayerData1Tbl[0]->action == 0;
                    }),
              0);
    ASSERT_GE(RunAlongZ({-3000.0f, kFloor, 540.0f}, 20, [&] { return w3->hold < 0; }), 0);
    EXPECT_GE(Until(600, [] { return TaskFindByName("ObjectTarvoJump") != nullptr; }), 0);
    Leave();
}

// A vine's template takes each node of the module's chain whole but for its length and its child:
// the models (none on a bare node) and the sibling subtree the bungee's third node hangs, which
// the vine's copy keeps and draws.
TEST(Stage3VineTemplate, TheChainsSiblingSubtreeIsKeptInTheTemplateAndTheCopy) {
    KZS_OBJECT leaf{}, chain[4]{};
    static u8 models[4];
    for (int i = 0; i < 4; i++) {
        chain[i].model = &models[i];
        chain[i].child = i + 1 < 4 ? &chain[i + 1] : nullptr;
    }
    chain[2].sibling = &leaf;
    const f32 lengths[4] = {0.0f, 2440.0f, 0.0f, 10.0f};
    KZS_OBJECT nodes[4];
    VineTemplateBuild(nodes, lengths, 4, 1u << 1, chain);
    const void* wantModel[4] = {&models[0], nullptr, &models[2], &models[3]};
    const KZS_OBJECT* wantSibling[4] = {nullptr, nullptr, &leaf, nullptr};
    KZS_OBJECT* copy = VineNodesCopy(nodes, 4);
    ASSERT_NE(copy, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(nodes[i].model, wantModel[i]) << i;
        EXPECT_EQ(nodes[i].sibling, wantSibling[i]) << i;
        EXPECT_EQ(nodes[i].pos[0], lengths[i]) << i;
        EXPECT_EQ(copy[i].sibling, wantSibling[i]) << i;
        EXPECT_EQ(copy[i].child, i + 1 < 4 ? &copy[i + 1] : nullptr) << i;
    }
    VineNodesFree(&copy);
}

// Stage 3's revolving vine with P3 = 0: one turn, the speed decays, the rider is let go out of
// his hang pose without a throw and the vine stays. A time stop begun after the catch freezes the ride; a ride
// caught during one goes on.
TEST_F(Stage3Vines, RevolvingVineWithoutTurnsLetsGoWithoutAThrow) {
    Play({{0, {0, 0, 0}, {0.0f, kFloor + kBody + 41.0f, 600.0f}, {50.0f, 0.0f, 0.0f}, "ROLTUTA   "}});
    Task* vine = Ready("ROLTUTA   ", {0.0f, kFloor, 300.0f}, ROLTUTA_WAIT, RolTutaWorkOf);
    ASSERT_NE(vine, nullptr);
    RolTutaWork* w = RolTutaWorkOf(vine);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return w->hold < 0; }), 0);
    EXPECT_FLOAT_EQ(w->speed, 10.0f);
    TimeStopMask = 2; // player 1 frozen: player 0 stops time
    const f32 at = w->progress;
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(w->progress, at);
    TimeStopMask = 0;
    int frames = 0;
    while (w->hold < 0 && frames < 400) {
        Frame();
        frames++;
    }
    EXPECT_GE(w->hold, 0);
    EXPECT_FLOAT_EQ(w->progress, 360.0f);
    EXPECT_LT(w->speed, 0.1f);
    EXPECT_EQ(vine->userWord & VINE_WORD_THROWN, 0u);
    EXPECT_EQ(vine->exec, static_cast<TaskRoutine>(RolTutaExec));
    // Let go too slowly for a throw: the rider is released from his hang pose all the same
    // (nothing else would end it), and the vine is not thrown or retired.
    Frame();
    EXPECT_NE(PlayerData1Tbl[0]->action, PLACT_POSE);
    EXPECT_EQ(vine->exec, static_cast<TaskRoutine>(RolTutaExec));

    // Caught during a time stop: the ride goes on.
    ASSERT_GE(Until(60,
                    [&] {
                        Hold({0.0f, kFloor, 300.0f});
                        return w->hold >= ROLTUTA_WAIT && PlayerData1Tbl[0]->action == 0;
                    }),
              0);
    w->roll = 0;
    w->speed = 0.0f;
    Frame(); // the end back at its first place
    TimeStopMask = 2; // player 1 frozen: player 0 stops time
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 582.0f}, 10, [&] { return w->hold < 0; }), 0);
    const f32 from = w->progress;
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_GT(w->progress, from);
    TimeStopMask = 0;
    Leave();
}

// A damaged placement whose P3 is not a number rides as one of no turns: the rider is let go
// once the speed has decayed, not carried round for good.
TEST_F(Stage3Vines, RevolvingVineOfNoNumberTurnsLetsItsRiderGo) {
    Play({{0, {0, 0, 0}, {0.0f, kFloor + kBody + 41.0f, 600.0f}, {50.0f, 0.0f, std::nanf("")}, "ROLTUTA   "}});
    Task* vine = Ready("ROLTUTA   ", {0.0f, kFloor, 300.0f}, ROLTUTA_WAIT, RolTutaWorkOf);
    ASSERT_NE(vine, nullptr);
    RolTutaWork* w = RolTutaWorkOf(vine);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return w->hold < 0; }), 0);
    EXPECT_GE(Until(400, [&] { return w->hold >= 0; }), 0);
    EXPECT_FLOAT_EQ(w->progress, 360.0f);
    Leave();
}

// A revolving vine of no radius (P1 0) turns as one of radius 1: its ride ends and the rider is
// let go, where a turn of no degrees a frame held him at the vine's end for good.
TEST_F(Stage3Vines, RevolvingVineOfNoRadiusLetsItsRiderGo) {
    Play({{0, {0, 0, 0}, {0.0f, kFloor + kBody + 41.0f, 600.0f}, {0.0f, 0.0f, 0.0f}, "ROLTUTA   "}});
    Task* vine = Ready("ROLTUTA   ", {0.0f, kFloor, 300.0f}, ROLTUTA_WAIT, RolTutaWorkOf);
    ASSERT_NE(vine, nullptr);
    RolTutaWork* w = RolTutaWorkOf(vine);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return w->hold < 0; }), 0);
    const f32 speed = w->speed;
    Frame();
    EXPECT_FLOAT_EQ(w->progress, std::fmin(360.0f, speed / (2.0f * 3.14f) * 360.0f));
    EXPECT_GE(Until(400, [&] { return w->hold >= 0; }), 0);
    EXPECT_FLOAT_EQ(w->progress, 360.0f);
    Leave();
}

// The log vine with P1 = 0 winds at once and throws at its limit 0x18000 - rotation z; the
// wrapping vine with W = 0 swings up at once and throws at P3 - 3.
TEST_F(Stage3Vines, LogVineWindsAtOnceAndWrappingVineThrowsAtP3LessThree) {
    // Log: the end 8 above the placement; wrapping vine: the same, P1 (radius) 0.
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, 5.0f}, "ROLTUTAT "},
          {0, {0, 0, 0}, {3000.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, 13.0f}, "KARAMI "}});
    Task* log = Ready("ROLTUTAT ", {0.0f, kFloor, 300.0f}, LOGVINE_WAIT, LogVineWorkOf);
    ASSERT_NE(log, nullptr);
    LogVineWork* w = LogVineWorkOf(log);
    EXPECT_NEAR(w->tip.y, kFloor + kBody, 0.5f);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return w->hold < 0; }), 0);
    EXPECT_FLOAT_EQ(w->speed, 30.0f); // 2.5 x 12, capped at 30
    Frame();
    Frame();
    EXPECT_GT(w->wind, 0);
    ASSERT_GE(Until(200, [&] { return w->hold >= 0; }), 0);
    EXPECT_EQ(w->wind, 0x18000 - 0x4000);
    EXPECT_NE(log->userWord & VINE_WORD_THROWN, 0u);

    Task* wrap = Ready("KARAMI ", {3000.0f, kFloor, 300.0f}, LOGVINE_WAIT, KaramiWorkOf);
    ASSERT_NE(wrap, nullptr);
    KaramiWork* k = KaramiWorkOf(wrap);
    ASSERT_GE(RunAlongZ({3000.0f, kFloor, 530.0f}, 30, [&] { return k->hold < 0; }), 0);
    ASSERT_GE(Until(100, [&] { return k->hold >= 0; }), 0);
    EXPECT_EQ(k->roll, 0x4000);
    EXPECT_EQ(k->wrap, 0);
    const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 10.0f, 0.01f);
    Leave();
}

// A throw bonus (P3) that is not a number throws the rider as a bonus of 0 would: the log vine at
// its catch speed, the wrapping vine at 0 less three; never with a velocity that is not a number.
TEST_F(Stage3Vines, AThrowBonusThatIsNotANumberThrowsAsZero) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, nan}, "ROLTUTAT "},
          {0, {0, 0, 0}, {3000.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, nan}, "KARAMI "}});
    const struct {
        const char* name;
        f32 x;
        f32 least; // the least throw speed a bonus of 0 gives
    } cases[] = {{"ROLTUTAT ", 0.0f, 1.0f}, {"KARAMI ", 3000.0f, 2.99f}};
    for (const auto& c : cases) {
        s32* hold = nullptr;
        Task* vine = nullptr;
        if (c.x == 0.0f) {
            vine = Ready(c.name, {c.x, kFloor, 300.0f}, LOGVINE_WAIT, LogVineWorkOf);
            if (vine) hold = &LogVineWorkOf(vine)->hold;
        } else {
            vine = Ready(c.name, {c.x, kFloor, 300.0f}, LOGVINE_WAIT, KaramiWorkOf);
            if (vine) hold = &KaramiWorkOf(vine)->hold;
        }
        ASSERT_NE(hold, nullptr) << c.name;
        PlayerData1Tbl[0]->ang[0] = PlayerData1Tbl[0]->ang[1] = PlayerData1Tbl[0]->ang[2] = 0;
        ASSERT_GE(RunAlongZ({c.x, kFloor, 530.0f}, 30, [&] { return *hold < 0; }), 0) << c.name;
        ASSERT_GE(Until(200, [&] { return *hold >= 0; }), 0) << c.name;
        ASSERT_NE(vine->userWord & VINE_WORD_THROWN, 0u) << c.name;
        const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
        const f32 speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_TRUE(std::isfinite(speed)) << c.name;
        EXPECT_GE(speed, c.least) << c.name;
    }
    Leave();
}

// The log vine and the wrapping vine set up again (their action put out of its two values) keep
// their record and let their rider go: he hung on in his pose on a vine that no longer held him.
// The kept record starts as a new one: the wrapping vine went on swinging up at its catch speed
// with no one on it, and the log vine counted its sway on from the old ride.
TEST_F(Stage3Vines, LogAndWrappingVinesSetUpAgainLetTheirRiderGo) {
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, 5.0f}, "ROLTUTAT "},
          {0, {0, 0, 0}, {3000.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, 13.0f}, "KARAMI "}});
    for (const f32 x : {0.0f, 3000.0f}) {
        const bool log = x == 0.0f;
        Task* vine = log ? Ready("ROLTUTAT ", {x, kFloor, 300.0f}, LOGVINE_WAIT, LogVineWorkOf)
                         : Ready("KARAMI ", {x, kFloor, 300.0f}, LOGVINE_WAIT, KaramiWorkOf);
        ASSERT_NE(vine, nullptr) << x;
        s32* hold = log ? &LogVineWorkOf(vine)->hold : &KaramiWorkOf(vine)->hold;
        ASSERT_GE(RunAlongZ({x, kFloor, 530.0f}, 30, [&] { return *hold < 0; }), 0) << x;
        ASSERT_GE(Until(3, [] { return PlayerData1Tbl[0]->action == PLACT_POSE; }), 0) << x;
        TaskWork16* record = vine->work16;
        vine->data1->action = 2;
        Frame(); // back to 0
        Frame(); // set up again
        EXPECT_EQ(vine->data1->action, 1) << x;
        EXPECT_EQ(vine->work16, record) << x;
        EXPECT_GE(*hold, 0) << x;
        if (log) {
            EXPECT_EQ(LogVineWorkOf(vine)->frame, 0);
        } else {
            const KaramiWork* k = KaramiWorkOf(vine);
            EXPECT_TRUE(k->speed == 0.0f && k->roll == 0 && k->wrap == 0) << k->speed << " " << k->roll;
        }
        EXPECT_GE(Until(5, [] { return PlayerData1Tbl[0]->action != PLACT_POSE; }), 0) << x;
    }
    Leave();
}

// Radii and lengths that are no number or infinite read as 0: each vine hangs from the hub of its
// plain size (a hub at no place put the vine, and the rider it catches, at no place), and the
// fence keeps the shape of its plain size.
TEST_F(Stage3Vines, VinesAndFencesWithDamagedSizesKeepThePlainHub) {
    const f32 nan = std::nanf(""), inf = INFINITY;
    const f32 hang = kFloor + kBody + 41.0f, low = kFloor + kBody - 8.0f;
    Play({{0, {0, 0, 0}, {40.0f, kFloor, 300.0f}, {nan, inf, -inf}, "SAKU"},
          {0, {0, 0, 0}, {0.0f, hang, 600.0f}, {nan, inf, 0.0f}, "ROLTUTA   "},
          {0, {0, 0, 0x4000}, {3000.0f, low, 600.0f}, {inf, nan, 0.0f}, "ROLTUTAT "},
          {0, {0, 0, 0}, {6000.0f, low, 600.0f}, {nan, -inf, 0.0f}, "KARAMI "}});
    Task* roll = Ready("ROLTUTA   ", {0.0f, kFloor, 300.0f}, ROLTUTA_WAIT, RolTutaWorkOf);
    ASSERT_NE(roll, nullptr);
    const KZS_VECTOR a = RolTutaWorkOf(roll)->hub;
    EXPECT_TRUE(a.x == 0.0f && a.y == hang + 100.0f && a.z == 600.0f) << a.x << " " << a.y << " " << a.z;
    Hold({0.0f, kFloor, 300.0f});
    ASSERT_GE(Until(5, [] { return Placed("SAKU") != nullptr; }), 0);
    Task* fence = Placed("SAKU");
    ASSERT_TRUE(fence && fence->data1->colli);
    const ColliShape& s = fence->data1->colli->shapes[0];
    EXPECT_TRUE(s.a == 25.0f && s.b == 6.0f && s.c == 1.5f && s.centre.y == 5.0f)
        << s.a << " " << s.b << " " << s.c << " " << s.centre.y;
    Task* log = Ready("ROLTUTAT ", {3000.0f, kFloor, 300.0f}, LOGVINE_WAIT, LogVineWorkOf);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(LogVineWorkOf(log)->hub.y, low + 495.0f);
    Task* wrap = Ready("KARAMI ", {6000.0f, kFloor, 300.0f}, LOGVINE_WAIT, KaramiWorkOf);
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(KaramiWorkOf(wrap)->hub.y, low + 495.0f);
    Leave();
}

// A log vine wound past a quarter turn whose rider is lost (here to the stage clear) lets go and,
// empty now, starts swinging back in the same frame.
TEST_F(Stage3Vines, LogVineLosingItsRiderSwingsBackAtOnce) {
    Play({{0, {0, 0, 0}, {0.0f, kFloor + kBody - 8.0f, 600.0f}, {0.0f, 0.0f, 5.0f}, "ROLTUTAT "}});
    Task* log = Ready("ROLTUTAT ", {0.0f, kFloor, 300.0f}, LOGVINE_WAIT, LogVineWorkOf);
    ASSERT_NE(log, nullptr);
    LogVineWork* w = LogVineWorkOf(log);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return w->hold < 0; }), 0);
    ASSERT_GE(Until(100, [&] { return w->wind > 0x4000 || w->hold >= 0; }), 0);
    ASSERT_LT(w->hold, 0);
    const f32 before = w->speed;
    StageCleared = 1;
    Frame();
    StageCleared = 0;
    EXPECT_EQ(w->hold, 1); // let go, and the wait counted once
    const f32 expected = before * 0.98f - (f32)(w->swing + w->wind - 0x10000) / 65535.0f * 0.5f;
    EXPECT_FLOAT_EQ(w->speed, expected);
    Leave();
}

// The wrapping vine's direction bit (rotation z bit 15) mirrors the wrap: the signed wrap, the
// rider's heading (-(signed wrap) - heading) and the throw direction, (1, 0.3, 0) turned about Y
// by the heading plus the signed wrap.
TEST_F(Stage3Vines, WrappingVineDirectionBitMirrorsWrapHeadingAndThrow) {
    constexpr KZS_ANGLE kHeading = 0x1000, kWrap = 0x2000;
    const f32 y = kFloor + kBody - 8.0f;
    Play({{0, {kWrap, kHeading, 0}, {0.0f, y, 600.0f}, {0.0f, 0.0f, 13.0f}, "KARAMI "},
          {0, {kWrap, kHeading, (s16)0x8000}, {3000.0f, y, 600.0f}, {0.0f, 0.0f, 13.0f}, "KARAMI "}});
    const struct {
        f32 x;
        s32 sign;
    } cases[] = {{0.0f, 1}, {3000.0f, -1}};
    for (s32 n = 0; n < 2; n++) {
        Task* vine = nullptr;
        ASSERT_GE(Until(300,
                        [&] {
                            Hold({cases[n].x, kFloor, 300.0f});
                            vine = Placed("KARAMI ", n);
                            return vine && KaramiWorkOf(vine) && KaramiWorkOf(vine)->hold >= LOGVINE_WAIT &&
                                   PlayerData1Tbl[0]->action == 0;
                        }),
                  0)
            << n;
        KaramiWork* w = KaramiWorkOf(vine);
        // The first ride left him turned: facing +z again for the run.
        PlayerData1Tbl[0]->ang[0] = PlayerData1Tbl[0]->ang[1] = PlayerData1Tbl[0]->ang[2] = 0;
        ASSERT_GE(RunAlongZ({cases[n].x, kFloor, 530.0f}, 30, [&] { return w->hold < 0; }), 0) << n;
        Frame();
        Frame();
        ASSERT_LT(w->hold, 0);
        ASSERT_GT(w->wrap, 0);
        const KZS_ANGLE signedWrap = KaramiSignedWrap(vine);
        EXPECT_EQ(signedWrap, cases[n].sign * w->wrap) << n;
        EXPECT_EQ((s16)PlayerData1Tbl[0]->ang[1], (s16)(-signedWrap - kHeading)) << n;
        // Thrown at the full wrap: the launch's horizontal direction.
        ASSERT_GE(Until(100, [&] { return w->hold >= 0; }), 0) << n;
        KZS_MATRIX m = kzUnitMatrix;
        kzRotateY(&m, kHeading + cases[n].sign * kWrap);
        const KZS_VECTOR one = {1.0f, 0.0f, 0.0f};
        KZS_VECTOR dir;
        kzCalcPoint(&m, &dir, &one, 1);
        const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
        const f32 h = std::sqrt(v.x * v.x + v.z * v.z);
        ASSERT_GT(h, 1.0f) << n;
        EXPECT_NEAR(v.x / h, dir.x, 0.02f) << n;
        EXPECT_NEAR(v.z / h, dir.z, 0.02f) << n;
    }
    Leave();
}

// The object archive (names in its header) reaches the lists the stage's objects draw with by
// name, letter case aside: the cliff pieces, the rocks and the sign; a name the archive lacks
// stays unbound. The stage's free unbinds them all.
TEST_F(Stage3, TheObjectArchiveBindsTheObjectsOwnListsByName) {
    const std::vector<uint8_t> archive =
        PrsEncode(TextureArchiveNamed({"ya_jungle", "JUNGLE128_13", "zud128_green005"}, 900));
    res.Put("objtex_stg03.PRS", std::string(archive.begin(), archive.end()));
    stage.stageArchives = false; // that archive is the stage's only one
    Play({});
    const struct {
        const KZS_TEXTURE_NAME* entry;
        s32 id; // -1: unbound
    } cases[] = {
        {&SignTextureLists[0]->entries[0], 900}, // "ya_jungle"
        {&SignTextureLists[0]->entries[1], -1},  // "jungle256_1"
        {&GakeTextureLists[0]->entries[0], 901}, // "jungle128_13"
        {&JoTextureLists[0]->entries[0], 902},   // "zud128_green005"
    };
    for (const auto& c : cases) {
        if (c.id < 0) {
            EXPECT_EQ(c.entry->slot, nullptr) << c.entry->name;
            continue;
        }
        ASSERT_NE(c.entry->slot, nullptr) << c.entry->name;
        EXPECT_EQ(c.entry->slot->surface->id, c.id) << c.entry->name;
    }
    StageLeave();
    for (const auto& c : cases)
        EXPECT_EQ(c.entry->slot, nullptr) << c.entry->name;
}

// A data module without the land's list (the row "landtx03" loads its archive into) leaves that
// row out and no more: the archives of the rows after it still load and bind the objects' lists.
TEST_F(Stage3, WithoutTheLandsListTheLaterArchivesStillBind) {
    stage.dataModuleWithout = {"texlist_landtx03_main"};
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"ya_jungle"}, 900));
    res.Put("levupdai_thtex.PRS", std::string(archive.begin(), archive.end()));
    stage.stageArchives = false; // that archive is the stage's only one
    Play({});
    ASSERT_EQ(GetDataExport("texlist_landtx03_main"), nullptr);
    const KZS_TEXTURE_NAME& sign = SignTextureLists[0]->entries[0]; // "ya_jungle"
    ASSERT_NE(sign.slot, nullptr);
    EXPECT_EQ(sign.slot->surface->id, 900);
    StageLeave();
    EXPECT_EQ(sign.slot, nullptr);
}

} // namespace
