// Enemies through the program's own path: the direct start plays the synthetic stage 12 with
// enemies placed from its SET file and the test character: a laser-firing E NAMIE that the
// character walks up to and spins into, the cameo cat's poses, and E KYOKO's bullet bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Jet/e_jet.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Laser/e_laser.h"
#include "src/Enemy/Light/e_light.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzpad.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/module_table.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_move.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/utility.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/step_runner.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"
#include "tests/support/texture_writer.h"

namespace {

const f32 kGround = -20.0f;

SetObjListEntry g_objects[9] = {
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"},
    {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 360000.0f, NamieExec, "E NAMIE_F"},
    {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 40000.0f, NamieExec, "E NAMIE_N"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, MukkaExec, "MUKKA"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {TASK_DATA1, 2, SET_CLIP_FIRST | SET_CLIP_DISTANCE, 4000000.0f, ShoukoExec, "E SHOUKO"},
    {TASK_DATA1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"}};
SetObjList g_objectList = {9, g_objects};

int CountExec(s32 level, TaskRoutine exec) {
    return TaskRingCountByExec(TaskLevelHeads[level], exec);
}

int CountChildren(Task* parent, TaskRoutine exec) {
    return parent ? TaskRingCountByExec(parent->child, exec) : 0;
}

class EnemyScenario : public GameScenario {
  protected:
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    // Plays stage 12 with these objects, the test character standing at the origin.
    void Play(const std::vector<StageFixtureSetObject>& objects) {
        stage.setObjects = objects;
        StageFixtureObjects(&g_objectList);
        pads.input.SetPadConnected(0, true);
        Start();
        GameModeState = GM_START;
        Progress.currentStory = 0;
        DemoKind = 0;
        TwoPlayerMode = 0;
        DirectStart = {12, 0, 0};
        TestCharacterTakesOver({0.0f, kGround, 0.0f});
    }
    // Sound requests of an id still in the table (taken out when counted).
    static int Sounds(SeId id) {
        int n = 0;
        if (!SeTable) return 0;
        for (SeSlot& s : SeTable->slots)
            if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
        return n;
    }
};

TEST_F(EnemyScenario, LaserRobotFiresAtTheNinetyFirstFrameInRangeAndFallsToASpin) {
    // Type 3, laser speed 2, range 40 + 60; laser size 40, fire interval 90; radar kind 255.
    Play({{0, {40, 0x00ff, 90}, {200.0f, kGround + 12.0f, 0.0f}, {3.0f, 2.0f, 40.0f}}});
    Task* robot = SetStatusTbl[0].task;
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->exec, NamieExec);
    TaskData1* d = robot->data1;
    EnemyWork* w = EnemyWorkOf(robot);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(d->index, 3);
    EXPECT_EQ(w->radarKind, 255);
    EXPECT_EQ(EnemyKindCount[255], 1);
    EXPECT_EQ(w->nearRangeSq, 10000.0f);
    EXPECT_EQ(CountChildren(robot, NamieOrbExec), 3); // they stay attached
    const KZS_VECTOR home = w->home;

    // Walk in along +x from 200 units away, and let go once within 100 of home; count the
    // frames the character spends there.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    int inRange = 0;
    ASSERT_GE(Until(600,
                    [&] {
                        const KZS_VECTOR& p = PlayerData1Tbl[0]->pos;
                        const f32 dx = p.x - home.x, dz = p.z - home.z;
                        if (dx * dx + dz * dz < 10000.0f) {
                            inRange++;
                            pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
                        }
                        return d->action == NAMIE_ATTACK;
                    }),
              0);
    EXPECT_EQ(inRange, 91);
    EXPECT_EQ(CountChildren(robot, EnemyLaserExec), 3);
    Frame();
    EXPECT_EQ(d->status & LASER_FIRER_CHARGING, LASER_FIRER_CHARGING); // the lasers charge

    // Walking on, close by, the character spins into the robot.
    const s32 scoreBefore = Score;
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    Sounds(0x8015);
    ASSERT_GE(Until(200,
                    [&] {
                        const f32 dx = d->pos.x - PlayerData1Tbl[0]->pos.x;
                        return std::fabs(dx) < 30.0f;
                    }),
              0);
    TestCharacterSpin(0);
    ASSERT_GE(Until(60, [&] { return SetStatusTask(0) != robot || d->action >= NAMIE_DESTROYED; }), 0);
    // The rebound set the character's world velocity in the same frame.
    const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[0])->velocity;
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    EXPECT_EQ(Score - scoreBefore, 200); // 100, doubled for the spin
    EXPECT_EQ(CountExec(3, EnemyPieceExec), 5);
    EXPECT_EQ(CountExec(3, EnemyDebrisExec), 64);
    EXPECT_NE(TaskFindByName("dmyEnemy"), nullptr);
    EXPECT_EQ(Sounds(0x8015), 1);
    EXPECT_EQ(TaskCountByName("VendraDrive"), 1);
    EXPECT_EQ(EnemyKindCount[255], 0);

    // The robot and its lasers go; it never comes back.
    for (int i = 0; i < 3; i++)
        Frame();
    EXPECT_EQ(TaskFindByName("E NAMIE"), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    EXPECT_EQ(CountExec(3, EnemyLaserExec), 0);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    PlayerData1Tbl[0]->pos = {-300.0f, kGround, 0.0f};
    for (int i = 0; i < 30; i++)
        Frame();
    PlayerData1Tbl[0]->pos = {200.0f, kGround, 0.0f};
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_EQ(TaskFindByName("E NAMIE"), nullptr);
    EXPECT_EQ(EnemyKindCount[255], 0);
}

TEST_F(EnemyScenario, CatPosesByItsParameterAndStopsInATimeStop) {
    // Parameter 23.9 is pose 23 (entry 6); 24 is out of range and becomes pose 0.
    Play({{3, {0, 0x4000, 0}, {40.0f, kGround, 40.0f}, {23.9f, 0, 0}},
          {3, {0, 0, 0}, {-40.0f, kGround, 40.0f}, {24.0f, 0, 0}}});
    Task* cheap = SetStatusTbl[0].task;
    Task* normal = SetStatusTbl[1].task;
    ASSERT_NE(cheap, nullptr);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(cheap->data1->index, 23);
    EXPECT_EQ(EnemyWorkOf(cheap)->motion.cur, 6);
    EXPECT_EQ(normal->data1->index, 0);
    EXPECT_EQ(EnemyWorkOf(normal)->motion.cur, 0);
    EXPECT_EQ(EnemyKindCount[255], 0); // not counted
    EXPECT_STREQ(MukkaPoseLabel(23), "< ENEMY MUKKA CHEAP >");
    EXPECT_NE(MukkaTexHolder, nullptr);
    // A time stop holds the pose and its timer.
    const s16 timer = cheap->data1->timer;
    const f32 frame = EnemyWorkOf(cheap)->motion.frame;
    TimeStopMask = 1;
    for (int i = 0; i < 5; i++)
        Frame();
    TimeStopMask = 0;
    EXPECT_EQ(cheap->data1->timer, timer);
    EXPECT_EQ(EnemyWorkOf(cheap)->motion.frame, frame);
    Frame();
    EXPECT_EQ(cheap->data1->timer, timer + 1);
    EXPECT_FLOAT_EQ(EnemyWorkOf(cheap)->motion.frame, frame + 0.3f);
    // In two-player play it leaves for good.
    TwoPlayerMode = 1;
    Frame();
    TwoPlayerMode = 0;
    Frame();
    EXPECT_EQ(TaskFindByName("MUKKA"), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(EnemyScenario, GunRobotFiresABurstOfThreeOneARunThenWaits120Frames) {
    // Type 1 (guard, bullets) with three shots a burst; shot speed 2, range 20 + 80.
    Play({{4, {1, 0x00ff, 3}, {60.0f, kGround, 0.0f}, {2.0f, 0.0f, 20.0f}}});
    Task* robot = SetStatusTbl[0].task;
    ASSERT_NE(robot, nullptr);
    ASSERT_EQ(robot->exec, KyokoExec);
    EnemyWork* w = EnemyWorkOf(robot);
    EXPECT_EQ(robot->data1->action, KYOKO_GUARD);
    EXPECT_EQ(w->nearRangeSq, 10000.0f);
    // Frames at which a new bullet appears (the character's guard kept up against them).
    std::vector<int> shots;
    std::vector<Task*> live;
    int frame = 0;
    Until(700, [&] {
        PlayerData1Tbl[0]->timer = 100;
        std::vector<Task*> now;
        if (robot->child)
            for (Task* t : TaskRingLive(robot->child))
                if (t->exec == EnemyBulletExec) now.push_back(t);
        for (Task* t : now)
            if (std::find(live.begin(), live.end(), t) == live.end()) shots.push_back(frame);
        live = now;
        frame++;
        return shots.size() >= 4;
    });
    ASSERT_EQ(shots.size(), 4u);
    // One shot per run of the fire motion (8 frames at 0.15: 47 steps to its end).
    for (int i = 1; i < 3; i++) {
        EXPECT_GE(shots[i] - shots[i - 1], 45) << i;
        EXPECT_LE(shots[i] - shots[i - 1], 50) << i;
    }
    // After the burst the robot waits until its timer passes 120.
    EXPECT_GT(shots[3] - shots[2], 120);
    EXPECT_EQ(robot->data1->byte3, 1);
}

TEST_F(EnemyScenario, TrackedRobotWindsUpChargesPastThePlayerAndFallsToASpin) {
    // A charger (type 0) 60 units away, range 0 + 80; set 30 above the floor, it is put on it.
    Play({{5, {0, 0x00ff, 0}, {60.0f, kGround + 30.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* robot = SetStatusTbl[0].task;
    ASSERT_NE(robot, nullptr);
    ASSERT_EQ(robot->exec, EmiExec);
    TaskData1* d = robot->data1;
    EXPECT_NEAR(d->pos.y, kGround, 1.0f);
    auto guard = [] { PlayerData1Tbl[0]->timer = 100; }; // the character keeps its guard up
    ASSERT_GE(Until(200,
                    [&] {
                        guard();
                        return d->action == EMI_WINDUP;
                    }),
              0);
    // A hundred frames of wind-up (it may have begun while the stage started), then the charge,
    // given up once the player is behind it.
    const int begun = d->timer;
    const int windUp = Until(200, [&] {
        guard();
        return d->action == EMI_CHARGE;
    });
    EXPECT_NEAR(begun + windUp, 100, 1);
    ASSERT_GE(Until(200,
                    [&] {
                        guard();
                        return d->action == EMI_BRAKE;
                    }),
              0);
    EXPECT_LT(d->pos.x, PlayerData1Tbl[0]->pos.x + 14.0f);
    // Stopped and turning back toward home, it falls to a spin for 200 points.
    ASSERT_GE(Until(200,
                    [&] {
                        guard();
                        return d->action == EMI_TURN || d->action == EMI_WANDER;
                    }),
              0);
    PlayerData1Tbl[0]->pos = {d->pos.x - 20.0f, kGround, d->pos.z};
    Frame();
    const s32 before = Score;
    TestCharacterSpin(0);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    ASSERT_GE(Until(60, [&] { return SetStatusTask(0) != robot || d->action == EMI_DESTROYED; }), 0);
    EXPECT_EQ(Score - before, 200);
    Frame();
    EXPECT_EQ(TaskFindByName("E EMI"), nullptr);
    EXPECT_EQ(EnemyKindCount[255], 0);
}

TEST_F(EnemyScenario, TrackedRobotAlertedByAPlayerBehindItTurnsToFaceHimBeforeItsWindUp) {
    // A charger heading +x with the player 60 units behind it, within its range of 0 + 80.
    Play({{5, {0, 0x00ff, 0}, {60.0f, kGround, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* robot = SetStatusTbl[0].task;
    ASSERT_NE(robot, nullptr);
    TaskData1* d = robot->data1;
    bool turned = false;
    ASSERT_GE(Until(300,
                    [&] {
                        PlayerData1Tbl[0]->timer = 100;
                        turned = turned || d->action == EMI_TURN;
                        return d->action == EMI_WINDUP;
                    }),
              0);
    EXPECT_TRUE(turned);
    // It begins its wind-up facing the player (-x): within an eighth of a turn of 0x8000.
    EXPECT_LE(AngleDistance(d->ang[1], 0x8000), 0x2000);
}

// The charge roar lives only while the robot charges: a charger that leaves its floor in the very
// frame its wind-up ends (the charge begun and left at once) keeps no roar while it falls and
// wanders on.
TEST_F(EnemyScenario, TrackedRobotLeavingItsChargeInTheFrameItBeganKeepsNoRoar) {
    Play({{5, {0, 0x00ff, 0}, {60.0f, kGround, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* robot = SetStatusTbl[0].task;
    ASSERT_NE(robot, nullptr);
    TaskData1* d = robot->data1;
    EnemyWork* w = EnemyWorkOf(robot);
    ASSERT_NE(w, nullptr);
    // The synthetic stage switches in no sound bank: the common action table (the robots' sounds)
    // is put in as a stage's bank switch puts it.
    ASSERT_NE(SeTable, nullptr);
    const SeParamTable* const kept = SeTable->tables[4];
    SeTable->tables[4] = &SeCommonActionTable;
    const auto roars = [robot] {
        int n = 0;
        if (SeTable)
            for (const SeSlot& s : SeTable->slots)
                n += s.id == 0x401E && s.owner == robot && s.timer != 0; // a stop sets the timer to 0
        return n;
    };
    auto guard = [] { PlayerData1Tbl[0]->timer = 100; };
    // A charge as it comes: the roar plays while it lasts and stops with it.
    ASSERT_GE(Until(300,
                    [&] {
                        guard();
                        return d->action == EMI_CHARGE;
                    }),
              0);
    EXPECT_EQ(roars(), 1);
    ASSERT_GE(Until(200,
                    [&] {
                        guard();
                        return d->action != EMI_CHARGE;
                    }),
              0);
    EXPECT_EQ(roars(), 0);
    // The next wind-up's last frame: the charge begins with no floor under the robot.
    ASSERT_GE(Until(600,
                    [&] {
                        guard();
                        return d->action == EMI_WINDUP && d->timer >= 100;
                    }),
              0);
    w->flags &= (u16)~ENEMY_ON_FLOOR;
    guard();
    Frame();
    ASSERT_EQ(d->action, EMI_FALL);
    for (int i = 0; i < 5; i++) {
        guard();
        Frame();
    }
    EXPECT_NE(d->action, EMI_CHARGE);
    EXPECT_EQ(roars(), 0);
    SeTable->tables[4] = kept;
}

TEST_F(EnemyScenario, SentryFiresItsFirstShotSixtyFramesAfterTheAlertAndNoneWithoutShots) {
    // Two bullet sentries (type 0), range 40 + 60, interval 90, shot speed 2: one with three
    // shots a burst, one with none.
    Play({{6, {3, 0x00ff, 90}, {60.0f, kGround, 0.0f}, {0.0f, 2.0f, 40.0f}},
          {6, {0, 0x00ff, 90}, {0.0f, kGround, 60.0f}, {0.0f, 2.0f, 40.0f}}});
    Task* armed = SetStatusTbl[0].task;
    Task* empty = SetStatusTbl[1].task;
    ASSERT_NE(armed, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(armed->exec, AiExec);
    EXPECT_EQ(EnemyWorkOf(armed)->farRangeSq, 6400.0f);
    auto guard = [] { PlayerData1Tbl[0]->timer = 100; };
    // The alert may have come while the stage started: its timer started at 90 - 60.
    ASSERT_GE(Until(100,
                    [&] {
                        guard();
                        return armed->data1->action == AI_ATTACK;
                    }),
              0);
    const int sinceAlert = armed->data1->timer - 30;
    const int first = Until(200, [&] {
        guard();
        return CountChildren(armed, EnemyBulletExec) > 0;
    });
    ASSERT_GE(first, 0);
    EXPECT_GE(sinceAlert + first, 61);
    EXPECT_LE(sinceAlert + first, 75);
    for (int i = 0; i < 200; i++) {
        guard();
        Frame();
    }
    EXPECT_EQ(empty->data1->action, AI_ATTACK);
    EXPECT_EQ(CountChildren(empty, EnemyBulletExec), 0);
}

TEST_F(EnemyScenario, OneTriggerStartsThreeBombersThatDropThreeTwoAndOneBombs) {
    // Bombers of types 1, 2 and 3 on the straight path, the bombing from its second point, a
    // spread of 40, the target ahead on the floor; all on trigger 15, which lies at the
    // character's feet.
    std::vector<StageFixtureSetObject> objects;
    for (s16 type = 1; type <= 3; type++)
        objects.push_back({7,
                           {(s16)(0x100 | type), 0x00ff, 40},
                           {0.0f, 100.0f, 300.0f * type},
                           {500.0f, kGround, 300.0f * type}});
    objects.push_back({8, {1, 0x000f, 0}, {0.0f, kGround, 0.0f}, {30.0f, 0, 0}});
    Play(objects);
    EXPECT_EQ(ShoukoTriggers & 0x8000, 0x8000); // the character stood on the trigger
    Task* ships[3] = {SetStatusTbl[0].task, SetStatusTbl[1].task, SetStatusTbl[2].task};
    std::vector<Task*> bombs[3];
    ASSERT_GE(Until(120,
                    [&] {
                        PlayerData1Tbl[0]->timer = 100;
                        bool flying = false;
                        // Started, the ships spend their SET entries (the alive bit goes while they
                        // fly), so a ship is looked for in its level's ring, not through its entry.
                        const std::vector<Task*> live = TaskRingLive(TaskLevelHeads[2], "E SHOUKO");
                        for (int i = 0; i < 3; i++) {
                            Task* s = ships[i];
                            if (!s || std::find(live.begin(), live.end(), s) == live.end()) continue;
                            flying = flying || s->data1->action <= SHOUKO_PATH;
                            if (s->child)
                                for (Task* t : TaskRingLive(s->child))
                                    if (std::find(bombs[i].begin(), bombs[i].end(), t) == bombs[i].end())
                                        bombs[i].push_back(t);
                        }
                        return !flying;
                    }),
              0);
    EXPECT_EQ(bombs[0].size(), 3u);
    EXPECT_EQ(bombs[1].size(), 2u);
    EXPECT_EQ(bombs[2].size(), 1u);
    // The SET entries are spent: they never come back.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(SetStatusTbl[i].flags & SET_STATUS_MAYSPAWN, 0) << i;
}

TEST_F(EnemyScenario, ABomberWithADamagedTargetStillBlowsItsBombsUp) {
    // A type-2 bomber whose target's x is no number and z infinite: those read as 0, so the
    // bombs fly to the floor under the origin and blow up there.
    Play({{7,
           {0x102, 0x00ff, 40},
           {0.0f, 100.0f, 0.0f},
           {std::nanf(""), kGround, std::numeric_limits<f32>::infinity()}},
          {8, {1, 0x000f, 0}, {0.0f, kGround, 0.0f}, {30.0f, 0, 0}}});
    Task* ship = SetStatusTbl[0].task;
    ASSERT_NE(ship, nullptr);
    const int blast = Until(200, [&] {
        PlayerData1Tbl[0]->timer = 100;
        if (!ship->child) return false;
        for (Task* t : TaskRingLive(ship->child))
            if (t->data1 && t->data1->action == SHOUKO_BOMB_BLAST) return true;
        return false;
    });
    EXPECT_GE(blast, 0);
    EXPECT_FLOAT_EQ(EnemyWorkOf(ship)->target.x, 0.0f);
    EXPECT_FLOAT_EQ(EnemyWorkOf(ship)->target.z, 0.0f);
}

TEST_F(EnemyScenario, OrbRobotReleasesItsOrbsOnceAndComesBackWithoutThem) {
    // Type 0 (three orbs), no patrol zone, range 40 + 60, 60 units ahead of the character.
    Play({{0, {0, 0x00ff, 0}, {60.0f, kGround + 40.0f, 0.0f}, {0.0f, 0.0f, 40.0f}}});
    Task* robot = SetStatusTbl[0].task;
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(CountChildren(robot, NamieOrbExec), 3);
    ASSERT_NE(NamieTexHolder, nullptr);
    EXPECT_EQ(NamieTexHolder->dest, NamieTexRelease);
    PlayerData1Tbl[0]->timer = 100;
    // Once the character lies inside the 0.906 cone ahead, the orbs are let go.
    ASSERT_GE(Until(200,
                    [&] {
                        PlayerData1Tbl[0]->timer = 100;
                        return robot->data1->action == NAMIE_ATTACK;
                    }),
              0);
    EXPECT_EQ(SetStatusTbl[0].flags & NAMIE_SET_RELEASED, NAMIE_SET_RELEASED);
    Frame();
    ASSERT_NE(robot->child, nullptr);
    for (Task* orb : TaskRingLive(robot->child))
        EXPECT_EQ(orb->data1->action, ORB_FALLING);
    // Culled and made again, it has no orbs and never attacks.
    Task* old = robot;
    TaskRelease(robot);
    ASSERT_GE(Until(10,
                    [&] {
                        const SetStatus& st = SetStatusTbl[0];
                        return st.task && st.task != old && (st.flags & SET_STATUS_ALIVE);
                    }),
              0);
    robot = SetStatusTbl[0].task;
    Frame();
    EXPECT_EQ(CountChildren(robot, NamieOrbExec), 0);
    for (int i = 0; i < 60; i++) {
        PlayerData1Tbl[0]->timer = 100;
        Frame();
        ASSERT_EQ(robot->data1->action, NAMIE_PATROL) << i;
    }
}

TEST_F(EnemyScenario, JetWalkerLoadsTheGlowAndJetListsEachTextureByItsOwnName) {
    // Console texture files of our own for the two list entries (no packages).
    const auto gvr = [](uint32_t index) {
        const std::vector<uint8_t> b =
            Concat(GbixChunk(index), GvrtChunk(8, 8, 8, std::vector<uint8_t>(32, 0x12)));
        return std::string(b.begin(), b.end());
    };
    res.Put("st_c20.GVR", gvr(901));
    res.Put("jet1.GVR", gvr(902));
    stage.enemyArchivesWithout = {"st_c20", "jet1"}; // these two of our own
    Play({{6, {0, 0, 0}, {200.0f, kGround, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    ASSERT_NE(SetStatusTbl[0].task, nullptr);
    EXPECT_EQ(SetStatusTbl[0].task->exec, AiExec);
    ASSERT_NE(EnemyLightTexHolder, nullptr);
    ASSERT_NE(JetTexHolder, nullptr);
    const struct {
        const KZS_TEXTURE_LIST* list;
        s32 id;
    } cases[] = {{&EnemyLightTexList, 901}, {&JetTexList, 902}};
    for (const auto& c : cases) {
        ASSERT_NE(c.list->entries[0].slot, nullptr) << c.id;
        ASSERT_NE(c.list->entries[0].slot->surface, nullptr) << c.id;
        EXPECT_EQ(c.list->entries[0].slot->surface->id, c.id);
    }
    // A second robot's load keeps the one holder.
    Task* light = EnemyLightTexHolder;
    LightTexturesLoad();
    EXPECT_EQ(EnemyLightTexHolder, light);
    TaskRelease(JetTexHolder);
    EXPECT_EQ(JetTexHolder, nullptr);
}

TEST_F(EnemyScenario, ShieldedTurretRecoilsOutOfTheCollisionListsAndBackInOnceItAttacks) {
    // A shielded turret (type 5) far from the character: while it recoils from a deflection it
    // leaves the collision lists out; seven frames later it attacks and is in them again.
    Play({{6, {0, 0x00ff, 90}, {300.0f, kGround, 0.0f}, {5.0f, 2.0f, 40.0f}}});
    Task* turret = SetStatusTbl[0].task;
    ASSERT_NE(turret, nullptr);
    ASSERT_EQ(turret->exec, AiExec);
    TaskData1* d = turret->data1;
    auto listed = [&] {
        const ColliFrameList& l = ColliFrameLists[3];
        return std::count(l.tasks, l.tasks + l.count, turret) > 0;
    };
    d->action = AI_RECOIL;
    d->timer = 0;
    for (int frame = 1; frame <= 7; frame++) {
        ColliFrameLists[3].count = 0;
        AiExec(turret);
        EXPECT_FALSE(listed()) << "recoil frame " << frame;
    }
    EXPECT_EQ(d->action, AI_ATTACK);
    ColliFrameLists[3].count = 0;
    AiExec(turret);
    EXPECT_TRUE(listed());
}

} // namespace
