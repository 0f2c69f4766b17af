// Shared player actions: standing, running motions, falling and teetering, ledges, pushing,
// holding and the action window (see player_action.h). The pre-exec and the damage test are in
// player_damage.cpp.
#include "src/player_action.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/adx.h"
#include "src/figure/figure_rules.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_hooks.h"
#include "src/player_steer.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

// UpDotGravity is -1 on level floor, so its negative is the cosine of the slope: above COS_25DEG
// the floor counts as flat, and between the two constants as a slope with motions of its own.
constexpr f32 COS_25DEG = 0.9025853f;                               // cos 4551
constexpr f32 COS_45DEG = 0.7071068f;                               // cos 0x2000
// Masking with this drops those three modes and leaves the other status bits as they are.
constexpr u16 CLEAR_MODES = (u16) ~(PLST_FREE | 0x400 | PLST_PATH); // status &= 0xDAFF

bool Holding(const TaskData1* d) {
    return (d->status & PLST_HOLDING) != 0;
}
bool OnGround(const TaskData1* d) {
    return (d->status & (PLST_GROUND | PLST_GROUND2)) != 0;
}
bool Walker(const PlayerWork* pw) {
    return pw->baseChar == PLBASE_FOX_WALKER || pw->baseChar == PLBASE_VILLAIN_WALKER;
}
// Only players 0 and 1 have a pad here; the range test comes first because it guards the index
// into PlayerPadOn.
bool PadOn(const PlayerWork* pw) {
    return pw->pl >= 0 && pw->pl < 2 && PadInputOn && PlayerPadOn[pw->pl];
}
// Sets the request alone. motion.next keeps its old value, so callers that need a certain
// follow-up motion must set it themselves.
void Motion(PlayerWork* pw, s16 request) {
    pw->motion.request = request;
}
// Action with its motion request.
void Act(TaskData1* d, PlayerWork* pw, u8 action, s16 motion) {
    d->action = action;
    Motion(pw, motion);
}

// Idle motions of a base character: the first and the last.
void IdleRange(s32 base, s16* first, s16* last) {
    switch (base) {
    case PLBASE_HERO:
        *first = 88, *last = 90;
        break;
    case PLBASE_RIVAL:
        *first = 176, *last = 178;
        break;
    case PLBASE_HEROINE:
        *first = 141, *last = 143;
        break;
    case PLBASE_FOX_WALKER:
        *first = 139, *last = 141;
        break;
    default:
        *first = 87, *last = 89;
        break;
    }
}
// Both ends of the range count as idle, so for the hero 88, 89 and 90 do.
bool IsIdle(s32 base, s16 r) {
    s16 a, b;
    IdleRange(base, &a, &b);
    return r >= a && r <= b;
}

// Facing uphill on a slope: the local forward against the downhill direction, both on the floor.
bool FacingUphill(const TaskData1* d, const PlayerWork* pw) {
    // Gravity and the body's forward are both projected onto the floor plane by removing their
    // part along up, which needs up to be of unit length. The angle between the two then tells the
    // direction.
    const KZS_VECTOR up = pw->up;
    const f32 gu = GravityDir.x * up.x + GravityDir.y * up.y + GravityDir.z * up.z;
    KZS_VECTOR down = {GravityDir.x - gu * up.x, GravityDir.y - gu * up.y, GravityDir.z - gu * up.z};
    KZS_VECTOR fwd = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&fwd, d);
    const f32 fu = fwd.x * up.x + fwd.y * up.y + fwd.z * up.z;
    fwd = {fwd.x - fu * up.x, fwd.y - fu * up.y, fwd.z - fu * up.z};
    const f32 dot = fwd.x * down.x + fwd.y * down.y + fwd.z * down.z;
    const f32 lens = sqrtf((fwd.x * fwd.x + fwd.y * fwd.y + fwd.z * fwd.z) *
                           (down.x * down.x + down.y * down.y + down.z * down.z));
    // On level floor gravity has no part along the floor, so the length is zero; leaving here
    // avoids the division, and the player counts as not facing uphill.
    if (lens == 0.0f) return false;
    const f32 c = dot / lens;
    // Rounding can push the cosine slightly past 1, where acosf gives NaN, hence the clamp. A
    // cosine of -0.5 is 120 degrees, about 0x5555, which is past the quarter turn 0x4000 and so
    // uphill.
    const KZS_ANGLE a = kzAngleFromRadians(acosf(c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c))) & 0xFFFF;
    return a > 0x4000 && a < 0xC000;
}

f32 UpDotGravity(const PlayerWork* pw) {
    return pw->up.x * GravityDir.x + pw->up.y * GravityDir.y + pw->up.z * GravityDir.z;
}

