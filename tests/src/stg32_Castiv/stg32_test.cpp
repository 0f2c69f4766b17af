// Stage 32, the meteor hunt: the two levels' collision by player 1's height, and the module
// through the program's own path (direct start, game-mode machine, stage frame loop) with its
// meteor rain and its hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_hooks.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/datalib.h"
#include "src/OBJECT/ef_spark.h"
#include "src/particlecore.h"
#include "src/BossCommon/boss_draw.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/stg32_Castiv/EF_asiato.h"
#include "src/stg32_Castiv/o_md_contbox.h"
#include "src/stg32_Castiv/o_md_contwood.h"
#include "src/stg32_Castiv/o_md_fireball.h"
#include "src/stg32_Castiv/o_md_meteo.h"
#include "src/stg32_Castiv/o_md_meteobig.h"
#include "src/stg32_Castiv/o_md_shutter.h"
#include "src/stg32_Castiv/ef_landmodchg.h"
#include "src/stage_draw.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/OBJECT/o_switch.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/task.h"
#include "src/OBJECT/ef_asioto.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj_draw.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_archive.h"

namespace {

constexpr f32 G = -20.0f; // the synthetic stage's floor

// Lower level at y 100, upper at 300 (each level bit once), and an entry of neither level.
TEST(Stage32Levels, CollisionFollowsPlayerOnesHeight) {
    LandEntry e[4] = {};
    e[0].centre = {0.0f, 100.0f, 0.0f};
    e[0].flags = 0x20000000u;
    e[1].centre = {0.0f, 300.0f, 0.0f};
    e[1].flags = 0x40000000u | 1u;
    e[2].centre = {0.0f, 200.0f, 0.0f}; // 200 counts as lower
    e[2].flags = 0x20000000u;
    e[3].centre = {0.0f, 300.0f, 0.0f};
    e[3].flags = 0x1u;
    LandTable land{};
    land.count = 4;
    land.entries = e;
    const struct {
        KZS_VECTOR p;
        bool lower, upper;
    } cases[] = {{{500.0f, 250.0f, 500.0f}, false, true},
                 {{0.0f, 250.0f, 0.0f}, false, true},  // above 200 the shaft does not matter
                 {{50.0f, 150.0f, -50.0f}, false, false}, // in the shaft
                 {{99.0f, 200.0f, 0.0f}, false, false},
                 {{100.0f, 150.0f, 0.0f}, true, false}, // just outside the shaft
                 {{500.0f, 150.0f, 500.0f}, true, false}};
    for (const auto& c : cases) {
        stg32::LevelCollisionSet(&land, c.p);
        EXPECT_EQ((e[0].flags & 1u) != 0, c.lower) << c.p.x << " " << c.p.y;
        EXPECT_EQ((e[2].flags & 1u) != 0, c.lower) << c.p.x << " " << c.p.y;
        EXPECT_EQ((e[1].flags & 1u) != 0, c.upper) << c.p.x << " " << c.p.y;
        EXPECT_EQ(e[3].flags, 1u); // not a level entry: left alone
    }
    stg32::LevelCollisionSet(nullptr, {0.0f, 0.0f, 0.0f}); // no land: nothing
}

// A fireball is drawn plainly in flight and tinted toward red once landed; a fireball model with
// no colour list to tint is drawn plainly in both (it was not drawn at all).
TEST(Stage32FireBallGpu, AFireBallIsDrawnWithOrWithoutAColourListToTint) {
    GpuFixture harness;
    const DataListsBound dataLists; // the module's lists bind as under a stage's texture table
    kzInitMatrixStack();
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* ball = static_cast<KZS_MESH_MODEL*>(GetDataExport("mesh_stg32_fireball"));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->vertexAttribs, nullptr);
    std::vector<std::pair<KZS_MESH_ATTR*, u32>> lists;
    for (KZS_MESH_ATTR* a = ball->vertexAttribs; a->kind != 0xFF; a++)
        if (a->kind == 3 && (a->format & 0xFF) == MESH_TINT_COLOUR_FORMAT) lists.push_back({a, a->format});
    ASSERT_FALSE(lists.empty());
    Task task{};
    TaskData1 d{};
    task.data1 = &d;
    d.pos = {0.0f, 0.0f, -60.0f};
    const struct {
        bool tintable;
        u16 landed;
    } cases[] = {{true, 0}, {true, 30}, {false, 0}, {false, 30}};
    for (const auto& c : cases) {
        for (auto& [a, format] : lists) a->format = c.tintable ? format : 0u;
        d.timer = (s16)c.landed;
        const size_t first = harness.gpu.draws.size();
        stg32::FireBallDisplay(&task);
        EXPECT_GT(harness.gpu.draws.size(), first) << c.tintable << " " << c.landed;
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    }
    for (auto& [a, format] : lists) a->format = format;
    DataLibraryUnload();
}

void OwnDamageHook(s32) {}

class Stage32Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        PlayerDamageHook = nullptr;
    }
    void Play() {
        stage.stage = 32;
        stage.objectList = &Stage32Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {32, 0, 4};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
};

// The module: its mode record and exec, at most four falling meteors at a time (each counted from
// its first run to its end), a damage hook set before the stage kept and left set by the free.
TEST_F(Stage32Scenario, ModuleMeteorRainAndHooks) {
    PlayerDamageHook = OwnDamageHook;
    CrashPieceParams = {0.989f, 0.089f, 160, 55.0f};
    Play();
    EXPECT_FLOAT_EQ(CrashPieceParams.drag, 0.99f);
    EXPECT_FLOAT_EQ(CrashPieceParams.gravity, 0.03f);
    EXPECT_EQ(CrashPieceParams.lifeBase, 90);
    EXPECT_FLOAT_EQ(CrashPieceParams.lifeRange, 30.0f);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG32   ", 8) == 0);
    EXPECT_EQ(CurrentMode->init, Stage32Init);
    EXPECT_EQ(Stage32Objects.count, 93u);
    EXPECT_EQ(std::strcmp(Stage32Objects.entries[stg32::TYPE_MDCONTWOOD].name, "MDCONTWOOD"), 0);
    Task* exec = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(exec, nullptr);
    EXPECT_EQ(exec->exec, stg32::Stage32Exec);
    ASSERT_NE(stg32::BgTask, nullptr);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(PlayerDamageHook, OwnDamageHook);
    EXPECT_NE(HuntPieceTouchHook, nullptr);

    s32 most = 0;
    ASSERT_GE(Until(600,
                    [&] {
                        if (stg32::MeteoFallCount32 > most) most = stg32::MeteoFallCount32;
                        return most == stg32::METEOR_MAX;
                    }),
              0);
    for (int i = 0; i < 200; i++) {
        Frame();
        ASSERT_LE(stg32::MeteoFallCount32, stg32::METEOR_MAX);
    }

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(PlayerDamageHook, OwnDamageHook);
    EXPECT_EQ(HuntPieceTouchHook, nullptr);
    EXPECT_EQ(HuntHintIndex, nullptr);
    EXPECT_EQ(stg32::BgTask, nullptr);
}

