// Hero-type module: ramps and boards. Running fast enough on a ramp object, the jump button
// launches the body along the ramp's direction with a trick motion; the landing scores the rank
// (the landing rule is shared with the rail trick jump). On a board the body rides, carves with
// the stick, brakes, jumps (a trick jump off a ramp), crashes into walls and throws up snow.
#include <algorithm>
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/commoneffect/ef_barrier.h"
#include "src/adx.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/tarvo_local.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/score.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/utility.h"
#include "src/vibration.h"
#include "src/player_request.h"
#include "src/player_steer.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/task.h"

namespace {

// v turned by an object's angles as the object is drawn (z, then y, then x).
KZS_VECTOR ByObjectAngles(const TaskData1* o, KZS_VECTOR v) {
    // The matrix starts from the unit matrix and takes only the three turns, so the object's
    // position never enters and a direction keeps its length.
    KZS_MATRIX r = kzUnitMatrix;
    kzRotateZYX(&r, o->ang[2], o->ang[1], o->ang[0]);
    KZS_VECTOR out{};
    kzCalcVector(&v, &out, &r);
    return out;
}

// The player takes the ramp's angles: the heading along its z axis, the tilt of its y axis.
void AnglesFromRamp(const PlayerWork* pw, const TaskData1* ramp) {
    const KZS_VECTOR fwd = ByObjectAngles(ramp, {0.0f, 0.0f, 1.0f});
    const KZS_VECTOR up = ByObjectAngles(ramp, {0.0f, 1.0f, 0.0f});
    KZS_ANGLE ax = 0, az = 0;
    VecToAnglesXZ(&ax, &az, up.x, up.y, up.z);
    // Each angle is cut to 16 bits because a full turn is 0x10000 and atan2f can return negative
    // values: a ramp pointing along -x gives -0x4000, which is stored as 0xC000.
    PlayerSetAngles(pw->pl, ax & 0xFFFF, kzAngleFromRadians(atan2f(fwd.x, fwd.z)) & 0xFFFF, az & 0xFFFF);
}

} // namespace

// Returns 1 once the launch is made, and 0 with nothing changed when the body is not on a ramp or
// too slow. It does not read the pad, so testing the button is up to the caller.
s32 TarvoRampJumpCheck(TarvoWork* tw, TaskData1* d, TaskWork64* w) {
    PlayerWork* pw = &tw->head;
    Task* ramp = pw->carrier;
    // The pointer tests must stay in this order, since kind is read through ramp and then data1. A
    // speed of exactly runSpeed is still too slow.
    if ((d->status & PLST_FREE) || pw->spd.x <= pw->phys.runSpeed || !ramp || !ramp->data1 ||
        ramp->data1->kind != 24)
        return 0;
    PlayerWork64* m = PlayerMove(w);
    // The ramp's own motion carries over into the launch.
    KZS_VECTOR carry = {0.0f, 0.0f, 0.0f};
    if (const PlayerCarryRecord* rec = PlayerCarryOwn(pw)) carry = rec->move;
    d->action = 75;
    const f32 dash = pw->phys.dashSpeed;
    s32 band;
    f32 z;
    // The slower run gets the stronger forward push. With a dashSpeed of 5, a speed of 4.9 gives z
    // 2.4 and band 0, 6 gives z 1.0 and band 1, and 8 gives z 0 and band 2.
    if (pw->spd.x < dash) {
        z = 2.4f, band = 0;
    } else if (pw->spd.x < dash + 2.4f) {
        z = pw->spd.x - dash, band = 1;
    } else {
        z = 0.0f, band = 2;
    }
    // Indexed by band. One character uses the entry itself and another the entry plus one, so band
    // 0 plays 1544 or 1545; LIRRA_ID has the same voice in every band.
    static const s32 kRival[3] = {1544, 1542, 1540};
    if (pw->charId == LIRRA_ID)
        VoiceStart(2, 2674);
    else if (pw->charId == TARVO_ID)
        VoiceStart(2, kRival[band] + 1);
    else if (pw->charId == DRAVIK_ID)
        VoiceStart(2, kRival[band]);
    const KZS_VECTOR launch = ByObjectAngles(ramp->data1, {0.0f, 0.7f, z});
    // The carried motion is added after the launch vector has been turned, so the ramp's angles do
    // not bend it.
    m->push = {carry.x + launch.x, carry.y + launch.y, carry.z + launch.z};
    AnglesFromRamp(pw, ramp->data1);
    TarvoMotion(pw, 117);
    pw->motion.next = PLMOTION_FALL;
    // The rank is fixed at 2 here, whatever the band. An object with a nonzero user byte stores
    // 255 instead, which lies outside the ranks 0 to 2 that the board landing pays for.
    tw->trickRank = SetObjectUserByte(ramp) ? 255 : 2;
    // Besides other bits, this drops 0x500, the pair that the charged dash sets when it starts.
    d->status &= (u16)~0x2502;
    TarvoJumpSound(d, pw);
    pw->jumpHold = 0;
    return 1;
}

