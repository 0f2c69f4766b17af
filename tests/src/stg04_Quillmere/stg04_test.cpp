// Stage 4, the rainy jungle, through the program's own path (direct start, game-mode machine,
// stage frame loop): its set-up and rain, its vines catching and throwing the rival, and its
// props.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/input.h"
#include "src/Camera/camera.h"
#include "src/OBJECT/o_ring.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/menu/frontend.h"
#include "src/player_hooks.h"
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
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/stg03_Jungle/o_rollingtuta.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg04_Quillmere/ef_fg_rain.h"
#include "src/stg04_Quillmere/o_fg_bangietuta.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/stg04_Quillmere/o_fg_rollingtuta.h"
#include "src/stg04_Quillmere/o_fg_yokotuta.h"
#include "src/stg04_Quillmere/stg04.h"
#include "src/task.h"
#include "src/vibration.h"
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

namespace {

class Stage4Vines : public Stage4 {
  protected:
    // Player 0 at p, moving along +z at 12 (20 before the standing player's brake), until done()
    // or frames run out.
    int RunAlongZ(KZS_VECTOR p, int frames, const std::function<bool()>& done) {
        PlayerSetPosition(0, p.x, p.y, p.z);
        return Until(frames, [&] {
            if (done()) return true;
            if (PlayerData1Tbl[0]->action != PLACT_POSE) PlayerSetVelocity(0, 0.0f, 0.0f, 20.0f);
            return false;
        });
    }
    // The placed swing vine, once it may catch, with player 0 kept at z standZ on the floor.
    Task* SwingVineReady(const char* name, f32 floor, f32 standZ) {
        Task* vine = nullptr;
        const int got = Until(40, [&] {
            PlayerSetPosition(0, 0.0f, floor, standZ);
            vine = Placed(name);
            return vine && SwingVineWorkOf(vine) && SwingVineWorkOf(vine)->hold >= SWINGVINE_WAIT;
        });
        return got >= 0 ? vine : nullptr;
    }
};

// The scenario: the sideways swing vine with P3 = 20 catches the rival running at 12 and
// flings him on the first held frame; the revolving vine with P3 = 1 catches him at 10, carries
// him once round the hub and throws him at the turn's end.
TEST_F(Stage4Vines, SwingVineFlingsAtOnceAndRevolvingVineThrowsAfterOneTurn) {
    constexpr f32 kFloor = -20.0f;
    // The rival's body shape stands 5.4 above his feet: the swing vine's end is put 10 above
    // the floor (its rider hangs 9 below it), the revolving vine's end at the shape.
    const f32 tipY = kFloor + 10.0f;
    Play({{0, {0, 0, 0x4000}, {0.0f, tipY + 408.5f, 100.0f}, {1.0f, 0.0f, 20.0f}, "YOKOTUTA"},
          {0, {0, 0, 0}, {0.0f, kFloor + 5.4f + 141.0f - 100.0f, 600.0f}, {50.0f, 0.0f, 1.0f}, "ROLTUTA   "}});
    Task* yoko = nullptr;
    ASSERT_GE(Until(40, [&] {
                  PlayerSetPosition(0, 0.0f, kFloor, -100.0f);
                  return (yoko = Placed("YOKOTUTA")) != nullptr && SwingVineWorkOf(yoko) &&
                         SwingVineWorkOf(yoko)->hold >= SWINGVINE_WAIT;
              }),
              0);
    SwingVineWork* sw = SwingVineWorkOf(yoko);
    EXPECT_NEAR(sw->restTip.x, 0.0f, 0.01f);
    EXPECT_NEAR(sw->restTip.y, tipY, 0.01f);
    EXPECT_NEAR(sw->restTip.z, 100.0f, 0.01f);
    EXPECT_EQ(yoko->child != nullptr, true); // the two posts
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 40.0f}, 20, [&] { return sw->hold < 0; }), 0);
    EXPECT_FLOAT_EQ(sw->swingSpeed, 200.0f); // |P3| x 10
    Frame(); // the first held frame passes 100 degrees
    EXPECT_EQ(sw->hold, 1); // let go, and counting again
    EXPECT_GT(sw->swing, 18204);
    EXPECT_LT(sw->swingSpeed, 0.0f);
    EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, 60);
    const KZS_VECTOR push = PlayerMove(PlayerWork64Tbl[0])->push;
    EXPECT_GT(std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z), 100.0f);
    Frame();
    EXPECT_NE(PlayerData1Tbl[0]->action, PLACT_POSE);
    // Left alone, the swing shrinks back to rest.
    ASSERT_GE(Until(120, [&] { return sw->swing == 0; }), 0);

    // The revolving vine: its end hangs 141 below its top.
    Task* rol = Placed("ROLTUTA   ");
    ASSERT_NE(rol, nullptr);
    RolTutaWork* rw = RolTutaWorkOf(rol);
    ASSERT_NE(rw, nullptr);
    ASSERT_GE(Until(200,
                    [] {
                        PlayerSetPosition(0, 0.0f, -20.0f, 400.0f);
                        return PlayerData1Tbl[0]->action == 0 && PlayerWorkTbl[0]->noCtrl == 0;
                    }),
              0);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return rw->hold < 0; }), 0);
    EXPECT_FLOAT_EQ(rw->speed, 10.0f);
    // Carried round: the rider stays at the end until the turn is complete.
    int frames = 0;
    f32 farthest = 0.0f;
    while (rw->hold < 0 && frames < 60) {
        Frame();
        frames++;
        if (rw->hold < 0) {
            const TaskData1* p = PlayerData1Tbl[0];
            EXPECT_NEAR(p->pos.x, rw->tip.x, 0.01f) << frames;
            EXPECT_NEAR(p->pos.z, rw->tip.z, 0.01f) << frames;
            farthest = std::fmax(farthest, std::fabs(p->pos.x));
        }
    }
    EXPECT_GT(farthest, 100.0f); // round the hub 50 off, the trailing vine swung out
    EXPECT_EQ(rw->hold, 1); // let go, and counting again
    EXPECT_GT(rw->progress, 360.0f);
    const f32 step = 10.0f / (50.0f * 2.0f * 3.14f) * 360.0f;
    EXPECT_EQ(frames, (int)std::ceil(360.0f / step + 1e-4f));
    const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 10.0f, 0.01f);
    Leave();
}

} // namespace

