// Path controllers: level-0 tasks that watch players 1 and 2 near their path and ask the player
// core to put them on it. Grab paths take a player pushing the stick near a point, feet and hang
// paths a player whose feet or hands come near the line (the two kinds swap when gravity is
// inverted), rails a player standing on a rail surface; each keeps a per-player riding bit and a
// timer that a released player must wait out.
#include <cmath>

#include "src/Kzutil/kzvec.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_loop.h"
#include "src/task.h"

namespace {

enum : s32 { GRAB_DELAY = 60, RIDE_DELAY = 12, RAIL_DELAY = 10 };

using kzvec::Add;
using kzvec::Len;
using kzvec::Sub;

TaskData1* Data(s32 i) {
    return PlayerData1Tbl[i];
}

// The player's path grace counter (0 without a record).
s16 Grace(s32 i) {
    const PlayerWork* pw = PlayerWorkTbl[i];
    return pw ? pw->graceCounter : 0;
}

// The height of the ground below the player (-1000000 without a record: none).
f32 GroundHeight(s32 i) {
    const PlayerWork* pw = PlayerWorkTbl[i];
    return pw ? pw->probe.floorHeight : -1000000.0f;
}

bool Blocked(const TaskData1* d) {
    return d->index == 36 || d->index == 37;
}

bool InBox(const PathCtrlWork* w, const KZS_VECTOR& p) {
    return p.x >= w->min.x && p.x <= w->max.x && p.y >= w->min.y && p.y <= w->max.y && p.z >= w->min.z &&
           p.z <= w->max.z;
}

void SetUp(PathCtrlWork* w, s16 delay, f32 margin) {
    w->timer[0] = w->timer[1] = delay;
    w->riding = 0;
    PathCtrlBounds(w);
    w->max = {w->max.x + margin, w->max.y + margin, w->max.z + margin};
    w->min = {w->min.x - margin, w->min.y - margin, w->min.z - margin};
}

// A riding player that has left the path (status 0x2000 clear) is released; true while it rides.
bool StillRiding(PathCtrlWork* w, s32 i, const TaskData1* d) {
    if (!(w->riding & (1 << i))) return false;
    if (!(d->status & 0x2000)) {
        w->timer[i] = 0;
        w->riding &= ~(1 << i);
    }
    return true;
}

// Counts the timer up to delay; true once it is there.
bool Waited(PathCtrlWork* w, s32 i, s16 delay) {
    if (w->timer[i] < delay) {
        w->timer[i]++;
        return false;
    }
    return true;
}

void Grab(Task* task, bool grab1) {
    PathCtrlWork* w = PathCtrlWorkOf(task);
    if (!w || !w->path) return;
    if (w->state == 0) {
        SetUp(w, GRAB_DELAY, 40.0f);
        w->state = 1;
        return;
    }
    for (s32 i = 0; i < 2; i++) {
        TaskData1* d = Data(i);
        if (!d || StillRiding(w, i, d)) continue;
        if (!Waited(w, i, GRAB_DELAY)) continue;
        if (grab1 && Blocked(d)) continue;
        const bool pushing = !(d->status & 0x4000) && PlayerStick[i].magnitude != 0.0f;
        if (!pushing && Grace(i) == 0) continue;
        if (!PathCtrlNearPoint(i, w, 40.0f)) continue;
        if (grab1)
            PlayerPathStart(i, w->path);
        else
            PlayerPathStartKeep(i, w->path);
        w->riding |= 1 << i;
    }
}

void InitRide(Task* task, f32 refY, u8 state) {
    PathCtrlWork* w = PathCtrlWorkOf(task);
    if (!w) return;
    SetUp(w, RIDE_DELAY, 50.0f);
    w->refDir = {0.0f, refY, 0.0f};
    w->state = state;
    task->exec = PathCtrlExecRide;
}

f32 FeetThreshold(s32 i) {
    if (Grace(i) != 0) return 6.5f;
    if (StageNumber == 30 || StageNumber == 40 || StageNumber == 65) return 8.0f;
    if (StageNumber == 6) return GroundHeight(i) <= -1000000.0f ? 8.0f : 4.0f;
    return 4.0f;
}

// The player's rail push along the path at its nearest point; false when the ride must end.
bool RailPush(PathCtrlWork* w, s32 i, TaskData1* d) {
    KZS_VECTOR q;
    f32 along = 0.0f;
    PathNearest(w->path, &d->pos, &q, &along);
    PathPos pp{};
    pp.dist = along;
    if (!(along > 0.0f && along < w->path->length) || !PathEval(w->path, &pp)) return false;
    const KZS_VECTOR dir = pp.dir;
    if (StageNumber == 34) {
        if (TaskWork64* m = PlayerWork64Tbl[i])
            PlayerMove(m)->push = {dir.x * 0.05f, dir.y * 0.05f, dir.z * 0.05f};
        return true;
    }
    PlayerWork* pw = PlayerWorkTbl[i];
    const KZS_VECTOR toQ = Sub(q, d->pos);
    const f32 l = Len(toQ);
    const KZS_VECTOR v = l > 1.0f ? KZS_VECTOR{toQ.x / l, toQ.y / l, toQ.z / l} : dir;
    const f32 spd = pw ? Len(pw->spd) : 0.0f;
    f32 f = 1.0f / sqrtf(spd / 2.0f + 0.01f);
    if (f > 4.0f) f = 4.0f;
    f *= 3.0f;
    const KZS_VECTOR push = {(dir.x + v.x) * f, (dir.y + v.y) * f, (dir.z + v.z) * f};
    if (StageNumber == 65) {
        PlayerSetVelocity(i, push.x, push.y, push.z);
        return true;
    }
    // A world push: it joins the frame's carried move (where collision pushes go too), which the
    // rider's collision step adds to its motion; its acceleration is rebuilt by its own exec.
    if (pw) pw->carriedMove = Add(pw->carriedMove, push);
    if (pw && pw->graceCounter < 2) pw->graceCounter = 2;
    return true;
}

void Release(PathCtrlWork* w, s32 i) {
    w->riding &= ~(1 << i);
    w->timer[i] = 0;
}

} // namespace

