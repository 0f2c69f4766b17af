// The golem's arena (stage 64) through the program's own path: the direct start, the game-mode
// machine and the stage frame loop on the synthetic arena, with the test character striking the
// weak point until the golem collapses and the stage is cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolem/golem_stair.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossGolem/o_golem_udreel.h"
#include "src/BossGolemE/golem_e.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/OBJECT/ef_glow.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzchunk.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "platform/system.h"
#include "engine/vertex_batch.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/module_table.h"
#include "src/motionctrl.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "src/Kzutil/kzmath.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/land_builder.h"
#include "tests/support/scripted_random.h"
#include "tests/support/colli_inject.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/src/BossGolem/golem_ashiba_probe.h"

namespace {
class GolemScenario : public GameScenario {
  protected:
    void Play(s32 stageNumber, SetObjList* objects, const char* setFirst, const char* setSecond) {
        stage.stage = stageNumber;
        stage.objectList = objects;
        stage.setFirst = setFirst;
        stage.setSecond = setSecond;
        stage.setObjects = {};
        Start();
        DirectStart = {(s16)stageNumber, 0, 0};
        TestCharacterTakesOver({0.0f, 200.0f, 210.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    static f32 Flat(const TaskData1* d) {
        return std::sqrt(d->pos.x * d->pos.x + d->pos.z * d->pos.z);
    }
    // A floor a test lays into a step's land slot: it outlives the session's last frame.
    TestColliModel stepFloor;
};

// Strips sent while a display runs, and those sent under the draw bits 0x2400.
s32 g_strips, g_stripsLit;
void (*g_batchStripReal)(s32);
void CountStrips(Task* t) {
    g_batchStripReal = KzPort.batchStrip;
    KzPort.batchStrip = [](s32 n) {
        g_strips++;
        if ((DrawCtrlFlags & 0x2400u) == 0x2400u) g_stripsLit++;
        if (g_batchStripReal) g_batchStripReal(n);
    };
    g_strips = g_stripsLit = 0;
    t->disp(t);
    KzPort.batchStrip = g_batchStripReal;
}

// The hall's tint over its 60-frame cycle: alpha m / 4 of full over frames 0-4, then (59 - m) / 54;
// the clock counts as unsigned, so past the top of the integers it goes on in its cycle.
TEST(GolemHallLook, TintRisesAndFadesInItsCycleAtAnyClock) {
    const struct {
        s32 frame;
        u32 tint;
    } cases[] = {{0, 0x00FFFFFFu},           {2, 0x7FFFFFFFu},        {4, 0xFFFFFFFFu},
                 {5, 0xFFFFFFFFu},           {59, 0x00FFFFFFu},       {60, 0x00FFFFFFu},
                 {-1, 0xCFFFFFFFu} /* 15 */, {INT32_MIN, 0xF0FFFFFFu} /* 8 */};
    for (const auto& c : cases)
        EXPECT_EQ(GolemHallTint(c.frame), c.tint) << c.frame;
}

TEST_F(GolemScenario, FiveStrikesOnTheCrownBringTheGolemDownAndClearTheStage) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    EXPECT_EQ(CurrentMode->init, GolemStageInit);
    ASSERT_NE(GolemWorkPtr, nullptr);
    ASSERT_NE(GolemTask, nullptr);
    GolemWork* w = GolemWorkPtr;
    EXPECT_EQ(w->health, 5.0f);
    EXPECT_EQ(w->state, GOLEM_INTRO);
    EXPECT_NE(BossTitleCurrent, nullptr);
    for (s32 i = 0; i < ASHIBA_COUNT; i++)
        EXPECT_EQ(AshibaAction(i) == ASHIBA_GONE, i == 2 || i == 10) << i;
    for (Task* lift : UdreelTable)
        EXPECT_NE(lift, nullptr);
    EXPECT_EQ(GolemArenaRadius, 233.333f);

    // The player stands on the first platform; the intro ends after 360 frames.
    ASSERT_GE(Until(400, [&] { return w->camState == 1; }), 0);
    EXPECT_EQ(w->state, GOLEM_IDLE);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, 200.0f, 0.5f);
    EXPECT_NEAR(Flat(PlayerData1Tbl[0]), 210.0f, 1.0f);
    // All six lifts still hang, the far side's too (about 446 from the player's platform).
    const std::vector<Task*> lifts = TaskRingLive(TaskLevelHeads[2], "ObjectGolemUdreel");
    EXPECT_EQ(lifts.size(), 6u);
    for (Task* lift : UdreelTable)
        EXPECT_NE(std::find(lifts.begin(), lifts.end(), lift), lifts.end());

    for (int strike = 0; strike < 5; strike++) {
        const f32 before = w->health;
        PlayerData1Tbl[0]->pos = {w->crownPoint.x, w->crownPoint.y + 15.0f, w->crownPoint.z};
        TestCharacterSpin(0);
        ASSERT_GE(Until(60, [&] { return w->health < before; }), 0) << strike;
        EXPECT_EQ(w->health, before - 1.0f);
        EXPECT_EQ(w->launching, 1);
        if (strike == 4) break;
        ASSERT_GE(Until(300, [&] { return w->launching == 0; }), 0) << strike;
        Until(5, [] { return false; });
        const TaskData1* p = PlayerData1Tbl[0];
        EXPECT_NEAR(p->pos.y, 200.0f, 16.0f) << strike;
        // Thrown towards (0, 200, 240) on platform 0, kept inside the ring's 233.333.
        EXPECT_NEAR(Flat(p), 233.333f, 0.01f) << strike;
        if (strike == 0) {
            EXPECT_NEAR(p->pos.x, 0.0f, 6.0f);
        }
    }
    // The fifth strike: the defeat; the platforms come back and the stage is cleared.
    ASSERT_GE(Until(10, [&] { return w->state == GOLEM_DEFEAT; }), 0);
    ASSERT_GE(Until(400, [] { return StageCleared != 0; }), 0);
    EXPECT_EQ(w->health, 0.0f);
    EXPECT_NE(AshibaAction(2), ASHIBA_GONE);
    EXPECT_NE(AshibaAction(10), ASHIBA_GONE);
    // The gauge has drained and closes (it frees itself); leaving the stage frees the golem.
    Task* gauge = GolemTask->child;
    while (gauge && gauge->exec != BossPowerGuageExec && gauge->next != GolemTask->child)
        gauge = gauge->next;
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->data1->action, BOSS_GAUGE_CLOSE);
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(GolemWorkPtr, nullptr);
    EXPECT_EQ(BossTitleCurrent, nullptr);
    EXPECT_EQ(PlayerMotionTbl[199].motion, nullptr);
}

// The steps and the crest on the head drawn from the data module's shapes on the recording device:
// a step draws its front model, a head step also its target's glow unless the target is struck;
// the crest draws its model and its ring, and sheds a ring of five dust particles every 20 frames
// once the golem collapses.
TEST_F(GolemScenario, StepsTargetsAndTheCrestDrawAndTheCrestShedsDustInTheCollapse) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    ASSERT_NE(GolemTask, nullptr);
    Task* crest = nullptr;
    for (Task* t : TaskRingLive(GolemTask->child))
        if (t->exec == CrestExec) crest = t;
    ASSERT_NE(crest, nullptr);
    EXPECT_EQ(crest->disp, CrestDisplay);
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    auto drawsOf = [&](Task* t) {
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        return harness.gpu.draws.size() - before;
    };
    const struct {
        s32 step;
        s32 targetHit;
        size_t draws;
    } cases[] = {{0, 0, 1}, {2, 0, 1}, {3, 0, 2}, {5, 0, 2}, {4, 1, 1}};
    for (const auto& c : cases) {
        Task* step = GolemStairs[c.step];
        ASSERT_NE(step, nullptr) << c.step;
        StairWorkOf(step)->targetHit = c.targetHit;
        EXPECT_EQ(drawsOf(step), c.draws) << c.step;
        StairWorkOf(step)->targetHit = 0;
    }
    EXPECT_EQ(drawsOf(crest), 2u);
    // The golem's body: its tree posed by its motion, the root's box, the head's and the two
    // hands' (the nodes the body pieces follow carry no model).
    ASSERT_EQ(GolemTask->disp, GolemDisplay);
    EXPECT_EQ(drawsOf(GolemTask), 4u);

