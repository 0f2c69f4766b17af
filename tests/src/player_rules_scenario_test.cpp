// The player rules through the program's own path: the direct start plays a synthetic stage
// through the game-mode machine and the stage frame loop; the test character stands on a
// 400-unit platform over a fall-out zone, runs at an attacker, is hurt (its rings go through the
// stage's damage hook), is thrown back off the platform, falls under the zone's plane and the
// fall-out watcher counts the miss out until the stage loop is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "platform/input.h"
#include "platform/record.h"
#include "port/metrics_agent.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzpad.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_miss.h"
#include "src/player_hooks.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/vibration.h"
#include "tests/support/land_builder.h"
#include "tests/support/resource_folder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/test_character.h"

namespace {

// What the damage step had set when it called the stage's damage hook.
struct HookSeen {
    int calls = 0;
    u8 action = 0;
    KZS_VECTOR spd{};
    s16 invulnerable = 0;
} g_hook;

void TakeAllRings(s32 player) {
    g_hook.calls++;
    g_hook.action = PlayerData1Tbl[player]->action;
    g_hook.spd = PlayerWorkTbl[player]->spd;
    g_hook.invulnerable = PlayerData1Tbl[player]->timer;
    RingsAdd(player, -Rings[player]);
}

// An enemy sphere that hurts player bodies and is gone after its first touch.
int g_attackerHits = 0;
void AttackerExec(Task* task) {
    if (ColliWasHit(task)) {
        g_attackerHits++;
        TaskRetire(task);
        return;
    }
    ColliEnlist(task);
}

// StageEndCode as the last task level sees it, before the stage loop reacts in the same frame.
s16 g_endCode = 0;
void EndCodeWatch(Task*) {
    g_endCode = StageEndCode;
}

int CountMissTasks() {
    int n = 0;
    if (FallKillTask && FallKillTask->child) {
        Task* c = FallKillTask->child;
        do {
            n += c->exec == GamePlayerMissed;
            c = c->next;
        } while (c != FallKillTask->child);
    }
    return n;
}

class PlayerRulesScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        // Platform: 400 x 400 units at y 0 in 100-unit cells, x from -10 to 390; the zone: a
        // plane at y -100 under it.
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 4; i++) {
                const f32 x0 = -10.0f + 100.0f * (f32)i, z0 = -200.0f + 100.0f * (f32)j;
                platformM.Quad({x0, 0, z0}, {x0, 0, z0 + 100}, {x0 + 100, 0, z0}, {x0 + 100, 0, z0 + 100});
            }
        platform = MakeObject(platformM.Finish({190.0f, 0.0f, 0.0f}, 300.0f), {0, 0, 0});
        entries = {MakeEntry(&platform, {190, 0, 0}, 300.0f, 1)};
        table = MakeTable(entries, 0);
        zone = MakeObject(FlatGround(zoneM, 2000.0f, -100.0f), {0, 0, 0});
        zones[0] = {0x1, &zone};
        zones[1] = {0, nullptr};
        StageFixtureLand(&table);
        StageFixtureZones(zones);
        StageFixtureStandInFor(stage);
        StageFixtureWrite(res, stage);
        GameModeInit();
        ASSERT_EQ(LoadDataLibrary(), 1);
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        pads.input.SetPadConnected(0, true);
        ASSERT_TRUE(pads.Start());
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
        plat::RecordClear();
        ASSERT_TRUE(MetricsAgent::GetInstance()->Initialize("1.0", 10, "fedcba9876543210fedcba9876543210"));
        MetricsOn = 1;
        PlayerDamageHook = TakeAllRings;
    }
    void TearDown() override {
        PlayerDamageHook = nullptr;
        MetricsOn = 0;
        MetricsAgent::CleanInstance();
        StageFixtureReset();
        ModuleEnd();
        TaskReleaseAll();
        StageSessionEnd();
        DataLibraryUnload();
        GameShutdown();
        VertexBatchBufferFree();
        DirectStart = {0, 0, 0};
    }
    void Frame() {
        kzReadPads();
        GameModeStep();
        GameFrameEnd();
        VertexBatchReset();
    }
    int Until(int frames, const std::function<bool()>& done) {
        return RunUntil(frames, done, [this] { Frame(); });
    }
    // The direct start of the stage: as soon as it has made player 1, the test character takes
    // its place, standing at the origin facing +x, until the stage loop plays.
    void PlayAsTestCharacter() {
        DirectStart = {12, 0, 0};
        ASSERT_GE(Until(400, [] { return PlayerTaskTbl[0] != nullptr; }), 0);
        TaskRelease(PlayerTaskTbl[0]);
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        PlayerData1Tbl[0]->status = PLST_GROUND;
        for (s32 n = 0; n < 8; n++)
            PlayerHistoryRecord(0);
        ASSERT_GE(Until(400, [] { return StageLoopState == 16; }), 0);
    }
    ResourceFolder res;
    StageFixture stage;
    ScriptedPads pads;
    TestColliModel platformM, zoneM;
    KZS_OBJECT platform{}, zone{};
    std::vector<LandEntry> entries;
    LandTable table{};
    FallZone zones[2];
};

