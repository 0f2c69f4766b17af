// Hero-type module: riding rails. Standing on a rail the body grinds along the path, balancing
// with the stick and crouching with the action button (faster, steadier), and leaves it by a
// jump, a side jump, a trick jump off a trick object, losing its balance too long, or the end of
// the path. Hanging under a rail it slides along the path until it lets go. The landing of the
// trick and ramp jumps awards the technique score of the jump's rank.
#include <cmath>

#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj.h"
#include "src/adx.h"
#include "src/c_colli.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/figure_common.h"
#include "src/figure/figure_rules.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/figure/tarvo/tarvo_local.h"
#include "src/land.h"
#include "src/path.h"
#include "src/player_action.h"
#include "src/player_local.h"
#include "src/player_move.h"
#include "src/player_motion.h"
#include "src/player_file.h"
#include "src/player_steer.h"
#include "src/player_vec.h"
#include "src/random.h"
#include "src/score.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

constexpr f32 kCrouchLimit = 15.64f; // grinding speed limit crouched (and hanging)
constexpr f32 kStandLimit = 6.44f;   // grinding speed limit standing

// Camera motions of the two best rail tricks: a sweep from behind the player to its side while
// it flies off the rail (36 frames for rank 0, 28 for rank 1, 30 for MetalTarvo's rank 1).
const KZS_KEY_VECTOR kTrickCamPos[3] = {
    {0, -30.0f, 12.0f, 0.0f}, {17, -20.0f, 20.0f, 25.0f}, {35, 0.0f, 16.0f, 40.0f}};
const KZS_KEY_VECTOR kTrickCamTarget[2] = {{0, 0.0f, 6.0f, 0.0f}, {35, 0.0f, 6.0f, 0.0f}};
struct CameraNode {
    const void* keys[2];
    u32 counts[2];
};
const CameraNode kTrickCamNode = {{kTrickCamPos, kTrickCamTarget}, {3, 2}};
KZS_MOTION kTrickCamera[3] = {{const_cast<CameraNode*>(&kTrickCamNode), 36, 0x41, 2},
                              {const_cast<CameraNode*>(&kTrickCamNode), 28, 0x41, 2},
                              {const_cast<CameraNode*>(&kTrickCamNode), 30, 0x41, 2}};

using figrule::InputOn;
using figrule::OnGround;
using tarvo::Act;

const PathData* PathOf(const PlayerWork* pw) {
    return static_cast<const PathData*>(pw->path);
}

// The object the player's collision touched this frame, or null.
Task* Touched(const TaskData1* d) {
    const ColliInfo* ci = d->colli;
    return ci && ci->lastOther ? ci->lastOther->owner : nullptr;
}

// The rider's distance along the path becomes that of the path point nearest to it; the path
// evaluated there (false when it cannot be).
bool NearestOnPath(PlayerWork* pw, const TaskData1* d, const PathData* path, PathPos* at) {
    f32 along = 0.0f;
    PathNearest(path, &d->pos, nullptr, &along);
    pw->pathDist = along;
    at->dist = along;
    return PathEval(path, at) != 0;
}

// The heading of a path direction in the frame of the path point's x and z angles.
KZS_ANGLE PathHeading(KZS_VECTOR dir, KZS_ANGLE ax, KZS_ANGLE az) {
    VecWorldToLocalAngles(&dir, ax, 0, az);
    return kzAngleFromRadians(atan2f(dir.z, dir.x)) & 0xFFFF;
}

// Grind balance motions: negative balance 104, 108, 106, 110; positive 105, 109, 107, 111.
bool Balance(s32 m) {
    return m >= 104 && m <= 111;
}
bool Crouched(s32 m) {
    return m == 106 || m == 107 || m == 110 || m == 111;
}
s32 SignOf(s32 m) {
    return (m & 1) ? 1 : -1;
}
// The same posture with the other stance (standing 104/105, 108/109 and crouched 106/107,
// 110/111 pair up the same way).
s32 StanceSwap(s32 m, bool crouch) {
    if (!Balance(m)) return m;
    const bool c = Crouched(m);
    if (crouch && !c) return m + 2;
    if (!crouch && c) return m - 2;
    return m;
}

// Requests motion m starting at frame f of it.
void MotionAt(PlayerWork* pw, s32 m, f32 f) {
    TarvoMotion(pw, m);
    pw->motion.blendFrame = f;
}

s32 Frames(const PlayerWork* pw, s32 entry) {
    return PlayerMotionFrameCount(&pw->motion, entry);
}

