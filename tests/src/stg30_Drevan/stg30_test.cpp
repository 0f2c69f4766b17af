// Stage 30, the space run: its module through the program's own path (direct start, game-mode
// machine, stage frame loop), the meteor rain of the background task, the descent tube and the
// burning debris.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>

#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/fog_task.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_switch.h"
#include "src/path.h"
#include "src/stg30_Drevan/o_fr_burst.h"
#include "src/stg30_Drevan/o_fr_glind.h"
#include "src/stg30_Drevan/o_fr_small.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/BossCommon/boss_draw.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/play_counters.h"
#include "src/Kzutil/kzmath.h"
#include "src/stg30_Drevan/o_fr_rocket.h"
#include "src/stg30_Drevan/stg30.h"
#include "src/stage_draw.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/list_draws.h"
#include "tests/support/log_count.h"
#include "tests/support/made_block.h"
#include "tests/support/task_find.h"

namespace stg30 {
namespace {
// The tube counters of the background task: the fog counter (byte 3) and the cool-down (its user
// word).
s32 TubeFogCounter(const Task* bg) {
    return bg && bg->data1 ? bg->data1->byte3 : 0;
}
s32 TubeCooldown(const Task* bg) {
    return bg ? (s32)bg->userWord : 0;
}
} // namespace
} // namespace stg30