namespace {

// The revolving vine with P3 = 0: the ride ends once the speed has decayed, far too slow for a
// throw; the rider is let go out of his hang pose all the same.
TEST_F(Stage4Vines, RevolvingVineWithoutTurnsLetsItsRiderGo) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0}, {0.0f, kFloor + 5.4f + 141.0f - 100.0f, 600.0f}, {50.0f, 0.0f, 0.0f}, "ROLTUTA   "}});
    Task* rol = nullptr;
    ASSERT_GE(Until(200,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, 400.0f);
                        rol = Placed("ROLTUTA   ");
                        return rol && RolTutaWorkOf(rol) && RolTutaWorkOf(rol)->hold >= ROLTUTA_WAIT &&
                               PlayerData1Tbl[0]->action == 0;
                    }),
              0);
    RolTutaWork* rw = RolTutaWorkOf(rol);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return rw->hold < 0; }), 0);
    ASSERT_GE(Until(400, [&] { return rw->hold >= 0; }), 0);
    EXPECT_LT(std::fabs(rw->speed), 0.1f);
    Frame();
    EXPECT_NE(PlayerData1Tbl[0]->action, PLACT_POSE);
    Leave();
}

// A revolving vine of no radius (P1 0): its ride ends all the same and the rider is let go.
TEST_F(Stage4Vines, RevolvingVineOfNoRadiusLetsItsRiderGo) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0}, {0.0f, kFloor + 5.4f + 141.0f - 100.0f, 600.0f}, {0.0f, 0.0f, 0.0f}, "ROLTUTA   "}});
    Task* rol = nullptr;
    ASSERT_GE(Until(200,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, 400.0f);
                        rol = Placed("ROLTUTA   ");
                        return rol && RolTutaWorkOf(rol) && RolTutaWorkOf(rol)->hold >= ROLTUTA_WAIT &&
                               PlayerData1Tbl[0]->action == 0;
                    }),
              0);
    RolTutaWork* rw = RolTutaWorkOf(rol);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 530.0f}, 30, [&] { return rw->hold < 0; }), 0);
    ASSERT_GE(Until(400, [&] { return rw->hold >= 0; }), 0);
    EXPECT_FLOAT_EQ(rw->progress, 360.0f);
    Leave();
}

