// Stage 49, stage 7's race for two: its object list over stage 7's, then the stage through the
// program's own path: the fog decided from the drawing screen's camera against stage 7's water
// (specks moving and drips silent under water, the other way round above it), and a free that
// forgets the hunt's hint rows and ends the water tasks.
#include <gtest/gtest.h>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg07_coalmine/stg07.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg46_teskara_2p/stg46.h"
#include "src/stg49_belcor_2p/stg49.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage49List, Stage7sObjectsWithSixWithoutClipValues) {
    ASSERT_EQ(Stage49Objects.count, Stage07Objects.count);
    for (u32 i = 0; i < Stage49Objects.count; i++) {
        const SetObjListEntry& own = Stage49Objects.entries[i];
        const SetObjListEntry& twin = Stage07Objects.entries[i];
        EXPECT_EQ(own.create, twin.create) << i;
        EXPECT_STREQ(own.name, twin.name) << i;
        const bool plain = i == 41 || i == 56 || i == 64 || i == 71 || i == 90 || i == 91;
        EXPECT_EQ(own.clipFlags, plain ? 0 : twin.clipFlags) << i;
        EXPECT_FLOAT_EQ(own.clip, plain ? 0.0f : twin.clip) << i;
    }
}

class Stage49Scenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 49;
        stage.objectList = &Stage49Objects;
        stage.setObjects = {};
    }
};

TEST_F(Stage49Scenario, FogFollowsTheCameraAgainstTheWater) {
    ASSERT_TRUE(StartAndPlay(49, 0, 0));
    // The camera's reference vector points up while the stage runs.
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    Until(3, [] { return false; });
    ASSERT_NE(MizugomiTask, nullptr);
    ASSERT_NE(SuimenManagerTask, nullptr);
    ASSERT_NE(Stage49BgTask, nullptr);
    Task* fog = TaskFindByName("FogExec");
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->disp, Stage49FogDisplay);
    EXPECT_EQ(HuntHintIndex, HuntHintTable);
    EXPECT_EQ(HuntPieceRouteCount, 8);
    EXPECT_EQ(PlayerMotionTbl[117].motion, Stage46Motions[0].motion);

    CameraView* v = CameraViewPtr[0];
    ASSERT_NE(v, nullptr);
    const s32 keptScreen = CameraCurScreen;
    CameraCurScreen = 0;
    WaterLevel = 0; // 120 high round the origin
    struct Case {
        KZS_VECTOR at;
        u8 under;
    };
    const Case cases[] = {{{0.0f, 50.0f, 0.0f}, 1}, {{0.0f, 130.0f, 0.0f}, 0}, {{5000.0f, -500.0f, 0.0f}, 0}, {{100.0f, 119.0f, 0.0f}, 1}};
    for (const Case& c : cases) {
        const KZS_VECTOR kept = v->pos;
        v->pos = c.at;
        KzFogEnable = 1;
        Stage49FogDisplay(fog);
        v->pos = kept;
        // Above water only the shader's fog is switched off and locked: the library keeps its own
        // fog state for the next pass under water.
        if (!c.under) {
            EXPECT_EQ(KzFogEnable, 1) << c.at.y;
        }
        EXPECT_EQ(Stage49UnderWater, c.under) << c.at.x << " " << c.at.y;
        EXPECT_EQ(KzFogLock, c.under ? 0 : 1);
        EXPECT_EQ(MizugomiTask->data1->action, c.under ? 0 : 1); // specks move under water
        EXPECT_EQ(Stage49BgTask->data1->index, c.under);         // drips only above it
    }
    CameraCurScreen = keptScreen;

    StageEndCode = 1;
    ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 0.0f); // back to (0, 0, 1) with the display defaults
    EXPECT_EQ(KzDefaultLightVectors[0].z, 1.0f);
    EXPECT_EQ(HuntHintIndex, nullptr); // no pointer left at the module's rows
    EXPECT_EQ(HuntPieceRouteCount, -1);
    EXPECT_EQ(MizugomiTask, nullptr);
    EXPECT_EQ(SuimenManagerTask, nullptr);
    EXPECT_EQ(Stage49BgTask, nullptr);
    EXPECT_NE(PlayerMotionTbl[117].motion, Stage46Motions[0].motion);
}
} // namespace