// ---- Boards ----

namespace {

using figrule::InputOn;
using figrule::OnGround;
using tarvo::Act;

// Motion 125 or 126 of the brake by the side the stick points to.
s32 BrakeMotion(const TaskData1* d, const PlayerWork* pw) {
    KZS_ANGLE s = 0;
    f32 m = 0.0f;
    PlayerGetStick(d, pw, &s, &m);
    // The cast to s16 makes the difference wrap to the short way round: a stick at 0x0100 against
    // a heading of 0xFF00 gives +0x200, so motion 126. A difference of zero picks 125.
    return (s16)(s - d->ang[1]) < 1 ? 125 : 126;
}

// Shared by the three landings. Callers run it after Ride, so it works on a body already back in
// action 76.
void BoardLanding(TaskData1* d, TaskWork64* w, PlayerWork* pw, s32 volume) {
    // A forward speed of 0.3 or less, backward speeds included, is raised to 1.0, so the board
    // rolls on after a steep or slow landing.
    if (pw->spd.x <= 0.3f) pw->spd.x = 1.0f;
    // Pitch and roll snap to the target angles at once; the heading in ang[1] is left alone.
    d->ang[0] = PlayerMove(w)->target[0];
    d->ang[2] = PlayerMove(w)->target[2];
    if (StageNumber == 13 || StageNumber == 52) SeStartAt(0, &d->pos, nullptr, 0, (s8)volume);
    VibStart(pw->pl, 15, 0, 6);
}

void Ride(TaskData1* d, PlayerWork* pw) {
    Act(d, pw, 76, 121);
    pw->motion.blendFrame = 0.0f;
}

// The board jump: a trick jump off a ramp by speed, else the plain jump.
void BoardJump(TaskData1* d, TaskWork64* w, TarvoWork* tw, bool plain) {
    // Sets the upward speed, picks the trick or plain jump and records trickRank for the landing.
    // The rank is judged from the speed on entry, before anything below changes it.
    PlayerWork* pw = &tw->head;
    Task* carrier = pw->carrier;
    const bool ramp = !plain && carrier && carrier->data1 && carrier->data1->kind == 24;
    const f32 speed = pw->spd.x;
    u8 rank = 3;
    // The limits are strict: 7 gives rank 0, 6 gives 1, 4 gives 2, and exactly 3.22 gives 3.
    if (ramp) rank = speed > 6.854f ? 0 : speed > 5.06f ? 1 : speed > 3.22f ? 2 : 3;
    pw->spd.y = pw->phys.jumpSpeed;
    // Rank 3 on a ramp is too slow for a trick and takes the plain branch, so the table rows below
    // are indexed with 0 to 2 only.
    if (ramp && rank < 3) {
        // Rows go by rank and columns by character. DRAVIK_ID at rank 1 plays motion 134 and voice
        // 1542.
        static const s32 kMotions[3][4] = {{142, 135, 141, 138}, {143, 134, 140, 137}, {144, 133, 139, 136}};
        static const s32 kVoices[3][2] = {{1545, 1544}, {1543, 1542}, {1541, 1540}};
        const s32 v = pw->charId == TARVO_ID    ? 0
                      : pw->charId == DRAVIK_ID ? 1
                      : pw->charId == LIRRA_ID  ? 2
                                                : 3;
        Act(d, pw, 81, kMotions[rank][v]);
        // kVoices has only two columns, so this test also keeps the index in bounds. Column 2 uses
        // one fixed voice and column 3 stays silent.
        if (v < 2) VoiceStart(2, kVoices[rank][v]);
        if (v == 2) VoiceStart(2, 2674);
        const f32 dash = pw->phys.dashSpeed;
        // The same push bands as in TarvoRampJumpCheck, but here the ramp's carried motion is not
        // added.
        const f32 z = speed < dash ? 2.4f : speed < dash + 2.4f ? speed - dash : 0.0f;
        const KZS_VECTOR launch = ByObjectAngles(carrier->data1, {0.0f, 0.7f, z});
        PlayerSetPush(pw->pl, launch.x, launch.y, launch.z);
        AnglesFromRamp(pw, carrier->data1);
        tw->trickRank = SetObjectUserByte(carrier) ? 255 : rank;
    } else {
        Act(d, pw, 80, 127);
        tw->trickRank = 3;
        // A board slower than runSpeed gets walkSpeed added. The test uses the saved speed, and a
        // faster board keeps what it has.
        if (speed < pw->phys.runSpeed) pw->spd.x += pw->phys.walkSpeed;
        if (pw->pl >= 0 && pw->pl < 2)
            if (const PlayerCarryRecord* e = PlayerCarryOwn(pw))
                PlayerSetPush(pw->pl, e->move.x, e->move.y, e->move.z);
    }
    if (plain) TarvoJumpSound(d, pw);
    d->status &= (u16)~PLST_GROUND2;
    pw->jumpHold = 0;
    (void)w;
}

// A board running into a wall.
void BoardCrash(TaskData1* d, TarvoWork* tw) {
    // Starts the crash state, action 82, with its effects. TarvoBoardMove calls it when the
    // collision step reports a stop, and TarvoBoardRule returns to riding when the crash motion is
    // over.
    PlayerWork* pw = &tw->head;
    // Stage 31 mutes only the crash sound; the vibration and the stars still happen there.
    if (StageNumber != 31) {
        if (pw->baseChar == PLBASE_HERO) SeStartAt(12300, &d->pos, nullptr, 0, 0);
        if (pw->baseChar == PLBASE_RIVAL) SeStartAt(12318, &d->pos, nullptr, 0, 0);
    }
    VibStart(pw->pl, 7, 0, 3);
    KZS_VECTOR floor = pw->up, wall = pw->wallNormal;
    KZS_VECTOR along = PlayerMove(PlayerTaskTbl[pw->pl]->work64)->velocity;
    const KZS_ANGLE a = VecAngleBetween(&along, &floor, &wall);
    // An angle up to and including half a turn, 32768, plays 131 and a larger one 132. The rule
    // for action 82 waits on exactly these two motions.
    Act(d, pw, 82, a < 32769 ? 131 : 132);
    CrashStarSpawn(pw->pl);
}

// The owned board sound of stages 10, 13 and 52, pitched by the speed.
void BoardSound(const TaskData1* d, const PlayerWork* pw) {
    const s32 id = StageNumber == 10 ? 6 : (StageNumber == 13 || StageNumber == 52) ? 8 : -1;
    const f32 speed = fabsf(pw->spd.x);
    if (id < 0 || speed <= 0.2f) return;
    // Speed 4 gives volume 60, and from speed 16 on it stays at 120, which still fits the signed
    // byte it is cast to.
    const f32 v = fminf(speed * 5.0f + 40.0f, 120.0f);
    SeKeepOwned((SeId)id, const_cast<TaskData1*>(d), &d->pos, 1, (s8)v, 2);
    // The top pitch is the word 64592 (-944 as the signed word the slot holds); a float of that
    // size does not fit a signed word, so the word is made from the integer.
    const f32 p = speed * 256.0f;
    // Speed 4 gives 1024 - 4096 = -3072. The fixed top takes over at 3153 / 256, about speed 12.3,
    // where the formula has reached -943, so there is no audible jump in the value.
    SeSetPitch(d, (SeId)id, p < 3153.0f ? (s16)(p - 4096.0f) : (s16)(u16)64592);
}

// Snow thrown up by the board.
void SnowSpray(const TaskData1* d, const TaskWork64* w, const PlayerWork* pw, s32 count,
               const KZS_VECTOR& at) {
    // The tilt step passes zero or negative counts for the side that should throw nothing, so they
    // must end here.
    if (count <= 0) return;
    const bool deep = StageNumber == 52;
    const KZS_VECTOR& v = reinterpret_cast<const PlayerWork64*>(w)->velocity;
    const f32 a = deep ? 0.8f : 0.7f, b = deep ? 0.34f : 0.4f;
    // The powder takes a share of the body's velocity plus a lift against gravity. With a velocity
    // of 10 along x and gravity (0, -1, 0) it leaves at 7 along x and 0.4 up, or 8 and 0.34 on
    // stage 52.
    const KZS_VECTOR vel = {a * v.x - b * GravityDir.x, a * v.y - b * GravityDir.y,
                            a * v.z - b * GravityDir.z};
    PowderSpawn(&vel, count, &at, pw->pl);
    (void)d;
}

} // namespace