// The bungee vine: its rider is thrown up by a press of jump while the vine rises, or without any
// input once it has hit the bottom twice and is on its way down; a rider who misses is let go.
TEST_F(Stage4Vines, BungeeThrowsOnAPressOrAfterTwoBottomHitsAndLetsAMissedRiderGo) {
    constexpr f32 kFloor = -20.0f;
    pads.input.SetPadConnected(0, true);
    // P1 3.4: the resting end 3.4 + 2 above the placement, at the rival's body shape.
    Play({{0, {0, 0, 0}, {0.0f, kFloor, 900.0f}, {3.4f, 2.0f, 300.0f}, "BANGIETUTA "},
          {0, {0, 0, 0}, {3000.0f, kFloor, 900.0f}, {3.4f, 2.0f, 300.0f}, "BANGIETUTA "},
          {0, {0, 0, 0}, {-3000.0f, kFloor, 900.0f}, {3.4f, 2.0f, 300.0f}, "BANGIETUTA "},
          {0, {0, 0, 0}, {1500.0f, kFloor, 900.0f}, {3.4f, std::numeric_limits<f32>::quiet_NaN(), 300.0f},
           "BANGIETUTA "}});
    // Each vine in turn, ready (120 frames since its creation) and its rider standing.
    auto catchAt = [&](s32 nth, f32 x) -> Task* {
        Task* vine = nullptr;
        EXPECT_GE(Until(300,
                        [&] {
                            PlayerSetPosition(0, x, kFloor, 500.0f);
                            vine = Placed("BANGIETUTA ", nth);
                            for (s32 i = 0; i < 4 && vine && std::fabs(vine->data1->pos.x - x) > 1.0f; i++)
                                vine = Placed("BANGIETUTA ", i);
                            return vine && BungeeWorkOf(vine) && BungeeWorkOf(vine)->hold >= BUNGEE_WAIT &&
                                   PlayerData1Tbl[0]->action == 0;
                        }),
                  0);
        if (!vine) return nullptr;
        BungeeWork* w = BungeeWorkOf(vine);
        EXPECT_NEAR(w->tip.y, kFloor + 5.4f, 0.5f);
        EXPECT_GE(RunAlongZ({x, kFloor, 840.0f}, 20, [&] { return w->hold < 0; }), 0);
        return vine;
    };
    Task* vine = catchAt(0, 0.0f);
    ASSERT_NE(vine, nullptr);
    BungeeWork* w = BungeeWorkOf(vine);
    EXPECT_FLOAT_EQ(w->depthSpeed, 2.0f);
    for (int i = 0; i < 20; i++)
        Frame();
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    EXPECT_EQ(vine->data1->timer, 1); // stretched to the ground once
    ASSERT_LE(w->depthSpeed, 0.6f);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_GE(w->hold, 0);
    EXPECT_GT(PlayerMove(PlayerWork64Tbl[0])->velocity.y, 2.0f);

    // Two hits counted: thrown without input on the way down.
    Task* second = catchAt(1, 3000.0f);
    ASSERT_NE(second, nullptr);
    BungeeWork* w2 = BungeeWorkOf(second);
    second->data1->timer = 2;
    int frames = 0;
    while (w2->hold < 0 && frames < 300) {
        Frame();
        frames++;
    }
    EXPECT_GE(w2->hold, 0) << "never thrown";
    EXPECT_GT(PlayerMove(PlayerWork64Tbl[0])->velocity.y, 2.0f);

    // A damaged P2 adds nothing to the throw: the rider leaves upward at a number's speed.
    Task* fourth = catchAt(3, 1500.0f);
    ASSERT_NE(fourth, nullptr);
    BungeeWork* w4 = BungeeWorkOf(fourth);
    for (int i = 0; i < 20; i++)
        Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    ASSERT_GE(Until(40, [&] { return w4->hold >= 0; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    const KZS_VECTOR v4 = PlayerMove(PlayerWork64Tbl[0])->velocity;
    EXPECT_TRUE(std::isfinite(v4.x) && std::isfinite(v4.y) && std::isfinite(v4.z));
    EXPECT_GT(v4.y, 0.0f);

    // A miss: the rider is handed back and the vine stays.
    Task* third = catchAt(2, -3000.0f);
    ASSERT_NE(third, nullptr);
    BungeeWork* w3 = BungeeWorkOf(third);
    Frame();
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    Frame();
    EXPECT_GE(w3->hold, 0);
    EXPECT_EQ(third->exec, static_cast<TaskRoutine>(FgBangieTutaExec));
    Leave();
}

// A bungee vine whose P3 is not a number (a damaged SET value) stops its sprung end as P3 0 would,
// 2450 below the anchor: without a stop it swung its rider up to near the anchor.
TEST_F(Stage4Vines, ABungeeWithADamagedP3KeepsItsStop) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0}, {0.0f, kFloor, 900.0f}, {3.4f, 2.0f, std::numeric_limits<f32>::quiet_NaN()},
           "BANGIETUTA "}});
    Task* vine = nullptr;
    ASSERT_GE(Until(300,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, 500.0f);
                        vine = Placed("BANGIETUTA ");
                        return vine && BungeeWorkOf(vine) && BungeeWorkOf(vine)->hold >= BUNGEE_WAIT &&
                               PlayerData1Tbl[0]->action == 0;
                    }),
              0);
    BungeeWork* w = BungeeWorkOf(vine);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 840.0f}, 20, [&] { return w->hold < 0; }), 0);
    f32 shallowest = w->depth;
    for (int i = 0; i < 240 && w->hold < 0; i++) {
        Frame();
        shallowest = std::fmin(shallowest, w->depth);
    }
    EXPECT_GE(shallowest, 2450.0f);
    Leave();
}