namespace {

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

s32 CountByName(const char* name) {
    s32 n = 0;
    for (s32 level = 0; level < TASK_LEVEL_COUNT; level++) {
        Task* head = TaskLevelHeads[level];
        if (!head) continue;
        Task* t = head;
        do {
            if (t->name && std::strcmp(t->name, name) == 0) n++;
            t = t->next;
        } while (t && t != head);
    }
    return n;
}

class Stage30Scenario : public GameScenario {
  protected:
    void TearDown() override {
        TimeStopMask = 0;
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    void Play() {
        stage.stage = 30;
        stage.objectList = &Stage30Objects;
        pads.input.SetPadConnected(0, true);
        Start();
        DirectStart = {30, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    // Player 1 held at a point (he falls freely there: no floor).
    void HoldAt(const KZS_VECTOR& p) { PlayerData1Tbl[0]->pos = p; }
};

// The module and the meteor rain: the stage runs on its own mode record with its background task;
// meteors come around screen 0's camera and live 102 steps; none come during a time stop, and the
// falling ones stand still then.
TEST_F(Stage30Scenario, ModuleAndMeteorRain) {
    CrashPieceParams = {0.989f, 0.089f, 160, 55.0f};
    Play();
    // Space's low gravity for the flying pieces, kept after the stage.
    EXPECT_FLOAT_EQ(CrashPieceParams.drag, 0.99f);
    EXPECT_FLOAT_EQ(CrashPieceParams.gravity, 0.038f);
    EXPECT_EQ(CrashPieceParams.lifeBase, 90);
    EXPECT_FLOAT_EQ(CrashPieceParams.lifeRange, 30.0f);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG30   ", 8) == 0);
    EXPECT_EQ(CurrentMode->init, Stage30Init);
    EXPECT_EQ(Stage30Objects.count, 87u);
    EXPECT_EQ(std::strcmp(Stage30Objects.entries[stg30::TYPE_BURST].name, "BURST"), 0);
    ASSERT_NE(stg30::BgTask, nullptr);
    EXPECT_EQ(stg30::BgTask->exec, stg30::BgExec);
    EXPECT_EQ(FogRecordA, &stg30::FogA);
    EXPECT_EQ(FogRecordB, &stg30::FogB);
    EXPECT_EQ(FogBlend, 0.0f);
    // The background marks its draw passes: 1 while the sky draws, 3 after it.
    DrawPassWord = 0;
    Frame();
    EXPECT_EQ(DrawPassWord, 3);

    while (Task* old = TaskFindByName("ObjectMeteoFall_stg30")) TaskRelease(old);
    KZS_VECTOR cam = CameraViewPtr[0]->pos;
    ASSERT_GE(Until(400,
                    [&] {
                        if (TaskFindByName("ObjectMeteoFall_stg30")) return true;
                        cam = CameraViewPtr[0]->pos; // where the rain centred
                        return false;
                    }),
              0);
    Task* m = TaskFindByName("ObjectMeteoFall_stg30");
    const f32 dx = m->data1->pos.x - cam.x, dz = m->data1->pos.z - cam.z;
    const f32 r = std::sqrt(dx * dx + dz * dz);
    EXPECT_GE(r, 3000.0f); // 3000-3500 out, not moved before its first step
    EXPECT_LE(r, 3500.0f);
    EXPECT_NEAR(m->data1->pos.y, cam.y + 2500.0f, 1e-2f);
    EXPECT_EQ(m->data1->ang[2], stg30::METEOR_LIFETIME);

    // Time stop: nothing new, the falling ones hold.
    TimeStopMask = 1;
    const s32 before = CountByName("ObjectMeteoFall_stg30");
    const KZS_VECTOR held = m->data1->pos;
    for (int i = 0; i < 200; i++) Frame();
    EXPECT_LE(CountByName("ObjectMeteoFall_stg30"), before);
    EXPECT_EQ(m->data1->pos.y, held.y);
    TimeStopMask = 0;

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(stg30::BgTask, nullptr);
}

// Before the land is made the stage works out again the bounding sphere of every flagged (drawn)
// entry of its main land from the mesh model's vertices: the centre of their box and the largest
// distance from it plus 0.5; an entry without the flag keeps its model's sphere.
TEST_F(Stage30Scenario, TheLandsFlaggedMeshModelsGetTheirSpheresFromTheirVerticesAtInit) {
    stage.stage = 30;
    stage.objectList = &Stage30Objects;
    pads.input.SetPadConnected(0, true);
    Start();
    auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0030"));
    ASSERT_NE(land, nullptr);
    ASSERT_GE(land->count, 1);
    // Three points: box x -10..30, y 0..30, z 6: centre (10, 15, 6); the two lower corners lie 25
    // from it, the top one 15.
    f32 points[9] = {-10.0f, 0.0f, 6.0f, 30.0f, 0.0f, 6.0f, 10.0f, 30.0f, 6.0f};
    KZS_MESH_ATTR attr = {1, 12, 3, 65, points, sizeof(points)};
    KZS_MESH_MODEL flagged{}, plain{};
    flagged.vertexAttribs = plain.vertexAttribs = &attr;
    plain.radius = 7.0f;
    KZS_OBJECT flaggedNode{}, plainNode{};
    flaggedNode.model = &flagged;
    plainNode.model = &plain;
    // The module's table gets its own back however the test ends.
    struct Keep {
        LandTable* table;
        LandTable kept;
        ~Keep() { *table = kept; }
    } keep{land, *land};
    LandEntry entries[3] = {land->entries[0], {{10.0f, 15.0f, 6.0f}, 30.0f, &flaggedNode, 0, 0, LAND_DRAWN},
                            {{10.0f, 15.0f, 6.0f}, 30.0f, &plainNode, 0, 0, 0}};
    const MadeBlock made(entries, sizeof entries);
    land->entries = entries;
    land->count = 3;
    land->drawCount = 0; // none of them is drawn
    DirectStart = {30, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16; }), 0);
    EXPECT_FLOAT_EQ(flagged.center[0], 10.0f);
    EXPECT_FLOAT_EQ(flagged.center[1], 15.0f);
    EXPECT_FLOAT_EQ(flagged.center[2], 6.0f);
    EXPECT_FLOAT_EQ(flagged.radius, 25.5f);
    EXPECT_FLOAT_EQ(plain.center[0], 0.0f);
    EXPECT_FLOAT_EQ(plain.radius, 7.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The descent tube: an entry burst at the mouth (one per visit), then inside the tube the fog
// counter climbs to 30 and the fog follows it; with 15 bursts live no new one comes, but the
// counter still climbs.
TEST_F(Stage30Scenario, DescentTube) {
    Play();
    Task* bg = stg30::BgTask;
    ASSERT_NE(bg, nullptr);
    // At the mouth, just outside the tube's lower region.
    const KZS_VECTOR mouth = {stg30::TubeA.x, stg30::TubeA.y - 100.0f, stg30::TubeA.z + 150.0f};
    HoldAt(mouth);
    Frame();
    EXPECT_EQ(stg30::TubeCooldown(bg), stg30::TUBE_COOLDOWN - 1);
    ASSERT_EQ(stg30::BurstCount, 1);
    HoldAt(mouth);
    Frame();
    EXPECT_EQ(stg30::BurstCount, 1); // the same visit

    // Inside, on the axis: the midpoint of A and B.
    const KZS_VECTOR mid = {stg30::TubeA.x, (stg30::TubeA.y + stg30::TubeB.y) * 0.5f,
                            (stg30::TubeA.z + stg30::TubeB.z) * 0.5f};
    for (int i = 0; i < 10; i++) {
        HoldAt(mid);
        Frame();
    }
    EXPECT_EQ(stg30::TubeFogCounter(bg), 10);
    EXPECT_NEAR(FogBlend, 10.0f / 30.0f, 1e-6f);
    EXPECT_GT(stg30::BurstCount, 1);

    stg30::BurstCount += 100; // as if many were live
    const s32 live = CountByName("ObjectBurst");
    for (int i = 0; i < 30; i++) {
        HoldAt(mid);
        Frame();
    }
    EXPECT_EQ(stg30::TubeFogCounter(bg), 30);
    EXPECT_LE(CountByName("ObjectBurst"), live);
    stg30::BurstCount -= 100;

    // Below the mouth but far off the axis: the counter stays.
    HoldAt({mid.x + 2000.0f, mid.y, mid.z});
    Frame();
    EXPECT_EQ(stg30::TubeFogCounter(bg), 30);
    // Out of the lower region: back to 0.
    HoldAt({0.0f, 0.0f, 20000.0f});
    Frame();
    EXPECT_EQ(stg30::TubeFogCounter(bg), 0);

    // A restart (the background task lives on) starts the fog and the entry cool-down afresh,
    // also where the counter would stay.
    HoldAt(mouth);
    Frame();
    for (int i = 0; i < 5; i++) {
        HoldAt(mid);
        Frame();
    }
    ASSERT_EQ(stg30::TubeFogCounter(bg), 5);
    ASSERT_GT(stg30::TubeCooldown(bg), 0);
    RestartKeepProgress(); // back at the last check point
    ASSERT_EQ(stg30::BgTask, bg);
    ASSERT_EQ(StageLoopState, 7);
    HoldAt({mid.x + 2000.0f, mid.y, mid.z});
    Frame();
    EXPECT_EQ(stg30::TubeFogCounter(bg), 0);
    EXPECT_EQ(stg30::TubeCooldown(bg), 0);
}

// Without their texture lists of the data module the wind ring and a rail piece (the rail and its
// light strip) draw nothing, whatever list an earlier display left current (they drew with no list
// at all, untextured).
TEST_F(Stage30Scenario, TheWindRingAndARailWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg30_ringkaz", "texlist_stg30_glind0"};
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 40.0f, -100.0f}, {0, 0, 0}, "RINGKAZ"},
                        {0, {0, 0, 0}, {100.0f, G, -100.0f}, {0, 0, 0}, "GLIND"}};
    Play();
    Frame();
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (u16 type : {stg30::TYPE_RINGKAZ, stg30::TYPE_GLIND}) {
        Task* t = Placed(type);
        ASSERT_NE(t, nullptr) << type;
        ASSERT_NE(t->disp, nullptr) << type;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        EXPECT_EQ(harness.gpu.draws.size(), before) << type;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << type;
    }
}

// Without the signs' texture lists of the data module the trick, ship, end and end-E signs and the
// light bar draw nothing, whatever list an earlier display left current (they drew with no list at
// all, untextured).
TEST_F(Stage30Scenario, SignsAndTheLightBarWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_stg30_sign", "texlist_stg30_sign_b"};
    struct Case {
        u16 type;
        const char* name;
        f32 variant;
    };
    const Case cases[] = {{82, "SIGNTRICK", 0.0f}, {81, "SIGNSHIP", 0.0f}, {72, "SIGNEND", 0.0f},
                          {72, "SIGNEND", 1.0f},   {77, "SIGNENDE", 1.0f}, {78, "LIGHTBAR", 0.0f}};
    stage.setObjects.clear();
    for (size_t i = 0; i < std::size(cases); i++)
        stage.setObjects.push_back(
            {0, {0, 0, 0}, {40.0f * (f32)i, G + 40.0f, -100.0f}, {cases[i].variant, 0.0f, 0.0f}, cases[i].name});
    Play();
    Frame();
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    s32 seen[128] = {};
    for (const Case& c : cases) {
        Task* t = Placed(c.type, seen[c.type]++);
        ASSERT_NE(t, nullptr) << c.name;
        ASSERT_NE(t->disp, nullptr) << c.name;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        LateDrawFlush();
        EXPECT_EQ(harness.gpu.draws.size(), before) << c.name << " " << c.variant;
        EXPECT_EQ(kzCurrentTexState->texList, &other) << c.name << " " << c.variant;
    }
}

// A placed burst with start delay 80 waits for a player, then 80 active frames, then falls.
TEST_F(Stage30Scenario, PlacedBurstWaitsItsDelay) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 200.0f, 8000.0f}, {0.0f, 0.0f, 80.0f}, "BURST"}};
    Play();
    // Debris lives only while player 1 is short of the course's end (z 7500).
    Task* b = nullptr;
    ASSERT_GE(Until(60,
                    [&] {
                        HoldAt({0.0f, 200.0f, 8100.0f});
                        return (b = Placed(stg30::TYPE_BURST)) != nullptr;
                    }),
              0);
    EXPECT_EQ(b->exec, stg30::BurstExec);
    EXPECT_EQ(b->data1->action, stg30::BURST_WAITING);
    const f32 y0 = b->data1->pos.y;
    for (int i = 0; i < 5; i++) {
        HoldAt({0.0f, 200.0f, 8100.0f});
        Frame();
    }
    EXPECT_EQ(b->data1->pos.y, y0); // no player within 10
    HoldAt({0.0f, 200.0f, 8000.0f});
    Frame();
    EXPECT_EQ(b->data1->action, stg30::BURST_ACTIVE);
    const int moved = Until(200, [&] {
        HoldAt({0.0f, 200.0f, 8000.0f});
        return b->data1->pos.y != y0;
    });
    EXPECT_EQ(moved, 80);
}

