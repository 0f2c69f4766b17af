// Items seen only through the sight move and the balloons, through the program's own path: the
// direct start plays the synthetic stage 12 with them placed from its SET file, and the test
// character meets them in the stage frame loop.
#include <gtest/gtest.h>

#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_itempanel.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_ring.h"
#include "src/figure/grotha/grotha.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/task_find.h"

namespace {

class SightItems : public ObjectStage {
  protected:
    void TearDown() override {
        SunglassesMask = 0;
        ObjectStage::TearDown();
    }
};

TEST_F(SightItems, SightBoxOpensOnlyForAPlayerWithItsSightOn) {
    const u16 box = StageFixtureObjectType("SG_ITEMBOX");
    ASSERT_NE(box, 0xFFFF);
    // Ten rings; a negative row (the empty row); row 7 (nothing at all).
    Start({{box, {0, 0, 0}, {0.0f, kObjectGround, 60.0f}, {3.0f, 0, 0}},
           {box, {0, 0, 0}, {60.0f, kObjectGround, 60.0f}, {-2.0f, 0, 0}},
           {box, {0, 0, 0}, {-60.0f, kObjectGround, 60.0f}, {7.0f, 0, 0}}});
    ASSERT_NE(Placed(1), nullptr);
    EXPECT_EQ(ItemBoxRow(Placed(1)), ITEMBOX_ROW_EMPTY);
    Rings[0] = 0;
    Score = 0;
    SunglassesMask = 0;
    for (int f = 0; f < 40; f++) {
        Put(0, {0.0f, kObjectGround, 60.0f});
        Frame();
    }
    EXPECT_EQ(Rings[0], 0);
    SunglassesMask = 1;
    Sounds(SE_ITEMBOX_BREAK);
    // Missed or not, the sight box gives its item; then it is gone for good.
    PlayerWorkTbl[0]->status |= PLWS_MISSED;
    ASSERT_GE(Until(5,
                    [&] {
                        Put(0, {0.0f, kObjectGround, 60.0f});
                        return Rings[0] > 0;
                    }),
              0);
    PlayerWorkTbl[0]->status &= (u16)~PLWS_MISSED;
    EXPECT_EQ(Rings[0], 10);
    EXPECT_EQ(Score, 100);
    EXPECT_EQ(Sounds(SE_ITEMBOX_BREAK), 1);
    Frame();
    Frame();
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    // Row 7 of the sight box shows an icon but gives no score and no walker life.
    Score = 0;
    PlayerWorkTbl[0]->life = 0.0f;
    ASSERT_GE(Until(40,
                    [&] {
                        Put(0, {-60.0f, kObjectGround, 60.0f});
                        return Placed(2) == nullptr;
                    }),
              0);
    EXPECT_EQ(Score, 0);
    EXPECT_EQ(PlayerWorkTbl[0]->life, 0.0f);
}

TEST_F(SightItems, SightRingIsTakenOnlyByAPlayerWithItsSightOn) {
    const u16 ring = StageFixtureObjectType("SG_RING");
    ASSERT_NE(ring, 0xFFFF);
    Start({{ring, {0, 0, 0}, {0.0f, kObjectGround + 6.0f, 40.0f}, {0, 0, 0}}});
    Rings[0] = 0;
    Score = 0;
    SunglassesMask = 0;
    for (int f = 0; f < 10; f++) {
        Put(0, {0.0f, kObjectGround, 40.0f});
        Frame();
    }
    EXPECT_EQ(Rings[0], 0);
    ASSERT_NE(Placed(0), nullptr);
    SunglassesMask = 1;
    for (int f = 0; f < 10; f++) {
        Put(0, {0.0f, kObjectGround, 40.0f});
        Frame();
    }
    EXPECT_EQ(Rings[0], 1);
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(Placed(0), nullptr);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(SightItems, BalloonBurstsOnATouchAndTheGeneratorMakesTheNextAfterItsPause) {
    const u16 balloon = StageFixtureObjectType("ITEMBOXBALLOON");
    const u16 gen = StageFixtureObjectType("ITEMBOXBAL GEN");
    ASSERT_NE(balloon, 0xFFFF);
    ASSERT_NE(gen, 0xFFFF);
    Start({{balloon, {0, 0, 0}, {0.0f, kObjectGround + 20.0f, 80.0f}, {4.0f, 0, 0}},
           {gen, {60, 0x4000, 0}, {150.0f, kObjectGround + 60.0f, 80.0f}, {0, 0, 0}}});
    Rings[0] = 0;
    Sounds(SE_BALLOON_BURST);
    ASSERT_GE(Until(20,
                    [&] {
                        Put(0, {0.0f, kObjectGround, 80.0f});
                        return Rings[0] > 0;
                    }),
              0);
    EXPECT_EQ(Rings[0], 20);
    Put(0, {0.0f, kObjectGround, 0.0f});
    // It bursts (grows from 1 to 3 at 0.05 a frame) and never comes back.
    const int gone = Until(60, [&] { return Placed(0) == nullptr; });
    EXPECT_NEAR(gone, 42, 1);
    EXPECT_EQ(Sounds(SE_BALLOON_BURST), 1);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);

    // The generator holds one balloon; once it is gone the next comes 61 frames later.
    Task* g = Placed(1);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->child, nullptr);
    EXPECT_EQ(g->child->data1->ang[1], 0x4000);
    TaskRelease(g->child);
    ASSERT_EQ(g->child, nullptr);
    EXPECT_EQ(Until(100, [&] { return g->child != nullptr; }), 62);
}

} // namespace
