// Stage 58, the two-player prison arena, through the program's own path: two LAZERs flicker on
// opposite frames, one swings by the clock and one (scale y 0) stands; the beam shape lies
// between the emitters; a touch by a partner's shape 2 flashes once (which starts a light bomb on
// the stage's own slots) and sets the hit timer, a touch by another shape does not; the
// headlight, the light mode and the flash hook come and go with the stage; in two-player play
// both players have headlights and a placed animal only culls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/o_modmod.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stg27_Nimbrel/stg27.h"
#include "src/stg58_garmish_2p/stg58.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "src/menu/frontend.h"
#include "tests/support/game_scenario.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

constexpr f32 G = -20.0f;

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

class Stage58Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_F(Stage58Scenario, LazersFlickerSwingAndCountTouchesWithLightBombs) {
    ASSERT_EQ(Stage58Objects.count, 93u);
    EXPECT_STREQ(Stage58Objects.entries[91].name, "PANEL");
    EXPECT_EQ(Stage58Objects.entries[stg58::TYPE_LAZER].create, Stage58LazerCreate);
    stage.stage = 58;
    stage.objectList = &Stage58Objects;
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, 60.0f}, {0.0f, 10.0f, 5.0f}, "LAZER"},
                        {0, {0, 0, 0}, {60.0f, G + 10.0f, 60.0f}, {1.0f, 0.0f, 5.0f}, "LAZER"}};
    pads.input.SetPadConnected(0, true);
    Start();
    const s32 madeBefore = Stage58LazerCount;
    DirectStart = {58, 0, 0};
    TestCharacterTakesOver({0.0f, G, 0.0f});
    ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG58   ", 8) == 0);
    // The camera's reference vector points up while the stage runs.
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    EXPECT_EQ(SparkHook, Stage58FlashHook);
    ASSERT_NE(Stage58BgTask, nullptr);
    EXPECT_EQ(KzLightModel, 1);
    EXPECT_NE(TaskFindByName("BgmStart"), nullptr);
    Frame();
    // Player 1's headlight on library light 1 (a 35-degree spot); none for a missing player 2.
    ASSERT_NE(kzLightRecord(1), nullptr);
    EXPECT_FLOAT_EQ(kzLightRecord(1)->f[16], 0.00005833333f);
    EXPECT_NEAR(kzLightRecord(1)->f[13], std::cos(35.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_EQ(KzLightMask & (1u << 2), 0u);

    Task* a = Placed(stg58::TYPE_LAZER, 0);
    Task* b = Placed(stg58::TYPE_LAZER, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Stage58LazerCount, madeBefore + 2);
    EXPECT_NE(a->data1->action, b->data1->action); // opposite flicker phases
    // Scale x 0: emitters 10 out and a beam of half length 10; scale x 1: 20. Scale y 0 stands.
    ASSERT_NE(a->child, nullptr);
    ASSERT_NE(b->child, nullptr);
    EXPECT_FLOAT_EQ(Stage58LazerPoseOf(a)->emitterA.x, 10.0f);
    EXPECT_FLOAT_EQ(a->child->data1->colli->shapes[2].b, 10.0f);
    EXPECT_FLOAT_EQ(Stage58LazerPoseOf(b)->emitterB.x, -20.0f);
    EXPECT_FLOAT_EQ(b->child->data1->colli->shapes[2].b, 20.0f);
    {
        // The beam runs from emitter to emitter: its axis lies along x, and a small ball on the
        // line 12 from the centre (clear of both emitters) touches the beam shape.
        TaskData1* beamOwner = b->child->data1;
        ColliShape* beam = &beamOwner->colli->shapes[2];
        KZS_VECTOR axis;
        ColliShapeAxis(beamOwner, beam, &axis);
        EXPECT_NEAR(std::fabs(axis.x), 1.0f, 1e-5f);
        EXPECT_NEAR(axis.y, 0.0f, 1e-5f);
        const ColliShape small = ColliTestShape(COLLI_FORM_SPHERE, 1.0f);
        Task* onBeam = ColliTestObject(3, &small, 1, {72.0f, G + 10.0f, 60.0f});
        ASSERT_NE(onBeam, nullptr);
        const s32 before = ColliHitCount(b->child);
        ColliShapePairTest(onBeam, onBeam->data1->colli->shapes, b->child, beam);
        bool touched = false;
        for (const ColliHit& h : beamOwner->colli->hits)
            touched = touched || (h.otherShape != 255 && h.other == onBeam && h.ownShape == 2);
        EXPECT_TRUE(touched);
        EXPECT_GT(ColliHitCount(b->child), before);
        TaskRelease(onBeam);
    }
    for (int f = 0; f < 5; f++) {
        Frame();
        const f32 swing = kzSin((KZS_ANGLE)(910 * (GameFrameCount - 1))) * 10.0f;
        EXPECT_NEAR(Stage58LazerSwing(a), swing, 1e-4f);
        EXPECT_NEAR(Stage58LazerPoseOf(a)->swingWorld.z, 60.0f + swing, 1e-3f);
        EXPECT_EQ(Stage58LazerSwing(b), 0.0f);
    }

    // A weak flash makes no light bomb.
    const KZS_VECTOR there = {0.0f, G, 60.0f};
    Stage58FlashHook(&there, nullptr, 1.0f, 0.0f);
    EXPECT_EQ(Stage58LightBombMask, 0u);

    // A touch by another shape than 2 is no touch.
    const ColliShape ball = ColliTestShape(COLLI_FORM_SPHERE, 5.0f);
    Task* toucher = ColliTestObject(3, &ball, 1, {3.0f, G + 10.0f, 61.0f});
    ASSERT_NE(toucher, nullptr);
    auto touch = [&](s32 shape) {
        ASSERT_EQ(ColliInjectHit(a->child, 2, toucher, shape), 1);
        a->child->data1->colli->lastOtherShape = (s16)shape;
        Frame();
    };
    touch(1);
    EXPECT_EQ(a->data1->byte3, 0);
    EXPECT_EQ(Stage58LightBombMask, 0u);
    // A counted touch: the flash at the toucher starts a light bomb in slot 3 of the stage's own
    // slots; the timer is 38 and runs down one a frame.
    touch(2);
    EXPECT_EQ(a->data1->byte3, stg58::LAZER_HIT_FRAMES);
    EXPECT_FLOAT_EQ(Stage58LazerPoseOf(a)->hitPoint.x, 3.0f);
    EXPECT_EQ(Stage58LightBombMask, 1u << 3);
    ASSERT_NE(Stage58LightBombSlots[3], nullptr);
    EXPECT_EQ(stg27::LightBombMask, 0u);
    Until(10, [] { return false; });
    EXPECT_EQ(a->data1->byte3, stg58::LAZER_HIT_FRAMES - 10);
    // An earlier touch restarts the timer without a second flash.
    touch(2);
    EXPECT_EQ(a->data1->byte3, stg58::LAZER_HIT_FRAMES);
    Until(38, [] { return false; });
    EXPECT_EQ(a->data1->byte3, 0);
    TaskRelease(toucher);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 0.0f); // back to (0, 0, 1) with the display defaults
    EXPECT_EQ(KzDefaultLightVectors[0].z, 1.0f);
    EXPECT_EQ(SparkHook, nullptr);
    EXPECT_EQ(Stage58BgTask, nullptr);
    EXPECT_EQ(KzLightModel, 2);
    EXPECT_EQ(KzLightMask & 0x1Eu, 0u);
    EXPECT_EQ(Stage58LightBombMask, 0u);
}