// A burst's trigger radius is a SET number: an infinite one no longer wakes it with player 1 100
// away (the plain radius is 10).
TEST_F(Stage30Scenario, ABurstOfAnInfiniteRadiusWaitsForANearPlayer) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 200.0f, 8000.0f}, {0.0f, INFINITY, 0.0f}, "BURST"}};
    Play();
    Task* b = nullptr;
    ASSERT_GE(Until(60,
                    [&] {
                        HoldAt({0.0f, 200.0f, 8100.0f});
                        return (b = Placed(stg30::TYPE_BURST)) != nullptr;
                    }),
              0);
    Until(5, [] {
        PlayerData1Tbl[0]->pos = {0.0f, 200.0f, 8100.0f};
        return false;
    });
    EXPECT_EQ(b->data1->action, stg30::BURST_WAITING);
}

// The course's end clears a placed burst for good: with player 1 past z 7500 and the burst's place
// still in its placing range, it does not come back.
TEST_F(Stage30Scenario, APlacedBurstClearedAtTheCourseEndStaysGone) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, 200.0f, 8000.0f}, {0.0f, 0.0f, 0.0f}, "BURST"}};
    Play();
    ASSERT_GE(Until(60,
                    [&] {
                        HoldAt({0.0f, 200.0f, 8100.0f});
                        return Placed(stg30::TYPE_BURST) != nullptr;
                    }),
              0);
    s32 seen = 0;
    for (int i = 0; i < 12; i++) {
        HoldAt({0.0f, 200.0f, 7000.0f});
        Frame();
        if (i >= 3 && Placed(stg30::TYPE_BURST)) seen++;
    }
    EXPECT_EQ(seen, 0);
}

// The launch rocket: a player by the pad boards once the rocket has risen, it aims (at least 8
// frames in the aiming state), flies straight at 9 a step and ends within 9 of the target with the
// player let go; the pad makes a new rocket. Targets over 45 degrees up, or below the pad, make
// steep pads; a pad waiting for its switch keeps its rocket down until the switch is on.
TEST_F(Stage30Scenario, LaunchRocketCarriesThePlayerToItsTarget) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -120.0f}, {0.0f, 0.0f, -500.0f}, "STROCKET"},
                        {0, {0, 0, 0}, {150.0f, G, 0.0f}, {150.0f, 400.0f, 100.0f}, "STROCKET"},
                        {0, {0, 0, 0}, {-150.0f, G, 0.0f}, {-150.0f, G - 100.0f, 300.0f}, "STROCKET"},
                        {0, {1, 0, 5}, {100.0f, G, 100.0f}, {100.0f, G, 400.0f}, "STROCKET"}};
    Play();
    Task* pad = Placed(stg30::TYPE_STROCKET, 0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->exec, stg30::StRocketPadExec);
    EXPECT_NE(pad->data1->index, RPAD_UPRIGHT);
    EXPECT_EQ(pad->data1->ang[1], 0x4000); // toward -z
    Task* up = Placed(stg30::TYPE_STROCKET, 1);
    Task* down = Placed(stg30::TYPE_STROCKET, 2);
    Task* waiting = Placed(stg30::TYPE_STROCKET, 3);
    ASSERT_TRUE(up && down && waiting);
    EXPECT_EQ(up->data1->index, RPAD_UPRIGHT);
    EXPECT_EQ(down->data1->index, RPAD_UPRIGHT);
    EXPECT_NE(waiting->data1->index, RPAD_UPRIGHT);
    EXPECT_EQ(waiting->data1->action, RPAD_READY);
    for (int i = 0; i < 3; i++) Frame();
    EXPECT_EQ(waiting->data1->action, RPAD_READY); // switch 5 off
    SwitchFlags[5] |= SWITCH_ON;
    Frame();
    EXPECT_EQ(waiting->data1->action, RPAD_RISING);
    SwitchFlags[5] = 0;
    // The pad's collision is live while a player is within its model's radius + 32 of its centre.
    {
        const auto* node = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg30_cl_rocketpad"));
        ASSERT_TRUE(node && node->model);
        const auto* m = static_cast<const LandColliModel*>(node->model);
        ASSERT_NEAR(m->centre.x, 0.0f, 1e-3f); // so the pad's heading leaves the centre in place
        ASSERT_NEAR(m->centre.z, 0.0f, 1e-3f);
        const f32 cy = G + m->centre.y, dy = G - cy;
        for (const f32 reach : {m->radius + 36.0f, m->radius + 28.0f}) {
            const f32 dx = std::sqrt(reach * reach - dy * dy);
            for (int i = 0; i < 2; i++) {
                PlayerData1Tbl[0]->pos = {100.0f + dx, G, 100.0f};
                PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
                Frame();
            }
            EXPECT_EQ(waiting->data1->status & 0x100, reach < m->radius + 32.0f ? 0x100 : 0) << reach;
        }
    }

    RocketPadWork* w = RocketPadWorkOf(pad);
    // Each rocket carries its two shapes: the body (centre 9.4 high, -9.4 on a steep pad) and
    // the catching sphere, switched on while nobody rides.
    for (Task* p : {pad, up}) {
        Task* r = RocketPadWorkOf(p)->rocket;
        ASSERT_TRUE(r && r->data1->colli && r->data1->colli->shapes);
        ASSERT_EQ(r->data1->colli->shapeCount, 2);
        EXPECT_FLOAT_EQ(r->data1->colli->shapes[0].centre.y, p == up ? -9.4f : 9.4f);
        EXPECT_EQ(r->data1->colli->shapes[0].state & 3, 0);
        EXPECT_EQ(r->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    }
    ASSERT_GE(Until(120,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G, -100.0f};
                        return pad->data1->action == RPAD_AIMING;
                    }),
              0);
    Task* rocket = w->rocket;
    ASSERT_NE(rocket, nullptr);
    // By the rising pad the player's rail grace was renewed to 5 each frame (less one frame start).
    ASSERT_NE(PlayerWorkTbl[0], nullptr);
    EXPECT_GE(PlayerWorkTbl[0]->graceCounter, 4);
    EXPECT_LE(PlayerWorkTbl[0]->graceCounter, 5);
    EXPECT_EQ(rocket->data1->index, 0);
    EXPECT_EQ(rocket->data1->action, ROCKET_CARRYING);
    const int aiming = Until(60, [&] { return pad->data1->action == RPAD_READY; });
    EXPECT_GE(aiming, 8);
    EXPECT_EQ(rocket->data1->action, ROCKET_FLYING);
    EXPECT_EQ(w->rocket, nullptr);
    EXPECT_EQ(w->rides, 1);
    // Ridden, the catching sphere is off and, once the rocket has counted more than 10 ridden
    // frames, the body's shape is in mode 2.
    EXPECT_NE(rocket->data1->colli->shapes[1].attr & COLLI_ATTR_DISABLED, 0u);
    ASSERT_GE(Until(10, [&] { return (rocket->data1->colli->shapes[0].state & 3) == 2; }), 0);
    EXPECT_EQ(rocket->spare, 11u);
    const KZS_VECTOR target = {0.0f, 0.0f, -500.0f};
    KZS_VECTOR last{};
    ASSERT_GE(Until(100,
                    [&] {
                        last = rocket->data1->pos;
                        return rocket->exec == TaskRelease;
                    }),
              0);
    const f32 dx = last.x - target.x, dy = last.y - target.y, dz = last.z - target.z;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 9.0f);
    // On the way the rider was held at the nose.
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, last.z, 5.0f);
    Frame();
    EXPECT_EQ(w->rides, 0);
    // A new rocket rises from the pad.
    ASSERT_GE(Until(30, [&] { return w->rocket != nullptr && pad->data1->action == RPAD_RISING; }), 0);
}