// Balance animation: the frame follows the balance value c, the stance turning over at frame 0.
void BalanceFrame(PlayerWork* pw, f32 c) {
    PlayerMotionCtrl& m = pw->motion;
    const s32 cur = m.cur;
    if (!Balance(cur)) return;
    const f32 n = (f32)Frames(pw, cur);
    f32 target;
    if ((c < 0.0f && SignOf(cur) > 0) || (c > 0.0f && SignOf(cur) < 0)) {
        target = 0.0f;
        if (m.frame == 0.0f) {
            const s32 other = (cur & 1) ? cur - 1 : cur + 1;
            MotionAt(pw, other, 0.0f);
        }
    } else {
        target = (n - 1.0f) * fabsf(c);
    }
    const f32 step = fmaxf(0.2f, 0.2f * fabsf(m.frame - target));
    m.frame = FloatApproach(m.frame, target, step);
}

// Losing balance: the stance tilts over into 112 (left) or 113 (right); recovered while the
// sideways pull stays below 0.6.
void BalanceLoss(TarvoWork* tw, f32 az) {
    PlayerWork* pw = &tw->head;
    const s32 cur = pw->motion.cur;
    const f32 n = (f32)Frames(pw, cur);
    const f32 frame = pw->motion.frame;
    const f32 speed = fabsf(pw->spd.x);
    if (cur == 112 || cur == 113) {
        if (fabsf(az) < 0.6f) {
            tw->lockedFrames = 0;
            const bool crouch = TarvoActionHeld(pw);
            const s32 back = cur == 112 ? (crouch ? 106 : 104) : (crouch ? 107 : 105);
            MotionAt(pw, back, (f32)Frames(pw, back) * 0.5f);
            return;
        }
        tw->lockedFrames++;
        if (speed > pw->phys.walkSpeed)
            pw->accel.x = pw->spd.x > 0.0f ? pw->phys.slowDown : -pw->phys.slowDown;
        return;
    }
    s32 tilt = 0;
    if (Crouched(cur)) {
        if (n > 0.0f && frame >= 0.8f * n) tilt = (cur & 1) ? 113 : 112;
    } else if (Balance(cur)) {
        if (speed < 1.0f && n > 0.0f && frame >= 0.9f * n) tilt = (cur & 1) ? 113 : 112;
    }
    if (tilt) {
        TarvoMotion(pw, tilt);
        tw->lockedFrames++;
    } else {
        tw->lockedFrames = 0;
    }
}

// The grinding sound: a slide loop refreshed every frame, pitched by the speed, with a second
// layer above half pitch.
void GrindSound(const TaskData1* d, const PlayerWork* pw, bool crouch) {
    const f32 speed = fabsf(pw->spd.x);
    if (speed <= 0.2f) return;
    const s32 loop = StageNumber == 3 ? 7 : StageNumber == 4 ? 3 : 4123;
    const s32 layer = StageNumber == 3 ? 7 : StageNumber == 4 ? 3 : 4124;
    s32 v = crouch ? (s32)(speed * 5.0f) : (s32)(speed * 3.75f);
    if (v > 40) v = 40;
    void* owner = const_cast<TaskData1*>(d);
    SeKeepOwned((SeId)loop, owner, &d->pos, 1, (s8)(v + (crouch ? 80 : 70)), 2);
    s32 p = (s32)(speed * 512.0f);
    if (p > 2048) p = 2048;
    SeSetPitch(owner, (SeId)loop, (s16)p);
    if (p > 1024) SeKeep((SeId)layer, owner, 1, (s8)(crouch ? v + 10 : v), 10);
}

// The sideways pull of a bending rail: the turn between the segments around the player.
f32 CurvePull(const TaskData1* d, const PlayerWork* pw, const PathData* path) {
    s32 w = 0;
    PathFindSegment(path, pw->pathDist, &w);
    const f32 speed = fabsf(pw->spd.x);
    if (w < 1 || w >= path->count - 1 || speed < pw->phys.walkSpeed) return 0.0f;
    KZS_VECTOR a, b, c;
    if (!PathGetPoint(path, w - 1, &a) || !PathGetPoint(path, w, &b) || !PathGetPoint(path, w + 1, &c))
        return 0.0f;
    const KZS_VECTOR d1 = plv::Sub(b, a);
    if (plv::Len(d1) >= 100.0f) return 0.0f;
    KZS_VECTOR q = plv::Sub(d1, plv::Sub(c, b));
    if (plv::Zero(q)) return 0.0f;
    q = plv::Unit(q);
    VecWorldToLocal(&q, d);
    return powf(0.16f * speed, 0.25f) * q.z;
}

