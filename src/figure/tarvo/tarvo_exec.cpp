// Hero-type module: the frame of a hero-type player. The shared pre-exec, the action machine,
// the collision shapes and body size of the new action, the movement that belongs to the action,
// then the motion step, the shapes placed, the head deformation, the held-object check, the
// surface probe and the collision entry, last the frame start.
#include <cmath>

#include "src/c_colli.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {

using figrule::OnGround;

// One bit per player number: player 1 is held when TimeStopMask has 0x2. The range test keeps the
// shift inside eight bits, and a number outside 0 to 7 counts as not frozen.
bool Frozen(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 8 && (TimeStopMask & (1u << pw->pl));
}

// The six actions that Movement steers to a target. ShapeSetUp and BodySize both ask here, so the
// levels and the body size change on the same actions.
bool FlipAction(u8 a) {
    return (a >= 61 && a <= 63) || (a >= 66 && a <= 68);
}

// The attack and guard levels of the body for the action.
void ShapeSetUp(TaskData1* d, TarvoWork* tw) {
    ColliInfo* ci = d->colli;
    // Shape 1 is written at the end, so a body with fewer than two shapes is left as it is.
    if (!ci || !ci->shapes || ci->shapeCount < 2) return;
    PlayerWork* pw = &tw->head;
    ColliShape& body = ci->shapes[0];
    // Cleared first because the bit belongs to one frame's action; without this it would outlast
    // the action that set it.
    body.attr &= ~0x4000u;
    const u8 a = d->action;
    u8 low = 0, high = 0;
    bool breaks = false;
    // The first match wins: invincibility and upgrade 0x8000 outrank the action, so action 59
    // gives 3 and 3 under either of them instead of 1 and 3.
    if (pw->status & PLWS_INVINCIBLE) {
        low = high = 3;
        breaks = a == 69;
    } else if (pw->upgrades & 0x8000) {
        low = high = 3;
    } else if (a == 60) {
        low = 2, high = 3;
    } else if (a == 59) {
        low = 1, high = 3;
    } else if (a == 69) {
        low = 2, high = 1;
        breaks = true;
    } else if (a == 87) {
        low = 1, high = 2;
    } else if (d->status & 0x400) {
        low = high = 1;
        breaks = FlipAction(a) || tw->holdFrames >= 2;
    }
    // The low level fills bits 0 and 1, the high level bits 2 and 3, and the upper four bits stay.
    // Low 1 with high 3 gives 1 | 12 = 0xD.
    body.state = (u8)((body.state & ~0xF) | low | (high << 2));
    if (breaks) body.attr |= 0x4000;
    if (a == 63 || a == 68)
        ci->shapes[1].attr &= ~0x10u;
    else
        ci->shapes[1].attr |= 0x10;
}

// A curled or crouched body is 40 % of the hero's size.
void BodySize(TaskData1* d, TarvoWork* tw) {
    PlayerPhysics& p = tw->head.phys;
    // The sizes are taken afresh from row 0 of the table, whatever the character. Scaling the
    // player's own values instead would shrink them again on every curled frame: 0.4, then 0.16.
    const PlayerPhysics& row = PlayerPhysicsTable[0];
    const bool small = FlipAction(d->action) || tw->holdFrames >= 2;
    const f32 k = small ? 0.4f : 1.0f;
    p.radius = row.radius * k;
    p.height = row.height * k;
    p.groundProbe = row.groundProbe * k;
    p.centerHeight = row.centerHeight * k;
    if (small && d->colli && d->colli->shapes) d->colli->shapes[0].attr &= ~0x4000u;
}

// The path riders' move: their own integration, the collision step, the speed back.
void PathMove(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerMoveIntegrateB(d, pw, w);
    FigureCollide(d, w, pw);
}

void Drag(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerGroundDrag(pw, d, w);
}

KZS_VECTOR HeadPoint(const PlayerWork* pw) {
    return pw->nodePos[4];
}