    auto freeParticles = [] {
        int n = 0;
        for (const Particle* p = ParticleFreeList; p; p = p->poolLink)
            n++;
        return n;
    };
    const s32 frame = GameFrameCount;
    GameFrameCount = 40;
    int before = freeParticles();
    crest->exec(crest);
    EXPECT_EQ(freeParticles(), before); // no dust while the golem stands
    GolemWorkPtr->state = GOLEM_DEFEAT;
    for (s32 f : {40, 41, 59, 60}) {
        GameFrameCount = f;
        before = freeParticles();
        crest->exec(crest);
        EXPECT_EQ(before - freeParticles(), f % 20 == 0 ? 5 : 0) << f;
    }
    EXPECT_EQ(drawsOf(crest), 2u); // darkened, still both
    GameFrameCount = frame;
}

// A step or the crest whose texture list the data module lacks draws nothing, whatever list an
// earlier display left current; the steps with their lists draw as ever.
TEST_F(GolemScenario, StepsAndTheCrestWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_kihon2_stairs3", "texlist_kihon2_stairs0", "texlist_stand0_emecha1",
                               "texlist_stand0_effectring1"};
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    ASSERT_NE(GolemCrest, nullptr);
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const struct {
        Task* task;
        size_t draws;
    } cases[] = {{GolemStairs[0], 0}, {GolemStairs[3], 0}, {GolemStairs[1], 1}, {GolemStairs[4], 2}, {GolemCrest, 0}};
    for (const auto& c : cases) {
        ASSERT_NE(c.task, nullptr);
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        c.task->disp(c.task);
        EXPECT_EQ(harness.gpu.draws.size() - before, c.draws) << c.task->name;
    }
}

// The crest carries its own land slot from "object_kihon2_cl_golem_cl_head1_boss_golem", placed
// at the head each frame; a head step lets a homing player 1 through only while its target is
// the nearest of his lock-on candidates.
TEST_F(GolemScenario, TheCrestStandsOnTheHeadAndAStepGivesWayToAPlayerHomingOnItsTarget) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    ASSERT_NE(GolemCrest, nullptr);
    EXPECT_EQ(GolemCrest->exec, CrestExec);
    const auto* slot = reinterpret_cast<const KZS_OBJECT*>(GolemCrest->work64);
    ASSERT_NE(slot, nullptr);
    const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport("object_kihon2_cl_golem_cl_head1_boss_golem"));
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(slot->model, land->model);
    EXPECT_EQ(slot->scale[1], 1.0f);
    Frame();
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    KZS_VECTOR head;
    kzCalcPoint(&GolemHeadMatrix, &head, &origin, 0);
    EXPECT_NEAR(slot->pos[0], head.x, 1e-3f);
    EXPECT_NEAR(slot->pos[1], head.y, 1e-3f);
    EXPECT_NEAR(slot->pos[2], head.z, 1e-3f);

    Task* step = GolemStairs[3];
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->child, nullptr);
    TaskData1* target = step->child->data1;
    TaskData1 other{};
    TaskData1* p = PlayerData1Tbl[0];
    const auto* stepSlot = reinterpret_cast<const KZS_OBJECT*>(step->work64);
    ASSERT_NE(stepSlot, nullptr);
    struct Case {
        const char* what;
        u8 action;
        f32 targetDist, otherDist;
        bool near;
    } cases[] = {{"homing, its target nearest", 13, 100.0f, 400.0f, false},
                 {"homing, another target nearest", 13, 400.0f, 100.0f, true},
                 {"not homing", 0, 100.0f, 400.0f, true}};
    for (const Case& c : cases) {
        p->pos = {stepSlot->pos[0], stepSlot->pos[1], stepSlot->pos[2]};
        p->action = c.action;
        NearTargets[0][0] = {&other, c.otherDist};
        NearTargets[0][1] = {target, c.targetDist};
        NearTargets[0][2] = {nullptr, 0.0f};
        HeadStairsPlace(&GolemHeadMatrix);
        EXPECT_EQ((step->data1->status & 0x100) != 0, c.near) << c.what;
    }
    p->action = 0;
    NearTargets[0][0].data1 = nullptr;
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(GolemCrest, nullptr);
}

