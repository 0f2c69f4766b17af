// Rocket launch pads through the program's own path: the direct start plays the synthetic stage 12
// with pads placed from their SET file; the test character touches a risen rocket, is carried to
// the pad's target and let go there, and the pad makes a new rocket.
#include <gtest/gtest.h>

#include <cmath>

#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_switch.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/play_counters.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg52_Brisvale2P/stg52.h"
#include "src/task.h"
#include "tests/support/object_stage.h"

namespace {

class RocketPads : public ObjectStage {
  protected:
    static StageFixtureSetObject Pad(KZS_VECTOR at, KZS_VECTOR target, s16 rotX = 0, s16 rotZ = 0) {
        return {StageFixtureObjectType("ROCKET   "),
                {rotX, 0, rotZ},
                {at.x, at.y, at.z},
                {target.x, target.y, target.z}};
    }
};

TEST_F(RocketPads, RocketCarriesTheGrabbingPlayerToTheTargetAndThePadMakesANewOne) {
    const f32 g = kObjectGround;
    // A pad aiming 200 along +x and 50 up, an upright one aiming straight up, one waiting for switch 7.
    Start({Pad({0.0f, g, 60.0f}, {200.0f, g + 50.0f, 60.0f}),
           Pad({0.0f, g, -60.0f}, {10.0f, g + 200.0f, -60.0f}),
           Pad({-60.0f, g, 0.0f}, {-60.0f, g, 200.0f}, 1, 7)});
    Task* pad = Placed(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->data1->index, 0);
    EXPECT_EQ(Placed(1)->data1->index, RPAD_UPRIGHT);
    RocketPadWork* w = RocketPadWorkOf(pad);
    Frame();
    ASSERT_NE(w->rocket, nullptr);
    EXPECT_EQ(pad->data1->action, RPAD_RISING);
    EXPECT_EQ(RocketPadWorkOf(Placed(2))->rocket, nullptr); // its switch is off
    // Faded in, it rises 0.15 a step to 8 above the pad, then the pad opens to frame 7 at 0.3.
    Task* rocket = w->rocket;
    ASSERT_EQ(w->fade, 1.0f);
    const f32 y0 = rocket->data1->pos.y;
    ASSERT_LT(y0, g + 6.5f);
    for (int f = 0; f < 10; f++)
        Frame();
    EXPECT_NEAR(rocket->data1->pos.y - y0, 1.5f, 1e-3f);
    EXPECT_EQ(w->opening, 0.0f);
    ASSERT_GE(Until(200, [rocket] { return rocket->data1->pos.y >= kObjectGround + 8.0f; }), 0);
    EXPECT_EQ(Until(30, [w] { return w->opening >= 7.0f; }), 24);
    EXPECT_NEAR(rocket->data1->pos.y, g + 8.0f, 1e-3f);

    Put(0, {rocket->data1->pos.x, g, rocket->data1->pos.z}, true);
    ASSERT_GE(Until(5, [pad] { return pad->data1->action == RPAD_AIMING; }), 0);
    EXPECT_EQ(rocket->data1->index, 0);
    EXPECT_EQ(w->rides, 1);
    // Yaw first, then pitch, then 20 steps of fade: never before 8 + 20 steps.
    const int launch = Until(300, [rocket] { return rocket->data1->action == ROCKET_FLYING; });
    EXPECT_GE(launch, 27);
    EXPECT_EQ(w->rocket, nullptr);
    EXPECT_EQ(PlayerData1Tbl[0]->action, PLACT_POSE);
    // 9 units a step to within 9 of the target, where the rider is let go.
    const int flight = Until(60, [] { return PlayerData1Tbl[0]->action != PLACT_POSE; });
    EXPECT_GE(flight, 20);
    EXPECT_LE(flight, 26);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.x, 200.0f, 12.0f);
    EXPECT_NEAR(PlayerData1Tbl[0]->pos.y, g + 50.0f, 12.0f);
    Frame();
    EXPECT_EQ(w->rides, 0);
    EXPECT_NE(w->rocket, nullptr); // the next rocket
    // The pad closed on it when it was made: it opens again only once the new rocket has risen.
    EXPECT_EQ(w->opening, 0.0f);
    EXPECT_LT(w->rocket->data1->pos.y, g + 8.0f);
    // The waiting pad makes its rocket once switch 7 is on.
    SwitchFlags[7] = SWITCH_ON;
    Frame();
    EXPECT_NE(RocketPadWorkOf(Placed(2))->rocket, nullptr);
}

