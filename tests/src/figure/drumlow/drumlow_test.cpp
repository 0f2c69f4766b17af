// The villain on foot: made with its record, motion table and five shapes (also by the
// base-character switch); in the real frame loop it stands, jumps (no higher for a held button)
// and lands, struggles, takes requests (motion entries out of the table, liquid, while holding),
// punches and kicks (not the fallback offer on stage 90), lifts from the grip frame, carries,
// throws and sets down; the free move; no player after a failed allocation; spot checks of the
// action-motion table.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/main_gc.h"
#include "src/figure/corvin/corvin.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/figure_work.h"
#include "src/player_action.h"
#include "src/pad.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/carry_object.h"
#include "tests/support/memory_probe.h"
#include "tests/support/motion_table_check.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {
// The villain's record of a player; null unless the player exists and is of base 3.
DrumlowWork* DrumlowWorkOf(s32 player) {
    return FigureWorkOf<DrumlowWork>(player, PLBASE_VILLAIN);
}


// The villain's body: a root (230) with the hands (240, 241) 10 up and 2 ahead, 1 to either
// side, and the kicking foot (238) low in front (model space: the body faces -x).
std::string VillainModelFile() {
    return PlayerModelTreeBytes({{230, 0, 0, 0}, {240, -2, 10, 1}, {241, -2, 10, -1}, {238, -3, 2, 0}});
}

class Drumlow : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("DRUMTN.PRS", PlayerMotionFileForTable(DrumlowMotionTable, DRUMLOW_MOTION_COUNT));
        res.Put("DRUMDL.PRS", VillainModelFile());
    }
    // The synthetic stages make the walker for character 3 (the villain on foot plays stages
    // that have no stand-in here): the hero's stage is played and player 0 made again as the
    // villain at the hero's place, the hero's bubble going with the hero.
    void PlayVillain() {
        ASSERT_TRUE(StartAndPlay(12, 0));
        const KZS_VECTOR at = PlayerData1Tbl[0]->pos;
        TaskRelease(PlayerTaskTbl[0]);
        while (Task* bubble = TaskFindByName("ObjectMizuiki"))
            TaskRelease(bubble);
        CreateDrumlow(0);
        ASSERT_NE(PlayerTaskTbl[0], nullptr);
        PlayerData1Tbl[0]->pos = at;
        d = PlayerData1Tbl[0];
        dw = DrumlowWorkOf(0);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(dw, nullptr);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    }
    void Tap(u16 button) {
        pads.input.SetPadButton(0, button, true);
        Frame();
        pads.input.SetPadButton(0, button, false);
    }
    // The highest point of a jump, the jump button held for hold frames.
    f32 JumpPeak(int hold) {
        const f32 y0 = d->pos.y;
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
        f32 peak = y0;
        for (int i = 0; i < 120 && (i < 2 || !(d->status & PLST_GROUND)); i++) {
            if (i == hold) pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
            Frame();
            peak = std::max(peak, d->pos.y);
        }
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
        Until(60, [&] { return d->action == 0; });
        return peak - y0;
    }

    TaskData1* d = nullptr;
    DrumlowWork* dw = nullptr;
};

