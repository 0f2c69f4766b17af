// The ghost boss's arena (stage 63) through the program's own path: the direct start, the
// game-mode machine and the stage frame loop on the synthetic arena (floor at -40), with the test
// character destroying the minion, grabbing and throwing the shadow and striking it until the
// boss dies and the stage is cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_title.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"
#include "tests/support/game_scenario.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/log_count.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/texture_archive.h"
#include "platform/system.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {
constexpr f32 kPi = 3.14159265f;

class BigBogyScenario : public GameScenario {
  protected:
    void Play() {
        stage.stage = 63;
        stage.objectList = &BigBogyObjects;
        stage.setFirst = "set_b_BigBogy_s.bin";
        stage.setSecond = "set_b_BigBogy_u.bin";
        // The arena's door (key 0) and a door of a key no sand-glass has.
        stage.setObjects = {{0, {0, 0, 0}, {200.0f, -40.0f, 230.0f}, {0, 0, 0}, "DOOR"},
                            {0, {0, 0, 5}, {200.0f, -40.0f, -230.0f}, {0, 0, 0}, "DOOR"}};
        Start();
        DirectStart = {63, 0, 0};
        TestCharacterTakesOver({200.0f, -40.0f, 200.0f});
        ASSERT_GE(Until(400, [] { return GameModeState == GM_SESSION_RUN && StageLoopState == 16 && PlayerData1Tbl[0]; }),
                  0);
    }
    void TearDown() override {
        GameScenario::TearDown();
        DirectStart = {0, 0, 0};
    }
    static s32 TopMode() {
        return CameraGetModeAt(0, CameraGetLevel(0));
    }
    static Task* Door(s32 key) {
        for (Task* t = TaskLevelHeads[2]; t; t = t->next == TaskLevelHeads[2] ? nullptr : t->next)
            if (t->exec == bogy::DoorExec && (u8)t->data1->ang[2] == key) return t;
        return nullptr;
    }
    static Task* Child(Task* parent, TaskRoutine exec) {
        for (Task* t = parent->child; t; t = t->next == parent->child ? nullptr : t->next)
            if (t->exec == exec) return t;
        return nullptr;
    }
    static u8 State() {
        return BogyTask ? BogyTask->data1->action : 0xFF;
    }
    // Frames with player 0 put at a point each frame (and spinning when strike is set) until done.
    int Hold(int frames, const std::function<KZS_VECTOR()>& at, bool strike, const std::function<bool()>& done) {
        for (int f = 0; f < frames; f++) {
            if (done()) return f;
            TaskData1* p = PlayerData1Tbl[0];
            p->pos = at();
            Rings[0] = 100; // a burn costs rings, never the try
            if (strike && p->action != TESTCHAR_SPIN) TestCharacterSpin(0);
            Frame();
        }
        return done() ? frames : -1;
    }
};