// The level switching changes the module's land in place; the module serves every later visit (a
// two-player one switches nothing), so the stage's free gives the land back as the module has it.
TEST_F(Stage32Scenario, LevelSwitchingLeavesTheModulesLandAsItWas) {
    stage.stage = 32;
    stage.objectList = &Stage32Objects;
    pads.input.SetPadConnected(0, true);
    Start();
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0032"));
    ASSERT_NE(land, nullptr);
    ASSERT_GE(land->count, 1);
    ASSERT_LE(land->entries[0].centre.y, 200.0f);
    land->entries[0].flags = 0x20000001u; // a lower-level entry, solid
    DirectStart = {32, 0, 4};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_TRUE(LandCurrent && LandCurrent->entries == land->entries); // the module's entries, switched
    const auto upper = [] {
        if (PlayerData1Tbl[0]) PlayerData1Tbl[0]->pos = {500.0f, 250.0f, 500.0f}; // on the upper level
    };
    upper();
    Frame();
    EXPECT_EQ(land->entries[0].flags, 0x20000000u);
    StageEndCode = 1;
    ASSERT_GE(Until(120,
                    [&] {
                        upper();
                        return GameModeState == GM_TO_TITLE;
                    }),
              0);
    EXPECT_EQ(land->entries[0].flags, 0x20000001u);
}

Task* Placed(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return SetStatusTask(i);
    return nullptr;
}

// A meteor spins while untouched and bursts the frame a player's body touches it.
TEST_F(Stage32Scenario, MeteorBurstsOnAnyTouch) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 20.0f, 150.0f}, {0.0f, 1.0f, 1.0f}, "METEO"}};
    Play();
    Task* m = Placed(stg32::TYPE_METEO);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->exec, stg32::MeteoBreakExec);
    const KZS_ANGLE a0 = m->data1->ang[0];
    Frame();
    EXPECT_EQ(m->data1->ang[0], a0 + (s32)(1.36f * 182.04445f));
    ASSERT_GE(Until(30,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G + 10.0f, 150.0f};
                        return Placed(stg32::TYPE_METEO) == nullptr || m->exec == TaskRelease;
                    }),
              0);
}

// The launch geometry: the sky point on the circle of radius 1300 round the origin on the
// impact point's side, 1000 above it, the target 20 short of the impact point; near the origin's
// vertical the sky point is a random point of the 2600 square.
TEST(Stage32FireBalls, AimFromTheSkyCircle) {
    const struct {
        KZS_VECTOR p;
        f32 rx, rz;
        KZS_VECTOR sky;
    } cases[] = {{{500.0f, 0.0f, 0.0f}, 0.0f, 0.0f, {1300.0f, 1000.0f, 0.0f}},
                 {{-30.0f, 50.0f, 40.0f}, 0.0f, 0.0f, {-780.0f, 1050.0f, 1040.0f}},
                 {{0.5f, -20.0f, 0.5f}, 0.75f, 0.25f, {650.0f, 980.0f, -650.0f}},
                 {{0.0f, 0.0f, 0.0f}, 0.0f, 1.0f, {-1300.0f, 1000.0f, 1300.0f}}};
    for (const auto& c : cases) {
        KZS_VECTOR s{}, t{};
        stg32::FireBallAim(c.p, c.rx, c.rz, &s, &t);
        EXPECT_NEAR(s.x, c.sky.x, 1e-2f) << c.p.x;
        EXPECT_NEAR(s.y, c.sky.y, 1e-2f) << c.p.x;
        EXPECT_NEAR(s.z, c.sky.z, 1e-2f) << c.p.x;
        const f32 dx = c.p.x - t.x, dy = c.p.y - t.y, dz = c.p.z - t.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 20.0f, 1e-2f);
        // on the line from the sky point
        const f32 ex = c.p.x - c.sky.x, ey = c.p.y - c.sky.y, ez = c.p.z - c.sky.z;
        const f32 cx = ey * dz - ez * dy, cy = ez * dx - ex * dz, cz = ex * dy - ey * dx;
        EXPECT_NEAR(cx * cx + cy * cy + cz * cz, 0.0f, 1.0f);
    }
}

bool TargetNear(const Task* t, const KZS_VECTOR& p, f32 r) {
    const f32 dx = t->data1->scale.x - p.x, dz = t->data1->scale.z - p.z;
    return dx * dx + dz * dz < r * r;
}

// A fireball aimed at a land model takes an entry, and a point of its collision model, from those
// inside their image, whatever counts the table and the model store: the entries and points past
// it (far off at x 5000) are never aimed at.
TEST_F(Stage32Scenario, FireBallsOnLandModelsAimInsideTheImage) {
    Play();
    for (Task* t : TaskRingLive(TaskLevelHeads[2], "ObjectFireBall")) TaskRelease(t);
    KZS_VECTOR points[4] = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {5000.0f, 0.0f, 0.0f}, {5000.0f, 0.0f, 0.0f}};
    LandColliModel model{};
    model.points = points;
    model.pointCount = 4;
    KZS_OBJECT near{}, far{};
    near.model = &model;
    far.model = &model;
    far.pos[0] = 5000.0f;
    LandEntry entries[4] = {};
    for (s32 i = 0; i < 4; i++) {
        entries[i].object = i < 2 ? &near : &far;
        entries[i].flags = 1u;
    }
    LandTable land{};
    land.entries = entries;
    land.count = 4;
    ASSERT_EQ(ConvertImageRegister(entries, 2 * sizeof(LandEntry)), 1);
    ASSERT_EQ(ConvertImageRegister(points, 2 * sizeof(KZS_VECTOR)), 1);
    // The entries' object and its model lie in images of their own.
    ASSERT_EQ(ConvertImageRegister(&near, sizeof near), 1);
    ASSERT_EQ(ConvertImageRegister(&model, sizeof model), 1);
    const u32 frame = GameFrameCount;
    GameFrameCount = 3; // entry 3 of the stored four, entry 1 of the two inside
    {
        // The roll under 0.003, then the point: 12 x 0.275 = 3 of the stored four, 6 x 0.275 = 1 of two.
        ScriptedRandom roll({0, 9000, 16384, 16384});
        stg32::FireBallOnLandModel(&land);
        // The roll and the point: the point lies 10 off the origin's vertical, so the sky point is
        // on the circle and takes no random draw.
        EXPECT_EQ(roll.used(), 2);
    }
    GameFrameCount = frame;
    ConvertRegionRelease(points);
    ConvertRegionRelease(entries);
    ConvertRegionRelease(&near);
    ConvertRegionRelease(&model);
    const std::vector<Task*> balls = TaskRingLive(TaskLevelHeads[2], "ObjectFireBall");
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_LT(std::fabs(balls[0]->data1->scale.x), 100.0f);
    TaskRelease(balls[0]);

    // Points the image's model names outside every image (the heap's) are not aimed at.
    auto heapPoints = std::make_unique<KZS_VECTOR[]>(4);
    model.points = heapPoints.get();
    ASSERT_EQ(ConvertImageRegister(entries, 2 * sizeof(LandEntry)), 1);
    ASSERT_EQ(ConvertImageRegister(&near, sizeof near), 1);
    ASSERT_EQ(ConvertImageRegister(&model, sizeof model), 1);
    GameFrameCount = 3;
    {
        ScriptedRandom roll({0, 9000, 16384, 16384});
        stg32::FireBallOnLandModel(&land);
    }
    GameFrameCount = frame;
    ConvertRegionRelease(entries);
    ConvertRegionRelease(&near);
    ConvertRegionRelease(&model);
    EXPECT_TRUE(TaskRingLive(TaskLevelHeads[2], "ObjectFireBall").empty());
}

