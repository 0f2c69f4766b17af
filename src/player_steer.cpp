// Stick input and steering (see player_steer.h).
#include "src/player_steer.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_contact.h"
#include "src/player_local.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

s32 AngleSize(KZS_ANGLE a, KZS_ANGLE b) {
    return AngleDistance(a, b);
}

// The result can be negative, since atan2f covers half a turn either way. Angle comparisons here
// take it as it is, while headings handed out are masked to 16 bits where the caller needs it.
KZS_ANGLE AngleOf(f32 radians) {
    return kzFloatToInt(radians * KZ_RADIANS_TO_ANGLE);
}

// Horizontal angle of a direction under the present gravity.
// Under sideways gravity the two parts come from the axes the gravity angles x and z turned into
// the horizontal plane; each part turns round when its angle is more than a quarter turn from
// 0x4000.
KZS_ANGLE HorizontalAngle(const KZS_VECTOR& n) {
    const KZS_VECTOR& g = GravityDir;
    // The angle faces into the wall, opposite to n: with gravity down, a normal of (1, 0, 0) gives
    // half a turn, the heading of a body looking along -x. Upward gravity mirrors it, as
    // PlayerGetStick mirrors the stick, so the two stay comparable.
    if (g.y != 0.0f) return AngleOf(atan2f(-n.z, g.y < 0.0f ? -n.x : n.x));
    const f32 sx = AngleDistance(GravityAngX, 0x4000) > 0x4000 ? -1.0f : 1.0f;
    const f32 sz = AngleDistance(GravityAngZ, 0x4000) > 0x4000 ? -1.0f : 1.0f;
    // The low 16 bits are tested so that a whole turn counts as zero. The order matters: when both
    // gravity angles are zero this case wins, and the last return is reached only with a zero z
    // angle and a nonzero x angle.
    if ((GravityAngX & 0xFFFF) == 0) return AngleOf(atan2f(-n.z * sx, -n.y * sz));
    if ((GravityAngZ & 0xFFFF) != 0) return AngleOf(atan2f(-n.z * sx, n.x * sz));
    return AngleOf(atan2f(n.y * sx, -n.x * sz));
}

// Sorts an angle difference into bands: over 0x6000 (135 degrees) is 1, from 13313 (about 73
// degrees) is 2, from lower is 3, and below it is 4. With lower 5121, a difference of 5120 gives 4
// and 5121 gives 3. Against a wall heading, 4 therefore means straight into the wall and 1 away
// from it. Zero is left to the callers for no input or no wall.
s32 Classify(s32 d, s32 lower) {
    if (d > 0x6000) return 1;
    if (d >= 13313) return 2;
    if (d < lower) return 4;
    return 3;
}

bool IsZero(const KZS_VECTOR& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The stored speed is in body axes, so it means another world direction once the angles change.
// The turning routines must call this before they touch ang.
KZS_VECTOR WorldSpeed(const TaskData1* data1, const PlayerWork* pw) {
    KZS_VECTOR w = pw->spd;
    VecLocalToWorld(&w, data1);
    return w;
}

// Unit vector, or false when it is (nearly) zero.
bool Unit(KZS_VECTOR* v) {
    const f32 l = kzvec::Len(*v);
    // The vector is left as it was on failure, which also keeps the division below away from zero.
    if (l <= 1e-6f) return false;
    *v = {v->x / l, v->y / l, v->z / l};
    return true;
}

// v laid onto the plane normal to the unit vector n and made a unit vector.
bool OnPlane(KZS_VECTOR v, const KZS_VECTOR& n, KZS_VECTOR* out) {
    *out = kzvec::Sub(v, kzvec::Scale(n, kzvec::Dot(v, n)));
    // When v runs along n almost nothing remains and this fails. By then out already holds that
    // remainder, so it must not be used after false.
    return Unit(out);
}

} // namespace

bool PlayerForwardOnFloor(const TaskData1* data1, const PlayerWork* pw, KZS_VECTOR* out) {
    KZS_VECTOR fwd = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&fwd, data1);
    return OnPlane(fwd, pw->up, out);
}

