// Walker exec: the frame of a walker player. The shared pre-exec, the transitions, the weapons,
// the movement step of the action (turn-around boost, stick thrust, wall crash, footsteps, the
// fox walker's exhaust, the hover and the free move) and the common tail.
#include <cmath>

#include "src/c_colli.h"
#include "src/Camera/camera.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/figure/ewalker/ewalker_special.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_request.h"
#include "src/player_start.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

using figrule::OnGround;

// Actions whose weapon step is the attack branch (the others stand the weapons down).
bool AttackBranch(u8 a) {
    // The test reads the action as the transitions left it. Movement can change the action later
    // in the frame, so a wall crash that sets 16, which is outside this list, first rests the
    // weapons on the following frame.
    return a <= 14 || a == 17 || a == 18 || a == 51 || (a >= 60 && a <= 66);
}

// The fox walker in costume 1 thrusts along the stick when it is pushed nearly all the way.
void StickThrust(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (pw->charId != CORVIN_WALKER_ID || pw->costume != 1) return;
    KZS_ANGLE heading = 0;
    f32 mag = 0.0f;
    // No thrust without a stick reading, and none at 0.97 or below. Above that the push is a fixed
    // 0.25 and does not grow with the tilt.
    if (!PlayerGetStick(d, pw, &heading, &mag) || mag <= 0.97f) return;
    KZS_VECTOR add = {0.25f, 0.0f, 0.0f};
    VecLocalToWorldAngles(&add, 0, heading, 0);
    KZS_VECTOR v = plv::Add(PlayerMove(w)->velocity, add);
    const f32 len = plv::Len(v);
    // Over the cap the velocity keeps its direction and loses two percent of its length; it is not
    // cut to the cap. With a cap of 4, a length of 5 becomes 4.9.
    if (len > pw->phys.speedCap) v = plv::Mul(plv::Unit(v), 0.98f * len);
    PlayerSetVelocity(pw->pl, v.x, v.y, v.z);
}

// Plays one step sound in each of two short windows of the motion cycle, about half a cycle apart.
// The latch in the walker work carries over between frames, so a window spanning several frames
// still sounds once.
void Footsteps(TaskData1* d, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    if (!OnGround(d) || pw->spd.x < 0.1f) return;
    const PlayerMotionCtrl& mc = pw->motion;
    // The current motion indexes the entries below, so it is first held to the length of this
    // character's table.
    if (!mc.entries || mc.cur < 0 || mc.cur >= WalkerMotionCount(pw->charId)) return;
    const PlayerMotionEntry& e = mc.entries[mc.cur];
    const f32* rate = e.mode == PLMOT_RATE1                                   ? mc.rate1
                      : (e.mode == PLMOT_RATE2 || e.mode == PLMOT_RATE2_ONCE) ? mc.rate2
                                                                              : nullptr;
    // The entry's speed, scaled by the rate its mode selects, becomes the width of each window. A
    // motion that advances by that amount per frame then lands in a window instead of jumping over
    // it.
    const f32 r = (rate ? *rate : 1.0f) * e.speed;
    const f32 n = (f32)PlayerMotionFrameCount(&mc, mc.cur);
    const f32 o = WalkerIsVillain(pw) ? 24.0f : 12.0f;
    const f32 f = mc.frame;
    // With o = 12, n = 40 and r = 0.8 the windows are 12 to 12.8 and 31.2 to 32, the upper ends
    // excluded.
    const bool in = (f >= o && f < o + r) || (f >= o + n * 0.5f - r && f < o + n * 0.5f);
    if (!in) {
        ww->stepLatch = 0;
        return;
    }
    if (ww->stepLatch) return;
    SeStart(pw->charId == C_WALKER_ID ? 0x201B : pw->charId == D_WALKER_ID ? 0x201E : 0x2007, d, 0, 0);
    ww->stepLatch = 1;
}

// The fox walker's jet flames while running, and the dust when it passes its top speed.
void ExhaustRun(TaskData1* d, WalkerWork* ww, f32 speedBefore, TaskWork64* w) {
    PlayerWork* pw = &ww->head;
    // Flame size and speed follow the local speed, while the dust test below compares world
    // velocity before and after this frame's movement.
    const f32 s = plv::Len(pw->spd);
    if (s < pw->phys.jogSpeed) return;
    const KZS_VECTOR jet = pw->nodeDir[WALKER_JET_DIR];
    const KZS_VECTOR p = plv::Add(pw->nodePos[WALKER_BODY], plv::Mul(jet, 7.5f));
    const KZS_VECTOR v = plv::Mul(jet, -0.5f * s);
    WalkerJetSpawn(&p, pw->pl, s > pw->phys.dashSpeed ? 1 : 0, &v, -0.5f * s);
    // Both halves are needed to catch the crossing itself. With a dash speed of 3, going from 2.9
    // to 3.1 raises dust, but going on from 3.1 to 3.2 does not.
    if (speedBefore < pw->phys.dashSpeed && plv::Len(PlayerMove(w)->velocity) > pw->phys.dashSpeed) {
        const KZS_VECTOR back = plv::Mul(jet, -4.0f);
        PowderSpawn(&back, 32, &p, pw->pl);
        WalkerShotSmoke(&p, pw->pl, &back);
    }
    (void)d;
}