// The world velocity lives in the player's work64, not in PlayerWork, so it is looked up by player
// number. Without a valid slot a null pointer is passed instead.
void ClearSpeed(PlayerWork* pw) {
    TaskWork64* m = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerWork64Tbl[pw->pl] : nullptr;
    PlayerSpeedClear(pw, m ? &PlayerMove(m)->velocity : nullptr);
}

void CapWalk(PlayerWork* pw) {
    if (pw->spd.x > pw->phys.walkSpeed) pw->spd.x = pw->phys.walkSpeed;
}

// Player 0 uses the first target list and every other player number the second; stage 90 counts as
// having no targets.
bool HasTargets(const PlayerWork* pw) {
    if (StageNumber == 90) return false;
    const s32 list = pw->pl == 0 ? 0 : 1;
    return NearTargetCount[list] > 0;
}

using figrule::Offer;

} // namespace

// FrozenPlayer counts from 1, so 1 means player 0.
bool PlayerPoseFrozen(const TaskData1* d, const PlayerWork* pw) {
    return d->action == PLACT_SPECIAL_POSE && FrozenPlayer == pw->pl + 1;
}

void PlayerSpecialAttackClear(s32 player) {
    if (player < 0 || player > 1) return;
    SpecialAttackLevel[player][0] = SpecialAttackLevel[player][1] = SpecialAttackLevel[player][2] = 0;
}

bool PlayerTreasureHunter(const PlayerWork* pw) {
    return pw && (pw->baseChar == PLBASE_HUNTER || pw->baseChar == PLBASE_HEROINE);
}

// Unit normal of a floor from its two tilt angles: 0, 0 gives (0, 1, 0), and az = 0x2000 gives
// about (-0.707, 0.707, 0).
KZS_VECTOR PlayerFloorUp(KZS_ANGLE ax, KZS_ANGLE az) {
    const f32 sz = kzSin(az), cz = kzCos(az), sx = kzSin(ax), cx = kzCos(ax);
    return {-sz, cz * cx, cz * sx};
}

// ---------------------------------------------------------------------------------------------
// Standing and running

void PlayerSetStand(TaskData1* d, PlayerWork* pw) {
    // A frozen pose must outlast requests to stand, so neither the action nor the counter is
    // touched.
    if (PlayerPoseFrozen(d, pw)) return;
    d->action = PLACT_STAND;
    pw->actCount = 0;
    PlayerStandMotion(d, pw);
}

void PlayerStandMotion(TaskData1* d, PlayerWork* pw) {
    s16 r = pw->motion.request;
    // These requests are left to run on even though the action is already the stand; the return
    // also skips the counter at the end.
    if (r == 16 || r == 17 || r == 26 || r == 27 || r == 63 || r == 64) return;
    if (PlayerTreasureHunter(pw) && r == 116) return;
    const f32 c = -UpDotGravity(pw);
    // Flat floor, or any slope with surface flag 0x100, gets the standing and idle motions.
    // Steeper than 45 degrees neither branch applies and the request stays as it was.
    if (c > COS_25DEG || (pw->surfaceFlags & 0x100)) {
        if (pw->baseChar == PLBASE_HEROINE && SpecialIdleFlag && SpecialIdleHook && SpecialIdleHook()) {
            r = 216;
        } else if ((r >= 0 && r <= 3) || IsIdle(pw->baseChar, r)) {
            // Motion 1 falls back to 0 after 180 counts, and the counter starts again.
            if (r == 1 && pw->actCount > 180) {
                pw->actCount = 0;
                r = 0;
            } else if (pw->actCount > PLAYER_IDLE_FRAMES) {
                // The product is cut to a whole number: a random value of 16384 gives 0.995 and so
                // 0, while 24000 gives 1.46 and so 1. The same index picks the motion and its
                // voice.
                const s32 i = (s32)((f32)GameRandom() / 32768.0f * 1.99f);
                s16 first, last;
                IdleRange(pw->baseChar, &first, &last);
                r = (s16)(first + i);
                pw->actCount = 0;
                PlayerIdleVoice(pw, i);
                pw->motion.next = 0;
            }
        } else {
            r = 0; // not a standing motion: the stand starts over
        }
    } else if (c > COS_45DEG) {
        // Without a work64 the target equals the present heading, so the turning motion is not
        // chosen.
        TaskWork64* m = PlayerWork64Tbl[pw->pl];
        const KZS_ANGLE target = m ? PlayerMove(m)->target[1] : d->ang[1];
        // The s16 cast wraps the difference across the full turn: 0xFFF0 against 0x0010 is -0x20,
        // not nearly a whole turn. While more than 0x200 (about 2.8 degrees) remains, the player
        // steps round slowly with motion 6.
        if (std::abs((s16)(d->ang[1] - target)) > 0x200) {
            pw->motionRate = 0.1f;
            r = 6;
        } else {
            r = FacingUphill(d, pw) ? 4 : 5;
        }
    }
    pw->motion.request = r;
    // During an idle motion the counter moves only on odd frames, so the wait for the next idle is
    // twice as long as from a plain stand.
    if (!IsIdle(pw->baseChar, r) || (GameFrameCount & 1)) pw->actCount++;
}

