// The test character (see test_character.h).
#include "tests/support/test_character.h"

#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player_accel.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/task.h"

const PlayerMotionEntry TestCharacterMotions[4] = {
    {0, 0, PLMOT_LOOP, 0, 0, 0.25f, 1.0f},
    {1, 0, PLMOT_RATE2, 1, 0, 0.25f, 0.5f},
    {2, 0, PLMOT_ONCE_HOLD, 2, 0, 0.25f, 1.0f},
    {2, 0, PLMOT_LOOP, 3, 0, 0.25f, 1.0f},
};

namespace {

void Grounded(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerGroundAccel(d, w, pw);
    PlayerMoveIntegrate(d, pw, w);
}

void Airborne(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerAirAccel(d, w, pw);
    PlayerMoveIntegrate(d, pw, w);
}

void Exec(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    TestCharacterWork* cw = reinterpret_cast<TestCharacterWork*>(PlayerWorkOfTask(task));
    PlayerWork* pw = &cw->head;
    // Transitions.
    const bool onGround = (d->status & (PLST_GROUND | PLST_GROUND2)) != 0;
    if ((d->action == TESTCHAR_STAND || d->action == TESTCHAR_RUN) && onGround && pw->pl < 2 &&
        PadJumpPressed[pw->pl]) {
        d->action = TESTCHAR_JUMP;
        pw->spd.y = pw->phys.jumpSpeed;
        d->status &= (u16) ~(PLST_GROUND | PLST_GROUND2);
        pw->jumpHold = 0;
    } else if ((d->action == TESTCHAR_STAND || d->action == TESTCHAR_RUN) && !onGround) {
        d->action = TESTCHAR_FALL;
    } else if ((d->action == TESTCHAR_JUMP || d->action == TESTCHAR_FALL) && onGround) {
        d->action = TESTCHAR_STAND;
    }
    if (d->action == TESTCHAR_STAND && pw->spd.x != 0.0f) d->action = TESTCHAR_RUN;
    if (d->action == TESTCHAR_RUN && pw->spd.x == 0.0f) d->action = TESTCHAR_STAND;
    // Movement.
    if (d->action == TESTCHAR_JUMP || d->action == TESTCHAR_FALL)
        Airborne(d, w, pw);
    else
        Grounded(d, w, pw);
    cw->lastColli = PlayerColliStep(d, w, pw);
    PlayerSpeedToLocal(d, w, pw);
    pw->motionRate = pw->wheelSpin * 20.0f + pw->spd.x;
    // Motion, collision shapes, frame start.
    pw->motion.request = d->action == TESTCHAR_RUN ? 1 : (d->action == TESTCHAR_STAND ? 0 : 2);
    PlayerMotionStep(&pw->motion);
    ColliEnlist(task);
    PlayerFrameStart(d, w, pw);
}

void Destroy(Task* task) {
    TestCharacterWork* cw = reinterpret_cast<TestCharacterWork*>(PlayerWorkOfTask(task));
    if (!cw) return;
    if (cw->head.pl >= 0 && cw->head.pl < PLAYER_MAX && PlayerWorkTbl[cw->head.pl] == &cw->head)
        PlayerCommonFree(cw->head.pl);
    MEM_FREE(cw);
    task->work16 = nullptr;
}

} // namespace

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
    body.centre = {0.0f, pw->phys.centerHeight, 0.0f};
    body.a = pw->phys.radius;
    body.b = pw->phys.height;
    ColliAttach(task, &body, 1, 0);
    return task;
}

TestCharacterWork* TestCharacterOf(s32 index) {
    return reinterpret_cast<TestCharacterWork*>(PlayerWorkTbl[index]);
}