// The first frame of leaving a rail (or a trick ride): off the path into the fall.
void LeaveToFall(TaskData1* d, PlayerWork* pw) {
    Act(d, pw, PLACT_FALL, PLMOTION_FALL);
    d->status &= (u16)~PLST_PATH;
}

void RaiseToJog(PlayerWork* pw) {
    if (pw->spd.x < pw->phys.jogSpeed) pw->spd.x = pw->phys.jogSpeed;
}

// The jump off the side of a rail toward the stick.
s32 SideJump(TaskData1* d, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (!InputOn(d) || !TarvoJumpPressed(pw)) return 0;
    const s32 facing = PlayerFacingVsStick(d, pw);
    if (facing < 1 || facing > 3) return 0;
    KZS_ANGLE stick = 0;
    f32 mag = 0.0f;
    PlayerGetStick(d, pw, &stick, &mag);
    d->status &= (u16)~PLST_PATH;
    d->action = PLACT_FALL;
    TarvoJumpSound(d, pw);
    const s32 turn = (s32)(12288.0f - 800.0f * plv::Len(pw->spd));
    const s16 side = (s16)(stick - d->ang[1]);
    if (side > 0) d->ang[1] = (d->ang[1] + turn) & 0xFFFF;
    if (side < 0) d->ang[1] = (d->ang[1] - turn) & 0xFFFF;
    RaiseToJog(pw);
    pw->spd.y += 0.45f - 0.026f * plv::Len(pw->spd);
    if (pw->noCtrl < 12) pw->noCtrl = 12;
    TarvoMotion(pw, PLMOTION_FALL);
    return 1;
}

// The technique score of a trick jump's rank (one-player play only).
void TrickScore(u8 rank) {
    static const s32 kPoints[3] = {1000, 500, 200};
    if (rank < 3) TechniqueScoreShow(kPoints[rank]);
}

void EndTrickCamera(const PlayerWork* pw) {
    if (pw->pl >= 0 && pw->pl < CAMERA_SCREEN_MAX && CameraMotionWork[pw->pl]) CameraEndMotion(pw->pl);
}

} // namespace

void TarvoGrindStep(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    const PathData* path = PathOf(pw);
    if (!path) return;
    // Where on the path, and which way along it.
    PathPos at{};
    if (NearestOnPath(pw, d, path, &at)) {
        d->ang[0] = (KZS_ANGLE)(at.angX & 0xFFFF);
        d->ang[2] = (KZS_ANGLE)(at.angY & 0xFFFF);
        KZS_ANGLE h = PathHeading(at.dir, d->ang[0], d->ang[2]);
        if (AngleDistance(h, d->ang[1]) >= 0x4000) h = (h + 0x8000) & 0xFFFF; // riding backward
        d->ang[1] = h;
        PlayerMove(w)->target[1] = h;
    }
    const bool downhill = plv::Dot(GravityDir, plv::Unit(PlayerMove(w)->velocity)) >= 0.0f;
    // Crouched or standing: the motion keeps its frame, the limit and the gravity change.
    const bool crouch = TarvoActionHeld(pw);
    const s32 swapped = StanceSwap(pw->motion.request, crouch);
    if (swapped != pw->motion.request) MotionAt(pw, swapped, pw->motion.frame);
    const f32 limit = crouch ? kCrouchLimit : kStandLimit;
    const f32 g = pw->phys.gravity * (crouch ? (downhill ? 1.4f : 0.8f) : (downhill ? 0.6f : 1.0f));
    GrindSound(d, pw, crouch);
    // Acceleration: gravity and the push along the rail.
    KZS_VECTOR a = plv::Add(PlayerMove(w)->push, plv::Mul(GravityDir, g));
    VecWorldToLocal(&a, d);
    KZS_ANGLE stick = 0;
    f32 mag = 0.0f;
    PlayerGetStick(d, pw, &stick, &mag);
    if (tw->actTimer > 2) a.z += CurvePull(d, pw, path);
    if (fabsf(pw->spd.x) > limit) a.x += pw->spd.x * pw->phys.dragX;
    const f32 b = InputOn(d) ? sinf((f32)(s16)(stick - d->ang[1]) * (6.2831855f / 65536.0f)) * mag : 0.0f;
    a.z += 5.0f * b;
    if (downhill) a.x *= fmaxf(0.0f, 1.0f - fabsf(a.z));
    // The balance motions follow the sideways pull (or the stick at low speed).
    if (pw->motion.mode == 13) {
        const f32 c = fabsf(pw->spd.x) > pw->phys.walkSpeed ? fmaxf(-1.0f, fminf(1.0f, a.z)) : b;
        BalanceFrame(pw, c);
    }
    pw->accel = a;
    if (tw->actTimer < 0x7fff) tw->actTimer++;
    BalanceLoss(tw, a.z);
}

