// The bomb-throwing monkey through the program's own path: the direct start plays the
// synthetic stage 12 with monkeys placed from its SET file over the plain stage world's object list
// and the test character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/Enemy/Bomb/e_bomb.h"
#include "src/Enemy/Saru/e_saru.h"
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
#include "tests/support/scripted_pads.h"
#include "tests/support/scripted_random.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// The types by their names in the plain stage world's object list.
const char* const kNames[1] = {"E SARU"};
enum : u16 { SARU = 0 };

class MonkeyScenario : public EnemyStageScenario {
  protected:
    // An object's type is its entry of kNames.
    void Play(const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at = {0.0f, kGround, 0.0f}) {
        PlayNamed(kNames, objects, at);
    }
};

TEST_F(MonkeyScenario, ThrowerPutOnTheGroundHopsNeverBelowItAndLobsBombsAtANearPlayer) {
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

TEST_F(MonkeyScenario, HoppersNeverThrowAndAZeroRadiusMonkeyStandsAtHome) {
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

TEST_F(MonkeyScenario, KindFourThrowIsARingOneTimeInTwentyElseABomb) {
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

TEST_F(MonkeyScenario, LargeBombMonkeyThrowsOrBlowsItselfUpForItsPoints) {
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
        auto alive = [&] { return SetStatusTask(0) == monkey; };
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

} // namespace