TEST_F(PlayerRulesScenario, HurtThrownOffThePlatformAndMissed) {
    ASSERT_NO_FATAL_FAILURE(PlayAsTestCharacter());
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(FallKillTask, nullptr);
    EXPECT_NEAR(d->pos.y, 0.0f, 0.5f);
    EXPECT_EQ(plat::RecordedWith("metrics.event").size(), 0u);
    Rings[0] = 10;
    Task* attacker = TaskSpawn(TASK_DATA1, 2, AttackerExec, "Attacker");
    ASSERT_NE(attacker, nullptr);
    attacker->data1->pos = {60.0f, 0.0f, 0.0f};
    ColliShape sphere{};
    sphere.form = COLLI_FORM_SPHERE;
    sphere.state = 0x20 | 3; // attack level 3 against player bodies
    sphere.centre = {0.0f, pw->phys.centerHeight, 0.0f};
    sphere.a = 20.0f;
    ASSERT_EQ(ColliAttach(attacker, &sphere, 1, 3), 1);
    g_attackerHits = 0;
    g_hook = {};
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767); // full toward the attacker

    ASSERT_GE(Until(120, [] { return g_hook.calls > 0; }), 0);
    EXPECT_EQ(g_hook.calls, 1);
    EXPECT_EQ(g_hook.action, PLACT_HURT);
    EXPECT_FLOAT_EQ(g_hook.spd.x, -1.39f);
    EXPECT_FLOAT_EQ(g_hook.spd.y, 1.66f);
    EXPECT_FLOAT_EQ(g_hook.spd.z, 0.0f);
    EXPECT_EQ(g_hook.invulnerable, PLAYER_HURT_INVULNERABLE);
    EXPECT_EQ(Rings[0], 0);
    ASSERT_NE(VibTasks[0], nullptr);
    const VibRecord* vib = SlotAs<VibRecord*>(VibTasks[0]->work16->word[VIB_WORK_RECORD]);
    ASSERT_NE(vib, nullptr);
    EXPECT_EQ(vib->mode, VIB_MODE_RAMP);
    EXPECT_EQ(vib->strength, 7);
    EXPECT_EQ(vib->duration, 59);

    // Thrown back off the edge at x -10, it falls under the zone's plane.
    ASSERT_GE(Until(300, [d] { return d->pos.y < -100.0f; }), 0);
    EXPECT_LT(d->pos.x, -10.0f);
    EXPECT_EQ(g_attackerHits, 1);
    EXPECT_EQ(plat::RecordedWith("metrics.event").size(), 0u);
    Frame(); // the watcher's pass of the next frame sees it
    EXPECT_GT(d->pos.y, -130.0f - 16.0f);
    const auto died = plat::RecordedWith("metrics.event Player died");
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].find("metrics.event Player died|Player location|"), 0u);
    EXPECT_EQ(CountMissTasks(), 1);
    EXPECT_EQ(CameraGetModeAt(0, CameraGetLevel(0)), 11);
    EXPECT_EQ(MusicStatePtr->voice[VoiceLastChannel].clip, 1571);
    EXPECT_EQ(PlayEnded, 1);
    EXPECT_EQ(ClockStopped, 1);

    // The miss task declares the miss on its 122nd exec; the loop ends play with code 2.
    Task* miss = FallKillTask->child;
    ASSERT_NE(miss, nullptr);
    const MissWork* mw = reinterpret_cast<const MissWork*>(miss->work16);
    const int before = mw->count; // execs run in the frame that made it
    ASSERT_NE(TaskSpawn(0, 5, EndCodeWatch, "EndCodeWatch"), nullptr);
    g_endCode = 0;
    int frames = 0;
    while (frames < 200 && !(pw->status & PLWS_MISSED)) {
        EXPECT_EQ(g_endCode, 0) << frames;
        Frame();
        frames++;
    }
    EXPECT_EQ(before + frames, 122);
    EXPECT_EQ(g_endCode, 2);
    EXPECT_EQ(plat::RecordedWith("metrics.event Player died").size(), 1u);
}

// A player who falls into a pit is counted out by one pit timer, started in the frame of the fall
// while its pit request still waits for the player's own exec: one death event, the pit voice on
// the timer's 60th frame and the miss on its 122nd.
TEST_F(PlayerRulesScenario, APitFallIsCountedOutOnce) {
    zones[0].flags = 0x1 | FALLZONE_PIT;
    ASSERT_NO_FATAL_FAILURE(PlayAsTestCharacter());
    // Put by hand in the air off the platform, just under the zone's plane, with nothing below.
    TaskData1* d = PlayerData1Tbl[0];
    d->status = 0;
    d->action = TESTCHAR_FALL;
    d->pos = {-50.0f, -101.0f, 0.0f};
    PlayerWorkTbl[0]->probe.floorHeight = LAND_NO_FLOOR;
    ASSERT_NE(TaskSpawn(0, 5, EndCodeWatch, "EndCodeWatch"), nullptr);
    g_endCode = 0;
    int frames = 0, voiced = 0;
    while (frames < 200 && g_endCode == 0) {
        Frame();
        frames++;
        if (!voiced && MusicStatePtr->voice[VoiceLastChannel].clip == 1571) voiced = frames;
        ASSERT_EQ(d->action, PLACT_PIT) << frames;
    }
    EXPECT_EQ(voiced, 60);
    EXPECT_EQ(frames, 122);
    EXPECT_EQ(g_endCode, 2);
    EXPECT_EQ(plat::RecordedWith("metrics.event Player died").size(), 1u);
}

} // namespace