// RunMove comes here when the collision step reports a stop. The body rebounds at 30 % of its
// horizontal speed, so 2.0 forward becomes -0.6, while spd.y is kept. Action 16 then slides to
// rest through the drag row of Movement.
void Crash(TaskData1* d, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (pw->baseChar == PLBASE_HERO) TarvoSeAt(d, 12300);
    if (pw->baseChar == PLBASE_RIVAL) TarvoSeAt(d, 12318);
    VibStart(pw->pl, 7, 0, 3);
    d->action = 16;
    TarvoMotion(pw, 24);
    CrashStarSpawn(pw->pl);
    pw->spd.x *= -0.3f;
    pw->spd.z *= -0.3f;
}

// A spin ball effect task of the player: its step and its init.
void Ball(const PlayerWork* pw, TaskRoutine step, void (*init)(Task*)) {
    Task* t = EffectTaskCreate(step);
    // Without a free task the ball is left out for this frame and the player's move goes on.
    if (!t) return;
    // The init gets nothing but the task, so the player number has to be in the effect's work
    // before it runs.
    EffWork(t)->pl = pw->pl;
    init(t);
}

void Trail(TarvoWork* tw) {
    DashAfterimageSpawn(tw->head.pl);
    // Bit 0 stands for the current frame. ExecFrame shifts the history after the movement, so
    // trails in three frames running leave 2, then 6, then 14, and the u8 cast drops the oldest.
    tw->trailHistory |= 1;
}

void RunMove(Task* task, TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    (void)task;
    PlayerWork* pw = &tw->head;
    const PlayerMotionCtrl& m = pw->motion;
    // Added ahead of the acceleration and the integration, so the extra speed already counts in
    // this frame's move.
    if ((m.prev == 27 || m.prev == 175) && m.cur != m.prev) pw->spd.x += pw->phys.walkSpeed;
    PlayerGroundAccel(d, w, pw);
    PlayerMoveIntegrate(d, pw, w);
    if (PlayerColliStep(d, w, pw) == PLCOLLI_STOPPED) {
        Crash(d, tw);
        // Leaving here keeps the rebound, action and motion that Crash has set; the speed
        // conversion and run motion choice below would work over them.
        return;
    }
    PlayerSpeedToLocal(d, w, pw);
    PlayerRunMotionSelect(d, pw);
    if (pw->spd.x > pw->phys.runSpeed) {
        const KZS_VECTOR head = HeadPoint(pw);
        const KZS_VECTOR vel = PlayerMove(w)->velocity;
        // The random value is scaled to 0 up to 3 and truncated, which picks 0, 1 or 2: 16384
        // gives 1.5 and so 1.
        LineEffectSpawn(pw->pl, (s32)((f32)GameRandom() / 32768.0f * 3.0f), &head, &vel);
    }
    if (pw->charId == METALTARVO_ID && pw->spd.x >= pw->phys.jogSpeed && pw->pl >= 0 && pw->pl < 2) {
        const f32 mag = PlayerStick[pw->pl].magnitude;
        if (mag > 0.1f) {
            MetalJetSpawn(pw->pl, mag > 0.9f ? 1 : 0, 1.0f);
            // ExecFrame spends this level from the next frame on, one per frame and capped at 8.
            // From zero, 5 is spent at strength 0.625 and leaves 4; another 5 makes 9, cut to 8
            // for full strength. Once the adding stops, the jet fades over the frames left.
            tw->jetLevel = (s16)(tw->jetLevel + 5);
            SeKeep(8217, d, 1, 0, 5);
        }
    }
}

