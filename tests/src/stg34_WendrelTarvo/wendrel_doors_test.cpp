// The Wendrel stages' doors through the program's own path: stage 36's module with the breakable
// goal door hit by an attack object in the stage frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/Kzutil/kzmodel.h"
#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/stg34_WendrelTarvo/o_cc_balkandoor.h"
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"
#include "src/stg34_WendrelTarvo/o_cc_clearswitch.h"
#include "src/stg34_WendrelTarvo/o_cc_goaldoor.h"
#include "src/stg36_WendrelPibbo/stg36.h"
#include "src/stg37_WendrelVireen/stg37.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"

namespace {

// How many of a burst's fragments are alive (its user word).
s32 DebrisAlive(const Task* task) {
    return task ? (s32)task->userWord : 0;
}

class WendrelDoors : public ObjectStage {};

void AttackExec(Task* task) {
    ColliEnlist(task);
}

// An attack object (common kind 6): a sphere of radius 5 at the point, enlisted while it lives.
Task* Attack(KZS_VECTOR at) {
    static const ColliShape sphere = {0, COLLI_FORM_SPHERE, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, {0, 0, 0}};
    Task* t = TaskSpawn(TASK_DATA1, 2, AttackExec, "TestAttack");
    t->data1->kind = BREAKDOOR_ATTACK_KIND;
    t->data1->pos = at;
    if (ColliAttach(t, &sphere, 1, 1)) ColliCalcRadius(t);
    return t;
}

int LiveParticles() {
    int n = 0;
    for (const ParticleKind* k = ParticleActiveKinds; k; k = k->nextActive)
        for (const Particle* p = k->first; p; p = p->next) n++;
    return n;
}

std::vector<Task*> Bursts(Task* door) {
    std::vector<Task*> out;
    for (Task* c : TaskRingLive(door->child))
        if (c->exec == DebrisExec) out.push_back(c);
    return out;
}

// A door culled in the frame after a step asked for its next state comes back in that state.
TEST_F(WendrelDoors, AGoalDoorCulledRightAfterAStepKeepsIt) {
    playStage = 36;
    const u16 type = StageFixtureObjectType(&Stage36Objects, "GOALDOOR");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {0, 0, 0}, {0.0f, kObjectGround, 120.0f}, {0, 0, 0}}});
    Task* door = Placed(0);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->setStatus, nullptr);
    SetStatus* status = door->setStatus;
    door->data1->index = 1; // what the fourth hit asks for
    TaskRelease(door);      // culled before its next frame
    EXPECT_EQ(status->userByte, 1);
}

// Twelve hits in three steps of four (a touch held on counts once every 16 frames), the state in
// the SET status, rubble after each step, and the stage cleared 120 frames after the last.
TEST_F(WendrelDoors, GoalDoorBreaksInThreeStepsAndClearsTheStage) {
    playStage = 36;
    const u16 type = StageFixtureObjectType(&Stage36Objects, "GOALDOOR");
    ASSERT_NE(type, 0xFFFF);
    ASSERT_NE(StageFixtureObjectType(&Stage36Objects, "MUJINGUN"), 0xFFFF);
    Start({{type, {0, 0, 0}, {0.0f, kObjectGround, 120.0f}, {0, 0, 0}}});
    Task* door = Placed(0);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->exec, BreakDoorExec);
    ASSERT_NE(door->data1->colli, nullptr);
    EXPECT_EQ(door->data1->action, 0);
    Frame();

    Task* attack = Attack({0.0f, kObjectGround + 25.0f, 125.0f});
    ASSERT_GE(Until(3, [&] { return door->data1->timer == 1; }), 0);
    EXPECT_EQ(BreakDoorCounter(door), BREAKDOOR_COOLDOWN);
    for (int f = 0; f < 15; f++) Frame();
    EXPECT_EQ(door->data1->timer, 1); // still cooling down
    Frame();
    EXPECT_EQ(door->data1->timer, 2);

    for (s32 step = 1; step <= 3; step++) {
        ASSERT_GE(Until(80, [&] { return door->data1->action == step; }), 0) << step;
        EXPECT_EQ(door->setStatus->userByte, step);
        EXPECT_EQ(door->data1->timer, 0);
        const std::vector<Task*> bursts = Bursts(door);
        ASSERT_GE(bursts.size(), 2u) << step;
        for (Task* b : bursts) EXPECT_LE(DebrisAlive(b), DEBRIS_MAX);
    }
    TaskRelease(attack);
    EXPECT_EQ(StageCleared, 0);
    const int frames = Until(200, [] { return StageCleared != 0; });
    EXPECT_NEAR(frames, BREAKDOOR_CLEAR_FRAMES, 2);
    EXPECT_EQ(door->setStatus->userByte, BREAKDOOR_BROKEN);
}