TEST_F(BigBogyScenario, TheMinionTheSandGlassAndFourStrikesOnTheShadowClearTheArena) {
    Play();
    EXPECT_EQ(CurrentMode->init, BigBogyStageInit);
    ASSERT_NE(BogyTask, nullptr);
    Task* boss = BogyTask;
    BogyWork* w = BogyWorkOf(boss);
    BossWork* b = BossWorkOf(boss);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(b->health, 4.0f);
    EXPECT_EQ(State(), BOGY_APPEAR);
    // Created at (0, -40, 0); in the appearance it does not move sideways.
    EXPECT_NEAR(boss->data1->pos.x, 0.0f, 0.01f);
    EXPECT_NEAR(boss->data1->pos.z, 0.0f, 0.01f);
    ASSERT_NE(BossTitleCurrent, nullptr);
    // The card: green letters at scale 1.75, held 360 frames.
    const BossTitleDesc* title = BossTitleDescOf(BossTitleCurrent);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->colour & 0xFFFFFFu, 0x22FF22u);
    EXPECT_FLOAT_EQ(title->scale, 1.75f);
    EXPECT_NE(Child(boss, BossPowerGuageExec), nullptr);
    ASSERT_NE(w->sandglass, nullptr);
    EXPECT_EQ(w->sandglass->data1->action, SANDGLASS_CARRIED);
    EXPECT_EQ(w->sandglass->data1->scale.x, 1380.0f);
    EXPECT_EQ(SandglassFind(0), w->sandglass);
    Task* minion = BogyMinion(w->carrier);
    ASSERT_NE(minion, nullptr);
    EXPECT_EQ(TopMode(), CAMERA_BOSSINIT);

    // The arena rule: 260 from (200, 0) stays, 260.5 is pulled back to 260 at any height.
    struct Case {
        f32 x, y, z, expectX, expectZ;
    };
    const Case cases[] = {{460.0f, -40.0f, 0.0f, 460.0f, 0.0f},
                          {200.0f, -40.0f, -260.5f, 200.0f, -260.0f},
                          {200.0f + 260.5f * 0.6f, 900.0f, 260.5f * 0.8f, 200.0f + 156.0f, 208.0f}};
    for (const Case& c : cases) {
        PlayerData1Tbl[0]->pos = {c.x, c.y, c.z};
        BigBogyArenaClamp();
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, c.expectX, 0.001f) << c.z;
        EXPECT_NEAR(PlayerData1Tbl[0]->pos.z, c.expectZ, 0.001f) << c.z;
    }
    // Away: on the ring 0x3000 round from the boss, on the side away from its minion.
    auto away = [&] {
        KZS_VECTOR p;
        ArenaRotatePoint(&p, boss->data1->pos, -0x3000);
        return p;
    };
    // The intro: BOSSINIT for 240 frames, the close-up of the minion, then the fight.
    ASSERT_GE(Hold(260, away, false, [] { return TopMode() == CAMERA_EASYSET; }), 0);
    EXPECT_NEAR(boss->data1->timer, 360 - 241, 2); // the boss counts its 360 frames down
    ASSERT_GE(Hold(200, away, false, [&] { return State() == BOGY_CIRCLE; }), 0);
    EXPECT_EQ(TopMode(), CAMERA_BOSSPOINT);

    // At full health the minion is not checked during the breath: the minion is struck there.
    ASSERT_GE(Hold(1500, away, false, [&] { return State() == BOGY_BREATH; }), 0);
    Task* glass = w->sandglass;
    ASSERT_GE(Hold(200, [&] { return minion->data1->pos; }, true,
                   [&] { return glass->data1->action != SANDGLASS_CARRIED; }),
              0);
    // Dropped toward the centre; it lands and runs; the door opens to 48 within 12 frames.
    ASSERT_GE(Hold(200, away, false, [&] { return glass->data1->action == SANDGLASS_RUNNING; }), 0);
    EXPECT_TRUE(State() == BOGY_DROPPED);
    Task* door = Door(0);
    Task* other = Door(5);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(other, nullptr);
    const f32 home = door->data1->pos.y;
    ASSERT_GE(Hold(13, away, false, [&] { return door->data1->scale.x == 48.0f; }), 0);
    EXPECT_LE(SandglassWorkOf(glass)->count, 13);
    EXPECT_NEAR(door->data1->pos.y, home + 48.0f, 0.01f);
    EXPECT_EQ(other->data1->scale.x, 0.0f);
    EXPECT_EQ(BogyMinionPlayerCheck(w->carrier), -1);
    ASSERT_GE(Hold(600, away, false, [&] { return State() == BOGY_SHADOW; }), 0);
    EXPECT_NEAR(boss->data1->scale.x, 0.3f, 0.01f);
    Frame();
    EXPECT_EQ(w->moveMode, 2); // held: only the shadow is drawn
    // The shadow is cast by this frame's point light (kind 1, range 30) from the boss's own target,
    // through a matrix the boss keeps.
    ASSERT_NE(w->shadow.texture, nullptr);
    const PointLight* cast = nullptr;
    for (s32 i = 0; i < PointLightTable.count; i++)
        if (PointLightTable.lights[i].texture == &w->shadow.binding) cast = &PointLightTable.lights[i];
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->active, 1u);
    EXPECT_EQ(cast->range, 30.0f);
    EXPECT_EQ(cast->matrix, &w->shadow.view);
    EXPECT_EQ(TopMode(), CAMERA_BOSSKLAMATH);

    // The shadow: grabbed on the touching frame, then thrown.
    ASSERT_GE(Hold(60, [&] { return boss->data1->pos; }, false, [&] { return boss->data1->index == 5; }), 0);
    EXPECT_TRUE(PlayerWorkTbl[0]->offerExtra == 61 || PlayerWorkTbl[0]->offerExtra == 65);
    PlayerData1Tbl[0]->action = 62;
    ASSERT_GE(Hold(3, [&] { return boss->data1->pos; }, false, [&] { return State() == BOGY_THROWN; }), 0);
    PlayerData1Tbl[0]->action = 0;
    ASSERT_GE(Hold(200, away, false, [&] { return boss->data1->index == 3; }), 0);

    // Four strikes: each costs one point; the guard keeps the next one off for 180 frames.
    int lastHit = -1, frame = 0;
    for (int hit = 0; hit < 4; hit++) {
        const f32 before = b->health;
        const int took = Hold(400, [&] { return boss->data1->pos; }, true, [&] { return b->health < before; });
        ASSERT_GE(took, 0) << hit;
        frame += took;
        EXPECT_EQ(b->health, before - 1.0f);
        if (lastHit >= 0) {
            EXPECT_GE(frame - lastHit, 180) << hit;
        }
        lastHit = frame;
    }
    ASSERT_EQ(State(), BOGY_DEATH);
    EXPECT_LT(glass->data1->action, 5); // still the same sand-glass
    ASSERT_GE(Until(900, [] { return StageCleared != 0; }), 0);
    EXPECT_EQ(b->health, 0.0f);
    // The gauge has drained, closed and freed itself.
    EXPECT_EQ(Child(boss, BossPowerGuageExec), nullptr);

    // A sand-glass that stops closes the door at once.
    if (glass->data1->action == SANDGLASS_RUNNING) {
        SandglassWorkOf(glass)->request = SANDGLASS_STANDING;
        Until(3, [] { return false; });
        EXPECT_EQ(door->data1->scale.x, 0.0f);
        EXPECT_EQ(door->data1->action, 0);
    }
    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_EQ(BogyTask, nullptr);
}

TEST_F(BigBogyScenario, TheDoorClosesInSixteenStepsOfThreeByTheSandsTime) {
    Play();
    Task* door = Door(0);
    ASSERT_NE(door, nullptr);
    // A sand-glass of key 0 on the floor, turned by hand: the boss's own is carried.
    BogyWork* w = BogyWorkOf(BogyTask);
    Task* glass = w->sandglass;
    SandglassWorkOf(glass)->request = SANDGLASS_RUNNING;
    w->sandglass = nullptr; // the boss leaves it alone
    Until(2, [] { return false; });
    ASSERT_EQ(glass->data1->action, SANDGLASS_RUNNING);
    // Closing: c = 1380 x 0.0667 + 12, steps of (1380 - c) / 16 = 79 frames (truncated), each
    // eased by a quarter cosine.
    const f32 c = 1380.0f * 0.0667f + 12.0f;
    const s32 step = (s32)(1380.0f - c) / 16;
    ASSERT_EQ(step, 79);
    SandglassWorkOf(glass)->count = 110;
    ASSERT_GE(Until(5, [&] { return door->data1->action == 3; }), 0);
    for (const s32 count : {120, 499, 700, 1370}) {
        SandglassWorkOf(glass)->count = count - 1;
        Until(1, [] { return false; });
        ASSERT_EQ(SandglassWorkOf(glass)->count, count);
        const s32 passed = (s32)((f32)count - c);
        const s32 k = passed / step, f = passed % step;
        f32 expect = 48.0f - (3.0f * k + 3.0f * (1.0f - std::cos((f32)f / step * kPi / 2.0f)));
        if (expect < 0.0f) expect = 0.0f;
        EXPECT_EQ(door->data1->action, 3) << count;
        EXPECT_NEAR(door->data1->scale.x, expect, 0.1f) << count; // the library cosine is a table
    }
}
// Counts the tasks of one exec in a ring and all the rings below it.
int CountTree(Task* first, TaskRoutine exec) {
    int n = 0;
    for (Task* t = first; t; t = t->next == first ? nullptr : t->next) {
        if (t->exec == exec) n++;
        if (t->child) n += CountTree(t->child, exec);
    }
    return n;
}

