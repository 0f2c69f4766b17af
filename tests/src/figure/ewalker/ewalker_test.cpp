// The walker module: the stage start makes the villain's walker for character 7 with its record,
// table, shapes, life and displays; variants and upgrades by two-player play, demo and the battle
// stages; no player after a failed allocation; the action-motion tables; requests, the jump at
// jogSpeed, the hurt recovery and the punch offers; the gun cooldowns; the bonus grades and the
// life gauge; the scenario through the stage frame loop (marks on four enemies, the homing lasers
// and their blasts, the bonus, then the hover and the landing); a hurt that cancels the lasers, a
// walker released with marks out, a laser flying exactly away from its target, the hover climb of
// stage 43, the two-player specials' timing and the bounce off a hard wall.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input.h"
#include "src/Enemy/enemy.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/play_counters.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/menu/frontend.h"
#include "src/pad.h"
#include "src/player_colli.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "tests/support/fake_enemy.h"
#include "tests/support/land_builder.h"
#include "tests/support/memory_probe.h"
#include "tests/support/motion_table_check.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"
#include "tests/src/figure/ewalker/walker_fixture.h"

namespace {

using walker_test::Walker;
using walker_test::WalkerMoving;

TEST_F(Walker, StageStartMakesTheVillainsWalker) {
    Play();
    Task* t = PlayerTaskTbl[0];
    EXPECT_STREQ(t->name, "DruWalker");
    EXPECT_EQ(t->exec, WalkerExec);
    EXPECT_EQ(t->dest, WalkerDestroy);
    EXPECT_EQ(t->disp, WalkerDisplayE);
    EXPECT_EQ(t->disp5, WalkerScreenDisplay);
    EXPECT_EQ(t->dispExtra, WalkerSilhouetteDraw);
    EXPECT_EQ(ww->head.charId, DRU_WALKER_ID);
    EXPECT_EQ(ww->head.motion.entries, EWalkMotionTable);
    EXPECT_FLOAT_EQ(ww->head.life, 10.0f);
    EXPECT_FLOAT_EQ(ww->head.phys.jogSpeed, 1.39f);
    ASSERT_NE(d->colli, nullptr);
    // The count is asserted, not merely expected, because the lines below index shapes 0 and 3; a
    // shorter list would make those reads run past its end.
    ASSERT_EQ(d->colli->shapeCount, 5);
    EXPECT_FLOAT_EQ(d->colli->shapes[0].a, 8.0f);
    EXPECT_EQ(d->colli->shapes[3].tag, 7);
    EXPECT_FLOAT_EQ(d->colli->radius, 50.0f);
    EXPECT_NE(d->colli->shapes[3].attr & COLLI_ATTR_DISABLED, 0u); // the punch is off
    // Drawing placed the eye: 2 ahead of the position and 15 up, the sight 800 along the facing.
    const KZS_VECTOR eye = ww->head.nodePos[WALKER_EYE];
    EXPECT_NEAR(eye.y, d->pos.y + 15.0f, 0.01f);
    const KZS_VECTOR& sight = ww->head.walkerVec[WALKER_SIGHT];
    // The sight is projected on the facing (cos, sin of the yaw), so the check holds for whatever
    // heading the stage start gives. At yaw 0 it comes down to sight.x being about 800.
    EXPECT_NEAR(sight.x * kzCos(d->ang[1]) + sight.z * kzSin(d->ang[1]), 800.0f, 0.5f);
}

TEST_F(Walker, VariantsUpgradesAndLife) {
    Play();
    struct Case {
        u8 twoPlayer, alt, demo;
        s16 stage;
        s32 player;
        WalkerWork* (*create)(s32);
        s8 charId;
        u32 upgradesIn; // in the save before creation (armour for the villain kind)
        u32 upgrades;
        f32 life;
        const PlayerMotionEntry* table;
    };
    // Two-player play gives variants D and C only with the alternate character chosen; the same
    // choice in a one-player demo leaves the plain villain's walker. Stage 29 adds one upgrade bit
    // to each kind (0x100000 becomes 0x900000, 0x40 becomes 0x140) and raises the life to 12,
    // while stage 20 gives the villain's walker no upgrades at all.
    const Case cases[] = {
        {1, 1, 0, 12, 0, CreateDruWalker, D_WALKER_ID, 0, 0x100000, 10.0f, DWalkMotionTable},
        {1, 1, 0, 12, 0, CreateCorvinWalker, C_WALKER_ID, 0, 0x40, 10.0f, CWalkMotionTable},
        {1, 0, 0, 12, 0, CreateCorvinWalker, CORVIN_WALKER_ID, 0, 0x40, 10.0f, TWalkMotionTable},
        {0, 1, 1, 12, 0, CreateDruWalker, DRU_WALKER_ID, 0, 0x100000, 10.0f, EWalkMotionTable},
        {0, 0, 0, 29, 1, CreateDruWalker, DRU_WALKER_ID, 0, 0x900000, 12.0f, EWalkMotionTable},
        {0, 0, 0, 29, 1, CreateCorvinWalker, CORVIN_WALKER_ID, 0, 0x140, 12.0f, TWalkMotionTable},
        {0, 0, 0, 20, 1, CreateDruWalker, DRU_WALKER_ID, 0, 0, 10.0f, EWalkMotionTable},
    };
    const s16 stageWas = StageNumber;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << (int)c.charId << " stage " << c.stage);
        // The mode, the alternate choice, the demo kind and the stage have to be in place before
        // the create call, since the id, upgrades, life and motion table are checked on the new
        // walker without a frame run in between.
        TwoPlayerMode = c.twoPlayer;
        PlayerAltCharacter[0] = PlayerAltCharacter[1] = c.alt;
        DemoKind = c.demo;
        StageNumber = c.stage;
        // The first row finds the walker that Play() made for player 0. Later rows find their slot
        // emptied by the release that ends each row, hence the test for null.
        if (PlayerTaskTbl[c.player]) TaskRelease(PlayerTaskTbl[c.player]);
        WalkerWork* w = c.create(c.player);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(WalkerWorkOf(c.player), w);
        EXPECT_EQ(w->head.charId, c.charId);
        EXPECT_EQ(w->head.upgrades, c.upgrades);
        EXPECT_FLOAT_EQ(w->head.life, c.life);
        EXPECT_EQ(w->head.motion.entries, c.table);
        TaskRelease(PlayerTaskTbl[c.player]);
        // The release has to take the work record out of the player table as well, or the table
        // would go on pointing at the record of a walker that is gone.
        EXPECT_EQ(PlayerWorkTbl[c.player], nullptr);
    }
    StageNumber = stageWas;
    TwoPlayerMode = 0;
    DemoKind = 0;
    // The armour gives a villain walker 12; the fox's walker stays at 10.
    WalkerWork* w = CreateDruWalker(0);
    ASSERT_NE(w, nullptr);
    w->head.upgrades |= 0x800000;
    // The life is worked out again on the existing walker from its present upgrades and base
    // character, so no new walker is needed. The armour bit stays set for both checks: only the
    // change of base character brings 12 down to 10.
    EXPECT_FLOAT_EQ(WalkerSetParam(w)->head.life, 12.0f);
    w->head.baseChar = PLBASE_FOX_WALKER;
    EXPECT_FLOAT_EQ(WalkerSetParam(w)->head.life, 10.0f);
    w->head.baseChar = PLBASE_VILLAIN_WALKER;
}

