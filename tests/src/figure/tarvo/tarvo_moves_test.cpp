// The hero's own moves in the real stage frame loop with a scripted pad on the flat synthetic
// stage: the crouch and its somersault, the spin charge released into a roll, the jump, the air
// dash with nothing to home on and the landing, with their sounds in order; the action machine's
// requests through the player core's request routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/input.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player_action.h"
#include "src/player_item.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

constexpr u32 kJump = plat::PAD_SLOT_A;
constexpr u32 kAction = plat::PAD_SLOT_B;

class TarvoMoves : public StageSessionTest {
  protected:
    void Prepare() override { pads.input.SetPadConnected(0, true); }
    void TearDown() override {
        if (SeTable) SeTable->tables[2] = saved_;
        StageSessionTest::TearDown();
    }
    // Plays the stage with the hero standing still on the ground; the hero's sound bank playable.
    void Stand() {
        ASSERT_TRUE(StartAndPlay(12, 0));
        d = PlayerData1Tbl[0];
        tw = TarvoWorkOf(0);
        ASSERT_NE(tw, nullptr);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
        saved_ = SeTable->tables[2];
        SeTable->tables[2] = &bank_;
        for (const SeSlot& s : SeTable->slots)
            slotIds_.push_back(s.id);
    }
    void Button(u32 slot, bool down) { pads.input.SetPadButton(0, slot, down); }
    // Back to standing by the stop request (the synthetic stage has no motions that would end).
    void Reset() {
        PlayerRequest(0, 36, 0);
        Step();
        ASSERT_EQ(d->action, 0);
    }
    // One frame; the hero's sounds that started in it are noted.
    void Step() {
        Frame();
        for (int i = 0; i < SE_SLOT_COUNT; i++) {
            const SeSlot& s = SeTable->slots[i];
            if (s.id != slotIds_[i] && s.owner == d) sounds.push_back(s.id);
            slotIds_[i] = s.id;
        }
    }
    void Steps(int n) {
        for (int i = 0; i < n; i++)
            Step();
    }
    // Frames until done() holds, at most n: the frames run, or -1.
    int StepUntil(int n, const std::function<bool()>& done) {
        for (int i = 0; i < n; i++) {
            if (done()) return i;
            Step();
        }
        return done() ? n : -1;
    }

    TaskData1* d = nullptr;
    TarvoWork* tw = nullptr;
    std::vector<s32> sounds;

  private:
    std::vector<SeParam> params_ = std::vector<SeParam>(64, SeParam{0, 1, 0, 0, 0, 0});
    SeParamTable bank_ = {64, params_.data()};
    const SeParamTable* saved_ = nullptr;
    std::vector<s32> slotIds_;
};

TEST_F(TarvoMoves, SpinChargeRollJumpAirDashAndLanding) {
    Stand();
    const PlayerPhysics& phys = tw->head.phys;
    Steps(10);
    // Hold the action button 60 frames: the spin charge starts in the 25th.
    Button(kAction, true);
    Steps(24);
    EXPECT_NE(d->action, 3);
    EXPECT_EQ(d->status & 0x400, 0x400); // crouched: the body hurts what it touches
    EXPECT_FLOAT_EQ(phys.radius, 1.6f);  // and is 40 % of its size
    EXPECT_FLOAT_EQ(phys.height, 4.0f);
    Step();
    EXPECT_EQ(d->action, 3);
    EXPECT_EQ(d->status & 0x500, 0x500);
    Steps(35);
    EXPECT_EQ(d->action, 3);
    EXPECT_FLOAT_EQ(tw->head.motionRate, phys.walkSpeed + 24 * 0.4f); // held below 10 by 0.4 steps
    // Release: a roll at the charge speed less one frame's drag.
    Button(kAction, false);
    Step();
    EXPECT_EQ(d->action, 4);
    EXPECT_NEAR(tw->head.spd.x, 10.06f, 0.1f);
    EXPECT_LT(tw->head.spd.x, 10.06f);
    EXPECT_FLOAT_EQ(tw->head.motionRate, 0.0f);
    // A jump out of the roll.
    Steps(9);
    EXPECT_EQ(d->action, 4);
    Button(kJump, true);
    Step();
    Button(kJump, false);
    EXPECT_EQ(d->action, 6);
    EXPECT_NEAR(tw->head.spd.y, phys.jumpSpeed, 0.1f);
    // Ten frames up, the second press dashes: nothing to home on, straight ahead at 5.0.
    Steps(10);
    Button(kJump, true);
    Step();
    Button(kJump, false);
    EXPECT_EQ(d->action, 13);
    EXPECT_EQ(tw->homingState, 2); // a straight dash, one frame in
    EXPECT_NEAR(tw->head.spd.x, 5.0f * 0.98f, 0.2f);
    // After 15 straight frames the dash ends in a fall, which lands.
    const int dash = StepUntil(20, [&] { return d->action != 13; });
    EXPECT_GE(dash, 12);
    EXPECT_LE(dash, 15);
    EXPECT_EQ(d->action, 10);
    ASSERT_GE(StepUntil(200, [&] { return d->action != 10; }), 0);
    EXPECT_TRUE(d->action == 0 || d->action == 1) << (int)d->action;
    // The charge, the roll, the jump, the dash and the landing were heard in that order.
    std::vector<s32> heard;
    for (s32 id : sounds)
        if ((id == 8206 || id == 8203 || id == 8193 || id == 8199 || id == 8195) &&
            (heard.empty() || heard.back() != id))
            heard.push_back(id);
    EXPECT_EQ(heard, (std::vector<s32>{8206, 8203, 8193, 8199, 8195}));
}