// A sand-glass set to run for millions of frames: long past 65536 frames the open door still
// wobbles about its full opening, half a turn a frame (above and below it by turns).
TEST_F(BigBogyScenario, AnOpenDoorWobblesAfterAVeryLongRunOfTheSand) {
    Play();
    Task* door = Door(0);
    ASSERT_NE(door, nullptr);
    BogyWork* w = BogyWorkOf(BogyTask);
    Task* glass = w->sandglass;
    SandglassWorkOf(glass)->request = SANDGLASS_RUNNING;
    w->sandglass = nullptr;
    Until(2, [] { return false; });
    ASSERT_EQ(glass->data1->action, SANDGLASS_RUNNING);
    glass->data1->scale.x = 4.0e6f;
    SandglassWorkOf(glass)->count = 70000;
    ASSERT_GE(Until(5, [&] { return door->data1->action == 2; }), 0);
    bool above = false, below = false;
    for (int f = 0; f < 4; f++) {
        Until(1, [] { return false; });
        ASSERT_EQ(door->data1->action, 2);
        above = above || door->data1->scale.x > 48.001f;
        below = below || door->data1->scale.x < 47.999f;
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);
}

TEST_F(BigBogyScenario, TablesFireCamerasAndTheHurtRuleOnTheLiveBoss) {
    Play();
    Task* boss = BogyTask;
    ASSERT_NE(boss, nullptr);
    // The phase table by health, clamped to rows 1-4.
    struct Row {
        s32 health;
        s8 chase, bowls;
        f32 flee;
    };
    const Row rows[] = {{0, 10, 8, 0.97f}, {1, 10, 8, 0.97f}, {2, 10, 6, 0.9f},
                        {3, 0, 4, 0.0f},  {4, 0, 4, 0.5f},   {9, 0, 4, 0.5f}};
    for (const Row& r : rows) {
        const BogyPhaseRow& p = BogyPhaseRowOf(r.health);
        EXPECT_EQ(p.chaseSeconds, r.chase) << r.health;
        EXPECT_EQ(p.bowls, r.bowls) << r.health;
        EXPECT_EQ(p.fleeSpeed, r.flee) << r.health;
    }
    EXPECT_EQ(BogyFleeThreshold(4), 13044.0f);
    EXPECT_EQ(BogyFleeThreshold(1), 26089.0f);
    const s32 kinds[][2] = {{1, 1}, {2, 2}, {4, 6}, {5, -1}, {0, -1}};
    for (const auto& k : kinds)
        EXPECT_EQ(BogyAttackKind(k[0]), k[1]) << k[0];
    BogyBowls(boss) = 1;
    EXPECT_EQ(BogyAttackKind(3), 4);
    BogyBowls(boss) = 0;
    EXPECT_EQ(BogyAttackKind(3), 6);

    // Rings: n = 8 stacks eight, n = 1 one; chains: one more pillar from 0x7800, none from 0x8000.
    const KZS_VECTOR far = {200.0f, 500.0f, -190.0f};
    ASSERT_NE(FireWallCreate(nullptr, &far, 8, 1.2f), nullptr);
    Until(17, [] { return false; });
    EXPECT_EQ(CountTree(TaskLevelHeads[3], BogyFireWallExec), 8);
    Until(40, [] { return false; });
    EXPECT_EQ(CountTree(TaskLevelHeads[3], BogyFireWallExec), 0);
    EXPECT_EQ(FireWallCreate(nullptr, &far, 0, 1.0f), nullptr);
    EXPECT_EQ(FireBreathBCreate(&far, 0x8000), nullptr);
    ASSERT_NE(FireBreathBCreate(&far, 0x7800), nullptr);
    EXPECT_EQ(CountTree(TaskLevelHeads[3], BogyFireBreathBExec), 1);

    // Fire burns player 0 on contact, except while the boss dies.
    TaskData1* p = PlayerData1Tbl[0];
    p->pos = {300.0f, -40.0f, 150.0f};
    Task* ring = FireWallCreate(nullptr, &p->pos, 1, 1.0f);
    ASSERT_NE(ring, nullptr);
    boss->data1->action = BOGY_DEATH;
    p->status &= (u16)~0x4;
    EXPECT_EQ(FireHitSphere(ring, 15.0f), 0);
    EXPECT_EQ(p->status & 0x4, 0);
    boss->data1->action = BOGY_APPEAR;
    EXPECT_EQ(FireHitSphere(ring, 15.0f), 1);
    EXPECT_NE(p->status & 0x4, 0);
    p->status &= (u16)~0x4;
    TaskRetire(ring);

    // A camera shot that is never ended holds its start.
    const BogyShotDesc shot = {{1.0f, 2.0f, 3.0f}, {10.0f, 20.0f, 30.0f}, {4.0f, 5.0f, 6.0f}, {40.0f, 50.0f, 60.0f}};
    Task* cam = BogyCameraShotCreate(boss, &shot);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(TopMode(), CAMERA_EASYSET);
    Until(5, [] { return false; });
    EXPECT_EQ(CameraEasySet[0].pos.x, 10.0f);
    EXPECT_EQ(CameraEasySet[0].target.z, 3.0f);
    TaskRetire(cam);
    Frame();
    EXPECT_NE(TopMode(), CAMERA_EASYSET);

    // One glow at a time: the boss's own (on its body node) refuses a second until it ends.
    static KZS_OBJECT node = {};
    const BogyGlowDesc glow = {64, 100, 64, 180, &node};
    ASSERT_NE(BogyGlowTask, nullptr);
    EXPECT_EQ(GlowCreate(boss, &glow), nullptr);
    TaskRetire(BogyGlowTask);
    Frame();
    EXPECT_EQ(BogyGlowTask, nullptr);
    Task* first = GlowCreate(boss, &glow);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GlowCreate(boss, &glow), nullptr);
    TaskRetire(first);
    Frame();
    EXPECT_EQ(BogyGlowTask, nullptr);
    // The glow pulses byte 6 of its node's first chunk (the red of a diffuse material) between 64
    // and 100 and writes 64 back at its end; a model whose list opens with a strip keeps its list
    // (byte 6 there is the first strip's length).
    struct Look {
        const char* what;
        std::vector<u16> list;
        bool pulses;
    };
    const Look looks[] = {{"material", {0x0011, 2, 0x3322, 0xFF44, 0x00FF}, true},
                          {"strip", {64, 6, 1, 4, 0, 1, 2, 3, 0x00FF}, false}};
    for (const Look& l : looks) {
        std::vector<u16> list = l.list;
        KZS_CHUNK_MODEL model = {nullptr, list.data(), {0.0f, 0.0f, 0.0f}, 0.0f};
        KZS_OBJECT glowing = {};
        glowing.model = &model;
        const BogyGlowDesc on = {64, 100, 64, 180, &glowing};
        Task* g = GlowCreate(boss, &on);
        ASSERT_NE(g, nullptr) << l.what;
        for (int f = 0; f < 60; f++) {
            g->exec(g);
            const u8 red = reinterpret_cast<const u8*>(list.data())[6];
            if (l.pulses) {
                EXPECT_GE(red, 64) << f;
                EXPECT_LE(red, 100) << f;
            }
        }
        if (l.pulses) {
            EXPECT_NE(list[3], 0xFF44) << l.what;
            EXPECT_EQ(list[2], 0x3322) << l.what;
        } else {
            EXPECT_EQ(list, l.list) << l.what;
        }
        TaskRetire(g);
        Frame();
        EXPECT_EQ(BogyGlowTask, nullptr);
        EXPECT_EQ(list[3], l.pulses ? 0xFF40 : l.list[3]) << l.what;
    }

    // A hurt player (action 15, set between the player's step and the boss's) leaves the
    // appearance alone and turns circling into the taunt.
    ArenaRotatePoint(&p->pos, boss->data1->pos, -0x3000);
    p->action = 15;
    BossBogyExec(boss);
    EXPECT_EQ(boss->data1->action, BOGY_APPEAR);
    BogySetState(boss, BOGY_CIRCLE);
    BossBogyExec(boss);
    EXPECT_EQ(boss->data1->action, BOGY_TAUNT);
    // The minion struck down in the step the player is hurt: the sand-glass drops and the boss
    // keeps to its dropped state instead of taunting (and dropping it again every step after).
    BogySetState(boss, BOGY_CIRCLE);
    Task* minion = BogyMinion(BogyWorkOf(boss)->carrier);
    ASSERT_NE(minion, nullptr);
    ASSERT_NE(minion->data1->colli, nullptr);
    ColliShapeDisable(minion, 0);
    BossBogyExec(boss);
    EXPECT_EQ(boss->data1->action, BOGY_DROPPED);
    // The drop stops player 1 dead: its velocity and its push.
    ASSERT_NE(PlayerWork64Tbl[0], nullptr);
    PlayerWork64* pm = PlayerMove(PlayerWork64Tbl[0]);
    pm->velocity = {1.0f, 0.5f, 1.0f};
    pm->push = {0.5f, 0.25f, 0.5f};
    BogySetState(boss, BOGY_DROPPED);
    BogyStateRun(boss);
    EXPECT_EQ(pm->velocity.x, 0.0f);
    EXPECT_EQ(pm->velocity.z, 0.0f);
    EXPECT_EQ(pm->push.x, 0.0f);
    EXPECT_EQ(pm->push.y, 0.0f);
    EXPECT_EQ(pm->push.z, 0.0f);
}
// The lit and the dark arena are two land groups (0x4 and 0x2): the group the boss chooses is the
// one the land draw shows on the frames after, not only until the next visible list.
TEST_F(BigBogyScenario, TheLandGroupTheBossChoosesIsTheOneDrawn) {
    Play();
    ASSERT_NE(BogyTask, nullptr);
    ASSERT_NE(LandCurrent, nullptr);
    for (s32 lit : {1, 0, 1}) {
        BogyLandGroupSet(BogyTask, lit);
        Frame();
        Frame();
        LandVisibleListBuild(); // as the display pass builds it
        const u32 shown = lit ? 0x4u : 0x2u, hidden = lit ? 0x2u : 0x4u;
        EXPECT_NE((u32)LandScreenMask[0] & shown, 0u) << lit;
        EXPECT_EQ((u32)LandScreenMask[0] & hidden, 0u) << lit;
        EXPECT_EQ(BogyWorkOf(BogyTask)->landGroup, lit);
    }
}
TEST_F(BigBogyScenario, StandingStillInTheFireEndsInAMissNotAClear) {
    Play();
    ASSERT_NE(BogyTask, nullptr);
    ArenaRotatePoint(&PlayerData1Tbl[0]->pos, BogyTask->data1->pos, -0x3000);
    Rings[0] = 0;
    // The bowls (and their rings) find the player who does not move; without rings a burn is a miss.
    ASSERT_GE(Until(3000, [] { return StageLoopState != 16; }), 0);
    EXPECT_EQ(StageCleared, 0);
    EXPECT_EQ(BogyHealthGet(), 4);
}
// The model's nodes: the draw captures the mouth point from its node; the eyes write their angles
// into their nodes and give the nodes' own back; the tails wave a copy of their vertex lists, the
// vertices out from x 40 by the rule (phase by x - 40 mod 8, swing 80 - amplitude), and the model
// gets its own list back when the boss ends.
TEST_F(BigBogyScenario, NodesOfTheModelCarryThePointsTheEyesAndTheTails) {
    Play();
    Task* boss = BogyTask;
    ASSERT_NE(boss, nullptr);
    BogyWork* w = BogyWorkOf(boss);
    ASSERT_NE(w->tail[0], nullptr);
    ASSERT_NE(w->tail[1], nullptr);
    KZS_OBJECT* tail = BogyModelNode(BOGY_NODE_TAIL_A);
    ASSERT_NE(tail, nullptr);
    auto* model = static_cast<KZS_CHUNK_MODEL*>(tail->model);
    const void* copy = model->vertexChunks;
    const auto vz = [&](int v) {
        const f32* f = reinterpret_cast<const f32*>(static_cast<const u32*>(model->vertexChunks) + 2 + v * 6);
        return f[2];
    };
    int swinging = 0;
    for (int f = 0; f < 12; ++f) {
        Frame();
        const f32 d40 = vz(2); // x 40, y -30: phase 0, swing 80 x 0.08
        EXPECT_LE(std::fabs(d40), 6.4f + 1e-4f);
        EXPECT_NEAR(vz(4), -0.75f * d40, 1e-3f); // x 60: phase 0x8000, swing 60
        EXPECT_NEAR(vz(6), -0.25f * d40, 1e-3f); // x 100: phase 0x8000, swing 20
        EXPECT_EQ(vz(8), 0.0f);                  // x 130: no swing
        EXPECT_EQ(vz(0), 0.0f);                  // x 20: not in the wave
        EXPECT_NEAR(vz(5), vz(4), 1e-4f);        // x 60, y 30: as at y -30
        EXPECT_EQ(vz(3), 0.0f);                  // x 40, y 30: x is not above y / 3 + 40
        swinging += std::fabs(d40) > 0.5f ? 1 : 0;
    }
    EXPECT_GT(swinging, 0);
    KZS_OBJECT* eye = BogyModelNode(BOGY_NODE_EYE_LEFT);
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(eye->ang[0] != 0 || eye->ang[2] != 0);
    EXPECT_LE(std::abs(eye->ang[0]), 8192);

    // The mouth point of a still boss facing 0, drawn under an identity camera.
    TaskData1* d = boss->data1;
    const KZS_VECTOR at = d->pos;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    BogyMoveView v = BogyMove(BossWorkOf(boss)->moveWork);
    v.phase[0] = v.phase[1] = v.phase[2] = 0;
    *v.pitchExtra = 0;
    w->moveMode = 0;
    *kzMatrixStack.current = kzUnitMatrix;
    BossBogyDisplay(boss);
    const f32 sc = d->scale.x;
    EXPECT_NEAR(BogyMouthPoint.x, at.x, 1e-2f);
    EXPECT_NEAR(BogyMouthPoint.y, at.y + 50.0f * sc, 1e-2f);
    EXPECT_NEAR(BogyMouthPoint.z, at.z + 30.0f * sc, 1e-2f);
    EXPECT_NEAR(BogyHandPointA.x, at.x + 45.0f * sc, 1e-2f);

    StageEndCode = 1;
    ASSERT_GE(Until(600, [] { return GameModeState == GM_TO_TITLE; }), 0);
    EXPECT_NE(model->vertexChunks, copy);
    EXPECT_EQ(eye->ang[0], 0);
    EXPECT_EQ(eye->ang[2], 0);
}
// A looking eye rolls its z part by no more than the pitch up to player 0: level with the eye it
// does not roll, high above it the full radius.
TEST_F(BigBogyScenario, ALookingEyeRollsByNoMoreThanThePitchToThePlayer) {
    Play();
    Task* boss = BogyTask;
    ASSERT_NE(boss, nullptr);
    Task* eye = BogyWorkOf(boss)->eyeLeft;
    KZS_OBJECT* node = BogyModelNode(BOGY_NODE_EYE_LEFT);
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(node, nullptr);
    boss->data1->action = BOGY_VOLLEY; // the eyes look at player 0; the boss itself is not run
    boss->data1->ang[1] = 0;
    const struct {
        f32 up;
        s32 roll;
    } cases[] = {{0.0f, 0}, {500.0f, 8192}};
    for (const auto& c : cases) {
        const KZS_VECTOR at = BogyEyeLeftPoint;
        PlayerData1Tbl[0]->pos = {at.x, at.y + c.up, at.z + 100.0f}; // straight ahead of the boss
        for (int f = 0; f < 120; f++)
            eye->exec(eye);
        EXPECT_NEAR(node->ang[2], c.roll, 2) << c.up;
        EXPECT_NEAR(node->ang[0], 0, 2) << c.up;
    }
}

