// The hero on rails, ramps and boards in the real stage frame loop: the synthetic stage lists a
// rail to stand on and one to hang from; their path controllers put the hero on them, and it
// grinds (standing and crouched, with the trick jump off a trick object and its landing score)
// or hangs and slides along until it lets go or the path ends. Ramps launch it with a trick
// jump; on a board it rides, carves, jumps and scores trick jumps off ramps.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input.h"
#include "src/Camera/camera_modes.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/vibration.h"
#include "src/path.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_request.h"
#include "src/pad.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

constexpr u32 kJump = plat::PAD_SLOT_A;
constexpr u32 kAction = plat::PAD_SLOT_B;
constexpr f32 kGround = -20.0f;
constexpr f32 kRailY = -10.0f; // the standing rail: 10 above the floor, along +x at z = 50
constexpr f32 kHangY = 40.0f;  // the hanging rail: along +x at z = -50
constexpr f32 kRailEnd = 200.0f;

PathPoint1 g_rail[2] = {{0, 0, kRailEnd, {0.0f, kRailY, 50.0f}}, {0, 0, 0.0f, {kRailEnd, kRailY, 50.0f}}};
PathPoint1 g_bar[2] = {{0, 0, kRailEnd, {0.0f, kHangY, -50.0f}}, {0, 0, 0.0f, {kRailEnd, kHangY, -50.0f}}};
PathData g_railPath = {1, 2, kRailEnd, g_rail, PathCtrlInitFeet};
PathData g_barPath = {1, 2, kRailEnd, g_bar, PathCtrlInitHang};
PathData* g_paths[3] = {&g_railPath, &g_barPath, nullptr};

class TarvoRail : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
        StageFixturePaths(g_paths);
    }
    void Play() {
        ASSERT_TRUE(StartAndPlay(12, 0));
        d = PlayerData1Tbl[0];
        tw = TarvoWorkOf(0);
        ASSERT_NE(tw, nullptr);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    }
    // The hero falling just above a point, heading +x at a forward speed.
    void DropAt(KZS_VECTOR at, f32 speed) {
        d->pos = at;
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        PlayerMove(PlayerTaskTbl[0]->work64)->target[1] = 0;
        d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
        d->action = PLACT_FALL;
        tw->head.spd = {speed, 0.0f, 0.0f};
        PlayerMove(PlayerTaskTbl[0]->work64)->velocity = {speed, 0.0f, 0.0f};
    }
    // Onto the standing rail 20 along it at a speed; true once grinding.
    bool Grind(f32 speed) {
        DropAt({20.0f, kRailY + 2.0f, 50.0f}, speed);
        return Until(30, [&] { return d->action == 71; }) >= 0;
    }
    void Button(u32 slot, bool down) { pads.input.SetPadButton(0, slot, down); }
    void Press(u32 slot) {
        Button(slot, true);
        Frame();
        Button(slot, false);
    }

    TaskData1* d = nullptr;
    TarvoWork* tw = nullptr;
};

TEST_F(TarvoRail, GrindsAlongTheRailAndFliesOffItsEnd) {
    Play();
    ASSERT_TRUE(Grind(5.0f));
    EXPECT_EQ(d->status & PLST_PATH, PLST_PATH);
    const s16 m = tw->head.motion.request;
    EXPECT_TRUE(m == 104 || m == 108) << m;
    Frame();
    const f32 x0 = d->pos.x;
    for (int i = 0; i < 5; i++) {
        Frame();
        ASSERT_EQ(d->action, 71);
        EXPECT_FLOAT_EQ(d->pos.y, kRailY); // on the rail, not the floor below
        EXPECT_FLOAT_EQ(d->pos.z, 50.0f);
        EXPECT_EQ(d->ang[1], 0);
    }
    EXPECT_NEAR(d->pos.x - x0, 5 * 5.0f, 0.01f); // along the rail at the speed it came with
    // Past the rail's end the hero is no longer on a path and falls.
    ASSERT_GE(Until(60, [&] { return d->action != 71; }), 0);
    EXPECT_EQ(d->action, PLACT_FALL);
    EXPECT_EQ(d->status & PLST_PATH, 0);
    EXPECT_GT(d->pos.x, kRailEnd);
}