void AirDashMove(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    PlayerAirUpright(d, pw);
    TarvoAirDashStep(d, w, tw);
    // Copied before the collision step, which may replace the normal; the comparison below needs
    // both walls.
    const KZS_VECTOR before = pw->wallNormal;
    PlayerColliStep(d, w, pw);
    const KZS_VECTOR after = pw->wallNormal;
    const f32 lb = plv::Len(before), la = plv::Len(after);
    // Both lengths must exceed 0.01, which rules out a missing wall and a division by nearly zero.
    // 15360 of 65536 is 84.375 degrees, so the test passes when the two normals differ by more
    // than that, as in a corner.
    if (lb > 0.01f && la > 0.01f &&
        plv::Dot(before, after) / (lb * la) < cosf(15360.0f * 6.2831855f / 65536.0f)) {
        // In the body's own axes the sideways and forward parts are dropped, and the vertical part
        // too on the ground. This is done before PlayerSpeedToLocal so that the local speed is
        // taken from the stopped velocity.
        KZS_VECTOR v = PlayerMove(w)->velocity;
        VecWorldToLocal(&v, d);
        v.x = v.z = 0.0f;
        if (OnGround(d)) v.y = 0.0f;
        VecLocalToWorld(&v, d);
        PlayerMove(w)->velocity = v;
    }
    PlayerSpeedToLocal(d, w, pw);
    Trail(tw);
    SpinBallB(pw->pl);
}

void Movement(Task* task, TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    // Rides come before the switch: an action that TarvoRideOf knows runs its own move and does
    // not reach a case below.
    if (const TarvoRide* ride = TarvoRideOf(d->action)) {
        ride->move(d, w, tw);
        return;
    }
    switch (d->action) {
    case 1:
        RunMove(task, d, w, tw);
        break;
    case 2:
        if (!(d->status & PLST_NO_INPUT)) PlayerRunAccel(d, pw);
        FigurePathMove(d, w, pw, PlayerPathMoveB);
        PlayerRunMotionSelect(d, pw);
        break;
    case 3:
        PlayerGroundSteer(d, w, pw);
        Drag(d, w, pw);
        FigureMove(d, w, pw);
        Ball(pw, SpinBallShrink02, SpinBallA);
        break;
    case 4:
        PlayerGroundSteer(d, w, pw);
        PlayerSlopeAccel(d, w, pw);
        FigureMove(d, w, pw);
        // The trail and the ball depend on the speed left after the move, so a roll that has
        // dropped below jogSpeed goes on without them.
        if (pw->spd.x >= pw->phys.jogSpeed) {
            Trail(tw);
            SpinBallB(pw->pl);
        }
        break;
    case 5:
        PlayerSlopeAccel(d, w, pw);
        FigurePathMove(d, w, pw, PlayerPathMove);
        SpinBallB(pw->pl);
        break;
    case 6:
        FigureAirMove(d, w, pw);
        Ball(pw, SpinBallThreeFrames, SpinBallC);
        break;
    case 9:
    case 87:
        if (d->action == 87) PlayerAirUpright(d, pw);
        PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        break;
    case 12:
    case 16:
    case 64:
    case 65:
        Drag(d, w, pw);
        FigureMove(d, w, pw);
        break;
    case 13:
        AirDashMove(d, w, tw);
        break;
    case PLACT_PUSH:
        FigurePushMove(d, w, pw, [&] {
            // Chosen by charId, where Crash goes by baseChar: a character with any other id pushes
            // without this sound.
            if (pw->charId == TARVO_ID) TarvoSeAt(d, 12294);
            if (pw->charId == DRAVIK_ID) TarvoSeAt(d, 12312);
        });
        break;
    case 15:
        if (OnGround(d)) PlayerAirUpright(d, pw);
        Drag(d, w, pw);
        FigureMove(d, w, pw);
        break;
    case 19:
    case 74:
        PlayerSlideAccel(w, d, pw);
        FigureMove(d, w, pw);
        break;
    case 57:
        // Action 57 has two forms, told apart by the motion alone: 202 follows the path below, any
        // other motion takes the fall.
        if (pw->motion.cur != 202) {
            // The knocked-out fall: the ground drag and the move.
            if (OnGround(d)) TarvoMotion(pw, PLMOTION_KNOCKED_OUT);
            PlayerAirUpright(d, pw);
            Drag(d, w, pw);
            FigureMove(d, w, pw);
            break;
        }
        PlayerPathAccel(d, w, pw);
        PathMove(d, w, pw);
        break;
    case 52:
        // Carried along a path: the path's acceleration while control is back, else gravity.
        PlayerAirUpright(d, pw);
        if (pw->noCtrl < 1)
            PlayerPathAccel(d, w, pw);
        else
            PlayerGravityAccel(w, d, pw);
        PathMove(d, w, pw);
        break;
    case 55: {
        PlayerAirUpright(d, pw);
        const ColliInfo* ci = d->colli;
        // Once the motion is done, the body rises towards the upper surface by the gap left, at
        // most 0.4 a frame: a gap of 1.0 gives 0.4, a gap of 0.2 gives 0.2. In all other cases the
        // vertical speed is zero.
        if ((pw->motion.flags & PLMOT_FLAG_DONE) && (pw->probe.upperFlags & 0x2) && ci && ci->shapes &&
            ci->shapes[0].centre.y < pw->probe.upperHeight)
            pw->spd.y = fminf(pw->probe.upperHeight - ci->shapes[0].centre.y, 0.4f);
        else
            pw->spd.y = 0.0f;
        Drag(d, w, pw);
        FigureMove(d, w, pw);
        break;
    }
    case 56:
        PlayerAirUpright(d, pw);
        if (pw->motion.cur == 199)
            PlayerStickTurn(d, w, pw);
        else
            PlayerStickAccel(d, w, pw);
        pw->spd.x = fmaxf(-0.5f, fminf(0.5f, pw->spd.x));
        FigureMove(d, w, pw);
        // Read after the move, so the motion rate follows the speed that FigureMove left, with its
        // sign.
        pw->motionRate = pw->spd.x;
        break;
    case 58:
        PlayerFreeMove(pw, d);
        break;
    case 59:
        TarvoRingDashStep(tw, d, w);
        break;
    case 60:
        PlayerAirUpright(d, pw);
        // A false result ends the charged dash. The fall is set at once, but this frame still gets
        // its collision step and trail below.
        if (!TarvoChargedStep(tw, d, w)) {
            d->action = PLACT_FALL;
            TarvoMotion(pw, PLMOTION_FALL);
            // Clears 0x100 and 0x400; the latter is the bit ShapeSetUp reads for its level 1 case,
            // so it must not outlive the dash.
            d->status &= (u16)~0x500;
        }
        FigureCollide(d, w, pw);
        Trail(tw);
        break;
    case 61:
    case 62:
    case 63:
    case 66:
    case 67:
    case 68:
        PlayerSteerToTarget(pw, d, w, 6);
        PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        // Either bit is enough, 0x8 or 0x40000. TarvoJetDisplay draws the upgrade shell on the
        // same mask and actions, so the two should change together.
        if (pw->upgrades & 0x40008) FireSparkSpawn(pw->pl);
        break;
    case 69:
        PlayerAirUpright(d, pw);
        PlayerAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        Ball(pw, SpinBallShrink01, SpinBallC);
        break;
    case 70:
    case 73:
        PlayerAirUpright(d, pw);
        PlayerAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        break;
    case 75:
        PlayerAirUpright(d, pw);
        PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        if (StageNumber == 13) SeKeepOwned(14, d, &d->pos, 1, 0, 2);
        if (StageNumber == 14) SeKeepOwned(5, d, &d->pos, 1, 0, 2);
        break;
    default:
        // The rows every on-foot module runs alike; other actions do not move.
        FigureMoveShared(d, w, pw, 0.01f);
        break;
    }
}

