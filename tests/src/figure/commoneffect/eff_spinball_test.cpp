// Hero-type spin balls and fire sparks: the balls shrink in single precision to their end step,
// the three-frame ball ends at its fourth exec, a spark lives from its random start to 14.
#include <gtest/gtest.h>

#include "src/figure/commoneffect/commoneffect.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/support/scripted_random.h"
#include "tests/support/test_figure.h"

namespace {

class SpinBall : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
    }
    static int ExecsToEnd(Task* t) {
        int n = 0;
        while (t->exec != TaskRelease && n < 100) {
            t->exec(t);
            n++;
        }
        return n;
    }
};

TEST_F(SpinBall, BallsEndAtTheirStepInSinglePrecision) {
    struct Case {
        char ball;
        TaskRoutine step;
        f32 size;
        int execs;
    } cases[] = {{'A', SpinBallShrink02, 1.4f, 7},
                 {'C', SpinBallShrink01, 1.2f, 12},
                 {'D', SpinBallShrink03, 3.0f, 11},
                 {'C', SpinBallThreeFrames, 1.2f, 4}};
    for (const Case& c : cases) {
        Task* t = EffectTaskCreate(c.step);
        ASSERT_NE(t, nullptr);
        EffWork(t)->pl = 0;
        if (c.ball == 'A') SpinBallA(t);
        if (c.ball == 'C') SpinBallC(t);
        if (c.ball == 'D') SpinBallD(t, 0);
        EXPECT_EQ(EffWork(t)->size, c.size);
        const KZS_TEXTURE_NAME* e = EffWork(t)->texOne.entries;
        EXPECT_TRUE(e == &EffTexListTarvo.entries[0] || e == &EffTexListTarvo.entries[1]);
        EXPECT_EQ(EffWork(t)->texOne.count, 1u);
        EXPECT_NE(t->disp2, nullptr);
        EXPECT_EQ(ExecsToEnd(t), c.execs) << c.ball << " " << c.size;
        EXPECT_EQ(t->disp2, nullptr);
    }
    // Ball D's tenth step leaves a size just above 0.
    f32 s = 3.0f;
    for (int i = 0; i < 10; i++)
        s -= 0.3f;
    EXPECT_GT(s, 0.0f);

    SpinBallB(0);
    EXPECT_NE(TaskLevelHeads[3], nullptr);
    TaskReleaseStageLevels();
    SpinBallB(3); // nobody: no ball
    SpinBallB(-1);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(SpinBall, ASparkLivesFromItsRandomStartToFourteen) {
    {
        ScriptedRandom rnd({3 * 8192 + 100});
        FireSparkSpawn(0);
    }
    Task* t = TaskLevelHeads[3];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(EffWork(t)->count, 3);
    EXPECT_EQ(t->disp2, FireSparkDisplay);
    EXPECT_EQ(ExecsToEnd(t), 11);
    TaskRelease(t);
    FireSparkSpawn(9);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

} // namespace