TEST_F(Walker, FailedAllocationLeavesNoPlayer) {
    Play();
    // Each value is the number of allocations that succeed before one fails. With 0 the task
    // itself fails, and with 4 the task and its three records exist and only the work record is
    // refused; both player tables must be empty in either case.
    for (int ok : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(ok);
        TaskRelease(PlayerTaskTbl[0]);
        {
            // The probe lives in its own block so that its forced failure is over before the
            // create call below, which has to succeed.
            MemoryProbe probe;
            probe.failAfter(ok); // the task, its three records, then the work record
            EXPECT_EQ(CreateDruWalker(0), nullptr);
            EXPECT_EQ(PlayerTaskTbl[0], nullptr);
            EXPECT_EQ(PlayerWorkTbl[0], nullptr);
        }
        // A good creation right after the failed one shows that the slot is still usable, and it
        // gives the next pass a walker to release.
        ASSERT_NE(CreateDruWalker(0), nullptr);
    }
}

TEST_F(Walker, RequestsJumpHurtAndOffers) {
    Play();
    TaskWork64* w = PlayerWork64Tbl[0];
    PlayerWork* pw = &ww->head;
    // Request 36 fills the gauge again and stands.
    pw->life = 3.0f;
    // A yaw other than zero is put in first, so that the zero read after the request proves a
    // reset and not just an untouched field.
    ww->turretYaw = 0x1234;
    PlayerRequest(0, PLREQ_STOP, 0);
    Frame();
    EXPECT_FLOAT_EQ(pw->life, 10.0f);
    EXPECT_EQ(ww->turretYaw, 0);
    EXPECT_EQ(d->action, 0);
    // A request argument outside the table is refused.
    d->status |= PLST_REQUEST;
    d->index = 33;
    // The villain's walker has 139 motions, numbered 0 to 138, so 139 is the first argument out of
    // range. The request is still answered with 1 and the action still becomes 53, but no motion
    // is asked for.
    pw->requestArg = 139;
    EXPECT_EQ(WalkerRequest(d, ww, w), 1);
    EXPECT_EQ(d->action, 53);
    EXPECT_EQ(pw->motion.request, 0);
    // The flag was raised by hand for a direct call, so it is taken down by hand too; the direct
    // calls below should not run with a request pending.
    d->status &= (u16)~PLST_REQUEST;
    // The jump at exactly jogSpeed is the running one.
    for (const f32 speed : {pw->phys.jogSpeed, pw->phys.jogSpeed - 0.01f}) {
        d->action = 0;
        pw->spd.x = speed;
        WalkerJump(d, ww);
        EXPECT_EQ(d->action, 6);
        // The limit belongs to the running jump: with a jogSpeed of 1.39, a speed of 1.39 asks for
        // motion 121 and 1.38 for motion 65. The rise of 2.6 is the same for both.
        EXPECT_EQ(pw->motion.request, speed == pw->phys.jogSpeed ? 121 : 65);
        EXPECT_FLOAT_EQ(pw->spd.y, 2.6f);
    }
    // Hurt: standing again once 30 frames of the 120 have passed (55 on stage 29).
    struct Hurt {
        s16 stage, timer;
        u8 kind;
        bool recovers;
    };
    // The rows stand in pairs on both sides of a limit. For kind 1 the limit is 120 - 30 = 90 on
    // stage 12 and 120 - 55 = 65 on stage 29; for kind 3 a single frame is enough, so 119 recovers
    // and 120 does not.
    const Hurt hurts[] = {{12, 91, 1, false}, {12, 90, 1, true},   {29, 66, 1, false},
                          {29, 65, 1, true},  {12, 120, 3, false}, {12, 119, 3, true}};
    const s16 stageWas = StageNumber;
    for (const Hurt& h : hurts) {
        SCOPED_TRACE(testing::Message() << "stage " << h.stage << " timer " << h.timer);
        StageNumber = h.stage;
        d->action = 15;
        d->kind = h.kind;
        // For the limit of 90 the field is set to 91, which the call brings down to 90 before it
        // compares. Without the added 1 every row would be tested one frame too late.
        d->timer = (s16)(h.timer + 1); // the transitions count it down first
        d->status |= PLST_GROUND;
        pw->spd = {0.0f, 0.0f, 0.0f};
        WalkerActionChange(d, w, ww, ww);
        // Either sign counts as a recovery: the action has left 15, or motion 22 has been asked
        // for while the action is still 15.
        EXPECT_EQ(d->action != 15 || pw->motion.request == 22, h.recovers);
        // Motion 22 left over from one row would pass for a recovery in the next, so the request
        // is cleared each time.
        pw->motion.request = 0;
    }
    StageNumber = stageWas;
    d->kind = 1;
    d->timer = 0;
}