// Draws the glow from the heat that earlier frames built up: running adds 6 and hovering 8 in
// Movement, which comes after this call, and each drawn glow takes 1 off.
void ExhaustGlow(WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    if (pw->charId != CORVIN_WALKER_ID || ww->jetHeat <= 0) return;
    if (ww->jetHeat > 96) ww->jetHeat = 95;
    // The heat becomes a scale that also moves the glow outwards along the jet: 19 gives 0.2 and
    // an offset of 6.7, 95 gives 1 and 7.5.
    const f32 s = (f32)ww->jetHeat / 95.0f;
    const KZS_VECTOR jet = pw->nodeDir[WALKER_JET_DIR];
    const KZS_VECTOR p = plv::Add(pw->nodePos[WALKER_BODY], plv::Mul(jet, s + 6.5f));
    const KZS_VECTOR v = plv::Mul(jet, -0.5f * plv::Len(pw->spd));
    WalkerJetSpawn(&p, pw->pl, 3, &v, s);
    if (ww->jetHeat > 0) ww->jetHeat--;
}

// Must run after the transitions and the weapon step, because WalkerExec clears lockOn at the
// start of the frame and this reads what they left in it. While locked on without a stick reading,
// the twist holds its last value.
void UpperTwist(TaskData1* d, WalkerWork* ww) {
    if (d->action == WALKER_ACT_PUNCH_E || d->action == WALKER_ACT_PUNCH || d->action == WALKER_ACT_SPECIAL3)
        return;
    KZS_ANGLE heading = 0;
    if (ww->lockOn == 1) {
        if (PlayerGetStick(d, &ww->head, &heading, nullptr))
            ww->upperYaw = AngleApproach(ww->upperYaw, d->ang[1] - heading, 0x1000);
    } else {
        ww->upperYaw = AngleApproach(ww->upperYaw, 0, 0x200);
    }
}

void HoverStep(TaskData1* d, TaskWork64* w, WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    if (StageNumber == 43 || StageNumber == 53) {
        // Lift is given up to 120 above the base height. Beyond that the base drops to -1000000,
        // so the test keeps failing until the base is set again.
        if (d->pos.y - 120.0f <= ww->hoverBaseY) {
            // The push is 1.15 times gravity, so it outweighs gravity by 0.15 of it, and it stops
            // once the climb reaches 1.5.
            if (pw->spd.y < 1.5f) PlayerMove(w)->push.y = pw->phys.gravity * 1.15f;
            SeKeepOwned(9, d, &d->pos, 1, 20, 4);
        } else {
            ww->hoverBaseY = -1000000.0f;
        }
    }
    StickThrust(d, w, pw);
    PlayerAirUpright(d, pw);
    PlayerAirAccel(d, w, pw);
    //! The sink limit holds for the speed after this frame's acceleration.
    if (pw->spd.y < -0.35f) pw->spd.y = -0.35f;
    // A speed of -0.30 with an acceleration of -0.08 would reach -0.38, so the acceleration is cut
    // to -0.05. This has to sit between PlayerAirAccel, which works on the acceleration, and the
    // move.
    if (pw->spd.y + pw->accel.y < -0.35f) pw->accel.y = -0.35f - pw->spd.y;
    FigureMove(d, w, pw);
    KZS_VECTOR under = d->pos;
    WalkerLandingDust(d, pw->pl, &under);
    if (pw->charId == CORVIN_WALKER_ID) ww->jetHeat += 8;
    SeLoop(0x2009, d, 0);
}