// Handles a request from outside while on a board. Returning 1 tells TarvoBoardRule to skip its
// own rules for this frame; d->index holds the request number and is read only while PLST_REQUEST
// is set.
s32 TarvoBoardRequestCheck(TaskWork64* w, TaskData1* d, PlayerWork* pw) {
    if (!(d->status & PLST_REQUEST)) return 0;
    switch (d->index) {
    case 9:
        Act(d, pw, PLACT_POSE, pw->requestArg);
        PlayerSpeedClear(pw, &PlayerMove(w)->velocity);
        break;
    case 15:
        Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        // Returns before the common exit, so the 0x2500 status bits survive this request, unlike
        // 9, 33 and 36.
        return 1;
    case 17:
        if (pw->spd.x > pw->phys.jogSpeed) d->status |= PLST_PATH;
        // Only marks the path state, and only above jogSpeed. The 0 lets the board rule run on as
        // usual, so riding is not interrupted.
        return 0;
    case 33:
        PlayerHoldRelease(d, pw);
        Act(d, pw, 53, pw->requestArg);
        break;
    case 36:
        d->status &= (u16)~0x3C;
        pw->status &= 0x3FFC;
        PlayerSetStand(d, pw);
        break;
    case 37: {
        PlayerHoldRelease(d, pw);
        d->action = PLACT_KNOCKED_OUT;
        // A body already in motion 202 keeps it; the action changes either way.
        if (pw->motion.cur != 202) TarvoMotion(pw, 59);
        d->status &= (u16)~PLST_PATH;
        const s32 v = pw->charId == TARVO_ID    ? 1567
                      : pw->charId == DRAVIK_ID ? 1564
                      : pw->charId == LIRRA_ID  ? 2667
                                                : 0;
        if (v) VoiceStart(2, v);
        return 1;
    }
    default:
        return 0;
    }
    d->status &= (u16)~0x2500;
    return 1;
}

