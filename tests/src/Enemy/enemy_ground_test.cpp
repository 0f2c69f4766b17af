// The bomb-throwing monkey and the rolling enemy through the program's own path: the direct
// start plays the synthetic stage 12 with them placed from its SET file and the test character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/utility.h"
#include "tests/support/enemy_stage.h"
#include "tests/support/land_builder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

SetObjListEntry g_objects[2] = {{TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, ESaruExec, "E SARU"},
                                {TASK_DATA1, 2, SET_CLIP_FIRST, 0.0f, EUniExec, "E UNI"}};
SetObjList g_objectList = {2, g_objects};
enum : u16 { SARU = 0, UNI = 1 };

class GroundEnemyScenario : public EnemyStageScenario {
  protected:
    void Play(const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at = {0.0f, kGround, 0.0f}) {
        EnemyStageScenario::Play(&g_objectList, objects, at);
    }
};

// ---- E SARU ----

TEST_F(GroundEnemyScenario, ThrowerPutOnTheGroundHopsNeverBelowItAndLobsBombsAtANearPlayer) {
    // Thrower with bomb kind 0, dust, put on the ground; circle 0 + 40, detection 20 + 80,
    // 30 frames between throws; placed 30 above the floor.
    Play({{SARU, {(s16)0xf100, 0x00ff, 30}, {60.0f, kGround + 30.0f, 0.0f}, {0.0f, 0.0f, 20.0f}}});
    Task* monkey = SetStatusTbl[0].task;
    ASSERT_NE(monkey, nullptr);
    ASSERT_EQ(monkey->exec, ESaruExec);
    // Made again once the land around it is known, it stands on the floor below its placement.
    TaskRelease(monkey);
    ASSERT_GE(Guarded(10,
                      [&] {
                          const SetStatus& st = SetStatusTbl[0];
                          return st.task && st.task != monkey && (st.flags & SET_STATUS_ALIVE);
                      }),
              0);
    monkey = SetStatusTbl[0].task;
    TaskData1* d = monkey->data1;
    EnemyWork* w = EnemyWorkOf(monkey);
    EXPECT_EQ(w->home.y, kGround);
    EXPECT_EQ(w->nearRangeSq, 10000.0f);
    EXPECT_EQ(w->byte70, 1); // dust
    f32 lowest = d->pos.y;
    std::vector<Task*> thrown;
    bool held = false;
    ASSERT_GE(Guarded(600,
                      [&] {
                          lowest = std::min(lowest, d->pos.y);
                          held = held || CountChildren(monkey, EnemyBombExec) > 0;
                          for (Task* t : TaskRingLive(TaskLevelHeads[3]))
                              if (t->exec == EnemyBombExec &&
                                  std::find(thrown.begin(), thrown.end(), t) == thrown.end())
                                  thrown.push_back(t);
                          return thrown.size() >= 2;
                      }),
              0);
    EXPECT_GE(lowest, kGround);
    EXPECT_TRUE(held); // picked up before it was thrown
    EXPECT_EQ(thrown[0]->data1->index, 0);
    EXPECT_EQ(d->action, SARU_THROW);
    // With the character gone it circles again.
    PlayerData1Tbl[0]->pos = {-300.0f, kGround, 0.0f};
    ASSERT_GE(Guarded(400, [&] { return d->action == SARU_CIRCLE_THROWER; }), 0);
}