s32 TarvoRailTrickCheck(TarvoWork* tw, TaskData1* d) {
    PlayerWork* pw = &tw->head;
    Task* obj = Touched(d);
    if (!obj || !obj->data1 || obj->data1->kind != 20) return 0;
    if (fabsf(pw->spd.x) <= pw->phys.walkSpeed || !InputOn(d) || !TarvoJumpPressed(pw)) return 0;
    const TaskData1* od = obj->data1;
    d->action = 73;
    pw->spd.y = pw->phys.jumpSpeed;
    d->ang[0] = d->ang[2] = 0;
    const f32 sign = pw->spd.x < 0.0f ? -1.0f : 1.0f;
    const f32 speed = fabsf(pw->spd.x);
    u8 rank;
    s32 motion;
    if (speed >= 9.2f) {
        rank = 0, motion = 114;
        pw->spd.x = 11.96f * sign;
        pw->spd.y = 5.0f;
    } else if (speed >= 6.44f) {
        rank = 1, motion = 115;
        pw->spd.x = 9.2f * sign;
        pw->spd.y = 4.0f;
    } else if (speed >= 3.68f) {
        rank = 2, motion = 116;
        pw->spd.y = 3.0f;
    } else {
        rank = 3, motion = PLMOTION_FALL;
    }
    TarvoMotion(pw, motion);
    if (rank < 3 && pw->charId != METALTARVO_ID) {
        static const s32 kVoices[3][3] = {{1545, 1544, 2674}, {1543, 1542, 2674}, {1541, 1540, 2674}};
        const s32 who = pw->charId == TARVO_ID    ? 0
                        : pw->charId == DRAVIK_ID ? 1
                        : pw->charId == LIRRA_ID  ? 2
                                                  : -1;
        if (who >= 0) VoiceStart(2, kVoices[rank][who]);
    }
    if (SetObjectUserByte(obj)) rank = 255;
    tw->trickRank = rank;
    // The object's parameters add to the speed of the two best ranks.
    if (rank == 0 || rank == 1) {
        const f32 p = rank == 0 ? od->scale.z : od->scale.y;
        const s32 k = SetParamInt(fabsf((p - truncf(p)) * 100.0f));
        if (k >= 51)
            pw->spd.x += (f32)(k - 100) * 0.2f;
        else if (k >= 1)
            pw->spd.x += (f32)k * 0.2f;
    }
    if (od->byte3 == 0 && rank < 2 && pw->pl >= 0 && pw->pl < CAMERA_SCREEN_MAX) {
        CameraMotionRequest r = {};
        r.speed = 0.2f;
        r.yaw = 0x8000 - d->ang[1];
        r.motion = &kTrickCamera[rank == 0 ? 0 : pw->charId == METALTARVO_ID ? 2 : 1];
        r.offset = &d->pos;
        r.flags = CAMERA_MOTION_BLEND_OUT | CAMERA_MOTION_FOLLOW;
        CameraStartMotion(pw->pl, &r);
    }
    pw->motion.next = PLMOTION_FALL;
    d->status &= (u16) ~(PLST_PATH | 0x400 | PLST_FREE);
    pw->jumpHold = 0;
    TarvoJumpSound(d, pw);
    pw->noCtrl = od->timer;
    return 1;
}

KZS_ANGLE TarvoHangFrame(TaskData1* d, const PathPos* at) {
    // The body hangs upside down in the point's frame; the heading is measured in that frame, so
    // that the body faces along the rail.
    const KZS_VECTOR u = at->up;
    d->ang[0] = kzAngleFromRadians(asinf(fmaxf(-1.0f, fminf(1.0f, -u.z)))) & 0xFFFF;
    d->ang[2] = (KZS_ANGLE)(-kzAngleFromRadians(atan2f(-u.x, -u.y))) & 0xFFFF;
    return PathHeading(at->dir, d->ang[0], d->ang[2]);
}