// Decides the changes between the board actions 76 to 82, while TarvoBoardMove does the moving.
// Requests come first, since they may have replaced the action already.
void TarvoBoardRule(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoBoardRequestCheck(w, d, pw)) return;
    const u8 a = d->action;
    switch (a) {
    case 76:
    case 77:
        // Losing the ground is tested before the buttons, so a jump pressed on that same frame
        // becomes a fall.
        if (PlayerCheckFall(d, pw)) {
            Act(d, pw, 79, 129);
        } else if (a == 76 ? (InputOn(d) && TarvoJumpPressed(pw)) : (InputOn(d) && TarvoJumpReleased(pw))) {
            // Action 76 jumps when the button goes down, action 77 when it is let go. Passing
            // false lets a ramp turn it into a trick.
            BoardJump(d, w, tw, false);
        } else if (a == 76 && TarvoActionHeld(pw)) {
            Act(d, pw, 78, BrakeMotion(d, pw));
        } else if (a == 77 && !TarvoJumpHeld(pw) && !TarvoActionHeld(pw)) {
            // Only the action changes here; TarvoBoardTiltStep later swaps the lean motion to the
            // matching one of action 76.
            d->action = 76;
        } else if (a == 77 && PlayerInputReversed(d, pw) && pw->spd.x >= pw->phys.walkSpeed) {
            Act(d, pw, 78, BrakeMotion(d, pw));
        } else if (a == 76) {
            figrule::Offer(pw, 78);
        }
        break;
    case 78:
        if (PlayerCheckFall(d, pw)) {
            Act(d, pw, 79, 129);
        } else if (InputOn(d) && TarvoJumpReleased(pw)) {
            // Passing true makes a jump out of the brake a plain one, even on a ramp.
            BoardJump(d, w, tw, true);
        } else if (!TarvoActionHeld(pw)) {
            Ride(d, pw);
        }
        break;
    case 79:
        if (OnGround(d)) {
            TarvoLandSound(d, tw);
            Ride(d, pw);
            BoardLanding(d, w, pw, 0);
        }
        break;
    case 80:
        if (OnGround(d)) {
            Ride(d, pw);
            BoardLanding(d, w, pw, -10);
        } else if (pw->spd.y <= 0.0f && pw->motion.request == 127) {
            TarvoMotion(pw, 128);
        }
        break;
    case 81:
        if (OnGround(d)) {
            Ride(d, pw);
            static const s32 kPoints[3] = {1000, 500, 200};
            // The test is also the bounds check for kPoints: rank 1 pays 500, while 255 from a
            // marked ramp pays nothing.
            if (tw->trickRank < 3) TechniqueScoreShow(kPoints[tw->trickRank]);
            BoardLanding(d, w, pw, 0);
        }
        break;
    case 82:
        if (pw->motion.request != 131 && pw->motion.request != 132) Ride(d, pw);
        break;
    default:
        break;
    }
}