// On the recording device with the data module's shapes: each door draws its own model (upright
// or ceiling) under the draw-control bits 0x2400, which it takes off again; the body is not drawn
// while the boss is a shadow, and the shadow pass then draws the shadow tree posed by its motion
// at the shadow frame (nothing in the other modes); a faded body gives the draw-control and
// texture-attribute words back as they were. The arena's direction vector points up.
// The doors' one-entry list binds by name to the texture the arena's boss-object archive holds
// under "dz_ghostceilingdoor" when the stage starts, and loses it when the stage ends.
TEST_F(BigBogyScenario, TheDoorsListBindsToItsTextureByName) {
    const std::vector<uint8_t> archive = PrsEncode(TextureArchiveNamed({"dz_bossbogy_x", "dz_ghostceilingdoor"}, 700));
    res.Put("objtex_bossbogy.PRS", std::string(archive.begin(), archive.end()));
    Play();
    KZS_TEXTURE_LIST* list = bogy::DoorTextureLists[0];
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1u);
    EXPECT_STREQ(list->entries[0].name, "dz_ghostceilingdoor");
    const KZS_TEXTURE_SLOT* slot = list->entries[0].slot;
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->surface, nullptr);
    EXPECT_EQ(slot->surface->id, 701);
    EXPECT_EQ(bogy::DoorTextureLists[1], nullptr);
    StageLeave();
    EXPECT_EQ(list->entries[0].slot, nullptr);
}