// A rider who misses is let go at once, on the pad or in flight: the rocket ends and the pad makes
// its next one. The miss's mark is set by hand: stage 30 is a two-player race stage too, where a
// miss lets the play go on and the player comes back at its start.
class Stage30RocketMiss : public Stage30Scenario, public ::testing::WithParamInterface<bool> {};

TEST_P(Stage30RocketMiss, ALaunchRocketLetsGoOfARiderWhoMisses) {
    const bool inFlight = GetParam();
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -120.0f}, {0.0f, 0.0f, -2000.0f}, "STROCKET"}};
    Play();
    Task* pad = Placed(stg30::TYPE_STROCKET, 0);
    ASSERT_NE(pad, nullptr);
    RocketPadWork* w = RocketPadWorkOf(pad);
    ASSERT_GE(Until(120,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G, -100.0f};
                        return pad->data1->action == RPAD_AIMING;
                    }),
              0);
    Task* rocket = w->rocket;
    ASSERT_NE(rocket, nullptr);
    if (inFlight) {
        ASSERT_GE(Until(60, [&] { return rocket->data1->action == ROCKET_FLYING; }), 0);
    }
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    HoldAt({0.0f, G, 200.0f});
    Frame();
    Frame();
    EXPECT_EQ(w->rides, 0);
    EXPECT_NE(pad->data1->action, RPAD_AIMING);
    EXPECT_NE(w->rocket, rocket);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, 200.0f, 5.0f);
    EXPECT_GE(Until(5, [&] { return w->rocket != nullptr; }), 0);
    PlayerWorkTbl[0]->status &= (u16)~PLWS_MISSED;
}

INSTANTIATE_TEST_SUITE_P(OnThePadAndInFlight, Stage30RocketMiss, ::testing::Bool());

// A pad whose SET target is not a finite number aims at 0 in that axis: its heading is a defined
// angle and its rocket, once boarded, has a finite point to fly to and end at.
// The launch pad and its rocket draw with the pad's texture list of the data module and draw
// nothing where the module lacks it: the rocket, drawn after its pad, took whatever list was
// current (the one an earlier display left where the pad drew nothing).
TEST(Stage30RocketLists, ThePadAndItsRocketDrawOnlyWithThePadsList) {
    for (const bool body : {false, true}) {
        SCOPED_TRACE(body ? "rocket" : "pad");
        const ListDraws draws = DrawsWithAndWithoutList("texlist_stg30_rocketpad", [&] {
            Task pad{}, rocket{};
            TaskData1 padData{}, rocketData{};
            RocketPadWork work{};
            pad.data1 = &padData;
            rocket.data1 = &rocketData;
            rocket.parent = &pad;
            padData.pos = rocketData.pos = {0.0f, 0.0f, -60.0f};
            SlotSet(pad.work64, &work);
            work.rocket = &rocket;
            work.opening = 7.0f;
            (body ? stg30::StRocketBodyDisplay : stg30::StRocketPadDisplay)(body ? &rocket : &pad);
        });
        EXPECT_GT(draws.whole, 0u);
        EXPECT_EQ(draws.lacking, 0u);
    }
}

TEST_F(Stage30Scenario, ALaunchRocketWithADamagedTargetAimsAtZeroThere) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, -120.0f}, {inf, G, nan}, "STROCKET"}};
    Play();
    Task* pad = Placed(stg30::TYPE_STROCKET, 0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->data1->scale.x, 0.0f);
    EXPECT_EQ(pad->data1->scale.y, G);
    EXPECT_EQ(pad->data1->scale.z, 0.0f);
    EXPECT_EQ(pad->data1->ang[1], -0x4000); // toward +z
    EXPECT_NE(pad->data1->index, RPAD_UPRIGHT);
}

// A rail piece's path that goes (the piece culled or broken) is first let go by a player riding
// it or handed it, so the grind step never reads a freed path.
TEST(Stage30Rails, APathThatGoesIsLetGoByItsRiderFirst) {
    const s32 rot0[3] = {0, 0, 0};
    const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
    PathData* p = stg30::RailPiecePathBuild(&at, rot0, &stg30::RailCurvedTemplate, true);
    ASSERT_NE(p, nullptr);
    PlayerWork rider{};
    TaskData1 riderData{};
    rider.path = p;
    riderData.status = PLST_PATH;
    TaskData1* const oldData = PlayerData1Tbl[1];
    PlayerWork* const oldWork = PlayerWorkTbl[1];
    PlayerData1Tbl[1] = &riderData;
    PlayerWorkTbl[1] = &rider;
    stg30::RailPiecePathFree(p);
    PlayerData1Tbl[1] = oldData;
    PlayerWorkTbl[1] = oldWork;
    EXPECT_EQ(rider.path, nullptr);
    EXPECT_EQ(riderData.status & PLST_PATH, 0);
}