// A jump off a moving floor takes the floor's velocity, the move of the jumper's carry record, as
// the push: not its routine word and turn, which a turning platform fills.
void NoCarryRoutine(Task*, TaskData1*, PlayerCarryRecord*) {}

TEST_F(Walker, AJumpOffAMovingFloorTakesItsCarryMove) {
    Play();
    PlayerWork* pw = &ww->head;
    Task* floor = TaskSpawn(TASK_DATA1 | TASK_WORK56, 2, NullRoutine, "moving floor");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(floor->work56, nullptr);
    // The floor's work block is read as an array of carry records indexed by player. Record 1 gets
    // other numbers than record 0, so a jump that took the wrong player's record would fail the
    // checks on the push.
    auto* carry = reinterpret_cast<PlayerCarryRecord*>(floor->work56);
    carry[0] = {NoCarryRoutine, {0x40, -0x200, 0x10}, {1.5f, -0.25f, 2.0f}};
    carry[1] = {NoCarryRoutine, {0, 0x100, 0}, {-3.0f, 0.0f, 4.0f}};
    pw->carrier = floor;
    d->action = 0;
    WalkerJump(d, ww);
    // The push is read straight after the jump, with no frame run, so it is still the value the
    // jump stored and nothing has moved the walker by it.
    const KZS_VECTOR push = PlayerMove(PlayerWork64Tbl[0])->push;
    EXPECT_FLOAT_EQ(push.x, 1.5f);
    EXPECT_FLOAT_EQ(push.y, -0.25f);
    EXPECT_FLOAT_EQ(push.z, 2.0f);
    // The walker lets go of the floor before the floor's task is released, so that it does not
    // keep a pointer to a task that is gone.
    pw->carrier = nullptr;
    TaskRelease(floor);
}

TEST_F(Walker, OnlyTheVillainsWalkerOffersSixtyOne) {
    Play();
    ASSERT_NE(CreateCorvinWalker(1), nullptr);
    PlayerWork* pw = &ww->head;
    TaskWork64* w = PlayerWork64Tbl[0];
    // The other walker's cockpit 25 ahead of this one's.
    KZS_VECTOR face = {kzCos(d->ang[1]), 0.0f, kzSin(d->ang[1])};
    const KZS_VECTOR body = {d->pos.x, d->pos.y + 18.0f, d->pos.z};
    struct Case {
        s8 base, id;
        f32 distance;
        u8 offer; // 0: none
    };
    // The base character alone does not decide the offer: variant D shares the villain's base with
    // the first row and still gets 62. The last row repeats the first at distance 40 instead of 25
    // and gets neither.
    const Case cases[] = {{PLBASE_VILLAIN_WALKER, DRU_WALKER_ID, 25.0f, 61},
                          {PLBASE_VILLAIN_WALKER, D_WALKER_ID, 25.0f, 62},
                          {PLBASE_FOX_WALKER, CORVIN_WALKER_ID, 25.0f, 62},
                          {PLBASE_VILLAIN_WALKER, DRU_WALKER_ID, 40.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.id);
        pw->baseChar = c.base;
        walker_test::BecomeVariant(pw, c.id);
        // Both body nodes are placed by hand. No frame runs before the call, so these exact
        // positions are what the distance is measured from.
        pw->nodePos[WALKER_BODY] = body;
        PlayerWorkTbl[1]->nodePos[WALKER_BODY] = {body.x + face.x * c.distance, body.y,
                                                  body.z + face.z * c.distance};
        d->action = 1;
        // The list is emptied so that only offers made by the call below are searched, and none
        // left from the row before.
        pw->offerCount = 0;
        WalkerActionChange(d, w, ww, ww);
        bool found61 = false, found62 = false;
        for (int i = 0; i < pw->offerCount; i++) {
            found61 |= pw->offer[i] == 61;
            found62 |= pw->offer[i] == 62;
        }
        EXPECT_EQ(found61, c.offer == 61);
        EXPECT_EQ(found62, c.offer == 62);
    }
    pw->baseChar = PLBASE_VILLAIN_WALKER;
    pw->charId = DRU_WALKER_ID;
}

