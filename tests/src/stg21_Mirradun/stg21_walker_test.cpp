// Stage 21 played by the villain's walker (the stage's own character): the walker locks onto a
// dynamite stick with its laser sight and fires; the blast on arrival touches the stick, which
// blows up for 100 points and retires 20 frames later, and the pillar of its group bursts the
// next frame and falls through its 160 frames.
#include <gtest/gtest.h>

#include <cmath>

#include "src/OBJECT/o_dynamite.h"
#include "src/set.h"
#include "src/stg21_Mirradun/o_so_pillar.h"
#include "src/stg21_Mirradun/stg21.h"
#include "tests/src/figure/ewalker/walker_fixture.h"

namespace {

Task* Placed(u16 type) {
    for (s32 i = 0; i < SetStatusCount; i++)
        if (SetStatusTbl[i].entry && (SetStatusTbl[i].entry->id & 0x7FFF) == type) return SetStatusTask(i);
    return nullptr;
}

class Stage21Walker : public walker_test::Walker {
  protected:
    void Prepare() override {
        Walker::Prepare();
        stage.stage = 21;
        stage.objectList = &Stage21Objects;
        // The fixture's floor is at -20; the stick 60 ahead, its pillar beyond.
        stage.setObjects = {{0, {1, 0, 0}, {0.0f, -20.0f, 60.0f}, {0, 0, 0}, "DYNAMITE"},
                            {0, {0, 0, 1}, {0.0f, -20.0f, 140.0f}, {0, 0, 0}, "PILLAR"}};
    }
};

// Locks onto the stick placed 120 ahead of the walker's eye and fires, with the given upgrades.
class Stage21WalkerShot : public Stage21Walker {
  protected:
    Task* FireAtTheStick(u32 upgrades) {
        if (!StartAndPlay(21, PLBASE_VILLAIN_WALKER)) return nullptr;
        d = PlayerData1Tbl[0];
        ww = WalkerWorkOf(0);
        if (!d || !ww) return nullptr;
        if (Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }) < 0) return nullptr;
        Task* stick = Placed(stg21::TYPE_DYNAMITE);
        if (!stick) return nullptr;
        const KZS_VECTOR eye = ww->head.nodePos[WALKER_EYE];
        const KZS_VECTOR sight = ww->head.walkerVec[WALKER_SIGHT];
        const f32 len = std::sqrt(sight.x * sight.x + sight.z * sight.z);
        if (!(len > 0.0f)) return nullptr;
        stick->data1->pos = {eye.x + 120.0f * sight.x / len, eye.y, eye.z + 120.0f * sight.z / len};
        ww->head.upgrades = upgrades;
        Frame();
        Sight(2);
        Hold(plat::PAD_SLOT_B, false);
        return stick;
    }
};

// Without the blast upgrade the laser only hits: the hit names the walker's player, and that
// alone fires the stick.
TEST_F(Stage21WalkerShot, APlainLaserHitFiresTheStick) {
    const s32 score = Score;
    ASSERT_NE(FireAtTheStick(0), nullptr);
    EXPECT_GE(ww->lockCount, 1);
    ASSERT_GE(Until(120, [&] { return DynamiteCountGroup(1) == 0; }), 0);
    EXPECT_GE(Score, score + 100);
}

TEST_F(Stage21Walker, TheWalkerLocksOntoTheStickAndItsPillarFalls) {
    ASSERT_TRUE(StartAndPlay(21, PLBASE_VILLAIN_WALKER));
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(ww, nullptr);
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Task* stick = Placed(stg21::TYPE_DYNAMITE);
    Task* pillar = Placed(stg21::TYPE_PILLAR);
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(pillar, nullptr);
    // The stick 120 ahead of the walker's eye along its sight; the laser becomes a blast on
    // arrival (the upgrade), an explosive shot that touches the stick.
    const KZS_VECTOR eye = ww->head.nodePos[WALKER_EYE];
    const KZS_VECTOR sight = ww->head.walkerVec[WALKER_SIGHT];
    const f32 len = std::sqrt(sight.x * sight.x + sight.z * sight.z);
    ASSERT_GT(len, 0.0f);
    stick->data1->pos = {eye.x + 120.0f * sight.x / len, eye.y, eye.z + 120.0f * sight.z / len};
    ww->head.upgrades = 0x400000;
    Frame();
    const s32 score = Score;
    Sight(2);
    EXPECT_GE(ww->lockCount, 1);
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(120, [&] { return DynamiteCountGroup(1) == 0; }), 0);
    EXPECT_GE(Score, score + 100);
    const Task* blown = stick;
    Frame();
    EXPECT_TRUE(pillar->setStatus->flags & PILLAR_FALLEN_FLAG);
    EXPECT_EQ(pillar->data1->action, PILLAR_FALLING);
    ASSERT_GE(Until(25, [&] { return Placed(stg21::TYPE_DYNAMITE) == nullptr; }), 0);
    (void)blown;
    ASSERT_GE(Until(170, [&] { return pillar->data1->action == PILLAR_FALLEN; }), 0);
    EXPECT_EQ(Stg21PillarLand(pillar)->model, Stg21PillarTemplate(true)->model);
}

} // namespace