// A clock past the top of the integers takes the entry it has reached in the cycle of the table's
// entries, never one before the table (the entry before it stands far off at x 5000).
TEST_F(Stage32Scenario, AFireBallOnALandModelTakesAnEntryOfTheTableAtAnyClock) {
    Play();
    for (Task* t : TaskRingLive(TaskLevelHeads[2], "ObjectFireBall")) TaskRelease(t);
    KZS_VECTOR points[2] = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}};
    LandColliModel model{};
    model.points = points;
    model.pointCount = 2;
    KZS_OBJECT near{}, far{};
    near.model = &model;
    far.model = &model;
    far.pos[0] = 5000.0f;
    LandEntry entries[3] = {};
    for (s32 i = 0; i < 3; i++) {
        entries[i].object = i == 0 ? &far : &near;
        entries[i].flags = 1u;
    }
    LandTable land{};
    land.entries = &entries[1];
    land.count = 2;
    const u32 frame = GameFrameCount;
    GameFrameCount = -1; // 2^32 - 1: entry 1 of the two
    {
        ScriptedRandom roll({0, 9000, 16384, 16384});
        stg32::FireBallOnLandModel(&land);
    }
    GameFrameCount = frame;
    const std::vector<Task*> balls = TaskRingLive(TaskLevelHeads[2], "ObjectFireBall");
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_LT(std::fabs(balls[0]->data1->scale.x), 100.0f);
    TaskRelease(balls[0]);
}

// Fireballs in the frame loop: none near player 1 while three live; then one comes down onto the
// floor round him at 5 a step and, the floor lacking the soft flag, lands at once (shake, pieces,
// gone). A staged one far from players bounces and lives 60 landed frames, without explosion.
TEST_F(Stage32Scenario, FireBallsFallNearPlayerOne) {
    Play();
    const KZS_VECTOR home = PlayerData1Tbl[0]->pos;
    for (Task* t : TaskRingLive(TaskLevelHeads[2], "ObjectFireBall")) TaskRelease(t);
    stg32::FireBallCount += 3; // as if three were live
    for (int i = 0; i < 100; i++) {
        Frame();
        for (Task* t : TaskRingLive(TaskLevelHeads[2], "ObjectFireBall")) ASSERT_FALSE(TargetNear(t, home, 400.0f));
    }
    stg32::FireBallCount -= 3;
    Task* fb = nullptr;
    ASSERT_GE(Until(200,
                    [&] {
                        for (Task* t : TaskRingLive(TaskLevelHeads[2], "ObjectFireBall"))
                            if (TargetNear(t, home, 400.0f)) fb = t;
                        return fb != nullptr;
                    }),
              0);
    EXPECT_EQ(fb->data1->index, 1); // the floor has no soft flag: instant
    EXPECT_NEAR(fb->data1->scale.y, G, 20.0f); // 20 short of the floor along a fall from 1000 above
    KZS_VECTOR last = fb->data1->pos;
    if (fb->exec == stg32::FireBallExec) {
        Frame();
        const f32 dx = fb->data1->pos.x - last.x, dy = fb->data1->pos.y - last.y, dz = fb->data1->pos.z - last.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 5.0f, 1e-3f);
    }
    const s32 pieces = CrashPieceCount();
    ASSERT_GE(Until(400, [&] { return fb->exec == TaskRelease; }), 0);
    EXPECT_EQ((u16)fb->data1->timer, stg32::FIREBALL_LANDED_END);
    EXPECT_GE(CrashPieceCount(), pieces + 1);

    // Staged, 1500 away from the player: 60 landed frames.
    Task* st = stg32::FireBallLaunch({home.x + 1500.0f, G, home.z}, false);
    ASSERT_NE(st, nullptr);
    ASSERT_GE(Until(400, [&] { return (u16)st->data1->timer != 0; }), 0);
    const int rest = Until(100, [&] { return st->exec == TaskRelease; });
    EXPECT_EQ(rest, stg32::FIREBALL_LANDED_END - 1);
    // None at the staged one (the fireballs the stage keeps dropping round player 1 may blast).
    const KZS_VECTOR at = {st->data1->scale.x, st->data1->scale.y, st->data1->scale.z};
    for (Task* t : TaskRingLive(TaskLevelHeads[3])) {
        if (t->exec != ExplosionExec) continue;
        const KZS_VECTOR& e = reinterpret_cast<const ExplosionWork*>(t->work16)->pos;
        EXPECT_GT(std::fabs(e.x - at.x) + std::fabs(e.z - at.z), 100.0f);
    }
}

// Footprints in the frame loop: a hunter (base 4) walking on a floor that takes prints lays one
// print a planted foot, flat 0.01 above his ground under the foot; the ring keeps 32 (the 33rd
// replaces the oldest); standing still, on a floor without the flag, or as base character 0
// he leaves none.
TEST_F(Stage32Scenario, FootprintsFollowAWalkingHunter) {
    Play();
    Task* prints = nullptr;
    for (Task* c : TaskRingLive(stg32::BgTask->child))
        if (c->exec == stg32::AsiatoExec) prints = c;
    ASSERT_NE(prints, nullptr);
    EXPECT_EQ(prints->disp3, stg32::AsiatoDisplay);
    stg32::AsiatoWork* w = stg32::AsiatoWorkOf(prints);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(LandCurrent, nullptr);
    PlayerWorkTbl[0]->baseChar = 4;
    f32 z = 0.0f;
    int n = 0;
    // One stride a frame: the foot behind is planted (its sole facing down the body's up), the
    // other swings ahead; standing, nothing moves.
    const auto stride = [&](bool move) {
        if (move) {
            z += 15.0f;
            n++;
        }
        const bool secondPlanted = (n & 1) == 0;
        PlayerData1Tbl[0]->pos = {0.0f, G, z};
        PlayerData1Tbl[0]->ang[0] = PlayerData1Tbl[0]->ang[1] = PlayerData1Tbl[0]->ang[2] = 0;
        PlayerWork* pw = PlayerWorkTbl[0];
        pw->nodePos[2] = {-2.0f, G, z + (secondPlanted ? -10.0f : 2.0f)};
        pw->nodePos[3] = {2.0f, G, z + (secondPlanted ? 2.0f : -10.0f)};
        pw->nodeDir[2] = pw->nodeDir[3] = {0.0f, 1.0f, 0.0f};
        Frame();
    };
    LandCurrent->entries[0].flags &= ~0x800u;
    for (int i = 0; i < 6; i++) stride(true);
    EXPECT_EQ(w->count, 0); // the floor takes no prints
    LandCurrent->entries[0].flags |= 0x800u;
    stride(true); // the floor's flags reach the player with his next collision step
    const s32 c0 = w->count;
    for (int i = 0; i < 9; i++) stride(true);
    EXPECT_EQ(w->count, c0 + 9);
    EXPECT_EQ(w->start, 0);
    const stg32::AsiatoPrint& last = w->prints[w->count - 1];
    f32 cx = 0.0f, cz = 0.0f;
    for (const KzWorldTexVertex& v : last.v) {
        EXPECT_NEAR(v.y, G + 0.01f, 1e-3f);
        cx += v.x / 4.0f;
        cz += v.z / 4.0f;
    }
    const KZS_VECTOR& foot = PlayerWorkTbl[0]->nodePos[last.foot == 0 ? 3 : 2];
    EXPECT_NEAR(cx, foot.x, 3.0f);
    EXPECT_NEAR(cz, foot.z, 3.0f);
    const s32 c1 = w->count;
    for (int i = 0; i < 6; i++) stride(false);
    EXPECT_EQ(w->count, c1); // standing: the feet stay where they were printed
    for (int i = c1; i < 33; i++) stride(true);
    EXPECT_EQ(w->count, 32);
    EXPECT_EQ(w->start, 1); // the 33rd print took the oldest's slot
    PlayerWorkTbl[0]->baseChar = 0;
    for (int i = 0; i < 4; i++) stride(true);
    EXPECT_EQ(w->count, 32);
    EXPECT_EQ(w->start, 1);
}