// A player standing on a head step is carried by it: while the step slides into the head under
// him and while the golem turns, he keeps his place on the step and turns with it; the crest's
// carry record hands on the turn as well. The step's collision model is a flat floor here (the
// data module's is bounds only).
TEST_F(GolemScenario, APlayerOnAHeadStepIsCarriedAsItSlidesInAndAsTheGolemTurns) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GolemWork* w = GolemWorkPtr;
    ASSERT_NE(w, nullptr);
    Task* step = GolemStairs[4];
    ASSERT_NE(step, nullptr);
    StairWork* s = StairWorkOf(step);
    auto* slot = reinterpret_cast<KZS_OBJECT*>(step->work64);
    ASSERT_NE(slot, nullptr);
    slot->model = FlatGround(stepFloor, 20.0f);
    TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    p->pos = {slot->pos[0], slot->pos[1] + 1.0f, slot->pos[2]};
    auto standing = [&] { return (p->status & PLST_GROUND) && pw->carrier == step; };
    ASSERT_GE(Until(30, [&] { return standing() && s->state == STAIR_RETRACTING; }), 0);
    // The player's place in the step's own frame (as the step is drawn).
    auto onStep = [&] {
        KZS_MATRIX m = kzUnitMatrix, inv;
        kzTranslate(&m, slot->pos[0], slot->pos[1], slot->pos[2]);
        kzRotateZYX(&m, slot->ang[2], slot->ang[1], slot->ang[0]);
        kzInvertMatrix(&m, &inv);
        KZS_VECTOR at;
        kzCalcPoint(&inv, &at, &p->pos, 0);
        return at;
    };
    auto near = [](const KZS_VECTOR& a, const KZS_VECTOR& b, f32 tolerance) {
        return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
               std::fabs(a.z - b.z) < tolerance;
    };
    Until(2, [] { return false; });

    // The step slides in (0.036 a frame at full health): 5.4 in 150 frames.
    KZS_VECTOR place = onStep();
    const KZS_VECTOR world = p->pos;
    const f32 offset = s->offset;
    Until(150, [] { return false; });
    ASSERT_EQ(s->state, STAIR_RETRACTING);
    EXPECT_NEAR(s->offset - offset, 5.4f, 0.05f);
    const KZS_VECTOR moved = onStep();
    EXPECT_TRUE(near(moved, place, 0.1f)) << moved.x << " " << moved.y << " " << moved.z;
    EXPECT_GT(std::fabs(p->pos.x - world.x) + std::fabs(p->pos.z - world.z), 5.0f);
    EXPECT_TRUE(standing());

    // The golem turns an eighth of a turn, 256 a frame.
    place = onStep();
    const s32 heading = p->ang[1];
    w->turnMode = 1;
    w->targetYaw = (w->yaw + 0x2000) & 0xFFFF;
    ASSERT_NE(GolemCrest, nullptr);
    const auto* crestCarry = reinterpret_cast<const PlayerCarryRecord*>(GolemCrest->work56);
    s32 crestTurn = 0;
    for (int f = 0; f < 40; f++) {
        GolemTurnStep();
        Frame();
        if (f == 10) crestTurn = crestCarry->angleDelta[1];
    }
    EXPECT_EQ(w->yaw, w->targetYaw);
    EXPECT_EQ(crestTurn, -256); // the crest hands on the head's turn of the frame too
    const KZS_VECTOR turned = onStep();
    EXPECT_TRUE(near(turned, place, 0.5f)) << turned.x << " " << turned.y << " " << turned.z;
    EXPECT_NEAR((s16)(p->ang[1] - heading), -0x2000, 0x100); // a player's heading counts the other way round
    EXPECT_TRUE(standing());
    EXPECT_EQ(w->state, GOLEM_INTRO);
}

// A ring lift draws its pulley, its chain and its handle from the data module, then the ground
// blob under the handle once its probe has found the floor, and gives the draw state back.
TEST_F(GolemScenario, ARingLiftDrawsItsPulleyChainHandleAndGroundBlob) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    Task* lift = UdreelTable[0];
    ASSERT_NE(lift, nullptr);
    ASSERT_EQ(lift->disp, UdreelDisplay);
    Until(20, [] { return false; });
    const bool ground = UdreelWorkOf(lift)->reel.ground > -1000000.0f;
    GpuFixture harness;
    VertexCacheClear();
    plat::DebugCaptureStart();
    kzInitMatrixStack();
    DrawCtrlFlags = 0;
    const size_t before = harness.gpu.draws.size();
    lift->disp(lift);
    EXPECT_EQ(harness.gpu.draws.size() - before, ground ? 4u : 3u);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    EXPECT_EQ(DrawCtrlFlags & 0x2400u, 0u);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "golem_udreel"), 0u); // every name was there
}

// The arena's background task draws the data module's two background models: the hall, tinted
// by the once-a-minute alpha pulse (plainly at full alpha), and the flowing model under the
// additive bits 0x2400, which it takes off again.
TEST_F(GolemScenario, TheBackgroundDrawsItsHallAndItsFlowingModel) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    ASSERT_EQ(bg->disp, GolemBgDisplay);
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    const s32 frame = GameFrameCount;
    plat::DebugCaptureStart();
    for (const s32 f : {0, 2, 4, 30, 59}) {
        GameFrameCount = f;
        kzInitMatrixStack();
        DrawCtrlFlags &= ~0x2400u;
        const size_t before = harness.gpu.draws.size();
        bg->disp(bg);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 2}})) << f;
        EXPECT_EQ(DrawCtrlFlags & 0x2400u, 0u);
    }
    GameFrameCount = frame;
    const std::string log = plat::DebugCaptureTake();
    for (const char* name :
         {"object_golem_bg_hall", "object_golem_bg_flow", "texlist_golem_bg_hall", "texlist_golem_bg_flow"})
        EXPECT_EQ(Occurrences(log, name), 0u) << name;
    // The hall plainly, the flowing model under the additive bits.
    kzInitMatrixStack();
    CountStrips(bg);
    EXPECT_GT(g_stripsLit, 0);
    EXPECT_LT(g_stripsLit, g_strips);
}

// Golem E's arena draws the same two background models, the flowing one without the additive
// bits.
TEST_F(GolemScenario, GolemEsBackgroundDrawsItsFlowingModelWithoutTheAdditiveBits) {
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    Task* bg = TaskFindByName("BgExec");
    ASSERT_NE(bg, nullptr);
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    kzInitMatrixStack();
    DrawCtrlFlags &= ~0x2400u;
    const size_t before = harness.gpu.draws.size();
    CountStrips(bg);
    EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (std::map<uint32_t, int>{{34, 2}}));
    EXPECT_GT(g_strips, 0);
    EXPECT_EQ(g_stripsLit, 0);
    EXPECT_EQ(DrawCtrlFlags & 0x2400u, 0u);
}

// Without their texture lists in the data module the golem's body, the shock ring's wave and ring,
// the crown's ring and the head rings draw nothing, where they drew with whatever list an earlier
// display left current (they draw with them in the test below).
TEST_F(GolemScenario, TheBodyAndTheRingsWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_kihon2_golem", "texlist_wave01_boss_golem", "texlist_magic_ring03_boss_golem",
                               "texlist_stand0_effectring1"};
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    ASSERT_NE(GolemTask, nullptr);
    GpuFixture harness;
    Task* shock = ShockRingCreate(GolemTask, 0);
    ASSERT_NE(shock, nullptr);
    for (int f = 0; f < 12; f++)
        shock->exec(shock); // the wave and the ring both show
    Task* crown = nullptr;
    for (Task* t : TaskRingLive(GolemTask->child))
        if (t->disp == CrownRingDisplay) crown = t;
    ASSERT_NE(crown, nullptr);
    CrownRingOf(crown)->scale = 1.0f;
    MotionCtrl* motion = GolemMotion(GolemTask);
    ASSERT_NE(motion, nullptr);
    const s32 entry = motion->entry;
    motion->entry = 34; // a two-handed blow: the crown's ring shows
    Task* harmless = HeadRingCreate(GolemTask, 1);
    Task* hurting = HeadRingCreate(GolemTask, 0);
    ASSERT_TRUE(harmless && hurting);
    KZS_TEXTURE_LIST other = {nullptr, 0};
    for (Task* t : {GolemTask, shock, crown, harmless, hurting}) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -t->data1->pos.x, -t->data1->pos.y - 5.0f, -t->data1->pos.z - 60.0f);
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        EXPECT_EQ(harness.gpu.draws.size(), before) << t->name;
    }
    motion->entry = entry;
}

