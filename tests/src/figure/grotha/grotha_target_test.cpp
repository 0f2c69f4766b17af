// The hunter's punch turns toward the nearest enemy the collision pass lists near it, in the real
// frame loop: an enemy keeping a motion record is turned to, 1024 a step; a target whose owner
// keeps none leaves the turn to the stick, so a hunter punching without the stick keeps facing
// where it stood.
#include "tests/src/figure/grotha/grotha_fixture.h"

namespace {

class GrothaTarget : public Grotha {};

// A target of collision kind 3 (it enters the players' near lists) that enlists every step.
void TargetExec(Task* task) {
    ColliEnlist(task);
}

TEST_F(GrothaTarget, APunchTurnsToAnEnemyWithARecordOnly) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    const struct {
        u8 records;
        s32 heading; // after five steps of the punch (the press and four more)
    } cases[] = {{TASK_WORK64, 5 * 1024}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        ASSERT_GE(Until(90, [&] { return d->action == 0; }), 0);
        Task* target = TaskSpawn(TASK_DATA1 | c.records, 2, TargetExec, "target");
        ASSERT_NE(target, nullptr);
        ColliShape shape{};
        shape.a = 3.0f;
        ASSERT_EQ(ColliAttach(target, &shape, 1, 3), 1);
        // 20 ahead and 20 to the side of the hunter: heading 0x2000.
        target->data1->pos = {d->pos.x + 20.0f, d->pos.y, d->pos.z + 20.0f};
        d->ang[1] = 0;
        PlayerMove(PlayerWork64Tbl[0])->target[1] = 0;
        Frame(); // the collision pass lists the target
        ASSERT_EQ(NearTargets[0][0].data1, target->data1);
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        ASSERT_EQ(d->action, GRACT_PUNCH1);
        for (int i = 0; i < 4; i++)
            Frame();
        EXPECT_EQ((s32)(s16)d->ang[1], c.heading);
        TaskRelease(target);
    }
}

} // namespace