// A blast of the enemy bomb's kind: a tag-19 sphere enlisted every frame.
void BlastExec(Task* t) {
    ColliEnlist(t);
}

// Boxes and the tank in the frame loop, broken by a hero's spin attack: the wooden box breaks
// (score 20) and retires; the iron box only with the power upgrade; the tank bursts, its body
// shape goes off, and made again after a distance deletion it is still broken; the container
// ignores the attack and breaks only under a blast. The wooden box's burst is of the containers'
// dust sizes.
TEST_F(Stage32Scenario, BoxesAndTankBreak) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, 60.0f}, {0.0f, 0.0f, 0.0f}, "MDCONTWOOD"},
                        {0, {0, 0, 0}, {60.0f, G + 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "IRON3"},
                        {0, {0, 0, 0}, {-60.0f, G, 0.0f}, {0.0f, 0.0f, 0.0f}, "TANK"},
                        {0, {0, 0, 0}, {0.0f, G, -200.0f}, {0.0f, 0.0f, 0.0f}, "MDCONTBOX"}};
    Play();
    Task* wood = Placed(stg32::TYPE_MDCONTWOOD);
    Task* iron = Placed(stg32::TYPE_IRON3);
    Task* tank = Placed(stg32::TYPE_TANK);
    Task* cont = Placed(stg32::TYPE_MDCONTBOX);
    ASSERT_TRUE(wood && iron && tank && cont);
    EXPECT_EQ(iron->exec, stg32::IronExec);
    EXPECT_EQ(tank->exec, stg32::Tank32Exec);
    ASSERT_NE(DynLandSlot(cont), nullptr);
    // The spin attack at a point, held there.
    const auto spinAt = [&](const KZS_VECTOR& at) {
        if (PlayerData1Tbl[0]->action != TESTCHAR_SPIN) TestCharacterSpin(0);
        PlayerData1Tbl[0]->pos = at;
    };
    const s32 score = Score;
    ASSERT_GE(Until(30,
                    [&] {
                        spinAt({0.0f, G + 5.0f, 52.0f});
                        return wood->data1->index != stg32::BOX_WHOLE;
                    }),
              0);
    EXPECT_EQ(Score, score + stg32::BOX_SCORE);
    // The burst: 14 kind-D puffs about the point 10 above the box, each of scale 7..10 (start
    // distance 0.5..1.5, speed 2.5..6.5, so all still within 10 of that point).
    s32 puffs = 0;
    for (Particle* p = DustKindD.first; p; p = p->next) {
        const f32 dx = p->pos.x, dy = p->pos.y - (G + 20.0f), dz = p->pos.z - 60.0f;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 10.0f) continue;
        puffs++;
        EXPECT_GE(p->size, 7.0f);
        EXPECT_LE(p->size, 10.5f);
    }
    EXPECT_EQ(puffs, 14);
    ASSERT_GE(Until(10, [&] { return Placed(stg32::TYPE_MDCONTWOOD) == nullptr; }), 0);

    PlayerWorkTbl[0]->upgrades &= ~0x8u;
    for (int i = 0; i < 20; i++) {
        spinAt({52.0f, G + 5.0f, 0.0f});
        Frame();
    }
    EXPECT_EQ(iron->data1->index, stg32::BOX_WHOLE);
    PlayerWorkTbl[0]->upgrades |= 0x8u; // the hero's power upgrade
    ASSERT_GE(Until(30,
                    [&] {
                        spinAt({52.0f, G + 5.0f, 0.0f});
                        return iron->data1->index != stg32::BOX_WHOLE;
                    }),
              0);

    for (int i = 0; i < 20; i++) {
        spinAt({0.0f, G + 5.0f, -170.0f});
        Frame();
    }
    EXPECT_EQ(Placed(stg32::TYPE_MDCONTBOX), cont);
    ASSERT_GE(Until(30,
                    [&] {
                        spinAt({-48.0f, G + 5.0f, 0.0f});
                        return tank->data1->index != 0;
                    }),
              0);
    // Its pieces are blasted without a blast radius: none of them spins.
    {
        const auto* tree = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg32_tank_pieces"));
        ASSERT_NE(tree, nullptr);
        s32 pieces = 0;
        for (CrashPiece* p = CrashManager ? SlotAs<CrashPiece*>(CrashManager->work16) : nullptr; p; p = p->next) {
            bool fromTank = false;
            for (const KZS_OBJECT* n = tree; n; n = n->sibling) fromTank |= n->model == p->chunkModel;
            if (!fromTank) continue;
            pieces++;
            EXPECT_EQ(p->spin.x, 0.0f);
            EXPECT_EQ(p->spin.y, 0.0f);
            EXPECT_EQ(p->spin.z, 0.0f);
        }
        EXPECT_GT(pieces, 0);
    }
    Frame();
    EXPECT_TRUE(tank->data1->colli->shapes[0].attr & COLLI_ATTR_DISABLED);
    // Away until the tank is deleted, then back: made again, still broken.
    ASSERT_GE(Until(100,
                    [&] {
                        PlayerData1Tbl[0]->pos = {-3000.0f, G, 0.0f};
                        return Placed(stg32::TYPE_TANK) == nullptr;
                    }),
              0);
    ASSERT_GE(Until(100,
                    [&] {
                        PlayerData1Tbl[0]->pos = {-100.0f, G, 0.0f};
                        return Placed(stg32::TYPE_TANK) != nullptr;
                    }),
              0);
    EXPECT_EQ(Placed(stg32::TYPE_TANK)->data1->index, 1);

    // A blast at the container.
    Task* blast = TaskSpawn(TASK_DATA1, 2, BlastExec, "TestBlast");
    ASSERT_NE(blast, nullptr);
    blast->data1->pos = {0.0f, G + 20.0f, -170.0f};
    const ColliShape sphere = {stg32::BLAST_TAG, COLLI_FORM_SPHERE, 0x70, 0xE2, 0x8000, {0, 0, 0}, 20.0f, 0, 0, 0, {0, 0, 0}};
    ASSERT_NE(ColliAttach(blast, &sphere, 1, 3), 0);
    const s32 before = Score;
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G, -100.0f};
                        return Placed(stg32::TYPE_MDCONTBOX) == nullptr;
                    }),
              0);
    EXPECT_EQ(Score, before + stg32::BOX_SCORE);
    TaskRelease(blast);
}

