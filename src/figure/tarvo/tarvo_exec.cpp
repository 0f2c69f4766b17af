// Hero-type module: the frame of a hero-type player. The shared pre-exec and damage test, the
// stand, run, jump and fall actions, the movement of the action, the collision step, the motion
// step, the collision shapes and the frame start. The module's own moves join the action
// machine as they are added.
#include "src/c_colli.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/task.h"

namespace {

enum : u8 { ACT_STAND = 0, ACT_RUN = 1, ACT_JUMP = 6, ACT_FALL = 10 };

bool OnGround(const TaskData1* d) {
    return (d->status & (PLST_GROUND | PLST_GROUND2)) != 0;
}

bool AirAction(u8 a) {
    return a == ACT_JUMP || a == ACT_FALL;
}

void Jump(TaskData1* d, PlayerWork* pw) {
    d->action = ACT_JUMP;
    pw->spd.y = pw->phys.jumpSpeed;
    pw->motion.request = 65;
    d->status = (u16)((d->status & ~(0x2100 | PLST_GROUND2)) | 0x400);
    reinterpret_cast<TarvoWork*>(pw)->homingHits = 0;
    pw->jumpHold = 0;
}

void CheckAction(TaskData1* d, PlayerWork* pw) {
    const s32 p = pw->pl;
    const bool jump = p >= 0 && p < 2 && !(d->status & PLST_NO_INPUT) && PlayerPadOn[p] && PadJumpPressed[p];
    switch (d->action) {
    case ACT_STAND:
    case ACT_RUN:
        if (PlayerCheckFall(d, pw)) break;
        if (jump && OnGround(d)) {
            Jump(d, pw);
            break;
        }
        if (d->action == ACT_STAND && pw->spd.x != 0.0f) {
            d->action = ACT_RUN;
            pw->motion.request = 6;
        } else if (d->action == ACT_RUN) {
            PlayerCheckStop(d, pw);
        }
        break;
    case ACT_JUMP:
    case ACT_FALL:
        if (OnGround(d)) {
            PlayerActLandOrRun(d, pw);
        } else if (d->action == ACT_JUMP && pw->spd.y <= 0.0f && pw->motion.request == 65) {
            pw->motion.request = 67;
        }
        break;
    default:
        break;
    }
}

} // namespace

void TarvoExec(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    TarvoWork* tw = reinterpret_cast<TarvoWork*>(PlayerWorkOfTask(task));
    if (!d || !w || !tw) return;
    PlayerWork* pw = &tw->head;
    PlayerPreExec(task, d, w, pw);
    if (!PlayerDamageCheck(d, pw)) CheckAction(d, pw);
    if (AirAction(d->action))
        PlayerAirAccel(d, w, pw);
    else
        PlayerGroundAccel(d, w, pw);
    PlayerMoveIntegrate(d, pw, w);
    PlayerColliStep(d, w, pw);
    PlayerSpeedToLocal(d, w, pw);
    if (d->action == ACT_STAND)
        PlayerStandMotion(d, pw);
    else if (d->action == ACT_RUN)
        PlayerRunMotionSelect(d, pw);
    if (pw->motion.request < 0 || pw->motion.request >= TarvoMotionCount(pw->charId)) pw->motion.request = 0;
    PlayerMotionStep(&pw->motion);
    TarvoShapesPlace(d, tw);
    HeldObjectDropCheck(d, pw, w);
    ColliEnlist(task);
    PlayerGroundProbe(d, pw);
    PlayerFrameStart(d, w, pw);
    tw->trailHistory = (u8)(tw->trailHistory << 1);
}