// The head node sways with the head's movement (hero and rival only).
void HeadDeform(TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (!tw->deform || (pw->charId != TARVO_ID && pw->charId != DRAVIK_ID)) return;
    const bool hero = pw->charId == TARVO_ID;
    const KZS_VECTOR head = pw->nodePos[4];
    // The sway grows with the distance the head moved since the last call: 2.0 units give 0.5 for
    // the hero and 0.4 for the rival.
    const f32 amount = plv::Len(plv::Sub(head, tw->headPrev)) * (hero ? 0.25f : 0.2f);
    tw->headPrev = head;
    // The amplitude is only ever raised here, so a slow frame does not cut short a stronger sway.
    if (fabsf(tw->deform->amplitude) < fabsf(amount)) tw->deform->amplitude = amount;
    // Both limits mean the same head movement, 3.2 units, since 0.8 / 0.25 equals 0.64 / 0.2.
    // Above it the phase jumps by a random step, 12288 for the hero at r = 0.5; a middling
    // movement pins it to 0x4000 instead.
    if (amount >= (hero ? 0.8f : 0.64f)) {
        const f32 r = (f32)GameRandom() / 32768.0f;
        tw->deform->phase += hero ? (s32)(8192.0f + r * 8192.0f) : (s32)(6144.0f + r * 4096.0f);
    } else if (amount > 0.4f) {
        tw->deform->phase = 0x4000;
    }
    ModelDeformApply(tw->deform);
}

