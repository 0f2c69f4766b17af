// Treasure-hunter module: the frame of a treasure-hunter player. The shared pre-exec, the action
// transitions, the movement of the action, the push back into the glide areas, then the fixed
// tail: motion step, collision shapes, deformable nodes and the heroine's face, the held-object
// drop check, the land probe, the attack shapes, the collision entry and the frame start.
#include <cmath>
#include <cstring>

#include "src/c_colli.h"
#include "src/Kzutil/kzmotion.h"
#include "src/deform.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/figure_common.h"
#include "src/figure/grotha/grotha_local.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/play_counters.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_colli.h"
#include "src/player_contact.h"
#include "src/player_file.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/stage_loop.h"
#include "src/vibration.h"

using namespace gro;
using namespace plv;

namespace {

// The spark of the object-breaking upgrade at a striking fist or foot.
void Spark(const PlayerWork* pw, s32 node) {
    // Either upgrade bit is enough: DrawItems shows 0x1000 on the hunter and 0x8000000 on the
    // heroine. The spark is given the node's stored point, which the node hook fills while the
    // body draws.
    if (pw->upgrades & (0x1000 | 0x8000000)) HunterSparkSpawn(&pw->nodePos[node], pw->pl);
}

// The striking node of a punch action: base 4 fists 0/1, base 5 feet 3/2.
s32 StrikeNode(const PlayerWork* pw, u8 action) {
    // With base 4 only GRACT_PUNCH2 uses fist 1, so both dashes spark at fist 0. With the other
    // base GRACT_PUNCH2 and GRACT_DASH2 both use foot 2.
    const bool second = action == GRACT_PUNCH2;
    if (Base4(pw)) return second ? 1 : 0;
    return action == GRACT_PUNCH2 || action == GRACT_DASH2 ? 2 : 3;
}

// Moves a punch or dash at a fixed forward speed. The speed is written after the steering and
// gravity calls and before the integration, so whatever they left in spd.x does not count.
void PunchMove(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    PlayerSteerToTarget(pw, d, w, 6);
    PlayerGravityAccel(w, d, pw);
    const s16 m = pw->motion.cur;
    pw->spd.x = m == 110 ? 0.41666666f : (m == 112 || m == 113) ? 3.125f : 0.625f;
    PlayerMoveIntegrate(d, pw, w);
    // A punch does not slide along what it hits: on contact the player goes back to the position
    // one entry earlier in its history and loses its speed. Without such an entry only the speed
    // is cleared.
    if (PlayerColliStep(d, w, pw) != PLCOLLI_NONE) {
        KZS_VECTOR back{};
        if (PlayerHistoryGet(pw->pl, &back, nullptr, 1)) d->pos = back;
        PlayerSpeedClear(pw, &Mv(w)->velocity);
    }
    PlayerSpeedToLocal(d, w, pw);
    Spark(pw, StrikeNode(pw, d->action));
}

// Despite the name, only base 4 sparks at its fists (points 0 and 1); the other base sparks at its
// feet (3 and 2).
void BothFists(const PlayerWork* pw) {
    Spark(pw, Base4(pw) ? 0 : 3);
    Spark(pw, Base4(pw) ? 1 : 2);
}

f32 SurfaceY(const PlayerWork* pw) {
    return pw->probe.upperHeight;
}

// Runs the movement of the current action, in general acceleration first, then the move, then the
// collision. A case may write a new action or motion request, but the switch has already chosen,
// so a new action first moves in the next frame.
void Move(TaskData1* d, TaskWork64* w, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    switch (d->action) {
    case PLACT_STAND:
        FigureGroundMove(d, w, pw);
        // Standing on a carrier of kind 25 has a motion of its own, 211, which replaces the usual
        // choice of standing motion.
        if (OnGround(d) && pw->carrier && pw->carrier->data1 && pw->carrier->data1->kind == 25)
            pw->motion.request = 211;
        else
            PlayerStandMotion(d, pw);
        return;
    case PLACT_RUN:
        // Motion 27 is the turn requested by action 12 below. Once it has given way to another
        // motion, the walking speed is added before the acceleration, so the run does not start
        // again from nothing.
        if (pw->motion.prev == 27 && pw->motion.cur != 27) pw->spd.x += pw->phys.walkSpeed;
        PlayerGroundAccel(d, w, pw);
        PlayerMoveIntegrate(d, pw, w);
        // Running into something that stops the player becomes the bump, action 16. The horizontal
        // speed is reversed to throw the body back, and the early return keeps PlayerSpeedToLocal
        // and the run motion choice from touching that speed or the request for motion 24.
        if (PlayerColliStep(d, w, pw) == PLCOLLI_STOPPED) {
            d->action = 16;
            pw->motion.request = 24;
            BumpEffects(d, pw);
            pw->spd.x = -pw->spd.x;
            pw->spd.z = -pw->spd.z;
            return;
        }
        PlayerSpeedToLocal(d, w, pw);
        PlayerRunMotionSelect(d, pw);
        return;
    case 2:
        if (InputOn(d)) PlayerRunAccel(d, pw);
        FigurePathMove(d, w, pw, PlayerPathMove);
        PlayerRunMotionSelect(d, pw);
        return;
    case 5:
        PlayerSlopeAccel(d, w, pw);
        FigurePathMove(d, w, pw, PlayerPathMove);
        return;
    case PLACT_FREE_AIR:
        FigureAirMove(d, w, pw);
        return;
    case PLACT_FALL:
        // Motion 74 falls under gravity alone; the other falling motions go through the common air
        // movement.
        if (pw->motion.cur == 74) {
            PlayerAirUpright(d, pw);
            PlayerGravityAccel(w, d, pw);
            FigureMove(d, w, pw);
        } else {
            FigureAirMove(d, w, pw);
        }
        return;
    case 12:
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        // The turn on the spot waits until drag has used up the forward speed while the input
        // points backward. PlayerGroundSteer runs before the heading is copied, so the body snaps
        // to the target as that call left it.
        if (pw->spd.x <= 0.0f && PlayerInputReversed(d, pw)) {
            d->action = PLACT_RUN;
            pw->motion.request = 27;
            PlayerGroundSteer(d, w, pw);
            d->ang[1] = Mv(w)->target[1];
        }
        return;
    case PLACT_PUSH:
        FigurePushMove(d, w, pw, [&] { SoundAt(Base4(pw) ? 0x3006 : 0x3017, d); });
        return;
    case PLACT_HURT:
        PlayerAirUpright(d, pw);
        PlayerGroundAccel(d, w, pw);
        FigureMove(d, w, pw);
        return;
    case 16:
        if (pw->motion.cur == 124) pw->motion.next = 0;
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        return;
    case 19:
        FigureGroundMove(d, w, pw);
        return;
    case 21:
        FigureGroundMove(d, w, pw);
        if (pw->motion.cur != 33) PlayerHoldStandMotion(d, pw);
        return;
    case 32:
        PlayerWallSteer(d, w, pw);
        PlayerPushMove(d, pw, w);
        FigureCollide(d, w, pw);
        return;
    case 36:
    case 37:
        PlayerRailMove(pw, d, &Mv(w)->velocity);
        GrothaRailHang(d, gw, pw->stickAccel != 0.0f);
        return;
    case 44:
        PlayerFaceContact(d, w, pw);
        PlayerSlideAccel(w, d, pw);
        FigureMove(d, w, pw);
        return;
    case 52:
        PlayerAirUpright(d, pw);
        // While noCtrl is 1 or more the player only falls; the air acceleration comes back when it
        // drops below 1.
        if (pw->noCtrl < 1)
            PlayerAirAccel(d, w, pw);
        else
            PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        return;
    case PLACT_DROWNED:
    case PLACT_KNOCKED_OUT:
        if (d->action == PLACT_DROWNED) {
            const f32 cy = d->colli && d->colli->shapes ? d->colli->shapes[0].centre.y : d->pos.y;
            // A drowned body rises only once its motion is done and its centre is below the
            // surface. The speed is the remaining distance, at most 0.4: a centre 3 below rises at
            // 0.4, one 0.25 below at 0.25, so it does not shoot past the surface.
            if ((pw->motion.flags & PLMOT_FLAG_DONE) && (pw->probe.upperFlags & 0x2) && cy < SurfaceY(pw))
                pw->spd.y = std::fmin(SurfaceY(pw) - cy, 0.4f);
            else
                pw->spd.y = 0.0f;
        } else if (OnGround(d)) {
            pw->motion.request = 59;
        }
        PlayerAirUpright(d, pw);
        PlayerGroundDrag(pw, d, w);
        FigureMove(d, w, pw);
        return;
    case GRACT_GLIDE: {
        PlayerAirUpright(d, pw);
        // A glide that still has upward speed moves like an ordinary jump; the glide's own
        // acceleration and movement take over when spd.y is zero or less.
        if (pw->spd.y > 0.0f) {
            PlayerAirAccel(d, w, pw);
            PlayerMoveIntegrate(d, pw, w);
        } else {
            PlayerGlideAccel(d, w, pw);
            PlayerGlideMove(d, pw, w);
        }
        // The glide has its own collision test, and FigureCollide runs only when that returns none
        // of the three handled results. Result 1 leaves the action as it is, 2 starts a climb, and
        // 3 ends the glide in action 12.
        switch (GrothaGlideCollide(d, w, gw)) {
        case 1:
            PlayerSpeedToLocal(d, w, pw);
            VibStart(pw->pl, 15, 0, 3);
            // The sum is cut to eight bits, so it wraps: 250 + 12 gives 6.
            gw->modeFlag = (u8)(gw->modeFlag + 12);
            break;
        case 2:
            GrothaClimbStart(d, w, gw);
            VibStart(pw->pl, 15, 0, 3);
            break;
        case 3:
            // Clears 0x100 and 0x400 together. GrothaAttackShapes gives the body attack values
            // while either is set, and ExecFrame counts lockedFrames on 0x100, so neither may
            // outlast the glide.
            d->status &= (u16)~0x500;
            d->action = 12;
            pw->motion.request = 107;
            break;
        default:
            FigureCollide(d, w, pw);
            break;
        }
        return;
    }
    case GRACT_GLIDE_TURN:
        PlayerAirUpright(d, pw);
        // Turns the heading once, on the frame the timer equals 30, by 1024 of 65536 units, about
        // 5.6 degrees. The mask wraps it: 65000 + 1024 becomes 488.
        if (gw->actTimer2 == 30) d->ang[1] = (d->ang[1] + 1024) & 0xFFFF;
        if (Mv(w)->velocity.y > 0.0f)
            PlayerMoveIntegrate(d, pw, w);
        else
            PlayerGlideMove(d, pw, w);
        FigureCollide(d, w, pw);
        return;
    case GRACT_CLIMB:
        // Motions 104 and 106 play with the player held in place. Motion 106 is also the one
        // during which Pose unwinds the glide's bank.
        if (pw->motion.cur != 104 && pw->motion.cur != 106) {
            // Cleared first because PlayerClingSteer runs only with input; otherwise the last
            // acceleration would go on pulling after the stick is released.
            pw->accel = {0.0f, 0.0f, 0.0f};
            if (InputOn(d)) PlayerClingSteer(d, w, pw);
            PlayerClingMove(d, pw, w);
            PlayerClingStep(d, w, pw);
            PlayerSpeedToLocal(d, w, pw);
        }
        return;
    case GRACT_CLIMB_OVER:
        GrothaClimbOverStep(d, &Mv(w)->velocity, gw);
        PlayerSpeedToLocal(d, w, pw);
        return;
    case GRACT_PUNCH1:
    case GRACT_PUNCH2:
    case GRACT_DASH1:
    case GRACT_DASH2:
        PunchMove(d, w, gw);
        return;
    case GRACT_PUNCH3:
        PlayerSteerToTarget(pw, d, w, 12);
        // With a touched object the forward speed is the horizontal distance to it, capped at
        // 1.4705882 and measured anew each frame. A distance of 0.5 gives 0.5 and one of 10 gives
        // the cap, so the lunge closes in without overshooting. Height is ignored.
        if (pw->touched && pw->touched->data1) {
            const KZS_VECTOR dd = Sub(pw->touched->data1->pos, d->pos);
            pw->spd.x = std::fmin(sqrtf(dd.x * dd.x + dd.z * dd.z), 1.4705882f);
            PlayerGravityAccel(w, d, pw);
        } else {
            PlayerAirAccel(d, w, pw);
        }
        FigureMove(d, w, pw);
        BothFists(pw);
        return;
    case GRACT_DASH3:
        PlayerSteerToTarget(pw, d, w, 6);
        PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        BothFists(pw);
        return;
    case GRACT_UPPER:
        PlayerGravityAccel(w, d, pw);
        FigureMove(d, w, pw);
        if (GameFrameCount % 4 == 0) GrothaBodyAfterimage(d, gw);
        return;
    case GRACT_DIVE:
        SeStartOnce(0x2016, d, 30);
        PlayerAirUpright(d, pw);
        PlayerAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        GrothaSpinAfterimage(d, gw);
        return;
    case GRACT_FLOAT:
        GrothaSwimLift(d, gw, w);
        PlayerAirUpright(d, pw);
        PlayerGroundSteer(d, w, pw);
        PlayerAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        // Point 5 comes from the node hook, so this compares the surface with the body as last
        // drawn.
        if (pw->nodePos[5].y > SurfaceY(pw)) {
            // Sound and vibration mark the moment of surfacing: motion 121 is still playing and
            // 122 is not yet requested. The request made just below stops them from repeating.
            if (pw->motion.cur == 121 && pw->motion.request != 122) {
                SoundById(d, pw, 0x3009, 0x301A, 0x3026);
                VibStart(pw->pl, 15, 0, 6);
            }
            pw->motion.request = 122;
        } else if (pw->motion.request != 120 && pw->motion.request != 121) {
            pw->motion.request = 120;
        }
        return;
    case GRACT_SWIM:
        GrothaSwimLift(d, gw, w);
        PlayerAirUpright(d, pw);
        PlayerAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        // Within 2 units of the surface the swimmer makes the periodic sound, every 16th frame and
        // only in motion 117. Deeper down the steady underwater sound is kept going instead.
        if (pw->nodePos[5].y > SurfaceY(pw) - 2.0f) {
            if (pw->motion.cur == 117 && GameFrameCount % 16 == 0) SeKeepOwned(0x7004, d, &d->pos, 1, 40, 8);
        } else {
            SeKeep(0x7007, d, 1, 127, 4);
        }
        return;
    case GRACT_UNDERWATER:
        PlayerAirUpright(d, pw);
        PlayerAirAccel(d, w, pw);
        FigureMove(d, w, pw);
        if (pw->nodePos[5].y < SurfaceY(pw)) SeKeep(0x7007, d, 1, 127, 4);
        return;
    default:
        // The rows every on-foot module runs alike; other actions do not move.
        FigureMoveShared(d, w, pw, 0.01f);
        return;
    }
}

// Step 6: a player outside every glide area is pushed back along its position history.
void AreaPushBack(TaskData1* d, GrothaWork* gw) {
    if (d->action == GRACT_GLIDE || d->action == GRACT_GLIDE_TURN || GameModeState != GM_SESSION_RUN) return;
    if (!GrothaOutsideArea(d, gw)) return;
    const s32 p = gw->head.pl;
    KZS_VECTOR off{};
    bool found = false;
    // Searches back for the newest position more than 0.1 away horizontally (0.01 is the square).
    // Nearer ones would give a step too small to leave the area's edge behind. If the history ends
    // first, the player is not moved.
    for (s32 n = 1; n <= 127 && !found; n++) {
        KZS_VECTOR back{};
        if (!PlayerHistoryGet(p, &back, nullptr, n)) return;
        off = {back.x - d->pos.x, 0.0f, back.z - d->pos.z};
        found = off.x * off.x + off.z * off.z > 0.01f;
    }
    // The whole offset is applied once, then repeated up to 128 times while the player is still
    // outside. An offset of 0.5 can therefore move the player at most 129 * 0.5 = 64.5. The height
    // stays as it is.
    d->pos.x += off.x;
    d->pos.z += off.z;
    for (s32 i = 0; i < 128 && GrothaOutsideArea(d, gw); i++) {
        d->pos.x += off.x;
        d->pos.z += off.z;
    }
}

// Steps 9 and 10: the deformable nodes follow the movement of their driving nodes.
void DeformStep(TaskData1* d, GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    // Only raises the amplitude, so a small movement does not cut short the swing left by a larger
    // one.
    auto amplitude = [](ModelDeform* m, f32 len) {
        if (m && len > m->amplitude) m->amplitude = len;
    };
    // Point 6 drives both deforms. The second one's presence decides for the pair: without
    // deform2, deform3 is not stepped either.
    if (pw->charId == VIREEN_ID && gw->deform2) {
        const f32 len = Len(Sub(pw->nodePos[6], gw->deformPos2));
        gw->deformPos2 = pw->nodePos[6];
        amplitude(gw->deform2, len);
        amplitude(gw->deform3, len);
        ModelDeformApply(gw->deform2);
        if (gw->deform3) ModelDeformApply(gw->deform3);
    }
    if (!gw->deform1) return;
    const f32 len = Len(Sub(pw->nodePos[4], gw->deformPos1));
    // Stored before the glide is tested, so the point is followed during a glide too and the first
    // frame afterwards does not measure the whole flight as one jolt.
    gw->deformPos1 = pw->nodePos[4];
    if (Base4(pw) && d->action == GRACT_GLIDE) {
        gw->deform1->mode = 16;
    } else {
        if (Base4(pw)) gw->deform1->mode = 15;
        amplitude(gw->deform1, len);
        // A jolt of more than 0.4 in one frame also sets the swing back to a fixed phase; smaller
        // ones leave the phase running.
        if (len > 0.4f) gw->deform1->phase = 0x4000;
    }
    ModelDeformApply(gw->deform1);
}

// The number in the shared motion table of an entry of the player's table, -1 when missing.
s32 SharedMotionNumber(const PlayerWork* pw, s32 entry) {
    const PlayerMotionEntry* e = pw->motion.entries;
    return e && entry >= 0 && entry < GrothaMotionCount(pw->charId) ? e[entry].motion : -1;
}

KZS_MOTION* SharedMotion(s32 number) {
    // Checks both ends of the table, so the -1 of a missing entry gives null.
    return number >= 0 && number < PLAYER_MOTION_MAX ? PlayerMotionTbl[number].motion : nullptr;
}

// A face motion has two motions in the shared table: its pose and, next to it, its shapes. The
// blend records pair the current face's with the target's, from the current frame to frame 0.
void FaceBlendStart(GrothaWork* gw, s32 target) {
    const s32 from = SharedMotionNumber(&gw->head, gw->faceMotion);
    const s32 to = SharedMotionNumber(&gw->head, target);
    // Index 0 is the pose and 1 the shapes. A missing motion stays -1 for both, since -1 + 1 would
    // wrongly select motion 0 as the shapes.
    for (s32 i = 0; i < 2; i++)
        gw->faceBlend[i] = {SharedMotion(from < 0 ? -1 : from + i), SharedMotion(to < 0 ? -1 : to + i),
                            gw->faceFrame, 0.0f};
}

// Step 11: the heroine's face motion; Vendra0's water skin frame.
void FaceStep(GrothaWork* gw) {
    PlayerWork* pw = &gw->head;
    if (pw->charId == VENDRA0_ID) {
        // For Vendra0 faceState is a counter from 0 to 13, and each texture lasts two frames. At 9
        // the main pass shows 9 / 2 + 2 = 6 and the late pass (4 + 3) % 7 + 2 = 2, three steps
        // ahead in the cycle of seven.
        gw->faceState = (s16)((gw->faceState + 1) % 14);
        return;
    }
    if (pw->charId != VIREEN_ID) return;
    const s16 cur = pw->motion.cur;
    const bool air = cur == 15 || cur == 16 || cur == 17 || cur == 67 || cur == 68 || cur == 105 ||
                     cur == 107 || cur == 179 || cur == 180;
    const s32 target = air ? 205 : (pw->costume == 1 ? 209 : 207);
    // In state 2 faceFrame runs from 0 to 1 in about 20 frames as the progress of the blend. A new
    // target is not looked at until the blend is over. State 3 then starts the motion at frame 0,
    // the frame the blend led to.
    if (gw->faceState == 2) {
        gw->faceFrame += 0.05f;
        if (gw->faceFrame >= 1.0f) {
            gw->faceState = 3;
            gw->faceFrame = 0.0f;
        }
        return;
    }
    if (gw->faceState != 3) return;
    if (target == gw->faceMotion) {
        gw->faceFrame += gw->faceMotion == 205 ? 0.3f : 0.05f;
        const KZS_MOTION* m = SharedMotion(SharedMotionNumber(pw, gw->faceMotion));
        const f32 frames = m ? (f32)m->frameCount : 0.0f;
        // Subtracting the length keeps the fraction: in a motion of 10 frames, 10.2 goes on at
        // 0.2.
        if (frames > 0.0f && gw->faceFrame >= frames) gw->faceFrame -= frames;
        return;
    }
    // Must come before the three assignments, because it reads the old face motion and frame as
    // the start of the blend.
    FaceBlendStart(gw, target);
    gw->faceMotion = target;
    gw->faceFrame = 0.0f;
    gw->faceState = 2;
}

} // namespace