TEST(WalkerBonus, GradesAndLadder) {
    // In the low rows the grade is the number less one (4 gives 3, 7 gives 6). From 8 on it moves
    // through 8, 10, 15 and 20, and 20 is the top: 32 earns no more than 11.
    const std::pair<int, int> grades[] = {{0, -1}, {1, 0},   {4, 3},   {7, 6},  {8, 8},
                                          {9, 10}, {10, 15}, {11, 20}, {32, 20}};
    for (auto [n, g] : grades)
        EXPECT_EQ(WalkerGradeOf(n), g) << n;
    // A step moves to the next grade that exists, not to the next number: 6 goes to 8, and 10 to
    // 15. No grade at all (-1) steps to 0, and the top grade 20 stays where it is.
    const std::pair<int, int> steps[] = {{-1, 0}, {0, 1},   {3, 4},   {6, 8},
                                         {8, 10}, {10, 15}, {15, 20}, {20, 20}};
    for (auto [from, to] : steps)
        EXPECT_EQ(WalkerGradeStep((s16)from), to) << from;
}

TEST(WalkerGauge, BarLengthAndColour) {
    struct Case {
        f32 life;
        bool armour;
        f32 length;
        u32 colour;
    };
    // The length is 152 times life over full life, which is 10, or 12 with armour: 2 gives 30.4,
    // and 6.5 with armour 82.333. It stops at 0 below but not at full, as 11 gives 167.2. The
    // colour does not follow that share alone: 6 of 10 is still 0xFFFFFF00, while 6.5 of 12, a
    // smaller share, is already 0xFF00FFFF.
    const Case cases[] = {
        {0.0f, false, 0.0f, 0xFF000000u},    {-1.0f, false, 0.0f, 0xFF000000u},
        {2.0f, false, 30.4f, 0xFFFF0000u},   {6.0f, false, 91.2f, 0xFFFFFF00u},
        {6.5f, true, 82.333f, 0xFF00FFFFu},  {12.0f, true, 152.0f, 0xFF00FFFFu},
        {10.0f, false, 152.0f, 0xFF00FFFFu}, {11.0f, false, 167.2f, 0xFF2244FFu},
    };
    for (const Case& c : cases) {
        const WalkerGaugeBar b = WalkerGaugeBarOf(c.life, c.armour);
        EXPECT_NEAR(b.length, c.length, 0.01f) << c.life;
        EXPECT_EQ(b.colour, c.colour) << c.life;
    }
}

TEST(WalkerMotionTables, EntriesOfTheFourVariants) {
    // Each pair is a motion number and the whole entry expected at that place in the table. The
    // lists are samples, so a change to a motion not named here goes unnoticed by this test.
    ExpectMotionEntries(EWalkMotionTable, {
                                              {0, {90, 248, 3, 0, 0, 0.0625f, 0.3f}},
                                              {16, {97, 248, 9, 0, 0, 1.0f, 0.2f}},
                                              {66, {115, 248, 3, 66, 0, 0.25f, 1.0f}},
                                              {71, {71, 248, 6, 71, 0, 0.25f, 0.1f}},
                                              {85, {134, 248, 3, 85, 0, 1.0f, 0.5f}},
                                              {129, {129, 268, 6, 129, 0, 0.25f, 0.4f}},
                                              {130, {130, 287, 6, 130, 0, 0.25f, 0.4f}},
                                          });
    ExpectMotionEntries(TWalkMotionTable, {
                                              {0, {142, 293, 3, 0, 0, 0.0625f, 0.3f}},
                                              {8, {144, 293, 11, 8, 0, 0.125f, 0.3f}},
                                              {84, {176, 293, 9, 0, 0, 0.03125f, 0.15f}},
                                              {85, {185, 293, 6, 85, 0, 1.0f, 0.5f}},
                                              {121, {173, 293, 3, 173, 0, 0.25f, 0.6f}},
                                              {127, {127, 293, 3, 179, 0, 0.25f, 0.4f}},
                                              {134, {185, 293, 6, 185, 0, 0.25f, 0.1f}},
                                              {181, {181, 313, 9, 0, 0, 0.25f, 0.4f}},
                                          });
    ExpectMotionEntries(CWalkMotionTable, {
                                              {0, {191, 450, 3, 0, 0, 0.0625f, 0.3f}},
                                              {95, {95, 450, 4, 0, 0, 0.25f, 0.4f}},
                                              {139, {190, 450, 3, 139, 0, 0.03125f, 0.1f}},
                                              {181, {193, 451, 9, 0, 0, 0.25f, 0.4f}},
                                          });
    ExpectMotionEntries(DWalkMotionTable, {
                                              {6, {199, 473, 11, 6, 0, 0.125f, 0.8f}},
                                              {87, {190, 473, 3, 87, 0, 0.03125f, 0.1f}},
                                              {181, {198, 474, 9, 0, 0, 0.25f, 0.4f}},
                                              {201, {201, 473, 4, 0, 0, 0.25f, 0.4f}},
                                          });
    // The count is the first number out of range, and it differs by variant: motion 139 is an
    // entry of variant C's table but is refused for the villain's walker. For variant D the entry
    // 201 checked above is the last one. An id that is no walker's has no motions.
    EXPECT_EQ(WalkerMotionCount(DRU_WALKER_ID), 139);
    EXPECT_EQ(WalkerMotionCount(CORVIN_WALKER_ID), 190);
    EXPECT_EQ(WalkerMotionCount(C_WALKER_ID), 198);
    EXPECT_EQ(WalkerMotionCount(D_WALKER_ID), 202);
    EXPECT_EQ(WalkerMotionCount(0), 0);
}