// Three jobs for a riding board: snow from both edges, the carving sound, and the frame of the
// lean motion. The early returns near the end skip only the lean.
void TarvoBoardTiltStep(TaskWork64* w, TaskData1* d, PlayerWork* pw) {
    const f32 speed = plv::Len(pw->spd);
    if (!(pw->surfaceFlags & 0x203E) && speed > 2.0f) {
        const KZS_VECTOR dir = plv::Unit(PlayerMove(w)->velocity);
        KZS_VECTOR p1 =
            plv::Add(plv::Add(plv::Sub(pw->nodePos[3], plv::Mul(dir, 4.0f)), plv::Mul(GravityDir, 0.5f)),
                     plv::Mul(pw->nodeDir[4], 2.0f));
        p1 = plv::Add(
            p1, plv::Mul(plv::Sub(pw->nodePos[2], pw->nodePos[3]), (f32)GameRandom() / 32768.0f * 1.3f));
        // Leaning shifts snow from one edge to the other. At speed 10 and stickAccel 0.4 this edge
        // throws 7 and the other 3; a hard lean at low speed makes one count negative.
        SnowSpray(d, w, pw, (s32)(0.5f * speed + 5.0f * pw->stickAccel), p1);
        // p1 was set 2 units along nodeDir[4], so going back 4 lands the same distance out on the
        // opposite side.
        const KZS_VECTOR p2 = plv::Sub(p1, plv::Mul(pw->nodeDir[4], 4.0f));
        SnowSpray(d, w, pw, (s32)(0.5f * speed - 5.0f * pw->stickAccel), p2);
    }
    if ((StageNumber == 13 || StageNumber == 52) && fabsf(5.0f * pw->stickAccel) > 2.0f) {
        SeKeepOwned(2, d, &d->pos, 1, 80, 2);
        // A stickAccel of 0.5 gives a pan of 25. The clamp keeps the value inside the signed byte
        // of the slot.
        const s32 pan = std::clamp<s32>((s32)(50.0f * pw->stickAccel), -127, 127);
        if (SeTable)
            for (SeSlot& slot : SeTable->slots)
                if (slot.owner == d && slot.id == 2) {
                    slot.pan = (s8)pan;
                    slot.flags = (u16)((slot.flags & ~SE_AUTO_PAN) | SE_PAN_SET);
                }
    }
    // Lean: the frame of the lean motion follows the sideways stick.
    PlayerMotionCtrl& m = pw->motion;
    if (m.request < 121 || m.request > 124 || m.mode != 13) return;
    // Actions 76 and 77 have a motion pair each, 121 and 122 against 123 and 124. Moving by 2
    // keeps the side, and the frame is untouched, so the lean carries over.
    if (d->action == 77 && m.request <= 122) m.request = (s16)(m.request + 2);
    if (d->action != 77 && m.request >= 123) m.request = (s16)(m.request - 2);
    const s32 left = d->action == 77 ? 123 : 121;
    // The range test on pl guards the PlayerStick index. While on a path the stick steers even if
    // noCtrl is set.
    const bool steer = InputOn(d) && pw->pl >= 0 && pw->pl < 8 && PlayerStick[pw->pl].magnitude != 0.0f &&
                       ((d->status & PLST_PATH) || pw->noCtrl == 0);
    if (!steer || pw->stickAccel == 0.0f) {
        m.frame = fmaxf(0.0f, m.frame - 1.0f);
        return;
    }
    const f32 s = pw->stickAccel;
    const s32 want = s < 0.0f ? left : left + 1;
    // The wanted frame grows with the stick: 0.5 gives 10 and a full 1.0 gives 16.
    f32 t = 4.0f + 12.0f * fabsf(s);
    // A change of side must first unwind to frame 0, and only then is the motion swapped; swapping
    // at once would snap the body from one lean to the other.
    if (m.request != want && m.frame != 0.0f)
        t = 0.0f;
    else if (m.request != want)
        m.request = (s16)want;
    const f32 gap = m.frame - t;
    if (gap > 0.0f) {
        // A target of 0 means the old side is being unwound, at 2 frames per call: 5, 3, 1, 0.
        // Otherwise the frame closes in by at least 0.5 and snaps once within 1.
        if (t == 0.0f)
            m.frame = fmaxf(0.0f, m.frame - 2.0f);
        else if (gap > 1.0f)
            m.frame -= fmaxf(fabsf(s), 0.5f);
        else
            m.frame = t;
    } else if (gap < 0.0f) {
        if (-gap > 1.0f)
            m.frame += fabsf(s) > 0.5f ? fabsf(s) : 0.5f;
        else
            m.frame = t;
    }
}

