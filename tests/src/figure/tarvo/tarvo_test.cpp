// The hero-type module: the direct start makes the hero through the stage start with its record,
// motion table and shapes; it stands, jumps and lands in the real frame loop; the variants made
// by the two-player flags and the demo; no player after a failed allocation; spot checks of the
// four action-motion tables.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/main_gc.h"
#include "src/menu/frontend.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/character_session.h"

namespace {

// The session tests start the stage and then read the hero back through the player tables for slot
// 0 and TarvoWorkOf(0). The first presses a real pad button and follows the jump frame by frame,
// while the next two make the hero again under other flags or under a failing allocator. Those two
// change the hero that StartAndPlay made, so the start must come first. The motion table test
// needs no stage and compares constant rows only.
class Tarvo : public CharacterSessionTest {
  protected:
    void Prepare() override { pads.input.SetPadConnected(0, true); }
};

TEST_F(Tarvo, StageStartMakesTheHeroThatStandsJumpsAndLands) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    Task* t = PlayerTaskTbl[0];
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "TarvoTheMarrick");
    EXPECT_EQ(t->dest, TarvoDestroy);
    TarvoWork* tw = TarvoWorkOf(0);
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(tw->head.charId, 0);
    EXPECT_EQ(tw->head.motion.entries, TarvoMotionTable);
    ASSERT_NE(t->data1->colli, nullptr);
    // The count is asserted before the shapes are read, because both s[0] and s[1] are indexed
    // below.
    ASSERT_EQ(t->data1->colli->shapeCount, 2);
    const ColliShape* s = t->data1->colli->shapes;
    EXPECT_EQ(s[0].form, COLLI_FORM_BODY);
    EXPECT_FLOAT_EQ(s[0].a, tw->head.phys.radius);
    EXPECT_EQ(s[1].attr, 0x430u);
    EXPECT_FLOAT_EQ(s[1].a, 7.0f);

    TaskData1* d = PlayerData1Tbl[0];
    // Settling on the ground must come first: the resting height and the jump both depend on it.
    // Until gives a negative result when the frames run out.
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0; }), 0);
    EXPECT_EQ(d->action, 0);
    // Both shapes sit at the body centre above the position.
    EXPECT_FLOAT_EQ(s[0].centre.y, d->pos.y + tw->head.phys.centerHeight);
    EXPECT_FLOAT_EQ(s[1].centre.x, d->pos.x);

    // The resting height is kept before the press, as the landing is measured against it.
    const f32 y0 = d->pos.y;
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true); // the jump button
    Frame();
    // The button is down for one frame only, so the rest of the jump runs without it.
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(d->action, 6);
    // One comparison checks three bits: 0x400 must be set and both ground bits clear.
    EXPECT_EQ(d->status & (PLST_GROUND | PLST_GROUND2 | 0x400), 0x400); // off the ground
    EXPECT_GT(tw->head.spd.y, 1.5f); // 1.66 less a frame of gravity and drag
    // The rise of 5 is awaited before the landing, so a hero that never left the floor cannot
    // pass.
    ASSERT_GE(Until(20, [&] { return d->pos.y > y0 + 5.0f; }), 0);
    ASSERT_GE(Until(200, [&] { return d->action == 0 || d->action == 1; }), 0);
    EXPECT_NEAR(d->pos.y, y0, 0.01f);
}

TEST_F(Tarvo, VariantsByTwoPlayerFlagsAndDemo) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    // The first four fields and create are the inputs; charId and the fields after costumeOut,
    // with costumeOut itself, are what the made hero must show.
    struct Case {
        u8 twoPlayer, alt, costume, demo;
        void (*create)(s32);
        s8 charId;
        s8 costumeOut;
        u32 upgrades;
        const PlayerMotionEntry* table;
    };
    // In two-player play alt picks the other character of the same create function, and the
    // costume shows only without alt: row 2 puts in costume 1 and gets 0, row 3 puts in 1 and gets
    // 1.
    const Case cases[] = {
        {1, 1, 0, 0, CreateTarvo, LIRRA_ID, 0, 0, LirraMotionTable},
        {1, 1, 1, 0, CreateDravik, METALTARVO_ID, 0, 0, MetalTarvoMotionTable},
        {1, 0, 1, 0, CreateTarvo, TARVO_ID, 1, 0x1, TarvoMotionTable},
        {1, 0, 0, 0, CreateDravik, DRAVIK_ID, 0, 0x10000, DravikMotionTable},
        {0, 1, 1, 1, CreateTarvo, TARVO_ID, 0, 0x1, TarvoMotionTable}, // flags only in 2P play
        {0, 0, 0, 1, CreateDravik, DRAVIK_ID, 0, 0x10000, DravikMotionTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "char " << (int)c.charId << " costume " << (int)c.costume);
        // Each pass writes all four globals, zeros too, so no row inherits from the one before;
        // row 5 relies on two-player mode going back to 0.
        TwoPlayerMode = c.twoPlayer;
        PlayerAltCharacter[0] = c.alt;
        PlayerAltCostume[0] = c.costume;
        DemoKind = c.demo;
        Remake(c.create);
        TarvoWork* tw = TarvoWorkOf(0);
        ASSERT_NE(tw, nullptr);
        EXPECT_EQ(tw->head.charId, c.charId);
        EXPECT_EQ(tw->head.costume, c.costumeOut);
        EXPECT_EQ(tw->head.upgrades, c.upgrades);
        EXPECT_EQ(tw->head.motion.entries, c.table);
        EXPECT_EQ(PlayerData1Tbl[0]->action, 0);
        // The previous head position must start at the hero's own position, not at a stale or zero
        // one.
        EXPECT_EQ(tw->headPrev.x, PlayerData1Tbl[0]->pos.x);
        EXPECT_EQ(tw->headPrev.y, PlayerData1Tbl[0]->pos.y);
    }
}