// A two-player battle on stage 52 (its list holds the pad): player 2 boards a rocket bound 1500
// away, is hurt on it without rings (still on the pad, or in flight) and misses. The miss does
// not end the play: player 2 comes back at its start, and the rocket must not pull it back; the
// pad offers its next rocket.
class RocketPadsTwoPlayers : public RocketPads, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        playStage = 52;
        startCharacter2 = 1;
        pads.input.SetPadConnected(1, true);
    }
    void TearDown() override {
        RocketPads::TearDown();
        TwoPlayerMode = 0;
    }
};

TEST_P(RocketPadsTwoPlayers, ARiderWhoMissesIsLetGoAndThePadMakesANewRocket) {
    const bool inFlight = GetParam();
    const f32 g = kObjectGround;
    const u16 type = StageFixtureObjectType(&Stage52Objects, "ROCKET   ");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {0, 0, 0}, {0.0f, g, 60.0f}, {1500.0f, g + 50.0f, 60.0f}}}, true);
    ASSERT_NE(TwoPlayerMode, 0);
    ASSERT_GE(Until(400, [] { return FrozenPlayer == 0; }), 0);
    Task* pad = Placed(0);
    ASSERT_NE(pad, nullptr);
    RocketPadWork* w = RocketPadWorkOf(pad);
    ASSERT_GE(Until(200, [w] { return w->rocket && w->opening >= 7.0f; }), 0);
    Task* rocket = w->rocket;
    Put(1, {rocket->data1->pos.x, g, rocket->data1->pos.z});
    ASSERT_GE(Until(5, [pad] { return pad->data1->action == RPAD_AIMING; }), 0);
    ASSERT_EQ(rocket->data1->index, 1);
    if (inFlight) {
        ASSERT_GE(Until(300, [rocket] { return rocket->data1->action == ROCKET_FLYING; }), 0);
    }

    // An enemy's hit, as an enemy's attack marks it, with no rings to lose.
    RingsAdd(1, -Rings[1]);
    PlayerData1Tbl[1]->timer = 0;
    PlayerData1Tbl[1]->status |= PLST_HIT;
    ASSERT_GE(Until(3, [] { return (PlayerWorkTbl[1]->status & PLWS_MISSED) != 0; }), 0);
    EXPECT_EQ(PlayEnded, 0);
    // The rocket ends at once: no rocket in flight, and the pad is making its next one (or has
    // made it at the launch).
    Until(2, [] { return false; });
    EXPECT_EQ(w->rides, 0);
    EXPECT_NE(w->rocket, rocket);
    EXPECT_NE(pad->data1->action, RPAD_AIMING);

    // Back at its start after the miss, player 2 stays there.
    ASSERT_GE(Until(130, [] { return (PlayerWorkTbl[1]->status & PLWS_MISSED) == 0; }), 0);
    const KZS_VECTOR back = PlayerData1Tbl[1]->pos;
    Until(3, [] { return false; });
    const KZS_VECTOR now = PlayerData1Tbl[1]->pos;
    EXPECT_LT(std::fabs(now.x - back.x) + std::fabs(now.z - back.z), 5.0f);
    EXPECT_NE(w->rocket, nullptr);
}

INSTANTIATE_TEST_SUITE_P(OnThePadAndInFlight, RocketPadsTwoPlayers, ::testing::Bool());

} // namespace
