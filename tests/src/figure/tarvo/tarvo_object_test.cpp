// Hero-type object routines: the held-object drop check, in the hero's own frame and for the
// cases of what is held, what the body touches and where the player is; the throws by motion and
// frame with the aimed throw's choice of target; the bounce out of a jump.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player_action.h"
#include "src/player_move.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/player_file_writer.h"
#include "tests/support/stage_session_fixture.h"

namespace {

class TarvoObject : public StageSessionTest {
  protected:
    void Prepare() override {
        pads.input.SetPadConnected(0, true);
        res.Put("TARVOMTN.PRS", PlayerMotionFileForTable(TarvoMotionTable, TARVO_MOTION_COUNT));
    }
    // A carriable object of a collision kind with a movement record, held by player 0.
    Task* Hold(s32 kind) {
        const ColliShape shape = ColliTestShape(COLLI_FORM_SPHERE, 3.0f);
        Task* obj = ColliTestObject(3, &shape, 1, PlayerData1Tbl[0]->pos);
        if (!obj) return nullptr;
        obj->work64 = TaskWork64New();
        obj->data1->kind = (u8)kind;
        obj->data1->status |= 0x8000;
        PlayerWorkTbl[0]->held = obj;
        PlayerData1Tbl[0]->status |= PLST_HOLDING;
        return obj;
    }
};

TEST_F(TarvoObject, DropsAHeldObjectItNoLongerTouchesInItsOwnFrame) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0 && d->action == 0; }), 0);
    Task* obj = Hold(11); // a pushable block: no circling
    ASSERT_NE(obj, nullptr);
    obj->data1->pos.y += 50.0f; // out of reach of the body
    Frame();
    EXPECT_EQ(pw->held, nullptr);
    EXPECT_EQ(d->status & PLST_HOLDING, 0);
    EXPECT_EQ(obj->data1->status & 0x8000, 0);
    EXPECT_EQ(d->action, PLACT_STAND);
}

TEST_F(TarvoObject, DropCheckCases) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    Task* player = PlayerTaskTbl[0];
    struct Case {
        const char* what;
        s32 kind;
        bool touching; // the body's last hit was on the held object
        bool ground;
        bool kept;
        u8 action;
        s16 motion;
    };
    const Case cases[] = {
        {"round object kept", 10, false, true, true, 1, 6},
        {"touched block kept", 11, true, true, true, 1, 6},
        {"block let go on the ground", 11, false, true, false, PLACT_STAND, 0},
        {"block let go in the air", 11, false, false, false, PLACT_FALL, PLMOTION_FALL},
        {"unknown kind let go", 0, false, false, false, PLACT_FALL, PLMOTION_FALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* obj = Hold(c.kind);
        ASSERT_NE(obj, nullptr);
        ColliReset(player);
        if (c.touching) { // the last hit of the pass was on the held object
            ASSERT_EQ(ColliInjectHit(player, 0, obj, 0), 1);
            d->colli->lastOther = obj->data1->colli;
        }
        d->status = (u16)((d->status & ~(PLST_GROUND | PLST_GROUND2)) | (c.ground ? PLST_GROUND : 0));
        d->action = 1;
        pw->motion.request = 6;
        HeldObjectDropCheck(d, pw, player->work64);
        EXPECT_EQ(pw->held != nullptr, c.kept);
        EXPECT_EQ((d->status & PLST_HOLDING) != 0, c.kept);
        EXPECT_EQ(d->action, c.action);
        EXPECT_EQ(pw->motion.request, c.motion);
        pw->held = nullptr;
        d->status &= (u16)~PLST_HOLDING;
        ColliReset(player);
        TaskRelease(obj);
    }
    // Nothing held: nothing happens.
    d->action = 1;
    HeldObjectDropCheck(d, pw, player->work64);
    EXPECT_EQ(d->action, 1);
}