TEST_F(TarvoMoves, ButtonHeldBriefly) {
    Stand();
    struct Case {
        int frames; // frames the action button is held
        u8 action;  // the action after the release
    };
    const Case cases[] = {{2, 0}, {3, 61}, {24, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Reset();
        Steps(2);
        Button(kAction, true);
        Steps(c.frames);
        Button(kAction, false);
        Step();
        EXPECT_EQ(d->action, c.action);
        if (c.action == 61) {
            EXPECT_NEAR(tw->head.spd.x, 1.875f, 0.05f);
            EXPECT_EQ(tw->flipNext, 3);
        }
        EXPECT_EQ(tw->holdFrames, 0);
    }
}

TEST_F(TarvoMoves, Requests) {
    Stand();
    struct Case {
        s32 code, arg;
        u8 action; // 255: unchanged
        s16 motion;
    };
    const Case cases[] = {
        {9, 86, 18, 0},  // a motion that is not loaded plays entry 0
        {9, 999, 18, 0}, // out of the table: entry 0
        {11, 0, 255, -1}, {30, 0, 255, -1},
        {32, 0, 255, -1}, // hanging under a rail without its motion: swallowed
        {16, 0, 4, -1},   {22, 0, 38, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Reset();
        PlayerRequest(0, c.code, c.arg);
        Step();
        EXPECT_EQ(d->action, c.action == 255 ? 0 : c.action);
        if (c.motion >= 0) {
            EXPECT_EQ(tw->head.motion.request, c.motion);
        }
        if (c.action == 38) { // dizzy: nine flicks or presses of 20 each end it
            EXPECT_EQ(tw->actTimer, 180);
            for (int i = 0; i < 9; i++) {
                Button(kJump, true);
                Step();
                Button(kJump, false);
                Step();
            }
            EXPECT_EQ(d->action, 0);
        }
    }
}

// With the hero's motions loaded, so that motion requests stay and motions end.
class TarvoMovesMotions : public TarvoMoves {
  protected:
    void Prepare() override {
        TarvoMoves::Prepare();
        res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
    }
    // Up in a jump, 20 above the ground, facing +x, at rest.
    void Aloft() {
        d->pos.y = ground_ + 20.0f;
        d->ang[0] = d->ang[2] = 0;
        d->ang[1] = 0;
        d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
        d->action = 6;
        tw->head.spd = {0.0f, 0.0f, 0.0f};
        PlayerMove(PlayerTaskTbl[0]->work64)->velocity = {0.0f, 0.0f, 0.0f};
    }
    void Press(u32 slot) {
        Button(slot, true);
        Step();
        Button(slot, false);
    }
    f32 ground_ = 0.0f;
};

TEST_F(TarvoMovesMotions, AirDashHomesOnATargetAndReboundsInTurn) {
    Stand();
    ground_ = d->pos.y;
    // No dash below 8 units: the second press right after the jump does nothing.
    Press(kJump);
    ASSERT_EQ(d->action, 6);
    Press(kJump);
    EXPECT_EQ(d->action, 6);
    // A target 40 ahead and a little aside: the dash homes, turning at most 2048 a frame.
    for (int hit = 0; hit < 4; hit++) {
        SCOPED_TRACE(hit);
        Aloft();
        const KZS_VECTOR p = d->pos;
        Task* target = ColliTestTarget(3, {p.x + 40.0f, p.y - 5.0f, p.z + 10.0f}, 3.0f); // below: homed
        ASSERT_NE(target, nullptr);
        Step(); // the collision pass lists the target
        Press(kJump);
        ASSERT_EQ(d->action, 13);
        EXPECT_EQ(tw->homingState, 0); // locked on
        EXPECT_GT(d->ang[1], 0);
        EXPECT_LE(d->ang[1], 2048 * 2);
        Steps(3);
        EXPECT_EQ(d->action, 13);
        EXPECT_EQ(tw->homingState, 0);
        const KZS_VECTOR to = {target->data1->pos.x - d->pos.x, 0.0f, target->data1->pos.z - d->pos.z};
        EXPECT_NEAR((s16)d->ang[1], atan2f(to.z, to.x) * 10430.38f, 200.0f); // facing the target
        // The pass reports the target touched: the dash rebounds.
        ASSERT_EQ(ColliInjectHit(PlayerTaskTbl[0], 0, target, 0), 1);
        Step();
        EXPECT_EQ(d->action, 6);                           // rebounded
        EXPECT_EQ(tw->head.motion.request, 101 + hit % 3); // 101, 102, 103, 101
        EXPECT_EQ(tw->homingHits, (hit + 1) % 3);
        TaskRelease(target);
    }
}

TEST_F(TarvoMovesMotions, AirDashIgnoresATargetBehindOrTooFar) {
    Stand();
    ground_ = d->pos.y;
    const KZS_VECTOR offsets[] = {{-40.0f, 0.0f, 0.0f},
                                  {-40.0f, 0.0f, 40.0f},
                                  {120.0f, 0.0f, 0.0f}}; // behind, 135 degrees off, too far
    for (const KZS_VECTOR& o : offsets) {
        SCOPED_TRACE(o.x + o.z);
        Aloft();
        Task* target = ColliTestTarget(3, {d->pos.x + o.x, d->pos.y - 5.0f, d->pos.z + o.z}, 3.0f);
        ASSERT_NE(target, nullptr);
        Step();
        Press(kJump);
        ASSERT_EQ(d->action, 13);
        EXPECT_EQ(tw->homingState, 2); // straight on
        EXPECT_EQ(d->ang[1], 0);
        TaskRelease(target);
        PlayerRequest(0, 36, 0);
        Step();
    }
}

TEST_F(TarvoMovesMotions, RingLineDash) {
    Stand();
    tw->head.upgrades = 0x1;
    d->ang[1] = 0;
    const KZS_VECTOR c = d->colli->shapes[0].centre;
    // Rings made as the near list sees them (kind 17); one behind the player is never chosen.
    std::vector<Task*> rings;
    for (f32 x : {-15.0f, 20.0f, 36.0f}) {
        Task* r = ColliTestTarget(6, {c.x + x, c.y, c.z}, 5.0f);
        ASSERT_NE(r, nullptr);
        r->data1->kind = 17;
        rings.push_back(r);
    }
    Step();
    const TaskData1* first = TarvoRingFind(tw, d, 32.0f);
    EXPECT_EQ(first, rings[1]->data1);
    Press(kAction);
    ASSERT_EQ(d->action, 59);
    EXPECT_EQ(d->status & 0x400, 0x400);
    // Through two rings (their touches as the pass reports them), then nothing more ahead.
    for (int i = 1; i < 3; i++) {
        d->colli->lastOther = rings[i]->data1->colli;
        Step();
        ASSERT_EQ(d->action, 59);
    }
    EXPECT_EQ(tw->dashRings, 2);
    for (Task* r : rings)
        TaskRelease(r);
    ASSERT_GE(StepUntil(30, [&] { return d->action != 59; }), 0);
    EXPECT_EQ(d->action, 10);
    EXPECT_LE(sqrtf(tw->head.spd.x * tw->head.spd.x + tw->head.spd.y * tw->head.spd.y),
              2.1f); // no stick: slowed
}

TEST_F(TarvoMovesMotions, ChargedDash) {
    Stand();
    tw->head.upgrades = 0x2;
    for (bool target : {false, true}) {
        SCOPED_TRACE(target);
        Reset();
        Task* t = target ? ColliTestTarget(3, {d->pos.x + 60.0f, d->pos.y + 5.0f, d->pos.z}, 3.0f) : nullptr;
        Button(kAction, true);
        ASSERT_GE(StepUntil(200, [&] { return (d->status & 0x200) != 0; }), 0); // charged after 120 frames
        EXPECT_NE(d->action, 3);
        Steps(2);
        Button(kAction, false);
        Step();
        EXPECT_EQ(d->status & 0x200, 0); // spent either way
        if (!target) {
            EXPECT_NE(d->action, 60);
            continue;
        }
        ASSERT_EQ(d->action, 60);
        EXPECT_GT(tw->head.spd.y, 15.0f); // launched up 16
        Steps(3);
        ASSERT_EQ(d->action, 60);
        const KZS_VECTOR v = PlayerMove(PlayerTaskTbl[0]->work64)->velocity;
        EXPECT_NEAR(sqrtf(v.x * v.x + v.y * v.y + v.z * v.z), 10.0f, 0.3f); // homing at 10
        TaskRelease(t);
    }
}

TEST_F(TarvoMovesMotions, GrabMarksTheEnemyForItsBall) {
    Stand();
    tw->head.upgrades = 0x4;
    d->ang[1] = 0;
    // An enemy ahead as the near list sees it, with the record enemies keep; a target without
    // one is never grabbed.
    Task* plain = ColliTestTarget(3, {d->pos.x + 15.0f, d->pos.y + 5.0f, d->pos.z}, 3.0f);
    Task* enemy = ColliTestTarget(3, {d->pos.x + 30.0f, d->pos.y + 5.0f, d->pos.z}, 3.0f);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(enemy, nullptr);
    EnemyWork* ew = EnemyWorkNew(enemy);
    ASSERT_NE(ew, nullptr);
    // Nearer still, a target whose slot holds a record of its own kind (zeroed, of the enemies'
    // size): not an enemy's, so it is not grabbed and its record is not written.
    Task* other = ColliTestTarget(3, {d->pos.x + 10.0f, d->pos.y + 5.0f, d->pos.z}, 3.0f);
    ASSERT_NE(other, nullptr);
    void* own = MemCallocG(1, sizeof(EnemyWork), "..\\..\\tests\\tarvo_moves", 1);
    ASSERT_NE(own, nullptr);
    SlotSet(other->work64, own);
    Step(); // the collision pass lists them
    EXPECT_EQ(TarvoGrabTargetFind(tw), enemy);
    tw->head.offerExtra = 74; // the window's choice (the offer behind the filler)
    Press(kAction);
    ASSERT_EQ(d->action, 74);
    EXPECT_EQ(ew->flags & ENEMY_BALL, ENEMY_BALL);
    EXPECT_EQ(ew->holder, 0);
    EXPECT_EQ(enemy->data1->status & PLST_HIT, PLST_HIT);
    EXPECT_EQ(plain->data1->status & PLST_HIT, 0);
    EXPECT_EQ(other->data1->status & PLST_HIT, 0);
    EXPECT_EQ(static_cast<EnemyWork*>(own)->flags, 0u);
    Steps(21);
    EXPECT_EQ(d->action, 74);
    Step();
    EXPECT_EQ(d->action, 0); // from its 22nd frame it stands
    TaskRelease(plain);
    TaskRelease(other);
    TaskRelease(enemy);
}

// With the power upgrade a spin charge held 120 frames becomes charged: its manager holds the speed
// cap at 0.5 until the button is let go and then gives the cap back.
TEST_F(TarvoMoves, ChargedSpinHoldsTheSpeedCapUntilReleased) {
    Stand();
    tw->head.upgrades |= 0x20002;
    const f32 cap = tw->head.phys.speedCap;
    Button(kAction, true);
    ASSERT_GE(StepUntil(200, [&] { return (d->status & 0x200) != 0; }), 0);
    Step();
    EXPECT_NE(TaskFindByName("ManageTarvoLightSpinCharge"), nullptr);
    EXPECT_FLOAT_EQ(tw->head.phys.speedCap, 0.5f);
    Button(kAction, false);
    Steps(2);
    EXPECT_EQ(TaskFindByName("ManageTarvoLightSpinCharge"), nullptr);
    EXPECT_FLOAT_EQ(tw->head.phys.speedCap, cap);
}

// A speed-up shoe that overlaps the charge, begun before it or during it: once both have ended
// the hero has its own speed cap again, whichever ends first.
TEST_F(TarvoMoves, ChargedSpinAndAShoeLeaveTheSpeedCapAsItWas) {
    Stand();
    tw->head.upgrades |= 0x20002;
    const f32 cap = tw->head.phys.speedCap;
    for (bool shoeFirst : {false, true}) {
        SCOPED_TRACE(shoeFirst);
        tw->head.phys.speedCap = cap; // each order starts from the hero's own cap
        if (shoeFirst) {
            PlayerSpeedUpGive(0);
            Step();
        }
        Button(kAction, true);
        ASSERT_GE(StepUntil(200, [&] { return (d->status & 0x200) != 0; }), 0);
        Step();
        ASSERT_NE(TaskFindByName("ManageTarvoLightSpinCharge"), nullptr);
        if (!shoeFirst) {
            PlayerSpeedUpGive(0);
            Step();
            Button(kAction, false);
            Steps(2);
            EXPECT_FLOAT_EQ(tw->head.phys.speedCap, 2.0f * cap); // the shoe still runs
            TaskRelease(TaskFindByName("PlayerSpeedUp"));
        } else {
            TaskRelease(TaskFindByName("PlayerSpeedUp"));
            Button(kAction, false);
            Steps(2);
        }
        ASSERT_EQ(TaskFindByName("ManageTarvoLightSpinCharge"), nullptr);
        EXPECT_FLOAT_EQ(tw->head.phys.speedCap, cap);
        Steps(30);
    }
}

// A switch of base character while the charge is held frees the hero's records: the manager
// ends without reading them and leaves the new character's speed cap alone.
TEST_F(TarvoMoves, ChargedSpinEndsWhenTheHerosRecordsAreReplaced) {
    Stand();
    tw->head.upgrades |= 0x20002;
    Button(kAction, true);
    ASSERT_GE(StepUntil(200, [&] { return (d->status & 0x200) != 0; }), 0);
    Step();
    ASSERT_NE(TaskFindByName("ManageTarvoLightSpinCharge"), nullptr);
    TaskRelease(PlayerTaskTbl[0]);
    ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
    const f32 cap = PlayerWorkTbl[0]->phys.speedCap;
    Step();
    EXPECT_EQ(TaskFindByName("ManageTarvoLightSpinCharge"), nullptr);
    EXPECT_EQ(PlayerWorkTbl[0]->phys.speedCap, cap);
    Button(kAction, false);
}

// A defeated enemy the hero had grabbed becomes a ball in the hero's hands: the hold request
// that the ball posts hands the ball itself over, so the hero holds it (carried) and can throw it.
TEST_F(TarvoMoves, AGrabbedEnemysBallIsHeldByTheHero) {
    Stand();
    const KZS_VECTOR one = {1.0f, 1.0f, 1.0f};
    Task* ball = EnemyBallCreate(0, nullptr, nullptr, &one, nullptr);
    ASSERT_NE(ball, nullptr);
    Step();
    EXPECT_EQ(d->action, PLACT_HOLD_STAND);
    EXPECT_EQ(d->status & PLST_HOLDING, PLST_HOLDING);
    EXPECT_EQ(tw->head.held, ball);
    EXPECT_EQ(tw->head.grabber, nullptr);
    EXPECT_EQ(ball->data1->status & 0x8000, 0x8000);
}

} // namespace