// The golem's effects on the recording device: the shock ring's ring, the head ring's two passes
// of the ring model (the chunk model at the root of its tree) and both spheres of the collapse
// fireball draw, each under the additive blend factors, and put the usual factors back after.
TEST_F(GolemScenario, ShockRingHeadRingAndFireballDrawAndPutTheBlendBack) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    ASSERT_NE(GolemTask, nullptr);
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    plat::DebugCaptureStart();
    Task* shock = ShockRingCreate(GolemTask, 0);
    Task* head = HeadRingCreate(GolemTask, 1);
    const KZS_VECTOR at = {0.0f, 150.0f, 0.0f};
    Task* fire = GolemExplosionCreate(&at, 1.0f, 2.0f, 120);
    ASSERT_TRUE(shock && head && fire);
    for (int f = 0; f < 12; f++)
        shock->exec(shock); // the ring shows from frame 11 on
    using Counts = std::map<uint32_t, int>;
    constexpr uint32_t kRing = 286, kBox = 34, kDisc = 70;
    const struct {
        const char* what;
        Task* task;
        Counts draws;
    } cases[] = {{"shock ring", shock, {{kDisc, 1}, {kRing, 1}}}, // the wave until frame 40, the ring from 11
                 {"head ring", head, {{kRing, 2}}},
                 {"fireball", fire, {{kBox, 2}}}};
    for (const auto& c : cases) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -c.task->data1->pos.x, -c.task->data1->pos.y - 5.0f,
                    -c.task->data1->pos.z - 60.0f);
        const size_t before = harness.gpu.draws.size();
        c.task->disp(c.task);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), c.draws) << c.what;
        EXPECT_EQ((kzCurrentTexState->attribute >> KZATTR_DST_SHIFT) & 7u, 5u)
            << c.what; // inverse source alpha
        EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_KEEP_BLEND, 0u) << c.what;
    }
    // The crown's ring: both passes of the ring model during the two-handed blows (motion entries
    // 33-35, 37-39, 41-43), nothing otherwise.
    Task* crown = nullptr;
    for (Task* t : TaskRingLive(GolemTask->child))
        if (t->disp == CrownRingDisplay) crown = t;
    ASSERT_NE(crown, nullptr);
    CrownRingOf(crown)->scale = 1.0f;
    MotionCtrl* motion = GolemMotion(GolemTask);
    ASSERT_NE(motion, nullptr);
    const s32 entry = motion->entry;
    const struct {
        s32 entry;
        Counts draws;
    } crowns[] = {{34, {{kRing, 2}}}, {41, {{kRing, 2}}}, {36, {}}, {0, {}}};
    for (const auto& c : crowns) {
        motion->entry = c.entry;
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, -CrownPoint.x, -CrownPoint.y - 5.0f, -CrownPoint.z - 60.0f);
        const size_t before = harness.gpu.draws.size();
        crown->disp(crown);
        EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), c.draws) << c.entry;
    }
    motion->entry = entry;

    // The fireball's step runs the explosion sphere's UV animation (the writers' record moves no
    // coordinates of our shapes, but the sphere is reported changed to the vertex cache).
    VertexCacheClear();
    fire->exec(fire);
    EXPECT_TRUE(VertexCacheHasKey(ExplosionSphereModel()));
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "explosion_uvcinfo"), 0u);

    // A body piece that moved more than 2 since the last frame sheds a stone (the random draws all
    // 0: below the 1-in-30 chance), drawn as the chunk model at the root of the stone's tree.
    ASSERT_NE(GolemPieceTasks[4], nullptr);
    kzMakeTranslate(&GolemPieceMatrix[4][1], 0.0f, 100.0f, 0.0f);
    kzMakeTranslate(&GolemPieceMatrix[4][0], 3.0f, 100.0f, 0.0f);
    GolemWorkPtr->debrisCount = 0;
    Task* last = GolemTask->child ? GolemTask->child->prev : nullptr;
    {
        ScriptedRandom zeros({0});
        DebrisEmit(4, GolemTask);
    }
    EXPECT_EQ(GolemWorkPtr->debrisCount, 1);
    Task* stone = GolemTask->child ? GolemTask->child->prev : nullptr;
    ASSERT_TRUE(stone && stone != last && stone->disp);
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -100.0f, -60.0f);
    const size_t before = harness.gpu.draws.size();
    stone->disp(stone);
    EXPECT_EQ(harness.VertexCountsSince(before, 1, 400), (Counts{{10, 1}})); // a sprite shape
    // ... under the golem effects' additive blend, which is put back after it.
    ASSERT_GT(harness.gpu.draws.size(), before);
    EXPECT_EQ(harness.gpu.draws.back().destBlend, (uint32_t)plat::GpuBlendOne);
    EXPECT_EQ((kzCurrentTexState->attribute >> KZATTR_DST_SHIFT) & 7u, 5u);
    EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_KEEP_BLEND, 0u);
}

// The fireball faces the camera of the screen being drawn (stage 21 lends it to its pillars in
// two-player play too): drawn for screen 1, it turns by screen 1's view, not by screen 0's.
TEST_F(GolemScenario, TheFireballFacesTheCameraOfTheScreenItIsDrawnFor) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GpuFixture harness;
    VertexCacheClear();
    const KZS_VECTOR at = {0.0f, 150.0f, 0.0f};
    Task* fire = GolemExplosionCreate(&at, 1.0f, 2.0f, 120);
    ASSERT_NE(fire, nullptr);
    CameraView turned{}, straight{};
    turned.ang[1] = 0x4000;
    CameraView* const saved[2] = {CameraViewPtr[0], CameraViewPtr[1]};
    const s32 savedScreen = CameraCurScreen;
    // The vertices of the fireball's draws for a screen with the two screens' views.
    auto worlds = [&](s32 screen, CameraView* v0, CameraView* v1) {
        CameraViewPtr[0] = v0;
        CameraViewPtr[1] = v1;
        CameraCurScreen = screen;
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        fire->disp(fire);
        std::vector<uint8_t> out;
        for (size_t i = first; i < harness.gpu.draws.size(); i++)
            out.insert(out.end(), harness.gpu.draws[i].vertices.begin(), harness.gpu.draws[i].vertices.end());
        return out;
    };
    const std::vector<uint8_t> facing = worlds(0, &turned, nullptr);
    ASSERT_FALSE(facing.empty());
    EXPECT_NE(facing, worlds(0, &straight, nullptr)); // the view turns the spheres
    EXPECT_EQ(worlds(1, &straight, &turned), facing);
    CameraViewPtr[0] = saved[0];
    CameraViewPtr[1] = saved[1];
    CameraCurScreen = savedScreen;
}