TEST_F(Tarvo, FailedAllocationLeavesNoPlayer) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    // The number is how many allocations succeed before one fails: 0 fails the task itself, 2
    // fails the second of its records, 4 fails the work record.
    for (int ok : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(ok);
        // This releases the hero of the start on the first pass and the one remade below on later
        // passes.
        TaskRelease(PlayerTaskTbl[0]);
        {
            MemoryProbe probe;
            probe.failAfter(ok); // the task, its three records, then the work record
            CreateTarvo(0);
            EXPECT_EQ(PlayerTaskTbl[0], nullptr);
            EXPECT_EQ(PlayerWorkTbl[0], nullptr);
        }
        // With the probe's block closed, creation must work again, which shows that the failed
        // attempt does not block the slot.
        CreateTarvo(0);
        ASSERT_NE(PlayerTaskTbl[0], nullptr);
    }
}

TEST(TarvoMotionTables, EntriesOfTheFourVariants) {
    struct Case {
        const PlayerMotionEntry* table;
        int entry;
        PlayerMotionEntry want;
    };
    // An index need not equal the row's first value: Tarvo's entry 131 begins with 132. Entry 30
    // shows how the variants differ in the second value: 6, 71 and 401, which is 65 and 395 above
    // Tarvo's.
    const Case cases[] = {
        {TarvoMotionTable, 0, {0, 0, 3, 0, 0, 0.0625f, 0.1f}},
        {TarvoMotionTable, 30, {30, 6, 3, 30, 0, 0.5f, 1.0f}},
        {TarvoMotionTable, 100, {66, 0, 3, 100, 0, 1.0f, 3.0f}},
        {TarvoMotionTable, 131, {132, 0, 4, 121, 0, 0.25f, 0.3f}},
        {TarvoMotionTable, 169, {169, 0, 3, 169, 0, 0.0625f, 0.1f}},
        {TarvoMotionTable, 170, {170, 0, 3, 170, 0, 0.25f, 0.1f}},
        {TarvoMotionTable, 202, {202, 0, 3, 202, 0, 0.125f, 0.5f}},
        {DravikMotionTable, 7, {171, 65, 11, 7, 0, 0.25f, 1.0f}},
        {DravikMotionTable, 9, {173, 65, 11, 9, 0, 0.25f, 0.15f}},
        {DravikMotionTable, 79, {79, 65, 4, 0, 0, 0.25f, 0.3f}},
        {DravikMotionTable, 30, {30, 71, 3, 30, 0, 0.5f, 1.0f}},
        {DravikMotionTable, 150, {150, 0, 3, 126, 0, 0.25f, 0.3f}},
        {DravikMotionTable, 248, {248, 65, 4, 0, 0, 0.25f, 0.4f}},
        {MetalTarvoMotionTable, 8, {223, 418, 11, 8, 0, 0.25f, 0.04f}},
        {MetalTarvoMotionTable, 243, {243, 418, 4, 244, 0, 0.125f, 2.0f}},
        {MetalTarvoMotionTable, 244, {244, 418, 3, 244, 0, 0.125f, 0.2f}},
        {MetalTarvoMotionTable, 184, {227, 418, 3, 184, 0, 1.0f, 0.1f}},
        {LirraMotionTable, 0, {203, 395, 3, 0, 0, 0.0625f, 0.1f}},
        {LirraMotionTable, 30, {30, 401, 3, 30, 0, 0.5f, 1.0f}},
        {LirraMotionTable, 85, {215, 395, 3, 85, 0, 0.25f, 0.5f}},
        {LirraMotionTable, 119, {220, 395, 6, 119, 0, 1.0f, 0.7f}},
        {LirraMotionTable, 90, {218, 395, 9, 0, 0, 0.03125f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const PlayerMotionEntry& e = c.table[c.entry];
        EXPECT_EQ(e.motion, c.want.motion);
        EXPECT_EQ(e.model, c.want.model);
        EXPECT_EQ(e.mode, c.want.mode);
        EXPECT_EQ(e.next, c.want.next);
        EXPECT_EQ(e.pad, 0);
        EXPECT_FLOAT_EQ(e.blendSpeed, c.want.blendSpeed);
        EXPECT_FLOAT_EQ(e.speed, c.want.speed);
    }
    // A count of 203 makes 202 the last valid index, the highest Tarvo row checked above.
    EXPECT_EQ(TarvoMotionCount(TARVO_ID), 203);
    EXPECT_EQ(TarvoMotionCount(LIRRA_ID), 249);
    EXPECT_EQ(TarvoMotionCount(2), 0);
}

} // namespace
