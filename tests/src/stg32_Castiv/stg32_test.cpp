// Stage 32, the meteor hunt: the two levels' collision by player 1's height, and the module
// through the program's own path (direct start, game-mode machine, stage frame loop) with its
// meteor rain and its hooks.
#include <gtest/gtest.h>

#include <cstring>

#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_standins.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stg32_Castiv/o_md_meteo.h"
#include "src/stg32_Castiv/stg32.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"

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
    Play();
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

} // namespace