// The collision entry of the frame: out of the pass while posing, else enlisted with a radius
// that covers the frame's motion.
void ColliTail(Task* task, TaskData1* d, PlayerWork* pw) {
    const s16 cur = pw->motion.cur;
    // Motions 54 and 85 and the special pose take the body out of the pass, and the return keeps
    // it from being enlisted again.
    if (cur == 54 || cur == 85 || d->action == PLACT_SPECIAL_POSE) {
        ColliReset(task);
        return;
    }
    ColliEnlist(task);
    ColliSetRadius(task, nullptr, plv::Len(pw->spd) + pw->phys.height);
}

} // namespace

namespace {

// Order matters: the action is settled first, so shapes, size and movement all follow the new one.
// An action changed inside Movement, as by Crash, reaches the shapes and size on the next frame.
void ExecFrame(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    TarvoWork* tw = reinterpret_cast<TarvoWork*>(PlayerWorkOfTask(task));
    if (!d || !w || !tw) return;
    PlayerWork* pw = &tw->head;
    PlayerPreExec(task, d, w, pw);
    // Read once, so the whole frame is either frozen or not, even if TimeStopMask changes during
    // the action machine.
    const bool frozen = Frozen(pw);
    if (!frozen) {
        TarvoCheckAction(d, w, tw);
        // The glow phases wrap at 65536 when drawn: phaseA pulses once in 64 frames, phaseB once
        // in 8. Both stand still during a time stop.
        tw->phaseA += 1024;
        tw->phaseB += 8192;
    }
    ShapeSetUp(d, tw);
    BodySize(d, tw);
    if (!frozen && tw->jetLevel > 0) {
        if (tw->jetLevel > 8) tw->jetLevel = 8;
        MetalJetSpawn(pw->pl, 3, (f32)tw->jetLevel * 0.125f);
        tw->jetLevel--;
    }
    if (frozen) {
        // Held by the other player's time stop: the body keeps its place in the world.
        TarvoShapesPlace(d, tw);
        HeldObjectDropCheck(d, pw, w);
        PlayerGroundProbe(d, pw);
        ColliTail(task, d, pw);
        PlayerFrameStart(d, w, pw);
        return;
    }
    // The drawing tests this count against 0x11 to choose the rolling body: odd counts pass, and
    // so do 16 to 31 of every 32, so the two bodies alternate for 16 frames and the rolling one
    // then holds for 16.
    if (d->status & PLST_FREE) tw->lockedFrames++;
    Movement(task, d, w, tw);
    // Runs after Movement, which may have started another motion, and before the shapes are
    // placed.
    FigureMotionStep(pw, TarvoMotionCount(pw->charId));
    TarvoShapesPlace(d, tw);
    HeadDeform(tw);
    HeldObjectDropCheck(d, pw, w);
    tw->trailHistory = (u8)(tw->trailHistory << 1);
    PlayerGroundProbe(d, pw);
    ColliTail(task, d, pw);
    PlayerFrameStart(d, w, pw);
}

} // namespace

void TarvoExec(Task* task) {
    // On the stage with two gravities the second player lives in the second set for its own
    // frame, also a frame frozen by a time stop.
    const PlayerWork* pw = PlayerWorkOfTask(task);
    // The player work can be null, so it is tested before pl is read; ExecFrame then makes its own
    // check and returns.
    FigureFrameInGravity(task, StageNumber == 40 && pw && pw->pl != 0, ExecFrame);
}
