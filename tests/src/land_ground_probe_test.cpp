// The player's ground probe: the floor below, the floor at the point ahead, and the water effects.
#include <gtest/gtest.h>

#include <vector>

#include "src/land.h"
#include "src/pad.h"
#include "src/player.h"
#include "tests/support/land_builder.h"

namespace {

std::vector<KZS_VECTOR> g_ripples, g_splashes;
void Ripple(s32, const KZS_VECTOR* at) {
    g_ripples.push_back(*at);
}
void Splash(s32, const KZS_VECTOR* at) {
    g_splashes.push_back(*at);
}

class GroundProbe : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        work.pl = 0;
        work.phys.radius = 4.0f;
        work.phys.height = 10.0f;
        PlayerStick[0] = {0, 0.0f};
        g_ripples.clear();
        g_splashes.clear();
        WaterRippleHook = Ripple;
        SplashHook = Splash;
    }
    void TearDown() override {
        WaterRippleHook = nullptr;
        SplashHook = nullptr;
        LandTestBase::TearDown();
    }
    PlayerWork work{};
};

// A floor of x 5..20 at height 0: below the player nothing, ahead (radius + 2 = 6 units along
// the heading, height + 2 up) the floor.
TEST_F(GroundProbe, SecondProbeLooksAheadAlongTheHeading) {
    TestColliModel m;
    m.Quad({5, 0, -20}, {5, 0, 20}, {20, 0, -20}, {20, 0, 20});
    LandColliModel* model = m.Finish({12.5f, 0, 0}, 30.0f);
    KZS_OBJECT o = MakeObject(model, {0, 0, 0});
    std::vector<LandEntry> entries = {MakeEntry(&o, {12.5f, 0, 0}, 30.0f, 0x1)};
    LandTable t = MakeTable(entries, 0);
    Use(&t);
    PlayerAt({0.0f, 0.5f, 0.0f});
    LandPolyCacheUpdate();

    struct Case {
        KZS_ANGLE heading;
        f32 stick;
        u16 status;
        f32 aheadFloor;
    };
    // A stick direction wins over the heading while the player takes input.
    for (const Case c : {Case{0, 0.0f, 0, 0.0f}, Case{0x8000, 0.0f, 0, LAND_NO_FLOOR}, Case{0x8000, 1.0f, 0, 0.0f},
                         Case{0x8000, 1.0f, PLST_NO_INPUT, LAND_NO_FLOOR}}) {
        SCOPED_TRACE(c.heading);
        SCOPED_TRACE(c.status);
        player1.ang[1] = c.heading;
        player1.status = c.status;
        PlayerStick[0] = {0, c.stick};
        PlayerGroundProbe(&player1, &work);
        EXPECT_EQ(work.probe.floorHeight, LAND_NO_FLOOR);
        EXPECT_FLOAT_EQ(PlayerProbeAhead[0].floorHeight, c.aheadFloor);
    }
}

TEST_F(GroundProbe, SplashOnlyOnEnteringWater) {
    PlayerAt({1.0f, 0.0f, 2.0f});
    work.probe.upperFlags = 0x2000;
    work.probe.upperHeight = 30.0f;
    work.probe.prevUpperFlags = 0;
    PlayerGroundProbe(&player1, &work); // entering: ripple and splash
    ASSERT_EQ(g_splashes.size(), 1u);
    EXPECT_FLOAT_EQ(g_splashes[0].y, 30.0f);
    EXPECT_FLOAT_EQ(g_splashes[0].z, 2.0f);
    EXPECT_EQ(g_ripples.size(), 1u);

    work.probe.upperFlags = 0x2;
    work.probe.prevUpperFlags = 0x2000; // still in water: ripple only
    PlayerGroundProbe(&player1, &work);
    EXPECT_EQ(g_splashes.size(), 1u);
    EXPECT_EQ(g_ripples.size(), 2u);

    work.probe.upperFlags = 0x1; // no water surface
    PlayerGroundProbe(&player1, &work);
    EXPECT_EQ(g_ripples.size(), 2u);
}

} // namespace
