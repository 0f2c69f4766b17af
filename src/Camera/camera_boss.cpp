// Boss and special camera modes: the boss opening (BOSSINIT), the camera that keeps the player
// and a boss point in view (BOSSPOINT), the camera outside a sliding axis (BOSSKLAMATH), the
// two-point camera (SS), the camera image written by objects (EASYSET), and GAKUGAKU, which the
// camera pushes for a frame to hold a settled camera where it stands.
#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Camera/camera_vec.h"
#include "src/Kzutil/kzmath.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/task.h"
#include "src/utility.h"

// Each push request claims a level above the screen's top, sets an adjust there and copies the
// caller's request into the slot's work bytes; the matching mode routine reads it back each time
// it runs and writes CameraWork. The copies hold pointers to the framed points, so those points
// must stay valid as long as the mode is on the stack. BOSSPOINT also records its work per screen,
// which lets its goals be changed while it runs. EASYSET takes a ready record from an array, and
// the GAKUGAKU test judges the camera by a ring of its own stored positions.
CameraBossPointWorkRec* CameraBossPointWork[CAMERA_SCREEN_MAX];
// EASYSET copies the whole record, so a writer must fill resolve, colli and look as well as the
// view itself.
CameraWorkRec CameraEasySet[CAMERA_SCREEN_MAX];

namespace {

using namespace camvec;

bool ScreenOk(s32 s) {
    return s >= 0 && s < CAMERA_SCREEN_MAX;
}

// Resolve 0 takes position and target as given, so whatever CameraWork already holds is kept, with
// the collision and the look camera off.
void StayPut() {
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}

// (d, 0, 0) turned about Y by yaw.
KZS_VECTOR TurnedX(f32 d, s32 yaw) {
    KZS_VECTOR v = {d, 0.0f, 0.0f};
    const s32 ang[3] = {0, yaw, 0};
    CameraRotateVector(ang, &v);
    return v;
}

// A request onto an INIT top releases INIT first; then a mode above the top.
CameraSlot* PushAboveTop(s32 s, s32 mode, s32 limit) {
    if (!ScreenOk(s)) return nullptr;
    CameraScreen& cs = CameraScreens[s];
    if (cs.modes[cs.top].id == CAMERA_INIT) CameraReleaseLevel(s, cs.top);
    // The limit is exclusive: with 16 levels a top of 14 still gets level 15, and a top of 15 is
    // refused. The top is read again here because the release above may have changed it.
    if (cs.top + 1 >= limit) return nullptr;
    return CameraSetMode(s, cs.top + 1, mode);
}

// Laid over CameraSlot::work, so it must fit in CAMERA_SLOT_WORK_BYTES.
struct BossInitWork {
    f32 time;
    s32 state;
    s32 screen;
    CameraBossInitRequest request;
};

struct BossKlamathWork {
    CameraBossKlamathRequest request;
};

// GAKUGAKU's ring of recent stored positions per screen.
struct GakuRing {
    KZS_VECTOR pos[10];
    // Positions stored so far; count % 10 is the entry written next, which is also the oldest once
    // the ring is full.
    u32 count;
};
GakuRing GakuRings[CAMERA_SCREEN_MAX];

} // namespace

// ---- Requests ----

s32 CameraPushBossInit(s32 s, const CameraBossInitRequest* req) {
    if (!req) return 0;
    CameraSlot* slot = PushAboveTop(s, CAMERA_BOSSINIT, CAMERA_LEVELS);
    if (!slot) return 0;
    CameraSetAdjust(s, CameraScreens[s].top, CAMERA_ADJ_NONE);
    BossInitWork* w = reinterpret_cast<BossInitWork*>(slot->work);
    w->time = 0.0f;
    w->state = 0;
    w->screen = s;
    w->request = *req;
    return 1;
}

s32 CameraPushBossPoint(s32 s, const CameraBossPointRequest* req) {
    if (!req) return 0;
    CameraSlot* slot = PushAboveTop(s, CAMERA_BOSSPOINT, CAMERA_LEVELS);
    if (!slot) return 0;
    CameraSetAdjust(s, CameraScreens[s].top, req->adjust);
    CameraBossPointWorkRec* w = reinterpret_cast<CameraBossPointWorkRec*>(slot->work);
    w->request = *req;
    w->hold = 0;
    w->screen = CameraCurScreen;
    if (req->point) w->pointCopy = *req->point;
    CameraBossPointWork[s] = w;
    // The goals start equal to the current values, so nothing eases until CameraBossPointParams
    // changes them. An aimCount of 30 starts the mode fully aimed at the boss side.
    w->request.heightGoal = req->height;
    w->request.distanceGoal = req->distance;
    w->request.aimGoal = req->aim;
    w->request.aimCount = 30;
    return 1;
}