s32 PathCtrlNearPoint(s32 player, const PathCtrlWork* w, f32 radius) {
    if (!w || !w->path || player < 0 || player > 1 || !Data(player)) return 0;
    const KZS_VECTOR p = Data(player)->pos;
    if (!InBox(w, p)) return 0;
    for (s32 k = 0; k + 1 < w->path->count; k++) {
        KZS_VECTOR pt;
        if (PathGetPoint(w->path, k, &pt) && Len(Sub(pt, p)) <= radius) return 1;
    }
    return 0;
}

s32 PathCtrlNearPath(s32 player, const PathCtrlWork* w, f32 radius) {
    if (!w || !w->path || player < 0 || player > 1 || !Data(player)) return 0;
    const KZS_VECTOR p = Data(player)->pos;
    if (!InBox(w, p)) return 0;
    return PathNearest(w->path, &p, nullptr, nullptr) <= radius ? 1 : 0;
}

void PathCtrlExecGrab(Task* task) {
    Grab(task, false);
}

void PathCtrlExecGrab1(Task* task) {
    Grab(task, true);
}

void PathCtrlInitFeet(Task* task) {
    InitRide(task, 1.0f, 1);
}

void PathCtrlInitHang(Task* task) {
    InitRide(task, -1.0f, 2);
}

void PathCtrlExecRide(Task* task) {
    PathCtrlWork* w = PathCtrlWorkOf(task);
    if (!w || !w->path) return;
    const KZS_VECTOR& g = GravityDir;
    const f32 along = w->refDir.x * g.x + w->refDir.y * g.y + w->refDir.z * g.z;
    w->state = along > 0.1f ? 2 : 1;
    for (s32 i = 0; i < 2; i++) {
        TaskData1* d = Data(i);
        if (!d) continue;
        if (w->state == 2) {
            if (StillRiding(w, i, d) || !Waited(w, i, RIDE_DELAY) || Blocked(d) || !InBox(w, d->pos))
                continue;
            const KZS_VECTOR hands = {d->pos.x - 9.0f * g.x, d->pos.y - 9.0f * g.y, d->pos.z - 9.0f * g.z};
            f32 dist = 0.0f;
            if (PathNearest(w->path, &hands, nullptr, &dist) > 4.0f) continue;
            PlayerPathStartAt2(i, w->path, dist);
            w->riding |= 1 << i;
        } else {
            const PlayerWork* pw = PlayerWorkTbl[i];
            const bool rising = pw && pw->spd.y > 0.0f;
            if (!(Grace(i) > 0 || !rising)) continue;
            if (StillRiding(w, i, d) || !Waited(w, i, RIDE_DELAY) || Blocked(d) || !InBox(w, d->pos))
                continue;
            f32 dist = 0.0f;
            if (PathNearest(w->path, &d->pos, nullptr, &dist) > FeetThreshold(i)) continue;
            if (!(dist < w->path->length)) dist = w->path->length - 0.01f;
            PlayerPathStartAt(i, w->path, dist);
            w->riding |= 1 << i;
        }
    }
}

void PathCtrlExecRail(Task* task) {
    PathCtrlWork* w = PathCtrlWorkOf(task);
    if (!w || !w->path) return;
    if (w->state == 0) {
        SetUp(w, RAIL_DELAY, 100.0f);
        w->state = 1;
        return;
    }
    for (s32 i = 0; i < 2; i++) {
        TaskData1* d = Data(i);
        if (!d) continue;
        PlayerWork* pw = PlayerWorkTbl[i];
        if (w->riding & (1 << i)) {
            if (!(d->status & 0x2000) || !pw || pw->path != w->path) {
                Release(w, i);
                continue;
            }
            if ((pw->surfaceFlags & 0x2002) && (PlayersOnPath(w->path) & (1 << i)) && !RailPush(w, i, d)) {
                Release(w, i);
                d->status &= ~0x2000;
            }
            continue;
        }
        if (!Waited(w, i, RAIL_DELAY) || Blocked(d) || TimeStopMask != 0 || !pw) continue;
        const PathData* ridden = static_cast<const PathData*>(pw->path);
        if ((d->status & 0x2000) && ridden && ridden->control == PathCtrlExecRail) continue;
        if (!(pw->surfaceFlags & 0x2002)) continue;
        if (!(pw->actCount > 4 || d->action != 6)) continue;
        if (!(pw->baseChar != 0 || (d->action != 69 && d->action != 70))) continue;
        if (!PathCtrlNearPath(i, w, 100.0f)) continue;
        d->status |= 0x1000;
        d->index = 35;
        pw->path = w->path;
        w->riding |= 1 << i;
    }
}