// In two-player play an iron box turns into a wooden one from its next frame.
TEST(Stage32Boxes, IronIsWoodInTwoPlayerPlay) {
    Task* t = TaskSpawn(TASK_DATA1, 2, stg32::IronCreate, "TestIron");
    ASSERT_NE(t, nullptr);
    TaskData1 second{};
    TaskData1* keep = PlayerData1Tbl[1];
    PlayerData1Tbl[1] = &second;
    stg32::IronCreate(t);
    PlayerData1Tbl[1] = keep;
    EXPECT_EQ(t->exec, stg32::ContWoodCreate);
    EXPECT_EQ(t->data1->colli, nullptr);
    TaskReleaseAll();
}

// A box broken just before the player is beyond its clip distance still breaks for good: it is
// not culled while it breaks, so it neither comes back whole nor scores again.
TEST_F(Stage32Scenario, ABoxBrokenWhileThePlayerLeavesAtOnceStaysBroken) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, 60.0f}, {0.0f, 0.0f, 0.0f}, "MDCONTWOOD"}};
    Play();
    Task* wood = Placed(stg32::TYPE_MDCONTWOOD);
    ASSERT_NE(wood, nullptr);
    const s32 score = Score;
    ASSERT_GE(Until(30,
                    [&] {
                        if (PlayerData1Tbl[0]->action != TESTCHAR_SPIN) TestCharacterSpin(0);
                        PlayerData1Tbl[0]->pos = {0.0f, G + 5.0f, 52.0f};
                        return wood->data1->index != stg32::BOX_WHOLE;
                    }),
              0);
    PlayerSetPosition(0, 5000.0f, G, 5000.0f);
    for (s32 f = 0; f < 12; f++)
        Frame();
    EXPECT_EQ(Placed(stg32::TYPE_MDCONTWOOD), nullptr);
    EXPECT_GT(CrashPieceCount(), 0);
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    for (s32 f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(stg32::TYPE_MDCONTWOOD), nullptr);
    EXPECT_EQ(Score, score + stg32::BOX_SCORE);
}

// A touched bomb rises and blasts for good even when the player leaves its clip distance at once:
// it is not culled on its way up, so it does not come back on the ground to be set off again.
TEST_F(Stage32Scenario, ARisingBombBlastsForGoodWhileThePlayerLeaves) {
    stage.setObjects = {{0, {0, 0, 0}, {-100.0f, G + 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "O HAZ BOMB"}};
    Play();
    Task* bomb = Placed(stg32::TYPE_HAZBOMB);
    ASSERT_NE(bomb, nullptr);
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->pos = {-100.0f, G + 5.0f, 0.0f};
                        return bomb->data1->action == 1;
                    }),
              0);
    PlayerSetPosition(0, 5000.0f, G, 5000.0f);
    for (s32 f = 0; f < 60; f++)
        Frame();
    PlayerSetPosition(0, 0.0f, G, 0.0f);
    for (s32 f = 0; f < 10; f++)
        Frame();
    EXPECT_EQ(Placed(stg32::TYPE_HAZBOMB), nullptr);
    for (s32 i = 0; i < SetStatusCount; i++) {
        if (!SetStatusTbl[i].entry || (SetStatusTbl[i].entry->id & 0x7FFF) != stg32::TYPE_HAZBOMB) continue;
        EXPECT_EQ(SetStatusTbl[i].spawnCount, 1);
        EXPECT_EQ(SetStatusTbl[i].flags & SET_STATUS_MAYSPAWN, 0); // it blasted and retired
    }
}

// The big shutter's collision pieces follow the data module's panel list: a piece for each panel
// node and one for its child, placed at the nodes' positions (here the second panel's inner part
// moved to 20 out) on the nodes' own collision models.
TEST_F(Stage32Scenario, BigShutterPiecesFollowTheDataModulesPanelList) {
    stage.setObjects = {{0, {3, 0, 0}, {0.0f, G, 150.0f}, {0.0f, 0.0f, 0.0f}, "BIGSHUTTER"}};
    Play();
    SwitchFlags[3] = 0;
    auto* first = static_cast<KZS_OBJECT*>(GetDataExport("object_stg32_cl_bigshutter"));
    ASSERT_TRUE(first && first->sibling && first->sibling->child && !first->sibling->sibling);
    KZS_OBJECT* inner = first->sibling->child;
    const f32 kept = inner->pos[0];
    inner->pos[0] = 20.0f;
    Task* big = Placed(stg32::TYPE_BIGSHUTTER);
    ASSERT_NE(big, nullptr);
    for (int i = 0; i < 2; i++) {
        PlayerData1Tbl[0]->pos = {0.0f, G, 100.0f};
        Frame();
    }
    s32 pieces = 0;
    for (Task* c : TaskRingLive(big->child)) {
        if (c->exec != stg32::BigShutterPieceExec) continue;
        pieces++;
        const KZS_OBJECT* node = DynLandSlot(c);
        ASSERT_NE(node, nullptr);
        const bool right = c->data1->pos.x > 0.0f;
        const KZS_OBJECT* panel = right ? first->sibling : first;
        const KZS_OBJECT* want = c->data1->index == 1 ? panel : panel->child;
        EXPECT_EQ(node->model, want->model);
        const f32 x = c->data1->index == 1 ? panel->pos[0] : panel->pos[0] + panel->child->pos[0];
        EXPECT_NEAR(c->data1->pos.x, x, 1e-3f) << (int)c->data1->index;
    }
    EXPECT_EQ(pieces, 4);
    inner->pos[0] = kept;
}