// The scenario: four enemies ahead, the sight held 40 frames, the lasers, the bonus, the hover.
TEST_F(Walker, MarksLasersBonusThenHover) {
    Play();
    PlayerWork* pw = &ww->head;
    // Of the two bits 0x100000 is the hover, which the stage 43 test uses alone, so 0x400000 is
    // the blast.
    pw->upgrades = 0x500000; // hover and laser blast
    const f32 eyeY = pw->nodePos[WALKER_EYE].y;
    // The defeats are compared with this starting value, so enemies defeated earlier do not count.
    const int defeatsBefore = FakeEnemyDefeats();
    Task* enemies[4];
    const f32 ahead[4] = {150.0f, 200.0f, 250.0f, 300.0f};
    for (int i = 0; i < 4; i++) {
        enemies[i] = FakeEnemyCreate({d->pos.x + ahead[i], eyeY, d->pos.z + (i % 2 ? -30.0f : 30.0f)});
        ASSERT_NE(enemies[i], nullptr);
    }
    Frame(); // the enemies enter the collision lists
    ASSERT_EQ(d->action, 0);
    Hold(plat::PAD_SLOT_B, true);
    std::vector<int> markFrames;
    int shots = 0;
    for (int f = 1; f <= 40; f++) {
        // Both values are taken before the frame. The cooldown otherwise counts down, so a rise
        // across the frame can only be a shot, and a higher lock count is a new mark.
        const s16 before = ww->lockCount;
        const s8 cooldown = ww->shotCooldown;
        Frame();
        if (ww->lockCount > before) markFrames.push_back(f);
        shots += ww->shotCooldown > cooldown;
    }
    // The cooldown is 13 frames and would run out well within the 40, so a single shot shows that
    // holding the button does not fire again.
    EXPECT_EQ(shots, 1);
    // A mark is set on the first frame and then one every 8 frames. The next would fall on frame
    // 33, still within the 40, but all four enemies are marked by then.
    EXPECT_EQ(markFrames, (std::vector<int>{1, 9, 17, 25}));
    EXPECT_EQ(ww->lockCount, 4);
    for (Task* e : enemies)
        EXPECT_NE(EnemyWorkOf(e)->lockOn, nullptr);
    // Letting the button go turns the marks into lasers: one frame later the four locks are gone
    // from the lock count and stand in the laser count instead.
    Hold(plat::PAD_SLOT_B, false);
    Frame();
    EXPECT_EQ(ww->lockCount, 0);
    EXPECT_EQ(ww->laserCount, 4);
    Task* launch = TaskFindByName("WalkerTimeSubtractingTask");
    ASSERT_NE(launch, nullptr);
    // Four marks make grade 3, the same result as WalkerGradeOf(4). The grade is already fixed in
    // the launch record before a laser has hit.
    EXPECT_EQ(SlotAs<WalkerLaunchRecord*>(launch->work16)->grade, 3);
    // All four hit and blasted; 61 frames after the chain empties the bonus is paid.
    ASSERT_GE(Until(400, [&] { return FakeEnemyDefeats() - defeatsBefore == 4; }), 0);
    ASSERT_GE(Until(200, [&] { return TaskFindByName("DispTechniqueScore") != nullptr; }), 0);
    Task* popup = TaskFindByName("DispTechniqueScore");
    EXPECT_EQ(reinterpret_cast<const s16*>(popup->work16)[1], 800);
    EXPECT_EQ(MusicStatePtr->voice[VoiceLastChannel].clip, 1652);
    EXPECT_EQ(ww->laserCount, 0);

    // Jump, then jump again and hold: the hover, sinking at most 0.35 a frame.
    ASSERT_GE(Until(60, [&] { return d->action == 0 && (d->status & PLST_GROUND); }), 0);
    Hold(plat::PAD_SLOT_A, true);
    Frame();
    Hold(plat::PAD_SLOT_A, false);
    EXPECT_EQ(d->action, 6);
    // This frame runs with the button up, so that holding it again is a new press; the hover is
    // asked for by a second press in the air, not by keeping the first one down.
    Frame();
    Hold(plat::PAD_SLOT_A, true);
    Frame();
    EXPECT_EQ(d->action, WALKER_ACT_HOVER);
    f32 lowest = 0.0f;
    for (int f = 0; f < 120 && d->action == WALKER_ACT_HOVER; f++) {
        Frame();
        lowest = std::min(lowest, pw->spd.y);
    }
    // The loop also ends when the hover is lost, so the action is checked again; otherwise the
    // lowest speed might come from only a few frames.
    EXPECT_EQ(d->action, WALKER_ACT_HOVER);
    EXPECT_GE(lowest, -0.35f);
    Hold(plat::PAD_SLOT_A, false);
    Frame();
    EXPECT_EQ(d->action, 10);
    ASSERT_GE(Until(300, [&] { return d->action != 10; }), 0);
    EXPECT_GE(SeFind(d, 0x2003), 0);
}