TEST_F(TarvoObject, ThrowsByMotionAndFrameAtTheChosenTarget) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0 && d->action == 0; }), 0);
    d->ang[0] = d->ang[1] = d->ang[2] = 0; // facing +x
    const KZS_VECTOR p = d->pos;
    // The first entry is not a target (a carried kind); a suitable one farther away does not
    // replace it, a suitable nearer one does.
    Task* first = ColliTestTarget(2, {p.x + 30.0f, p.y + 40.0f, p.z}, 2.0f);
    Task* farther = ColliTestTarget(3, {p.x + 80.0f, p.y, p.z}, 2.0f);
    Task* nearer = ColliTestTarget(3, {p.x + 40.0f, p.y + 30.0f, p.z}, 2.0f);
    ASSERT_TRUE(first && farther && nearer);
    first->data1->kind = 10;
    struct Case {
        const char* what;
        s16 motion;
        f32 frame;
        bool withNearer; // the nearer target listed
        s32 result;
        KZS_VECTOR vel; // the object's velocity after a throw
    };
    const Case cases[] = {
        {"aimed throw before its frame", 49, 2.5f, true, 0, {}},
        {"aimed: first entry kept", 49, 3.0f, false, 1, {1.8f, 2.4f, 0.0f}},
        {"aimed: nearer target taken", 51, 2.0f, true, 1, {2.4f, 1.8f, 0.0f}},
        {"toss", 52, 2.0f, true, 1, {2.0f, 0.8f, 0.0f}},
        {"set down too late", 53, 2.5f, true, 0, {}},
        {"set down", 53, 2.0f, true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* obj = Hold(11);
        ASSERT_NE(obj, nullptr);
        PlayerMove(obj->work64)->velocity = {0.0f, 0.0f, 0.0f};
        NearTargets[0][0] = {first->data1, 2500.0f};
        NearTargets[0][1] = {farther->data1, 6400.0f};
        NearTargets[0][2] = {c.withNearer ? nearer->data1 : nullptr, 2500.0f - 1.0f};
        NearTargets[0][3] = {nullptr, 0.0f};
        pw->motion.request = c.motion;
        pw->motion.frame = c.frame;
        EXPECT_EQ(TarvoThrowCheck(d, pw), c.result);
        EXPECT_EQ(pw->held == nullptr, c.result == 1);
        EXPECT_EQ((d->status & PLST_HOLDING) == 0, c.result == 1);
        const KZS_VECTOR& v = PlayerMove(obj->work64)->velocity;
        EXPECT_NEAR(v.x, c.vel.x, 1e-4f);
        EXPECT_NEAR(v.y, c.vel.y, 1e-4f);
        EXPECT_NEAR(v.z, c.vel.z, 1e-4f);
        if (c.result) {
            EXPECT_EQ(obj->data1->status & 0x8000, 0);
        }
        pw->held = nullptr;
        d->status &= (u16)~PLST_HOLDING;
        TaskRelease(obj);
    }
    NearTargets[0][0] = {nullptr, 0.0f};
}

TEST_F(TarvoObject, BounceOutOfAJumpWithTheUpgrade) {
    ASSERT_TRUE(StartAndPlay(12, 0));
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    for (const bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade);
        ASSERT_GE(Until(120, [&] { return (d->status & PLST_GROUND) != 0 && d->action == 0; }), 0);
        pw->upgrades = upgrade ? (pw->upgrades | 0x10u) : (pw->upgrades & ~0x10u);
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
        ASSERT_EQ(d->action, PLACT_FREE_AIR);
        // At the top of the jump, well above the floor.
        ASSERT_GE(Until(60, [&] { return pw->spd.y <= 0.0f; }), 0);
        ASSERT_EQ(d->action, PLACT_FREE_AIR);
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, true);
        Frame();
        pads.input.SetPadButton(0, plat::PAD_SLOT_B, false);
        if (!upgrade) {
            EXPECT_NE(d->action, 69);
            continue;
        }
        EXPECT_EQ(d->action, 69);
        EXPECT_EQ(pw->motion.request, 30);
        EXPECT_EQ(d->status & 0x500, 0x500);
        EXPECT_LT(pw->spd.y, -4.0f); // thrown down at 5 (less one frame's pull)
    }
}

} // namespace