CameraBossPointWorkRec* CameraBossPointLive(s32 s) {
    if (!ScreenOk(s) || !CameraBossPointWork[s]) return nullptr;
    // Only while the recorded work still belongs to a BOSSPOINT of that screen: a popped one's
    // slot may hold another mode's work by now.
    const CameraScreen& cs = CameraScreens[s];
    // A matching level above the top does not count, so the caller gets null once the mode has
    // been popped.
    for (s32 l = 0; l <= cs.top && l < CAMERA_LEVELS; l++)
        if (cs.modes[l].id == CAMERA_BOSSPOINT &&
            reinterpret_cast<const void*>(cs.modes[l].work) == CameraBossPointWork[s])
            return CameraBossPointWork[s];
    return nullptr;
}

// Only the goals change; the mode then closes a tenth of the gap each frame. A distance of 50 with
// a goal of 100 goes to 55, then 59.5.
void CameraBossPointParams(s32 s, f32 heightGoal, f32 distanceGoal, f32 aimGoal) {
    CameraBossPointWorkRec* w = CameraBossPointLive(s);
    if (!w) return;
    w->request.heightGoal = heightGoal;
    w->request.distanceGoal = distanceGoal;
    w->request.aimGoal = aimGoal;
}

s32 CameraPushBossKlamath(s32 s, const CameraBossKlamathRequest* req) {
    if (!req) return 0;
    CameraSlot* slot = PushAboveTop(s, CAMERA_BOSSKLAMATH, CAMERA_LEVELS);
    if (!slot) return 0;
    CameraSetAdjust(s, CameraScreens[s].top, req->adjust);
    reinterpret_cast<BossKlamathWork*>(slot->work)->request = *req;
    return 1;
}

// Works on screen 0 only and, unlike the other requests, leaves an INIT top in place and goes
// above it.
s32 CameraPushSS(const CameraSSRequest* req) {
    if (!req) return 0;
    CameraScreen& cs = CameraScreens[0];
    if (cs.top + 1 >= CAMERA_LEVELS) return 0;
    CameraSlot* slot = CameraSetMode(0, cs.top + 1, CAMERA_SS);
    if (!slot) return 0;
    CameraSetAdjust(0, cs.top, req->adjust);
    std::memcpy(slot->work, req, sizeof(*req));
    return 1;
}

// ---- Modes ----

void CameraModeBossInit(CameraScreen*, CameraSlot* slot) {
    BossInitWork* w = reinterpret_cast<BossInitWork*>(slot->work);
    const CameraBossInitRequest& r = w->request;
    CameraWork.ang[2] = 0;
    StayPut();
    // Without a centre the clock does not advance, so the mode neither moves nor ends by itself.
    if (!r.centre) return;
    if (w->state == 0) w->state = 1;
    // The clock advances by the request's speed, and the state follows from it: up to 60 the
    // camera closes in, up to 240 it sweeps, up to 360 it holds, then the mode ends. At speed 2
    // this takes half as many frames as at speed 1.
    w->time += r.speed;
    if (w->time > 360.0f)
        w->state = 4;
    else if (w->time > 240.0f)
        w->state = 3;
    else if (w->time > 60.0f)
        w->state = 2;
    KZS_VECTOR offset;
    // With distances 100 to 40, time 30 gives 40 + 0.5 * 60 = 70. At time 60 it reaches
    // endDistance, where the sweep takes over without a jump.
    if (w->state == 1)
        offset = TurnedX(r.endDistance + (1.0f - w->time / 60.0f) * (r.startDistance - r.endDistance), r.yaw);
    else if (w->state == 2)
        offset = TurnedX(r.endDistance, kzFloatToInt((f32)r.yaw + (f32)r.sweep * (w->time - 60.0f) / 180.0f));
    else
        offset = TurnedX(r.endDistance, r.yaw + r.sweep);
    CameraWork.pos = Add(*r.centre, offset);
    CameraWork.target = *r.centre;
    // Popped last, after the view is written, so the final frame still shows this mode's camera.
    if (w->state == 4) CameraPopTop(w->screen);
}