TEST_F(BigBogyScenario, DoorsShadowAndFadedBodyDrawByTheirRules) {
    Play();
    EXPECT_EQ(KzDefaultLightVectors[0].x, 0.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].y, 1.0f);
    EXPECT_EQ(KzDefaultLightVectors[0].z, 0.0f);
    Task* boss = BogyTask;
    ASSERT_NE(boss, nullptr);
    BogyWork* w = BogyWorkOf(boss);
    GpuFixture harness;
    if (!w->shadow.texture) {
        ASSERT_TRUE(BossShadowCreate(&w->shadow, 256));
    }
    auto drawsOf = [&](const std::function<void()>& draw) {
        kzInitMatrixStack();
        const size_t before = harness.gpu.draws.size();
        draw();
        return harness.VertexCountsSince(before, 1, 400);
    };
    using Counts = std::map<uint32_t, int>;
    constexpr uint32_t kBox = 34, kDisc = 70;
    Task* door = Door(0);
    ASSERT_NE(door, nullptr);
    plat::DebugCaptureStart();
    for (const s32 ceiling : {0, 1}) {
        door->data1->ang[0] = ceiling;
        DrawCtrlFlags &= ~0x2400u;
        EXPECT_EQ(drawsOf([&] { door->disp(door); }), (Counts{{kBox, 1}})) << ceiling;
        EXPECT_EQ(DrawCtrlFlags & 0x2400u, 0u);
    }
    door->data1->ang[0] = 0;
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "object_bossbogy_door"), 0u);

    TaskData1* d = boss->data1;
    const u8 mode = w->moveMode;
    f32* frame = BogyMove(BossWorkOf(boss)->moveWork).shadowFrame;
    w->moveMode = 2;
    EXPECT_EQ(drawsOf([&] { BossBogyDisplay(boss); }), Counts{});
    std::vector<std::vector<uint8_t>> poses;
    for (const f32 f : {0.0f, 7.5f}) {
        *frame = f;
        const size_t before = harness.gpu.draws.size();
        EXPECT_EQ(drawsOf([&] { boss->dispExtra(boss); }), (Counts{{kDisc, 1}})) << f;
        ASSERT_GT(harness.gpu.draws.size(), before);
        poses.push_back(harness.gpu.draws.back().vertices);
    }
    EXPECT_NE(poses[0], poses[1]); // the motion turns the shadow
    w->moveMode = 0;
    EXPECT_EQ(drawsOf([&] { boss->dispExtra(boss); }), Counts{});

    d->status |= BOGY_FADED;
    DrawCtrlFlags = 0x36C;
    kzCurrentTexState->attribute = KZATTR_START;
    kzInitMatrixStack();
    BossBogyDisplay(boss);
    EXPECT_EQ(DrawCtrlFlags, 0x36Cu);
    EXPECT_EQ(kzCurrentTexState->attribute, (u32)KZATTR_START);
    d->status &= (u16)~BOGY_FADED;

    // The body's tree with a box on its body node (the tests' module gives the ghost's nodes no
    // shapes; the door's box stands in): drawn plain and faded, one whole box each, also after the
    // boss's glow, which pulses the body node, has run over the box's list for 30 frames.
    KZS_OBJECT* body = BogyModelNode(1);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(door->data1, nullptr);
    auto* doorShape = static_cast<KZS_OBJECT*>(GetDataExport("object_bossbogy_door_upright"));
    ASSERT_NE(doorShape, nullptr);
    void* const bodyModel = body->model;
    body->model = doorShape->model;
    ASSERT_NE(BogyGlowTask, nullptr);
    for (int f = 0; f < 30; f++)
        BogyGlowTask->exec(BogyGlowTask);
    for (const u16 faded : {(u16)0, (u16)BOGY_FADED}) {
        d->status = (u16)((d->status & ~BOGY_FADED) | faded);
        EXPECT_EQ(drawsOf([&] { BossBogyDisplay(boss); }), (Counts{{kBox, 1}})) << faded;
    }
    d->status &= (u16)~BOGY_FADED;
    body->model = bodyModel;
    w->moveMode = mode;

    // The fire: a bowl in the hand, a wall ring, a spark and a breath pillar each draw one sprite
    // of the effects' list (a list of eight blank names stands in for the arena's archive).
    KZS_TEXTURE_NAME names[8] = {};
    const KZS_TEXTURE_LIST keptList = BogyEffectTex;
    BogyEffectTex = {names, 8};
    const KZS_VECTOR far = {200.0f, 60.0f, -190.0f};
    Task* bowl = FireBowlCreate(boss, &BogyHandPointA);
    Task* wall = FireWallCreate(nullptr, &far, 1, 1.0f);
    Task* pillar = FireBreathBCreate(&far, 0);
    ASSERT_TRUE(bowl && wall && pillar);
    Task* spark = FireSparkCreate(bowl, &far);
    ASSERT_NE(spark, nullptr);
    const struct {
        const char* what;
        Task* task;
    } fires[] = {{"bowl", bowl}, {"wall", wall}, {"spark", spark}, {"pillar", pillar}};
    for (const auto& f : fires) {
        ASSERT_NE(f.task->disp, nullptr) << f.what;
        EXPECT_EQ(drawsOf([&] { f.task->disp(f.task); }), (Counts{{4, 1}})) << f.what;
    }
    BogyEffectTex = keptList;
}