TEST_F(Drumlow, MadeWithItsShapesAndDestroyed) {
    PlayVillain();
    Task* t = PlayerTaskTbl[0];
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, "Drumlow");
    EXPECT_EQ(t->dest, DrumlowDestroy);
    EXPECT_EQ(t->disp, DrumlowDisplay);
    EXPECT_EQ(t->dispExtra, DrumlowSilhouetteDraw);
    DrumlowWork* w = DrumlowWorkOf(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->head.charId, 3);
    EXPECT_EQ(w->head.motion.entries, DrumlowMotionTable);
    ASSERT_NE(t->data1->colli, nullptr);
    ASSERT_EQ(t->data1->colli->shapeCount, 5);
    const ColliShape* s = t->data1->colli->shapes;
    EXPECT_FLOAT_EQ(s[0].a, 2.7f); // from the first frame on
    EXPECT_FLOAT_EQ(s[0].c, 0.78f);
    EXPECT_FLOAT_EQ(s[1].a, 3.5f);
    EXPECT_FLOAT_EQ(s[2].a, 1.5f);
    for (int i : {3, 4}) {
        EXPECT_EQ(s[i].state, 0xE5);
        EXPECT_TRUE(s[i].attr & 0x10) << i; // off outside the punch
    }
    // Body, centre and head shapes at 4, the centre height and the head height.
    const TaskData1* d0 = t->data1;
    EXPECT_FLOAT_EQ(s[0].centre.y, d0->pos.y + 4.0f);
    EXPECT_FLOAT_EQ(s[1].centre.y, d0->pos.y + 10.0f);
    EXPECT_FLOAT_EQ(s[2].centre.y, d0->pos.y + 14.5f);

    // A new villain: the physics radius until the first frame, standing motion set up.
    TaskRelease(t);
    // Frees are deferred ten frames: the record can still be read after the destructor.
    EXPECT_EQ(w->texList, nullptr);
    EXPECT_EQ(w->modelFile, nullptr);
    EXPECT_EQ(w->motionFile, nullptr);
    CreateDrumlow(0);
    t = PlayerTaskTbl[0];
    ASSERT_NE(t, nullptr);
    w = DrumlowWorkOf(0);
    EXPECT_FLOAT_EQ(t->data1->colli->shapes[0].a, 8.5f);
    EXPECT_EQ(t->data1->action, 0);
    EXPECT_EQ(w->head.motion.cur, 0);
    EXPECT_EQ(DrumlowMotionTable[w->head.motion.cur].motion, 90);
    Frame();
    EXPECT_FLOAT_EQ(t->data1->colli->shapes[0].a, 2.7f);
}

TEST_F(Drumlow, BodyBlinksWhileInvulnerable) {
    PlayVillain();
    // The node points come from the body's drawing: none is made in the frames in which bit 1 of
    // the counting-down timer is set.
    d->timer = 5;
    std::vector<bool> drawn;
    for (int i = 0; i < 4; i++) {
        dw->head.nodePos[0] = {0.0f, 0.0f, 0.0f};
        Frame();
        drawn.push_back(dw->head.nodePos[0].y != 0.0f);
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, false, true})); // timers 4, 3, 2, 1
    EXPECT_NEAR(dw->head.nodePos[0].y, d->pos.y + 10.0f, 1e-3f);
}

TEST_F(Drumlow, JumpsOneHeightWhateverTheHold) {
    PlayVillain();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(d->action, 6);
    EXPECT_EQ(dw->head.motion.request, 65);
    EXPECT_NEAR(dw->head.spd.y, 1.66f, 0.1f);
    ASSERT_GE(Until(200, [&] { return d->action == 0 || d->action == 1; }), 0);
    Until(30, [&] { return d->action == 0; });
    const f32 tap = JumpPeak(1);
    const f32 held = JumpPeak(40);
    EXPECT_GT(tap, 5.0f);
    EXPECT_FLOAT_EQ(held, tap); // row 3 holds the jump for 0 frames
    EXPECT_NEAR(d->pos.y, -20.0f, 0.01f);
}

// In two-player play the second player's jump off a moving floor takes the move of his own carry
// record: a turning floor moves each player by the turn at his own place.
class DrumlowTwoPlayers : public Drumlow {
  protected:
    void TearDown() override {
        Drumlow::TearDown();
        TwoPlayerMode = 0;
        DirectStart = {0, 0, 0};
    }
};

TEST_F(DrumlowTwoPlayers, PlayerTwosJumpTakesHisOwnCarryMove) {
    ASSERT_TRUE(StartTwoPlayersAndPlay(12, 0, 0));
    TaskRelease(PlayerTaskTbl[1]);
    CreateDrumlow(1);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);
    ASSERT_NE(PlayerWork64Tbl[1], nullptr);
    TaskData1* d2 = PlayerData1Tbl[1];
    PlayerWork* pw = &DrumlowWorkOf(1)->head;
    Task* floor = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, NullRoutine, "turning floor");
    ASSERT_NE(floor, nullptr);
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(floor->work56);
    carry[0].move = {9.0f, 0.0f, -6.0f}; // the turn at player 1's place, far off
    carry[1].move = {-0.5f, 0.25f, 0.75f};
    pw->carrier = floor;
    d2->status &= (u16)~PLST_NO_INPUT;
    // The jump start driven by hand, with the press as the frame's pad read leaves it.
    PadJumpPressed[1] = 1;
    ASSERT_EQ(DrumlowJumpStart(d2, pw), 1);
    PadJumpPressed[1] = 0;
    const KZS_VECTOR push = PlayerMove(PlayerWork64Tbl[1])->push;
    EXPECT_FLOAT_EQ(push.x, -0.5f);
    EXPECT_FLOAT_EQ(push.y, 0.25f);
    EXPECT_FLOAT_EQ(push.z, 0.75f);
    pw->carrier = nullptr;
    TaskRelease(floor);
}