TEST_F(Walker, GunCooldownAndSightTimeByVariant) {
    Play();
    PlayerWork* pw = &ww->head;
    const std::pair<s8, int> cases[] = {
        {DRU_WALKER_ID, 13}, {CORVIN_WALKER_ID, 13}, {C_WALKER_ID, 8}, {D_WALKER_ID, 20}};
    for (auto [id, cooldown] : cases) {
        SCOPED_TRACE((int)id);
        walker_test::BecomeVariant(pw, id);
        // The cooldown of the variant before has to run out first, or the press would not fire.
        // The longest is 20 frames, so 30 are enough.
        ASSERT_GE(Until(30, [&] { return ww->shotCooldown == 0; }), 0);
        Hold(plat::PAD_SLOT_B, true);
        Frame();
        EXPECT_EQ(ww->shotCooldown, cooldown);
        EXPECT_EQ(ww->sightTime, 359); // 360 at the shot, one frame of sight
        Hold(plat::PAD_SLOT_B, false);
        Frame();
        // A press during the cooldown neither fires nor renews the sight.
        Hold(plat::PAD_SLOT_B, true);
        Frame();
        // Two frames have passed since the shot, so a cooldown of 13 now stands at 11. A shot here
        // would have set it to the full value again, and the sight to 359.
        EXPECT_EQ(ww->shotCooldown, cooldown - 2);
        EXPECT_EQ(ww->sightTime, 358);
        Hold(plat::PAD_SLOT_B, false);
    }
    pw->charId = DRU_WALKER_ID;
}

TEST_F(Walker, HurtCancelsUnlaunchedLasersAndTheBonus) {
    Play();
    ww->head.upgrades = 0x500000;
    Task* enemies[4];
    Enemies(enemies);
    const int defeats = FakeEnemyDefeats();
    // Marks come on frames 1 and 9 of the sight, so 10 frames give two and leave the other two
    // enemies free.
    Sight(10); // two marks
    ASSERT_EQ(ww->lockCount, 2);
    Hold(plat::PAD_SLOT_B, false);
    Frame();
    ASSERT_NE(TaskFindByName("WalkerTimeSubtractingTask"), nullptr);
    d->action = 15; // hurt before the first launch
    d->timer = 120;
    Frame();
    Frame();
    EXPECT_EQ(TaskFindByName("WalkerTimeSubtractingTask"), nullptr);
    EXPECT_EQ(ww->laserCount, 0);
    for (Task* e : enemies)
        EXPECT_EQ(EnemyWorkOf(e)->lockOn, nullptr);
    // The condition is never true, so this simply runs 150 frames, time in which a laser that
    // escaped the cancelling would show up as a defeat or a bonus.
    Until(150, [] { return false; });
    EXPECT_EQ(FakeEnemyDefeats(), defeats);
    EXPECT_EQ(TaskFindByName("DispTechniqueScore"), nullptr);
}

TEST_F(Walker, ReleasedWalkerLeavesItsMarksAndLasersSafely) {
    Play();
    ww->head.upgrades = 0x500000;
    Task* enemies[4];
    Enemies(enemies);
    Sight(18); // three marks
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(40, [&] { return Children(HomingLaserStep) > 0; }), 0);
    // The walker goes while one laser flies and two marks wait in the launch chain.
    TaskRelease(PlayerTaskTbl[0]);
    for (Task* e : enemies)
        EXPECT_EQ(EnemyWorkOf(e)->lockOn, nullptr);
    Task* launch = TaskFindByName("WalkerTimeSubtractingTask");
    // The launch task may or may not outlast the walker by this moment. If it does, its chain must
    // already be empty, for the marks in it belonged to the walker that is gone.
    if (launch) {
        WalkerLaunchRecord* r = SlotAs<WalkerLaunchRecord*>(launch->work16);
        EXPECT_EQ(r->chain, nullptr) << (r->chain ? r->chain->exec == TaskRelease : -1) << " "
                                     << (r->chain ? (void*)r->chain->dest : nullptr) << " "
                                     << (void*)WalkerLaserDestroy << " " << (void*)WalkerMarkDestroy;
    }
    // The bonus is paid 61 frames after the chain empties, so 80 frames are enough to show that
    // none comes and that the launch task has ended.
    Until(80, [] { return false; });
    EXPECT_EQ(TaskFindByName("WalkerTimeSubtractingTask"), nullptr);
    EXPECT_EQ(TaskFindByName("DispTechniqueScore"), nullptr);
}

