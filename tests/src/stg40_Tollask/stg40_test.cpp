// Stage 40, the space chase: the meteor colour, sign variants and rock radius, and the stage through
// the program's own path (direct start, game-mode machine, stage frame loop): rails, platforms,
// arrows and the holdable picture on stage 40's own routines; gravity cylinders
// taking and giving back player 1's gravity, fireballs bursting on touch or after their countdown
// and never coming back, the rocks' harm, the meteor spawner under a time stop, the whoosh ring,
// the tunnel hum and the sparks off a falling player.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "src/Camera/camera.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/BossCommon/boss_draw.h"
#include "src/datalib.h"
#include "src/path.h"
#include "src/stg40_Tollask/o_fc_gcyl.h"
#include "src/stg40_Tollask/o_fc_glind_railb.h"
#include "src/stg40_Tollask/o_fc_meteo.h"
#include "src/stg40_Tollask/o_fc_stage.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stage_draw.h"
#include "src/task.h"
#include "platform/system.h"
#include "tests/support/game_scenario.h"
#include "tests/support/log_count.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage40Pieces, MeteorColourSignVariantsAndRockRadius) {
    EXPECT_EQ(MeteorColour(0, 100), 0xFFFF7000u);
    EXPECT_EQ(MeteorColour(50, 100), 0xFFFF7000u); // orange through the first half
    EXPECT_EQ(MeteorColour(100, 100), 0xFFFF2030u);
    struct Sign {
        f32 p;
        s32 sound, set;
    };
    const Sign signs[] = {{0.0f, 10, 1}, {0.5f, 10, 2}, {1.0f, 11, 2}, {-1.0f, 10, 1}, {NAN, 10, 1}};
    for (const Sign& s : signs) {
        EXPECT_EQ(Stage40SignEndSound(s.p), s.sound) << s.p;
        EXPECT_EQ(Stage40SignEndModelSet(s.p), s.set) << s.p;
    }
    EXPECT_EQ(MeteoRadius(0), 10.0f); // no model: only the extra 10 of models 0 and 3
    EXPECT_EQ(MeteoRadius(1), 0.0f);
}

constexpr f32 G = -20.0f; // the synthetic stage's floor

Task* Placed(u16 type, s32 n = 0) {
    for (s32 i = 0; i < SET_STATUS_MAX; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type && n-- == 0) return SetStatusTask(i);
    return nullptr;
}

s32 SlotsPlaying(SeId id) {
    s32 n = 0;
    if (SeTable)
        for (const SeSlot& s : SeTable->slots) n += s.id == id ? 1 : 0;
    return n;
}

class Stage40Scenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
        TimeStopMask = 0;
        CrashPieceParams = {0.989f, 0.089f, 160, 55.0f};
        LandGravityReset();
    }
    void Play() {
        stage.stage = 40;
        stage.objectList = &Stage40Objects;
        Start();
        DirectStart = {40, 0, 0};
        TestCharacterTakesOver({0.0f, G, 0.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }), 0);
    }
    void End() {
        StageEndCode = 1;
        ASSERT_GE(Until(120, [] { return GameModeState == GM_TO_TITLE; }), 0);
    }
    void HoldAt(const KZS_VECTOR& p, int frames) {
        for (int f = 0; f < frames; f++) {
            PlayerSetPosition(0, p.x, p.y, p.z);
            PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
            Frame();
        }
    }
};