// A swing aspect that is no number or infinite reads as 1, a round swing: the vine's end rests at
// its plain place, never at no place, where a rider it caught went too.
TEST_F(Stage4Vines, SwingVinesOfDamagedAspectRestAtTheirPlainEnd) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + 10.0f + 408.5f, 100.0f}, {std::nanf(""), 0.0f, 20.0f}, "YOKOTUTA"},
          {0, {0, 0, 0}, {0.0f, kFloor + 10.0f + 206.5f, 300.0f}, {INFINITY, 0.0f, 0.0f}, "TATETUTA"}});
    Task* yoko = SwingVineReady("YOKOTUTA", kFloor, -100.0f);
    ASSERT_NE(yoko, nullptr);
    const KZS_VECTOR a = SwingVineWorkOf(yoko)->restTip;
    EXPECT_TRUE(std::fabs(a.x) < 0.01f && std::fabs(a.y - (kFloor + 10.0f)) < 0.01f && std::fabs(a.z - 100.0f) < 0.01f)
        << a.x << " " << a.y << " " << a.z;
    Task* tate = SwingVineReady("TATETUTA", kFloor, 100.0f);
    ASSERT_NE(tate, nullptr);
    const KZS_VECTOR b = SwingVineWorkOf(tate)->restTip;
    EXPECT_TRUE(std::fabs(b.y - (kFloor + 10.0f)) < 0.01f && std::fabs(b.z - 300.0f) < 0.01f) << b.x << " " << b.y << " " << b.z;
}

// The two posts of a tilted and turned vine stand upright 13 to either side of its resting end
// along its turned x axis: they took the vine's own angles, which laid their capsules along its
// frame.
TEST_F(Stage4Vines, SwingVinePostsStandUprightBesideTheRestingEnd) {
    Play({{0, {0x0800, 0x2000, 0x4000}, {0.0f, 300.0f, 1000.0f}, {1.0f, 0.0f, 0.0f}, "YOKOTUTA"},
          {0, {0x0800, 0x2000, 0x1000}, {0.0f, 300.0f, 1600.0f}, {1.0f, 0.0f, 0.0f}, "TATETUTA"}});
    const f32 c = std::sqrt(0.5f); // the turned x axis at rotation y 0x2000: (c, 0, -c)
    for (const char* name : {"YOKOTUTA", "TATETUTA"}) {
        Task* vine = SwingVineReady(name, -20.0f, 0.0f);
        ASSERT_NE(vine, nullptr) << name;
        const KZS_VECTOR tip = SwingVineWorkOf(vine)->restTip;
        std::vector<Task*> posts;
        if (Task* p = vine->child)
            do {
                posts.push_back(p);
                p = p->next;
            } while (p != vine->child && posts.size() < 4);
        ASSERT_EQ(posts.size(), 2u) << name;
        std::vector<f32> sides;
        for (Task* post : posts) {
            const TaskData1* d = post->data1;
            EXPECT_TRUE(d->ang[0] == 0 && d->ang[1] == 0 && d->ang[2] == 0) << name;
            const f32 side = (d->pos.x - tip.x) / c;
            sides.push_back(side);
            EXPECT_NEAR(d->pos.y, tip.y, 0.01f) << name;
            EXPECT_NEAR(d->pos.z, tip.z - side * c, 0.01f) << name;
            ASSERT_TRUE(d->colli && d->colli->shapes) << name;
            KZS_VECTOR at;
            ColliShapeWorldCenter(d, &d->colli->shapes[0], &at);
            EXPECT_TRUE(std::fabs(at.x - d->pos.x) < 0.01f && std::fabs(at.y - (d->pos.y + 5.0f)) < 0.01f &&
                        std::fabs(at.z - d->pos.z) < 0.01f)
                << name << " " << at.x - d->pos.x << " " << at.y - d->pos.y << " " << at.z - d->pos.z;
        }
        EXPECT_NEAR(std::fmin(sides[0], sides[1]), -13.0f, 0.01f) << name;
        EXPECT_NEAR(std::fmax(sides[0], sides[1]), 13.0f, 0.01f) << name;
    }
}