// Places the body shape at the centre height along the body's own up axis. While dug in, digDepth
// shifts it along that same axis, which works only because c is still an offset from the player
// when Unit is taken. Pose draws the body from this centre.
void GrothaShapesPlace(TaskData1* d, GrothaWork* gw) {
    if (!d->colli || !d->colli->shapes || d->colli->shapeCount < 1) return;
    KZS_VECTOR c = {0.0f, gw->head.phys.centerHeight, 0.0f};
    VecLocalToWorld(&c, d);
    const u8 a = d->action;
    if (a == GRACT_DIG || a == GRACT_DUG_OUT || a == GRACT_DIG_WALL || a == GRACT_DUG_OUT_WALL)
        c = Add(c, Mul(Unit(c), gw->digDepth));
    d->colli->shapes[0].centre = Add(c, d->pos);
}

// Sets the attack and defence of the body shape and switches on the shapes of the requested
// motion. GrothaShapesPlace must have run, since the glide shapes are placed from shape 0.
void GrothaAttackShapes(GrothaWork* gw, TaskData1* d) {
    ColliInfo* ci = d->colli;
    if (!ci || !ci->shapes || ci->shapeCount < 5) return;
    PlayerWork* pw = &gw->head;
    ColliShape* s = ci->shapes;
    // Shapes 1 to 4 start each frame disabled and the switch below enables those it needs, so no
    // attack shape outlives its motion.
    for (s32 i = 1; i <= 4; i++)
        s[i].attr |= COLLI_ATTR_DISABLED;
    s[0].attr &= ~(u32)0x4000;
    u8 b = 0, c = 0;
    const u8 a = d->action;
    // The first match wins, so invincibility overrides the values of each action. Bit 0x4000,
    // cleared above, is set again for the dive, but for GRACT_UPPER only while invincible.
    if (pw->status & PLWS_INVINCIBLE) {
        b = c = 3;
        if (a == GRACT_UPPER || a == GRACT_DIVE) s[0].attr |= 0x4000;
    } else if (a == GRACT_UPPER) {
        b = 3, c = 1;
    } else if (a == GRACT_DASH3) {
        b = 1, c = 1;
    } else if (a == GRACT_DIVE) {
        b = 1, c = 2;
        s[0].attr |= 0x4000;
    } else if (d->status & (0x100 | 0x400)) {
        b = c = 1;
    }
    // Keeps the upper four bits and packs b into bits 2 and 3 and c into bits 0 and 1: b = 3, c =
    // 1 gives 13.
    s[0].state = (u8)((s[0].state & 0xF0) | (b << 2) | c);
    const f32 scale = pw->charId == ORESSA_ID ? 0.65f : pw->charId == VENDRA0_ID ? 1.6f : 1.0f;
    const bool heroine = pw->charId == VIREEN_ID;
    const f32 h = pw->phys.height;
    switch (pw->motion.request) {
    case 105: {
        // Replaces the value packed above, so a glide has b = 3 and c = 0 even when the player is
        // invincible.
        s[0].state = (u8)((s[0].state & 0xF0) | (3 << 2));
        const f32 cx = kzCos(d->ang[1]), cz = kzSin(d->ang[1]);
        s[2].attr &= ~COLLI_ATTR_DISABLED;
        // At heading 0, shape 2 lies 2 units along x from the body centre and shape 3 lies 4.75
        // the other way and 0.75 lower. Only shape 2 is resized for the variant.
        s[2].centre = Add(s[0].centre, {2.0f * cx, 0.0f, 2.0f * cz});
        s[2].a = 4.5f * scale;
        s[3].attr &= ~COLLI_ATTR_DISABLED;
        s[3].centre = Sub(s[0].centre, {4.75f * cx, 0.75f, 4.75f * cz});
        break;
    }
    case 109:
    case 111:
    case 112:
    case 114:
        s[1].attr &= ~COLLI_ATTR_DISABLED;
        s[1].a = 8.0f * scale;
        // The heroine strikes with foot 3, the shape moved half her height along that foot's axis;
        // the others strike with fist 0. The next group does the same with foot 2 and fist 1.
        s[1].centre = heroine ? Add(pw->nodePos[3], Mul(pw->nodeDir[5], h * 0.5f)) : pw->nodePos[0];
        break;
    case 110:
    case 113:
        s[1].attr &= ~COLLI_ATTR_DISABLED;
        s[1].a = 8.0f * scale;
        s[1].centre = heroine ? Add(pw->nodePos[2], Mul(pw->nodeDir[4], h * 0.5f)) : pw->nodePos[1];
        break;
    case 127: {
        KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
        VecLocalToWorld(&up, d);
        s[4].attr &= ~COLLI_ATTR_DISABLED;
        s[4].centre = Add(d->pos, Mul(up, 15.0f));
        s[4].a = 15.0f;
        break;
    }
    default:
        break;
    }
    // The radius must enclose every shape as seen from the player's position, so it is worked out
    // after all centres are set; disabled shapes count too. World centres are first made relative
    // to the player. A shape 4.75 away with extent 3 needs 7.75, stored with one percent to spare
    // as 7.8275.
    f32 r = 0.0f;
    for (s32 i = 0; i < ci->shapeCount; i++) {
        const ColliShape& sh = s[i];
        f32 dist;
        if (sh.attr & COLLI_ATTR_WORLD) {
            const KZS_VECTOR o = Sub(sh.centre, d->pos);
            dist = Dot(o, o) < 0.025f ? 0.0f : Len(o);
        } else {
            dist = Len(sh.centre);
        }
        const f32 e = ColliShapeExtent(sh);
        r = std::fmax(r, dist + e);
    }
    ci->radius = 1.01f * r;
}