// The rail path builder: the template moved to the position, angles kept at rotation 0; a jump
// of the X angle over 0x3000 gives the pair (x - 0x8000, 0x8000 - y) from there on, a jump of the
// Y angle the pair (0x8000 - x, y - 0x8000); without continuity the angles stay as computed.
TEST(Stage30Rails, PathBuilderPlacesAndKeepsAnglesContinuous) {
    const s32 rot0[3] = {0, 0, 0};
    const KZS_VECTOR at = {100.0f, 20.0f, -30.0f};
    PathData* p = stg30::RailPiecePathBuild(&at, rot0, &stg30::RailCurvedTemplate, true);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->count, 13);
    EXPECT_EQ(p->form, 1);
    EXPECT_NEAR(p->length, 116.62f, 1e-3f);
    const auto* pts = static_cast<const PathPoint1*>(p->points);
    EXPECT_NEAR(pts[0].pos.x, 105.25f, 1e-3f);
    EXPECT_NEAR(pts[0].pos.y, 20.0f, 1e-3f);
    EXPECT_NEAR(pts[12].pos.x, 60.0f, 1e-3f);
    EXPECT_NEAR(pts[12].pos.y, 105.25f, 1e-3f);
    EXPECT_NEAR(pts[12].pos.z, -30.0f, 1e-3f);
    const s16 angY[13] = {-15723, -12626, -6984, -2166, -1665, -4903, -9815, -13909, -15148, -12358, -6150, -1323, -1323};
    for (int i = 0; i < 13; i++) {
        EXPECT_NEAR(pts[i].angX, 0, 2) << i;
        EXPECT_NEAR(pts[i].angY, angY[i], 2) << i;
    }
    EXPECT_FLOAT_EQ(pts[8].segLen, 47.14f);
    stg30::RailPiecePathFree(p);

    // Half a turn about y: the rail's far end lies on the other side.
    const s32 rotY[3] = {0, 0x8000, 0};
    p = stg30::RailPiecePathBuild(&at, rotY, &stg30::RailCurvedTemplate, true);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(static_cast<const PathPoint1*>(p->points)[12].pos.x, 140.0f, 1e-2f);
    EXPECT_NEAR(static_cast<const PathPoint1*>(p->points)[0].pos.x, 94.75f, 1e-2f);
    stg30::RailPiecePathFree(p);

    struct Case {
        s16 x1, y1;
        s16 wantX, wantY; // points 1 and 2 with continuity
    };
    const Case cases[] = {
        {0x3800, 0, (s16)-0x4800, (s16)-0x8000}, // X jump: flip A
        {0, 0x4000, (s16)-0x8000, (s16)-0x4000}, // Y jump: flip B
        {0x2000, 0x2000, 0x2000, 0x2000},        // within 0x3000: as computed
    };
    for (const Case& c : cases) {
        PathPoint1 raw[3] = {{0, 0, 10.0f, {0, 0, 0}}, {c.x1, c.y1, 10.0f, {10, 0, 0}}, {c.x1, c.y1, 0.0f, {20, 0, 0}}};
        const PathData tmpl = {1, 3, 20.0f, raw, nullptr};
        for (bool cont : {true, false}) {
            PathData* q = stg30::RailPiecePathBuild(&at, rot0, &tmpl, cont);
            ASSERT_NE(q, nullptr);
            const auto* qp = static_cast<const PathPoint1*>(q->points);
            for (int i = 1; i < 3; i++) {
                EXPECT_NEAR(qp[i].angX, cont ? c.wantX : c.x1, 2) << c.x1 << " " << c.y1 << " " << cont << " " << i;
                EXPECT_NEAR(qp[i].angY, cont ? c.wantY : c.y1, 2) << c.x1 << " " << c.y1 << " " << cont << " " << i;
            }
            stg30::RailPiecePathFree(q);
        }
    }

    // The straight kind: (int)scale x as unsigned, mod 3.
    const struct { f32 x; s32 kind; } kinds[] = {{0.0f, 0}, {4.0f, 1}, {4.9f, 1}, {5.0f, 2}, {-1.0f, 0}, {-2.0f, 2}};
    for (const auto& k : kinds) EXPECT_EQ(stg30::RailStraightKind(k.x), k.kind) << k.x;
    EXPECT_EQ(stg30::RailStraightTemplates[1].length, 150.0f);
}

// Placed rails in the frame loop: GLIND and GLIND_B carry their curved rail and a feet-rail
// controller (GLIND_B a second collision child); a GLINDRB of scale x 4 is 150 long, its lamp
// phase steps 640 a frame, and player 1 standing on it is taken onto its path.
TEST_F(Stage30Scenario, GrindRailsTakeThePlayer) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G, 0.0f}, {4.0f, 2.0f, 0.0f}, "GLINDRB"},
                        {0, {0, 0, 0}, {300.0f, G, 300.0f}, {1.0f, 0.0f, 0.0f}, "GLIND"},
                        {0, {0, 0, 0}, {-300.0f, G, 300.0f}, {1.0f, 0.0f, 0.0f}, "GLIND_B"}};
    Play();
    Task* a = Placed(stg30::TYPE_GLIND);
    Task* b = Placed(stg30::TYPE_GLIND_B);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->exec, stg30::RailPieceExec);
    EXPECT_EQ(a->data1->index, stg30::RAIL_CURVED);
    EXPECT_EQ(b->data1->index, stg30::RAIL_CURVED_B);
    for (Task* t : {a, b}) {
        const PathData* path = stg30::RailPiecePathOf(t);
        ASSERT_NE(path, nullptr);
        const auto* pts = static_cast<const PathPoint1*>(path->points);
        EXPECT_NEAR(pts[0].pos.x - t->data1->pos.x, 5.25f, 1e-3f);
        EXPECT_NEAR(pts[12].pos.x - t->data1->pos.x, -40.0f, 1e-3f);
        EXPECT_NEAR(pts[12].pos.y - t->data1->pos.y, 85.25f, 1e-3f);
        Task* ctrl = t->child;
        while (ctrl && ctrl->exec != PathCtrlExecRide) ctrl = ctrl->next == t->child ? nullptr : ctrl->next;
        ASSERT_NE(ctrl, nullptr);
        EXPECT_EQ(PathCtrlWorkOf(ctrl)->path, path);
    }
    bool second = false;
    for (Task* c = b->child; c; c = c->next == b->child ? nullptr : c->next) second |= c->exec == stg30::RailPieceBExec;
    EXPECT_TRUE(second);
    EXPECT_EQ(a->data1->status & 0x100, 0); // no player near
    // The collision is live while a player is within the model's radius + 15 of its centre.
    const auto* model = static_cast<const KZS_MESH_MODEL*>(GetDataExport("mesh_stg30_glind0"));
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->radius, 0.0f);
    const KZS_VECTOR c = {300.0f + model->center[0], G + model->center[1], 300.0f + model->center[2]};
    struct Near {
        f32 dx;
        u16 bit;
    };
    for (const Near n : {Near{model->radius + 10.0f, 0x100}, Near{model->radius + 20.0f, 0}, Near{0.0f, 0x100}}) {
        for (int i = 0; i < 2; i++) {
            PlayerData1Tbl[0]->pos = {c.x + n.dx, c.y, c.z};
            Frame();
        }
        EXPECT_EQ(a->data1->status & 0x100, n.bit) << n.dx;
    }
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};

    Task* r = Placed(stg30::TYPE_GLINDRB);
    ASSERT_NE(r, nullptr);
    const PathData* rail = stg30::RailPiecePathOf(r);
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->length, 150.0f);
    EXPECT_NEAR(static_cast<const PathPoint1*>(rail->points)[0].pos.x, 75.0f, 1e-3f);
    const s16 phase = r->data1->timer;
    Frame();
    EXPECT_EQ((s16)(r->data1->timer - phase), stg30::RAIL_LAMP_STEP);
    ASSERT_GE(Until(30,
                    [&] {
                        PlayerData1Tbl[0]->pos = {10.0f, G, 0.0f};
                        return (PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 31;
                    }),
              0);
    EXPECT_EQ(PlayerWorkTbl[0]->path, rail);
}

// The light bar's running lamp and the platform's part switches.
TEST(Stage30Objects, LampsAndParts) {
    const struct { s32 frame; bool reversed; s32 lit, next;
    } lamps[] = {{0, false, 0, 1},  {15, false, 0, 1},  {16, false, 1, 2},
                 {96, false, 6, 0}, {112, false, 0, 1}, {0, true, 6, 5},
                 {96, true, 0, 6},  {-1, false, 1, 2}}; // -1 counts as 2^32 - 1: lamp 1
    for (const auto& c : lamps) {
        s32 lit = -1, next = -1;
        stg30::LightBarLamps(c.frame, c.reversed, &lit, &next);
        EXPECT_EQ(lit, c.lit) << c.frame << " " << c.reversed;
        EXPECT_EQ(next, c.next) << c.frame << " " << c.reversed;
    }
    const struct { s32 rotX; u32 parts; } parts[] = {{0, 0}, {0x0101, 0x5}, {0xF000, 0x8}, {0x0030, 0x2}, {0x1111, 0xF}};
    for (const auto& c : parts) EXPECT_EQ(stg30::PlatformParts(c.rotX), c.parts) << c.rotX;
}