// The common explosion's display runs the model set's UV animation on each of its three shells
// (the writers' record moves no coordinates of our shapes, but each shell is reported changed to
// the vertex cache) and draws the three shells.
TEST_F(GolemScenario, CommonExplosionAnimatesItsShellsUvAndDrawsThem) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GpuFixture harness;
    plat::DebugCaptureStart();
    const KZS_VECTOR at = {0.0f, 150.0f, 0.0f};
    Task* boom = CreateExplosion(&at, 0);
    ASSERT_NE(boom, nullptr);
    for (int f = 0; f < 3; f++)
        ExplosionExec(boom); // every shell has grown and is opaque
    kzInitMatrixStack();
    kzTranslate(kzMatrixStack.current, 0.0f, -155.0f, -60.0f);
    VertexCacheClear();
    const size_t before = harness.gpu.draws.size();
    ExplosionDisp(boom);
    for (s32 i = 0; i < EXPLOSION_SHELLS; i++) {
        ASSERT_NE(ExplosionShellModel(i), nullptr) << i;
        EXPECT_TRUE(VertexCacheHasKey(ExplosionShellModel(i))) << i;
    }
    int drawn = 0;
    for (auto [count, times] : harness.VertexCountsSince(before, 1, 400))
        drawn += times;
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "explosion_uvcinfo"), 0u);
}

// A bobbing platform of each look draws its look's model and the shared support under it.
TEST_F(GolemScenario, EachLookOfABobbingPlatformDrawsItsModelAndTheSupport) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    for (s32 look = 0; look < 6; look++) {
        Task* dai = TaskSpawn(TASK_DATA1 | TASK_WORK16 | TASK_WORK56, 2, NullRoutine, "dai");
        ASSERT_NE(dai, nullptr);
        dai->data1->pos = {0.0f, 150.0f, 0.0f};
        dai->data1->ang[0] = 0x100;
        dai->data1->ang[2] = look;
        dai->data1->scale = {1.0f, 20.0f, 0.0f};
        UgokidaiCreate(dai);
        ASSERT_EQ(dai->disp, UgokidaiDisplay) << look;
        // Its land is the look's land entry, 1.1 times as wide as it is drawn, 10 below it.
        const auto* slot = reinterpret_cast<const KZS_OBJECT*>(dai->work64);
        ASSERT_NE(slot, nullptr) << look;
        static const char* const kLands[6] = {
            "object_golem_ugokidai0_cl_ugokidai0", "object_golem_ugokidai1_cl_ugokidai1",
            "object_golem_ugokidai2_cl_ugokidai2", "object_golem_ugokidai3_cl_ugokidai3",
            "object_golem_ugokidai4_cl_ugokidai4", "object_golem_ugokidai5_cl_ugokidai5"};
        const auto* land = static_cast<const KZS_OBJECT*>(GetDataExport(kLands[look]));
        ASSERT_NE(land, nullptr) << look;
        EXPECT_EQ(slot->model, land->model) << look;
        EXPECT_FLOAT_EQ(slot->scale[0], 2.2f);
        EXPECT_FLOAT_EQ(slot->pos[1], dai->data1->pos.y - 10.0f);
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        dai->disp(dai);
        EXPECT_EQ(harness.gpu.draws.size() - before, 2u) << look;
        TaskRelease(dai);
    }
}

// A bobbing platform whose size is no number or infinite (a damaged SET value) stands as one of
// the plain size 0: its land is 1.1 wide, never of no number or infinite width.
TEST_F(GolemScenario, ABobbingPlatformOfDamagedSizeKeepsTheLandOfThePlainSize) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    for (const f32 size : {std::nanf(""), INFINITY, -INFINITY}) {
        Task* dai = TaskSpawn(TASK_DATA1 | TASK_WORK16 | TASK_WORK56, 2, NullRoutine, "dai");
        ASSERT_NE(dai, nullptr);
        dai->data1->pos = {0.0f, 150.0f, 0.0f};
        dai->data1->scale = {size, 20.0f, 0.0f};
        UgokidaiCreate(dai);
        const auto* slot = reinterpret_cast<const KZS_OBJECT*>(dai->work64);
        ASSERT_NE(slot, nullptr) << size;
        EXPECT_FLOAT_EQ(slot->scale[0], 1.1f) << size;
        EXPECT_FLOAT_EQ(slot->scale[2], 1.1f) << size;
        TaskRelease(dai);
    }
}

