// Hero-type object routines: the held-object drop check, in the hero's own frame and for the
// cases of what is held, what the body touches and where the player is.
#include <gtest/gtest.h>

#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/player_action.h"
#include "src/task.h"
#include "tests/support/colli_inject.h"
#include "tests/support/stage_session_fixture.h"

namespace {

class TarvoObject : public StageSessionTest {
  protected:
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

} // namespace