TEST_F(Drumlow, StruggleEndsAfterNinePresses) {
    PlayVillain();
    PlayerRequest(0, 22, 0); // held fast
    Frame();
    EXPECT_EQ(d->action, 38);
    EXPECT_EQ(dw->head.motion.request, 55);
    EXPECT_EQ(dw->struggleTimer, 180);
    for (int i = 0; i < 8; i++) {
        Tap(plat::PAD_SLOT_B);
        Frame();
    }
    EXPECT_EQ(d->action, 38);
    EXPECT_EQ(dw->struggleTimer, 20);
    Tap(plat::PAD_SLOT_B);
    EXPECT_EQ(d->action, 0);
}

TEST_F(Drumlow, RequestsOutOfTheTableAndInLiquid) {
    PlayVillain();
    struct Case {
        int code, arg;
        u8 action;
        s16 motion;
    };
    const Case cases[] = {
        {9, 40, 18, 40}, {9, 164, 18, 0}, {9, -1, 18, 0}, {33, 163, 53, 163}, {33, 500, 53, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.arg);
        PlayerRequest(0, c.code, c.arg);
        Frame();
        EXPECT_EQ(d->action, c.action);
        EXPECT_EQ(dw->head.motion.request, c.motion);
        PlayerRequest(0, PLREQ_STOP, 0);
        Frame();
    }
    // In liquid (action 55) only the stop request counts.
    PlayerRequest(0, PLREQ_DROWNED, 0);
    Frame();
    EXPECT_EQ(d->action, 55);
    EXPECT_EQ(dw->head.motion.request, 57);
    for (int code : {4, 9, 22, 24}) {
        PlayerRequest(0, code, 0);
        Frame();
        EXPECT_EQ(d->action, 55) << code;
    }
    PlayerRequest(0, PLREQ_STOP, 0);
    Frame();
    EXPECT_EQ(d->action, 0);
}

// A jump lands clearing the free-orientation and attack bits; a fall (request 5, gravity alone)
// lands keeping them, as a launch of action 9 does.
TEST_F(Drumlow, OnlyTheJumpLandingClearsTheAttackBits) {
    PlayVillain();
    struct Case {
        bool jump;
        bool keeps;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.jump ? "jump" : "fall");
        if (c.jump) {
            Tap(plat::PAD_SLOT_A);
        } else {
            d->pos.y += 20.0f;
            PlayerRequest(0, 5, 0);
            Frame();
        }
        ASSERT_EQ(d->action, c.jump ? 6 : 10);
        d->status |= 0x500;
        const u8 air = d->action;
        ASSERT_GE(Until(200, [&] { return d->action != air; }), 0);
        EXPECT_TRUE(d->status & PLST_GROUND);
        EXPECT_EQ((d->status & 0x500) == 0x500, c.keeps);
        d->status &= (u16)~0x500;
        ASSERT_GE(Until(60, [&] { return d->action == 0; }), 0);
    }
}