void PlayerHoldStandMotion(TaskData1* d, PlayerWork* pw) {
    const s16 r = pw->motion.request;
    // The carrying counterpart of PlayerStandMotion: these requests play on undisturbed, and the
    // slope limits are the same.
    if (r == 34 || r == 48 || r == 79) return;
    const f32 c = -UpDotGravity(pw);
    if (c > COS_25DEG) {
        Motion(pw, 35);
    } else if (pw->carrier) {
        // On a carrier the tilt may be the carrier's own, so the slope motions are not chosen and
        // the present one stays.
        return;
    } else if (c > COS_45DEG) {
        Motion(pw, FacingUphill(d, pw) ? 36 : 37);
    }
}

void PlayerRunMotionSelect(TaskData1* d, PlayerWork* pw) {
    // Wheel spin counts as extra speed, so a spinning player shows a faster motion than the real
    // speed alone would give.
    const f32 s = pw->spd.x + 5.0f * pw->wheelSpin;
    const s16 r = pw->motion.request;
    if (!(r == 26 || r == 27 || r == 34)) {
        const PlayerPhysics& p = pw->phys;
        if (Holding(d))
            Motion(pw, s > p.jogSpeed ? 32 : 38);
        else
            Motion(pw, s > p.dashSpeed   ? 10
                       : s > p.runSpeed  ? 9
                       : s > p.jogSpeed  ? 8
                       : s > p.walkSpeed ? 7
                                         : 6);
    }
    // Lean from turning: four times the heading change since an earlier history entry, limited to
    // 7424 (about 41 degrees) either way. A heading that grew by 256 gives -1024. Below jog speed
    // the goal is 0, so the lean fades out.
    s32 t = 0;
    if (pw->spd.x >= pw->phys.jogSpeed) {
        // Filled with the present heading beforehand, so that an entry the history leaves
        // unwritten means no turn and no lean.
        KZS_ANGLE ang[3] = {0, d->ang[1], 0};
        PlayerHistoryGet(pw->pl, nullptr, ang, 3);
        t = 4 * (s16)(ang[1] - d->ang[1]);
        t = t > 7424 ? 7424 : (t < -7424 ? -7424 : t);
    }
    // Each call covers a quarter of the remaining angle: from 0 toward -1024 the lean goes to
    // -256, then to -448.
    pw->lean = AngleApproach(pw->lean, t, (std::abs((s16)(t - pw->lean)) / 4));
    pw->motionRate = pw->spd.x + 20.0f * pw->wheelSpin;
}

// Returns 1 once the run has been ended. The speed must be exactly 0, so the deceleration has to
// finish before the player stands.
s32 PlayerCheckStop(TaskData1* d, PlayerWork* pw) {
    if (PlayerStickInUse(d, pw) || pw->spd.x != 0.0f) return 0;
    if (!Holding(d)) {
        PlayerSetStand(d, pw);
        return 1;
    }
    const s32 f = PlayerHoldCheck(pw, d);
    // The first matching response wins, so an object with both PLRESP_13 and PLRESP_PUSH is
    // treated as the heavy one.
    if (f & PLRESP_13)
        Act(d, pw, PLACT_HEAVY, 44);
    else if (f & PLRESP_PUSH)
        Act(d, pw, PLACT_LIFT, 44);
    else
        Act(d, pw, PLACT_HOLD_STAND, 35);
    return 1;
}

