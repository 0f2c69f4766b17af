// The bosses' arena displays that draw with the lists their arenas' archives fill (the health
// gauge, the first final boss's water and weak point, the second's space sky, the big
// boss's doors, the golem's steps, platforms and hall), each through its arena's direct start:
// with the fixture's archives each draws, and where the archive is missing it draws nothing and
// leaves the current list alone (it drew untextured).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolem/golem_stair.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/main_gc.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/task_find.h"

namespace {

struct ArenaDisplay {
    const char* what;
    s32 stage;
    const char* archive; // the archive its list is filled from
    void (*display)(Task*);
    bool second;        // the task's second display routine
    bool player;        // the test character plays (the super forms play the second final boss)
    const char* object; // a SET object the arena places for it, or null
};
void PrintTo(const ArenaDisplay& a, std::ostream* os) {
    *os << a.what;
}

const ArenaDisplay kDisplays[] = {
    {"health gauge", 65, "boss_pwguage_tex", BossGaugeDisplay, true, true, nullptr},
    {"water", 65, "watertex_bosslast1", LastBoss1WaterDisplay, false, true, nullptr},
    {"weak point", 65, "efftex_bosslast1", LastBoss1WeakPointDisplay, false, true, nullptr},
    {"space sky", 66, "bgtex_space0", LastBoss2BgDisplay, false, false, nullptr},
    {"door", 63, "objtex_bossbogy", bogy::DoorDisplay, false, true, "DOOR"},
    // The golem's lists of the data module bind to the common archive.
    {"golem step", 64, "objtex_common", StairDisplay, false, true, nullptr},
    {"golem platform", 64, "objtex_common", AshibaDisplay, false, true, nullptr},
    {"golem hall", 64, "objtex_common", GolemBgDisplay, false, true, nullptr},
};

struct Arena {
    SetObjList* objects;
    const char* setFirst;
    const char* setSecond;
    KZS_VECTOR at;
};
Arena ArenaOf(s32 stage) {
    switch (stage) {
    case 63:
        return {&BigBogyObjects, "set_b_BigBogy_s.bin", "set_b_BigBogy_u.bin", {200.0f, -40.0f, 200.0f}};
    case 64:
        return {&GolemObjects, "set_b_Golem_s.bin", "set_b_Golem_u.bin", {0.0f, 200.0f, 210.0f}};
    case 65:
        return {&LastBoss1Objects, "set_b_Last1_s.bin", "set_b_Last1_u.bin", {265.0f, 10.0f, 0.0f}};
    default:
        return {nullptr, nullptr, nullptr, {}};
    }
}

// The first live task (of the level rings and their tasks' children) drawn by the routine.
Task* TaskDrawnBy(void (*display)(Task*), bool second) {
    std::vector<Task*> tasks;
    for (Task* head : TaskLevelHeads)
        for (Task* t : TaskRingLive(head)) {
            tasks.push_back(t);
            for (Task* c : TaskRingLive(t->child))
                tasks.push_back(c);
        }
    for (Task* t : tasks)
        if ((second ? t->disp2 : t->disp) == display) return t;
    return nullptr;
}

class BossArchiveDisplays : public GameScenario,
                            public ::testing::WithParamInterface<std::tuple<ArenaDisplay, bool>> {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
};

TEST_P(BossArchiveDisplays, DrawOnlyWithTheirArchivesTextures) {
    const auto& [a, written] = GetParam();
    stage.stage = a.stage;
    stage.setObjects = {};
    if (!written) stage.dataListArchivesWithout = {a.archive};
    const Arena arena = ArenaOf(a.stage);
    if (a.player) {
        stage.objectList = arena.objects;
        stage.setFirst = arena.setFirst;
        stage.setSecond = arena.setSecond;
        if (a.object) stage.setObjects = {{0, {0, 0, 0}, {200.0f, -40.0f, 230.0f}, {0, 0, 0}, a.object}};
        PlayDirect(arena.at);
    } else {
        pads.input.SetPadConnected(0, true);
        res.Put("STARVOMTN.PRS", PlayerMotionFileForTable(SuperTarvoMotionTable, SUPER_MOTION_COUNT));
        res.Put("SDRAVIKMTN.PRS", PlayerMotionFileForTable(SuperTarvoMotionTable, SUPER_MOTION_COUNT));
        Start();
        DirectStart = {(s16)a.stage, 0, 0};
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 &&
                                   PlayerData1Tbl[0];
                        }),
                  0);
    }
    Task* t = nullptr;
    ASSERT_GE(Until(60, [&] { return (t = TaskDrawnBy(a.display, a.second)) != nullptr; }), 0);
    GpuFixture harness;
    CameraCurScreen = t->data1 ? t->data1->byte3 : 0; // the stars draw on their own screen
    KZS_TEXTURE_LIST other = {nullptr, 0};
    kzSetTextureList(&other);
    const size_t before = harness.gpu.draws.size();
    a.display(t);
    if (written) {
        EXPECT_GT(harness.gpu.draws.size(), before);
    } else {
        EXPECT_EQ(harness.gpu.draws.size(), before);
        EXPECT_EQ(kzCurrentTexState->texList, &other);
    }
}

INSTANTIATE_TEST_SUITE_P(Bosses, BossArchiveDisplays,
                         ::testing::Combine(::testing::ValuesIn(kDisplays), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ArenaDisplay, bool>>& info) {
                             std::string name = std::get<0>(info.param).what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name + (std::get<1>(info.param) ? "_with_its_archive" : "_without_it");
                         });

} // namespace
