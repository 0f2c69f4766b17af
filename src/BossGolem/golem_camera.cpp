// The golem fights' camera director (see golem.h): a small state machine in GolemWork that
// feeds screen 0's EASYSET image or pushes BOSSINIT and BOSSPOINT cameras, and picks its next
// view from where player 1 is.
#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/BossGolem/golem.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/task.h"

namespace {
// Each step applies a pending camNext, with Enter doing the one-time set-up of the new view, and
// then PerFrame refreshes the current view and may pick another, which takes effect a step later.
// The ring, close, behind, floor and hanging views rewrite the EASYSET image every frame, while
// the intro, climb and flight views push a camera of their own. PerFrame has no case for
// CAM_INTRO, so that state holds until camNext is written from outside these functions. Angles
// count 65536 units to a turn.
enum : s32 {
    CAM_INTRO = 0,
    CAM_RING = 1,
    CAM_CLOSE = 2,
    CAM_CLIMB = 3,
    CAM_BEHIND = 4,
    CAM_FLIGHT = 5,
    CAM_FLOOR = 7,
    CAM_HANGING = 8,
};

const TaskData1* Player() {
    return PlayerData1Tbl[0];
}
bool Hanging() {
    const TaskData1* p = Player();
    return p && p->action == 51;
}
// Beyond 26624 units, about 146 degrees, to either side counts as behind. CAM_BEHIND gives way to
// the ring only below 24576, which is 135 degrees, so a player near the limit does not flip the
// view back and forth.
bool Behind(const GolemWork* w) {
    const s32 a = GolemPlayerAngle();
    return (a > 26624 || a < -26624) && w->quickMode == 0;
}

void EasySet(s32 pitch, s32 yaw, const KZS_VECTOR& target, f32 dist) {
    CameraWorkRec& e = CameraEasySet[0];
    e.resolve = 3;
    e.colli = 0;
    e.look = 0;
    e.ang[0] = pitch;
    e.ang[1] = yaw;
    e.ang[2] = 0;
    e.target = target;
    e.dist = dist;
}
void EasySetMode(s32 adjust) {
    CameraSetMode(0, 2, CAMERA_EASYSET);
    if (adjust >= 0) CameraSetAdjust(0, 2, adjust);
}
// A floor at 100 or lower leaves the old target standing. The height then closes a ninth of the
// gap per call: from 200 with a target of 290 it becomes (1600 + 290) / 9 = 210.
void HeightFollow(GolemWork* w) {
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (pw && pw->probe.floorHeight > 100.0f) w->camHeightTarget = pw->probe.floorHeight;
    w->camHeight = (w->camHeight * 8.0f + w->camHeightTarget) / 9.0f;
}
// Sets the offset 100 units out against the player's bearing, at the player's height in flight and
// at half of it while climbing. Without a player the last offset stays.
void ClimbOffset(GolemWork* w, bool flight) {
    const TaskData1* p = Player();
    if (!p) return;
    w->camYaw = GolemBearing(p->pos.x, p->pos.z);
    w->camOffset = {kzSin(w->camYaw) * -100.0f, flight ? p->pos.y : p->pos.y * 0.5f, kzCos(w->camYaw) * -100.0f};
}

void Enter(Task* golem, GolemWork* w) {
    const TaskData1* g = golem->data1;
    switch (w->camState) {
    case CAM_INTRO: {
        // The pad stays off until the ring, climb, flight or floor view is entered.
        PlayerPadOn[0] = 0;
        BossWork* boss = BossWorkOf(golem);
        if (!boss) break;
        boss->point = {g->pos.x, g->pos.y + 280.0f, g->pos.z};
        const CameraBossInitRequest r = {0.8f, w->yaw + 0x5800, &boss->point, 375.0f, 300.0f, 0x6800};
        CameraPushBossInit(0, &r);
        break;
    }
    case CAM_RING:
        PlayerPadOn[0] = 1;
        //! The intro's sweep gives way to the ring view once the intro ends early.
        if (CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_BOSSINIT) CameraReleaseLevel(0, CameraGetLevel(0));
        // The first ring view passes -1, which makes EasySetMode leave the adjust alone; later
        // entries pass 10.
        EasySetMode(w->camFlag ? 10 : -1);
        w->camFlag = 1;
        break;
    case CAM_CLOSE:
        EasySetMode(12);
        break;
    case CAM_CLIMB:
    case CAM_FLIGHT: {
        const bool flight = w->camState == CAM_FLIGHT;
        ClimbOffset(w, flight);
        CameraBossPointRequest r = {};
        // The request carries the address of camOffset, which lives in GolemWork and which
        // PerFrame goes on refreshing.
        r.point = &w->camOffset;
        r.distance = flight ? 50.0f : 120.0f;
        r.adjust = flight ? 11 : 12;
        r.aim = 1.0f;
        CameraPushBossPoint(0, &r);
        PlayerPadOn[0] = 1;
        break;
    }
    case CAM_BEHIND:
        EasySetMode(10);
        break;
    case CAM_FLOOR:
        PlayerPadOn[0] = 1;
        EasySetMode(10);
        break;
    case CAM_HANGING:
        EasySetMode(10);
        break;
    default:
        break;
    }
}

void PerFrame(Task* golem, GolemWork* w) {
    const TaskData1* p = Player();
    const TaskData1* g = golem->data1;
    if (!p) return;
    const bool near = GolemPlayerNear(), low = GolemPlayerLow();
    const s32 bear = GolemBearing(p->pos.x, p->pos.z);
    switch (w->camState) {
    case CAM_RING:
        HeightFollow(w);
        EasySet(0xFF00, bear, {g->pos.x, w->camHeight + 40.0f, g->pos.z}, 330.0f);
        if (!low || Hanging()) {
            if (!near && Behind(w))
                w->camNext = CAM_BEHIND;
            else if (near)
                w->camNext = CAM_CLIMB;
        }
        // This is the exact complement of the test above, so the two choices cannot overwrite each
        // other.
        if (low && !Hanging()) w->camNext = CAM_FLOOR;
        break;
    case CAM_CLOSE: {
        const KZS_VECTOR& c = w->crownPoint;
        // The target is one third crown and two thirds player: heights of 300 and 270 give (150 +
        // 270) / 1.5 = 280.
        const KZS_VECTOR t = {(c.x * 0.5f + p->pos.x) / 1.5f, (c.y * 0.5f + p->pos.y) / 1.5f,
                              (c.z * 0.5f + p->pos.z) / 1.5f};
        const f32 dx = p->pos.x - c.x, dy = p->pos.y - c.y, dz = p->pos.z - c.z;
        const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Within 35 of the crown the view keeps its angles; target and distance follow always.
        const CameraWorkRec& e = CameraEasySet[0];
        const s32 pitch = d > 35.0f ? 0xEC00 : e.ang[0];
        const s32 yaw = d > 35.0f ? GolemBearing(p->pos.x - t.x, p->pos.z - t.z) : e.ang[1];
        // The distance bottoms out at 75, reached when the player is 25 or less from the crown.
        EasySet(pitch, yaw, t, d + 50.0f > 75.0f ? d + 50.0f : 75.0f);
        if (w->launching)
            w->camNext = CAM_FLIGHT;
        else if (low)
            w->camNext = CAM_FLOOR;
        else if (!GolemPlayerInner())
            w->camNext = CAM_CLIMB;
        break;
    }
    case CAM_CLIMB:
    case CAM_FLIGHT:
        // Close to the vertical axis a small step swings the bearing widely, so within 35 of it
        // the last offset is kept.
        if (std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z) > 35.0f) ClimbOffset(w, w->camState == CAM_FLIGHT);
        if (low) {
            w->camNext = CAM_FLOOR;
        } else if (near) {
            if (w->camState == CAM_CLIMB && GolemPlayerInner() && w->quickMode == 0) w->camNext = CAM_CLOSE;
        } else if (!w->launching) {
            w->camNext = Behind(w) ? CAM_BEHIND : CAM_RING;
        }
        break;
    case CAM_BEHIND: {
        HeightFollow(w);
        EasySet(0xEC00, bear, {g->pos.x, w->camHeight - 70.0f, g->pos.z}, 350.0f);
        const s32 a = GolemPlayerAngle();
        if (low)
            w->camNext = CAM_FLOOR;
        else if (near)
            w->camNext = CAM_CLIMB;
        else if (a < 24576 && a > -24576)
            w->camNext = CAM_RING;
        break;
    }
    case CAM_FLOOR: {
        const f32 d = std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z);
        // The target's radius grows slowly with the player's: 125 at a distance of 50, 155 at 300.
        const f32 r = ((d - 50.0f) / 250.0f) * 30.0f + 125.0f;
        EasySet(0xF000, bear, {kzSin(bear) * r, p->pos.y - 30.0f, kzCos(bear) * r}, 225.0f);
        if (Hanging())
            w->camNext = CAM_HANGING;
        else if (!low)
            w->camNext = CAM_RING;
        break;
    }
    case CAM_HANGING:
        EasySet(0xFF00, bear, {g->pos.x, p->pos.y, g->pos.z}, 310.0f);
        // The ring view sorts out what comes next; a player who let go but is still low passes
        // through it to the floor view.
        if (!(Hanging() && low)) w->camNext = CAM_RING;
        break;
    default:
        break;
    }
}
} // namespace

void CameraInit(Task* golem) {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    w->camState = CAM_INTRO;
    w->camNext = -1;
    w->camPrev = 0;
    w->camFrames = 0;
    Enter(golem, w);
}

void CameraStep(Task* golem) {
    GolemWork* w = GolemWorkPtr;
    if (!w) return;
    if (w->camNext != -1) {
        w->camPrev = w->camState;
        w->camState = w->camNext;
        w->camNext = -1;
        w->camFrames = 0;
        // The old BOSSPOINT level has to go before Enter runs, because Enter may push a new one.
        // The level is read again after the release, since the top has changed by then.
        const s32 top = CameraGetLevel(0);
        if (CameraGetModeAt(0, top) == CAMERA_BOSSPOINT) {
            CameraReleaseLevel(0, top);
            CameraSetAdjust(0, CameraGetLevel(0), 10);
        }
        Enter(golem, w);
    }
    // Running after Enter in the same step, this fills the EASYSET image before a newly set mode
    // has gone a whole step with the old view's values.
    PerFrame(golem, w);
    w->camFrames++;
}