// The minion flees to the boss only when player 1 is within the angle gap of the boss's health
// around the arena centre and not nearer to the boss; without a minion the check says -1.
TEST_F(BigBogyScenario, TheMinionFleesWithinTheGapOfTheHealthWhenThePlayerIsNotNearerTheBoss) {
    Play();
    Task* boss = BogyTask;
    ASSERT_NE(boss, nullptr);
    Task* carrier = BogyWorkOf(boss)->carrier;
    ASSERT_NE(carrier, nullptr);
    Task* minion = BogyMinion(carrier);
    ASSERT_NE(minion, nullptr);
    // A point 150 from the arena centre (200, y, 0) at a bearing.
    auto at = [](s32 bearing) {
        return KZS_VECTOR{200.0f + 150.0f * kzSin(bearing), -40.0f, 150.0f * kzCos(bearing)};
    };
    const struct {
        s32 health, player, boss, flees;
    } cases[] = {
        {4, 13000, -0x1000, 1}, {4, 13100, -0x1000, 0}, {3, 15600, -0x1000, 1}, {3, 15700, -0x1000, 0},
        {2, 20500, -0x1000, 1}, {2, 20650, -0x1000, 0}, {1, 26000, -0x1000, 1}, {1, 26200, -0x1000, 0},
        {1, 20000, 0x6000, 0}, // within the gap but nearer to the boss
    };
    for (const auto& c : cases) {
        carrier->data1->action = 0;
        carrier->data1->status = 0;
        BossWorkOf(boss)->health = (f32)c.health;
        minion->data1->pos = at(0);
        boss->data1->pos = at(c.boss);
        PlayerData1Tbl[0]->pos = at(c.player);
        EXPECT_EQ(BogyMinionPlayerCheck(carrier), c.flees) << c.health << " " << c.player;
        EXPECT_EQ(carrier->data1->action, c.flees ? 1 : 0) << c.health << " " << c.player;
        EXPECT_EQ((carrier->data1->status & 0x100) != 0, c.flees == 1);
    }
    Task* bare = TaskSpawnChild(TASK_DATA1, NullRoutine, boss);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(BogyMinionPlayerCheck(bare), -1);
    TaskRelease(bare);
}

