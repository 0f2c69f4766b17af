// The Wendrel stages' doors through the program's own path: stage 36 (still on the stand-in list)
// with the breakable goal door hit by an attack object in the stage frame loop.
#include <gtest/gtest.h>

#include <vector>

#include "src/c_colli.h"
#include "src/main_gc.h"
#include "src/set.h"
#include "src/stage_play.h"
#include "src/stg34_WendrelTarvo/o_cc_balkandoor.h"
#include "src/stg34_WendrelTarvo/o_cc_breakdoor.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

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

std::vector<Task*> Bursts(Task* door) {
    std::vector<Task*> out;
    for (Task* c : TaskRingLive(door->child))
        if (c->exec == DebrisExec) out.push_back(c);
    return out;
}

// Twelve hits in three steps of four (a touch held on counts once every 16 frames), the state in
// the SET status, rubble after each step, and the stage cleared 120 frames after the last.
TEST_F(WendrelDoors, GoalDoorBreaksInThreeStepsAndClearsTheStage) {
    playStage = 36;
    const u16 type = StageFixtureObjectType("GOALDOOR");
    ASSERT_NE(type, 0xFFFF);
    ASSERT_NE(StageFixtureObjectType("MUJINGUN"), 0xFFFF);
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

} // namespace