TEST_F(GroundEnemyScenario, HoppersNeverThrowAndAZeroRadiusMonkeyStandsAtHome) {
    // Variants 1 and 2 with bomb kind 1 beside the character; a thrower with circle radius
    // -40 + 40 = 0 farther off.
    Play({{SARU, {1, 0x00ff, 0}, {30.0f, kGround, 0.0f}, {1.0f, 0.0f, 20.0f}},
          {SARU, {1, 0x00ff, 0}, {-30.0f, kGround, 0.0f}, {2.0f, 0.0f, 20.0f}},
          {SARU, {0, 0x00ff, 0}, {0.0f, kGround, 300.0f}, {0.0f, -40.0f, 0.0f}}});
    Task* hoppers[2] = {SetStatusTbl[0].task, SetStatusTbl[1].task};
    Task* still = SetStatusTbl[2].task;
    ASSERT_NE(hoppers[0], nullptr);
    ASSERT_NE(hoppers[1], nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(hoppers[1]->data1->colli->shapes[0].pushMask, 0x71);
    for (int i = 0; i < 400; i++) {
        PlayerData1Tbl[0]->timer = 100;
        Frame();
        for (Task* h : hoppers) {
            ASSERT_EQ(h->data1->action, SARU_CIRCLE_HOPPER) << i;
            ASSERT_EQ(h->child, nullptr) << i;
        }
        ASSERT_EQ(still->data1->pos.x, 0.0f) << i;
        ASSERT_EQ(still->data1->pos.z, 300.0f) << i;
    }
    EXPECT_EQ(CountExec(3, EnemyBombExec), 0);
}

TEST_F(GroundEnemyScenario, KindFourThrowIsARingOneTimeInTwentyElseABomb) {
    // The draw that keeps kind 4 is 0.95 or more of the generator's range.
    struct Case {
        s32 draw;
        bool ring;
    };
    for (const Case c : {Case{31200, true}, Case{1000, false}}) {
        SCOPED_TRACE(c.draw);
        ScriptedRandom random({c.draw});
        Play({{SARU, {4, 0x00ff, 0}, {40.0f, kGround, 0.0f}, {0.0f, 0.0f, 20.0f}}});
        Task* monkey = SetStatusTbl[0].task;
        ASSERT_NE(monkey, nullptr);
        const s32 rings = RingTotal;
        ASSERT_GE(
            Guarded(600,
                    [&] { return TaskFindByName("Tobitiri") != nullptr || CountExec(3, EnemyBombExec) > 0; }),
            0);
        EXPECT_EQ(TaskFindByName("Tobitiri") != nullptr, c.ring);
        EXPECT_EQ(RingTotal - rings, c.ring ? 1 : 0);
        EXPECT_EQ(CountExec(3, EnemyBombExec), c.ring ? 0 : 1);
        TearDown();
        StageFixtureReset();
    }
}

TEST_F(GroundEnemyScenario, LargeBombMonkeyThrowsOrBlowsItselfUpForItsPoints) {
    struct Case {
        s32 draw; // 0.5 or below: the throw
        bool blowsUp;
    };
    for (const Case c : {Case{5000, false}, Case{20000, true}}) {
        SCOPED_TRACE(c.draw);
        ScriptedRandom random({c.draw});
        // Large bombs, 60 frames between throws.
        Play({{SARU, {2, 0x00ff, 60}, {40.0f, kGround, 0.0f}, {0.0f, 0.0f, 20.0f}}});
        Task* monkey = SetStatusTbl[0].task;
        ASSERT_NE(monkey, nullptr);
        const s32 score = Score;
        // It holds the large bomb over its head first.
        auto alive = [&] { return SetStatusTbl[0].task == monkey; };
        ASSERT_GE(Guarded(300, [&] { return alive() && CountChildren(monkey, EnemyBombExec) == 1; }), 0);
        EXPECT_EQ(monkey->child->data1->index, 2);
        EXPECT_EQ(monkey->data1->status & SARU_HOLDING, SARU_HOLDING);
        ASSERT_GE(Guarded(600,
                          [&] {
                              return !alive() || monkey->data1->action == SARU_DESTROYED ||
                                     CountExec(3, EnemyBombExec) > 0;
                          }),
                  0);
        if (c.blowsUp) {
            EXPECT_EQ(Score - score, 100);
            Frame();
            EXPECT_EQ(TaskFindByName("E SARU"), nullptr);
            EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
        } else {
            ASSERT_TRUE(alive());
            EXPECT_EQ(Score - score, 0);
            EXPECT_EQ(monkey->data1->action, SARU_THROW);
            EXPECT_EQ(CountChildren(monkey, EnemyBombExec), 0);
            EXPECT_EQ(monkey->data1->status & SARU_HOLDING, 0);
        }
        TearDown();
        StageFixtureReset();
    }
}

// ---- E UNI ----

TEST_F(GroundEnemyScenario, UrchinsBallsCircleAtTwelveItRollsAtThePlayerAndFallsToASpinWithThem) {
    // An urchin 60 ahead of the character facing away from it, zone 20 + 80.
    Play({{UNI, {0, 0x00ff, 0}, {60.0f, kGround, 0.0f}, {0.0f, 0.0f, 20.0f}}});
    Task* uni = SetStatusTbl[0].task;
    ASSERT_NE(uni, nullptr);
    ASSERT_EQ(uni->exec, EUniExec);
    TaskData1* d = uni->data1;
    EnemyWork* w = EnemyWorkOf(uni);
    EXPECT_EQ(CountChildren(uni, EUniSpikeBallExec), 4);
    for (Task* b : TaskRingLive(uni->child)) {
        const KZS_VECTOR& p = b->data1->pos;
        const f32 dx = p.x - d->pos.x, dy = p.y - d->pos.y, dz = p.z - d->pos.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 12.0f, 1e-3f);
    }
    // It sees the character in its zone and rolls at it, never faster than 0.4 and a frame's
    // acceleration.
    f32 fastest = 0.0f;
    ASSERT_GE(Guarded(200,
                      [&] {
                          fastest = std::max(fastest, w->vel.x);
                          return d->action == UNI_ATTACK && PlayerData1Tbl[0]->pos.x > d->pos.x - 25.0f;
                      }),
              0);
    Guarded(100, [&] {
        fastest = std::max(fastest, w->vel.x);
        return false;
    });
    EXPECT_LE(fastest, 0.42f + 1e-5f);
    EXPECT_GT(fastest, 0.4f);
    // The character spins into it: 200 points; its balls break with it.
    PlayerData1Tbl[0]->pos = {d->pos.x - 12.0f, kGround, d->pos.z};
    Frame();
    const s32 score = Score;
    TestCharacterSpin(0);
    ASSERT_GE(Until(60, [&] { return SetStatusTbl[0].task != uni || d->action == UNI_DESTROYED; }), 0);
    EXPECT_EQ(Score - score, 200);
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("E UNI"), nullptr);
    EXPECT_EQ(CountExec(2, EUniSpikeBallExec), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(GroundEnemyScenario, TurningStandsStillAndTurnsAFixedStepUntilWithinEleventhOfATurn) {
    // The creature far from the character, so that it never sees it.
    Play({{UNI, {0, 0x00ff, 0}, {200.0f, kGround, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    Task* uni = SetStatusTbl[0].task;
    ASSERT_NE(uni, nullptr);
    TaskData1* d = uni->data1;
    EnemyWork* w = EnemyWorkOf(uni);
    ASSERT_GE(Until(100, [&] { return d->action == UNI_ROLL; }), 0);
    // Either way round: a wanted heading 0x3000 ahead of it and 0x3000 behind.
    for (const s32 turn : {0x3000, -0x3000}) {
        SCOPED_TRACE(turn);
        d->action = UNI_TURN;
        w->wantAngle = (KZS_ANGLE)(d->ang[1] + turn);
        int steps = 0;
        while (d->action == UNI_TURN && steps < 100) {
            const KZS_ANGLE before = d->ang[1];
            const f32 x = d->pos.x, z = d->pos.z;
            Frame();
            steps++;
            ASSERT_EQ(AngleDistance(before, d->ang[1]), 0x180) << steps;
            // Standing: no more than one frame's acceleration (0.02) along the heading.
            ASSERT_LE(std::hypot(d->pos.x - x, d->pos.z - z), 0.021f) << steps;
        }
        // 0x3000 - 0x800 = 0x2800: 27 steps of 0x180 bring it within 0x800.
        EXPECT_EQ(steps, 27);
        EXPECT_LT(AngleDistance((KZS_ANGLE)w->wantAngle, d->ang[1]), 0x800);
    }
}

TEST_F(GroundEnemyScenario, RollerNeverRollsOverTheEdgeOfAPlatform) {
    // A platform 800 x 800 at the floor's height in 100-unit cells; the creature's home 70 from
    // its +x edge, zone 0 + 80 (reaching past the edge); the character out of the zone.
    TestColliModel cells;
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++) {
            const f32 x0 = -400.0f + 100.0f * (f32)i, z0 = -400.0f + 100.0f * (f32)j;
            cells.Quad({x0, kGround, z0}, {x0, kGround, z0 + 100}, {x0 + 100, kGround, z0},
                       {x0 + 100, kGround, z0 + 100});
        }
    KZS_OBJECT platform = MakeObject(cells.Finish({0.0f, kGround, 0.0f}, 570.0f), {0, 0, 0});
    std::vector<LandEntry> entries = {MakeEntry(&platform, {0, kGround, 0}, 570.0f, 1)};
    LandTable table = MakeTable(entries, 0);
    StageFixtureLand(&table);
    Play({{UNI, {0, 0x00ff, 0}, {330.0f, kGround, 0.0f}, {0.0f, 0.0f, 0.0f}}}, {100.0f, kGround, 0.0f});
    Task* uni = SetStatusTbl[0].task;
    ASSERT_NE(uni, nullptr);
    TaskData1* d = uni->data1;
    EnemyWork* w = EnemyWorkOf(uni);
    // Rolling from home straight for the edge.
    ASSERT_GE(Until(100, [&] { return d->action == UNI_ROLL; }), 0);
    d->pos.x = w->home.x;
    d->pos.z = w->home.z;
    d->ang[1] = 0;
    f32 farthest = d->pos.x, lowest = d->pos.y;
    bool turnedAtEdge = false;
    ASSERT_GE(Until(900,
                    [&] {
                        EXPECT_EQ(SetStatusTbl[0].task, uni);
                        EXPECT_NE(d->action, UNI_ATTACK);
                        farthest = std::max(farthest, d->pos.x);
                        lowest = std::min(lowest, d->pos.y);
                        turnedAtEdge = turnedAtEdge || (d->action == UNI_TURN && d->pos.x > 390.0f);
                        return turnedAtEdge && d->action == UNI_ROLL;
                    }),
              0);
    EXPECT_LE(farthest, 401.0f); // never over the edge
    EXPECT_GE(lowest, kGround);
    // It rolls away from the edge on its new heading.
    const f32 x = d->pos.x;
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_LT(d->pos.x, x);
}

TEST_F(GroundEnemyScenario, PuffBallsSpreadToFiftyOnlyWhileTheCreatureAttacks) {
    // A puff-ball creature near the character, zone 20 + 80; another far from it.
    Play({{UNI, {0, 0x00ff, 0}, {60.0f, kGround, 0.0f}, {1.0f, 0.0f, 20.0f}},
          {UNI, {0, 0x00ff, 0}, {0.0f, kGround, 300.0f}, {1.0f, 0.0f, 20.0f}}});
    Task* near = SetStatusTbl[0].task;
    Task* calm = SetStatusTbl[1].task;
    ASSERT_NE(near, nullptr);
    ASSERT_NE(calm, nullptr);
    EXPECT_EQ(near->data1->index, UNI_PUFF);
    EXPECT_EQ(CountChildren(near, EUniPuffBallExec), 4);
    // Each frame a ball's radius approaches 50 by 0.1 while its creature attacks, else 12.
    Task* ball = near->child;
    ASSERT_NE(ball, nullptr);
    int attacking = 0, calmFrames = 0;
    for (int i = 0; i < 300; i++) {
        if (i == 200) PlayerData1Tbl[0]->pos = {-400.0f, kGround, 0.0f}; // the character leaves
        const std::vector<Task*> before = TaskRingLive(near->child);
        if (std::find(before.begin(), before.end(), ball) == before.end()) break; // touched and gone
        const f32 r = ball->data1->scale.x;
        PlayerData1Tbl[0]->timer = 100;
        Frame();
        const bool attack = near->data1->action == UNI_ATTACK;
        const f32 want = attack ? std::min(r + 0.1f, 50.0f) : std::max(r - 0.1f, 12.0f);
        ASSERT_NEAR(ball->data1->scale.x, want, 1e-3f) << i;
        (attack ? attacking : calmFrames)++;
        for (Task* b : TaskRingLive(calm->child))
            ASSERT_EQ(b->data1->scale.x, 12.0f);
    }
    EXPECT_GT(attacking, 20);
}

TEST(UniPuffScroll, WritesEveryStripVertexAndNothingPastTheList) {
    // One strip chunk of two strips of two vertices (index, u, v), a texture chunk before it.
    const std::vector<u16> list = {0x0008, 0x0003, 0x0041, 15, 2, 2, 0, 0, 0, 1,
                                   0,      0,      2,      2,  0, 0, 3, 0, 0, 0x00FF};
    struct Case {
        u32 words;   // length handed over
        s32 written; // vertices written
    };
    for (const Case c : {Case{20, 4}, Case{15, 0}, Case{4, 0}}) {
        SCOPED_TRACE(c.words);
        std::vector<u16> poly = list;
        poly.push_back(0xBEEF); // beyond the list
        EXPECT_EQ(EUniPuffScrollWrite(poly.data(), c.words, 0x100), c.written);
        for (size_t i = 0; i < poly.size(); i++) {
            const bool vertexV = c.written > 0 && (i == 8 || i == 11 || i == 15 || i == 18);
            if (!vertexV) EXPECT_EQ(poly[i], i < list.size() ? list[i] : 0xBEEF) << i;
        }
        if (c.written > 0) {
            EXPECT_EQ(poly[8], 0x100 + 0x2f);
            EXPECT_EQ(poly[11], 0x100 + 0x2f);
            EXPECT_EQ(poly[15], 0x100 + 0x7);
            EXPECT_EQ(poly[18], 0x100 + 0x7);
        }
    }
    // A strip longer than its chunk is left alone.
    std::vector<u16> bad = list;
    bad[5] = 9;
    EXPECT_EQ(EUniPuffScrollWrite(bad.data(), (u32)bad.size(), 0x100), 0);
    EXPECT_EQ(bad, [&] {
        std::vector<u16> b = list;
        b[5] = 9;
        return b;
    }());
}

} // namespace
