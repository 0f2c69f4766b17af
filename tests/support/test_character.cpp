// The test character (see test_character.h).
#include "tests/support/test_character.h"

#include "src/c_colli.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/task.h"

namespace {

// Runs a minimal player character on the shared player core. TestCharacterCreate spawns a task,
// hangs a zeroed record on work16 and attaches one body shape; from then on Exec carries the
// frame. There the damage test, or else a request and the transitions, settles d->action, and that
// action picks the movement branch and the state of the attack shape. TestCharacterSpin acts from
// outside Exec, leaving shapes, action and upward speed for the next one. The record is passed
// around as a PlayerWork and cast back, so head must stay the first member of TestCharacterWork.
struct MotionTable {
    PlayerMotionEntry e[TESTCHAR_MOTION_COUNT];
    MotionTable() {
        // The default goes into every entry first, so any request from 0 to 219 finds a filled
        // one; the three special entries must be set after this loop or they would be overwritten.
        for (PlayerMotionEntry& x : e)
            x = {0, 0, PLMOT_LOOP, 0, 0, 0.25f, 1.0f};
        e[1] = {1, 0, PLMOT_RATE2, 1, 0, 0.25f, 0.5f};
        e[2] = {2, 0, PLMOT_ONCE_HOLD, 2, 0, 0.25f, 1.0f};
        e[3] = {2, 0, PLMOT_LOOP, 3, 0, 0.25f, 1.0f};
    }
};
const MotionTable g_motions;

// Either bit alone counts as ground, so whatever sends the character into the air has to clear
// both.
bool OnGround(const TaskData1* d) {
    return (d->status & (PLST_GROUND | PLST_GROUND2)) != 0;
}

// Actions the character spends in the air.
bool AirAction(u8 a) {
    // The bare numbers are results of TestCharacterRequestAction (request code 16 gives 4, code 4
    // gives 7, code 24 gives 16). An action missing here would get ground movement in Exec and
    // would not land in Transitions.
    switch (a) {
    case TESTCHAR_JUMP:
    case 4:
    case 7:
    case 8:
    case 9:
    case TESTCHAR_FALL:
    case 16:
    case PLACT_HURT:
    case PLACT_KNOCKED_AWAY:
    case TESTCHAR_SPIN:
        return true;
    default:
        return false;
    }
}

void TakeRequest(TaskData1* d, PlayerWork* pw) {
    if (!(d->status & PLST_REQUEST)) return;
    const s32 a = TestCharacterRequestAction(d->index, d->action);
    if (a < 0) return;
    d->action = (u8)a;
    pw->actCount = 0;
}

// Runs after TakeRequest, so a requested action is judged in the same frame: request code 3 turns
// action 61 into 1 (run), and a jump press on the ground can then turn that into a jump at once.
void Transitions(TaskData1* d, PlayerWork* pw) {
    const bool onGround = OnGround(d);
    switch (d->action) {
    case TESTCHAR_STAND:
    case TESTCHAR_RUN:
        if (onGround && pw->pl < 2 && PlayerPadOn[pw->pl] && PadJumpPressed[pw->pl]) {
            d->action = TESTCHAR_JUMP;
            pw->spd.y = pw->phys.jumpSpeed;
            // With a ground bit still set, the default case below could take the new jump for one
            // that has landed.
            d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
            pw->jumpHold = 0;
        } else if (onGround && pw->pl < 2 && PlayerPadOn[pw->pl] && pw->offerExtra > 0 &&
                   PadActionPressed[pw->pl]) {
            d->action = (u8)pw->offerExtra; // the offered action is taken; nothing ends it
        } else if (PlayerCheckFall(d, pw)) {
        } else if (d->action == TESTCHAR_STAND && pw->spd.x != 0.0f) {
            // Reached only when PlayerCheckFall returned false: its empty branch ends the chain,
            // so the action it leaves is not overwritten here.
            d->action = TESTCHAR_RUN;
        } else if (d->action == TESTCHAR_RUN) {
            PlayerCheckStop(d, pw);
        }
        break;
    case PLACT_TEETER:
        if (++pw->actCount >= 30) PlayerSetStand(d, pw);
        break;
    default: // a spin jump lands only on its way down
        if (AirAction(d->action) && onGround && !(d->action == TESTCHAR_SPIN && pw->spd.y > 0.0f))
            PlayerActLandOrRun(d, pw);
        break;
    }
}

void Exec(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    TestCharacterWork* cw = reinterpret_cast<TestCharacterWork*>(PlayerWorkOfTask(task));
    PlayerWork* pw = &cw->head;
    PlayerPreExec(task, d, w, pw);
    ColliShape* body = d->colli && d->colli->shapes ? &d->colli->shapes[0] : nullptr;
    if (d->timer > 0) d->timer--;
    // The timer drops before this test, and the guard bits are settled before the damage check. A
    // timer of 2 becomes 1 and still guards this frame; a timer of 1 becomes 0 and the body is
    // open again.
    if (body) body->state = (u8)(d->timer > 0 ? (body->state | 0xC) : (body->state & ~0xC));
    // When the damage check reports true, requests and buttons wait, so the action it leaves is
    // not replaced in the same frame.
    if (!PlayerDamageCheck(d, pw)) {
        TakeRequest(d, pw);
        Transitions(d, pw);
    }
    // Movement.
    const u8 a = d->action;
    // The movement goes by the action as settled above; the motion code further down reads
    // d->action again, so a change made by the collision step shows in the same frame.
    if (a == PLACT_HURT) {
        PlayerGravityAccel(w, d, pw); // no steering while hurt
        PlayerMoveIntegrate(d, pw, w);
    } else if (AirAction(a)) {
        PlayerAirAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
    } else if (a == PLACT_POSE) { // a pose is held where the object that asked for it puts the player
        pw->spd = {0.0f, 0.0f, 0.0f};
        PlayerMove(w)->velocity = {0.0f, 0.0f, 0.0f};
    } else if (a != PLACT_PIT && a != PLACT_KNOCKED_OUT && a != PLACT_DROWNED && a != PLACT_TEETER) {
        PlayerGroundAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
    }
    // The teeter, knocked out and drowned actions skip the movement but still take the collision
    // step. Pit and pose skip both, and lastColli then keeps its earlier result.
    if (a != PLACT_PIT && a != PLACT_POSE) {
        cw->lastColli = PlayerColliStep(d, w, pw);
        PlayerSpeedToLocal(d, w, pw);
    }
    // Motion, collision shapes, frame start.
    if (d->action == TESTCHAR_STAND)
        PlayerStandMotion(d, pw);
    else if (d->action == TESTCHAR_RUN)
        PlayerRunMotionSelect(d, pw);
    else if (d->action == TESTCHAR_JUMP)
        pw->motion.request = 2;
    else if (d->action == TESTCHAR_FALL)
        pw->motion.request = 15;
    if (pw->motion.request < 0 || pw->motion.request >= TESTCHAR_MOTION_COUNT) pw->motion.request = 0;
    PlayerMotionStep(&pw->motion);
    if (body) { // the body shape placed for this frame
        body->attr = COLLI_ATTR_VULNERABLE;
        body->centre = {0.0f, pw->phys.centerHeight, 0.0f};
    }
    if (d->colli && d->colli->shapeCount > 1) { // the spin's attack sphere lasts as long as the spin
        ColliShape& spin = d->colli->shapes[1];
        spin.centre = {0.0f, pw->phys.centerHeight, 0.0f};
        if (d->action == TESTCHAR_SPIN) {
            spin.attr = 0;
            d->status |= 0x400;
        } else {
            // The second shape stays attached once the spin is over and is only disabled, so the
            // count remains 2 and this branch runs each later frame.
            spin.attr = COLLI_ATTR_DISABLED;
            d->status &= (u16)~0x400;
        }
    }
    ColliEnlist(task);
    PlayerGroundProbe(d, pw);
    PlayerFrameStart(d, w, pw);
}

void Destroy(Task* task) {
    TestCharacterWork* cw = reinterpret_cast<TestCharacterWork*>(PlayerWorkOfTask(task));
    if (!cw) return;
    // The table entry may be empty or belong to another record by now; only a character that is
    // still registered gives its place up.
    if (cw->head.pl >= 0 && cw->head.pl < PLAYER_MAX && PlayerWorkTbl[cw->head.pl] == &cw->head)
        PlayerCommonFree(cw->head.pl);
    MEM_FREE(cw);
    task->work16 = nullptr;
}

} // namespace