void CameraModeBossPoint(CameraScreen* screen, CameraSlot* slot) {
    CameraBossPointWorkRec* w = reinterpret_cast<CameraBossPointWorkRec*>(slot->work);
    CameraBossPointRequest& r = w->request;
    const s32 s = w->screen;
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d || !r.point) {
        StayPut();
        return;
    }
    r.height += (r.heightGoal - r.height) * 0.1f;
    r.distance += (r.distanceGoal - r.distance) * 0.1f;
    r.aim += (r.aimGoal - r.aim) * 0.1f;
    const KZS_VECTOR player = d->pos, boss = *r.point;
    // The camera stands behind the player as seen from the boss: boss at x 0, player at x 30 and
    // distance 20 put it at x 50.
    KZS_VECTOR pos = Add(player, Scale(Unit(Sub(player, boss)), r.distance));
    if (!r.toPlayer) pos.y += r.height;
    w->camOffset = Sub(pos, player);
    // The count drops before use, so a hold of 60 starts with 59/60 of the stored position and
    // fades to none.
    w->hold--;
    if (w->hold < 0)
        w->hold = 0;
    else
        pos = Lerp(pos, screen->view.pos, (f32)w->hold / 60.0f);
    KZS_VECTOR target;
    // This close the direction to the boss swings wildly, so the last offset taken from farther
    // away is used.
    if (Len(Sub(boss, player)) < 10.0f) {
        target = Add(player, w->targetOffset);
    } else {
        // Here k is the share of the way from boss to player. With aim 0.5, aimCount 30 gives 0.5,
        // the midpoint; aimCount 0 gives 1, the player, raised by the full targetHeight.
        const f32 k = 1.0f - (f32)r.aimCount * r.aim / 30.0f;
        target = Add(boss, Scale(Sub(player, boss), k));
        target.y += (1.0f - (f32)r.aimCount / 30.0f) * r.targetHeight;
        w->targetOffset = Sub(boss, player);
    }
    // The count moves one step a frame, so turning the aim to the player or back takes 30 frames.
    if (r.toPlayer) {
        if (r.aimCount > 0) r.aimCount--;
    } else if (r.aimCount < 30) {
        r.aimCount++;
    }
    KZS_VECTOR ahead = {0.0f, 0.0f, -1.0f};
    const s32 ang[3] = {0, 0x4000 - d->ang[1], 0};
    CameraRotateVector(ang, &ahead);
    CameraColliRequest ray = {};
    // A vertical ray one unit ahead of the player finds the floor there; the camera is kept at
    // least a head height above it.
    ray.from = {player.x + ahead.x, player.y + 10.0f, player.z + ahead.z};
    ray.to = {player.x + ahead.x, player.y - 10.0f, player.z + ahead.z};
    ray.lastHit = -1;
    if (CameraRayHit(&ray)) {
        const f32 floorY = ray.result.y + CameraHeadHeight(s);
        if (pos.y < floorY) pos.y = floorY;
    }
    // The first frames take the target directly; later it closes a fifth of the gap per frame.
    if (slot->counter > 10) target = Lerp(screen->view.target, target, 0.2f);
    if (d->status & 3) w->pointCopy = boss;
    CameraWork.pos = pos;
    CameraWork.target = target;
    CameraWork.ang[2] = 0;
    CameraWork.resolve = 0;
    CameraWork.colli = r.colli;
    CameraWork.look = r.look;
}

void CameraModeBossKlamath(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    const CameraBossKlamathRequest& r = reinterpret_cast<BossKlamathWork*>(slot->work)->request;
    const TaskData1* d = CameraScreenPlayer(s);
    if (!d || !r.a || !r.b) {
        StayPut();
        return;
    }
    // Only x and z are mixed, so the heights of a and b have no effect: t 0 is a, t 1 is b.
    const f32 cx = r.t * r.b->x + (1.0f - r.t) * r.a->x, cz = r.t * r.b->z + (1.0f - r.t) * r.a->z;
    OutsideAxis(d->pos, cx, cz, r.distance, r.height, &CameraWork.pos, &CameraWork.target);
    CameraWork.ang[2] = 0;
    CameraWork.resolve = 0;
    CameraWork.colli = r.colli;
    CameraWork.look = r.look;
}