void TarvoBoardMove(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    switch (d->action) {
    case 76:
    case 77:
        PlayerBoardAccel(d, pw, w, d->action == 76 ? 7.82f : 13.8f);
        PlayerMoveIntegrate(d, pw, w);
        if (PlayerColliStep(d, w, pw) == PLCOLLI_STOPPED) {
            BoardCrash(d, tw);
            // Leaves before the riding steps, since the action is now 82 and the tilt and board
            // sound no longer apply.
            return;
        }
        PlayerSpeedToLocal(d, w, pw);
        TarvoBoardTiltStep(w, d, pw);
        if (d->action == 76) BoardSound(d, pw);
        break;
    case 78: {
        PlayerBoardBrake(d, pw, w);
        FigureMove(d, w, pw);
        const f32 speed = plv::Len(pw->spd);
        // Above speed 2 snow flies on each frame, between 0.2 and 2 only on every fourth, and
        // below that not at all.
        if (!(pw->surfaceFlags & 0x203E) && (speed > 2.0f || (speed > 0.2f && GameFrameCount % 4 == 0))) {
            // Two-player mode throws less: speed 5 gives 40 puffs instead of 70.
            const s32 n = (s32)(speed * (TwoPlayerMode ? 8.0f : 14.0f));
            KZS_VECTOR side = {0.0f, 0.0f, 1.0f};
            VecLocalToWorld(&side, d);
            for (s32 i = 0; i < n; i++)
                SnowSpray(d, w, pw, 1, plv::Add(d->pos, plv::Mul(side, (f32)GameRandom() / 32768.0f * 6.0f)));
            if (StageNumber == 13 || StageNumber == 52)
                SeKeepOwned(2, d, &d->pos, 1, (s8)fminf(speed * 4.0f + 60.0f, 127.0f), 5);
        }
        break;
    }
    case 79:
    case 80:
        PlayerAirUpright(d, pw);
        PlayerBoardAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        break;
    case 81:
        PlayerAirUpright(d, pw);
        PlayerBoardTrickAccel(d, pw, w);
        PlayerMoveIntegrate(d, pw, w);
        // Any contact changes the motion to 129, but the action stays 81, so the rule can still
        // score the landing.
        if (PlayerColliStep(d, w, pw) != PLCOLLI_NONE) TarvoMotion(pw, 129);
        PlayerSpeedToLocal(d, w, pw);
        if (StageNumber == 13 || StageNumber == 52) SeKeepOwned(14, d, &d->pos, 1, 0, 2);
        break;
    case 82:
        PlayerBoardBrake(d, pw, w);
        FigureMove(d, w, pw);
        break;
    default:
        break;
    }
}

// Finds the rule and move pair for an action. The ranges are inclusive and do not overlap; an
// action outside them, such as the ramp launch 75, gives nullptr, which the caller must handle.
const TarvoRide* TarvoRideOf(u8 action) {
    // Static storage matters because the function returns a pointer into this table.
    static constexpr TarvoRide kRides[] = {
        {71, 71, TarvoGrindRule, TarvoGrindMove},
        {72, 72, TarvoRailHangRule, TarvoRailHangMove},
        {76, 82, TarvoBoardRule, TarvoBoardMove},
    };
    for (const TarvoRide& r : kRides)
        if (action >= r.first && action <= r.last) return &r;
    return nullptr;
}