bool PlayerFloorTurn(const PlayerWork* pw, const KZS_VECTOR& from, const KZS_VECTOR& to, s32* turn) {
    KZS_VECTOR f, d;
    // The cast to s16 below folds the turn into half a turn either way, so 0xC000 becomes -0x4000.
    // On failure turn keeps its old value.
    if (!OnPlane(from, pw->up, &f) || !OnPlane(to, pw->up, &d)) return false;
    *turn = (s16)VecAngleBetween(&pw->up, &f, &d);
    return true;
}

bool PlayerTurnOnFloor(const TaskData1* data1, const PlayerWork* pw, const KZS_VECTOR& dir, s32* turn) {
    KZS_VECTOR f = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&f, data1);
    return PlayerFloorTurn(pw, f, dir, turn);
}

const CameraView* PlayerScreenView(s32 pl) {
    if (pl < 0 || pl >= PLAYER_MAX) return nullptr;
    // Two players on one screen (the shooting battle) share screen 0: the second has no view.
    return CameraViewPtr[(TwoPlayerMode && SplitScreen && pl < 2) ? pl : 0];
}

bool PlayerCameraStickDir(const PlayerWork* pw, KZS_VECTOR* p, KZS_VECTOR* d) {
    const s32 pl = pw->pl;
    if (pl < 0 || pl >= PLAYER_MAX) return false;
    const CameraView* view = PlayerScreenView(pl);
    const KZS_VECTOR& n = pw->up;
    if (!view || !OnPlane(view->dir, n, p)) return false;
    //! The stick's angle is measured as atan2(-X, -Y) and turns right-handed about the floor
    //! normal: pushed up the way leads away from the camera and pushed right to the camera's
    //! right, as the camera-relative stick does on the floor.
    const KZS_ANGLE c = AngleOf(atan2f((f32)(-(s32)PlayerPad[pl].x1), (f32)(-(s32)PlayerPad[pl].y1)));
    const f32 ca = kzCos(c), sa = kzSin(c);
    // p and n are perpendicular unit vectors, so x is a unit vector too and the sum below is p
    // rotated by c about n. Stick X 0 and Y -50 give c = 0 and d = p; X 50 and Y 0 give minus a
    // quarter turn and d = -x, the camera's right. A centred stick also gives d = p, so callers
    // must rule out an idle stick themselves.
    const KZS_VECTOR x = kzvec::Cross(n, *p);
    *d = {p->x * ca + x.x * sa, p->y * ca + x.y * sa, p->z * ca + x.z * sa};
    return Unit(d);
}

namespace {

// On walls and ceilings the ground steering reads the stick against the screen camera: the
// heading that faces the camera's way turned by the raw stick. False without a camera or a
// usable direction.
bool CameraStickHeading(const TaskData1* data1, const PlayerWork* pw, KZS_ANGLE* out) {
    KZS_VECTOR p, d;
    s32 turn = 0;
    // The idle stick is not tested here: PlayerGroundSteer calls this only after PlayerGetStick
    // has succeeded. The heading is written only on success.
    if (!PlayerCameraStickDir(pw, &p, &d) || !PlayerTurnOnFloor(data1, pw, d, &turn)) return false;
    *out = (KZS_ANGLE)((data1->ang[1] + turn) & 0xFFFF);
    return true;
}

} // namespace

bool PlayerStickInUse(const TaskData1* data1, const PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return false;
    if (pw->pl < 0 || pw->pl >= PLAYER_MAX || PlayerStick[pw->pl].magnitude == 0.0f) return false;
    return (data1->status & PLST_PATH) || pw->noCtrl <= 0;
}