// Each case settles speed or steering first and then moves. An action changed in here takes effect
// from the next frame, since the switch has already been made. Actions without a case are not
// moved.
void Movement(Task* task, TaskData1* d, TaskWork64* w, WalkerWork* ww, f32 speedBefore) {
    PlayerWork* pw = &ww->head;
    switch (d->action) {
    case PLACT_STAND:
        PlayerGroundAccel(d, w, pw);
        FigureMove(d, w, pw);
        // Request 17 is dropped before PlayerStandMotion runs, so that call starts from a cleared
        // request.
        if (pw->charId != D_WALKER_ID && ww->lockOn == 1 && pw->motion.request == 17) pw->motion.request = 0;
        PlayerStandMotion(d, pw);
        return;
    case PLACT_RUN: {
        // Motion 27 is the turn-around requested by action 12 below. The frame on which it gives
        // way to another motion adds the walk speed to the forward speed.
        if (pw->motion.prev == 27 && pw->motion.cur != 27) pw->spd.x += pw->phys.walkSpeed;
        StickThrust(d, w, pw);
        PlayerGroundAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
        // The move is made in separate steps here because the collision result decides whether the
        // run goes on.
        if (PlayerColliStep(d, w, pw) == PLCOLLI_STOPPED) {
            d->action = 16;
            pw->motion.request = 24;
            CrashStarSpawn(pw->pl);
            // Reversing x and z throws the walker back from the wall; the vertical speed is left
            // alone.
            pw->spd.x = -pw->spd.x;
            pw->spd.z = -pw->spd.z;
            return; // the bump keeps its motion: no running motion or footstep this frame
        }
        PlayerSpeedToLocal(d, w, pw);
        // A pending turn-around request must survive, otherwise the running motion would replace
        // it before it plays.
        if (pw->motion.request != 27) WalkerRunMotionSelect(ww);
        if (pw->charId == CORVIN_WALKER_ID) {
            ExhaustRun(d, ww, speedBefore, w);
            ww->jetHeat += 6;
        }
        Footsteps(d, ww);
        return;
    }
    case 2:
        if (!(d->status & PLST_NO_INPUT)) PlayerRunAccel(d, pw);
        FigurePathMove(d, w, pw, PlayerPathMove);
        return;
    case PLACT_FREE_AIR:
        FigureAirMove(d, w, pw);
        return;
    case 7:
    case 8:
    case PLACT_FALL:
    case 17:
        // The air rows and the slope turn the on-foot modules run alike.
        FigureMoveShared(d, w, pw, 0.0f);
        return;
    case 12:
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        // The D walker has to come to a full stop before it may turn, while the others may turn as
        // soon as they are below walk speed.
        if ((pw->charId == D_WALKER_ID ? pw->spd.x <= 0.0f : pw->spd.x < pw->phys.walkSpeed) &&
            PlayerInputReversed(d, pw)) {
            d->action = PLACT_RUN;
            pw->motion.request = 27;
            PlayerGroundSteer(d, w, pw);
            // The facing jumps to the target yaw straight after the steering call, so the run
            // starts off in the new direction.
            d->ang[1] = PlayerMove(w)->target[1];
        }
        return;
    case PLACT_HURT:
        PlayerAirUpright(d, pw);
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        return;
    case 16:
    case 38:
    case 42:
    case 53:
    case WALKER_ACT_PUNCH_E:
    case WALKER_ACT_PUNCH:
    case WALKER_ACT_SPECIAL1:
    case WALKER_ACT_SPECIAL2:
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        return;
    case PLACT_DROWNED: {
        const ColliInfo* ci = d->colli;
        if ((pw->motion.flags & PLMOT_FLAG_DONE) && (pw->probe.upperFlags & 0x2) && ci && ci->shapes &&
            ci->shapes[0].centre.y < pw->probe.upperHeight) {
            const f32 depth = pw->probe.upperHeight - ci->shapes[0].centre.y;
            // The rise equals the remaining depth, at most 0.4 a frame: 0.1 below the surface
            // gives 0.1, so it does not overshoot, and 2 below gives 0.4.
            pw->spd.y = depth < 0.4f ? depth : 0.4f;
        } else {
            pw->spd.y = 0.0f;
        }
        PlayerAirUpright(d, pw);
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        return;
    }
    case PLACT_PIT:
        PlayerAirUpright(d, pw);
        if (pw->motion.cur == 138 || pw->motion.cur == 189)
            PlayerStickTurn(d, w, pw);
        else
            PlayerStickAccel(d, w, pw);
        if (pw->spd.x > 0.5f) pw->spd.x = 0.5f;
        if (pw->spd.x < -0.5f) pw->spd.x = -0.5f;
        FigureMove(d, w, pw);
        // Taken after the move, so the motion plays at the speed the move left, and backwards
        // speed gives a negative rate.
        pw->motionRate = pw->spd.x;
        return;
    case PLACT_KNOCKED_OUT:
        if (OnGround(d)) pw->motion.request = 60;
        PlayerAirUpright(d, pw);
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        return;
    case 58:
        WalkerFreeMove(d);
        return;
    case WALKER_ACT_HOVER:
        HoverStep(d, w, ww);
        return;
    case WALKER_ACT_SPECIAL3:
        PlayerStickTurnFlat(d, w, pw);
        PlayerSlideAccel(w, d, pw);
        FigureMove(d, w, pw);
        return;
    case PLACT_KNOCKED_AWAY:
        PlayerSlopeAccel(d, w, pw);
        FigureMove(d, w, pw);
        return;
    default:
        (void)task;
        return;
    }
}

} // namespace