TEST_F(Drumlow, PunchesStandingAndKicksOnTheMove) {
    PlayVillain();
    const ColliShape* s = d->colli->shapes;
    // On stage 90 a fallback offer 60 (offerExtra not in the ring) runs nothing.
    const s16 stage = StageNumber;
    StageNumber = 90;
    Tap(plat::PAD_SLOT_B); // offer 60 is the ring's first and offerExtra is not in the ring
    EXPECT_EQ(d->action, 0);
    StageNumber = stage;
    Frame();
    Tap(plat::PAD_SLOT_B); // the action button runs offer 60 on the ground with empty hands
    EXPECT_EQ(d->action, 60);
    EXPECT_EQ(dw->head.motion.request, 162); // below the walk speed: the punch
    ASSERT_GE(Until(10, [&] { return dw->head.motion.cur == 162; }), 0);
    EXPECT_FALSE(s[3].attr & 0x10);
    EXPECT_TRUE(s[4].attr & 0x10);
    EXPECT_FLOAT_EQ(s[3].a, 3.0f);
    // The punch sphere sits at the grip point of the last drawing.
    EXPECT_FLOAT_EQ(s[3].centre.y, dw->head.nodePos[0].y);
    EXPECT_NEAR(s[3].centre.y, d->pos.y + 10.0f, 1e-3f);
    // Its sound comes 18 frames later from a delayed-sound task.
    Task* later = TaskFindByName("PSubCallSEWithWait");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->work16->word[0], 0x2008u);
    // Motion 162 plays once (20 steps at 0.5) and the villain stands again.
    ASSERT_GE(Until(40, [&] { return d->action == 0; }), 10);
    EXPECT_TRUE(s[3].attr & 0x10);

    // Walking faster than the walk speed the same button kicks.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    ASSERT_GE(Until(60, [&] { return dw->head.spd.x > dw->head.phys.walkSpeed; }), 0);
    Tap(plat::PAD_SLOT_B);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    EXPECT_EQ(d->action, 60);
    EXPECT_EQ(dw->head.motion.request, 163);
    EXPECT_EQ(dw->head.spd.x, 0.0f);
    ASSERT_GE(Until(10, [&] { return dw->head.motion.cur == 163; }), 0);
    EXPECT_TRUE(s[3].attr & 0x10);
    EXPECT_FALSE(s[4].attr & 0x10);
    EXPECT_NEAR(s[4].centre.y, d->pos.y + 2.0f, 0.5f); // the foot
}

TEST_F(Drumlow, FreeMoveByStickAndButtons) {
    PlayVillain();
    struct Case {
        int x, y;
        bool up; // pad bit 0x400 held
        f32 dx, dy;
    };
    // Camera heading 0: the stick's x moves along x; with 0x400 the stick's y moves up or down.
    const Case cases[] = {{100, 0, false, 5.0f, 0.0f},
                          {14, -14, false, 0.0f, 0.0f},
                          {0, -100, true, 0.0f, 5.0f},
                          {0, 100, true, 0.0f, -5.0f},
                          {-100, 0, true, 0.0f, 0.0f}};
    PlayerWork* pw = &dw->head;
    const auto yaw = PadCameraYaw;
    PadCameraYaw = [](s32) { return 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.up);
        PlayerPad[0] = {};
        PlayerPad[0].x1 = (s16)c.x;
        PlayerPad[0].y1 = (s16)c.y;
        PlayerPad[0].on = c.up ? 0x400u : 0u;
        const KZS_VECTOR at = d->pos;
        PlayerFreeMove(pw, d);
        EXPECT_NEAR(d->pos.x - at.x, c.dx, 1e-4f);
        EXPECT_NEAR(d->pos.y - at.y, c.dy, 1e-4f);
        EXPECT_NEAR(d->pos.z - at.z, 0.0f, 1e-4f);
    }
    PadCameraYaw = yaw;
    // Pad bit 0x2 puts the player back at its start.
    f32 start[3];
    s32 ang[3];
    ASSERT_EQ(StartPositionGet(0, start, ang), 1);
    d->pos.y += 50.0f;
    PlayerPad[0] = {};
    PlayerPad[0].press = 0x2;
    PlayerFreeMove(pw, d);
    EXPECT_FLOAT_EQ(d->pos.x, start[0]);
    EXPECT_FLOAT_EQ(d->pos.y, start[1]);
    EXPECT_FLOAT_EQ(d->pos.z, start[2]);
    PlayerPad[0] = {};
}