namespace {
void TeeterSound(const TaskData1* d, const PlayerWork* pw) {
    // Zero means no sound. A character has either a sound effect at the player's position or a
    // voice line; those not listed stay silent.
    s32 se = 0, voice = 0;
    switch (pw->charId) {
    case 0:
    case 4:
    case 6:
        se = 12290;
        break;
    case 1:
    case 13:
        se = 12308;
        break;
    case 5:
        se = 12307;
        break;
    case 7:
        se = 12300;
        break;
    case 14:
        se = 12314;
        break;
    case 15:
        se = 12322;
        break;
    case 2:
        voice = 1631;
        break;
    case 3:
        voice = 1630;
        break;
    case 8:
        voice = 2674;
        break;
    default:
        break;
    }
    if (se) SeStartAt((SeId)se, &d->pos, nullptr, 0, 0);
    if (voice) VoiceStart(2, voice);
}

// Teetering replaces a fall only for a player under pad control who ran at walk speed or faster
// over floor within 10 degrees of level (cosine 0.9848) and touches no wall. The two hero bases
// may also come from actions 61 to 68.
bool TeeterCase(const TaskData1* d, const PlayerWork* pw) {
    if (!PadOn(pw) || (pw->surfaceFlagsPrev & 0x8000000) || Walker(pw) || pw->noCtrl != 0) return false;
    const bool heroFamily = pw->baseChar == PLBASE_HERO || pw->baseChar == PLBASE_RIVAL;
    if (!(d->action == PLACT_RUN || (heroFamily && d->action >= 61 && d->action <= 68))) return false;
    if (!(UpDotGravity(pw) < -0.9848f) || pw->spd.x < pw->phys.walkSpeed) return false;
    return pw->wallNormal.x == 0.0f && pw->wallNormal.y == 0.0f && pw->wallNormal.z == 0.0f;
}
} // namespace

// Returns 1 whenever the player has left the ground, after choosing what follows: teeter, free
// air, falling with the object, or a plain fall.
s32 PlayerCheckFall(TaskData1* d, PlayerWork* pw) {
    if (OnGround(d)) return 0;
    if (TeeterCase(d, pw)) {
        // The drop is measured along the gravity: to the ground below, or under upward gravity
        // to the surface above, which the player walks under.
        const bool down = GravityDir.y < -0.99999f && pw->probe.floorHeight < d->pos.y - 60.0f;
        // Gravity must be almost exactly vertical. With the player at height 100, the surface has
        // to lie above 160 here, or below 40 in the downward case.
        const bool up = GravityDir.y > 0.99999f && pw->probe.upperHeight > d->pos.y + 60.0f;
        if ((down || up) && !(pw->probe.upperFlags & 0x2002)) {
            Act(d, pw, PLACT_TEETER, PLMOTION_TEETER);
            ClearSpeed(pw);
            KZS_VECTOR pos = d->pos;
            KZS_ANGLE ang[3] = {d->ang[0], d->ang[1], d->ang[2]};
            // The player is already past the edge, so position and angles are taken back to an
            // earlier history entry. The present values serve as defaults.
            PlayerHistoryGet(pw->pl, &pos, ang, 2);
            d->pos = pos;
            for (s32 i = 0; i < 3; i++)
                d->ang[i] = ang[i];
            pw->actCount = 0;
            TeeterSound(d, pw);
        } else {
            Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        }
        return 1;
    }
    if (d->status & PLST_FREE) {
        d->action = PLACT_FREE_AIR;
        return 1;
    }
    if (Holding(d)) {
        // Only an object with the circle response stays in the hands during a fall; others are
        // released first, which also clears the holding bit.
        if (PlayerHoldCheck(pw, d) & PLRESP_CIRCLE) {
            Act(d, pw, PLACT_HOLD_FALL, 47);
            return 1;
        }
        PlayerHoldRelease(d, pw);
    }
    Act(d, pw, PLACT_FALL, PLMOTION_FALL);
    return 1;
}

void PlayerActLandOrRun(TaskData1* d, PlayerWork* pw) {
    // A speed of zero or below lands into the stand, anything forward goes on running; both show
    // the landing motion.
    if (pw->spd.x <= 0.0f) {
        d->action = PLACT_STAND;
        pw->actCount = 0;
    } else {
        d->action = PLACT_RUN;
    }
    Motion(pw, PLMOTION_LAND);
    d->status &= (u16) ~(PLST_FREE | 0x400);
}

s32 PlayerStandOrFall(TaskData1* d, PlayerWork* pw) {
    if (Holding(d)) return 0;
    if (OnGround(d))
        PlayerSetStand(d, pw);
    else
        Act(d, pw, PLACT_FALL, PLMOTION_FALL);
    // The holding bit is clear by now, so a remaining object pointer is stale. The object's 0x8000
    // bit, which a release would clear, is cleared here too.
    if (pw->held) {
        if (pw->held->data1) pw->held->data1->status &= (u16)~0x8000;
        pw->held = nullptr;
    }
    return 1;
}

void PlayerActFall(TaskData1* d, PlayerWork* pw) {
    d->action = PLACT_FALL;
    ClearSpeed(pw);
    pw->motionRate = 0.0f;
    Motion(pw, PLMOTION_FALL);
    d->status &= (u16) ~(PLST_FREE | 0x400);
}

// ---------------------------------------------------------------------------------------------
// Ledges