s32 PlayerGetStick(const TaskData1* data1, const PlayerWork* pw, KZS_ANGLE* outHeading, f32* outMagnitude) {
    if (!PlayerStickInUse(data1, pw)) return 0;
    KZS_ANGLE h = (KZS_ANGLE)(PlayerStick[pw->pl].angle & 0xFFFF);
    if (pw->timer2 > 0) {
        // The distortion changes every 8 frames and repeats every 32. A stick heading of 0x1000
        // becomes in turn 0x5000, 0x7000, 0x9000 and 0x3000.
        switch (GameFrameCount & 0x18) {
        case 0:
            h += 0x4000;
            break;
        case 8:
            h = 0x8000 - h;
            break;
        case 16:
            h += 0x8000;
            break;
        default:
            h = 0x4000 - h;
            break;
        }
    }
    Task* task = PlayerTaskTbl[pw->pl];
    // A tag-17 contact overrides the stick's heading further down, except on stages 44 and 50,
    // where the hit is not looked up.
    ColliHit* hit = (StageNumber != 44 && StageNumber != 50 && task) ? ColliHitByTag(task, 17) : nullptr;
    if (hit && hit->other && hit->other->data1) {
        const TaskData1* od = hit->other->data1;
        KZS_VECTOR u = {0.0f, 1.0f, 0.0f};
        VecLocalToWorldAngles(&u, 0, -od->ang[1], od->ang[2]);
        // Only the line of the other object's axis matters, not its sense, so it is made to point
        // upward. The tests below rely on u.y not being negative.
        if (u.y < 0.0f) u = {-u.x, -u.y, -u.z};
        KZS_VECTOR px = {1.0f, 0.0f, 0.0f}, pu = {0.0f, 1.0f, 0.0f};
        VecLocalToWorld(&px, data1);
        VecLocalToWorld(&pu, data1);
        // From here the heading has just two outcomes, a or half a turn from it. The stick only
        // picks which of them.
        const KZS_ANGLE a = VecAngleBetween(&pu, &u, &px);
        // Within about 8 degrees of vertical a horizontal stick heading says nothing about the way
        // along the axis, so the raw Y sign decides. Otherwise the stick's forward vector is
        // compared with the axis.
        if (u.y > 0.99f) {
            h = (PlayerPad[pw->pl].y1 >= 0) ? a + 0x8000 : a;
        } else {
            KZS_VECTOR sx = {1.0f, 0.0f, 0.0f};
            VecLocalToWorldAngles(&sx, data1->ang[0], h, data1->ang[2]);
            h = (kzvec::Dot(sx, u) >= 0.0f) ? a : a + 0x8000;
        }
    } else if (GravityDir.y > 0.1f) {
        // Upward gravity mirrors the heading: 0x1000 becomes 0x7000. A heading taken from a tag-17
        // contact skips this step.
        h = 0x8000 - h;
    }
    // The additions and mirrorings above can leave h negative or beyond a turn, so it is brought
    // back to 0 to 0xFFFF.
    if (outHeading) *outHeading = h & 0xFFFF;
    if (outMagnitude) *outMagnitude = PlayerStick[pw->pl].magnitude;
    return 1;
}

s32 PlayerInputReversed(const TaskData1* data1, const PlayerWork* pw) {
    if (data1->status & (PLST_NO_INPUT | PLST_PATH)) return 0;
    KZS_ANGLE h = 0;
    if (!PlayerGetStick(data1, pw, &h, nullptr)) return 0;
    Task* task = PlayerTaskTbl[pw->pl];
    // With such a contact the stick's heading may come from the other object's axis, so no
    // reversal is reported.
    if (task && ColliHitByTag(task, 17)) return 0;
    return AngleSize(h, data1->ang[1]) > 0x6000;
}

s32 PlayerJumpHold(PlayerWork* pw) {
    if (pw->pl < 0 || pw->pl > 1 || !PadJumpHeld[pw->pl]) return 0;
    // Every call with the button held counts, even past the limit, so call this once a frame. With
    // jumpHoldFrames 3, the calls that find 0, 1 and 2 return 1 and later ones 0. The count is not
    // reset here.
    const s16 old = pw->jumpHold++;
    return old < pw->phys.jumpHoldFrames;
}

s32 PlayerFacingVsStick(const TaskData1* data1, const PlayerWork* pw) {
    KZS_ANGLE h = 0;
    if (!PlayerGetStick(data1, pw, &h, nullptr)) return 0;
    return Classify(AngleSize(data1->ang[1], h), 5121);
}

s32 PlayerStickVsWallNormal(const TaskData1* data1, const PlayerWork* pw) {
    KZS_ANGLE h = 0;
    // A zero wallNormal stands for no wall and must be caught first, as atan2f would still give it
    // an angle.
    if (IsZero(pw->wallNormal) || !PlayerGetStick(data1, pw, &h, nullptr)) return 0;
    return Classify(AngleSize(HorizontalAngle(pw->wallNormal), h), 7169);
}

s32 PlayerFacingVsWallNormal(const TaskData1* data1, const PlayerWork* pw) {
    if (IsZero(pw->wallNormal)) return 0;
    return Classify(AngleSize(HorizontalAngle(pw->wallNormal), data1->ang[1]), 7169);
}