class Stage58TwoPlayer : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 58;
        stage.objectList = &Stage58Objects;
        // An animal placed beside the start.
        stage.setObjects = {{0, {0, 0, 0}, {10.0f, G, 10.0f}, {0, 0, 0}, "MINIMAL"}};
    }
};

// In two-player play each player has a headlight: player 2's on library light 2. The arena frees
// no animals: a placed MINIMAL is a task that only culls and draws nothing.
TEST_F(Stage58TwoPlayer, BothPlayersHaveHeadlightsAndAnimalsOnlyCull) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    DirectStart = {58, 7, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 6;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16; }), 0);
    ASSERT_TRUE(CurrentMode && std::memcmp(CurrentMode->name, "STG58   ", 8) == 0);
    ASSERT_NE(PlayerData1Tbl[1], nullptr);
    Frame();
    for (s32 n : {1, 2}) {
        ASSERT_NE(kzLightRecord(n), nullptr);
        EXPECT_FLOAT_EQ(kzLightRecord(n)->f[16], 0.00005833333f) << n;
    }
    Frame();
    Task* animal = Placed(stg58::TYPE_MINIMAL);
    ASSERT_NE(animal, nullptr);
    EXPECT_EQ(animal->exec, ObjectDeleteOutOfRange);
    EXPECT_EQ(animal->disp, nullptr);
    TwoPlayerMode = 0;
}

} // namespace