s32 PlayerLedgeFound(TaskData1* d, PlayerWork* pw) {
    // Ledges exist only under straight downward gravity, outside the free mode, and not where the
    // surface above carries one of these flags.
    if (!(GravityDir.y < -0.99999f) || (d->status & PLST_FREE) || (pw->probeAbove.flags & 0x9003282))
        return 0;
    if (pw->baseChar == PLBASE_VILLAIN) return 0;
    const f32 hands = d->pos.y + pw->phys.height - (pw->baseChar == PLBASE_FOX ? 5.0f : 3.0f);
    const f32 t = pw->probeAbove.height;
    // The edge must lie from hand height to 4 above it. At y = 0 with a height of 10 the hands are
    // at 7, so edges from 7 to 11 count, or from 5 to 9 for the fox base.
    if (!(hands <= t && t <= hands + 4.0f)) return 0;
    // The top must be within 10 degrees of level, and the feet at least 5 above the floor below.
    if (PlayerFloorUp(pw->probeAbove.angleX, pw->probeAbove.angleZ).y < 0.9848f) return 0;
    return d->pos.y - pw->probe.floorHeight >= 5.0f ? 1 : 0;
}

s32 PlayerLedgeCheck(TaskData1* d, PlayerWork* pw) {
    if (!PlayerLedgeFound(d, pw) || pw->noCtrl != 0) return 0;
    TaskWork64* m = PlayerWork64Tbl[pw->pl];
    // While the player still rises, no ledge is caught.
    if (m && PlayerMove(m)->velocity.y > 0.0f) return 0;
    // The stick against the wall normal the collision step keeps for a wall it touches (not the
    // push vector of any body met, such as another player's).
    const s32 c = PlayerStickVsWallNormal(d, pw);
    if (c == 3 || c == 4) return 1;
    // With a neutral stick the way the body faces decides instead. Classes 1 and 2, the stick away
    // from the wall, refuse the ledge.
    if (c == 0) {
        const s32 f = PlayerFacingVsWall(d, pw);
        return f == 3 || f == 4;
    }
    return 0;
}

void PlayerLedgeHang(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    if (pw->baseChar == PLBASE_VILLAIN) return;
    const KZS_VECTOR n = pw->wallNormal;
    // Heading against the wall normal, so the body faces the wall: a normal of (-1, 0, 0) gives 0,
    // the +x direction. The target heading gets the same value, or later turning would pull the
    // body off it.
    const KZS_ANGLE heading = kzAngleFromRadians(atan2f(-n.z, -n.x));
    d->ang[1] = heading;
    if (w) PlayerMove(w)->target[1] = heading;
    // Draws the body toward the wall by part of its radius, against the normal. The height is then
    // set so that the top of the body meets the edge: an edge at 50 and a height of 10 put the
    // feet at 40 on an upright wall.
    const f32 o = (pw->baseChar == PLBASE_FOX ? 0.7f : 0.65f) * pw->phys.radius;
    d->pos.x -= o * n.x;
    d->pos.z -= o * n.z;
    d->pos.y = pw->probeAbove.height - o * n.y -
               (pw->baseChar == PLBASE_FOX ? pw->phys.height - 4.0f : pw->phys.height);
    PlayerSpeedClear(pw, w ? &PlayerMove(w)->velocity : nullptr);
    Act(d, pw, PLACT_LEDGE_HANG, PLMOTION_LEDGE_HANG);
    s32 se = 0;
    switch (pw->charId) {
    case 0:
    case 4:
        se = 12291;
        break;
    case 1:
        se = 12309;
        break;
    case 5:
        se = 12308;
        break;
    case 15:
        se = 12320;
        break;
    case 2:
        VoiceStart(2, 1719);
        break;
    case 3:
        VoiceStart(2, 1716);
        break;
    case 8:
        VoiceStart(2, 2665);
        break;
    default:
        break;
    }
    if (se) SeStartAt((SeId)se, &d->pos, nullptr, 0, 0);
}

void PlayerLedgeSnap(TaskData1* d, PlayerWork* pw) {
    const f32 f = pw->baseChar == PLBASE_FOX ? 3.76f : (pw->baseChar == PLBASE_VILLAIN ? 4.34f : 3.12f);
    // Offset in the body's own axes, forward onto the ledge and up to its height. It has to be
    // built before the position changes, since the rise is measured from the old height.
    KZS_VECTOR v = {f, pw->probeAbove.height - d->pos.y, 0.0f};
    VecLocalToWorld(&v, d);
    d->pos.x += v.x;
    d->pos.y += v.y;
    d->pos.z += v.z;
}

