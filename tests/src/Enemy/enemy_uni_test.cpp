// The rolling enemy and its orbiting balls through the program's own path: the direct start
// plays the synthetic stage 12 with the creatures placed from its SET file over the stand-in
// stages' object list and the test character; and the puff ball's bounded strip scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "src/Enemy/Uni/e_uni.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_motion.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzlight.h"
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
#include "platform/system.h"
#include "tests/support/enemy_stage.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

// The types by their names in the plain stage world's object list.
const char* const kNames[1] = {"E UNI"};
enum : u16 { UNI = 0 };

class RollerScenario : public EnemyStageScenario {
  protected:
    // An object's type is its entry of kNames.
    void Play(const std::vector<StageFixtureSetObject>& objects, KZS_VECTOR at = {0.0f, kGround, 0.0f}) {
        PlayNamed(kNames, objects, at);
    }
};

TEST_F(RollerScenario, UrchinsBallsCircleAtTwelveItRollsAtThePlayerAndFallsToASpinWithThem) {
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
    ASSERT_GE(Until(60, [&] { return SetStatusTask(0) != uni || d->action == UNI_DESTROYED; }), 0);
    EXPECT_EQ(Score - score, 200);
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("E UNI"), nullptr);
    EXPECT_EQ(CountExec(2, EUniSpikeBallExec), 0);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(RollerScenario, TurningStandsStillAndTurnsAFixedStepUntilWithinEleventhOfATurn) {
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

TEST_F(RollerScenario, RollerNeverRollsOverTheEdgeOfAPlatform) {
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

TEST_F(RollerScenario, PuffBallsSpreadToFiftyOnlyWhileTheCreatureAttacks) {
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
        // The far creature retires once the character has left, and its task is freed after.
        const bool calmAlive = SetStatusTbl[1].task == calm && (SetStatusTbl[1].flags & SET_STATUS_ALIVE);
        if (calmAlive) {
            for (Task* b : TaskRingLive(calm->child)) {
                ASSERT_EQ(b->data1->scale.x, 12.0f);
            }
        }
    }
    EXPECT_GT(attacking, 20);
}

// A puff ball draws without fog and gives the fog back as it found it: on a pass drawn without
// fog what is drawn after it stays unfogged, with fog fogged.
TEST_F(RollerScenario, PuffBallGivesTheFogBackAsItFoundIt) {
    Play({{UNI, {0, 0x00ff, 0}, {60.0f, kGround, 0.0f}, {1.0f, 0.0f, 20.0f}}});
    Task* creature = SetStatusTbl[0].task;
    ASSERT_NE(creature, nullptr);
    Task* ball = creature->child;
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(ball->disp, EUniPuffBallDraw);
    const u8 before = KzFogEnable;
    for (u8 fog : {0, 1}) {
        KzFogEnable = fog;
        kzUpdateFog();
        ball->data1->byte3 = 0; // puffing: the sprite is drawn too
        EUniPuffBallDraw(ball);
        EXPECT_EQ(KzFogEnable, fog);
    }
    KzFogEnable = before;
    kzUpdateFog();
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
            if (!vertexV) {
                EXPECT_EQ(poly[i], i < list.size() ? list[i] : 0xBEEF) << i;
            }
        }
        if (c.written > 0) {
            EXPECT_EQ(poly[8], 0x100 + 0x2f);
            EXPECT_EQ(poly[11], 0x100 + 0x2f);
            EXPECT_EQ(poly[15], 0x100 + 0x7);
            EXPECT_EQ(poly[18], 0x100 + 0x7);
        }
    }
    // A strip longer than its chunk is left alone, and said once, not on every frame's draw.
    std::vector<u16> bad = list;
    bad[5] = 9;
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 5; frame++)
        EXPECT_EQ(EUniPuffScrollWrite(bad.data(), (u32)bad.size(), 0x100), 0);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "puff ball strip runs past its chunk"), 1u);
    EXPECT_EQ(bad, [&] {
        std::vector<u16> b = list;
        b[5] = 9;
        return b;
    }());
}

} // namespace