// The small objects in the frame loop: a spinning meteor turns 65 and 81 a frame with no extra
// rate, a still one stands; a platform with rotation x 0x0101 has its land and parts 0 and 2,
// live near a player; the light bar's shape bobs; the sign counts 32 frames a sound; the wind
// ring spins 144 a frame and marks a touch for 3 frames.
TEST_F(Stage30Scenario, SmallObjects) {
    stage.setObjects = {{0, {0, 0, 0}, {100.0f, G + 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "METEO_MOVE"},
                        {0, {0, 0, 0}, {-100.0f, G + 100.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, "METEO_SET"},
                        {0, {0x0101, 0x1000, 0}, {0.0f, G - 200.0f, 300.0f}, {0.0f, 0.0f, 0.0f}, "FRSTAGE"},
                        {0, {0, 0, 0}, {0.0f, G, -300.0f}, {0.0f, 0.0f, 0.0f}, "LIGHTBAR"},
                        {0, {0, 0, 0}, {200.0f, G, -300.0f}, {1.0f, 0.0f, 0.0f}, "SIGNEND"},
                        {0, {0, 0, 0}, {-200.0f, G + 50.0f, -300.0f}, {0.0f, 0.0f, 0.0f}, "RINGKAZ"}};
    Play();
    Task* move = Placed(stg30::TYPE_METEO_MOVE);
    Task* still = Placed(stg30::TYPE_METEO_SET);
    Task* plat = Placed(stg30::TYPE_FRSTAGE);
    Task* bar = Placed(stg30::TYPE_LIGHTBAR);
    Task* sign = Placed(stg30::TYPE_SIGNEND);
    Task* ring = Placed(stg30::TYPE_RINGKAZ);
    ASSERT_TRUE(move && still && plat && bar && sign && ring);
    EXPECT_EQ(move->exec, MeteoMoveExec);
    EXPECT_EQ(still->exec, ObjCullEnlistExec);
    // The platform registers its collision with land flag 1 and the size class of its collision
    // model's radius + 15 (above 200: 0, above 100: 0x20000000, above 30: 0x40000000, else 0x60000000).
    {
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg30_cl_frstage"));
        ASSERT_TRUE(land && land->model);
        const f32 reach = static_cast<const LandColliModel*>(land->model)->radius + 15.0f;
        const u32 size = reach > 200.0f ? 0u : reach > 100.0f ? 0x20000000u : reach > 30.0f ? 0x40000000u : 0x60000000u;
        const DynColliEntry* e = nullptr;
        for (s32 i = 0; i < DynColliCount; i++)
            if (DynColliList[i].owner == plat) e = &DynColliList[i];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->flags & 0x60000001u, size | 1u);
    }
    ASSERT_NE(move->data1->colli, nullptr);
    // 0.7 of the data module's kind-0 model's radius, plus 10 for kind 0.
    const auto* kind0 = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg30_meteo0"));
    ASSERT_NE(kind0, nullptr);
    EXPECT_FLOAT_EQ(move->data1->colli->shapes[0].a,
                    0.7f * static_cast<const KZS_CHUNK_MODEL*>(kind0->model)->radius + 10.0f);
    const KZS_ANGLE a0 = move->data1->ang[0], a1 = move->data1->ang[1];
    const KZS_ANGLE s0 = still->data1->ang[0];
    Frame();
    EXPECT_EQ((u16)(move->data1->ang[0] - a0), 65);
    EXPECT_EQ((u16)(move->data1->ang[1] - a1), 81);
    EXPECT_EQ(still->data1->ang[0], s0);

    EXPECT_EQ(plat->exec, Stage43PieceExec);
    EXPECT_NE(DynLandSlot(plat), nullptr);
    std::vector<KZS_ANGLE> yaws;
    for (Task* c : TaskRingLive(plat->child)) yaws.push_back(c->data1->ang[1]);
    ASSERT_EQ(yaws.size(), 2u);
    // Each part turned by its template's yaw in the data module (parts 0 and 2) plus the platform's.
    const auto* part0 = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg30_cl_frstage_part0"));
    const auto* part2 = static_cast<const KZS_OBJECT*>(GetDataExport("object_stg30_cl_frstage_part2"));
    ASSERT_TRUE(part0 && part2);
    EXPECT_EQ(yaws[0], (KZS_ANGLE)(u16)(part0->ang[1] + 0x1000));
    EXPECT_EQ(yaws[1], (KZS_ANGLE)(u16)(part2->ang[1] + 0x1000));
    EXPECT_EQ(plat->data1->status & 0x100, 0);
    PlayerData1Tbl[0]->pos = {0.0f, G - 190.0f, 300.0f};
    Frame();
    EXPECT_NE(plat->data1->status & 0x100, 0);

    for (int i = 0; i < 3; i++) {
        PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
        const s32 n = GameFrameCount; // the count the objects see in this frame
        Frame();
        EXPECT_NEAR(bar->data1->colli->shapes[0].centre.y, 5.0f * kzSin((KZS_ANGLE)(n * 384)) + 19.5f, 1e-4f);
    }
    ASSERT_GE(Until(40, [&] { return sign->data1->timer == 0; }), 0);
    Frame();
    EXPECT_EQ(Until(40, [&] { return sign->data1->timer == 0; }), 31);

    const s16 spin = ring->data1->timer;
    Frame();
    EXPECT_EQ((s16)(ring->data1->timer - spin), 144);
    PlayerData1Tbl[0]->pos = {-200.0f, G + 40.0f, -300.0f};
    Frame();
    EXPECT_EQ(ring->data1->byte3, 3);
    PlayerData1Tbl[0]->pos = {0.0f, G, 0.0f};
    Frame();
    EXPECT_EQ(ring->data1->byte3, 2);
}

// A platform part turned by its own yaw is solid where it lies: the sphere that tells it a player
// is near turns with the part, so a player on a part whose collision lies off its origin stands on
// it. Part 2 (turned half a turn) of a platform turned 0x1000, its collision moved 100 along x.
TEST_F(Stage30Scenario, TurnedPartIsSolidWhereItLies) {
    Play();
    auto* part2 = static_cast<KZS_OBJECT*>(GetDataExport("object_stg30_cl_frstage_part2"));
    ASSERT_TRUE(part2 && part2->model);
    auto* model = static_cast<LandColliModel*>(part2->model);
    const KZS_VECTOR keptCentre = model->centre;
    model->centre = {100.0f, 0.0f, 0.0f};
    Task* plat = TaskSpawn(TASK_DATA1, 2, stg30::PlatformCreate, "FRSTAGE");
    ASSERT_NE(plat, nullptr);
    plat->data1->pos = {0.0f, G - 200.0f, 100.0f};
    plat->data1->ang[0] = 0x0100; // part 2 only
    plat->data1->ang[1] = 0x1000;
    HoldAt({0.0f, G - 190.0f, 100.0f});
    Frame();
    std::vector<Task*> parts = TaskRingLive(plat->child);
    ASSERT_EQ(parts.size(), 1u);
    Task* part = parts[0];
    EXPECT_EQ(part->data1->ang[1], (KZS_ANGLE)(u16)(part2->ang[1] + 0x1000));
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, plat->data1->pos.x, plat->data1->pos.y, plat->data1->pos.z);
    kzRotateY(&m, part->data1->ang[1]);
    KZS_VECTOR lies;
    kzCalcPoint(&m, &lies, &model->centre, 0);
    for (int i = 0; i < 2; i++) {
        HoldAt(lies);
        Frame();
    }
    EXPECT_NE(part->data1->status & 0x100, 0);
    // Far from it the part takes no part in the collision.
    HoldAt({0.0f, G + 200.0f, 100.0f});
    Frame();
    EXPECT_EQ(part->data1->status & 0x100, 0);
    plat->exec = TaskRelease;
    Frame();
    model->centre = keptCentre;
}