// A new minion starts at the goal height its carrier had (waiting, following or fleeing when the
// last one was lost); a carrier that was not waiting then follows from the resting height -35.
TEST_F(BigBogyScenario, ANewMinionStartsAtItsCarriersGoalHeightThenFollows) {
    Play();
    Task* carrier = BogyWorkOf(BogyTask)->carrier;
    ASSERT_NE(carrier, nullptr);
    f32* goal = reinterpret_cast<f32*>(&MoveWorkOf(carrier)->owner76[0]);
    const struct {
        u8 action;
        f32 goal, goalAfter;
        u8 actionAfter;
    } cases[] = {{2, -38.0f, -38.0f, 2}, {0, -20.0f, -35.0f, 0}, {1, -36.0f, -35.0f, 0}};
    for (const auto& c : cases) {
        while (Task* old = BogyMinion(carrier))
            TaskRelease(old);
        carrier->data1->action = c.action;
        *goal = c.goal;
        Task* minion = BogyMinionSpawn(carrier);
        ASSERT_NE(minion, nullptr);
        EXPECT_FLOAT_EQ(minion->data1->pos.y, c.goal) << (int)c.action;
        EXPECT_FLOAT_EQ(*goal, c.goalAfter) << (int)c.action;
        EXPECT_EQ(carrier->data1->action, c.actionAfter) << (int)c.action;
    }
}

// The follow camera (a USER level above the top) puts the eye where it was given and looks 5
// above the point it follows, wherever that point moves. Its adjust is given to the level it
// rises from, so that level keeps it once the follow camera is released.
TEST_F(BigBogyScenario, TheFollowCameraLooksFiveAboveItsPoint) {
    Play();
    static KZS_VECTOR point = {150.0f, -30.0f, 40.0f};
    const KZS_VECTOR eye = {100.0f, -20.0f, 90.0f};
    const s32 below = CameraGetLevel(0);
    CameraSetAdjust(0, below, 0);
    BogyCameraFollow(&point, &eye, 4);
    EXPECT_EQ(TopMode(), CAMERA_USER);
    EXPECT_EQ(CameraGetLevel(0), below + 1);
    CameraScreen& screen = CameraScreens[0];
    EXPECT_EQ(screen.adjusts[below].id, 4);
    EXPECT_EQ(screen.adjusts[below + 1].id, 4);
    CameraSlot& slot = screen.modes[CameraGetLevel(0)];
    ASSERT_NE(slot.routine, nullptr);
    for (const f32 x : {150.0f, 170.0f}) {
        point.x = x;
        CameraWork = {};
        slot.routine(&screen, &slot);
        EXPECT_EQ(CameraWork.pos.x, 100.0f);
        EXPECT_EQ(CameraWork.pos.z, 90.0f);
        EXPECT_EQ(CameraWork.target.x, x);
        EXPECT_EQ(CameraWork.target.y, -25.0f);
        EXPECT_EQ(CameraWork.target.z, 40.0f);
    }
    BogyCameraRelease(0);
}
// A tail model's vertex list is read only within its image: a list whose end word or whose chunk
// lies past the image's end gets no tail task and the model keeps its own list; a whole list is
// copied, drawn in the copy, and given back.
void TailBossExec(Task*) {}