TEST_F(TarvoRail, CrouchingKeepsTheFrameAndRaisesTheLimit) {
    Play();
    struct Case {
        bool crouch;
        bool braked; // above the limit the forward drag applies
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.crouch);
        ASSERT_TRUE(Grind(10.0f));
        Frame();
        const s16 standing = tw->head.motion.request;
        Button(kAction, c.crouch);
        const f32 before = tw->head.spd.x;
        Frame();
        ASSERT_EQ(d->action, 71);
        EXPECT_EQ(tw->head.motion.request, c.crouch ? standing + 2 : standing);
        if (c.braked)
            EXPECT_LT(tw->head.spd.x, before);
        else
            EXPECT_FLOAT_EQ(tw->head.spd.x, before);
        Button(kAction, false);
        PlayerRequest(0, 36, 0);
        for (int i = 0; i < 15; i++) // the rail takes a rider again after 12 frames
            Frame();
    }
}

TEST_F(TarvoRail, TrickJumpRanksBySpeedAndScoresOnLanding) {
    Play();
    struct Case {
        f32 speed, scaleZ;
        u8 rank;
        s16 motion;
        f32 outX, outY; // forward and upward speed of the jump (outY 0: the jump speed)
        s16 points;     // 0: no score
    };
    const Case cases[] = {
        {9.2f, 3.25f, 0, 114, 11.96f + 5.0f, 5.0f, 1000},
        {9.2f, 3.75f, 0, 114, 11.96f - 5.0f, 5.0f, 1000},
        {7.0f, 0.0f, 1, 115, 9.2f, 4.0f, 500},
        {5.0f, 0.0f, 2, 116, 5.0f, 3.0f, 200},
        {3.0f, 0.0f, 3, 15, 3.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed + c.scaleZ);
        ASSERT_TRUE(Grind(c.speed));
        Frame();
        Task* trick = ColliTestTarget(3, {d->pos.x + 5.0f, d->pos.y, d->pos.z}, 2.0f);
        ASSERT_NE(trick, nullptr);
        trick->data1->kind = 20;
        trick->data1->scale = {0.0f, 0.0f, c.scaleZ};
        trick->data1->timer = 7;
        tw->head.spd.x = c.speed;
        d->colli->lastOther = trick->data1->colli; // touched this frame
        Press(kJump);
        ASSERT_EQ(d->action, 73);
        d->pos.z += 30.0f; // lands beside the rail
        EXPECT_EQ(tw->trickRank, c.rank);
        EXPECT_EQ(tw->head.motion.request, c.motion);
        EXPECT_EQ(d->status & PLST_PATH, 0);
        EXPECT_EQ(tw->head.noCtrl, 7 - 1); // the object's timer, counted down once
        EXPECT_EQ(CameraMotionWork[0] != nullptr, c.rank < 2);
        TaskRelease(trick);
        ASSERT_GE(Until(120, [&] { return d->action != 73; }), 0);
        EXPECT_EQ(CameraMotionWork[0], nullptr);
        Task* popup = TaskFindByName("DispTechniqueScore");
        if (c.points) {
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(reinterpret_cast<s16*>(popup->work16)[1], c.points);
            TaskRelease(popup);
        } else {
            EXPECT_EQ(popup, nullptr);
        }
    }
}

// A trick landing that stops the hero takes the speed-stop motion by the landing speed, with the
// pad's rumble at the fastest.
TEST_F(TarvoRail, TrickLandingStopsWithTheSpeedStopMotion) {
    Play();
    struct Case {
        f32 fall; // downward speed at the landing
        s16 motion;
        bool rumble;
    };
    const Case cases[] = {{0.5f, 1, false}, {2.0f, 16, false}, {3.0f, 17, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fall);
        if (VibTasks[0]) TaskRelease(VibTasks[0]);
        VibTasks[0] = nullptr;
        d->action = 73;
        tw->head.spd = {0.0f, 0.0f, 0.0f};
        d->status |= PLST_GROUND;
        PlayerMove(PlayerTaskTbl[0]->work64)->velocity = {0.0f, -c.fall, 0.0f};
        TarvoTrickLandRule(d, PlayerTaskTbl[0]->work64, tw);
        EXPECT_EQ(d->action, PLACT_STAND);
        EXPECT_EQ(tw->head.motion.request, c.motion);
        EXPECT_EQ(VibTasks[0] != nullptr, c.rumble);
    }
}

TEST_F(TarvoRail, HangsUnderTheBarSlidesAndLetsGo) {
    Play();
    // Hands (9 above the position) within reach of the bar.
    DropAt({30.0f, kHangY - 9.0f, -50.0f}, 3.0f);
    ASSERT_GE(Until(30, [&] { return d->action == 72; }), 0);
    EXPECT_EQ(tw->head.motion.request, 200);
    EXPECT_EQ(d->status & PLST_PATH, PLST_PATH);
    Frame();
    EXPECT_EQ(d->ang[2], 0x8000); // upside down under a level bar
    EXPECT_EQ(d->ang[0], 0);
    const f32 x0 = d->pos.x;
    for (int i = 0; i < 10; i++) {
        Frame();

        ASSERT_EQ(d->action, 72);
    }
    EXPECT_GT(d->pos.x, x0 + 10 * 2.5f); // sliding along at its speed
    EXPECT_NEAR(d->pos.y, kHangY, 0.5f); // drawn to the bar
    // A jump lets go, moving out of the hanging pose.
    const f32 y = d->pos.y;
    Press(kJump);
    EXPECT_EQ(d->action, PLACT_FALL);
    EXPECT_EQ(d->status & PLST_PATH, 0);
    EXPECT_GE(tw->head.spd.x, tw->head.phys.jogSpeed);
    EXPECT_GT(fabsf(d->pos.y - y), 5.0f);
}

