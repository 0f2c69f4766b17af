// Treasure-hunter play in the real frame loop: a glide bumping between two walls that cannot be
// clung to (12 a bump, 1 a gliding frame, ended at 60); the spin uppercut offered for exactly 60
// frames after a slow circle of the stick that passes straight ahead; the third dash blow's limit;
// the dive and the swim in deep and in shallow water; the swim sounds by the head's height.
#include <cstdlib>

#include "tests/src/figure/grotha/grotha_fixture.h"

#include "src/sound.h"

namespace {

// The wall stage with a corridor 26 wide along z at x -250 to -150 between two walls that cannot
// be clung to.
class GrothaCorridor : public GrothaWallScenario {
  protected:
    void Prepare() override {
        GrothaWallScenario::Prepare();
        nearM.Quad({-250, 0, -13}, {-250, 200, -13}, {-150, 0, -13}, {-150, 200, -13});
        nearO = MakeObject(nearM.Finish({-200, 100, -13}, 150.0f), {0, 0, 0});
        farM.Quad({-150, 0, 13}, {-150, 200, 13}, {-250, 0, 13}, {-250, 200, 13});
        farO = MakeObject(farM.Finish({-200, 100, 13}, 150.0f), {0, 0, 0});
        entries.push_back(MakeEntry(&nearO, {-200, 100, -13}, 150.0f, 1 | 0x80));
        entries.push_back(MakeEntry(&farO, {-200, 100, 13}, 150.0f, 1 | 0x80));
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    TestColliModel nearM, farM;
    KZS_OBJECT nearO{}, farO{};
};

// Gliding across the corridor the hunter bumps from wall to wall, each turning it straight back:
// each bump adds 12 to the bump count, each gliding frame takes 1 away, and the glide ends in a
// fall the frame after the count has reached 60.
TEST_F(GrothaCorridor, GlideBumpsEndTheGlideAt60) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    ASSERT_NE(gw, nullptr);
    d->pos = {-200.0f, 0.0f, 0.0f};
    d->ang[1] = 0x4000; // facing +z, across the corridor
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    Jump(true);
    Frame();
    Jump(false);
    Frame();
    d->pos.y = 120.0f; // high enough for the whole glide
    Jump(true);
    Frame();
    ASSERT_EQ(d->action, GRACT_GLIDE);
    EXPECT_EQ(gw->modeFlag, 0);
    int bumps = 0, frames = 0;
    u8 count = gw->modeFlag;
    while (d->action == GRACT_GLIDE && frames < 300) {
        const u8 before = count;
        const s32 heading = d->ang[1];
        Frame();
        frames++;
        count = gw->modeFlag;
        if (before >= 60) break;
        ASSERT_EQ(d->action, GRACT_GLIDE) << "frame " << frames;
        const int decayed = before > 0 ? before - 1 : 0;
        ASSERT_TRUE(count == decayed || count == decayed + 12) << "frame " << frames << " " << (int)count;
        if (count == decayed + 12) {
            bumps++;
            // Met head-on, each wall sends the glider straight back across.
            EXPECT_LE(std::abs((s16)(d->ang[1] - heading - 0x8000)), 4) << "frame " << frames;
        }
        EXPECT_GT(std::fabs(d->pos.z), 0.0f);
        EXPECT_LT(std::fabs(d->pos.z), 13.0f);
    }
    EXPECT_GE(bumps, 5);
    EXPECT_GE(count, 60);
    EXPECT_EQ(d->action, PLACT_FALL);
    EXPECT_EQ(gw->head.motion.request, 15);
    EXPECT_GT(d->pos.y, 20.0f); // it fell from the glide, it did not land
}

// A slow circle of the stick that starts and passes straight ahead (where the stick snaps onto
// the axis and its angle reads 0) offers the spin uppercut from the frame that closes it, for
// exactly 60 frames; then the punch is offered again.
TEST_F(GrothaWallScenario, SlowCircleThroughStraightAheadOffersTheSpinUppercutFor60Frames) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    GrothaWork* gw = GrothaWorkOf(0);
    PlayerWork* pw = &gw->head;
    d->pos = {-150.0f, 0.0f, 0.0f};
    ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    auto at = [&](f32 deg) {
        const f32 a = deg * 3.14159265f / 180.0f;
        Stick((int)(32767.0f * std::cos(a)), (int)(32767.0f * std::sin(a)));
        Frame();
    };
    // 3 and 357 degrees snap onto the axis and read 0; 20 degrees lies between the first two
    // angles of the circle.
    std::vector<f32> lap = {3.0f};
    for (int k = 0; k < 17; k++)
        lap.push_back(30.0f + 20.0f * (f32)k);
    lap.push_back(357.0f);
    for (f32 deg : lap) {
        at(deg);
        ASSERT_TRUE(Offered(pw, 71) || Offered(pw, 74)) << deg;
        ASSERT_FALSE(Offered(pw, 77)) << deg;
    }
    EXPECT_EQ(gw->stickHist[(gw->stickHistIndex - 1) & 63], 0); // 357 read as 0
    at(20.0f);
    EXPECT_TRUE(Offered(pw, 77));
    EXPECT_EQ(gw->spinTimer, 60);
    Stick(0, 0);
    int frames = 1;
    while (frames < 100) {
        Frame();
        if (!Offered(pw, 77)) break;
        frames++;
    }
    EXPECT_EQ(frames, 60);
    EXPECT_TRUE(Offered(pw, 71));
    EXPECT_EQ(gw->spinTimer, 0);
    // The centred stick does not close a circle again.
    for (int i = 0; i < 10; i++) {
        Frame();
        EXPECT_FALSE(Offered(pw, 77));
    }
}

