// Treasure-hunter play in the real frame loop on a built stage (a wall with a flat top, and two
// pools): the glide's start, sink and forward speed and its end when jump is let go; the climbing
// speed of each variant at full stick and the fall after six frames off the wall; the dash combo
// and the spin uppercut offered after a turn of the stick; floating only in water deeper than 7,
// also in water with no ground below it; the glide's turn off a wall that cannot be clung to.
#include <cstdlib>

#include "tests/src/figure/grotha/grotha_fixture.h"

namespace {

// A glide started by the second press of jump, held, without stick, away from the wall: the forward
// speed is capped at 1.39 when it starts and the upward speed is 0; the sink speed grows by 0.004
// less 0.5 % of itself a frame (6.65 down in 60 frames); forward it settles between 1.5 and 1.65;
// letting go of jump ends it.
TEST_F(GrothaWallScenario, GlideSinksSlowlyAndEndsWhenJumpIsLetGo) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    d->pos = {0.0f, 0.0f, 0.0f};
    d->ang[1] = 0x8000;
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Jump(true);
    Frame();
    Jump(false);
    for (int i = 0; i < 9; i++)
        Frame();
    pw->spd.x = 3.0f;
    const f32 y0 = d->pos.y;
    Jump(true);
    Frame();
    ASSERT_EQ(d->action, GRACT_GLIDE);
    EXPECT_GE(pw->spd.x, 1.39f);
    EXPECT_LT(pw->spd.x, 1.55f); // the cap and one frame of the glide's own push
    EXPECT_NEAR(pw->spd.y, -0.004f, 1e-5f);
    for (int i = 0; i < 59; i++)
        Frame();
    ASSERT_EQ(d->action, GRACT_GLIDE);
    EXPECT_NEAR(y0 - d->pos.y, 6.65f, 0.02f);
    EXPECT_GE(pw->spd.x, 1.5f);
    EXPECT_LE(pw->spd.x, 1.65f);
    Jump(false);
    Frame();
    EXPECT_NE(d->action, GRACT_GLIDE);
    EXPECT_FALSE(d->status & PLST_GROUND);
}

// Full stick up climbs 0.8 a frame, Oressa 1.2 times and Vendra0 0.7 times as fast; a climber
// taken away from the wall holds on for six frames and then falls.
TEST_F(GrothaWallScenario, ClimbSpeedByVariantAndFallOffTheWall) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    struct Case {
        u8 alt;
        void (*create)(s32);
        s8 charId;
        f32 perFrame;
    };
    const Case cases[] = {
        {0, CreateGrotha, GROTHA_ID, 0.8f},
        {1, CreateGrotha, ORESSA_ID, 0.96f},
        {0, CreateVireen, VIREEN_ID, 0.8f},
        {1, CreateVireen, VENDRA0_ID, 0.56f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "char " << (int)c.charId);
        TwoPlayerMode = 1; // the alternates are made in two-player play only
        PlayerAltCharacter[0] = c.alt;
        Remake(c.create);
        TwoPlayerMode = 0;
        GrothaWork* gw = GrothaWorkOf(0);
        ASSERT_NE(gw, nullptr);
        ASSERT_EQ(gw->head.charId, c.charId);
        TaskData1* d = PlayerData1Tbl[0];
        PlayerWork* pw = &gw->head;
        // In the air in front of the wall, latched on as a glide into it would.
        d->pos = {60.0f, 20.0f, 0.0f};
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        pw->wallNormal = {-1.0f, 0.0f, 0.0f};
        ASSERT_NE(pw->contactQuery, nullptr);
        pw->contactQuery->contactCount = 0;
        pw->contactQuery->planePoint = {60.0f, 20.0f, 0.0f};
        GrothaClimbStart(d, PlayerWork64Tbl[0], gw);
        ASSERT_EQ(d->action, GRACT_CLIMB);
        EXPECT_NEAR(pw->up.x, -1.0f, 1e-4f);
        Stick(0, 0);
        ASSERT_GE(Until(60, [&] { return pw->motion.cur == 103; }), 0); // motion 106 has ended
        ASSERT_EQ(d->action, GRACT_CLIMB);
        const f32 y0 = d->pos.y;
        Stick(0, 32767);
        for (int i = 0; i < 5; i++)
            Frame();
        EXPECT_NEAR(d->pos.y, y0 + 5.0f * c.perFrame, 1e-3f);
        ASSERT_EQ(d->action, GRACT_CLIMB);
        // Off the wall: five frames it still climbs, the sixth it lets go and falls.
        Stick(0, 0);
        d->pos.x = 30.0f;
        for (int i = 0; i < 5; i++)
            Frame();
        EXPECT_EQ(d->action, GRACT_CLIMB);
        Frame();
        EXPECT_EQ(d->action, PLACT_FALL);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0; }), 0);
        EXPECT_NEAR(d->pos.y, 0.0f, 0.01f);
    }
}