// The direction from the wall toward the player: from the contact object, else the side
// contact of the collision record (with its side flag), else, unless sideOnly, its push vector
// when a test wrote one at the last step (an older one is stale).
static bool WallDirection(const TaskData1* data1, const PlayerWork* pw, bool sideOnly, KZS_VECTOR* n) {
    if (PlayerContactVector(pw, data1, n)) return true;
    const ColliInfo* c = data1->colli;
    const u16 fresh = sideOnly ? (u16)COLLI_SIDE : (u16)(COLLI_SIDE | COLLI_PUSH_DIR);
    // contactDir keeps its last value, so it counts only while one of the accepted flags is set.
    if (!c || !(c->flags & fresh) || IsZero(c->contactDir)) return false;
    *n = c->contactDir;
    return true;
}

s32 PlayerWallHeading(const TaskData1* data1, const PlayerWork* pw, KZS_ANGLE* out) {
    KZS_VECTOR n;
    if (!WallDirection(data1, pw, true, &n)) return 0;
    *out = HorizontalAngle(n) & 0xFFFF;
    return 1;
}

s32 PlayerFacingVsWall(const TaskData1* data1, const PlayerWork* pw) {
    KZS_ANGLE a = 0;
    if (!PlayerWallHeading(data1, pw, &a)) return 0;
    return Classify(AngleSize(a, data1->ang[1]), 7169);
}

s32 PlayerStickVsWall(const TaskData1* data1, const PlayerWork* pw) {
    KZS_VECTOR n;
    KZS_ANGLE h = 0;
    if (!WallDirection(data1, pw, false, &n) || !PlayerGetStick(data1, pw, &h, nullptr)) return 0;
    return Classify(AngleSize(HorizontalAngle(n), h), 5121);
}

void PlayerTurnToAngle(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target) {
    const KZS_VECTOR w = WorldSpeed(data1, pw);
    const s32 d = AngleSize(target, data1->ang[1]);
    // The step eases off near the target: 2048 for differences above 8192, a quarter down to 4097,
    // then an eighth. A difference of 4096 moves 512, and one below 8 gives a step of 0.
    const s32 step = d >= 8193 ? 2048 : (d >= 4097 ? d >> 2 : d >> 3);
    data1->ang[1] = AngleApproach(data1->ang[1], target, step);
    KZS_VECTOR l = w;
    // l is the old world velocity seen from the turned body. Blending toward l keeps the old
    // course, while blending toward the unchanged spd swings the motion round with the body.
    VecWorldToLocal(&l, data1);
    f32 k;
    if (!(data1->status & (PLST_GROUND | PLST_GROUND2))) {
        // In the air only a tenth of the velocity follows the turn.
        k = 0.1f;
        pw->spd = {0.9f * l.x + k * pw->spd.x, 0.9f * l.y + k * pw->spd.y, 0.9f * l.z + k * pw->spd.z};
        return;
    }
    if (!PlayerStickInUse(data1, pw))
        k = 0.05f;
    else
        k = pw->slope > 0.4f ? 0.99f : 0.5f;
    // Poor grip lowers the share that follows the body, so the player slides on: 0.5 with grip 0.5
    // leaves 0.25.
    if (pw->grip < 1.0f) k *= pw->grip;
    pw->spd = {k * pw->spd.x + (1.0f - k) * l.x, k * pw->spd.y + (1.0f - k) * l.y,
               k * pw->spd.z + (1.0f - k) * l.z};
}

void PlayerTurnLimited(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target) {
    const KZS_VECTOR w = WorldSpeed(data1, pw);
    // Up to 45 degrees a call, with the world velocity kept whole: the body turns but the course
    // does not.
    data1->ang[1] = AngleApproach(data1->ang[1], target, 8192);
    KZS_VECTOR l = w;
    VecWorldToLocal(&l, data1);
    pw->spd = l;
}