TEST_F(Stage40Scenario, ACylinderTakesTheGravityAFrameAfterTheTouchAndAFireballBurstsOnItsCountdown) {
    // Cylinder id 0 beside the start (axis upright at x 0, z -200, shell 25 to 60); a fireball
    // ahead that notices a player within 80.
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, -200.0f}, {0.0f, 0.0f, 60.0f}, "FCG_CYL0"},
                        {0, {0, 0, 0}, {0.0f, G + 20.0f, -500.0f}, {50.0f, 0.0f, 0.0f}, "FIREBALL"}};
    Play();
    EXPECT_EQ(CurrentMode->init, Stage40Init);
    EXPECT_NE(Stage40BgTask, nullptr);
    EXPECT_FLOAT_EQ(CrashPieceParams.gravity, 0.03f);
    Task* cyl = Placed(stg40::TYPE_FCG_CYL0);
    ASSERT_NE(cyl, nullptr);
    ASSERT_NE(cyl->child, nullptr); // player 1's gravity task
    ASSERT_NE(GravityCylManager[0], nullptr);
    EXPECT_EQ(GravityCylManager[1], nullptr);

    HoldAt({40.0f, G, -200.0f}, 1);
    EXPECT_FLOAT_EQ(GravityDir.y, -1.0f); // touched: not yet
    HoldAt({40.0f, G, -200.0f}, 1);
    EXPECT_NEAR(GravityDir.x, -1.0f, 1e-4f); // toward the axis
    EXPECT_NEAR(GravityDir.y, 0.0f, 1e-4f);
    EXPECT_EQ(GravityAngX, 0);
    EXPECT_EQ(GravityAngZ, (KZS_ANGLE)(s32)(std::atan2(1.0f, 0.0f) * -10430.38f));
    EXPECT_EQ(GravityCylDone[0], 0); // within the shell, off the surface: no carry
    // On the surface the spin carries the player; a little off it, only the gravity holds.
    ASSERT_GE(Until(6,
                    [] {
                        PlayerSetPosition(0, 31.0f, G, -200.0f);
                        PlayerSetVelocity(0, 0.0f, 0.0f, 0.0f);
                        return GravityCylDone[0] == 1;
                    }),
              0);
    for (int f = 0; f < 4; f++) {
        HoldAt({55.0f, G, -200.0f}, 1);
        EXPECT_EQ(GravityCylDone[0], 0) << f;
    }
    EXPECT_NEAR(GravityDir.x, -1.0f, 1e-4f);
    // Away (a jump clear): normal gravity at the manager's next step.
    HoldAt({200.0f, G + 100.0f, -200.0f}, 2);
    EXPECT_FLOAT_EQ(GravityDir.x, 0.0f);
    EXPECT_FLOAT_EQ(GravityDir.y, -1.0f);
    EXPECT_EQ(GravityAngZ, 0);

    // The fireball: a player passing within 80 starts its countdown; it bursts 61 frames later
    // although the player has left, and never comes back.
    Task* fire = Placed(stg40::TYPE_FIREBALL);
    ASSERT_NE(fire, nullptr);
    HoldAt({0.0f, G, -440.0f}, 1);
    EXPECT_EQ(fire->data1->timer, 1);
    const s32 pieces = CrashPieceCount();
    HoldAt({0.0f, G, -300.0f}, 1);
    const int waited = Until(80, [] { return Placed(stg40::TYPE_FIREBALL) == nullptr; });
    EXPECT_EQ(waited, 60);
    EXPECT_GE(CrashPieceCount(), pieces); // the debris flew (pieces may be refused when the pool is full)
    HoldAt({0.0f, G, -470.0f}, 30);
    EXPECT_EQ(Placed(stg40::TYPE_FIREBALL), nullptr);
    End();
}

// A second player's gravity that a cylinder turned (player 2 stood on one when an earlier
// two-player session ended) does not follow into the next session's start.
TEST_F(Stage40Scenario, TheSecondPlayersTurnedGravityIsNormalAtTheNextStart) {
    GravityDir2 = {-1.0f, 0.0f, 0.0f};
    GravityAngX2 = 0;
    GravityAngZ2 = 0x4000;
    Play();
    EXPECT_EQ(GravityDir2.x, 0.0f);
    EXPECT_EQ(GravityDir2.y, -1.0f);
    EXPECT_EQ(GravityDir2.z, 0.0f);
    EXPECT_EQ(GravityAngZ2, 0);
    End();
}

// A fireball whose countdown runs bursts on it even when the player leaves its clip distance at
// once: it is not culled while lit, so it neither comes back unlit nor waits to be lit again.
TEST_F(Stage40Scenario, ALitFireballBurstsWhileThePlayerIsFarAway) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 20.0f, -500.0f}, {50.0f, 0.0f, 0.0f}, "FIREBALL"}};
    Play();
    Task* fire = Placed(stg40::TYPE_FIREBALL);
    ASSERT_NE(fire, nullptr);
    const u8 spawns = fire->setStatus->spawnCount;
    SetStatus* s = fire->setStatus;
    HoldAt({0.0f, G, -440.0f}, 1);
    ASSERT_EQ(fire->data1->timer, 1);
    HoldAt({5000.0f, G, 5000.0f}, 70);
    HoldAt({0.0f, G, -300.0f}, 10);
    EXPECT_EQ(Placed(stg40::TYPE_FIREBALL), nullptr);
    EXPECT_EQ(s->spawnCount, spawns);
    EXPECT_EQ(s->flags & SET_STATUS_MAYSPAWN, 0); // burst and spent
    End();
}