void WalkerRunMotionSelect(WalkerWork* ww) {
    PlayerWork* pw = &ww->head;
    pw->motionRate = pw->spd.x;
    // The comparisons are strict: a speed exactly at jogSpeed still asks for motion 6, and one
    // exactly at dashSpeed for 8.
    pw->motion.request = pw->spd.x > pw->phys.dashSpeed ? 10 : pw->spd.x > pw->phys.jogSpeed ? 8 : 6;
}

void WalkerFreeMove(TaskData1* d) {
    const s32 p = d->index;
    PlayerWork* pw = nullptr;
    // Only the task data is passed in, so the player is found by matching its pointer in the
    // table; no match means nothing moves.
    for (s32 i = 0; i < PLAYER_MAX; i++)
        if (PlayerData1Tbl[i] == d) pw = PlayerWorkTbl[i];
    if (!pw || pw->pl < 0 || pw->pl > 1) return;
    (void)p;
    const KZS_PAD& pad = PlayerPad[pw->pl];
    if (pad.press & 0x2) PlayerPutAtStart(pw->pl);
    const s32 sx = pad.x1, sy = pad.y1;
    // The dead zone applies only when both axes are within 14, so one pushed axis is enough to
    // move.
    if (std::abs(sx) <= 14 && std::abs(sy) <= 14) return;
    if (!(pad.on & 0x400)) {
        const KZS_ANGLE yaw = PadCameraYaw ? PadCameraYaw(pw->pl) : 0;
        KZS_VECTOR m = {(f32)sx, 0.0f, (f32)sy};
        VecLocalToWorldAngles(&m, 0, -yaw, 0);
        const f32 l = plv::Len(m);
        // Dividing by the length makes every step 5 units whatever the tilt. With no camera yaw, a
        // stick at (30, 40) moves 3 in x and 4 in z. The check avoids dividing by zero.
        if (l > 0.0f) {
            d->pos.x += m.x / l * 5.0f;
            d->pos.z += m.z / l * 5.0f;
        }
    } else if (sy != 0) {
        d->pos.y += sy > 0 ? -5.0f : 5.0f;
    }
}

void WalkerExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    TaskWork64* w = task ? task->work64 : nullptr;
    // The cast relies on the player work lying at the very start of the walker work, as its head.
    WalkerWork* ww = reinterpret_cast<WalkerWork*>(PlayerWorkOfTask(task));
    if (!d || !w || !ww) return;
    PlayerWork* pw = &ww->head;
    if (pw->baseChar == PLBASE_FOX_WALKER && d->colli && d->colli->lastOwnShape == 5 && (d->status & 0x20))
        d->status &= (u16)~0x20;
    PlayerPreExec(task, d, w, pw);
    // These three are cleared every frame before the transitions and weapons, so a value found
    // later was set in this frame.
    ww->lockOn = 0;
    ww->laserFire = 0;
    ww->lasersPending = 0;
    if (d->action == PLACT_DROWNED || d->action == PLACT_KNOCKED_OUT) {
        // Drowned and knocked-out walkers skip the normal transitions; here only a stop request
        // brings them back to standing. The index is read as a request number only while the
        // request bit is set.
        if ((d->status & PLST_REQUEST) && d->index == PLREQ_STOP) {
            d->status &= (u16)~0x3C;
            pw->status &= 0x3FFC;
            WalkerSetParam(ww);
            PlayerSetStand(d, pw);
        }
    } else {
        WalkerActionChange(d, w, ww, ww);
    }
    // Must be sampled before Movement, which changes the velocity; ExhaustRun needs the old value
    // to notice the crossing.
    const f32 speedBefore = plv::Len(PlayerMove(w)->velocity);
    if (AttackBranch(d->action)) {
        WalkerWeaponAttack(task, d, ww);
        UpperTwist(d, ww);
        ww->radarSpin += 0x200;
        ExhaustGlow(ww);
        WalkerSpecialIndicators(ww);
    } else {
        WalkerWeaponRest(ww);
    }
    Movement(task, d, w, ww, speedBefore);
    // The motion steps after Movement because that is where this frame's request and rate are
    // chosen. The shapes are then placed and updated before the walker is enlisted for collision.
    FigureMotionStep(pw, WalkerMotionCount(pw->charId));
    WalkerShapesPlace(d, ww);
    PlayerGroundProbe(d, pw);
    WalkerShapesUpdate(task);
    if (pw->motion.request != 54 && pw->motion.request != 85 && d->action != PLACT_SPECIAL_POSE)
        ColliEnlist(task);
    PlayerFrameStart(d, w, pw);
}
