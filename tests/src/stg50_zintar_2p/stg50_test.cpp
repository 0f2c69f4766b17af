// Stage 50, stage 44's race for two: its object list over stage 44's, then the stage through the
// program's own path: one truck under its own object-set manager (made again when the manager is
// gone), the sky, and a free that forgets the hunt's hint rows.
#include <gtest/gtest.h>

#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/particlecore.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg25_Yorrik/stg25.h"
#include "src/stg44_Zintar/o_ms_meteo.h"
#include "src/stg44_Zintar/o_ms_truck.h"
#include "src/stg44_Zintar/stg44.h"
#include "src/stg50_zintar_2p/stg50.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage50List, Stage44sObjectsWithItsOwnMukka) {
    ASSERT_EQ(Stage50Objects.count, Stage44Objects.count);
    for (u32 i = 0; i < Stage50Objects.count; i++) {
        const SetObjListEntry& own = Stage50Objects.entries[i];
        const SetObjListEntry& twin = Stage44Objects.entries[i];
        EXPECT_EQ(own.create, twin.create) << i;
        EXPECT_STREQ(own.name, twin.name) << i;
        EXPECT_EQ(own.subRecords, twin.subRecords) << i;
        if (i == 59) {
            EXPECT_EQ(own.clipFlags, 0x4) << i;
            EXPECT_FLOAT_EQ(own.clip, 1000000.0f);
        } else {
            EXPECT_EQ(own.clipFlags, twin.clipFlags) << i;
        }
    }
}

int Children(const Task* t) {
    return (int)TaskRingLive(t->child).size();
}

class Stage50Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 50;
        stage.objectList = &Stage50Objects;
        stage.setObjects = {};
    }
};

TEST_F(Stage50Scenario, OneTruckAFixedSkyAndAFreeThatForgetsTheHints) {
    ASSERT_TRUE(StartAndPlay(50, 0, 0));
    Until(2, [] { return false; });
    ASSERT_NE(Stage50ObjSetTask, nullptr);
    EXPECT_EQ(Stage50ObjSetTask, TaskFindByName("ObjSetManExec"));
    EXPECT_EQ(Children(Stage50ObjSetTask), 1);
    ASSERT_NE(Stage50BgTask, nullptr);
    EXPECT_EQ(Stage50BgTask->disp, Stage50SkyDisplay);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRouteCount, 8);
    EXPECT_EQ(HuntPieceRoutes, Stage25HuntRoutes);
    // All five sky pieces of the data module in one-player play too (the meteor included).
    kzInitMatrixStack();
    Stage50SkyDisplay(Stage50BgTask);
    EXPECT_EQ(stg50::SkyPiecesDrawn, 5);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);

    // A manager that is gone is made again with its one truck.
    TaskRelease(Stage50ObjSetTask);
    EXPECT_EQ(Stage50ObjSetTask, nullptr);
    Until(2, [] { return false; });
    ASSERT_NE(Stage50ObjSetTask, nullptr);
    EXPECT_EQ(Children(Stage50ObjSetTask), 1);

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(Stage50ObjSetTask, nullptr);
    EXPECT_EQ(Stage50BgTask, nullptr);
    EXPECT_EQ(HuntHintIndex, nullptr); // no pointer left at the module's rows
    EXPECT_EQ(HuntPieceRouteCount, -1);
}

int FreeParticles() {
    int n = 0;
    for (const Particle* p = ParticleFreeList; p && n < 100000; p = p->poolLink) n++;
    return n;
}

// The background's frame step is stage 44's: a player that a miss is taking burns, a spark behind
// it each frame.
TEST_F(Stage50Scenario, TheBackgroundSparksBehindAPlayerAMissIsTaking) {
    ASSERT_TRUE(StartAndPlay(50, 0, 0));
    ASSERT_NE(Stage50BgTask, nullptr);
    ASSERT_EQ(Stage50BgTask->exec, Stage50BgExec);
    ASSERT_NE(FallKillTask, nullptr);
    ASSERT_NE(ParticleFreeList, nullptr);
    const int before = FreeParticles();
    Stage50BgTask->exec(Stage50BgTask);
    EXPECT_EQ(FreeParticles(), before); // no miss: no spark
    Task* miss = TaskSpawnChild(TASK_WORK16, NullRoutine, FallKillTask);
    ASSERT_NE(miss, nullptr);
    miss->work16->word[0] = 0; // player 1
    Stage50BgTask->exec(Stage50BgTask);
    EXPECT_EQ(FreeParticles(), before - 1);
    TaskRelease(miss);
}