// Golem E's weak plates on the recording device: a closed plate draws its model, tinted red while
// it or the golem flashes; an open plate draws its mechanism and one lamp (blue or yellow by the
// half second), a destroyed one its mechanism only, each looked up by name from the writers' trees.
TEST_F(GolemScenario, GolemEWeakPlatesDrawClosedTintedByTheFlashOpenWithALampDestroyedBare) {
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    auto drawsOf = [&](Task* t) {
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        return harness.gpu.draws.size() - before;
    };
    auto* shape = static_cast<KZS_OBJECT*>(GetDataExport("object_stand0_emecha1_emecha1"));
    ASSERT_NE(shape, nullptr);
    // Golem E's body: the root's, the head's and the two hands' boxes, plain and while a hit
    // flashes.
    ASSERT_NE(GolemTask, nullptr);
    for (const s32 flash : {0, 1}) {
        GolemWorkPtr->flash = flash;
        GolemWorkPtr->flashFrames = 6 * flash;
        EXPECT_EQ(drawsOf(GolemTask), 4u) << flash;
    }
    GolemWorkPtr->flash = 0;
    GolemWorkPtr->flashFrames = 0;
    for (Task* plate : GolemWeakTable) {
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->disp, GolemWeakDisplay);
        EXPECT_NE(GolemWeakWorkOf(plate)->model, nullptr); // the root chunk model of its plate's tree
        GolemWeakWorkOf(plate)->model = shape->model;       // one plate for all three below
    }
    GolemWeakWork* p = GolemWeakWorkOf(GolemWeakTable[0]);
    const struct {
        s32 own, golemFlash, golemFrames;
        f32 r, g, b;
    } tints[] = {{3, 0, 0, 1.0f, 0.6f, 0.6f}, {0, 1, 6, 0.8f, 0.2f, 0.2f}, {6, 1, 6, 1.0f, 0.2f, 0.2f}};
    for (const auto& c : tints) {
        p->flashFrames = c.own;
        GolemWorkPtr->flash = c.golemFlash;
        GolemWorkPtr->flashFrames = c.golemFrames;
        ConstMaterialColour = {};
        EXPECT_EQ(drawsOf(GolemWeakTable[0]), 1u);
        EXPECT_FLOAT_EQ(ConstMaterialColour.a, 1.0f);
        EXPECT_FLOAT_EQ(ConstMaterialColour.r, c.r) << c.own;
        EXPECT_FLOAT_EQ(ConstMaterialColour.g, c.g) << c.own;
        EXPECT_FLOAT_EQ(ConstMaterialColour.b, c.b) << c.own;
    }
    p->flashFrames = 0;
    GolemWorkPtr->flash = 0;
    ConstMaterialColour = {};
    EXPECT_EQ(drawsOf(GolemWeakTable[0]), 1u);
    EXPECT_FLOAT_EQ(ConstMaterialColour.r, 0.0f); // untinted

    const s32 frame = GameFrameCount;
    plat::DebugCaptureStart();
    const struct {
        s32 state;
        size_t draws;
    } shows[] = {{GOLEM_WEAK_OPEN, 2u}, {GOLEM_WEAK_DESTROYED, 1u}};
    for (const auto& c : shows) {
        p->state = c.state;
        for (s32 f : {0, 30}) {
            GameFrameCount = f;
            EXPECT_EQ(drawsOf(GolemWeakTable[0]), c.draws) << c.state << " " << f;
            // The lamp glows: added to what is behind it, whatever blend the mechanism left.
            if (c.state == GOLEM_WEAK_OPEN) {
                EXPECT_EQ(harness.gpu.draws.back().destBlend, (uint32_t)plat::GpuBlendOne) << f;
            }
        }
    }
    const std::string log = plat::DebugCaptureTake();
    GameFrameCount = frame;
    for (const char* name :
         {"model_weakpoint_w_mech_w_mech", "model_weakpoint_w_mech_l_yell", "model_weakpoint_w_mech_l_blue"})
        EXPECT_EQ(Occurrences(log, name), 0u) << name;
}

// A weak plate whose texture list the data module lacks draws nothing, closed, open or destroyed,
// whatever list an earlier display left current; a plate with its list draws as ever.
TEST_F(GolemScenario, GolemEWeakPlatesWithoutTheirTextureListsDrawNothing) {
    stage.dataModuleWithout = {"texlist_weakpoint_weakp0_boss_golemE", "texlist_weakpoint_w_mech"};
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const struct {
        s32 plate, state;
        size_t draws;
    } cases[] = {{0, GOLEM_WEAK_CLOSED, 0u},    {1, GOLEM_WEAK_CLOSED, 1u}, {1, GOLEM_WEAK_OPEN, 0u},
                 {1, GOLEM_WEAK_DESTROYED, 0u}};
    for (const auto& c : cases) {
        Task* plate = GolemWeakTable[c.plate];
        ASSERT_NE(plate, nullptr);
        GolemWeakWorkOf(plate)->state = c.state;
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        plate->disp(plate);
        EXPECT_EQ(harness.gpu.draws.size() - before, c.draws) << c.plate << " " << c.state;
    }
}

// The platforms on the recording device: the intact model, the crack motion while sinking and
// cracking, nothing once gone; an even platform struck a third time breaks into its pieces, which
// are drawn, fall and are gone within 90 frames; an odd one struck three times throws none.
TEST_F(GolemScenario, PlatformsDrawByTheirActionAndAnEvenOneBrokenThrowsItsPieces) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GpuFixture harness;
    VertexCacheClear();
    PointLightReset();
    auto drawsOf = [&](Task* t) {
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        t->disp(t);
        return harness.gpu.draws.size() - before;
    };
    Task* platform = AshibaTable[4];
    ASSERT_NE(platform, nullptr);
    for (u8 action : {ASHIBA_IDLE, ASHIBA_SHAKE, ASHIBA_SINK, ASHIBA_CRACK, ASHIBA_RISE, ASHIBA_GONE, ASHIBA_REVIVED}) {
        platform->data1->action = action;
        EXPECT_EQ(drawsOf(platform), action == ASHIBA_GONE || action == ASHIBA_REVIVED ? 0u : 1u) << (int)action;
    }
    platform->data1->action = ASHIBA_IDLE;

    for (int blow = 0; blow < 3; blow++)
        AshibaHit(5);
    EXPECT_EQ(TaskCountByName("AshibaBrokenPartsExec"), 0);
    for (int blow = 0; blow < 3; blow++)
        AshibaHit(4);
    Frame();
    EXPECT_EQ(AshibaAction(4), ASHIBA_GONE);
    Task* pieces = TaskFindByName("AshibaBrokenPartsExec");
    ASSERT_NE(pieces, nullptr);
    const u32 count = pieces->spare;
    EXPECT_GT(count, 0u);
    EXPECT_EQ(drawsOf(pieces), (size_t)count);
    EXPECT_EQ(drawsOf(platform), 0u);
    ASSERT_GE(Until(91, [] { return TaskFindByName("AshibaBrokenPartsExec") == nullptr; }), 0);
}

// A struck platform cracks to the last frame of its parity's crack motion, however long that
// motion is, and is idle again the frame after.
TEST_F(GolemScenario, APlatformsCrackRunsToTheLastFrameOfItsOwnCrackMotion) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    struct Case {
        s32 platform;
        const char* motion;
        u32 frames;
    };
    for (const Case& c : {Case{4, "motion_golem_ashiba_crack0", 48}, Case{5, "motion_golem_ashiba_crack1", 41}}) {
        auto* crack = static_cast<KZS_MOTION*>(GetDataExport(c.motion));
        ASSERT_NE(crack, nullptr) << c.motion;
        const u32 kept = crack->frameCount;
        crack->frameCount = c.frames;
        Task* platform = AshibaTable[c.platform];
        ASSERT_NE(platform, nullptr);
        AshibaHit(c.platform);
        f32 last = -1.0f; // the furthest crack frame reached
        bool cracked = false;
        for (int f = 0; f < 400 && !(cracked && AshibaAction(c.platform) == ASHIBA_IDLE); f++) {
            platform->exec(platform);
            if (platform->data1->action == ASHIBA_CRACK) {
                cracked = true;
                last = std::max(last, AshibaWorkOf(platform)->crackFrame);
            }
        }
        crack->frameCount = kept;
        EXPECT_TRUE(cracked) << c.platform;
        EXPECT_EQ(AshibaAction(c.platform), ASHIBA_IDLE) << c.platform;
        EXPECT_EQ(last, (f32)(c.frames - 1)) << c.platform;
    }
}