// TATETUTA with P3 = 0: a caught player hangs below its end with no swing until he jumps off or
// misses.
TEST_F(Stage4Vines, ForwardVineWithoutDriveHoldsItsRiderUntilHeJumpsOffOrMisses) {
    constexpr f32 kFloor = -20.0f;
    pads.input.SetPadConnected(0, true);
    // Hanging straight down 206.5; the rider hangs 9 below the end, the end 10 above the floor.
    Play({{0, {0, 0, 0}, {0.0f, kFloor + 10.0f + 206.5f, 300.0f}, {1.0f, 0.0f, 0.0f}, "TATETUTA"}});
    Task* tate = nullptr;
    ASSERT_GE(Until(40,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, 100.0f);
                        tate = Placed("TATETUTA");
                        return tate && SwingVineWorkOf(tate) && SwingVineWorkOf(tate)->hold >= SWINGVINE_WAIT;
                    }),
              0);
    SwingVineWork* w = SwingVineWorkOf(tate);
    EXPECT_NEAR(w->restTip.y, kFloor + 10.0f, 0.01f);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 240.0f}, 20, [&] { return w->hold < 0; }), 0);
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_EQ(w->hold, -1);
    EXPECT_EQ(w->swing, 0);
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    // The rider leaves by his own action: a jump lets go of a vine that cannot throw him.
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    ASSERT_GE(Until(3, [&] { return w->hold >= 0; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    ASSERT_GE(Until(3, [] { return PlayerData1Tbl[0]->action != PLACT_POSE; }), 0);
    // Caught again once the vine may catch (30 frames), he hangs until he misses.
    ASSERT_GE(Until(60,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, 100.0f);
                        return w->hold >= SWINGVINE_WAIT;
                    }),
              0);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 240.0f}, 40, [&] { return w->hold < 0; }), 0);
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    Frame();
    EXPECT_GE(w->hold, 0);

    // A revolving vine made without a SET status entry sets itself up and runs.
    Task* bare = TaskNewLinked(2, FgRolTutaExec, "bare vine");
    ASSERT_NE(bare, nullptr);
    bare->data1 = TaskData1New();
    ASSERT_NE(bare->data1, nullptr);
    bare->data1->pos = {0.0f, 100.0f, 0.0f};
    bare->data1->scale = {50.0f, 0.0f, 1.0f};
    Frame();
    Frame();
    ASSERT_NE(RolTutaWorkOf(bare), nullptr);
    EXPECT_EQ(bare->data1->action, 1);
    EXPECT_EQ(bare->exec, static_cast<TaskRoutine>(FgRolTutaExec));
    Leave();
}

// A swing vine whose action is put out of its two values sets itself up again on its own record
// and its two posts, and lets its rider go: before, a second record replaced the first (lost),
// two more posts stood at the end and the rider hung on a vine that no longer held him.
TEST_F(Stage4Vines, SwingVineSetUpAgainKeepsItsRecordAndPostsAndLetsGo) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + 10.0f + 408.5f, 300.0f}, {1.0f, 0.0f, 0.0f}, "YOKOTUTA"}});
    Task* yoko = SwingVineReady("YOKOTUTA", kFloor, 100.0f);
    ASSERT_NE(yoko, nullptr);
    SwingVineWork* w = SwingVineWorkOf(yoko);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 240.0f}, 20, [&] { return w->hold < 0; }), 0);
    ASSERT_GE(Until(3, [] { return PlayerData1Tbl[0]->action == PLACT_POSE; }), 0);
    const auto posts = [&] {
        s32 n = 0;
        if (Task* c = yoko->child)
            do {
                n++;
                c = c->next;
            } while (c != yoko->child && n < 16);
        return n;
    };
    ASSERT_EQ(posts(), 2);
    yoko->data1->action = 2;
    Frame(); // back to 0
    Frame(); // set up again
    EXPECT_EQ(yoko->data1->action, 1);
    EXPECT_EQ(SwingVineWorkOf(yoko), w);
    EXPECT_EQ(posts(), 2);
    EXPECT_GE(w->hold, 0);
    EXPECT_GE(Until(5, [] { return PlayerData1Tbl[0]->action != PLACT_POSE; }), 0);
    Leave();
}

// The revolving and the bungee vine set up again (their action put out of its two values) keep
// their record and let their rider go, as the swing vines do: he hung on in his pose on a vine
// that no longer held him. The kept record starts as a new one: the bungee vine, empty, went on
// swaying as its catch had set it.
TEST_F(Stage4Vines, RevolvingAndBungeeVinesSetUpAgainLetTheirRiderGo) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0}, {0.0f, kFloor + 5.4f + 141.0f - 100.0f, 600.0f}, {50.0f, 0.0f, 1.0f}, "ROLTUTA   "},
          {0, {0, 0, 0}, {3000.0f, kFloor, 900.0f}, {3.4f, 2.0f, 300.0f}, "BANGIETUTA "}});
    const struct {
        const char* name;
        f32 x, standZ, runZ;
        s32 wait;
    } cases[] = {{"ROLTUTA   ", 0.0f, 400.0f, 530.0f, ROLTUTA_WAIT}, {"BANGIETUTA ", 3000.0f, 500.0f, 840.0f, BUNGEE_WAIT}};
    for (const auto& c : cases) {
        const bool revolving = c.wait == ROLTUTA_WAIT;
        Task* vine = nullptr;
        const auto hold = [&]() -> s32* {
            if (!vine || !vine->work16) return nullptr;
            return revolving ? &RolTutaWorkOf(vine)->hold : &BungeeWorkOf(vine)->hold;
        };
        ASSERT_GE(Until(300,
                        [&] {
                            PlayerSetPosition(0, c.x, kFloor, c.standZ);
                            vine = Placed(c.name);
                            return hold() && *hold() >= c.wait && PlayerData1Tbl[0]->action == 0 &&
                                   PlayerWorkTbl[0]->noCtrl == 0;
                        }),
                  0)
            << c.name;
        ASSERT_GE(RunAlongZ({c.x, kFloor, c.runZ}, 20, [&] { return *hold() < 0; }), 0) << c.name;
        ASSERT_GE(Until(3, [] { return PlayerData1Tbl[0]->action == PLACT_POSE; }), 0) << c.name;
        TaskWork16* record = vine->work16;
        vine->data1->action = 2;
        Frame(); // back to 0
        Frame(); // set up again
        EXPECT_EQ(vine->data1->action, 1) << c.name;
        EXPECT_EQ(vine->work16, record) << c.name;
        EXPECT_GE(*hold(), 0) << c.name;
        if (!revolving) {
            EXPECT_TRUE(BungeeWorkOf(vine)->swayX == 0.0f && BungeeWorkOf(vine)->swayZ == 0.0f);
        }
        EXPECT_GE(Until(5, [] { return PlayerData1Tbl[0]->action != PLACT_POSE; }), 0) << c.name;
    }
    Leave();
}