// Stage 44's movers in stage 50 run on stage 44's data: the truck takes truck A's circuit from
// the data module and runs it with its trailer and the trailer's hunt piece, and an FB2 placed
// near the start has its meteor circling the loop, though the stage never loaded stage 44 itself.
class Stage50Movers : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 50;
        stage.objectList = &Stage50Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, 0.0f, 60.0f}, {0, 0, 0}, "FB2"}};
    }
};

TEST_F(Stage50Movers, TheTruckRunsItsCircuitAndAMeteorCirclesItsLoop) {
    ASSERT_TRUE(StartAndPlay(50, 0, 0));
    Until(3, [] { return false; });
    ASSERT_NE(Stage50ObjSetTask, nullptr);
    Task* head = Stage50ObjSetTask->child;
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->data1, nullptr);
    EXPECT_EQ(head->exec, stg44::TruckExec);
    ASSERT_NE(head->child, nullptr); // the trailer
    EXPECT_EQ(Children(head->child), 1); // with its hunt piece
    const KZS_VECTOR was = head->data1->pos;
    Until(10, [] { return false; });
    const KZS_VECTOR now = head->data1->pos;
    EXPECT_GT(kzDistance(&was, &now), 5.0f);
    Task* fb2 = TaskFindByName("FB2");
    ASSERT_NE(fb2, nullptr);
    ASSERT_NE(fb2->child, nullptr);
    EXPECT_EQ(fb2->child->exec, OrbitMeteorExec);
}

// The sky is placed about the world origin, not the camera: the trees at their heights, and the
// shells and the meteor turned and scaled about their own centre, which stays where the piece
// puts it (the shells 2509.281 below it) while any other point of the model moves.
TEST(Stage50Sky, ShellsAndTheMeteorTurnAboutTheirOwnCentre) {
    const KZS_VECTOR c = {300.0f, 40.0f, -700.0f};
    struct Case {
        s32 piece;
        s32 frame;
        KZS_VECTOR centreAt; // where the model's centre lands
    } cases[] = {{stg50::SKY_SHELL1, 0, {300.0f, 40.0f - 2509.281f, -700.0f}},
                 {stg50::SKY_SHELL1, 1000, {300.0f, 40.0f - 2509.281f, -700.0f}},
                 {stg50::SKY_SHELL2, 777, {300.0f, 40.0f - 2509.281f, -700.0f}},
                 {stg50::SKY_METEOR, 0, c},
                 {stg50::SKY_METEOR, 4096, c},
                 {stg50::SKY_PLANET, 50, {300.0f * 1.6f, 1540.0f, -700.0f * 1.6f}},
                 {stg50::SKY_BACKDROP, 50, {300.0f, 6040.0f, -700.0f}}};
    for (const Case& k : cases) {
        kzInitMatrixStack();
        Stage50SkyPlace(k.piece, c, k.frame);
        KZS_VECTOR at;
        kzCalcPoint(kzMatrixStack.current, &at, &c, 0);
        EXPECT_NEAR(at.x, k.centreAt.x, 0.01f) << k.piece << " " << k.frame;
        EXPECT_NEAR(at.y, k.centreAt.y, 0.01f) << k.piece << " " << k.frame;
        EXPECT_NEAR(at.z, k.centreAt.z, 0.01f) << k.piece << " " << k.frame;
    }
    // The meteor turns by 2 x the frame about y: a quarter turn at frame 8192 takes a point 10
    // along x from its centre to 10 along -z.
    kzInitMatrixStack();
    Stage50SkyPlace(stg50::SKY_METEOR, c, 8192);
    const KZS_VECTOR side = {c.x + 10.0f, c.y, c.z};
    KZS_VECTOR at;
    kzCalcPoint(kzMatrixStack.current, &at, &side, 0);
    EXPECT_NEAR(at.x, c.x, 0.01f);
    EXPECT_NEAR(at.z, c.z - 10.0f, 0.01f);
}
} // namespace