// The golem's own blow breaks a platform: the head slam of the two-handed blow (its frame 19) on an
// even target of the blow's count destroys it, and the broken platform throws its pieces; on an
// odd target it only strikes it.
TEST_F(GolemScenario, TheHeadSlamBreaksAnEvenPlatformWhichThrowsItsPiecesAndStrikesAnOddOne) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GolemWork* w = GolemWorkPtr;
    ASSERT_NE(w, nullptr);
    ASSERT_NE(GolemTask, nullptr);
    MotionCtrl* m = GolemMotion(GolemTask);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TaskCountByName("AshibaBrokenPartsExec"), 0);
    const s32 oddBefore = AshibaCount(5);
    for (s32 p : {4, 5}) {
        w->targetPlatform = p;
        w->bothCount = AshibaCount(p);
        w->phase = 3;
        MotionCtrlSet(m, 34);
        m->frame = 19.0f;
        GolemBothHands(GolemTask);
        EXPECT_EQ(w->phase, 4) << p;
    }
    EXPECT_EQ(AshibaAction(4), ASHIBA_GONE);
    EXPECT_NE(AshibaAction(5), ASHIBA_GONE);
    EXPECT_EQ(AshibaCount(5), oddBefore + 1);
    Frame();
    Task* pieces = TaskFindByName("AshibaBrokenPartsExec");
    ASSERT_NE(pieces, nullptr);
    EXPECT_GT(pieces->spare, 0u);
}

// The platforms draw with the texture list of their parity in the golem's arena, and both
// parities with the one list in golem E's.
void PlatformListsCheck(bool oneList) {
    GpuFixture harness;
    const auto* even = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_golem_ashiba0"));
    const auto* odd = static_cast<KZS_TEXTURE_LIST*>(GetDataExport("texlist_golem_ashiba1"));
    ASSERT_TRUE(even && odd);
    for (const s32 i : {0, 1, 4, 5}) {
        Task* t = AshibaTable[i];
        ASSERT_NE(t, nullptr) << i;
        kzInitMatrixStack();
        kzSetTextureList(nullptr);
        t->disp(t);
        EXPECT_EQ(kzCurrentTexState->texList, (i & 1) && !oneList ? odd : even) << i;
    }
}

TEST_F(GolemScenario, ThePlatformsDrawWithTheListOfTheirParity) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    PlatformListsCheck(false);
}

TEST_F(GolemScenario, GolemEsPlatformsDrawBothParitiesWithOneList) {
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    PlatformListsCheck(true);
}

// Golem E's stage puts the marker glow into the walker's marker hook while none is there and
// takes it out at its end: over a lock-on mark the glow sphere draws additively, brightening
// from nothing as the mark settles.
TEST_F(GolemScenario, GolemEsStageLendsTheWalkerItsMarkerGlow) {
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    EXPECT_EQ(WalkerMarkerDrawHook, WalkerMarkerGlow);
    GpuFixture harness;
    VertexCacheClear();
    kzInitMatrixStack();
    WalkerMark mark = {};
    mark.point = {0.0f, 220.0f, 150.0f};
    Task holder = {};
    holder.work16 = reinterpret_cast<TaskWork16*>(&mark);
    const struct {
        s16 age;
        f32 alpha;
    } ages[] = {{0, 0.0f}, {7, 1.0f}, {20, 1.0f}};
    for (const auto& a : ages) {
        mark.age = a.age;
        const size_t before = harness.gpu.draws.size();
        WalkerMarkerDrawHook(&holder);
        EXPECT_EQ(harness.gpu.draws.size() - before, 1u) << a.age;
        EXPECT_FLOAT_EQ(ConstMaterialColour.a, a.alpha) << a.age;
    }
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    ModuleEnd(); // the stage's end, as the program leaves it
    EXPECT_EQ(WalkerMarkerDrawHook, nullptr);
}

