// The action-window offers whose start the hero type and the treasure hunter share: each taken
// offer gives its action and motion and clears status bits 0x2500; an offer neither module
// knows starts nothing. The players are made by the stage start; the window's take
// runs as the modules' transition steps call it.
#include <gtest/gtest.h>

#include "src/figure/grotha/grotha.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/task.h"
#include "tests/src/figure/grotha/grotha_fixture.h"

namespace {

struct Start {
    u8 offer;
    u8 action;
    s16 motion;
};

// By the tables of both modules.
constexpr Start kStarts[] = {
    {23, 23, 43}, {44, 44, 73}, {50, 50, 0},  {45, 45, 82}, {46, 46, 82},
    {48, 48, 84}, {41, 41, 69}, {49, 49, 69}, {42, 42, 72}, {20, 20, 53},
};

// The treasure hunter's session (its motion file in place); the hero's needs nothing more.
class FigureWindow : public Grotha {
  protected:
    void TearDown() override {
        PadActionPressed[0] = 0;
        Grotha::TearDown();
    }
    // Player 0 standing on the ground with one offer in its ring and the action button pressed.
    void Offer(TaskData1* d, PlayerWork* pw, u8 offer) {
        d->action = 0;
        d->status |= 0x2500;
        pw->motion.request = 7;
        pw->offer[0] = offer;
        pw->offerCount = 1;
        pw->offerExtra = 0;
        PadActionPressed[0] = 1;
    }
};

TEST_F(FigureWindow, HeroStartsTheSharedOffers) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TaskData1* d = PlayerData1Tbl[0];
    TaskWork64* w = PlayerWork64Tbl[0];
    TarvoWork* tw = TarvoWorkOf(0);
    ASSERT_TRUE(d && w && tw);
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0; }), 0);
    PlayerWork* pw = &tw->head;
    for (const Start& s : kStarts) {
        SCOPED_TRACE(s.offer);
        Offer(d, pw, s.offer);
        tw->holdFrames = 5;
        EXPECT_EQ(TarvoActionWindowCheck(d, w, tw), 1);
        EXPECT_EQ(d->action, s.action);
        EXPECT_EQ(pw->motion.request, s.motion);
        EXPECT_EQ(d->status & 0x2500, 0);
        EXPECT_EQ(tw->holdFrames, 0);
    }
    // The air throw returns before the hold counter is reset.
    Offer(d, pw, 33);
    tw->holdFrames = 5;
    EXPECT_EQ(TarvoActionWindowCheck(d, w, tw), 1);
    EXPECT_EQ(d->action, 33);
    EXPECT_EQ(tw->holdFrames, 5);
    // An offer the hero has no start for.
    Offer(d, pw, 99);
    EXPECT_EQ(TarvoActionWindowCheck(d, w, tw), 0);
    EXPECT_EQ(d->action, 0);
    EXPECT_EQ(pw->motion.request, 7);
    EXPECT_EQ(d->status & 0x2500, 0x2500);
}

TEST_F(FigureWindow, TreasureHunterStartsTheSharedOffers) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    TaskWork64* w = PlayerWork64Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_TRUE(d && w && gw);
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0; }), 0);
    PlayerWork* pw = &gw->head;
    for (const Start& s : kStarts) {
        SCOPED_TRACE(s.offer);
        Offer(d, pw, s.offer);
        EXPECT_EQ(GrothaActionWindowTake(d, w, gw), 1);
        EXPECT_EQ(d->action, s.action);
        EXPECT_EQ(pw->motion.request, s.motion);
        EXPECT_EQ(d->status & 0x2500, 0);
        EXPECT_EQ(pw->walkerWord & 0xFF, s.offer);
    }
    Offer(d, pw, 99);
    EXPECT_EQ(GrothaActionWindowTake(d, w, gw), 0);
    EXPECT_EQ(d->action, 0);
    EXPECT_EQ(pw->motion.request, 7);
    EXPECT_EQ(d->status & 0x2500, 0x2500);
}

} // namespace