static void TurnBy(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target, s32 step) {
    const KZS_VECTOR w = WorldSpeed(data1, pw);
    data1->ang[1] = AngleApproach(data1->ang[1], target, step);
    KZS_VECTOR l = w;
    VecWorldToLocal(&l, data1);
    // Here k is the share of the old course, the reverse of k in PlayerTurnToAngle: 0.01 here
    // matches 0.99 there. Grip and ground contact play no part.
    const f32 k = pw->slope > 0.4f ? 0.01f : 0.5f;
    pw->spd = {k * l.x + (1.0f - k) * pw->spd.x, k * l.y + (1.0f - k) * pw->spd.y,
               k * l.z + (1.0f - k) * pw->spd.z};
}

void PlayerTurnQuick(KZS_ANGLE target, TaskData1* data1, PlayerWork* pw) {
    s32 c = 256;
    if (pw->spd.x > pw->phys.dashSpeed) {
        // The step shrinks with the root of the excess speed: 4 above dashSpeed gives 256 - 128 =
        // 128, and 16 above gives 0.
        c = 256 - (s32)(sqrtf((pw->spd.x - pw->phys.dashSpeed) * 0.0625f) * 256.0f);
        //! The step turns negative far above dashSpeed (it would turn away); it stops at 0.
        if (c < 0) c = 0;
    }
    TurnBy(data1, pw, target, c);
}

void PlayerTurnWalker(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target) {
    TurnBy(data1, pw, target, data1->kind == 3 ? 56 : 48);
}

void PlayerDownhillSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    if (pw->noCtrl > 0 || (pw->surfaceFlags & 0x100)) return;
    const KZS_VECTOR& g = GravityDir;
    KZS_VECTOR v = mv->velocity;
    const f32 len = kzvec::Len(v);
    // Moving faster than walkSpeed and within about 31 degrees of straight against gravity, the
    // player is running uphill and is not turned. The speed test comes first, so a standing player
    // does not reach the division.
    if (len > pw->phys.walkSpeed && kzvec::Dot(v, g) / len < -0.86f) return;
    KZS_VECTOR gl = g;
    VecWorldToLocal(&gl, data1);
    const f32 low = StageNumber == 34 ? -0.9f : -0.87f;
    // With gravity in body axes, y is -1 when the body stands upright and nears 0 as the floor
    // steepens. Steering starts at a tilt of about 30 degrees (26 on stage 34) and stops once the
    // floor is vertical or overhangs.
    if (gl.y < 0.0f && gl.y > low) {
        // The absolute value keeps the wanted turn within a quarter turn of the facing, so a
        // player facing uphill is not swung right round.
        const KZS_ANGLE want = data1->ang[1] + AngleOf(atan2f(gl.z, fabsf(gl.x)));
        const f32 k = (data1->status & PLST_FREE) ? 3072.0f : 1536.0f;
        // The target moves faster the more the slope lies across the body: a sideways part of 0.5
        // gives 768 units a call, or 1536 with PLST_FREE.
        mv->target[1] = AngleApproach(mv->target[1], want, (s32)(fabsf(gl.z) * k));
    } else {
        mv->target[1] = data1->ang[1];
    }
    PlayerTurnToAngle(data1, pw, mv->target[1]);
}

void PlayerSlopeRunSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    if (pw->noCtrl > 0) return;
    const KZS_VECTOR& g = GravityDir;
    KZS_VECTOR v = mv->velocity;
    const f32 len = kzvec::Len(v);
    if (len <= pw->phys.walkSpeed || kzvec::Dot(v, g) / len < -0.86f) return;
    KZS_VECTOR gl = g;
    VecWorldToLocal(&gl, data1);
    // Unlike in PlayerDownhillSteer there is no upper bound, so walls and overhangs steer as well.
    if (gl.y > -0.87f) {
        const KZS_ANGLE want = data1->ang[1] + AngleOf(atan2f(gl.z, fabsf(gl.x)));
        const f32 k = (data1->status & PLST_FREE) ? 4096.0f * pw->spd.x / pw->phys.walkSpeed : 2048.0f;
        mv->target[1] = AngleApproach(mv->target[1], want, (s32)(fabsf(gl.z) * k));
    } else {
        mv->target[1] = data1->ang[1];
    }
    PlayerTurnLimited(data1, pw, mv->target[1]);
}

void PlayerPathSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    const bool input = PlayerGetStick(data1, pw, nullptr, nullptr) != 0;
    const f32 least = 1.2f * pw->phys.dashSpeed;
    // Letting go clears the path status, but the rest of this call still moves pathDist and turns
    // the body.
    if (!input)
        data1->status &= (u16)~PLST_PATH;
    else if (pw->spd.x < least)
        pw->spd.x = least;
    const PathData* path = static_cast<const PathData*>(pw->path);
    PathPos pp{};
    pp.dist = pw->pathDist;
    if (!path || !PathEval(path, &pp)) return;
    KZS_VECTOR fwd = {1.0f, 0.0f, 0.0f};
    VecLocalToWorld(&fwd, data1);
    KZS_VECTOR t = pp.dir;
    // The facing decides the way along the path. Against the tangent, the distance runs down and
    // the tangent is reversed, so that the aim point stays ahead.
    if (kzvec::Dot(fwd, t) < 0.0f) {
        pw->pathDist -= pw->spd.x;
        t = {-t.x, -t.y, -t.z};
    } else {
        pw->pathDist += pw->spd.x;
    }
    // The second evaluation gives the position at the new distance, while t keeps the tangent of
    // the old one.
    pp.dist = pw->pathDist;
    if (!PathEval(path, &pp)) return;
    // The point 9 ahead along the tangent, seen from the player in the floor's plane.
    const KZS_VECTOR& up = pw->up;
    KZS_VECTOR to = {pp.pos.x + 9.0f * t.x - data1->pos.x, pp.pos.y + 9.0f * t.y - data1->pos.y,
                     pp.pos.z + 9.0f * t.z - data1->pos.z};
    const f32 d = kzvec::Dot(to, up);
    to = kzvec::Sub(to, kzvec::Scale(up, d));
    const f32 l = kzvec::Len(to);
    // A point straight above or below the player leaves no direction to turn to, so the heading
    // stays.
    if (l <= 0.0f) return;
    to = {to.x / l, to.y / l, to.z / l};
    // Its heading: the turn from the zero-heading forward axis (angles x and z only).
    KZS_VECTOR zero = {1.0f, 0.0f, 0.0f};
    VecLocalToWorldAngles(&zero, data1->ang[0], 0, data1->ang[2]);
    PlayerWork64* mv = PlayerMove(work64);
    mv->target[1] = VecAngleBetween(&up, &zero, &to) & 0xFFFF;
    PlayerTurnToAngle(data1, pw, mv->target[1]);
}

void PlayerGroundSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    if (data1->status & PLST_NO_INPUT) return;
    if (data1->status & PLST_PATH) {
        PlayerPathSteer(data1, work64, pw);
        return;
    }
    PlayerWork64* mv = PlayerMove(work64);
    KZS_ANGLE h = 0;
    if (!PlayerGetStick(data1, pw, &h, nullptr)) {
        // With the stick idle, only a player on the ground is drawn toward the slope. In the air
        // the target becomes the present heading, so the closing turn changes nothing.
        if (data1->status & (PLST_GROUND | PLST_GROUND2)) {
            PlayerDownhillSteer(data1, work64, pw);
            return;
        }
        mv->target[1] = data1->ang[1];
    } else if ((pw->surfaceFlags & 0x100000) && CameraStickHeading(data1, pw, &h)) {
        mv->target[1] = h;
        // This turn comes on top of PlayerTurnToAngle at the end, which starts from the heading
        // left here.
        PlayerTurnQuick(h, data1, pw);
    } else {
        // A failed CameraStickHeading leaves h alone, so it is still the heading PlayerGetStick
        // gave.
        mv->target[1] = h;
    }
    PlayerTurnToAngle(data1, pw, mv->target[1]);
}

// The stick's heading (the body's heading when the stick is idle) made the move's target heading;
// false, with nothing set, while input is shut off.
static bool StickTargetHeading(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, KZS_ANGLE* h) {
    if (data1->status & PLST_NO_INPUT) return false;
    *h = data1->ang[1];
    // An idle stick leaves h untouched, which is why the body's heading is stored first.
    PlayerGetStick(data1, pw, h, nullptr);
    PlayerMove(work64)->target[1] = *h;
    return true;
}

void PlayerStickTurn(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    KZS_ANGLE h;
    if (StickTargetHeading(data1, work64, pw, &h)) PlayerTurnQuick(h, data1, pw);
}