s32 PlayerLedgeJump(TaskData1* d, PlayerWork* pw) {
    if (d->action == PLACT_LEDGE_CLIMB) return 0;
    // The jump button is tested before the stick, so it wins when both are used; the two climbs
    // differ only in their motion.
    if (PadOn(pw) && PadJumpPressed[pw->pl]) {
        Act(d, pw, PLACT_LEDGE_CLIMB, 64);
        return 1;
    }
    const s32 c = PlayerStickVsWallNormal(d, pw);
    if (c == 3 || c == 4) {
        Act(d, pw, PLACT_LEDGE_CLIMB, 63);
        return 1;
    }
    if (c == 1 || c == 2) {
        Act(d, pw, PLACT_FALL, PLMOTION_FALL);
        // PlayerLedgeCheck refuses while noCtrl is not 0, which keeps the player from catching the
        // same ledge again at once.
        pw->noCtrl = 4;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Walls

s32 PlayerWallPushStart(TaskData1* d, PlayerWork* pw) {
    // Class 0 starts nothing. Otherwise a held PLRESP_13 object is pushed; with none, class 4
    // pushes at once and the other classes go through the start motion.
    const s32 c = PlayerStickVsWall(d, pw);
    if (c == 0) return 0;
    if (PlayerHoldCheck(pw, d) & PLRESP_13) {
        Act(d, pw, PLACT_HOLD_PUSH, 41);
        if (pw->baseChar == PLBASE_FOX) VoiceStart(2, 1731);
        if (pw->baseChar == PLBASE_VILLAIN) VoiceStart(2, 1728);
    } else if (c == 4) {
        Act(d, pw, PLACT_PUSH, PLMOTION_PUSH);
    } else {
        Act(d, pw, PLACT_PUSH_START, 40);
    }
    return 1;
}

void PlayerActPush(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    Act(d, pw, PLACT_PUSH, PLMOTION_PUSH);
    d->status &= CLEAR_MODES;
    // The heading that faces the wall, under any gravity; without a wall direction the target
    // heading stays.
    KZS_ANGLE heading = 0;
    if (w && PlayerWallHeading(d, pw, &heading)) PlayerMove(w)->target[1] = heading;
}

// ---------------------------------------------------------------------------------------------
// Holding

void PlayerHoldRelease(TaskData1* d, PlayerWork* pw) {
    if (!d || !pw || !Holding(d)) return;
    if (!pw->held) { // the holding bit without an object: nothing to let go
        d->status &= (u16)~PLST_HOLDING;
        return;
    }
    Task* h = pw->held;
    // The response is asked for while the player still counts as holding; the status bits and the
    // pointer are cleared only afterwards.
    const s32 f = PlayerHoldCheck(pw, d);
    if (h->data1) h->data1->status &= (u16)~0x8000;
    d->status &= (u16)~PLST_HOLDING;
    // A circle object is tossed one unit forward and one up, turned by the body's angles. A push
    // object is set down in place instead, and other kinds are simply let go.
    if ((f & PLRESP_CIRCLE) && h->work64) {
        KZS_VECTOR v = {1.0f, 1.0f, 0.0f};
        VecLocalToWorld(&v, d);
        PlayerMove(h->work64)->velocity = v;
    } else if (f & PLRESP_PUSH) {
        PlayerPlaceObject(pw, h, d);
    }
    pw->held = nullptr;
}

void PlayerActPickUp(TaskData1* d, PlayerWork* pw) {
    Act(d, pw, PLACT_LIFT, 43);
    d->status &= CLEAR_MODES;
    Task* obj = pw->contact;
    // Without a contact the owner of the last collider met is taken. Even that may be missing,
    // leaving the holding bit set with no object, a state PlayerHoldRelease handles.
    if (!obj && d->colli && d->colli->lastOther) obj = d->colli->lastOther->owner;
    pw->held = obj;
    d->status |= PLST_HOLDING;
}

void PlayerActPutDown(TaskData1* d, PlayerWork* pw) {
    PlayerHoldRelease(d, pw);
    PlayerSetStand(d, pw);
}

namespace {
bool ActionButtonsHeld(const PlayerWork* pw) {
    // Any one of the buttons in the mask is enough.
    return pw->pl >= 0 && pw->pl < PLAYER_MAX && (PlayerPad[pw->pl].on & 0x602);
}
} // namespace

s32 PlayerHoldTimerA(TaskData1* d, PlayerWork* pw) {
    // Losing the button, or an object that is not of kind 10, resets the counter, so the hold has
    // to start over.
    if (!ActionButtonsHeld(pw) || !pw->held || !pw->held->data1 || pw->held->data1->kind != 10) {
        pw->actCount = 0;
        return 0;
    }
    if (PlayerStickInUse(d, pw)) {
        pw->actCount = 0;
        return 1;
    }
    // The count runs from 60 to 120: the first call makes it 61 and the sixtieth reaches 120 and
    // returns 1. Using the stick returns 1 at once and resets it.
    if (pw->actCount < 60) pw->actCount = 60;
    pw->actCount++;
    return pw->actCount >= 120 ? 1 : 0;
}

s32 PlayerHoldTimerB(TaskData1* d, PlayerWork* pw) {
    // Counts down what is left in actCount and returns 0 meanwhile. Letting go of the buttons ends
    // it early with 1; at zero the answer is 1 only while the stick is idle.
    if (pw->actCount == 0) return PlayerStickInUse(d, pw) ? 0 : 1;
    if (!ActionButtonsHeld(pw)) {
        pw->actCount = 0;
        return 1;
    }
    pw->actCount--;
    return 0;
}

s32 PlayerObjectIdle(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    PlayerObjectOrbit(w, d, pw);
    pw->actCount++;
    const bool pressed = pw->pl >= 0 && pw->pl < 2 && PadActionPressed[pw->pl];
    // The idle motion 70 turns into 71 after 300 frames or on the button; once 71 has run out
    // (request 0) the player stands again.
    if (pw->motion.request == 70 && (pw->actCount >= 300 || pressed)) {
        Motion(pw, 71);
        pw->motion.next = 0;
    }
    if (pw->motion.request == 0) PlayerSetStand(d, pw);
    return 0;
}

s32 PlayerApproachObject(Task* task, TaskData1* d, PlayerWork* pw) {
    // The counter marks two phases: below 60 the player is turned and moved toward the object
    // without any button, and from 60 on he stays put and the button must be held for the result
    // to remain 1.
    if (pw->actCount < 60) pw->actCount++;
    Task* obj = ColliNearestTaggedInDir(task, d->ang[1]);
    if (!obj || !obj->data1) return 0;
    const bool held = pw->pl >= 0 && pw->pl < 2 && PadActionHeld[pw->pl];
    if (std::fabs(obj->data1->pos.y - d->pos.y) > 1.499f || (!held && pw->actCount >= 60)) return 0;
    if (pw->actCount >= 60) return 1;
    const f32 dx = obj->data1->pos.x - d->pos.x, dz = obj->data1->pos.z - d->pos.z;
    TaskWork64* m = PlayerWork64Tbl[pw->pl];
    if (m) {
        PlayerMove(m)->target[1] =
            AngleApproach(PlayerMove(m)->target[1], kzAngleFromRadians(atan2f(dz, dx)), 2048);
        // The body turns faster (3072 a call) than its target heading (2048), so it can catch up
        // with it.
        d->ang[1] = AngleApproach(d->ang[1], PlayerMove(m)->target[1], 3072);
    }
    const f32 r = pw->baseChar == PLBASE_FOX ? 5.5f : 4.5f;
    const f32 dist = sqrtf(dx * dx + dz * dz);
    if (dist > r) {
        // At most one unit a call, and never closer than r: a distance of 5 with r = 4.5 moves
        // 0.5. Since dist exceeds r, the divisions below cannot be by zero.
        const f32 step = dist - r < 1.0f ? dist - r : 1.0f;
        d->pos.x += dx / dist * step;
        d->pos.z += dz / dist * step;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Action window

s32 PlayerFluteOffer(TaskData1*, PlayerWork* pw) {
    static const u32 kFlute[PLBASE_COUNT] = {0x20, 0x80000, 0, 0, 0x4000, 0x10000000, 0x200, 0x1000000};
    // A base out of range uses entry 2, whose mask is 0. A zero mask counts as not having the
    // upgrade, so choices 45 and 48 both end in offer 48.
    const s32 base = pw->baseChar >= 0 && pw->baseChar < PLBASE_COUNT ? pw->baseChar : 2;
    const u8 choice = (u8)pw->offerExtra;
    if (kFlute[base] && (pw->upgrades & kFlute[base])) {
        if (choice == 45 || choice == 46) {
            Offer(pw, choice);
            return 1;
        }
    } else if (choice == 45 || choice == 48) {
        Offer(pw, 48);
        return 1;
    }
    return 0;
}

s32 PlayerPickUpOffer(Task* task, TaskData1* d, PlayerWork* pw) {
    // Needs a player on the ground with free hands who is not in actions 18 to 58; treasure
    // hunters are also refused during 61 to 76.
    if (!OnGround(d) || Holding(d) || (d->action >= 18 && d->action <= 58)) return 0;
    if (PlayerTreasureHunter(pw) && d->action >= 61 && d->action <= 76) return 0;
    if ((pw->probe.upperFlags & 0x2) && pw->probe.upperHeight - pw->probe.floorHeight > 7.0f &&
        StageNumber != 90)
        return 0;
    const s32 f = PlayerHoldCheck(pw, d);
    if (f == 0) return 0;
    const s32 facing = PlayerFacingVsWall(d, pw);
    if (facing < 1 || facing > 4) return 0;
    // The first response in this order decides the offer, so the order matters when an object
    // answers with several.
    if (f & PLRESP_PUSH) {
        Offer(pw, 22);
    } else if (f & PLRESP_CIRCLE) {
        Task* tagged = ColliNearestTaggedInDir(task, d->ang[1]);
        // A tagged object at nearly the player's height gives 43. One too high or too low gives
        // 19, as do an actor in front or a contact of kind 10; only when none of these is there
        // does the offer become 41.
        if (tagged && tagged->data1 && std::fabs(tagged->data1->pos.y - d->pos.y) <= 1.499f)
            Offer(pw, 43);
        else if (tagged || ColliNearestActorInDir(task, d->ang[1]) ||
                 (pw->contact && pw->contact->data1 && pw->contact->data1->kind == 10))
            Offer(pw, 19);
        else
            Offer(pw, 41);
    } else if (f & PLRESP_13) {
        Offer(pw, 23);
    } else if (f & PLRESP_14) {
        Offer(pw, 49);
    } else {
        return 0;
    }
    return 1;
}

s32 PlayerHeldActionOffer(TaskData1* d, PlayerWork* pw) {
    if (!Holding(d) || !(PlayerHoldCheck(pw, d) & PLRESP_CIRCLE)) return 0;
    if (!OnGround(d)) {
        Offer(pw, 33);
        return 1;
    }
    const Task* h = pw->held;
    // Each pointer and the shape count are tested before the first shape's tag is read.
    const bool tag6 = h && h->data1 && h->data1->colli && h->data1->colli->shapes &&
                      h->data1->colli->shapeCount && h->data1->colli->shapes[0].tag == 6;
    // Offer 20 needs a speed below walking and a first shape without tag 6; otherwise it is 26. In
    // the air the offer is always 33.
    Offer(pw, !tag6 && pw->spd.x < pw->phys.walkSpeed ? 20 : 26);
    return 1;
}

namespace {
// Common start of the window's actions. Callers without a follow-up motion of their own pass the
// present motion.next, which keeps it.
void Starter(TaskData1* d, PlayerWork* pw, u8 action, s16 motion, s16 next) {
    Act(d, pw, action, motion);
    pw->motion.next = next;
    d->status &= CLEAR_MODES;
}
} // namespace

void PlayerActFlute(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 45, 82, 0);
    FluteCreate(pw->pl);
}
void PlayerActFlute2(TaskData1* d, PlayerWork* pw) {
    // Same motion as PlayerActFlute, but followed by 83 instead of 0.
    Starter(d, pw, 46, 82, 83);
    FluteCreate(pw->pl);
}
void PlayerActNoFlute(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 48, 84, 0);
}
void PlayerAct19(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 19, 31, 35);
    // 60 is where PlayerHoldTimerA starts counting and where the approach phase of
    // PlayerApproachObject is over.
    pw->actCount = 60;
    CapWalk(pw);
}
void PlayerAct49(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 49, 69, pw->motion.next);
    pw->actCount = 0;
    CapWalk(pw);
}
void PlayerAct33(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 33, HasTargets(pw) ? 51 : 52, pw->motion.next);
}
void PlayerAct26(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 26, HasTargets(pw) ? 49 : 50, pw->motion.next);
}
void PlayerAct20(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 20, 53, pw->motion.next);
    // A full stop, where the neighbouring starters at most trim the speed to walking.
    ClearSpeed(pw);
}
void PlayerAct42(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 42, 72, pw->motion.next);
    // The base character picks both the sound and its second number; base 3 shares the sound of
    // the default case but uses 42 instead of 20.
    switch (pw->baseChar) {
    case 0:
    case 2:
    case 4:
    case 6:
        PSubCallSEWithWaitCreate(8197, 20);
        break;
    case 3:
        PSubCallSEWithWaitCreate(8198, 42);
        break;
    default:
        PSubCallSEWithWaitCreate(8198, 20);
        break;
    }
}
void PlayerAct41(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 41, 69, pw->motion.next);
    pw->actCount = 0;
    CapWalk(pw);
}
void PlayerActPemunade(TaskData1* d, PlayerWork* pw) {
    Starter(d, pw, 43, 78, pw->motion.next);
    // Starting from 0 leaves the whole approach phase of PlayerApproachObject ahead, so the player
    // can first be brought to the tagged object.
    pw->actCount = 0;
    PemunadeCreate(pw->pl);
}