TEST_F(Walker, LaserFlyingExactlyAwayWithoutASideVectorKeepsItsDirection) {
    Play();
    Task* enemies[4];
    Enemies(enemies);
    Sight(2);
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_GE(Until(40, [&] { return Children(HomingLaserStep) > 0; }), 0);
    Task* laser = nullptr;
    for (Task* t : TaskRingLive(PlayerTaskTbl[0]->child))
        if (t->exec == HomingLaserStep) laser = t;
    ASSERT_NE(laser, nullptr);
    WalkerMark* m = SlotAs<WalkerMark*>(laser->work16);
    KZS_VECTOR c = m->target->data1->pos; // the sphere's centre
    // 100 short of the target along x, flying along -x, at the age where both weights are 15.
    laser->data1->pos = {c.x - 100.0f, c.y, c.z};
    // The laser keeps its direction of flight in the scale field. The target lies along +x, so
    // with both weights at 15 the two directions cancel: 15 * -1 + 15 * 1 = 0, which leaves no
    // direction to normalise.
    laser->data1->scale = {-1.0f, 0.0f, 0.0f};
    laser->data1->timer = 15; // the laser's age
    // The nudge is the side vector that could otherwise break the tie, so it is set to zero to
    // reach the case with nothing left to steer by.
    ww->nudgeDir = {0.0f, 0.0f, 0.0f};
    Frame();
    // The comparison is exact on purpose: the old direction must be kept as it was, and a NaN from
    // dividing by a zero length would fail here too. The laser still flies on, 5 in this frame,
    // from 100 short to 105 short.
    EXPECT_EQ(laser->data1->scale.x, -1.0f);
    EXPECT_EQ(laser->data1->scale.y, 0.0f);
    EXPECT_FLOAT_EQ(laser->data1->pos.x, c.x - 105.0f);
}

TEST_F(Walker, HoverOnStage43ClimbsThenHolds) {
    Play();
    ww->head.upgrades = 0x100000;
    const s16 stageWas = StageNumber;
    StageNumber = 43;
    const f32 y0 = d->pos.y;
    JumpAndHover();
    ASSERT_EQ(d->action, WALKER_ACT_HOVER);
    const f32 base = ww->hoverBaseY;
    // The base is taken where the hover begins, and by then the jump has already lifted the walker
    // above its starting height.
    EXPECT_GT(base, y0);
    // The value -1000000 stands for no base any more. It appears once the climb is over, more than
    // 120 above the old base, and from then on the hover only holds.
    ASSERT_GE(Until(200, [&] { return ww->hoverBaseY == -1000000.0f; }), 0);
    EXPECT_GT(d->pos.y - base, 120.0f);
    // No further lift: the upward speed only falls, and the sink stays within 0.35 a frame.
    for (int i = 0; i < 90; i++) {
        const f32 before = ww->head.spd.y;
        Frame();
        EXPECT_LE(ww->head.spd.y, before + 1e-4f);
        EXPECT_GE(ww->head.spd.y, -0.35f);
    }
    StageNumber = stageWas;
    Hold(plat::PAD_SLOT_A, false);
}

TEST_F(WalkerMoving, TwoPlayerSpecialsFireAfterTheirWait) {
    Play();
    PlayerWork* pw = &ww->head;
    TwoPlayerMode = 1;
    struct Case {
        s8 base, id;
        int level;
        int firstFire, secondFire; // frames after the press; 0 none
    };
    // The first two rows fire once, and variant D fires again 63 frames after its first fan. The
    // secondFire of 0 keeps a second entry out of the expected list, so an extra fan in those rows
    // would fail the comparison.
    const Case cases[] = {
        {PLBASE_VILLAIN_WALKER, DRU_WALKER_ID, 0, 62, 0},
        {PLBASE_FOX_WALKER, C_WALKER_ID, 0, 32, 0},
        {PLBASE_VILLAIN_WALKER, D_WALKER_ID, 0, 59, 122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.id);
        pw->baseChar = c.base;
        walker_test::BecomeVariant(pw, c.id);
        SpecialAttackTimer[0] = 0;
        SpecialAttackLevel[0][c.level] = 1;
        ASSERT_GE(Until(60, [&] { return d->action == 0; }), 0);
        Hold(plat::PAD_SLOT_B, true);
        Frame();
        Hold(plat::PAD_SLOT_B, false);
        EXPECT_EQ(SpecialAttackLevel[0][c.level], 0); // consumed at the start
        std::vector<int> fires;
        for (int f = 1; f <= 130; f++) {
            const int before = Children(HomingLaserExec);
            Frame();
            // A fan shows as at least 16 new children within one frame while motion 131 is asked
            // for. Comparing with the count before the frame keeps lasers already in flight from
            // being counted as a new fan.
            if (Children(HomingLaserExec) >= before + 16 && pw->motion.request == 131) fires.push_back(f);
        }
        std::vector<int> want = {c.firstFire};
        if (c.secondFire) want.push_back(c.secondFire);
        EXPECT_EQ(fires, want);
    }
    // The beam: fired after 80 frames, the action held 161 frames.
    pw->baseChar = PLBASE_VILLAIN_WALKER;
    pw->charId = DRU_WALKER_ID;
    SpecialAttackLevel[0][2] = 1;
    ASSERT_GE(Until(60, [&] { return d->action == 0; }), 0);
    Hold(plat::PAD_SLOT_B, true);
    Frame();
    Hold(plat::PAD_SLOT_B, false);
    ASSERT_NE(TaskFindByName("EWalker2PLaserMan"), nullptr);
    // The manager waits 80 of the frames in which play is not held for the pose.
    int frozen = 0;
    // The condition is evaluated as the frames go by, so it also counts those in which play is
    // held; subtracting them leaves the manager's own time, 80 + 2 = 82.
    const int fired = Until(140, [&] {
        frozen += FrozenPlayer != 0;
        return d->action == WALKER_ACT_SPECIAL3;
    });
    EXPECT_GT(frozen, 0);
    EXPECT_EQ(fired - frozen, 82); // as the fan: 60 + 2
    const int held = Until(300, [&] { return d->action != WALKER_ACT_SPECIAL3; });
    EXPECT_EQ(held, 162);
    TwoPlayerMode = 0;
}