void CameraModeSS(CameraScreen* screen, CameraSlot* slot) {
    CameraSSRequest r;
    std::memcpy(&r, slot->work, sizeof(r));
    if (!r.a || !r.b) {
        StayPut();
        return;
    }
    const KZS_VECTOR target = Lerp(*r.a, *r.b, r.t);
    const f32 dist = Len(Sub(*r.a, *r.b));
    KZS_VECTOR v = Unit(Sub(screen->view.pos, screen->view.target));
    // The old viewing side is kept but its height is reset: a level direction (1, 0, 0) becomes
    // about (0.89, 0.45, 0).
    v.y = 0.5f;
    v = Unit(v);
    const KZS_VECTOR pos = Add(target, Scale(v, dist));
    // Only the position is eased; the target follows the two points at once.
    CameraWork.pos = Lerp(screen->view.pos, pos, 0.2f);
    CameraWork.target = target;
    CameraWork.ang[2] = 0;
    CameraWork.resolve = 0;
    CameraWork.colli = 1;
    CameraWork.look = 0;
}

void CameraModeEasySet(CameraScreen* screen, CameraSlot*) {
    const s32 s = CameraScreenIndex(screen);
    if (ScreenOk(s)) CameraWork = CameraEasySet[s];
}

// Tells whether the camera is jittering in place: 1 when the newest position lies inside the box
// of the other nine. Positions 1 to 9 followed by 10 are a steady drift and give 0; 10, 12, 11
// give 1. Each call may count down the hold or store a sample, so it is a step rather than a plain
// query.
s32 CameraGakuTest(s32 s) {
    if (!ScreenOk(s)) return 0;
    if (CameraMotionActive || GravityDir.y > -0.999f) return 0;
    // While the hold runs nothing is stored, so the ring keeps its older positions.
    if (CameraHold[s] > 0) {
        CameraHold[s]--;
        return 0;
    }
    const TaskData1* d = CameraScreenPlayer(s);
    if (d && d->action == 69) {
        CameraHold[s] = 180;
        return 0;
    }
    GakuRing& ring = GakuRings[s];
    const u32 at = ring.count % 10;
    const KZS_VECTOR p = CameraScreens[s].view.pos;
    ring.pos[at] = p;
    ring.count++;
    if (!CameraScreens[s].playerStill) return 0;
    KZS_VECTOR lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
    for (u32 i = 0; i < 10; i++) {
        // The newest sample is left out, since a box that included it would always contain it.
        if (i == at) continue;
        const KZS_VECTOR& q = ring.pos[i];
        lo = {fminf(lo.x, q.x), fminf(lo.y, q.y), fminf(lo.z, q.z)};
        hi = {fmaxf(hi.x, q.x), fmaxf(hi.y, q.y), fmaxf(hi.z, q.z)};
    }
    return (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) ? 1 : 0;
}

void CameraModeGakugaku(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    const TaskData1* d = CameraScreenPlayer(s);
    if (slot->counter == 0 && d) {
        CameraColliRequest req = {};
        req.from = {d->pos.x, d->pos.y + 10.0f, d->pos.z};
        req.to = screen->view.pos;
        // This corrects the stored view itself, not CameraWork, and only on the slot's first
        // frame.
        req.radius = 1.0f;
        req.ignoreFlags = 0;
        if (CameraColliSweepAll(&req)) {
            const KZS_VECTOR mv = Unit(req.move);
            const KZS_VECTOR n = Unit(req.hit[0].normal);
            if (VecAngleBetween(nullptr, &mv, &n) < 0x4000) screen->view.pos = req.result;
        }
    }
    const KZS_PAD* pad = s < PLAYER_MAX ? &PlayerPad[s] : nullptr;
    const bool trigger = pad && (pad->trigger1 > 30 || pad->trigger2 > 30);
    // The test comes first in the condition so that it runs every frame and keeps the ring
    // current, whatever the triggers do.
    if (!CameraGakuTest(s) || !trigger || CameraMotionActive) CameraReleaseLevel(s, screen->top);
}