TEST_F(Drumlow, CarriesThrowsAndSetsDown) {
    PlayVillain();
    struct Case {
        u8 tag;     // shape tag 6 makes the held offer a throw, else a set-down
        u8 action;  // the offer's action
        s16 motion; // its motion
    };
    const Case cases[] = {{6, 26, 50}, {0, 20, 53}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Task* obj = CarryObjectCreate(10, {d->pos.x + 30.0f, d->pos.y, d->pos.z}, c.tag);
        ASSERT_NE(obj, nullptr);
        // An object that takes hold of the player (request 26) goes into the hands.
        PlayerGrabbedBy(0, obj);
        Frame();
        EXPECT_EQ(d->action, 21);
        EXPECT_EQ(dw->head.held, obj);
        EXPECT_EQ(dw->head.grabber, nullptr);
        EXPECT_TRUE(d->status & PLST_HOLDING);
        EXPECT_TRUE(obj->data1->status & 0x8000);
        // The display puts it between the hands, 1.2 below them.
        EXPECT_NEAR(obj->data1->pos.y, d->pos.y + 10.0f - 1.2f, 1e-3f);
        Frame();
        EXPECT_EQ(dw->head.held, obj); // it may be circled: it stays in the hands

        Tap(plat::PAD_SLOT_B);
        EXPECT_EQ(d->action, c.action);
        EXPECT_EQ(dw->head.motion.request, c.motion);
        ASSERT_GE(Until(60, [&] { return !(d->status & PLST_HOLDING); }), 0);
        EXPECT_EQ(dw->head.held, nullptr);
        EXPECT_FALSE(obj->data1->status & 0x8000);
        const KZS_VECTOR& v = PlayerMove(obj->work64)->velocity;
        if (c.action == 26) {
            // Thrown forward with (2.0, 0.8, 0) of the villain's frame.
            EXPECT_NEAR(v.y, 0.8f, 1e-4f);
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 2.0f, 1e-4f);
            EXPECT_LE(dw->head.motion.frame, 3.5f);
        }
        ASSERT_GE(Until(60, [&] { return d->action == 0; }), 0);
        TaskRelease(obj);
    }
    // An aimed throw without targets keeps the object; the forward throw of 52 goes at frame 2.
    Task* obj = CarryObjectCreate(10, d->pos, 6);
    ASSERT_NE(obj, nullptr);
    PlayerGrabbedBy(0, obj);
    Frame();
    ASSERT_EQ(dw->head.held, obj);
    NearTargets[0][0].data1 = nullptr;
    dw->head.motion.request = 49;
    dw->head.motion.frame = 4.0f;
    EXPECT_EQ(DrumlowThrowRelease(d, &dw->head), 0);
    EXPECT_EQ(dw->head.held, obj);
    // The forward throw of motion 52 releases from frame 2.
    dw->head.motion.request = 52;
    dw->head.motion.frame = 1.9f;
    EXPECT_EQ(DrumlowThrowRelease(d, &dw->head), 0);
    dw->head.motion.frame = 2.0f;
    EXPECT_EQ(DrumlowThrowRelease(d, &dw->head), 1);
    EXPECT_EQ(dw->head.held, nullptr);
    TaskRelease(obj);
    // Lifting (action 19): the grip on the object faced in front is tried from motion frame 5
    // (the fox's handler from frame 3).
    struct Lift {
        s32 (*step)(TaskData1*, PlayerWork*, TaskWork64*);
        f32 frame;
        bool grips;
    };
    const Lift lifts[] = {{DrumlowLiftStep, 4.9f, false},
                          {DrumlowLiftStep, 5.0f, true},
                          {CorvinLiftStep, 2.9f, false},
                          {CorvinLiftStep, 3.0f, true}};
    for (const Lift& l : lifts) {
        SCOPED_TRACE(l.frame);
        d->ang[1] = 0;
        Task* obj2 = CarryObjectCreate(10, {d->pos.x + 10.0f, d->pos.y, d->pos.z});
        ASSERT_NE(obj2, nullptr);
        Frame(); // the collision pass: the body touches the object's side
        ASSERT_EQ(d->colli->flags & (COLLI_HIT | COLLI_SIDE), COLLI_HIT | COLLI_SIDE);
        d->action = 19;
        dw->head.motion.frame = l.frame;
        EXPECT_EQ(l.step(d, &dw->head, PlayerTaskTbl[0]->work64), l.grips ? 1 : 0);
        EXPECT_EQ(d->action, l.grips ? 21 : 19);
        EXPECT_EQ(dw->head.held, l.grips ? obj2 : nullptr);
        EXPECT_EQ((obj2->data1->status & 0x8000) != 0, l.grips);
        PlayerHoldRelease(d, &dw->head);
        dw->head.held = nullptr;
        dw->head.contact = nullptr;
        TaskRelease(obj2);
    }
    PlayerSetStand(d, &dw->head);
}