// YOKOTUTA with P3 = 1: the swing grows while held; once the rider misses, it falls back by a
// tenth a frame (its speed cut to 30 %) and comes to rest.
TEST_F(Stage4Vines, SwingLetGoEarlyFallsBack) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + 10.0f + 408.5f, 300.0f}, {1.0f, 0.0f, 1.0f}, "YOKOTUTA"}});
    Task* yoko = nullptr;
    ASSERT_GE(Until(40,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, 100.0f);
                        yoko = Placed("YOKOTUTA");
                        return yoko && SwingVineWorkOf(yoko) && SwingVineWorkOf(yoko)->hold >= SWINGVINE_WAIT;
                    }),
              0);
    SwingVineWork* w = SwingVineWorkOf(yoko);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 240.0f}, 20, [&] { return w->hold < 0; }), 0);
    EXPECT_FLOAT_EQ(w->swingSpeed, 10.0f);
    // The catch buzzes the rider's pad for one frame (plus the starting one), kept 15, strength 2.
    ASSERT_NE(VibTasks[0], nullptr);
    const VibRecord* vib = SlotAs<VibRecord*>(VibTasks[0]->work16->word[VIB_WORK_RECORD]);
    ASSERT_NE(vib, nullptr);
    EXPECT_EQ(vib->mode, VIB_MODE_LENGTH);
    EXPECT_EQ(vib->length, 2);
    EXPECT_EQ(vib->duration, 15);
    EXPECT_EQ(vib->strength, 2);
    for (int i = 0; i < 5; i++)
        Frame();
    ASSERT_EQ(w->hold, -1);
    ASSERT_GT(w->swing, 2730);
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    Frame();
    EXPECT_GE(w->hold, 0);
    for (int i = 0; i < 40 && w->swing > 0; i++) {
        const s32 before = w->swing;
        const f32 speed = w->swingSpeed;
        Frame();
        const s32 moved = before + (s32)std::lround(speed * 182.04445f);
        EXPECT_NEAR(w->swing, moved * 0.9f, 1.0f) << i;
    }
    EXPECT_LT(w->swing, 200);
    Leave();
}