const PlayerMotionEntry* const TestCharacterMotions = g_motions.e;

s32 TestCharacterRequestAction(s32 code, s32 action) {
    switch (code) {
    case 1:
        return 2;
    case 2:
        return 5;
    case 3:
        // Only this code looks at the current action: 61 gives 1, 71 gives 10, and a jump (6)
        // gives -1, which leaves it as it is.
        return (action >= 61 && action <= 68) ? 1 : (action == 71 ? 10 : -1);
    case 4:
        return 7;
    case 5:
    case 8:
        return 10;
    case 6:
        return 8;
    case 7:
        return 9;
    case 9:
    case 10:
        return PLACT_POSE;
    case 15:
    case 36:
        return PLACT_STAND;
    case 16:
        return 4;
    case 20:
        return 51;
    case 22:
    case 23:
        return 38;
    case 24:
        return 16;
    case 25:
    case 33:
        return 53;
    case 26:
        return 21;
    case 27:
        return PLACT_DROWNED;
    case 28:
        return PLACT_PIT;
    case 31:
        return 71;
    case 32:
        return 72;
    case 34:
        return 79;
    case 35:
        return 52;
    case 37:
        return PLACT_KNOCKED_OUT;
    default:
        return -1;
    }
}

Task* TestCharacterCreate(s32 index, s8 charId, s8 baseChar) {
    Task* task = TaskSpawn(TASK_DATA1 | TASK_WORK64, 1, Exec, "TestCharacter");
    if (!task) return nullptr;
    TestCharacterWork* cw = (TestCharacterWork*)MEM_CALLOC(1, sizeof(TestCharacterWork));
    if (!cw) {
        TaskRelease(task);
        return nullptr;
    }
    SlotSet(task->work16, &cw->head);
    task->dest = Destroy;
    PlayerWork* pw = &cw->head;
    pw->pl = (s8)index;
    pw->baseChar = baseChar;
    pw->charId = charId;
    pw->motion.entries = TestCharacterMotions;
    PlayerCommonInit(task, index);
    pw->slope = 1.0f;
    pw->up = {0.0f, 1.0f, 0.0f};
    ColliShape body{};
    body.form = COLLI_FORM_BODY;
    body.attr = COLLI_ATTR_VULNERABLE;
    body.centre = {0.0f, pw->phys.centerHeight, 0.0f};
    body.a = pw->phys.radius;
    body.b = pw->phys.height;
    ColliAttach(task, &body, 1, 0);
    return task;
}

void TestCharacterSpin(s32 index) {
    if (index < 0 || index >= PLAYER_MAX || !PlayerTaskTbl[index] || !PlayerWorkTbl[index]) return;
    TaskData1* d = PlayerData1Tbl[index];
    PlayerWork* pw = PlayerWorkTbl[index];
    if (!d || !d->colli || !d->colli->shapes) return;
    // The body shape is copied with its present state, because the call below attaches both shapes
    // as one new set.
    ColliShape shapes[2] = {d->colli->shapes[0], {}};
    shapes[1].form = COLLI_FORM_SPHERE;
    shapes[1].state = 0xE0 | 2; // attack level 2 against enemies and objects
    shapes[1].centre = {0.0f, pw->phys.centerHeight, 0.0f};
    shapes[1].a = 8.0f;
    if (!ColliAttach(PlayerTaskTbl[index], shapes, 2, 0)) return;
    d->action = TESTCHAR_SPIN;
    d->status = (u16)((d->status & ~(PLST_GROUND | PLST_GROUND2)) | 0x400);
    pw->spd.y = pw->phys.jumpSpeed;
}

TestCharacterWork* TestCharacterOf(s32 index) {
    return reinterpret_cast<TestCharacterWork*>(PlayerWorkTbl[index]);
}