s32 NoCameraYaw(s32) {
    return 0;
}

// Leaving a grind sideways: a side jump toward the stick turns the heading by 12288 less 800 per
// unit of speed; too long off balance, the rider drops off the side it leans to.
TEST_F(TarvoRail, SideJumpAndLosingBalanceLeaveTheRail) {
    Play();
    s32 (*savedYaw)(s32) = PadCameraYaw;
    PadCameraYaw = NoCameraYaw;
    s32 turns[2] = {};
    for (s32 i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Grind(10.0f));
        Frame();
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, i == 0 ? 32767 : -32767);
        Frame(); // the stick is read; still riding
        ASSERT_EQ(d->action, 71);
        const KZS_ANGLE before = d->ang[1];
        tw->head.spd = {15.0f, 0.0f, 0.0f};
        Press(kJump);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
        EXPECT_EQ(d->action, PLACT_FALL);
        EXPECT_EQ(d->status & PLST_PATH, 0);
        EXPECT_GE(tw->head.noCtrl, 11);
        turns[i] = (s16)(d->ang[1] - before);
        EXPECT_EQ(turns[i] == 288 || turns[i] == -288, true) << turns[i];
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        for (int k = 0; k < 15; k++) // the rail takes a rider again after 12 frames
            Frame();
    }
    EXPECT_EQ(turns[0], -turns[1]); // toward the side the stick points to
    PadCameraYaw = savedYaw;
    // Off balance for more than 120 frames in the right lean: a quarter turn right and off.
    ASSERT_TRUE(Grind(3.0f));
    Frame();
    const KZS_ANGLE before = d->ang[1];
    tw->lockedFrames = 121;
    tw->head.motion.cur = 113;
    Frame();
    EXPECT_EQ(d->action, PLACT_FALL);
    EXPECT_EQ(d->status & PLST_PATH, 0);
    EXPECT_EQ((KZS_ANGLE)((d->ang[1] - before) & 0xFFFF), 0x4000);
    EXPECT_EQ(PlayerMove(PlayerTaskTbl[0]->work64)->target[1], d->ang[1]);
    EXPECT_GE(tw->head.spd.x, tw->head.phys.jogSpeed - 0.5f);
}

} // namespace

