// Stage 4, the rainy jungle, through the program's own path (direct start, game-mode machine,
// stage frame loop): its set-up and rain, its vines catching and throwing the rival, and its
// props.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/Camera/camera.h"
#include "src/OBJECT/o_ring.h"
#include "src/adx.h"
#include "src/menu/frontend.h"
#include "src/player_standins.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_request.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/stg04_Quillmere/ef_fg_rain.h"
#include "src/stg04_Quillmere/stg04.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/task_find.h"

namespace {

class Stage4 : public GameScenario {
  protected:
    void Play(std::vector<StageFixtureSetObject> objects) {
        stage.stage = 4;
        stage.objectList = &Stage4Objects;
        stage.setObjects = std::move(objects);
        Start();
        DirectStart = {4, PLBASE_RIVAL, 0, 1};
        ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
        ASSERT_GE(Until(400,
                        [] {
                            return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0];
                        }),
                  0);
    }
    void Leave() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        TimeStopMask = 0;
    }
    static Task* Placed(const char* name, s32 nth = 0) {
        for (s32 i = 0; i < SetStatusCount; i++) {
            const SetFileEntry* e = SetStatusTbl[i].entry;
            if (!e) continue;
            const u16 type = e->id & 0x7FFF;
            if (type < Stage4Objects.count && std::strcmp(Stage4Objects.entries[type].name, name) == 0 && nth-- == 0)
                return SetStatusTask(i);
        }
        return nullptr;
    }
    static std::string Music() {
        return MusicStatePtr && MusicStatePtr->fileName ? MusicStatePtr->fileName : "";
    }
};

TEST_F(Stage4, InitSetsTheRainyJungleUpAndTheFreeTakesItDown) {
    Play({});
    ASSERT_NE(CurrentMode, nullptr);
    EXPECT_EQ(std::memcmp(CurrentMode->name, "STG04   ", 8), 0);
    EXPECT_EQ(CurrentMode->init, Stage4Init);
    EXPECT_EQ(Music(), "w_jungl.adx");
    EXPECT_EQ(TaskFindByName("BgmStart"), nullptr);
    for (s32 slot : {185, 186, 187, 188, 189, 86})
        EXPECT_EQ(PlayerMotionTbl[slot].nodeCount, 62) << slot;
    EXPECT_EQ(PlayerDamageHook, RingScatter);
    // One rain, 3000 drops in five layers of 600, all about 200 of the centre.
    EXPECT_EQ(TaskCountByName("AmeExec"), 1);
    ASSERT_NE(Stage4RainTask[0], nullptr);
    EXPECT_EQ(Stage4RainTask[1], nullptr);
    const HosiWork* w = HosiWorkOf(Stage4RainTask[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->groupSize, 600);
    // The ambience is refreshed every step: its slot never runs out.
    Task* pfo = TaskFindByName("pfo->exec.subprgmanager");
    ASSERT_NE(pfo, nullptr);
    for (int i = 0; i < 30; i++) {
        Frame();
        const s32 slot = SeFind(pfo, 5);
        ASSERT_GE(slot, 0) << i;
        EXPECT_GE(SeTable->slots[slot].timer, 10) << i;
    }
    for (s32 i = 0; i < RAIN_LAYERS * w->groupSize; i++) {
        const KZS_VECTOR& p = w->points[i];
        // A wrapped drop may stand out by at most one frame's fall.
        ASSERT_LE(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), RAIN_RADIUS + 6.0f) << i;
    }
    // Leaving while hanging on a vine: the player stands before the poses are taken back.
    PlayerWorkTbl[0]->motion.mode = 2;
    PlayerData1Tbl[0]->action = PLACT_POSE;
    TaskData1* p = PlayerData1Tbl[0];
    Leave();
    EXPECT_EQ(p->action, 0);
    EXPECT_EQ(Stage4RainTask[0], nullptr);
    EXPECT_EQ(PlayerMotionTbl[185].motion, nullptr);
    EXPECT_EQ(PlayerDamageHook, nullptr);
}

// The drops fall with the centre standing; a jump of the centre by more than 100 moves the centre
// only; during a time stop they keep their world places but do not fall.
TEST_F(Stage4, RainFallsAndACameraCutMovesOnlyTheCentre) {
    Play({});
    Task* rain = Stage4RainTask[0];
    ASSERT_NE(rain, nullptr);
    HosiWork* w = HosiWorkOf(rain);
    auto hold = [] {
        PlayerSetPosition(0, 0.0f, -20.0f, 0.0f);
        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
    };
    hold();
    Frame();
    hold();
    Frame();
    // Direct steps of the exec: layer k falls 3 + 0.5 k.
    w->points[0] = {0.0f, 0.0f, 0.0f};
    w->points[4 * w->groupSize] = {0.0f, 0.0f, 0.0f};
    RainExec(rain);
    EXPECT_NEAR(w->points[0].y, -3.0f, 1e-3f);
    EXPECT_NEAR(w->points[4 * w->groupSize].y, -5.0f, 1e-3f);
    // A drop that would leave the ball comes back on the far side.
    w->points[1] = {0.0f, -199.0f, 0.0f};
    RainExec(rain);
    EXPECT_NEAR(w->points[1].y, 196.0f, 1e-3f);
    // A cut: the centre follows the player, the drops stay.
    const KZS_VECTOR before = w->points[7];
    PlayerSetPosition(0, 3000.0f, -20.0f, 3000.0f);
    RainExec(rain);
    KZS_VECTOR centre;
    ScreenFocusPoint(&centre, 0);
    EXPECT_EQ(rain->data1->pos.x, centre.x);
    EXPECT_EQ(w->points[7].x, before.x);
    EXPECT_EQ(w->points[7].y, before.y);
    // A time stop: a sideways move of the centre shifts the drops against it, without falling.
    TimeStopMask = 2;
    w->points[0] = {0.0f, 0.0f, 0.0f};
    PlayerSetPosition(0, 3010.0f, -20.0f, 3000.0f);
    RainExec(rain);
    EXPECT_NEAR(w->points[0].x, -5.0f, 1e-3f); // the focus moved half the player's 10
    EXPECT_NEAR(w->points[0].y, 0.0f, 1e-3f);
    TimeStopMask = 0;
    Leave();
}

TEST_F(Stage4, TwoPlayerRainAndMusicAtStepOneFrameTen) {
    pads.input.SetPadConnected(0, true);
    pads.input.SetPadConnected(1, true);
    stage.stage = 4;
    stage.objectList = &Stage4Objects;
    Start();
    DirectStart = {4, PLBASE_RIVAL, 0, 0};
    ASSERT_GE(Until(5, [] { return GameModeState == GM_SESSION_NEW; }), 0);
    TwoPlayerMode = 1;
    BattleKind = 0;
    Player2Char = 0;
    ASSERT_GE(Until(90, [] { return StageLoopState == 16 && PlayerData1Tbl[1]; }), 0);
    ASSERT_NE(TaskFindByName("BgmStart"), nullptr);
    EXPECT_EQ(TaskCountByName("AmeExec"), 2);
    ASSERT_NE(Stage4RainTask[1], nullptr);
    EXPECT_EQ(HosiWorkOf(Stage4RainTask[1])->groupSize, 60);
    ASSERT_GE(Until(400, [] { return Music() == "btl_wj.adx"; }), 0);
    EXPECT_EQ(PoseStart2PState, 1);
    EXPECT_GE(PoseStart2PCounter, 10);
    EXPECT_LE(PoseStart2PCounter, 11);
    TwoPlayerMode = 0;
}

} // namespace