void PlayerStickTurnFlat(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    KZS_ANGLE h;
    if (StickTargetHeading(data1, work64, pw, &h)) PlayerTurnWalker(data1, pw, h);
}

// The up axis turned by Rz(angle z) Rx(angle x) is (-sin z cos x, cos z cos x, sin x): the x angle
// comes from the vector's z and the z angle from its x and y.
void VecToAnglesXZ(KZS_ANGLE* angle, KZS_ANGLE* angle2, f32 x, f32 y, f32 z) {
    // Near the poles x and y are too small for atan2f to give a meaningful z angle, so it is fixed
    // at 0 there. Elsewhere, (-0.707, 0.707, 0) gives x angle 0 and z angle 0x2000.
    const bool tiny = fabsf(x) < 1e-6f && fabsf(y) < 1e-6f;
    if (z > 0.99996f || (tiny && z > 0.0f)) {
        *angle = 0x4000;
        *angle2 = 0;
    } else if (z < -0.99996f || (tiny && z < 0.0f)) {
        *angle = 0xC000;
        *angle2 = 0;
    } else {
        *angle = AngleOf(asinf(z));
        *angle2 = -AngleOf(atan2f(x, y));
    }
}

f32 PlayerSlopeTurn(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    PlayerWork64* mv = PlayerMove(work64);
    if (pw->noCtrl > 0 || (pw->surfaceFlags & 0x100)) return 0.0f;
    const KZS_VECTOR& g = GravityDir;
    const KZS_VECTOR v = mv->velocity;
    const f32 len = kzvec::Len(v);
    if (len > pw->phys.walkSpeed && kzvec::Dot(v, g) / len < -0.86f) return 0.0f;
    KZS_VECTOR gl = g;
    VecWorldToLocal(&gl, data1);
    f32 c = 0.0f;
    if (gl.y < 0.0f && gl.y > -0.87f) {
        KZS_ANGLE a = AngleOf(atan2f(gl.z, gl.x));
        c = kzCos(a);
        // With the fall line behind, the body turns its back to it by the shorter way: 0x7000
        // becomes -0x1000. The returned cosine stays negative, which tells the caller that the
        // player faces uphill.
        if (c < 0.0f) a -= 0x8000;
        const f32 k = (data1->status & PLST_FREE) ? 3072.0f : 1536.0f;
        mv->target[1] = AngleApproach(mv->target[1], data1->ang[1] + a, (s32)(fabsf(gl.z) * k));
    } else {
        mv->target[1] = data1->ang[1];
    }
    PlayerTurnToAngle(data1, pw, mv->target[1]);
    return c;
}

void PlayerSteerToTarget(PlayerWork* pw, TaskData1* data1, TaskWork64* work64, s32 flags) {
    // Every player but the first uses the second list. An entry without data1 ends a list.
    const s32 list = pw->pl == 0 ? 0 : 1;
    const ColliNearEntry* best = nullptr;
    for (const ColliNearEntry* e = NearTargets[list]; e->data1; ++e) {
        const ColliInfo* c = e->data1->colli;
        if (!c || (c->kind != 2 && c->kind != 3) || e->data1->kind == 10) continue;
        // The strict comparison keeps the earlier entry when two are equally near.
        if (!best || e->distSq < best->distSq) best = e;
    }
    PlayerWork64* mv = PlayerMove(work64);
    KZS_ANGLE stick = data1->ang[1];
    const bool input = PlayerGetStick(data1, pw, &stick, nullptr) != 0;
    if (!best) {
        // A list that has entries but no suitable one stops here, so not even the stick turns the
        // player.
        if (NearTargets[list][0].data1) return;
        if (input) mv->target[1] = stick;
        if (StageNumber == 90 && (flags & 0x4))
            PlayerStickTurn(data1, work64, pw);
        else if (input)
            PlayerTurnQuick(stick, data1, pw);
        return;
    }
    const ColliInfo* c = best->data1->colli;
    // A target whose owner keeps no 64-byte motion record is not turned to: the stick steers.
    //! Flags 0x2 would also let the stick steer for some targets with a record, by a value of the
    //! record that is not known here; every target with a record is turned to.
    if (!c->owner || !c->owner->work64) {
        if (input) {
            mv->target[1] = stick;
            PlayerTurnQuick(stick, data1, pw);
        }
        return;
    }
    // The first shape's centre is added without the target's rotation, so the aim point does not
    // follow an off-centre shape as the target turns.
    KZS_VECTOR at = best->data1->pos;
    if (c->shapes && c->shapeCount > 0) {
        at.x += c->shapes[0].centre.x;
        at.y += c->shapes[0].centre.y;
        at.z += c->shapes[0].centre.z;
    }
    KZS_ANGLE h = AngleOf(atan2f(at.z - data1->pos.z, at.x - data1->pos.x));
    if (GravityDir.y > 0.1f) h = 0x8000 - h;
    // 0x2c00 is about 62 degrees. A target outside it changes neither the heading nor the move's
    // target.
    if ((flags & 0x8) && AngleSize(h, data1->ang[1]) > 0x2c00) return;
    mv->target[1] = h;
    // No difference exceeds half a turn, so 0x8000 reaches the target in one call. The other steps
    // are 22.5 and about 5.6 degrees. Since spd is in body axes and is not converted, the velocity
    // swings round with the body.
    const s32 step = (flags & 0x10) ? 0x8000 : ((flags & 0x1) ? 4096 : 1024);
    data1->ang[1] = AngleApproach(data1->ang[1], h, step);
    pw->touched = c->owner;
}