TEST_F(Drumlow, RequestsWhileHolding) {
    PlayVillain();
    Task* a = CarryObjectCreate(10, d->pos, 6);
    Task* b = CarryObjectCreate(10, d->pos, 6);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    PlayerGrabbedBy(0, a);
    Frame();
    ASSERT_EQ(dw->head.held, a);
    // Request 26 while holding puts the grabbing object in the hands in place of the held one.
    PlayerGrabbedBy(0, b);
    Frame();
    EXPECT_EQ(d->action, 21);
    EXPECT_EQ(dw->head.held, b);
    EXPECT_TRUE(b->data1->status & 0x8000);
    // Request 22 (held fast) lets the object go before the struggle starts.
    PlayerRequest(0, 22, 0);
    Frame();
    EXPECT_EQ(d->action, 38);
    EXPECT_EQ(dw->head.held, nullptr);
    EXPECT_FALSE(d->status & PLST_HOLDING);
    EXPECT_FALSE(b->data1->status & 0x8000);
    // A bump (request 24): action 16 with motion 24.
    PlayerRequest(0, 24, 0);
    Frame();
    EXPECT_EQ(d->action, 16);
    EXPECT_EQ(dw->head.motion.request, 24);
    TaskRelease(a);
    TaskRelease(b);
}

TEST_F(Drumlow, BaseCharacterSwitchMakesTheVillain) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    PlayerEventParts parts{};
    PlayerWork* pw = PlayerEventTakeOver(PLBASE_VILLAIN, &parts);
    ASSERT_NE(pw, nullptr);
    ASSERT_NE(PlayerTaskTbl[1], nullptr);
    EXPECT_STREQ(PlayerTaskTbl[1]->name, "Drumlow");
    EXPECT_EQ(DrumlowWorkOf(1), reinterpret_cast<DrumlowWork*>(pw));
    EXPECT_EQ(PlayerData1Tbl[1]->action, 54);
    PlayerEventRelease(PLBASE_VILLAIN);
}

TEST_F(Drumlow, FailedAllocationLeavesNoPlayer) {
    PlayVillain();
    for (int ok : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(ok);
        TaskRelease(PlayerTaskTbl[0]);
        {
            MemoryProbe probe;
            probe.failAfter(ok); // the task, its three records, then the work record
            CreateDrumlow(0);
            EXPECT_EQ(PlayerTaskTbl[0], nullptr);
            EXPECT_EQ(PlayerWorkTbl[0], nullptr);
        }
        CreateDrumlow(0);
        ASSERT_NE(PlayerTaskTbl[0], nullptr);
    }
}

TEST(DrumlowMotionTable, Entries) {
    ExpectMotionEntries(DrumlowMotionTable, {{0, {90, 230, 3, 0, 0, 0.0625f, 0.1f}},
                                             {6, {91, 230, 11, 6, 0, 0.25f, 2.2f}},
                                             {14, {109, 230, 4, 15, 0, 0.125f, 0.4f}},
                                             {53, {142, 230, 7, 0, 0, 1.0f, 0.25f}},
                                             {84, {84, 230, 4, 0, 0, 0.0625f, 0.15f}},
                                             {93, {93, 230, 10, 93, 0, 0.25f, 1.0f}},
                                             {98, {98, 230, 3, 98, 0, 0.5f, 0.0f}},
                                             {108, {108, 230, 4, 66, 0, 0.25f, 0.4f}},
                                             {161, {161, 230, 4, 66, 0, 0.25f, 0.4f}},
                                             {162, {162, 230, 9, 0, 0, 0.25f, 0.5f}},
                                             {163, {163, 230, 9, 0, 0, 0.25f, 0.5f}}});
}

} // namespace