// The big shutter: its solid pieces exist only while a player is near and within 50 of its
// height; its switch opens it (the inner parts slide first); off while opening snaps it back and
// on again restarts; 196 frames after the switch it is gone for good. The meteor shutter breaks
// under a blast and stays broken when it is made anew.
TEST_F(Stage32Scenario, ShuttersOpenAndBreak) {
    stage.setObjects = {{0, {3, 0, 0}, {0.0f, G, 150.0f}, {0.0f, 0.0f, 0.0f}, "BIGSHUTTER"},
                        {0, {0, 0, 0}, {0.0f, G, -150.0f}, {0.0f, 0.0f, 0.0f}, "METEOSHUT"}};
    Play();
    SwitchFlags[3] = 0;
    Task* big = Placed(stg32::TYPE_BIGSHUTTER);
    Task* shut = Placed(stg32::TYPE_METEOSHUT);
    ASSERT_TRUE(big && shut);
    const auto hold = [&](const KZS_VECTOR& p) { PlayerData1Tbl[0]->pos = p; };
    const auto pieces = [&] { return TaskRingCountByExec(big->child, stg32::BigShutterPieceExec); };
    hold({0.0f, G + 60.0f, 100.0f});
    Frame();
    hold({0.0f, G + 60.0f, 100.0f});
    Frame();
    EXPECT_EQ(pieces(), 0); // 60 above: nothing to collide with
    hold({0.0f, G, 100.0f});
    Frame();
    hold({0.0f, G, 100.0f});
    Frame();
    ASSERT_EQ(pieces(), 4);
    for (Task* c : TaskRingLive(big->child)) EXPECT_NE(DynLandSlot(c), nullptr);
    // The pieces are live while a player is within their collision model's radius + 130 of the
    // shutter: here beyond 195, so even a player 195 away (pieces exist within 200) finds them live.
    {
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg32_cl_bigshutter"));
        ASSERT_TRUE(land && land->model);
        const f32 r = static_cast<const LandColliModel*>(land->model)->radius;
        ASSERT_GT(r + 130.0f, 195.0f);
        for (int i = 0; i < 2; i++) {
            hold({195.0f, G, 150.0f});
            Frame();
        }
        ASSERT_EQ(pieces(), 4);
        for (Task* c : TaskRingLive(big->child)) EXPECT_EQ(c->data1->status & 0x100, 0x100);
    }
    SwitchFlags[3] |= SWITCH_ON;
    for (int i = 0; i < 10; i++) {
        hold({0.0f, G, 100.0f});
        Frame();
    }
    EXPECT_EQ(big->data1->action, stg32::SHUTTER_OPENING);
    EXPECT_FLOAT_EQ(stg32::BigShutterWorkOf(big)->inner, 5.0f);
    // The inner part of the right panel: 8 + 16 + 5 out along x, at the shutter's height.
    bool found = false;
    for (Task* c : TaskRingLive(big->child))
        if (c->data1->index == 0 && c->data1->pos.x > 0.0f) {
            EXPECT_NEAR(c->data1->pos.x, 29.0f, 1e-3f);
            EXPECT_NEAR(c->data1->pos.z, 150.0f, 1e-3f);
            found = true;
        }
    EXPECT_TRUE(found);
    SwitchFlags[3] = 0;
    hold({0.0f, G, 100.0f});
    Frame();
    EXPECT_EQ(big->data1->action, stg32::SHUTTER_CLOSED);
    EXPECT_EQ(stg32::BigShutterWorkOf(big)->inner, 0.0f);
    SwitchFlags[3] |= SWITCH_ON;
    const int open = Until(400, [&] {
        hold({0.0f, G, 100.0f});
        return Placed(stg32::TYPE_BIGSHUTTER) == nullptr;
    });
    EXPECT_EQ(open, 196); // 130 frames for the inner parts, 66 for the outer
    for (int i = 0; i < 20; i++) {
        hold({0.0f, G, 100.0f});
        Frame();
    }
    EXPECT_EQ(Placed(stg32::TYPE_BIGSHUTTER), nullptr);
    SwitchFlags[3] = 0;

    Task* blast = TaskSpawn(TASK_DATA1, 2, BlastExec, "TestBlast");
    ASSERT_NE(blast, nullptr);
    blast->data1->pos = {0.0f, G + 30.0f, -140.0f};
    const ColliShape sphere = {stg32::BLAST_TAG, COLLI_FORM_SPHERE, 0x70, 0xE2, 0x8000, {0, 0, 0}, 20.0f, 0, 0, 0, {0, 0, 0}};
    ASSERT_NE(ColliAttach(blast, &sphere, 1, 3), 0);
    ASSERT_GE(Until(10,
                    [&] {
                        hold({0.0f, G, -50.0f});
                        return shut->data1->action == stg32::METEOSHUT_BROKEN;
                    }),
              0);
    TaskRelease(blast);
    ASSERT_GE(Until(100,
                    [&] {
                        hold({3000.0f, G, -150.0f});
                        return Placed(stg32::TYPE_METEOSHUT) == nullptr;
                    }),
              0);
    ASSERT_GE(Until(100,
                    [&] {
                        hold({0.0f, G, -50.0f});
                        return Placed(stg32::TYPE_METEOSHUT) != nullptr;
                    }),
              0);
    // Made anew it is still broken (the one-shot bombs that break it may be gone), rubble to walk on.
    Task* again = Placed(stg32::TYPE_METEOSHUT);
    EXPECT_EQ(again->data1->action, stg32::METEOSHUT_BROKEN);
    const KZS_OBJECT* rubble = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg32_cl_meteoshut_broken"));
    ASSERT_TRUE(rubble && DynLandSlot(again));
    EXPECT_EQ(DynLandSlot(again)->model, rubble->model);
}

// The light line: step |y| + 0.1, one position a frame; a line shorter than one step keeps its
// light at the start.
TEST(Stage32Objects, LightLineSteps) {
    for (int f = 0; f < 12; f++) EXPECT_NEAR(stg32::BlineOffset(100.0f, 9.9f, f), 10.0f * (f % 10), 1e-3f) << f;
    for (int f = 0; f < 3; f++) EXPECT_EQ(stg32::BlineOffset(5.0f, 9.9f, f), 0.0f);
    EXPECT_EQ(stg32::BlineOffset(0.0f, 0.0f, 7), 0.0f);
    EXPECT_NEAR(stg32::BlineOffset(-30.0f, -4.9f, 4), 20.0f, 1e-3f); // |x| and |y|: 6 positions 5 apart
    EXPECT_NEAR(stg32::BlineOffset(-30.0f, -4.9f, 6), 0.0f, 1e-3f);
    // A clock past the top of the integers goes on along the line (2^31 is 8 past a multiple of
    // 10, 2^32 - 1 five past one).
    const struct { s32 frame; f32 offset; } wrapped[] = {{INT32_MAX, 70.0f}, {INT32_MIN, 80.0f}, {INT32_MIN + 1, 90.0f},
                                                         {-1, 50.0f}, {-2, 40.0f}};
    for (const auto& c : wrapped) EXPECT_NEAR(stg32::BlineOffset(100.0f, 9.9f, c.frame), c.offset, 1e-3f) << c.frame;
    // The picture's look: (int)x as unsigned, mod 3.
    const struct { f32 x; s32 look; } looks[] = {{0.0f, 0}, {2.0f, 2}, {4.0f, 1}, {-1.0f, 0}, {-2.0f, 2}};
    for (const auto& c : looks) EXPECT_EQ(stg32::PicLook(c.x), c.look) << c.x;
}