// FCG_CYL0 stays its own exec and asks for its gravity tasks every frame it has none: a cylinder
// whose shell radius is no size says so once, however many frames it stays placed.
TEST_F(Stage40Scenario, ACylinderWithoutAShellIsSaidOnce) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, -200.0f}, {0.0f, 0.0f, 0.0f}, "FCG_CYL0"}};
    plat::DebugCaptureStart();
    Play();
    for (int f = 0; f < 5; f++) Frame();
    const std::string log = plat::DebugCaptureTake();
    Task* cyl = Placed(stg40::TYPE_FCG_CYL0);
    ASSERT_NE(cyl, nullptr);
    EXPECT_EQ(cyl->child, nullptr);
    EXPECT_EQ(Occurrences(log, "FCG_CYL: shell radius"), 1u) << log;
    End();
}

TEST_F(Stage40Scenario, TheLowerIdWinsATouchBurstsAndOnlyTheFixedRockHurts) {
    // Two overlapping cylinders: id 2 with its axis at z -200, id 1 at z -190.
    stage.setObjects = {{0, {0, 2, 0}, {0.0f, G + 10.0f, -200.0f}, {0.0f, 0.0f, 60.0f}, "FCG_CYL0"},
                        {0, {0, 1, 0}, {0.0f, G + 10.0f, -190.0f}, {0.0f, 0.0f, 60.0f}, "FCG_CYL0"},
                        {0, {0, 0, 0}, {300.0f, G + 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, "FIREBALL"},
                        {0, {0, 0, 0}, {-100.0f, G + 10.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, "METEO_MOVE"},
                        {0, {0, 0, 0}, {100.0f, G + 10.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, "METEO_SET"}};
    Play();
    HoldAt({40.0f, G, -200.0f}, 2);
    // The direction to id 1's axis, not id 2's.
    const KZS_VECTOR to1 = {-40.0f / std::sqrt(1700.0f), 0.0f, 10.0f / std::sqrt(1700.0f)};
    EXPECT_NEAR(GravityDir.x, to1.x, 1e-3f);
    EXPECT_NEAR(GravityDir.z, to1.z, 1e-3f);
    HoldAt({200.0f, G + 100.0f, 0.0f}, 2);
    EXPECT_FLOAT_EQ(GravityDir.y, -1.0f);

    // A touch bursts the fireball at once (and hurts: rings keep player 1 alive).
    Rings[0] = 50;
    ASSERT_NE(Placed(stg40::TYPE_FIREBALL), nullptr);
    HoldAt({300.0f, G, 0.0f}, 1);
    ASSERT_GE(Until(2, [] { return Placed(stg40::TYPE_FIREBALL) == nullptr; }), 0);

    // The spinning rock is solid but harmless; the fixed one hurts.
    // (The fireball's touch hurt: its harm wears off first.)
    ASSERT_GE(Until(300, [] {
                  PlayerSetPosition(0, 0.0f, G, 0.0f);
                  return PlayerData1Tbl[0]->action != PLACT_HURT && PlayerData1Tbl[0]->timer == 0;
              }),
              0);
    ASSERT_NE(Placed(stg40::TYPE_METEO_MOVE), nullptr);
    ASSERT_NE(Placed(stg40::TYPE_METEO_SET), nullptr);
    auto hurtWalking = [&](f32 x) {
        for (int f = 0; f < 12; f++) {
            PlayerSetPosition(0, x, G, 130.0f - 5.0f * (f32)f);
            Frame();
            if (PlayerData1Tbl[0]->action == PLACT_HURT || PlayerData1Tbl[0]->timer > 0) return true;
        }
        return false;
    };
    Rings[0] = 50;
    EXPECT_FALSE(hurtWalking(-100.0f));
    EXPECT_EQ(Rings[0], 50);
    HoldAt({0.0f, G, 0.0f}, 2);
    EXPECT_TRUE(hurtWalking(100.0f));
    End();
}

TEST_F(Stage40Scenario, MeteorsWaitForTimeRingsSoundOncePerPassTunnelsHumOnlyDownwardAndFallersBurn) {
    stage.setObjects = {{0, {0, 0, 0}, {0.0f, G + 10.0f, -200.0f}, {0, 0, 0}, "RINGKAZ"},
                        {0, {0, 0, 0}, {200.0f, G + 10.0f, -200.0f}, {0, 0, 0}, "SE_TUNNEL"},
                        {0, {0, 0, 0}, {-100.0f, G + 10.0f, 100.0f}, {1.0f, 0, 0}, "SIGNEND"}};
    Play();
    // The background marks its draw passes: 1 while the sky draws, 3 for the scrolled land after.
    DrawPassWord = 0;
    Frame();
    EXPECT_EQ(DrawPassWord, 3);
    // The sign beeps (sound 11 for param 1 of 1) every 32 frames.
    Task* sign = Placed(stg40::TYPE_SIGNEND);
    ASSERT_NE(sign, nullptr);
    ASSERT_GE(Until(40, [&] { return sign->data1->timer == 0; }), 0);
    EXPECT_GE(SeFind(sign->data1, 11), 0);
    HoldAt({0.0f, G, 0.0f}, 31);
    EXPECT_EQ(sign->data1->timer, 31);
    HoldAt({0.0f, G, 0.0f}, 1);
    EXPECT_EQ(sign->data1->timer, 0);
    // No meteor falls during a time stop; one soon does after it.
    for (Task* t; (t = TaskFindByName("ObjectMeteoFall_stg40"));) TaskRelease(t);
    TimeStopMask = 1;
    HoldAt({0.0f, G, 0.0f}, 60);
    EXPECT_EQ(TaskFindByName("ObjectMeteoFall_stg40"), nullptr);
    TimeStopMask = 0;
    ASSERT_GE(Until(200, [] { return TaskFindByName("ObjectMeteoFall_stg40") != nullptr; }), 0);

    // The whoosh: once on entering, again only after three frames away.
    Task* ring = Placed(stg40::TYPE_RINGKAZ);
    ASSERT_NE(ring, nullptr);
    const KZS_VECTOR in = {0.0f, G, -200.0f}, out = {0.0f, G, -100.0f};
    HoldAt(in, 1);
    EXPECT_EQ(ring->data1->byte3, RINGKAZ_COOLDOWN);
    const s32 first = SlotsPlaying(8);
    EXPECT_GE(first, 1);
    HoldAt(out, 2);
    HoldAt(in, 1);
    EXPECT_EQ(SlotsPlaying(8), first); // two frames away: no second whoosh
    HoldAt(out, 3);
    EXPECT_EQ(ring->data1->byte3, 0);
    HoldAt(in, 1);
    EXPECT_EQ(SlotsPlaying(8), first + 1);

    // The tunnel hums for a falling player only.
    auto tunnel = [&](f32 vy) {
        for (int f = 0; f < 3; f++) {
            PlayerSetPosition(0, 200.0f, G + 10.0f, -200.0f);
            PlayerSetVelocity(0, 0.0f, vy, 0.0f);
            Frame();
        }
        return SeFind(reinterpret_cast<void*>(&SeTunnelExec), 9) >= 0;
    };
    EXPECT_FALSE(tunnel(3.0f));
    // Player 1 rising through it beside a falling player 2: the fall is heard. (Player 2 stands
    // in by hand for one exec of the trigger: player 1's body record at the same place.)
    {
        Task* tunnelTask = Placed(stg40::TYPE_SE_TUNNEL);
        ASSERT_NE(tunnelTask, nullptr);
        ASSERT_LT(SeFind(reinterpret_cast<void*>(&SeTunnelExec), 9), 0);
        TaskData1 second = *PlayerData1Tbl[0];
        TaskWork64 secondMove{};
        PlayerMove(&secondMove)->velocity = {0.0f, -3.0f, 0.0f};
        const std::pair<TaskData1*, TaskWork64*> kept = {PlayerData1Tbl[1], PlayerWork64Tbl[1]};
        PlayerData1Tbl[1] = &second;
        PlayerWork64Tbl[1] = &secondMove;
        SeTunnelExec(tunnelTask);
        PlayerData1Tbl[1] = kept.first;
        PlayerWork64Tbl[1] = kept.second;
        EXPECT_GE(SeFind(reinterpret_cast<void*>(&SeTunnelExec), 9), 0);
        SeStopOwner(reinterpret_cast<void*>(&SeTunnelExec));
    }
    EXPECT_TRUE(tunnel(-3.0f));

    // A player that a miss is taking burns: sparks every frame until the child is gone.
    ASSERT_NE(FallKillTask, nullptr);
    EXPECT_EQ(Stage40BurningPlayers(), 0);
    Task* miss = TaskSpawnChild(TASK_WORK16, NullRoutine, FallKillTask);
    ASSERT_NE(miss, nullptr);
    miss->work16->word[0] = 0; // player 1
    EXPECT_EQ(Stage40BurningPlayers(), 1);
    miss->work16->word[0] = 1; // player 2, who does not exist
    EXPECT_EQ(Stage40BurningPlayers(), 0);
    TaskRelease(miss);
    EXPECT_EQ(Stage40BurningPlayers(), 0);
    End();
}

// A GLINDRB of param 1 4 (kind 1, 150 long) turned a quarter about y lies along z; its lamp phase
// runs on in a time stop, and player 1 put on it is taken onto its path. A platform with x angle
// 0x0101 has side parts 0 and 2, turned with it, and a registered collision copy; one with x
// angle 0 has none. The arrow and both pictures run stage 40's routines.
TEST_F(Stage40Scenario, RailsPlatformsArrowsAndPicturesAreStage40sOwn) {
    stage.setObjects = {{0, {0, 0x4000, 0}, {0.0f, G, -100.0f}, {4.0f, 2.0f, 0.0f}, "GLINDRB"},
                        {0, {0x0101, 0x4000, 0}, {300.0f, G - 50.0f, 0.0f}, {0, 0, 0}, "FRSTAGE"},
                        {0, {0, 0, 0}, {-300.0f, G - 50.0f, 0.0f}, {0, 0, 0}, "FRSTAGE"},
                        {0, {0, 0, 0}, {0.0f, G, 200.0f}, {1.0f, 0, 0}, "ARROW"},
                        {stg40::TYPE_PIC_HOLD, {0, 0, 0}, {100.0f, G, 200.0f}, {0, 0, 0}},
                        {stg40::TYPE_PIC, {0, 0, 0}, {-100.0f, G, 200.0f}, {0, 0, 0}}};
    Play();
    Task* r = Placed(stg40::TYPE_GLINDRB);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->exec, GlindRbExec);
    EXPECT_EQ(r->disp, GlindRbDisplay);
    const PathData* rail = GlindRbPath(r);
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->count, 2);
    EXPECT_EQ(rail->length, 150.0f);
    const auto* pts = static_cast<const PathPoint1*>(rail->points);
    EXPECT_NEAR(pts[0].pos.x, 0.0f, 1e-3f);
    EXPECT_NEAR(pts[0].pos.z, -175.0f, 1e-3f);
    EXPECT_NEAR(pts[1].pos.z, -25.0f, 1e-3f);
    ASSERT_NE(r->child, nullptr);
    TimeStopMask = 1;
    const s16 phase = r->data1->timer;
    Frame();
    EXPECT_EQ((s16)(r->data1->timer - phase), GLINDRB_LIGHT_STEP);
    TimeStopMask = 0;
    ASSERT_GE(Until(30,
                    [&] {
                        PlayerData1Tbl[0]->pos = {0.0f, G, -100.0f};
                        return (PlayerData1Tbl[0]->status & 0x1000) && PlayerData1Tbl[0]->index == 31;
                    }),
              0);
    EXPECT_EQ(PlayerWorkTbl[0]->path, rail);

    Task* withParts = Placed(stg40::TYPE_FRSTAGE, 0);
    Task* bare = Placed(stg40::TYPE_FRSTAGE, 1);
    ASSERT_TRUE(withParts && bare);
    if (withParts->data1->pos.x < 0.0f) std::swap(withParts, bare);
    for (Task* t : {withParts, bare}) {
        EXPECT_EQ(t->disp, FrStageDisplay);
        EXPECT_EQ(t->dest, FrStageFree);
        const KZS_OBJECT* land = DynLandSlot(t);
        ASSERT_NE(land, nullptr);
        EXPECT_EQ(land->evalFlags & 0x13u, 0x10u);
        EXPECT_EQ(land->ang[1], t->data1->ang[1]);
    }
    EXPECT_EQ(bare->child, nullptr);
    int parts = 0;
    for (Task* c = withParts->child; c; c = c->next == withParts->child ? nullptr : c->next, parts++)
        EXPECT_EQ((u16)c->data1->ang[1], 0x4000);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(withParts->data1->status & 0x100, 0);
    HoldAt({300.0f, G, 40.0f}, 1); // within 80: its collision goes live
    EXPECT_EQ(withParts->data1->status & 0x100, 0x100);

    Task* arrow = Placed(stg40::TYPE_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->disp, Stage40ArrowDisplay);
    Task* hold = Placed(stg40::TYPE_PIC_HOLD);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(SlotAs<void*>(hold->work16), GetDataExport("mesh_stg40_pic_hold"));
    Task* pic = Placed(stg40::TYPE_PIC);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->disp, Stage40PicDisplay);
    End();
}

} // namespace