TEST_F(TarvoRail, RampJumpLaunchesAlongTheRampAndScoresOnLanding) {
    Play();
    const f32 dash = tw->head.phys.dashSpeed;
    struct Case {
        f32 speed;
        f32 forward; // forward push of the launch (the ramp faces the player's way)
    };
    const Case cases[] = {{dash - 0.5f, 2.4f}, {dash, 0.0f}, {dash + 3.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        d->pos = {-100.0f, kGround, -200.0f};
        Task* ramp = ColliTestTarget(3, {d->pos.x, kGround - 5.0f, d->pos.z}, 2.0f);
        ASSERT_NE(ramp, nullptr);
        ramp->data1->kind = 24;
        ramp->data1->ang[0] = ramp->data1->ang[1] = ramp->data1->ang[2] = 0; // facing +z
        d->action = PLACT_RUN;
        d->ang[1] = 0x4000;
        tw->head.spd = {c.speed, 0.0f, 0.0f};
        tw->head.carrier = ramp;
        Press(kJump);
        ASSERT_EQ(d->action, 75);
        EXPECT_EQ(tw->head.motion.request, 117);
        EXPECT_EQ(tw->trickRank, 2);
        EXPECT_EQ(d->ang[1], 0x4000);
        // The launch went into this frame's acceleration: up 0.7 and forward as the band says.
        EXPECT_NEAR(tw->head.spd.y, 0.7f - tw->head.phys.gravity, 0.05f);
        EXPECT_NEAR(tw->head.spd.x, c.speed + c.forward, 0.1f);
        TaskRelease(ramp);
        ASSERT_GE(Until(120, [&] { return d->action != 75; }), 0);
        Task* popup = TaskFindByName("DispTechniqueScore");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(reinterpret_cast<s16*>(popup->work16)[1], 200);
        TaskRelease(popup);
        PlayerRequest(0, 36, 0);
        Frame();
    }
}

// On a board (request 34 puts the hero on one in the air; it lands riding).
TEST_F(TarvoRail, BoardRidesJumpsAndScoresATrickOffARamp) {
    Play();
    PlayerRequest(0, 34, 0);
    Frame();
    EXPECT_EQ(d->action, 79);
    ASSERT_GE(Until(60, [&] { return d->action == 76; }), 0);
    EXPECT_EQ(tw->head.motion.request, 121);
    // Carving turns sideways speed into forward speed: 0.6 x 10 + 0.4 x |(10, 2)|, 0.6 x 2.
    tw->head.spd = {10.0f, 0.0f, 2.0f};
    PlayerBoardAccel(d, &tw->head, PlayerTaskTbl[0]->work64, 7.82f);
    EXPECT_NEAR(tw->head.spd.x, 10.079f, 0.001f);
    EXPECT_NEAR(tw->head.spd.z, 1.2f, 0.0001f);
    struct Case {
        f32 speed;
        u8 action, rank;
        s16 motion;
        s16 points; // on landing; 0 none
    };
    const Case cases[] = {{3.0f, 80, 3, 127, 0}, {6.0f, 81, 1, 143, 500}, {7.0f, 81, 0, 142, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ASSERT_GE(Until(60, [&] { return d->action == 76 && (d->status & PLST_GROUND); }), 0);
        Task* ramp = ColliTestTarget(3, {d->pos.x, kGround - 5.0f, d->pos.z}, 2.0f);
        ASSERT_NE(ramp, nullptr);
        ramp->data1->kind = 24;
        tw->head.spd = {c.speed, 0.0f, 0.0f};
        tw->head.carrier = ramp;
        Press(kJump);
        ASSERT_EQ(d->action, c.action);
        EXPECT_EQ(tw->trickRank, c.rank);
        EXPECT_EQ(tw->head.motion.request, c.motion);
        TaskRelease(ramp);
        ASSERT_GE(Until(120, [&] { return d->action == 76; }), 0);
        Task* popup = TaskFindByName("DispTechniqueScore");
        if (c.points) {
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(reinterpret_cast<s16*>(popup->work16)[1], c.points);
            TaskRelease(popup);
        } else {
            EXPECT_EQ(popup, nullptr);
        }
    }
    // Crouched with the jump button held (77), releasing it, not pressing it, jumps.
    d->action = 77;
    Button(kJump, true);
    Frame();
    EXPECT_EQ(d->action, 77);
    Button(kJump, false);
    Frame();
    EXPECT_EQ(d->action, 80);
    // The stop request takes the hero off the board.
    ASSERT_GE(Until(120, [&] { return d->action == 76; }), 0);
    PlayerRequest(0, 36, 0);
    Frame();
    EXPECT_EQ(d->action, 0);
}

// The board's owned sound on stage 10 is pitched by the forward speed, up to a top pitch word
// (64592 as a word) that it keeps from speed x 256 = 3153 on.
TEST_F(TarvoRail, BoardSoundPitchRisesWithSpeedToItsTop) {
    Play();
    PlayerRequest(0, 34, 0);
    ASSERT_GE(Until(60, [&] { return d->action == 76 && (d->status & PLST_GROUND); }), 0);
    const s16 stage = StageNumber;
    StageNumber = 10;
    // The stage's sound sheet with a cue for the board's sound 6.
    SeParam cues[8] = {};
    for (s32 i = 0; i < 8; i++) cues[i] = SeParam{0, (s8)i, 0, 0, 0, 0};
    SeParamTable sheet = {8, cues};
    const SeParamTable* kept = SeTable->tables[5];
    SeTable->tables[5] = &sheet;
    for (const f32 speed : {6.0f, 20.0f, 60.0f}) {
        SCOPED_TRACE(speed);
        tw->head.spd = {speed, 0.0f, 0.0f};
        TarvoBoardMove(d, PlayerTaskTbl[0]->work64, tw);
        const f32 after = std::fabs(tw->head.spd.x);
        const SeSlot* slot = nullptr;
        for (const SeSlot& s : SeTable->slots)
            if (s.owner == d && s.id == 6) slot = &s;
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(slot->flags & SE_PITCH_SET);
        if (after * 256.0f < 3153.0f)
            EXPECT_NEAR(slot->pitch, after * 256.0f - 4096.0f, 1.0f);
        else
            EXPECT_EQ((u16)slot->pitch, 64592u);
    }
    SeStopOwner(d);
    SeTable->tables[5] = kept;
    StageNumber = stage;
}