// The hammer rests 51 frames at the bottom, rises to 160 in 80 and falls again; the platform has
// solid parts only while a player is within 300; the bomb, touched, rises 42 frames and explodes.
TEST_F(Stage32Scenario, HammerPlatformAndBomb) {
    stage.setObjects = {{0, {0, 0, 0}, {300.0f, G, 300.0f}, {0.0f, 0.0f, 0.0f}, "BORING"},
                        {0, {0, 0, 0}, {0.0f, G - 50.0f, -500.0f}, {0.0f, 0.0f, 0.0f}, "STAGE"},
                        {0, {0, 0, 0}, {-100.0f, G + 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "O HAZ BOMB"},
                        {0, {0, 0, 0}, {100.0f, G + 10.0f, -100.0f}, {1.0f, 0.0f, 0.0f}, "PIC"},
                        {0, {0, 0, 0}, {-300.0f, G + 100.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "AIRCONT"}};
    Play();
    // The picture is the common liftable object in its own look.
    Task* pic = Placed(81);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->exec, HoldableExec);
    EXPECT_EQ(pic->disp, stg32::PicDisplay);
    ASSERT_NE(pic->child, nullptr);
    EXPECT_EQ(pic->child->data1->kind, 6);
    Task* hammer = Placed(stg32::TYPE_BORING);
    Task* plat = Placed(stg32::TYPE_STAGE);
    Task* bomb = Placed(stg32::TYPE_HAZBOMB);
    ASSERT_TRUE(hammer && plat && bomb);
    EXPECT_EQ(hammer->exec, stg32::BoringExec);
    ASSERT_GE(Until(200, [&] { return hammer->data1->timer >= stg32::BORING_REST; }), 0);
    EXPECT_EQ(Until(200, [&] { return hammer->data1->timer == 0; }), 80);
    EXPECT_EQ(hammer->data1->scale.y, (f32)stg32::BORING_TOP);
    Frame();
    Frame();
    EXPECT_LT(hammer->data1->scale.y, (f32)stg32::BORING_TOP); // falling again

    EXPECT_EQ(plat->child, nullptr);
    PlayerData1Tbl[0]->pos = {0.0f, G, -300.0f};
    Frame();
    EXPECT_EQ(TaskRingCountByExec(plat->child, ComObjDynColliExec), 2);
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    Frame();
    EXPECT_EQ(TaskRingLive(plat->child).size(), 0u);

    ASSERT_GE(Until(10,
                    [&] {
                        PlayerData1Tbl[0]->pos = {-100.0f, G + 5.0f, 0.0f};
                        return bomb->data1->action == 1;
                    }),
              0);
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    f32 top = bomb->data1->pos.y;
    const f32 y0 = top;
    EXPECT_EQ(Until(60,
                    [&] {
                        if (Placed(stg32::TYPE_HAZBOMB) == nullptr) return true;
                        top = bomb->data1->pos.y;
                        return false;
                    }),
              42);
    EXPECT_GT(top, y0 + 40.0f); // it rose about 52 before the blast
    // The air container registers its collision with land flag 1 and the size class of its
    // collision model's radius + 15 (above 200: 0, above 100: 0x20000000, above 30: 0x40000000,
    // else 0x60000000); its collision is live while a player is within 120.
    {
        Task* air = Placed(66);
        ASSERT_NE(air, nullptr);
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg32_cl_aircont"));
        ASSERT_TRUE(land && land->model);
        const f32 reach = static_cast<const LandColliModel*>(land->model)->radius + 15.0f;
        const u32 size = reach > 200.0f ? 0u : reach > 100.0f ? 0x20000000u : reach > 30.0f ? 0x40000000u : 0x60000000u;
        const DynColliEntry* e = nullptr;
        for (s32 i = 0; i < DynColliCount; i++)
            if (DynColliList[i].owner == air) e = &DynColliList[i];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->flags & 0x60000001u, size | 1u);
        for (const f32 dx : {125.0f, 115.0f}) {
            for (int i = 0; i < 2; i++) {
                PlayerData1Tbl[0]->pos = {-300.0f + dx, G + 100.0f, 300.0f};
                Frame();
            }
            EXPECT_EQ(air->data1->status & 0x100, dx < 120.0f ? 0x100 : 0) << dx;
        }
    }
}

