// The real program started directly on the synthetic stage (ZELVARO2_STAGE), also as a
// two-player battle, and the direct starts it refuses with a log line before starting normally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "tests/support/child_process.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/temp_folder.h"

namespace {
std::string Program() {
    const char* path = std::getenv("ZEL_PROGRAM");
    return path ? path : "";
}

class DirectStageProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (Program().empty()) GTEST_SKIP() << "ZEL_PROGRAM is not set";
        Write(StageFixture{});
    }
    void Write(const StageFixture& stage) {
        StageFixtureWrite(stage, [this](const std::string& name, const std::string& bytes) {
            folder.Write("resource/gd_PC/" + name, bytes);
        });
    }
    std::string Run(const std::string& request, const char* frames, const char* gardenArea = nullptr) {
        const std::string log = logs / ("run" + std::to_string(++runs) + ".log");
        std::map<std::string, std::string> env = {
            {"ZELVARO2_FRAMES", frames}, {"ZELVARO2_STAGE", request}, {"TMPDIR", locks.Path()}};
        if (gardenArea) env["ZELVARO2_GARDEN_AREA"] = gardenArea;
        ChildProcess run(Program(), {}, folder.Path(), env, log);
        EXPECT_TRUE(run.Started());
        EXPECT_EQ(run.Wait(120000), 0);
        return FileText(log);
    }
    TempFolder folder, locks, logs;
    int runs = 0;
};

TEST_F(DirectStageProgram, StartsTheStageOrRefusesWithALogLine) {
    const std::string played = Run("12:0:0", "10");
    EXPECT_NE(played.find("stg12_light_gc.bin cannot be read"), std::string::npos)
        << played; // stage init ran
    EXPECT_EQ(played.find("ZELVARO2_STAGE"), std::string::npos) << played;

    // Stage 0, the test stage, is started by its own request only.
    StageFixture test;
    test.stage = 0;
    Write(test);
    const std::string zero = Run("0:0", "10");
    EXPECT_NE(zero.find("stg00_light_gc.bin cannot be read"), std::string::npos) << zero;
    EXPECT_EQ(zero.find("ZELVARO2_STAGE"), std::string::npos) << zero;

    // Stage 13, the city run, with its traffic: a manager of three cars and a parked car.
    StageFixture city;
    city.stage = 13;
    city.setObjects = {{60, {6, 0, 0}, {0.0f, -20.0f, 300.0f}, {0.0f, 3.0f, 0.0f}},
                       {61, {0, 0, 0}, {30.0f, -20.0f, 40.0f}, {0.0f, 2.0f, 0.0f}}};
    Write(city);
    const std::string thirteen = Run("13:0:0", "40");
    EXPECT_NE(thirteen.find("stg13_light_gc.bin cannot be read"), std::string::npos) << thirteen;
    EXPECT_NE(thirteen.find("main loop left after 40 frames"), std::string::npos) << thirteen;

    // Stage 52, a battle stage, with player 2: the two-player placement files are asked for.
    StageFixture battle;
    battle.stage = 52;
    Write(battle);
    const std::string two = Run("52:0:0:1", "10");
    EXPECT_NE(two.find("set0052_2p_s.bin"), std::string::npos) << two;
    EXPECT_EQ(two.find("ZELVARO2_STAGE"), std::string::npos) << two;

    struct Case {
        const char* request;
        const char* line;
    };
    for (const Case c :
         {Case{"12:x", "ZELVARO2_STAGE is not"}, Case{"2:9", "ZELVARO2_STAGE names no playable"},
          Case{"12:0:0:1:2", "ZELVARO2_STAGE is not"}, Case{"12:0:0:8", "ZELVARO2_STAGE names no playable"},
          Case{"12:0:0:1", "ZELVARO2_STAGE names player 2 on a stage without battles"}}) {
        SCOPED_TRACE(c.request);
        const std::string log = Run(c.request, "5");
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("stg12_light"), std::string::npos) << log;
        EXPECT_NE(log.find("main loop left after 5 frames"), std::string::npos) << log; // a normal run
    }
}

// The garden started directly in one of its areas (ZELVARO2_GARDEN_AREA with stage 90) says so;
// an area that cannot be opened first or the variable with another stage is refused with a line.
// (Which area the garden machine then opens is its own test's.)
TEST_F(DirectStageProgram, TakesTheGardenAreaOrRefusesIt) {
    const std::string karate = Run("90", "10", "10");
    EXPECT_NE(karate.find("direct start: the garden opens in area 10"), std::string::npos) << karate;
    EXPECT_EQ(karate.find("ZELVARO2_GARDEN_AREA"), std::string::npos) << karate;

    struct Case {
        const char* stage;
        const char* area;
    };
    for (const Case c : {Case{"90", "4"}, Case{"12:0:0", "10"}}) {
        SCOPED_TRACE(std::string(c.stage) + " " + c.area);
        const std::string log = Run(c.stage, "10", c.area);
        EXPECT_NE(log.find("ZELVARO2_GARDEN_AREA names no garden area"), std::string::npos) << log;
        EXPECT_EQ(log.find("direct start: the garden opens"), std::string::npos) << log;
        EXPECT_NE(log.find("main loop left after 10 frames"), std::string::npos) << log;
    }
}

} // namespace