// A burst made by code at a point, active at once with a velocity.
Task* MakeBurst(const KZS_VECTOR& at, s32 kind, s32 life, const KZS_VECTOR& v) {
    Task* t = TaskSpawn(TASK_DATA1, 2, stg30::ObjectBurst, "ObjectBurst");
    if (!t) return nullptr;
    t->data1->pos = at;
    t->data1->scale = {(f32)kind, 0.0f, 0.0f};
    t->data1->timer = (s16)life;
    if (!stg30::BurstSetup(t)) return nullptr;
    stg30::BurstWorkOf(t)->velocity = v;
    t->data1->action = stg30::BURST_ACTIVE;
    return t;
}

// Debris made by code: a limited piece blinks in its last 29 frames and is gone after its last;
// a piece behind the camera frees itself after 11 undrawn display calls, an unlimited one does
// not; a big chunk hit while moving toward -z is slowed to a fifth, reversed, and held 120
// frames near the player; one moving toward +z is not.
// Debris is drawn without fog, which it gives back as it found it: on a pass drawn without fog
// what is drawn after it stays unfogged.
TEST_F(Stage30Scenario, BurstDebrisGivesTheFogBackAsItFoundIt) {
    Play();
    Task* piece = MakeBurst({0.0f, 300.0f, 8600.0f}, 0, 40, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(piece, nullptr);
    ASSERT_EQ(piece->disp, stg30::BurstDisplay);
    const u8 before = KzFogEnable;
    for (const u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        piece->disp(piece);
        EXPECT_EQ(KzFogEnable, fog);
    }
    KzFogEnable = before;
    kzUpdateFog();
    piece->exec = TaskRelease;
}

TEST_F(Stage30Scenario, BurstLifetimeAndHits) {
    Play();
    const KZS_VECTOR home = {0.0f, 300.0f, 8000.0f};
    HoldAt(home);
    Frame();
    Task* limited = MakeBurst({0.0f, 300.0f, 8600.0f}, 1, 40, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(limited, nullptr);
    EXPECT_EQ(limited->dispExtra, stg30::BurstLightDisplay);
    int hidden = 0, life = 0;
    life = Until(60, [&] {
        HoldAt(home);
        const s32 left = (u16)limited->data1->timer;
        if (stg30::BurstHidden(limited)) {
            EXPECT_LE(left, stg30::BURST_BLINK_FRAMES);
            hidden++;
        }
        return limited->exec == TaskRelease;
    });
    EXPECT_EQ(life, 40);
    EXPECT_GT(hidden, 10);

    // Behind the camera.
    const CameraView* v = CameraViewPtr[0];
    ASSERT_NE(v, nullptr);
    const KZS_VECTOR back = {v->pos.x - v->dir.x * 300.0f, v->pos.y - v->dir.y * 300.0f, v->pos.z - v->dir.z * 300.0f};
    Task* behind = MakeBurst(back, 2, 1000, {0.0f, 0.12f, 0.0f});
    Task* forever = MakeBurst(back, 2, 0, {0.0f, 0.12f, 0.0f});
    ASSERT_TRUE(behind && forever);
    const int gone = Until(40, [&] {
        HoldAt(home);
        return behind->exec == TaskRelease;
    });
    EXPECT_GE(gone, stg30::BURST_UNDRAWN_MAX);
    EXPECT_LE(gone, stg30::BURST_UNDRAWN_MAX + 2);
    EXPECT_NE(forever->exec, TaskRelease);
    TaskRelease(forever);

    struct Case {
        f32 vz;
        bool slowed;
    };
    for (const Case c : {Case{-2.0f, true}, Case{2.0f, false}}) {
        Task* big = MakeBurst({0.0f, 300.0f, 8000.0f}, 0, 0, {0.0f, 0.0f, c.vz});
        ASSERT_NE(big, nullptr);
        const int hit = Until(10, [&] {
            HoldAt({big->data1->pos.x, big->data1->pos.y, big->data1->pos.z});
            return stg30::BurstWorkOf(big)->nearTimer > 100;
        });
        if (c.slowed) {
            ASSERT_GE(hit, 0);
            EXPECT_GT(stg30::BurstWorkOf(big)->velocity.z, 0.0f);
            EXPECT_LT(stg30::BurstWorkOf(big)->velocity.z, 0.2f * 2.0f);
        } else {
            EXPECT_LT(hit, 0);
        }
        TaskRelease(big);
        Frame();
    }
}

// While a chunk's own probe finds no floor, player 1 standing on solid floor (bit 0 of his floor
// flags) gives it his ground: under him at his floor height; without that bit it keeps its own.
TEST_F(Stage30Scenario, ChunkWithoutFloorTakesPlayerOnesGround) {
    Play();
    const KZS_VECTOR home = {0.0f, 300.0f, 8000.0f};
    HoldAt(home);
    Frame();
    Task* t = MakeBurst({0.0f, 300.0f, 8600.0f}, 1, 0, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    stg30::BurstWork* w = stg30::BurstWorkOf(t);
    ASSERT_FALSE(w->sides.yBelow.hit); // nothing under it
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(pw, nullptr);
    struct Case {
        u32 flags;
        f32 x;
        f32 expectX, expectY;
    };
    w->groundPoint = {-1.0f, -2.0f, -3.0f};
    for (const Case c : {Case{0u, 40.0f, -1.0f, -2.0f}, Case{1u, 50.0f, 50.0f, 123.0f}}) {
        PlayerData1Tbl[0]->pos = {c.x, 300.0f, 8000.0f};
        pw->probe.floorFlags = c.flags;
        pw->probe.floorHeight = 123.0f;
        stg30::BurstGroundProbe(t);
        EXPECT_EQ(w->groundPoint.x, c.expectX) << c.flags;
        EXPECT_EQ(w->groundPoint.y, c.expectY) << c.flags;
    }
    TaskRelease(t);
}

// A chunk rolling on the ground turns, on the next frame, as a wheel along its motion: its spin
// angles taken about z, then y, then x make the turn about the level axis across its heading.
TEST_F(Stage30Scenario, ARollingChunksSpinTurnsItAboutTheAxisAcrossItsMotion) {
    Play();
    HoldAt({0.0f, 300.0f, 8000.0f});
    Frame();
    for (const KZS_VECTOR v : {KZS_VECTOR{0.0f, 0.0f, 6.0f}, KZS_VECTOR{6.0f, 0.0f, 6.0f},
                               KZS_VECTOR{6.0f, 0.0f, 0.0f}, KZS_VECTOR{-4.0f, 0.0f, 6.0f}}) {
        Task* t = MakeBurst({0.0f, 5.0f, 8600.0f}, 1, 0, v);
        ASSERT_NE(t, nullptr);
        stg30::BurstWork* w = stg30::BurstWorkOf(t);
        // A level ground plane at height 0 under the chunk (set here by hand).
        w->groundPoint = {0.0f, 0.0f, 8600.0f};
        w->groundAng[0] = w->groundAng[1] = w->groundAng[2] = 0;
        w->sides.yBelow.hit = 1;
        stg30::BurstExec(t); // one frame of the chunk alone
        const f32 vx = w->velocity.x, vz = w->velocity.z;
        const s32 heading = kzAngleFromRadians(std::atan2(vx, vz));
        const f32 roll = std::sqrt(vx * vx + vz * vz) / 157.0f * 65536.0f;
        KZS_MATRIX expect = ComObjIdentity, got = ComObjIdentity;
        kzRotateY(&expect, heading);
        kzRotateX(&expect, (s32)roll);
        kzRotateY(&expect, -heading);
        kzRotateZ(&got, w->spin[0]);
        kzRotateY(&got, w->spin[1]);
        kzRotateX(&got, w->spin[2]);
        for (s32 r = 0; r < 3; r++)
            for (s32 c = 0; c < 3; c++)
                EXPECT_NEAR(got.m[r * 4 + c], expect.m[r * 4 + c], 2e-3f) << v.x << " " << v.z << " " << r << c;
        TaskRelease(t);
    }
}

// A big chunk throws pieces at player 1: each is one of the small kinds, limited to 300-449
// frames, active at once, and keeps the big one's start delay (7 here) before it moves.
TEST_F(Stage30Scenario, BigBurstThrowsPiecesKeepingItsDelay) {
    Play();
    const KZS_VECTOR home = {0.0f, 300.0f, 8000.0f};
    HoldAt(home);
    Frame();
    Task* big = TaskSpawn(TASK_DATA1, 2, stg30::ObjectBurst, "ObjectBurst");
    ASSERT_NE(big, nullptr);
    big->data1->pos = {0.0f, 300.0f, 8700.0f};
    big->data1->scale = {0.0f, 0.0f, 7.0f};
    ASSERT_EQ(stg30::BurstSetup(big), 1);
    big->data1->action = stg30::BURST_ACTIVE;
    const s32 before = CountByName("ObjectBurst");
    ASSERT_GE(Until(600,
                    [&] {
                        HoldAt(home);
                        return CountByName("ObjectBurst") > before;
                    }),
              7);
    Task* piece = nullptr;
    Task* head = TaskLevelHeads[2];
    Task* t = head;
    do {
        if (t != big && t->name && std::strcmp(t->name, "ObjectBurst") == 0 && t->data1 && t->data1->scale.x >= 1.0f)
            piece = t;
        t = t->next;
    } while (t && t != head);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->exec, stg30::BurstExec);
    EXPECT_EQ(piece->data1->action, stg30::BURST_ACTIVE);
    EXPECT_GE((s32)piece->data1->scale.x, 1);
    EXPECT_LE((s32)piece->data1->scale.x, 3);
    EXPECT_EQ(piece->data1->scale.z, 7.0f);
    EXPECT_GE((u16)piece->data1->timer, 299);
    EXPECT_LE((u16)piece->data1->timer, 449);
    const KZS_VECTOR at = piece->data1->pos;
    const s32 counted = stg30::BurstWorkOf(piece)->delay;
    ASSERT_LE(counted, 2);
    for (int i = 0; i < 5; i++) {
        HoldAt(home);
        Frame();
    }
    EXPECT_EQ(piece->data1->pos.x, at.x);
    EXPECT_EQ(piece->data1->pos.z, at.z);
    EXPECT_EQ(stg30::BurstWorkOf(piece)->delay, counted + 5);
}

// The hero himself on a 200-long straight rail (turned a quarter about y: along +z): dropped on
// its start he is taken onto it and grinds; given a speed of 4 along it he slides 4 a frame on
// the rail's line and leaves it past its end, falling off.
TEST_F(Stage30Scenario, HeroGrindsAlongARail) {
    stage.setObjects = {{0, {0, 0x4000, 0}, {0.0f, G + 30.0f, -100.0f}, {2.0f, 0.0f, 0.0f}, "GLINDRB"}};
    stage.stage = 30;
    stage.objectList = &Stage30Objects;
    pads.input.SetPadConnected(0, true);
    Start();
    DirectStart = {30, 0, 0};
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    Task* r = Placed(stg30::TYPE_GLINDRB);
    ASSERT_NE(r, nullptr);
    const PathData* rail = stg30::RailPiecePathOf(r);
    ASSERT_NE(rail, nullptr);
    ASSERT_EQ(rail->length, 200.0f);
    const auto* pts = static_cast<const PathPoint1*>(rail->points);
    EXPECT_NEAR(pts[0].pos.z, -200.0f, 1e-3f);
    EXPECT_NEAR(pts[1].pos.z, 0.0f, 1e-3f);
    TaskData1* hero = PlayerData1Tbl[0];
    hero->pos = {pts[0].pos.x, pts[0].pos.y + 2.0f, pts[0].pos.z - 5.0f};
    ASSERT_GE(Until(10, [&] { return (hero->status & 0x2000) && PlayerWorkTbl[0]->path == rail; }), 0);
    PlayerWorkTbl[0]->spd.x = -4.0f; // forward for his facing is back along the rail
    Frame();
    const f32 d0 = PlayerWorkTbl[0]->pathDist;
    for (int i = 0; i < 20; i++) Frame();
    EXPECT_NEAR(PlayerWorkTbl[0]->pathDist - d0, 80.0f, 1.0f);
    EXPECT_NEAR(hero->pos.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hero->pos.y, pts[0].pos.y, 1e-3f);
    EXPECT_NEAR(hero->pos.z, pts[0].pos.z + PlayerWorkTbl[0]->pathDist, 1e-2f);
    ASSERT_GE(Until(60, [&] { return !(hero->status & 0x2000); }), 0);
    EXPECT_GT(hero->pos.z, pts[1].pos.z - 5.0f);
}

// The scrolled land the background draws is the data module's table: an entries word of it that
// leads outside the module is refused with a log line and nothing there is read, as for every land
// table of the module (the background's own far distance and texture list change nothing of that).
TEST_F(Stage30Scenario, TheScrolledLandReadsNoEntriesOutsideTheModule) {
    Play();
    const LandTableLeadsElsewhere away(static_cast<LandTable*>(GetDataExport("objLandTable0030_uv")));
    ASSERT_TRUE(away.ok());
    plat::DebugCaptureStart();
    Frame();
    EXPECT_GE(Occurrences(plat::DebugCaptureTake(), "land table entries"), 1u);
    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

} // namespace