// The direct land draw's entry test: the screen mask, the far distance (any distance with flag
// 0x800000) and the radius behind the camera.
TEST(Stage32Background, ModelListEntryTest) {
    LandEntry e[3] = {};
    e[0].radius = 10.0f;
    e[1].radius = 10.0f;
    e[1].groupMask = 0x2;
    e[2].radius = 10.0f;
    e[2].flags = 0x800000u;
    LandTable t{};
    t.count = 3;
    t.entries = e;
    t.drawDistance = 1000.0f;
    const struct { s32 entry; u32 mask; f32 depth; s32 shown; } cases[] = {
        {0, 0x1, 500.0f, 1}, {0, 0x1, 1000.0f, 0}, {0, 0x1, -5.0f, 1}, {0, 0x1, -10.0f, 0},
        {1, 0x2, 500.0f, 1}, {1, 0x1, 500.0f, 0},  {1, 0x3, 500.0f, 1}, {2, 0x1, 50000.0f, 1},
        {2, 0x1, -15.0f, 0}, {3, 0x1, 0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ModelListEntryShown(&t, c.entry, c.mask, c.depth), c.shown) << c.entry << " " << c.mask << " " << c.depth;
    EXPECT_EQ(ModelListEntryShown(nullptr, 0, 1, 0.0f), 0);
    // A caller that allows no flag an exception (stage 30's scrolled land) keeps the far limit.
    EXPECT_EQ(ModelListEntryShown(&t, 2, 0x1, 500.0f, 0), 1);
    EXPECT_EQ(ModelListEntryShown(&t, 2, 0x1, 50000.0f, 0), 0);
    ModelListDraw(nullptr); // nothing
    EXPECT_EQ(stg32::TaniFrame(0), 0);
    EXPECT_EQ(stg32::TaniFrame(3), 1);
    EXPECT_EQ(stg32::TaniFrame(25), 12);
    EXPECT_EQ(stg32::TaniFrame(26), 0);
}

// The flip-book land: group 0 has three frame models and two frame-0 entries; group 1 has none
// (a gap), group 2 one frame. Group 0 shows model n mod 3 at frame n; the gap shows nothing.
TEST(Stage32Background, LandModChgGroups) {
    KZS_CHUNK_MODEL models[4] = {};
    KZS_OBJECT nodes[5] = {};
    LandEntry e[5] = {};
    const struct { u32 mask; s32 model; } rows[5] = {{0x0000, 0}, {0x0001, 1}, {0x0002, 2}, {0x0000, 0}, {0x0200, 3}};
    for (int i = 0; i < 5; i++) {
        nodes[i].model = &models[rows[i].model];
        e[i].object = &nodes[i];
        e[i].groupMask = rows[i].mask;
    }
    LandTable t{};
    t.count = 5;
    t.entries = e;
    s32 lo = 0, hi = 0;
    LandModChgGroupRange(&t, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    LandTable empty{};
    LandModChgGroupRange(&empty, &lo, &hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, -1);

    Task* task = LandModChgCreate(&t);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->data1->timer, 3);
    const stg32::LandModChgWork* w = LandModChgWorkOf(task);
    ASSERT_TRUE(w && w->groups);
    EXPECT_EQ(w->groups[0].frameCount, 3);
    EXPECT_EQ(w->groups[0].entryCount, 2);
    EXPECT_EQ(w->groups[1].frameCount, 0);
    EXPECT_EQ(w->groups[1].entryCount, 0);
    EXPECT_EQ(w->groups[2].frameCount, 1);
    for (int n = 0; n < 7; n++) EXPECT_EQ(LandModChgFrame(&w->groups[0], n), &models[n % 3]) << n;
    // A clock past the top of the integers goes on in the cycle (2^31 is 2 past a multiple of 3,
    // 2^32 - 1 one short of one).
    const struct { s32 frame; int model; } wrapped[] = {{INT32_MIN, 2}, {INT32_MIN + 1, 0}, {-1, 0}, {-2, 2}};
    for (const auto& c : wrapped) EXPECT_EQ(LandModChgFrame(&w->groups[0], c.frame), &models[c.model]) << c.frame;
    EXPECT_EQ(LandModChgFrame(&w->groups[1], 5), nullptr);
    EXPECT_EQ(LandModChgFrame(&w->groups[2], 5), &models[3]);
    EXPECT_EQ(LandModChgCreate(nullptr), nullptr);
    TaskReleaseAll();
}

// The flip-book land draws its frames only with its table's own texture list: a table without one
// (its list word empty or outside the data) draws nothing, where it drew with whatever list an
// earlier display left current.
TEST(Stage32Background, TheFlipBookLandDrawsOnlyWithItsTablesList) {
    GpuFixture fx;
    ResourceFolder res;
    res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
    ASSERT_EQ(LoadDataLibrary(), 1);
    auto* shape = static_cast<KZS_OBJECT*>(GetDataExport("object_stg22_beam"));
    ASSERT_TRUE(shape && shape->model);
    KZS_OBJECT nodes[2] = {};
    LandEntry e[2] = {};
    for (int i = 0; i < 2; i++) {
        nodes[i].model = shape->model;
        nodes[i].pos[2] = -60.0f;
        nodes[i].scale[0] = nodes[i].scale[1] = nodes[i].scale[2] = 1.0f;
        e[i].object = &nodes[i];
    }
    e[1].groupMask = 0x0001; // frame 1 of group 0; entry 0 is the frame-0 entry it is drawn at
    KZS_TEXTURE_LIST own = {nullptr, 0}, other = {nullptr, 0};
    const TextureListsLoaded loaded({&own}); // as the stage's table loads the land's archive
    for (const bool listed : {true, false}) {
        LandTable t{};
        t.count = 2;
        t.entries = e;
        t.texList = listed ? &own : nullptr;
        Task* task = LandModChgCreate(&t);
        ASSERT_NE(task, nullptr);
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = fx.gpu.draws.size();
        task->disp(task);
        EXPECT_EQ(fx.gpu.draws.size() > before, listed) << listed;
        EXPECT_EQ(kzCurrentTexState->texList, listed ? &own : &other) << listed;
        TaskReleaseAll();
    }
    DataLibraryUnload();
}

// A flip-book table of the data module: a frame-0 entry whose object lies outside the module's
// data places nothing (the display would read its node), the entry beside it still does.
TEST(Stage32Background, LandModChgLeavesOutAnEntryNamingAnObjectOutsideTheData) {
    KZS_CHUNK_MODEL model = {};
    KZS_OBJECT inside = {}, outside = {};
    inside.model = outside.model = &model;
    LandEntry e[2] = {};
    e[0].object = &inside;
    e[1].object = &outside;
    LandTable t{};
    t.count = 2;
    t.entries = e;
    const void* bases[] = {e, &inside, &model};
    const u32 sizes[] = {sizeof e, sizeof inside, sizeof model};
    ConvertModuleSpansSet(bases, sizes, 3);
    Task* task = LandModChgCreate(&t);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    ASSERT_NE(task, nullptr);
    const stg32::LandModChgWork* w = LandModChgWorkOf(task);
    ASSERT_TRUE(w && w->groups);
    EXPECT_EQ(w->groups[0].frameCount, 1);
    ASSERT_EQ(w->groups[0].entryCount, 1);
    EXPECT_EQ(w->groups[0].entries[0].object, &inside);
    TaskReleaseAll();
}

// The big meteor: not set up while a player stands within 180 of its place; then raised by 5;
// a player touching it without an attack leaves it whole; another object hitting it makes it
// burst on the next frame.
TEST_F(Stage32Scenario, BigMeteorWaitsAndBursts) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 30.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, "METEOBIG"}};
    Play();
    Task* m = Placed(stg32::TYPE_METEOBIG);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 5; i++) {
        PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
        Frame();
    }
    EXPECT_EQ(m->exec, stg32::MeteoBigCreate);
    PlayerData1Tbl[0]->pos = {0.0f, G, -200.0f};
    Frame();
    ASSERT_EQ(m->exec, stg32::MeteoBigExec);
    EXPECT_EQ(m->dispExtra, stg32::MeteoBigLightDisplay);
    EXPECT_NEAR(m->data1->pos.y, G + 35.0f, 1.0f);

    for (int i = 0; i < 10; i++) {
        PlayerData1Tbl[0]->pos = {m->data1->pos.x, m->data1->pos.y - 10.0f, m->data1->pos.z - 25.0f};
        Frame();
    }
    ASSERT_EQ(Placed(stg32::TYPE_METEOBIG), m);
    EXPECT_EQ(m->data1->index, 0);
    PlayerData1Tbl[0]->pos = {0.0f, G, -300.0f};

    Task* rock = TaskSpawn(TASK_DATA1, 2, BlastExec, "TestRock");
    ASSERT_NE(rock, nullptr);
    rock->data1->pos = m->data1->pos;
    const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0x77, 0, 0, {0, 0, 0}, 20.0f, 0, 0, 0, {0, 0, 0}};
    ASSERT_NE(ColliAttach(rock, &sphere, 1, 4), 0);
    ASSERT_GE(Until(10, [&] { return m->data1->index != 0; }), 0);
    Frame();
    EXPECT_EQ(m->exec, TaskRelease); // burst
    TaskRelease(rock);
}

// Two-player play: the levels are not switched, no fireballs come, meteors still fall, an iron
// box is a wooden one, and both players get footprints.
TEST_F(Stage32Scenario, TwoPlayerPlay) {
    stage.stage = 32;
    stage.objectList = &Stage32Objects;
    stage.setObjects = {{0, {0, 0, 0}, {60.0f, G + 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "IRON3"}};
    Start();
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {32, 0, 4};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 4;
    ASSERT_GE(Until(400, [] { return StageLoopState == 16 && PlayerData1Tbl[0] && PlayerData1Tbl[1]; }), 0);
    ASSERT_NE(stg32::BgTask, nullptr);
    EXPECT_EQ(TaskRingCountByExec(stg32::BgTask->child, stg32::AsiatoExec), 2);
    EXPECT_EQ(TaskRingCountByExec(stg32::BgTask->child, AsiotoStep), 0); // no footstep sounds
    Task* box = Placed(stg32::TYPE_IRON3);
    ASSERT_NE(box, nullptr);
    // The two-player start shows its intro before objects run.
    ASSERT_GE(Until(400, [&] { return box->exec != stg32::IronCreate; }), 0);
    EXPECT_GE(Until(3, [&] { return box->exec == stg32::ContWoodExec; }), 0); // from its second run
    ASSERT_NE(LandCurrent, nullptr);
    LandCurrent->entries[0].flags |= 0x20000000u | 1u; // a lower-level entry, solid
    s32 meteors = 0;
    for (int i = 0; i < 300; i++) {
        PlayerData1Tbl[0]->pos = {500.0f, 250.0f, 500.0f}; // on the upper level
        Frame();
        ASSERT_EQ(TaskFindByName("ObjectFireBall"), nullptr);
        if (stg32::MeteoFallCount32 > meteors) meteors = stg32::MeteoFallCount32;
    }
    EXPECT_TRUE(LandCurrent->entries[0].flags & 1u); // not switched
    EXPECT_GT(meteors, 0);
    LandCurrent->entries[0].flags &= ~0x20000000u;
}

} // namespace