// A floor up to x = 60 and a hard wall there (land flag 0x400000), 60 high, facing back.
class WalkerWall : public WalkerMoving {
  protected:
    // The land is built here, in the step the base fixture also uses, and handed over before the
    // test starts the stage. The models, objects, entries and table are members because they are
    // passed on by address and have to last as long as the stage uses them.
    void Prepare() override {
        WalkerMoving::Prepare();
        floorM.Quad({-400, 0, -400}, {-400, 0, 400}, {60, 0, -400}, {60, 0, 400});
        // The centre is the middle of the floor, (-400 + 60) / 2 = -170, and the radius of 600
        // covers its corners, which lie about 461 away. For the wall 450 covers about 401.
        floorO = MakeObject(floorM.Finish({-170, 0, 0}, 600.0f), {0, 0, 0});
        wallM.Quad({60, 0, 400}, {60, 60, 400}, {60, 0, -400}, {60, 60, -400});
        wallO = MakeObject(wallM.Finish({60, 30, 0}, 450.0f), {0, 0, 0});
        entries = {MakeEntry(&floorO, {-170, 0, 0}, 600.0f, 1),
                   MakeEntry(&wallO, {60, 30, 0}, 450.0f, 0x400001)};
        table = MakeTable(entries, 0);
        StageFixtureLand(&table);
    }
    void SetUp() override {
        Walker::SetUp();
        // The camera's yaw is fixed at 0 so that the stick's direction does not turn with the
        // camera and pushing it right drives the walker straight along +x at the wall. The hook is
        // global, so the old one is kept and put back in TearDown.
        savedYaw = PadCameraYaw;
        PadCameraYaw = [](s32) -> s32 { return 0; };
    }
    void TearDown() override {
        PadCameraYaw = savedYaw;
        Walker::TearDown();
    }
    TestColliModel floorM, wallM;
    KZS_OBJECT floorO{}, wallO{};
    std::vector<LandEntry> entries;
    LandTable table{};
    s32 (*savedYaw)(s32) = nullptr;
};

TEST_F(WalkerWall, RunningIntoTheWallBouncesBack) {
    ASSERT_TRUE(StartAndPlay(12, PLBASE_VILLAIN_WALKER));
    d = PlayerData1Tbl[0];
    ww = WalkerWorkOf(0);
    ASSERT_NE(ww, nullptr);
    // The walker starts 310 short of the wall, facing it, which leaves a run-up long enough to
    // pass jogSpeed before the impact.
    d->pos = {-250.0f, 0.0f, 0.0f};
    d->ang[1] = 0;
    ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == 0; }), 0);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    f32 before = 0.0f;
    const int frames = Until(300, [&] {
        if (d->action == 16) return true;
        // The speed is stored only while the action is not yet 16, so it ends as the speed of the
        // last frame before the bump. By the time the bump is seen, the walker's own speed is
        // already reversed.
        before = ww->head.spd.x;
        return false;
    });
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    ASSERT_GE(frames, 0);
    EXPECT_EQ(ww->head.motion.request, 24);
    EXPECT_GT(before, ww->head.phys.jogSpeed);
    EXPECT_LT(ww->head.spd.x, 0.0f); // reversed
    EXPECT_NE(TaskFindByName("CrashStar"), nullptr);
    // The bump lasts while its two motions play (10 frames each here), then the walker stands.
    int bumped = 0;
    const int stood = Until(60, [&] {
        bumped += ww->head.motion.request == 24 || ww->head.motion.request == 25;
        return d->action != 16;
    });
    // Two motions of 10 frames make about 20, and the limit of 18 leaves room for the frames at
    // either end. The second count shows that motions 24 and 25 filled that time and not some
    // other motion.
    EXPECT_GE(stood, 18);
    EXPECT_GE(bumped, 18);
    EXPECT_EQ(d->action, 0);
}

} // namespace
