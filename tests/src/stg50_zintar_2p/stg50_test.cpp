// Stage 50, stage 44's race for two: its object list over stage 44's, then the stage through the
// program's own path: one truck under its own object-set manager (made again when the manager is
// gone), the sky, and a free that forgets the hunt's hint rows.
#include <gtest/gtest.h>

#include "src/Kzutil/kzmodel.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg25_Yorrik/stg25.h"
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
    static KZS_OBJECT sky[5] = {};
    for (s32 i = 0; i < 5; i++) stg50::Sky[i] = {&sky[i], nullptr};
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
    // All five sky pieces in one-player play too (the meteor included).
    Stage50SkyDisplay(Stage50BgTask);
    EXPECT_EQ(stg50::SkyPiecesDrawn, 5);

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
    for (s32 i = 0; i < 5; i++) stg50::Sky[i] = {nullptr, nullptr};
}
} // namespace
