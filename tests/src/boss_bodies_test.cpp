// The boss bodies whose draw records the node points the rest of the fight follows (the first
// final boss's body points, the big boss's mouth, eyes and hands, the golem's head, crown and
// hands, the second final boss's node points), each through its arena's direct start: without
// its list's textures the body draws nothing and leaves the current list alone, and its pose
// still records those points where the draw with the textures records them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/texture_archive.h"

namespace {

struct BossBody {
    const char* what;
    s32 stage;
    SetObjList* objects;
    const char* setFirst;
    const char* setSecond;
    KZS_VECTOR at;               // where the test character stands (the super forms play the last)
    const char* archive;         // the archive left out
    KZS_TEXTURE_LIST* (*list)(); // the body's list, as the arena made it
    Task** boss;
    KZS_VECTOR* point; // a point its draw records (null: the test model tracks no node)
    bool boxes;        // the test model has models that draw
};
void PrintTo(const BossBody& b, std::ostream* os) {
    *os << b.what;
}

KZS_TEXTURE_LIST* Last1List() {
    return &LastBoss1ModelTex;
}
KZS_TEXTURE_LIST* Last2List() {
    return &LastBoss2ModelTex;
}
KZS_TEXTURE_LIST* BogyList() {
    return &BogyModelTex;
}
KZS_TEXTURE_LIST* GolemList() {
    return GolemModels.bodyTex;
}

const BossBody kBodies[] = {
    {"first final boss",
     65,
     &LastBoss1Objects,
     "set_b_Last1_s.bin",
     "set_b_Last1_u.bin",
     {265.0f, 10.0f, 0.0f},
     "modeltex_bosslast1",
     Last1List,
     &LastBoss1Task,
     &LastBoss1Points[2],
     false},
    {"second final boss",
     66,
     nullptr,
     nullptr,
     nullptr,
     {},
     "modeltex_bosslast2",
     Last2List,
     &LastBoss2Task,
     nullptr,
     true},
    {"big boss",
     63,
     &BigBogyObjects,
     "set_b_BigBogy_s.bin",
     "set_b_BigBogy_u.bin",
     {200.0f, -40.0f, 200.0f},
     "modeltex_bossbogy",
     BogyList,
     &BogyTask,
     &BogyMouthPoint,
     false},
    // The golem's lists bind to the common archive.
    {"golem",
     64,
     &GolemObjects,
     "set_b_Golem_s.bin",
     "set_b_Golem_u.bin",
     {0.0f, 200.0f, 210.0f},
     "objtex_common",
     GolemList,
     &GolemTask,
     &CrownPoint,
     true},
};

class BossBodies : public GameScenario, public ::testing::WithParamInterface<BossBody> {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_P(BossBodies, WithoutItsTexturesTheBodyDrawsNothingAndItsPoseStillRecordsItsPoints) {
    const BossBody& b = GetParam();
    stage.stage = b.stage;
    stage.setObjects = {};
    stage.dataListArchivesWithout = {b.archive};
    if (b.objects) {
        stage.objectList = b.objects;
        stage.setFirst = b.setFirst;
        stage.setSecond = b.setSecond;
        PlayDirect(b.at);
    } else {
        // The super forms are the players.
        pads.input.SetPadConnected(0, true);
        res.Put("STARVOMTN.PRS", PlayerMotionFileForTable(SuperTarvoMotionTable, SUPER_MOTION_COUNT));
        res.Put("SDRAVIKMTN.PRS", PlayerMotionFileForTable(SuperTarvoMotionTable, SUPER_MOTION_COUNT));
        Start();
        DirectStart = {(s16)b.stage, 0, 0};
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 &&
                                   PlayerData1Tbl[0];
                        }),
                  0);
    }
    ASSERT_GE(Until(30, [&] { return *b.boss != nullptr; }), 0);
    Until(20, [] { return false; }); // the body in its motion
    Task* boss = *b.boss;
    KZS_TEXTURE_LIST* list = b.list();
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(DataTextureListHolds(list, "test"));
    GpuFixture harness;
    KZS_TEXTURE_LIST other = {nullptr, 0};
    const auto draws = [&] {
        kzInitMatrixStack();
        kzSetTextureList(&other);
        const size_t before = harness.gpu.draws.size();
        boss->disp(boss);
        return harness.gpu.draws.size() - before;
    };
    // With its archive's textures (as its load gives them) the body draws with its list.
    KZS_VECTOR drawn = {};
    {
        const TextureListsLoaded loaded({list});
        const size_t n = draws();
        EXPECT_EQ(kzCurrentTexState->texList, list);
        if (b.boxes) {
            EXPECT_GT(n, 0u);
        }
        if (b.point) drawn = *b.point;
    }
    // Without them: nothing drawn, the current list left, the same points.
    if (b.point) *b.point = {1.0e6f, 1.0e6f, 1.0e6f};
    EXPECT_EQ(draws(), 0u);
    EXPECT_EQ(kzCurrentTexState->texList, &other);
    if (b.point) {
        EXPECT_FLOAT_EQ(b.point->x, drawn.x);
        EXPECT_FLOAT_EQ(b.point->y, drawn.y);
        EXPECT_FLOAT_EQ(b.point->z, drawn.z);
        EXPECT_LT(drawn.x, 1.0e5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bosses, BossBodies, ::testing::ValuesIn(kBodies),
                         [](const ::testing::TestParamInfo<BossBody>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

} // namespace