// Damaged SET values on the swing vines read as none: YOKOTUTA with P2 NaN flings its rider at the
// speed of its P3 alone; TATETUTA with P3 NaN has no drive, so its rider may jump off.
TEST_F(Stage4Vines, SwingVinesReadADamagedThrowOrDriveAsNone) {
    constexpr f32 kFloor = -20.0f;
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    pads.input.SetPadConnected(0, true);
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + 10.0f + 408.5f, 100.0f}, {1.0f, nan, 20.0f}, "YOKOTUTA"},
          {0, {0, 0, 0}, {0.0f, kFloor + 10.0f + 206.5f, 600.0f}, {1.0f, 0.0f, nan}, "TATETUTA"}});
    Task* yoko = nullptr;
    ASSERT_GE(Until(40,
                    [&] {
                        PlayerSetPosition(0, 0.0f, kFloor, -100.0f);
                        yoko = Placed("YOKOTUTA");
                        return yoko && SwingVineWorkOf(yoko) && SwingVineWorkOf(yoko)->hold >= SWINGVINE_WAIT;
                    }),
              0);
    SwingVineWork* sw = SwingVineWorkOf(yoko);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 40.0f}, 20, [&] { return sw->hold < 0; }), 0);
    Frame(); // thrown on the first held frame
    ASSERT_GE(sw->hold, 0);
    const KZS_VECTOR push = PlayerMove(PlayerWork64Tbl[0])->push;
    EXPECT_NEAR(std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z), 408.55f * (20.0f / 180.0f) * 3.0f,
                0.01f);

    ASSERT_GE(Until(200,
                    [] {
                        PlayerSetPosition(0, 0.0f, kFloor, 450.0f);
                        return PlayerData1Tbl[0]->action == 0 && PlayerWorkTbl[0]->noCtrl == 0;
                    }),
              0);
    Task* tate = Placed("TATETUTA");
    ASSERT_NE(tate, nullptr);
    SwingVineWork* tw = SwingVineWorkOf(tate);
    ASSERT_NE(tw, nullptr);
    ASSERT_GE(RunAlongZ({0.0f, kFloor, 540.0f}, 20, [&] { return tw->hold < 0; }), 0);
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(tw->hold, -1);
    EXPECT_EQ(tw->swing, 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    EXPECT_GE(Until(3, [&] { return tw->hold >= 0; }), 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    Leave();
}

// A vast drive still throws on the first held frame, as any drive that passes 100 degrees at
// once does: the sideways and the forward vine with P3 = 2000000 (a swing speed of 20000000
// degrees a frame after the catch).
TEST_F(Stage4Vines, SwingVinesOfAVastDriveThrowOnTheFirstHeldFrame) {
    constexpr f32 kFloor = -20.0f;
    Play({{0, {0, 0, 0x4000}, {0.0f, kFloor + 10.0f + 408.5f, 100.0f}, {1.0f, 0.0f, 2.0e6f}, "YOKOTUTA"},
          {0, {0, 0, 0}, {0.0f, kFloor + 10.0f + 206.5f, 600.0f}, {1.0f, 0.0f, 2.0e6f}, "TATETUTA"}});
    const struct {
        const char* name;
        f32 z; // the vine's end
    } kCases[] = {{"YOKOTUTA", 100.0f}, {"TATETUTA", 600.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(Until(200,
                        [&] {
                            PlayerSetPosition(0, 0.0f, kFloor, c.z - 200.0f);
                            PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
                            return PlayerData1Tbl[0]->action == 0 && PlayerWorkTbl[0]->noCtrl == 0;
                        }),
                  0);
        Task* vine = SwingVineReady(c.name, kFloor, c.z - 200.0f);
        ASSERT_NE(vine, nullptr);
        SwingVineWork* w = SwingVineWorkOf(vine);
        ASSERT_GE(RunAlongZ({0.0f, kFloor, c.z - 60.0f}, 20, [&] { return w->hold < 0; }), 0);
        Frame();
        EXPECT_GE(w->hold, 0); // thrown, and counting again
        EXPECT_GT(w->swing, 18204);
        EXPECT_EQ(PlayerWorkTbl[0]->noCtrl, 60);
    }
    Leave();
}

TEST(Stage4Roltuta, ThrowBonusReadsRotationZAsAByteSwappedFloat) {
    struct Case {
        f32 value; // the float whose bytes, swapped, make rotation z
        s32 b;
    };
    // 300 = 0x012C: its low 16 bits swapped read 0x2C01; -2 = 0xFFFE: swapped 0xFEFF.
    const Case cases[] = {{0.0f, 0}, {300.0f, 0x2C01}, {-2.0f, (s16)0xFEFF}, {1.9f, 0x0100}};
    for (const Case& c : cases) {
        u32 bits;
        std::memcpy(&bits, &c.value, sizeof(bits));
        const u32 word = ((bits & 0xFF) << 24) | ((bits & 0xFF00) << 8) | ((bits >> 8) & 0xFF00) | (bits >> 24);
        EXPECT_EQ(FgRolTutaBonusB((s32)word), c.b) << c.value;
    }
}


} // namespace

namespace {

TEST(Stage4Props, PlantVariantKeepsTheLowFourBits) {
    const struct {
        f32 p1;
        s32 v;
    } cases[] = {{17.0f, 1}, {0.0f, 0}, {15.9f, 15}, {16.0f, 0}, {-1.0f, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(FgJpVariant(c.p1), c.v) << c.p1;
}

// The props stand where placed: JO2 with P1 5 takes variant 2, JO takes 0 whatever its P1; only
// the plant of variant 0 collides; the torch has its pole and flame shapes; a lift without speed
// only waits; the borrowed kinds (fence, no-input zone, trunk) run.
TEST_F(Stage4, PropsTakeTheirVariantsAndALiftWithoutSpeedWaits) {
    Play({{0, {0, 0, 0}, {60.0f, -20.0f, 100.0f}, {5.0f, 0.0f, 0.0f}, "JO2 "},
          {0, {0, 0, 0}, {-60.0f, -20.0f, 100.0f}, {5.0f, 0.0f, 0.0f}, "JO "},
          {0, {0, 0, 0}, {30.0f, -20.0f, 200.0f}, {17.0f, 0.0f, 0.0f}, "JP "},
          {0, {0, 0, 0}, {-30.0f, -20.0f, 200.0f}, {0.0f, 0.0f, 0.0f}, "JP "},
          {0, {0, 0, 0}, {0.0f, -20.0f, 300.0f}, {10.0f, 0.0f, 80.0f}, "SHOUKOU "},
          {0, {0, 0, 0}, {100.0f, -20.0f, 0.0f}, {0, 0, 0}, "TAIMATU"},
          {0, {0, 0, 0}, {-100.0f, -20.0f, 0.0f}, {2.0f, 0, 0}, "TAKI"},
          {0, {0, 0, 0}, {0.0f, -20.0f, -100.0f}, {0, 0, 0}, "SLGATE "},
          {0, {0, 0, 0}, {50.0f, -20.0f, -50.0f}, {1.0f, 0, 0}, "SAKU"},
          {0, {0, 0, 0}, {-50.0f, -20.0f, -50.0f}, {0, 0, 0}, "TOBOKU "},
          {0, {0, 0, 0}, {0.0f, -20.0f, -300.0f}, {50.0f, 50.0f, 50.0f}, "NOINPCOL"},
          {0, {0, 0, 0}, {200.0f, -20.0f, 300.0f}, {10.0f, 0.0f, 0.0f}, "SHOUKOU "}});
    const char* names[] = {"JO2 ", "JO ", "JP ", "SHOUKOU ", "TAIMATU", "TAKI", "SLGATE ", "SAKU", "TOBOKU ", "NOINPCOL"};
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerSetPosition(0, 0.0f, -20.0f, 0.0f);
                        for (const char* n : names)
                            if (!Placed(n)) return false;
                        return Placed("JP ", 1) != nullptr;
                    }),
              0);
    EXPECT_EQ(Placed("JO2 ")->data1->byte3, 2);
    EXPECT_EQ(Placed("JO ")->data1->byte3, 0);
    EXPECT_NE(Placed("JO2 ")->work64, nullptr); // its land slot
    s32 colliding = 0;
    for (s32 n = 0; n < 2; n++)
        if (Placed("JP ", n)->data1->colli) colliding++;
    EXPECT_EQ(colliding, 1);
    const ColliInfo* torch = Placed("TAIMATU")->data1->colli;
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->shapeCount, 2);
    // A lift that travels (P3 80) is re-cached every frame (0x08000000); one with P3 0 is not.
    ASSERT_GE(Until(10, [] { return Placed("SHOUKOU ", 1) != nullptr; }), 0);
    const struct {
        s32 nth;
        bool recached;
    } lifts[] = {{0, true}, {1, false}};
    for (const auto& c : lifts) {
        const Task* t = Placed("SHOUKOU ", c.nth);
        s32 found = 0;
        for (s32 i = 0; i < DynColliCount; i++) {
            if (DynColliList[i].owner != t) continue;
            found++;
            EXPECT_EQ((DynColliList[i].flags & 0x08000000u) != 0, c.recached) << c.nth;
        }
        EXPECT_EQ(found, 1) << c.nth;
    }
    Task* lift = Placed("SHOUKOU ");
    const f32 h = ShoukouLiftHeight(lift);
    for (int i = 0; i < 60; i++) {
        PlayerSetPosition(0, 0.0f, -20.0f, 0.0f);
        Frame();
        ASSERT_EQ(ShoukouLiftHeight(lift), h) << i;
    }
    Leave();
}