// The third dash blow lasts while the action button is held, up to 40 frames, and ends 10 frames
// in once the button is let go.
TEST_F(GrothaWallScenario, ThirdDashBlowLastsAtMost40Frames) {
    ASSERT_TRUE(StartAndPlay(12, 4, kMission));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    auto button = [&](bool down) { pads.input.SetPadButton(0, plat::PAD_SLOT_B, down); };
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held);
        d->pos = {0.0f, 0.0f, 0.0f};
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        Stick(-32767, 0);
        ASSERT_GE(Until(120, [&] { return pw->spd.x > pw->phys.jogSpeed + 0.5f; }), 0);
        Frame();
        Stick(0, 0);
        button(true);
        Frame();
        button(false);
        ASSERT_EQ(d->action, GRACT_DASH1);
        Frame();
        button(true);
        Frame();
        button(false);
        ASSERT_GE(Until(40, [&] { return d->action == GRACT_DASH2; }), 0);
        button(true);
        Frame();
        button(held);
        ASSERT_GE(Until(40, [&] { return d->action == GRACT_DASH3; }), 0);
        int frames = 0;
        while (d->action == GRACT_DASH3 && frames < 100) {
            Frame();
            frames++;
        }
        EXPECT_EQ(frames, held ? 41 : 11);
        button(false);
    }
}

// The pool stage in play, with the water sounds a stage's sound bank installs, the hunter standing.
class GrothaPoolPlay : public GrothaPoolScenario {
  protected:
    void Start() {
        ASSERT_TRUE(StartAndPlay(12, 4, kMission));
        ASSERT_NE(SeTable, nullptr);
        SeTable->tables[7] = &SeTable7;
        TaskData1* d = PlayerData1Tbl[0];
        ASSERT_GE(Until(30, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    }
};

// Dived into water from the air, the hunter floats where the water is deeper than 7 and stands
// on the bed of the shallow pool with the landing of the dive; swimming from deep into shallow
// water ends in a run with the leaving splash.
TEST_F(GrothaPoolPlay, DiveAndSwimNeedWaterDeeperThanSeven) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    struct Case {
        f32 x;
        bool deep;
    };
    for (const Case c : {Case{-200.0f, true}, Case{-50.0f, false}}) {
        SCOPED_TRACE(c.x);
        d->pos = {-90.0f, 0.0f, 0.0f}; // on the floor between the pools
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action <= 1; }), 0);
        Jump(true);
        Frame();
        Jump(false);
        d->pos = {c.x, 40.0f, 0.0f};
        Frame();
        ASSERT_EQ(d->action, PLACT_FREE_AIR);
        ASSERT_TRUE(Offered(pw, 78));
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        ASSERT_EQ(d->action, GRACT_DIVE);
        ASSERT_GE(Until(60, [&] { return d->action != GRACT_DIVE; }), 0);
        if (c.deep) {
            EXPECT_EQ(d->action, GRACT_FLOAT);
            EXPECT_GT(d->pos.y, 5.0f);
        } else {
            EXPECT_EQ(d->action, 0);
            EXPECT_EQ(pw->motion.request, 116);
            EXPECT_NEAR(d->pos.y, 0.0f, 0.01f);
        }
    }
    // Swimming in the deep pool, then put over the shallow one: out of the water at once.
    d->pos = {-200.0f, 40.0f, 0.0f};
    ASSERT_GE(Until(120, [&] { return d->action == GRACT_FLOAT; }), 0);
    Stick(0, 20000);
    Frame();
    ASSERT_EQ(d->action, GRACT_SWIM);
    for (int i = 0; i < 5; i++)
        Frame();
    ASSERT_EQ(d->action, GRACT_SWIM);
    d->pos = {-50.0f, 0.5f, 0.0f};
    Frame(); // the water under the new place is probed at the end of this frame
    ASSERT_EQ(d->action, GRACT_SWIM);
    Frame();
    EXPECT_EQ(d->action, PLACT_RUN);
    EXPECT_GE(SeFind(d, 0x7002), 0);
    Stick(0, 0);
}

// The underwater sound of swimming and of the dive under water follows the head node, not the
// position: with the head above the surface it stops, with the head under it plays.
TEST_F(GrothaPoolPlay, SwimSoundsFollowTheHead) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    d->pos = {-200.0f, 40.0f, 0.0f};
    ASSERT_GE(Until(120, [&] { return d->action == GRACT_FLOAT; }), 0);
    ASSERT_GE(Until(60, [&] { return pw->probe.upperHeight > d->pos.y; }), 0);
    struct Case {
        const char* name;
        bool swim; // swim with the stick, else dive under with the action button held
        f32 head;  // height of the head node above the surface
        bool heard;
    };
    const Case cases[] = {
        {"swimming, head out", true, 1.0f, false},   {"swimming, head just under", true, -1.0f, false},
        {"swimming, head under", true, -5.0f, true}, {"diving, head out", false, 1.0f, false},
        {"diving, head under", false, -1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stick(0, c.swim ? 20000 : 0);
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, !c.swim);
        for (int i = 0; i < 4; i++) {
            if (i == 2) SeStop(d, 0x7007); // what the last case kept runs out
            pw->nodePos[5] = d->pos;
            pw->nodePos[5].y = pw->probe.upperHeight + c.head;
            Frame();
        }
        ASSERT_EQ(d->action, c.swim ? GRACT_SWIM : GRACT_UNDERWATER);
        const s32 slot = SeFind(d, 0x7007);
        EXPECT_EQ(slot >= 0 && SeTable->slots[slot].timer > 0, c.heard);
    }
    Stick(0, 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
}

} // namespace
