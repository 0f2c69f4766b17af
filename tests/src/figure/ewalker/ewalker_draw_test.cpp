// Walker drawing through drawn frames of play: the launch point taken at the launcher part's
// muzzle, and the lock numbers beside the marks the sight placed.
#include <gtest/gtest.h>

#include "tests/src/figure/ewalker/walker_fixture.h"

namespace {

using walker_test::Walker;

// The launcher part is drawn from its mount (3 behind the eye's x, 22 up) pushed 3 back (2.7 with
// the laser-blast part); the launch point is its muzzle node: 5 (8 with the blast part) forward.
TEST_F(Walker, LaunchPointAtTheLauncherPartsMuzzle) {
    Play();
    struct Case {
        u32 upgrades;
        f32 ahead; // along the facing from the position
    };
    for (const Case c : {Case{0, -1.0f}, Case{0x400000, 2.3f}}) {
        ww->head.upgrades = c.upgrades;
        Frame();
        const KZS_VECTOR p = ww->head.nodePos[WALKER_LAUNCHER];
        EXPECT_NEAR(p.y, d->pos.y + 22.0f, 0.01f) << c.upgrades;
        const f32 dx = p.x - d->pos.x, dz = p.z - d->pos.z;
        EXPECT_NEAR(dx * kzCos(d->ang[1]) + dz * kzSin(d->ang[1]), c.ahead, 0.01f) << c.upgrades;
    }
}

// Lock numbers of the marks the sight placed: counting marks only, in chain order; a target whose
// first shape is marked 0x800000 gets no number and does not move the later ones.
TEST_F(Walker, LockNumbersCountOnlyCountingMarks) {
    Play();
    Task* enemies[4];
    Enemies(enemies);
    enemies[1]->data1->colli->shapes[0].attr |= 0x800000;
    Sight(26); // four marks
    ASSERT_EQ(ww->lockCount, 4);
    std::vector<s32> numbers;
    std::vector<Task*> targets;
    for (Task* t = ww->markChain; t && numbers.size() < 8; t = SlotAs<WalkerMark*>(t->work16)->next) {
        numbers.push_back(WalkerLockNumber(t));
        targets.push_back(SlotAs<WalkerMark*>(t->work16)->target);
    }
    EXPECT_EQ(targets, (std::vector<Task*>{enemies[0], enemies[1], enemies[2], enemies[3]}));
    EXPECT_EQ(numbers, (std::vector<s32>{1, 0, 2, 3}));
    EXPECT_EQ(WalkerLockNumber(nullptr), 0);
}

} // namespace