TEST(BigBogyTail, TheVertexListIsReadOnlyWithinItsImage) {
    u32 bits1 = 0;
    const f32 one = 1.0f;
    std::memcpy(&bits1, &one, 4);
    ASSERT_EQ(kzInitMatrixStack(), 1);
    struct Case {
        const char* what;
        u32 sizeWords; // the chunk's size word
        u32 imageWords; // words registered as the file image
        bool made;
    } const cases[] = {{"whole list", 13, 15, true},
                       {"end word past the image", 13, 14, false},
                       {"chunk past the image", 40, 15, false}};
    for (const Case& c : cases) {
        // Two vertices of type 0x29 (position, normal), the end word, and memory after it that
        // holds an end word too.
        std::vector<u32> words = {0x29u | (c.sizeWords << 16), 2u << 16};
        for (int v = 0; v < 2; v++) words.insert(words.end(), {bits1, bits1, bits1, 0, bits1, 0});
        words.push_back(0xFFu);
        words.resize(64, 0xFFu);
        ASSERT_EQ(ConvertImageRegister(words.data(), c.imageWords * 4), 1);
        KZS_CHUNK_MODEL model = {words.data(), nullptr, {0.0f, 0.0f, 0.0f}, 0.0f};
        KZS_OBJECT node{};
        node.model = &model;
        node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
        Task* boss = TaskSpawn(TASK_DATA1, 2, TailBossExec, "TailBoss");
        ASSERT_NE(boss, nullptr);
        Task* tail = BogyTailCreate(boss, &node, &node);
        EXPECT_EQ(tail != nullptr, c.made) << c.what;
        if (tail) {
            EXPECT_NE(model.vertexChunks, words.data()) << c.what;
            BogyTailWave(tail);
            BogyTailFree(tail);
        }
        EXPECT_EQ(model.vertexChunks, words.data()) << c.what;
        TaskReleaseAll();
        ConvertRegionRelease(words.data());
    }
}

// Two tail nodes that share one model: the model waves with the first tail only, and whichever
// tail goes first, the model ends with its own list again (not a freed copy).
TEST(BigBogyTail, TwoTailsOnOneModelLeaveItItsOwnList) {
    u32 bits1 = 0;
    const f32 one = 1.0f;
    std::memcpy(&bits1, &one, 4);
    ASSERT_EQ(kzInitMatrixStack(), 1);
    for (const bool firstGoesFirst : {true, false}) {
        std::vector<u32> words = {0x29u | (13u << 16), 2u << 16};
        for (int v = 0; v < 2; v++) words.insert(words.end(), {bits1, bits1, bits1, 0, bits1, 0});
        words.push_back(0xFFu);
        ASSERT_EQ(ConvertImageRegister(words.data(), (u32)words.size() * 4), 1);
        KZS_CHUNK_MODEL model = {words.data(), nullptr, {0.0f, 0.0f, 0.0f}, 0.0f};
        KZS_OBJECT root{}, a{}, b{};
        for (KZS_OBJECT* n : {&root, &a, &b}) n->scale[0] = n->scale[1] = n->scale[2] = 1.0f;
        root.child = &a;
        a.sibling = &b;
        a.model = b.model = &model;
        Task* boss = TaskSpawn(TASK_DATA1, 2, TailBossExec, "TailBoss");
        ASSERT_NE(boss, nullptr);
        Task* ta = BogyTailCreate(boss, &root, &a);
        Task* tb = BogyTailCreate(boss, &root, &b);
        ASSERT_NE(ta, nullptr);
        EXPECT_EQ(tb, nullptr);
        Task* order[2] = {firstGoesFirst ? ta : tb, firstGoesFirst ? tb : ta};
        for (Task* t : order)
            if (t) BogyTailFree(t);
        EXPECT_EQ(model.vertexChunks, words.data()) << firstGoesFirst;
        TaskReleaseAll();
        ConvertRegionRelease(words.data());
    }
}

// A tail vertex far out along the tail (past what an integer holds) joins the wave with the
// widest amplitude, so it keeps its place, and its phase is found without an undefined cast.
TEST(BigBogyTail, AVertexFarOutKeepsItsPlace) {
    ASSERT_EQ(kzInitMatrixStack(), 1);
    const f32 pos[3] = {3.0e9f, 0.0f, 0.0f}, normal[3] = {0.0f, 1.0f, 0.0f};
    std::vector<u32> words = {0x29u | (7u << 16), 1u << 16, 0, 0, 0, 0, 0, 0, 0xFFu};
    std::memcpy(&words[2], pos, sizeof pos);
    std::memcpy(&words[5], normal, sizeof normal);
    ASSERT_EQ(ConvertImageRegister(words.data(), (u32)words.size() * 4), 1);
    KZS_CHUNK_MODEL model = {words.data(), nullptr, {0.0f, 0.0f, 0.0f}, 0.0f};
    KZS_OBJECT node{};
    node.model = &model;
    node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
    Task* boss = TaskSpawn(TASK_DATA1, 2, TailBossExec, "TailBoss");
    ASSERT_NE(boss, nullptr);
    Task* tail = BogyTailCreate(boss, &node, &node);
    ASSERT_NE(tail, nullptr);
    for (int f = 0; f < 3; f++) BogyTailWave(tail);
    const f32* drawn = reinterpret_cast<const f32*>(static_cast<const u32*>(model.vertexChunks) + 2);
    EXPECT_EQ(drawn[0], 3.0e9f);
    EXPECT_EQ(drawn[2], 0.0f);
    BogyTailFree(tail);
    EXPECT_EQ(model.vertexChunks, words.data());
    TaskReleaseAll();
    ConvertRegionRelease(words.data());
}

} // namespace

// The doors' sound volume, base - slope x h / 200 truncated, stays within the volume byte: a
// camera far below the door gives the loudest volume, not a wrapped quiet one.
TEST(BigBogyDoor, TheSoundVolumeIsHeldWithinTheByte) {
    struct Case {
        f32 base, slope, height;
        s8 volume;
    } cases[] = {{125.0f, 25.0f, 0.0f, 125},    {125.0f, 25.0f, 200.0f, 100},  {120.0f, 45.0f, 100.0f, 97},
                 {120.0f, 45.0f, -20.0f, 124},  {125.0f, 25.0f, -200.0f, 127}, {120.0f, 45.0f, -400.0f, 127},
                 {120.0f, 45.0f, 1000.0f, -105}, {120.0f, 45.0f, 4000.0f, -128}, {125.0f, 25.0f, 1e30f, -128}};
    for (const Case& c : cases) EXPECT_EQ(bogy::DoorVolume(c.base, c.slope, c.height), c.volume) << c.height;
}