namespace {

// The order matters: the shapes are placed after Move and AreaPushBack have settled the position,
// and the attack shapes build on the placed body shape before the player is enlisted for
// collision.
void ExecFrame(Task* task) {
    TaskData1* d = task->data1;
    TaskWork64* w = task->work64;
    GrothaWork* gw = reinterpret_cast<GrothaWork*>(PlayerWorkOfTask(task));
    if (!d || !w || !gw) return;
    PlayerWork* pw = &gw->head;
    PlayerPreExec(task, d, w, pw);
    if (d->action != PLACT_DROWNED && d->action != PLACT_KNOCKED_OUT) {
        // A drowned or knocked-out player skips the action transitions. The one way out here is a
        // pending request with index 36, which clears the leftover state bits and stands the
        // player up.
        GrothaCheckAction(d, w, gw);
    } else if ((d->status & PLST_REQUEST) && d->index == 36) {
        d->status &= (u16)~0x3C;
        pw->status &= (u16)~0xC003;
        PlayerSetStand(d, pw);
    }
    if (d->status & 0x100) gw->lockedFrames++;
    Move(d, w, gw);
    AreaPushBack(d, gw);
    FigureMotionStep(pw, GrothaMotionCount(pw->charId));
    GrothaShapesPlace(d, gw);
    DeformStep(d, gw);
    FaceStep(gw);
    HeldObjectDropCheck(d, pw, w);
    PlayerGroundProbe(d, pw);
    GrothaAttackShapes(gw, d);
    // In motions 54 and 85 and in the cut-scene pose the player is left out of the collision list,
    // though its shapes are still kept up to date.
    if (pw->motion.request != 54 && pw->motion.request != 85 && d->action != PLACT_SPECIAL_POSE)
        ColliEnlist(task);
    PlayerFrameStart(d, w, pw);
}

} // namespace

void GrothaExec(Task* task) {
    // On the stages with two gravities the second player runs its frame in the second set; the
    // world's set is put back afterwards.
    const PlayerWork* pw = PlayerWorkOfTask(task);
    // A task without a player record takes the ordinary gravity, and ExecFrame then returns at
    // once.
    FigureFrameInGravity(task, (StageNumber == 44 || StageNumber == 50) && pw && pw->pl != 0, ExecFrame);
}
