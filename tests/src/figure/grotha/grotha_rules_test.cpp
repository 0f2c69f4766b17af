// Treasure-hunter action rules in the frame loop: teetering at an edge ends with a stick flick as
// well as with a button; a throw in the air lands as an empty-handed landing once the object has
// left the hands; a jump taken from a rail hang or from request 35's slide is the jump, not a
// fall; a hit on the ground shows the hurt motion in the hit frame.
#include "tests/src/figure/grotha/grotha_fixture.h"

#include "src/player_move.h"

namespace {

// An enemy sphere that hurts player bodies and is gone after its first touch.
void StrikerExec(Task* task) {
    if (ColliWasHit(task)) {
        TaskRetire(task);
        return;
    }
    ColliEnlist(task);
}

class GrothaRules : public Grotha {
  protected:
    void Stand() {
        ASSERT_TRUE(StartAndPlay(12, 4, kMission));
        d = PlayerData1Tbl[0];
        pw = PlayerWorkTbl[0];
        ASSERT_GE(Until(60, [&] { return (d->status & PLST_GROUND) && d->action == PLACT_STAND; }), 0);
    }
    void Press(u32 slot) {
        pads.input.SetPadButton(0, slot, true);
        Frame();
        pads.input.SetPadButton(0, slot, false);
    }
    TaskData1* d = nullptr;
    PlayerWork* pw = nullptr;
};

TEST_F(GrothaRules, TeeteringEndsWithAFlickOrAButton) {
    Stand();
    struct Case {
        const char* what;
        int stickX;
        u32 button; // 0 none
        u8 action;  // after one frame
    };
    const Case cases[] = {
        {"nothing", 0, 0, PLACT_TEETER},
        {"stick flick", 32767, 0, PLACT_STAND},
        {"jump button", 0, plat::PAD_SLOT_A, PLACT_STAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->action = PLACT_TEETER;
        pw->actCount = 0;
        pw->spd = {0.0f, 0.0f, 0.0f};
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, c.stickX);
        if (c.button) pads.input.SetPadButton(0, c.button, true);
        Frame();
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
        if (c.button) pads.input.SetPadButton(0, c.button, false);
        EXPECT_EQ(d->action, c.action);
        Frame();
        PlayerSetStand(d, pw);
    }
}

TEST_F(GrothaRules, EmptyHandedLandingAfterAThrowInTheAir) {
    Stand();
    struct Case {
        f32 speed; // the world speed at the landing
        s16 motion;
    };
    for (const Case c : {Case{3.0f, 17}, Case{2.0f, 16}}) {
        SCOPED_TRACE(c.speed);
        d->action = 33;
        pw->motion.request = 51;
        pw->held = nullptr;
        d->status &= (u16)~PLST_HOLDING;
        pw->spd = {0.0f, 0.0f, 0.0f};
        PlayerMove(PlayerTaskTbl[0]->work64)->velocity = {c.speed, 0.0f, 0.0f};
        Frame();
        EXPECT_EQ(d->action, PLACT_STAND);
        EXPECT_EQ(pw->motion.request, c.motion);
        ASSERT_GE(Until(60, [&] { return d->action == PLACT_STAND && pw->spd.x == 0.0f; }), 0);
    }
}

TEST_F(GrothaRules, JumpTakenFromARailOrASlideIsTheJump) {
    Stand();
    PathPoint2 points[2] = {{{0.0f, 1.0f, 0.0f}, 100.0f, {0.0f, 30.0f, 0.0f}},
                            {{0.0f, 1.0f, 0.0f}, 0.0f, {100.0f, 30.0f, 0.0f}}};
    PathData rail = {2, 2, 100.0f, points, nullptr};
    for (const u8 action : {u8(36), u8(37), u8(52)}) {
        SCOPED_TRACE(static_cast<int>(action));
        ASSERT_GE(Until(90, [&] { return (d->status & PLST_GROUND) && d->action == PLACT_STAND; }), 0);
        if (action != 52) {
            pw->path = &rail;
            pw->pathDist = 10.0f;
        }
        d->status |= PLST_PATH;
        d->action = action;
        pw->motion.request = 23;
        Press(plat::PAD_SLOT_A);
        EXPECT_EQ(d->action, PLACT_FREE_AIR);
        EXPECT_EQ(d->status & PLST_PATH, 0);
        EXPECT_GT(pw->spd.y, 0.0f); // the jump's speed, not cleared by a drop
        pw->path = nullptr;
    }
}

// An enemy's touch on a standing hunter: in the hit frame he is in the hurt action with the hurt
// motion and all 120 frames of protection left; he gets up only once they count down.
TEST_F(GrothaRules, AHitOnTheGroundShowsTheHurtMotionInTheHitFrame) {
    Stand();
    Rings[0] = 10;
    Task* striker = TaskSpawn(TASK_DATA1, 2, StrikerExec, "Striker");
    ASSERT_NE(striker, nullptr);
    striker->data1->pos = d->pos;
    ColliShape sphere{};
    sphere.form = COLLI_FORM_SPHERE;
    sphere.state = 0x20 | 3; // attack level 3 against player bodies
    sphere.centre = {0.0f, pw->phys.centerHeight, 0.0f};
    sphere.a = 10.0f;
    ASSERT_EQ(ColliAttach(striker, &sphere, 1, 3), 1);
    ASSERT_GE(Until(10, [&] { return d->timer != 0; }), 1);
    EXPECT_EQ(d->timer, PLAYER_HURT_INVULNERABLE);
    EXPECT_EQ(d->action, PLACT_HURT);
    EXPECT_EQ(pw->motion.cur, PLMOTION_HURT);
    Frame();
    EXPECT_EQ(d->timer, PLAYER_HURT_INVULNERABLE - 1);
}

} // namespace