// The punch offer by speed and stick: 74 (not 71) when faster than jogging, and 77 once the stick
// has gone round; the dash combo 74, 75, 76 goes on from blow to blow with a press during each,
// and the spin uppercut starts from the offer 77.
TEST_F(GrothaWallScenario, DashComboAndSpinUppercutOffers) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    d->pos = {0.0f, 0.0f, 0.0f};
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    auto offered = [&](u8 n) {
        for (int i = 0; i < 8; i++)
            if (pw->offer[i] == n) return true;
        return false;
    };
    auto press = [&] {
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
    };
    // Running away from the wall faster than jogging: the dash punch is offered and chains.
    Stick(-32767, 0);
    ASSERT_GE(Until(120, [&] { return pw->spd.x > pw->phys.jogSpeed + 0.5f; }), 0);
    Frame();
    EXPECT_TRUE(offered(74));
    EXPECT_FALSE(offered(71));
    Stick(0, 0);
    press();
    EXPECT_EQ(d->action, GRACT_DASH1);
    EXPECT_EQ(pw->motion.request, 112);
    Frame();
    press();
    ASSERT_GE(Until(40, [&] { return d->action == GRACT_DASH2; }), 0);
    press();
    ASSERT_GE(Until(40, [&] { return d->action == GRACT_DASH3; }), 0);
    ASSERT_GE(Until(60, [&] { return d->action == 0 || d->action == 1; }), 0);
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    // The stick once round in eighths of a turn and a bit further, each angle well off the stick's
    // axes (near them the port snaps the stick onto the axis): the spin uppercut is offered from
    // the frame that closes the circle.
    int frames = 0;
    for (int k = 0; k < 12 && !offered(77); k++, frames++) {
        const f32 deg = k < 8 ? 22.5f + 45.0f * (f32)k : 30.0f + 45.0f * (f32)(k - 8);
        const f32 a = deg * 3.14159265f / 180.0f;
        Stick((int)(32767.0f * std::cos(a)), (int)(32767.0f * std::sin(a)));
        Frame();
    }
    EXPECT_EQ(frames, 9); // the ninth angle passes the first one's place again
    EXPECT_TRUE(offered(77));
    EXPECT_FALSE(offered(71) || offered(74));
    press();
    EXPECT_EQ(d->action, GRACT_UPPER);
    EXPECT_EQ(pw->motion.request, 127);
}

// Dropped into water, the hunter floats only where it is deeper than 7: in the shallow pool it
// lands on the bed and stands, in the deep one it floats below the surface and above the bed.
TEST_F(GrothaPoolScenario, FloatsOnlyInWaterDeeperThanSeven) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    d->pos = {-50.0f, 40.0f, 0.0f};
    Frame();
    ASSERT_FALSE(d->status & PLST_GROUND);
    bool floated = false;
    ASSERT_GE(Until(120,
                    [&] {
                        floated = floated || d->action == GRACT_FLOAT;
                        return (d->status & PLST_GROUND) && d->action == 0;
                    }),
              0);
    EXPECT_FALSE(floated);
    EXPECT_NEAR(d->pos.y, 0.0f, 0.01f);
    d->pos = {-200.0f, 40.0f, 0.0f};
    ASSERT_GE(Until(120, [&] { return d->action == GRACT_FLOAT; }), 0);
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(d->action, GRACT_FLOAT);
    EXPECT_GT(d->pos.y, 10.0f);
    EXPECT_LT(d->pos.y, 20.0f);
}