TEST_F(GolemScenario, AnAPressEndsTheIntroAndGivesThePlayerHisPadBack) {
    pads.input.SetPadConnected(0, true);
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GolemWork* w = GolemWorkPtr;
    ASSERT_NE(w, nullptr);
    Until(30, [] { return false; });
    EXPECT_EQ(w->camState, 0);
    EXPECT_EQ(PlayerPadOn[0], 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    ASSERT_GE(Until(3, [&] { return w->camState == 1; }), 0);
    EXPECT_EQ(w->state, GOLEM_IDLE);
    EXPECT_EQ(PlayerPadOn[0], 1);
    EXPECT_LT(w->camFrames + 30, 360);
}

TEST_F(GolemScenario, TheCloseViewOfAPlayerAtTheCrownComesInToItsNearestDistance) {
    Play(64, &GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin");
    GolemWork* w = GolemWorkPtr;
    ASSERT_NE(w, nullptr);
    ASSERT_GE(Until(400, [&] { return w->camState == 1; }), 0);
    Frame();
    EXPECT_FLOAT_EQ(CameraEasySet[0].dist, 330.0f); // the ring view
    // The player stands at the crown: within 35 of it the view keeps its angles, but its target
    // and distance (at least 75) still follow.
    const KZS_VECTOR at = PlayerData1Tbl[0]->pos;
    w->crownPoint = at;
    w->camNext = 2;
    const s32 pitch = CameraEasySet[0].ang[0];
    Frame();
    EXPECT_EQ(w->camPrev, 1);
    EXPECT_EQ(CameraEasySet[0].resolve, 3);
    EXPECT_FLOAT_EQ(CameraEasySet[0].dist, 75.0f);
    EXPECT_EQ(CameraEasySet[0].ang[0], pitch);
    EXPECT_NEAR(CameraEasySet[0].target.x, at.x, 1.0f);
    EXPECT_NEAR(CameraEasySet[0].target.z, at.z, 1.0f);
}

TEST_F(GolemScenario, GolemEChipsForAShotAboveTheBodyLineAmongTheTouchesOfAFrame) {
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    ASSERT_NE(GolemWorkPtr, nullptr);
    GolemWork* w = GolemWorkPtr;
    ASSERT_GE(Until(400, [&] { return w->camState != 0 && w->flash == 0; }), 0);
    Task* piece = GolemPieceTasks[0];
    ASSERT_NE(piece, nullptr);
    ColliInfo* ci = piece->data1->colli;
    ASSERT_NE(ci, nullptr);
    // The piece's touches of a frame as the collision pass leaves them (the routine is driven by
    // hand): a shot below the body line first, then one above it.
    for (ColliHit& h : ci->hits) {
        h.otherShape = 255;
        h.other = nullptr;
    }
    ci->hitCount = 0;
    ci->flags &= (u16)~COLLI_HIT;
    const ColliShape dot = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
    Task* low = ColliTestObject(3, &dot, 1, {0.0f, 120.0f, 0.0f});
    Task* high = ColliTestObject(3, &dot, 1, {0.0f, 240.0f, 0.0f});
    ASSERT_TRUE(low && high);
    low->data1->kind = high->data1->kind = 6;
    ASSERT_EQ(ColliInjectHit(piece, 0, low, 0), 1);
    ASSERT_EQ(ColliInjectHit(piece, 0, high, 0), 1);
    const s32 hits = w->hitCount;
    const f32 health = w->health;
    GolemEPieceExec(piece);
    EXPECT_EQ(w->hitCount, hits + 1);
    EXPECT_NEAR(w->health, health - 0.025f, 0.0001f);
    EXPECT_EQ(w->flash, 1);
    EXPECT_NE(high->data1->status & 0x0004, 0); // the counted shot knows it hit
    EXPECT_EQ(low->data1->status & 0x0004, 0);
    TaskRelease(low);
    TaskRelease(high);
}

TEST_F(GolemScenario, GolemEOpensItsFirstPlateAfterTwentyShotsAndFallsToItsThreeExplosions) {
    Play(67, &GolemEObjects, "set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin");
    EXPECT_EQ(CurrentMode->init, GolemEStageInit);
    ASSERT_NE(GolemWorkPtr, nullptr);
    GolemWork* w = GolemWorkPtr;
    EXPECT_EQ(w->quickMode, 1);
    EXPECT_EQ(w->health, 6.0f);
    for (Task* plate : GolemWeakTable)
        ASSERT_NE(plate, nullptr);
    ASSERT_GE(Until(400, [&] { return w->camState != 0; }), 0);

    // Walker shots into the back of the body above 180: every counted hit chips 0.025 and needs
    // the 6-frame flash of the last one to be over.
    auto shoot = [&](s32 until, int frames) {
        for (int f = 0; f < frames && w->hitCount < until; f++) {
            if (f % 10 == 0) {
                const KZS_VECTOR muzzle = {0.0f, 230.0f, -160.0f}, vel = {0.0f, 0.0f, 8.0f};
                WalkerBulletSpawn(nullptr, &vel, &muzzle);
            }
            // The player waits on the floor behind the golem, below its stomping hands.
            PlayerData1Tbl[0]->pos = {0.0f, -20.0f, -290.0f};
            Frame();
        }
        ASSERT_EQ(GolemWorkPtr, w); // still the same fight
    };
    // A counted hit throws seven stone chips (life 90) off the struck body piece.
    auto burstOf = [](Task* parent) -> const GolemFlyingPiece* {
        for (Task* c : TaskRingLive(parent->child))
            if (!c->data1 && c->work16 && c->dest != BodyPieceFree) return reinterpret_cast<const GolemFlyingPiece*>(c->work16);
        return nullptr;
    };
    auto live = [](const GolemFlyingPiece* r) {
        int n = 0;
        for (int i = 0; i < 10; i++)
            n += r[i].live;
        return n;
    };
    shoot(1, 100);
    const GolemFlyingPiece* chips = nullptr;
    for (Task* piece : GolemPieceTasks)
        if (piece && !chips) chips = burstOf(piece);
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(live(chips), 7);
    EXPECT_EQ(chips[0].life, 90);
    EXPECT_EQ(chips[0].model, GolemModels.debris);
    EXPECT_NE(GolemModels.debris, nullptr);
    EXPECT_EQ(GolemModels.debris, GetDataExport("model_stand0_particle_particle_boss_golemE"));
    shoot(20, 600);
    // A shot on a closed plate (the golem turns to the player behind it) counts 3 for 0.075.
    EXPECT_GE(w->hitCount, 20);
    EXPECT_LE(w->hitCount, 22);
    EXPECT_NEAR(w->health, 6.0f - (f32)w->hitCount * 0.025f, 0.001f);
    Until(3, [] { return false; });
    EXPECT_EQ(GolemWeakWorkOf(GolemWeakTable[0])->state, GOLEM_WEAK_OPEN);
    EXPECT_EQ(GolemWeakWorkOf(GolemWeakTable[1])->state, GOLEM_WEAK_CLOSED);
    // Opening threw seven of the cubes' fragments (life 150) out of the plate.
    const GolemFlyingPiece* fragments = burstOf(GolemWeakTable[0]);
    ASSERT_NE(fragments, nullptr);
    EXPECT_EQ(live(fragments), 7);
    EXPECT_EQ(fragments[0].life, 150);
    EXPECT_EQ(fragments[0].model, GetDataExport("model_weakpoint_weakcube_weakcube"));
    EXPECT_NE(fragments[0].model, nullptr);
    // On to 60, where the chipping stops.
    shoot(60, 1200);
    EXPECT_EQ(w->hitCount, 60);
    shoot(61, 100);
    EXPECT_EQ(w->hitCount, 60);
    EXPECT_NEAR(w->health, 6.0f - 1.5f, 0.001f);

    // Each plate's three cubes shot: the plate explodes for 1.501; the third ends the fight.
    for (s32 i = 0; i < GOLEM_WEAK_COUNT; i++) {
        ASSERT_GE(Until(5, [&] { return GolemWeakWorkOf(GolemWeakTable[i])->state == GOLEM_WEAK_OPEN; }), 0) << i;
        Frame();
        const f32 before = w->health;
        int cubes = 0;
        for (Task* c : TaskRingLive(GolemWeakTable[i]->child))
            if (c->data1) {
                c->data1->status |= 0x0004; // each cube hit by a shot
                cubes++;
            }
        EXPECT_EQ(cubes, 3) << i;
        const int flashes = TaskCountByName("FlashManager");
        Frame();
        EXPECT_EQ(TaskCountByName("FlashManager"), flashes + 3) << i; // a flash in front of each
        ASSERT_GE(Until(5, [&] { return GolemWeakWorkOf(GolemWeakTable[i])->state == GOLEM_WEAK_DESTROYED; }), 0) << i;
        EXPECT_NEAR(w->health, before - 1.501f, 0.001f) << i;
    }
    // 6.0 - 60 x 0.025 - 3 x 1.501 < 0: the defeat; its check sets the health to 0.
    ASSERT_GE(Until(10, [&] { return w->state == GOLEM_DEFEAT; }), 0);
    EXPECT_EQ(w->health, 0.0f);
    EXPECT_EQ(TaskFindByName("EffectGolemExplosionExec"), nullptr); // no fireball for golem E
    ASSERT_GE(Until(400, [] { return StageCleared != 0; }), 0);
}
} // namespace