void PlayerFaceContact(TaskData1* data1, TaskWork64* work64, PlayerWork* pw) {
    Task* task = pw->pl >= 0 && pw->pl < PLAYER_MAX ? PlayerTaskTbl[pw->pl] : nullptr;
    ColliHit* hit = task ? ColliHitByTag(task, 1) : nullptr;
    const Task* other = hit ? hit->other : nullptr;
    const ColliInfo* oc = other && other->data1 ? other->data1->colli : nullptr;
    // The shape index comes from the hit, so it is checked against the other object's count before
    // use. Without a usable shape the stick steers.
    if (!oc || !oc->shapes || hit->otherShape >= oc->shapeCount) {
        KZS_ANGLE stick = data1->ang[1];
        if (PlayerGetStick(data1, pw, &stick, nullptr)) PlayerTurnQuick(stick, data1, pw);
        return;
    }
    const KZS_VECTOR& c = oc->shapes[hit->otherShape].centre;
    const KZS_VECTOR at = {other->data1->pos.x + c.x, 0.0f, other->data1->pos.z + c.z};
    const KZS_ANGLE h = AngleOf(atan2f(at.z - data1->pos.z, at.x - data1->pos.x));
    PlayerMove(work64)->target[1] = h;
    data1->ang[1] = AngleApproach(data1->ang[1], h, 4096);
    pw->touched = const_cast<Task*>(other);
}

void PlayerAirUpright(TaskData1* data1, PlayerWork* pw) {
    if (data1->status & (PLST_GROUND | PLST_GROUND2)) return;
    const KZS_VECTOR& v = pw->spd;
    const f32 dash = pw->phys.dashSpeed;
    // Above dashSpeed the body keeps its tilt unless upgrade bit 0x8000 is set. Squares are
    // compared to save the root.
    if (!(pw->upgrades & 0x8000) && kzvec::Dot(v, v) > dash * dash) return;
    const KZS_VECTOR w = WorldSpeed(data1, pw);
    // The offset to the body's centre is taken before and after the turn, and the position moves
    // by the difference, so the centre stays still. At height 10, going from upside down to
    // upright would take the offset from -5 to 5 and lower the position by 10. One call turns each
    // angle by at most 2048.
    KZS_VECTOR c0 = {0.0f, pw->phys.height * 0.5f, 0.0f};
    VecLocalToWorld(&c0, data1);
    data1->ang[0] = AngleApproach(data1->ang[0], GravityAngX, 2048);
    data1->ang[2] = AngleApproach(data1->ang[2], GravityAngZ, 2048);
    KZS_VECTOR c1 = {0.0f, pw->phys.height * 0.5f, 0.0f};
    VecLocalToWorld(&c1, data1);
    data1->pos.x += c0.x - c1.x;
    data1->pos.y += c0.y - c1.y;
    data1->pos.z += c0.z - c1.z;
    // The velocity saved before the turn goes back into the new body axes whole, so the flight
    // path does not bend.
    KZS_VECTOR l = w;
    VecWorldToLocal(&l, data1);
    pw->spd = l;
}