void TarvoRailHangStep(TaskData1* d, TaskWork64* w, PlayerWork* pw) {
    const f32 speed = fabsf(pw->spd.x);
    if ((StageNumber == 22 || StageNumber == 34) && speed > 0.2f) {
        s32 v = (s32)(speed * 5.0f) + 80;
        s32 p = (s32)(speed * 512.0f);
        SeKeepOwned(2, d, &d->pos, 1, (s8)(v > 120 ? 120 : v), 2);
        SeSetPitch(d, 2, (s16)(p > 2048 ? 2048 : p));
    }
    const PathData* path = PathOf(pw);
    if (!path) return;
    PathPos at{};
    if (NearestOnPath(pw, d, path, &at)) {
        KZS_ANGLE h = TarvoHangFrame(d, &at);
        if (AngleDistance(h, d->ang[1]) > 0x3fff) h = (h + 0x8000) & 0xFFFF;
        d->ang[1] = h;
        PlayerMove(w)->target[1] = h;
    }
    KZS_VECTOR a = plv::Add(PlayerMove(w)->push, plv::Mul(GravityDir, pw->phys.gravity * 1.4f));
    VecWorldToLocal(&a, d);
    if (fabsf(pw->spd.x) > kCrouchLimit) a.x += pw->spd.x * pw->phys.dragX;
    pw->accel = a;
}

void TarvoGrindRule(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    if (!(d->status & PLST_PATH)) {
        LeaveToFall(d, pw);
        return;
    }
    if (TarvoRailTrickCheck(tw, d) || SideJump(d, tw)) return;
    if (TarvoJumpCheck(d, w, tw)) {
        d->status &= (u16)~PLST_PATH;
        return;
    }
    if (tw->lockedFrames > 120) {
        // Too long off balance: the player drops off the side it leans to.
        const s32 turn = pw->motion.cur == 112 ? -0x4000 : pw->motion.cur == 113 ? 0x4000 : 0;
        d->ang[1] = (d->ang[1] + turn) & 0xFFFF;
        PlayerMove(w)->target[1] = d->ang[1];
        RaiseToJog(pw);
        LeaveToFall(d, pw);
        return;
    }
    if (!TarvoActionHeld(pw)) figrule::Offer(pw, 71);
}

void TarvoRailHangRule(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) return;
    if (d->status & PLST_PATH) {
        if (!InputOn(d) || !TarvoJumpPressed(pw)) return;
        TarvoJumpSound(d, pw);
        RaiseToJog(pw);
        pw->spd.y = -1.5f;
    }
    LeaveToFall(d, pw);
    // Letting go: the body leaves the hanging pose, 10 along its own down axis (the world's up
    // while it hangs upside down).
    KZS_VECTOR drop = {0.0f, -10.0f, 0.0f};
    VecLocalToWorld(&drop, d);
    d->pos = plv::Add(d->pos, drop);
}

void TarvoTrickLandRule(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    if (TarvoRequestCheck(tw, d, w)) {
        EndTrickCamera(pw);
        return;
    }
    if (!OnGround(d)) return;
    TarvoLandSound(d, tw);
    if (PlayerInputReversed(d, pw) && pw->spd.x > 0.0f) {
        Act(d, pw, 12, 18);
        pw->motion.next = 0;
    } else if (PlayerCheckStop(d, pw)) {
        d->action = PLACT_STAND;
        pw->actCount = 0;
        const KZS_VECTOR& v = PlayerMove(w)->velocity;
        const f32 len = plv::Len(v);
        TarvoMotion(pw, len < 1.0f ? 1 : len < 2.5f ? 16 : 17);
        if (len >= 2.5f) tarvo::Vib(pw, 15, 6); // the speed-stop motion's rumble
    } else {
        d->action = PLACT_RUN;
        PlayerRunMotionSelect(d, pw);
    }
    EndTrickCamera(pw);
    TrickScore(tw->trickRank);
}

void TarvoGrindMove(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    TarvoGrindStep(d, w, tw);
    FigurePathMove(d, w, pw, PlayerPathMove);
    if (fabsf(pw->spd.x) < 3.68f) return;
    // Sparks off both feet.
    const KZS_VECTOR vel = plv::Mul(PlayerMove(w)->velocity, 0.9f);
    for (s32 foot = 2; foot <= 3; foot++)
        PowderSpawn(&vel, (s32)((f32)GameRandom() / 32768.0f * 3.0f), &pw->nodePos[foot], pw->pl);
    WaveSpawn(pw->pl);
}

void TarvoRailHangMove(TaskData1* d, TaskWork64* w, TarvoWork* tw) {
    PlayerWork* pw = &tw->head;
    TarvoRailHangStep(d, w, pw);
    FigurePathMove(d, w, pw, PlayerPathMoveC);
}