// The trunk's near flag is tested about its land model's centre turned with the trunk: upside
// down (rotation z half a turn) the centre 5 below the origin lies 5 above it. The trunk's block
// is 10 high with its top at the origin; reach = its radius + 10.
TEST_F(Stage4, TrunkNearTestTurnsTheModelCentreWithTheTrunk) {
    constexpr f32 kBody = 5.4f;
    Play({{0, {0, 0, (s16)0x8000}, {-50.0f, -20.0f, -50.0f}, {0, 0, 0}, "TOBOKU "}});
    ASSERT_GE(Until(10,
                    [&] {
                        PlayerSetPosition(0, -50.0f, -20.0f, 0.0f);
                        return Placed("TOBOKU ") != nullptr;
                    }),
              0);
    Task* trunk = Placed("TOBOKU ");
    const f32 reach = std::sqrt(60.0f * 60.0f + 5.0f * 5.0f + 15.0f * 15.0f) + 10.0f; // 72.05
    const struct {
        f32 dy; // of the player's body shape (kBody above his feet) from the turned centre (-50, -15, -50)
        bool near;
    } cases[] = {{reach - 4.0f, true}, {reach + 6.0f, false}, {-(reach + 6.0f), false}};
    for (const auto& k : cases) {
        Until(3, [&] {
            PlayerSetPosition(0, -50.0f, -15.0f + k.dy - kBody, -50.0f);
            PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
            return false;
        });
        EXPECT_EQ((trunk->data1->status & DYNLAND_NEAR) != 0, k.near) << k.dy;
    }
    Leave();
}

} // namespace