// The door's fall in the stage: the collapse burst of the body's tree (the data module's has no
// parts: it frees itself at its first step) and two rubble bursts of ten fragments, each throwing
// a dust particle (every draw below one half), fly from the door and retire after 60 frames.
TEST_F(WendrelDoors, ACollapsingDoorThrowsItsDebrisAndTheirDust) {
    playStage = 36;
    Start({{StageFixtureObjectType(&Stage36Objects, "GOALDOOR"), {0, 0, 0}, {0.0f, kObjectGround, 120.0f}, {0, 0, 0}}});
    Task* door = Placed(0);
    ASSERT_NE(door, nullptr);
    const int before = LiveParticles();
    {
        ScriptedRandom low({8192}); // every draw 0.25
        BreakDoorFall(door);
    }
    EXPECT_GE(LiveParticles() - before, 2 * DEBRIS_RUBBLE);
    std::vector<Task*> bursts = Bursts(door);
    ASSERT_EQ(bursts.size(), 3u);
    int fragments = 0;
    const DebrisFragment* piece = nullptr;
    for (Task* b : bursts) {
        fragments += DebrisAlive(b);
        if (DebrisAlive(b)) piece = DebrisFragments(b);
    }
    EXPECT_EQ(fragments, 2 * DEBRIS_RUBBLE);
    ASSERT_NE(piece, nullptr);
    EXPECT_NE(piece->model, nullptr);
    const KZS_VECTOR start = piece->pos;
    Frame();
    EXPECT_EQ(Bursts(door).size(), 2u);
    for (Task* b : Bursts(door)) EXPECT_EQ(DebrisAlive(b), DEBRIS_RUBBLE);
    EXPECT_NE(piece->pos.x + piece->pos.y + piece->pos.z, start.x + start.y + start.z);
    ASSERT_GE(Until(DEBRIS_LIFE + 2, [&] { return Bursts(door).empty(); }), DEBRIS_LIFE - 3);
}

// Panels of a damaged tree: a node far beyond any angle or at no place (not a number) flies
// straight back from the door, without a fan.
TEST_F(WendrelDoors, PanelsOfADamagedTreeFlyStraightBack) {
    playStage = 36;
    Start({{StageFixtureObjectType(&Stage36Objects, "GOALDOOR"), {0, 0, 0}, {0.0f, kObjectGround, 120.0f}, {0, 0, 0}}});
    Task* door = Placed(0);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->data1->ang[1], 0);
    KZS_OBJECT root{}, far{}, lost{};
    root.child = &far;
    far.sibling = &lost;
    far.pos[0] = 1.0e9f;
    lost.pos[0] = NAN;
    ScriptedRandom quarter({8192}); // every draw 0.25
    Task* burst = DebrisBurstPanels(door, &root, nullptr);
    ASSERT_NE(burst, nullptr);
    ASSERT_EQ(DebrisAlive(burst), 2);
    const DebrisFragment* f = DebrisFragments(burst);
    for (s32 i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        // Half a turn from the door's yaw 0: -0.75 x (0.8 + 0.4 x 0.25) along z, reversed.
        EXPECT_NEAR(f[i].velocity.x, 0.0f, 1e-4f);
        EXPECT_NEAR(f[i].velocity.y, 0.0f, 1e-4f);
        EXPECT_NEAR(f[i].velocity.z, 0.675f, 1e-4f);
    }
}

// The clear switch takes only player 1 standing on it, sinks 3 in five frames and stays down; the
// goal door then pins player 1 15 above it with the pad off and clears the stage after its
// 120-frame wait, its motion and 120 more frames.
TEST_F(WendrelDoors, ClearSwitchOpensTheGoalDoorAndClearsTheStage) {
    playStage = 37;
    const u16 sw = StageFixtureObjectType(&Stage37Objects, "CLEAR SW");
    const u16 door = StageFixtureObjectType(&Stage37Objects, "GOAL DOOR");
    ASSERT_NE(sw, 0xFFFF);
    ASSERT_NE(door, 0xFFFF);
    Start({{sw, {0, 0, 0}, {0.0f, kObjectGround, 80.0f}, {0, 0, 0}}, {door, {0, 0, 0}, {0.0f, kObjectGround, 300.0f}, {0, 0, 0}}},
          true);
    Task* s = Placed(0);
    Task* d = Placed(1);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ClearSwitchTask, s);
    EXPECT_EQ(s->data1->kind, CLEARSW_KIND);

    // Player 2 on it: nothing.
    for (int f = 0; f < 10; f++) {
        Put(1, {0.0f, kObjectGround + 5.0f, 80.0f});
        Frame();
    }
    EXPECT_EQ(ClearSwitchState(s), CLEARSW_WAITING);
    Put(1, {-300.0f, kObjectGround, 0.0f});

    int frames = -1;
    for (int f = 0; f < 20 && frames < 0; f++) {
        Put(0, {0.0f, kObjectGround + 5.0f, 80.0f});
        Frame();
        if (ClearSwitchState(s) == CLEARSW_SINKING) frames = f;
    }
    ASSERT_GE(frames, 0);
    const struct {
        s32 state;
        f32 depth;
    } sink[] = {{CLEARSW_SINKING, -0.6f}, {CLEARSW_SINKING, -1.2f}, {CLEARSW_SINKING, -1.8f},
                {CLEARSW_SINKING, -2.4f}, {CLEARSW_SINKING, -3.0f}, {CLEARSW_PRESSED, -3.0f}};
    EXPECT_NEAR(ClearSwitchDepth(s), -0.6f, 1e-5f);
    for (size_t i = 1; i < sizeof(sink) / sizeof(sink[0]); i++) {
        Frame();
        EXPECT_EQ(ClearSwitchState(s), sink[i].state) << i;
        EXPECT_NEAR(ClearSwitchDepth(s), sink[i].depth, 1e-5f) << i;
    }
    // The door: pad off, player 1 pinned above the switch.
    ASSERT_GE(Until(3, [&] { return SwitchGoalDoorWork(d)->state == GOALDOOR_OPENING; }), 0);
    EXPECT_EQ(PlayerPadOn[0], 0);
    Frame();
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, kObjectGround + (f32)GOALDOOR_PIN_HEIGHT, 0.5f);
    Frame();
    EXPECT_EQ(ClearSwitchState(s), CLEARSW_PRESSED); // never returns
    const int total = Until(GOALDOOR_WAIT_FRAMES * 2 + SwitchGoalDoorMotionFrames() + 10, [] { return StageCleared != 0; });
    EXPECT_NEAR(total, GOALDOOR_WAIT_FRAMES * 2 + SwitchGoalDoorMotionFrames() - 4, 4);
}

} // namespace