// The wall stage with open water beyond the top: a surface at y 20 over x 320 to 480 with no
// ground at all below it.
class GrothaOpenWaterScenario : public GrothaWallScenario {
  protected:
    void Prepare() override {
        GrothaWallScenario::Prepare();
        seaM.Quad({320, 20, -100}, {320, 20, 100}, {480, 20, -100}, {480, 20, 100});
        seaO = MakeObject(seaM.Finish({400, 20, 0}, 130.0f), {0, 0, 0});
        entries.push_back(MakeEntry(&seaO, {400, 20, 0}, 130.0f, 0x2));
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    TestColliModel seaM;
    KZS_OBJECT seaO{};
};

// Water with nothing under it is as deep as water gets: the hunter dropped into it floats below
// the surface instead of sinking through it.
TEST_F(GrothaOpenWaterScenario, FloatsInWaterWithNoGroundBelow) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    d->pos = {400.0f, 40.0f, 0.0f};
    ASSERT_GE(Until(120, [&] { return d->action == GRACT_FLOAT; }), 0);
    EXPECT_EQ(pw->probe.floorHeight, LAND_NO_FLOOR);
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(d->action, GRACT_FLOAT);
    EXPECT_GT(d->pos.y, 10.0f);
    EXPECT_LT(d->pos.y, 20.0f);
}

// The wall stage with a wall that cannot be clung to.
class GrothaSlickWallScenario : public GrothaWallScenario {
  protected:
    void Prepare() override {
        GrothaWallScenario::Prepare();
        entries[1].flags = 0x81;
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
};

// A glide into a wall that cannot be clung to turns off it by the wall's direction (its face looks
// along -x): met within 45 degrees of head-on it is mirrored and flies back off the wall, met more
// glancingly it turns to run along the wall; either way it glides on.
TEST_F(GrothaSlickWallScenario, AGlideTurnsOffTheWallByItsDirection) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_NE(gw, nullptr);
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Jump(true);
    Frame();
    Jump(false);
    for (int i = 0; i < 9; i++)
        Frame();
    Jump(true);
    Frame();
    ASSERT_EQ(d->action, GRACT_GLIDE);
    const struct {
        s32 heading, turned;
        bool back; // mirrored: flies away from the wall
    } cases[] = {{0x0000, 0x8000, true},
                 {0x1000, 0x7000, true},
                 {0xF000, 0x9000, true},
                 {0x3000, 0x4000, false},
                 {0xD000, 0xC000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "heading 0x" << c.heading);
        // Each case as a fresh glide: two frames away from the wall (its body and its last place
        // follow it there), then toward it from about 20 short of it, at half its height.
        d->pos = {40.0f, 30.0f, 0.0f};
        d->ang[1] = 0x8000;
        PlayerMove(PlayerWork64Tbl[0])->target[1] = 0x8000;
        Frame();
        Frame();
        d->ang[1] = c.heading;
        PlayerMove(PlayerWork64Tbl[0])->target[1] = c.heading;
        pw->spd = {1.5f, 0.0f, 0.0f};
        gw->modeFlag = 0; // the bump counter of a fresh glide
        ASSERT_GE(Until(60, [&] { return d->ang[1] != c.heading || d->action != GRACT_GLIDE; }), 0);
        ASSERT_EQ(d->action, GRACT_GLIDE);
        EXPECT_LE(std::abs((s16)(d->ang[1] - c.turned)), 4); // the heading of the wall's normal, rounded
        const f32 x = d->pos.x;
        for (int i = 0; i < 5; i++)
            Frame();
        EXPECT_EQ(d->action, GRACT_GLIDE);
        EXPECT_EQ(d->pos.x < x, c.back) << x << " then " << d->pos.x;
    }
}

} // namespace
