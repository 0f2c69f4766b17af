// Placed and scripted camera modes: the fixed and pointing cameras of the camera-set records
// (FIX, POINT, KLAMATH, ASHLAND, LEAVE), the two-player framing cameras (PSTONE, PSTONE2), the
// camera network (SPACE), scripted camera motions (MOTION) and the free cameras (EDITOR,
// EDITOR2, SNAPSHOT). A mode set by a placement reads its record through its slot's link.
#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Camera/camera_modes.h"
#include "src/Camera/camera_vec.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzmotion.h"
#include "src/gamelog.h"
#include "src/keyframe.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/utility.h"

// Computes one camera image per call: a mode routine reads its slot's record or work, the players
// and the last view, and leaves position, target and roll in the shared CameraWork, with flags for
// how it is completed. State that must last between frames sits in slot->work, and a slot counter
// of 0 marks the frame that fills it. The network camera goes from a segment near the player to
// the node chain through it, then to a point on a spline, and passes the result to the fixed
// camera through its own record. A scripted motion is started on its own level, advanced by its
// mode routine and ended by CameraEndMotion, which must run last because it releases the slot
// being read.
CameraMotionWorkRec* CameraMotionWork[CAMERA_SCREEN_MAX];
CameraEditorRec CameraEditor;

namespace {

using namespace camvec;

f32 Dist(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return Len(Sub(a, b));
}

const CameraSetRecord* Record(const CameraSlot* slot) {
    return static_cast<const CameraSetRecord*>(slot->link);
}

// A mode without what it needs keeps the stored view: no collision, no look.
void StayPut() {
    // Resolve 0 goes with the modes here that supply both position and target; the two free
    // cameras steered by yaw, pitch and distance use 3 instead.
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}

// The screen, the slot's record and the screen's player of a mode that follows the player;
// without the record or the player the mode keeps the stored view and false is returned.
bool FollowSetup(CameraScreen* screen, const CameraSlot* slot, s32* s, const CameraSetRecord** r,
                 const TaskData1** d) {
    *s = CameraScreenIndex(screen);
    *r = Record(slot);
    *d = CameraScreenPlayer(*s);
    // On false one of the outputs may be null, so the caller has to return at once and leave
    // CameraWork as StayPut set it.
    if (*r && *d) return true;
    StayPut();
    return false;
}

void Flags(s32 resolve, s32 colli, s32 look) {
    CameraWork.resolve = resolve;
    CameraWork.colli = colli;
    CameraWork.look = look;
}

// FOLLOW's stick and distance steering of the stored yaw, pitch and distance.
void PadSteer(s32 s, f32 distStep, bool fastStep) {
    if (s < 0 || s >= PLAYER_MAX) return;
    const KZS_PAD& pad = PlayerPad[s];
    // The sticks steer only while this bit is held. CameraPadMove returns on the same bit, so in
    // the snapshot camera the pad either turns the view or moves the point, not both.
    if (!(pad.on & 0x8)) return;
    s32 x = pad.x1 * 256, y = pad.y1 * 256;
    // Dead zone: a stick value of 19 gives 4864 and is dropped, while 20 gives 5120 and turns the
    // yaw by 80 units, with 65536 units to a full turn.
    if (x > -5000 && x < 5000) x = 0;
    if (y > -5000 && y < 5000) y = 0;
    // The cast to s16 wraps the sum, so steering past half a turn carries on from the negative
    // side.
    CameraWork.ang[1] = (s16)(CameraWork.ang[1] + x / 64);
    CameraWork.ang[0] = (s16)(CameraWork.ang[0] + y / 64);
    const f32 step = (fastStep && (pad.on & 0x400)) ? 10.0f : distStep;
    if (pad.on & 0x20000) CameraWork.dist += step;
    if (pad.on & 0x10000) CameraWork.dist -= step;
}

// ---- Two-player framing ----

struct PstoneWork {
    // Rewritten by the view across the players and left alone by the side view, which therefore
    // goes on from the last such direction.
    KZS_VECTOR dir; // from the target toward the camera
    // Set on the first frame and then constant; it decides on which side of the players the camera
    // stays.
    KZS_VECTOR ref; // dir with y 0
    s32 hold;       // frames of the slow easing left
    s32 side;       // 1 in the side view
};

// The inputs need not have unit length. The result counts 65536 to a full turn, so 0x4000 is a
// right angle.
s32 AngleOf(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const KZS_VECTOR ua = Unit(a), ub = Unit(b);
    return VecAngleBetween(nullptr, &ua, &ub);
}

// ---- Camera network ----

struct SpaceWork {
    s32 state; // 0 start, 1 search, 2 on a segment
    // Valid in state 2. Node b was the active node nearest to the player when the segment was
    // taken, and a is one of its linked neighbours.
    s32 a, b;  // segment nodes
    // The player's position projected onto the segment, or node b's own point when the player
    // stands at a bend.
    KZS_VECTOR q;
};

// Two entries more than the nodes, because the chain repeats its first and last node. ChainEval
// sizes its key array by this, so a list must not be longer.
enum : s32 { SPACE_CHAIN_NODES = 30, SPACE_CHAIN_CAP = SPACE_CHAIN_NODES + 2 };

bool NodeOk(s32 i, s32 count) {
    return i >= 0 && i < count;
}

// Distance of the point from the segment b -> a when it lies within the segment and within the
// allowed distance; -1 otherwise.
f32 SpaceSegDist(const CameraLineRecord* nodes, s32 a, s32 b, const KZS_VECTOR& p, KZS_VECTOR* nearest) {
    const CameraLineRecord &na = nodes[a], &nb = nodes[b];
    const KZS_VECTOR seg = Sub(na.point, nb.point);
    const f32 len = Len(seg);
    // Two nodes at the same point give no direction, and the division below would fail.
    if (!(len > 0.0f)) return -1.0f;
    const KZS_VECTOR u = Scale(seg, 1.0f / len);
    // Length from b along the segment to the foot of the perpendicular from p; negative when p
    // lies behind b.
    const f32 t = Dot(Sub(p, nb.point), u);
    const KZS_VECTOR q = Add(nb.point, Scale(u, t));
    // Same as testing t against 0..len: with len 100 and t 120, 70 exceeds 50 and the point is
    // rejected.
    if (fabsf(t - len * 0.5f) > len * 0.5f) return -1.0f;
    const f32 d = Dist(p, q);
    // The allowed distance is a flat 50 unless both nodes have a capture of at least 50; then it
    // is blended along the segment.
    f32 allowed = 50.0f;
    if (na.capture >= 50.0f && nb.capture >= 50.0f) {
        const f32 ax = fabsf(seg.x), ay = fabsf(seg.y), az = fabsf(seg.z);
        f32 f;
        // The fraction is 0 at b and 1 at a. Dividing by the segment's largest component avoids a
        // division by a component that is zero or nearly so.
        if (ax >= ay && ax >= az)
            f = (q.x - nb.point.x) / seg.x;
        else if (ay >= az)
            f = (q.y - nb.point.y) / seg.y;
        else
            f = (q.z - nb.point.z) / seg.z;
        // With capture 60 at b, 100 at a and a fraction of 0.25, the limit is 70.
        allowed = nb.capture + (na.capture - nb.capture) * f;
    }
    if (d > allowed) return -1.0f;
    // Written on success only, so a caller must not use it after a return of -1.
    if (nearest) *nearest = q;
    return d;
}

// Carries the fraction of q between the node points over to the camera positions: q a quarter of
// the way from b to a gives a camera a quarter of the way from b's to a's. Nodes at one point give
// b's camera.
KZS_VECTOR CamOnSegment(const CameraLineRecord* nodes, s32 a, s32 b, const KZS_VECTOR& q) {
    const f32 l = Dist(nodes[a].point, nodes[b].point);
    const f32 f = l > 0.0f ? Dist(q, nodes[b].point) / l : 0.0f;
    return Lerp(nodes[b].camPos, nodes[a].camPos, f);
}

// The node chain's camera positions on the B-spline at u.
KZS_VECTOR ChainEval(const CameraLineRecord* nodes, const s16* list, s32 n, f32 u) {
    // The list must hold between 1 and SPACE_CHAIN_CAP entries, since the keys are copied here
    // unchecked and keys[0] is read below.
    KZS_VECTOR keys[SPACE_CHAIN_CAP];
    for (s32 i = 0; i < n; i++)
        keys[i] = nodes[list[i]].camPos;
    KZS_VECTOR out = keys[0];
    // Keeps the parameter within the list, whose entries are numbered 0 to n - 1.
    if (u < 0.0f) u = 0.0f;
    if (u > (f32)(n - 1)) u = (f32)(n - 1);
    KeyRecordSet set = {keys, n, "FFF", &out, SPLINE_BASIS_BSPLINE};
    KeyRecordInterpolate(&set, u);
    return out;
}

} // namespace

// ---- Fixed and pointing cameras ----

void CameraModeKeep(CameraScreen*, CameraSlot*) {}

// Also serves as the last step of CameraModeSpace, which writes its smoothed view into the record
// first. It clears collision and look, so a caller wanting them has to set them afterwards.
void CameraModeFix(CameraScreen*, CameraSlot* slot) {
    const CameraSetRecord* r = Record(slot);
    if (!r) {
        StayPut();
        return;
    }
    CameraWork.pos = r->camPos;
    CameraWork.target = r->point;
    CameraWork.ang[2] = r->roll;
    Flags(0, 0, 0);
}

void CameraModePoint(CameraScreen* screen, CameraSlot* slot) {
    s32 s;
    const CameraSetRecord* r;
    const TaskData1* d;
    if (!FollowSetup(screen, slot, &s, &r, &d)) return;
    CameraWork.target = {d->pos.x, d->pos.y + CameraHeadHeight(s) + r->height, d->pos.z};
    // The camera stands behind the player as seen from the record's point, so it looks past the
    // player toward that point. With the point at x 0, the player at x 100 on the same level and
    // dist 50, the camera is at x 150.
    CameraWork.pos = Add(CameraWork.target, Scale(Unit(Sub(d->pos, r->point)), r->dist));
    CameraWork.ang[2] = 0;
    Flags(0, 1, 1);
}

void CameraModeKlamath(CameraScreen* screen, CameraSlot* slot) {
    s32 s;
    const CameraSetRecord* r;
    const TaskData1* d;
    if (!FollowSetup(screen, slot, &s, &r, &d)) return;
    f32* height = reinterpret_cast<f32*>(slot->work);
    // Chosen once and kept in the slot: a record height of 0 means half the distance, so dist 80
    // gives 40. Later changes to the record's height have no effect while the mode runs, whereas
    // its distance is read each frame.
    if (slot->counter == 0) *height = r->height != 0.0f ? r->height : r->dist * 0.5f;
    OutsideAxis(d->pos, r->point.x, r->point.z, r->dist, *height, &CameraWork.pos, &CameraWork.target);
    CameraWork.ang[2] = 0;
    Flags(0, 1, 1);
}

void CameraModeAshland(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    CameraSetRecord* r = static_cast<CameraSetRecord*>(slot->link);
    if (!r) {
        StayPut();
        return;
    }
    CameraWork.pos = r->camPos;
    CameraWork.target = CameraHeadPoint(s);
    CameraWork.ang[2] = r->roll;
    Flags(0, 0, 0);
    // The default is written back into the record, which is why this mode takes it as non-const.
    if (r->fov < 10) r->fov = 70;
    // Degrees become 65536ths of a turn: 70 gives 12743.
    screen->fovTarget = kzFloatToInt((f32)r->fov * 182.04445f);
    const s32 step = r->fovSpeed > 0 ? kzFloatToInt((f32)r->fovSpeed * 182.04445f) : 0;
    // A speed of 0 or less, or one that converts to 0, selects a step of a quarter turn.
    screen->fovStep = step > 0 ? step : 0x4000;
}

void CameraModeLeave(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    struct LeaveWork {
        KZS_VECTOR pos;
        s32 roll;
    }* w = reinterpret_cast<LeaveWork*>(slot->work);
    // Position and roll are frozen from the view at the first frame; afterwards only the target
    // moves, following the player's head.
    if (slot->counter == 0) {
        w->pos = screen->view.pos;
        w->roll = screen->view.ang[2];
    }
    CameraWork.pos = w->pos;
    CameraWork.ang[2] = w->roll;
    CameraWork.target = CameraHeadPoint(s);
    Flags(0, 0, 0);
}

// ---- Two-player framing ----

void CameraModePstone(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    const CameraSetRecord* r = Record(slot);
    PstoneWork* w = reinterpret_cast<PstoneWork*>(slot->work);
    if (slot->counter == 0) {
        // The start direction comes from the placed record, or from the current view when the mode
        // was set without one.
        w->dir = r ? Unit(Sub(r->camPos, r->point)) : Unit(Sub(screen->view.pos, screen->view.target));
        w->ref = {w->dir.x, 0.0f, w->dir.z};
        w->hold = 0;
        w->side = 0;
    }
    const TaskData1 *p1 = PlayerData1Tbl[0], *p2 = PlayerData1Tbl[1];
    // Without both players nothing is written, and CameraWork keeps its values and flags.
    if (!p1 || !p2) return;
    const KZS_VECTOR mid = Scale(Add(p1->pos, p2->pos), 0.5f);
    KZS_VECTOR target = mid;
    Flags(0, 0, 0);
    // A normal of the triangle (player 1, player 2, raised midpoint): across the line between them.
    const KZS_VECTOR top = {mid.x, mid.y + 10.0f, mid.z};
    const KZS_VECTOR e1 = Sub(p2->pos, p1->pos), e2 = Sub(top, p1->pos);
    // The raised midpoint lies straight above the line's middle, so the cross product is
    // horizontal and at right angles to the line: players at x 0 and x 100 give a normal along z.
    KZS_VECTOR n = Unit({e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
    f32 d = Dist(p1->pos, p2->pos);
    // Keeps the camera from closing in fully when the players stand together.
    if (d < 50.0f) d = 50.0f;
    // A normal more than a right angle from the start direction is turned round, so players who
    // swap places do not throw the camera to the other side.
    if (AngleOf(n, w->ref) >= 0x4000) n = {-n.x, n.y, -n.z};
    const bool stage53 = StageNumber == 53;
    KZS_VECTOR pos;
    const s32 wasSide = w->side;
    // 10922 is about 60 degrees. Beyond that, or with the players less than 200 apart, the normal
    // would swing too far, so the camera keeps its last direction.
    if (AngleOf(n, w->ref) > 10922 || d < 200.0f) {
        w->side = 1;
        const KZS_VECTOR v = {-w->dir.x, 0.0f, -w->dir.z};
        const KZS_VECTOR toP1 = {p1->pos.x - screen->view.pos.x, 0.0f, p1->pos.z - screen->view.pos.z};
        // Angle in degrees, seen from above, between the stored viewing direction and the line
        // from the current camera to player 1; it stands for how far that player is from the
        // middle of the picture.
        const f32 a = (f32)AngleOf(v, toP1) * 360.0f / 65536.0f;
        // The height factor is 0.3 at 26 degrees and 1.0 at 36, so the camera rises as player 1
        // moves outward.
        pos.y = target.y + w->dir.y * d * ((a - 26.0f) * 0.7f / 10.0f + 0.3f);
        // The horizontal distance grows from 0.9 to 1.0 over the same 10 degrees and is clamped at
        // both ends, unlike the height.
        f32 rr = (a - 26.0f) * 0.1f / 10.0f + 0.9f;
        if (rr < 0.9f) rr = 0.9f;
        if (rr > 1.0f) rr = 1.0f;
        if (stage53) rr *= 1.5f;
        pos.x = target.x + w->dir.x * d * rr;
        pos.z = target.z + w->dir.z * d * rr;
        if (stage53) {
            const f32 mean = (p1->pos.y + p2->pos.y) * 0.5f;
            // Replaces the height from above: players at heights 0 and 100 have mean 50, so the
            // camera goes to 50 + 75 + 100 = 225.
            pos.y = mean + 1.5f * fabsf(mean - p1->pos.y) + 100.0f;
        } else {
            const f32 d1 =
                (pos.x - p1->pos.x) * (pos.x - p1->pos.x) + (pos.z - p1->pos.z) * (pos.z - p1->pos.z);
            const f32 d2 =
                (pos.x - p2->pos.x) * (pos.x - p2->pos.x) + (pos.z - p2->pos.z) * (pos.z - p2->pos.z);
            // The camera stays at least 40 above whichever player is horizontally nearer to it.
            const f32 floorY = (d2 < d1 ? p2->pos.y : p1->pos.y) + 40.0f;
            if (pos.y < floorY) pos.y = floorY;
        }
    } else {
        w->side = 0;
        // For players 300 apart the camera stands 300 out along the normal and 195 up, or 240 up
        // on stage 53.
        pos = {mid.x + d * n.x, mid.y + d * (stage53 ? 0.8f : 0.65f), mid.z + d * n.z};
        // Taken before head height is added to the target, and kept for a later side view.
        w->dir = Unit(Sub(pos, target));
    }
    f32 e;
    // Leaving the side view eases at 0.05 for that frame and the next 30, because the camera may
    // have far to travel; otherwise it covers a fifth of the remaining way per frame.
    if (w->hold > 0) {
        e = 0.05f;
        w->hold--;
    } else if (wasSide && !w->side) {
        w->hold = 30;
        e = 0.05f;
    } else {
        e = 0.2f;
    }
    // The first frames take the computed position directly, so the mode does not drift in from an
    // unrelated view.
    if (slot->counter > 10) pos = Lerp(screen->view.pos, pos, e);
    target.y += CameraHeadHeight(s);
    CameraWork.pos = pos;
    CameraWork.target = target;
    CameraWork.ang[2] = 0;
}

void CameraModePstone2(CameraScreen* screen, CameraSlot*) {
    const s32 s = CameraScreenIndex(screen);
    const TaskData1 *p1 = PlayerData1Tbl[0], *p2 = PlayerData1Tbl[1];
    if (!p1 || !p2) return;
    const KZS_VECTOR m = Scale(Add(p1->pos, p2->pos), 0.5f);
    CameraWork.target = m;
    // Twice the midpoint puts the camera on the line from the world origin through the players, as
    // far beyond them as they are from the origin, looking back at it.
    CameraWork.pos = Scale(m, 2.0f);
    CameraWork.ang[2] = 0;
    Flags(0, 0, 0);
    // 22500 is 150 squared: once the midpoint is more than 150 from the origin the mode gives up
    // its level. The top is read again after the release, so the blend goes to the level then on
    // top.
    if (Dot(m, m) > 22500.0f) {
        CameraReleaseLevel(s, screen->top);
        CameraSetAdjust(s, screen->top, CAMERA_ADJ_RELATIVE1);
    }
}

// ---- Camera network ----

CameraLineRecord* CameraSpaceNodes(s32 s, s32* count) {
    // Cleared before the tests, so a null return comes with a count of 0.
    if (count) *count = 0;
    if (s < 0 || s > 1 || CameraLineSize[s] <= 0) return nullptr;
    s32 size = CameraLineSize[s];
    // The stored size is limited to the buffer, so the node count cannot reach past its end.
    if (size > (s32)CAMERA_LINE_BYTES) size = CAMERA_LINE_BYTES;
    const s32 n = size / (s32)sizeof(CameraLineRecord) - 1; // the last record ends the list
    if (n <= 0) return nullptr;
    if (count) *count = n;
    return reinterpret_cast<CameraLineRecord*>(CameraLineBuf[s]);
}

s32 CameraSpaceChain(const CameraLineRecord* nodes, s32 count, s32 c, s16* list, s32 cap, s32* index) {
    // Even a single node fills three entries: itself and the two repeats.
    if (!nodes || !list || !NodeOk(c, count) || cap < 3) return 0;
    // Back from c to the chain's first node: a linked node whose next is the current one.
    s32 first = c, steps = 0;
    // The step limit ends the walk on a closed ring, as does refusing to step back onto c.
    for (; steps < SPACE_CHAIN_NODES; steps++) {
        s32 prev = -1;
        for (s16 l : nodes[first].links)
            if (NodeOk(l, count) && nodes[l].next == first && l != c) {
                prev = l;
                break;
            }
        if (prev < 0) break;
        first = prev;
    }
    s32 n = 0;
    list[n++] = (s16)first;
    s32 at = 0, cur = first;
    // Stops one entry short of cap to leave room for the repeated last node. The chain 4, 7, 9
    // with c = 7 gives 4, 4, 7, 9, 9, index 2 and a return of 5.
    for (s32 k = 0; k < SPACE_CHAIN_NODES && n < cap - 1; k++) {
        // Entry 0 is the repeated first node, so 0 can serve as the mark for "not found yet".
        if (cur == c && at == 0) at = n;
        list[n++] = (s16)cur;
        const s32 next = nodes[cur].next;
        if (!NodeOk(next, count) || next == first) break;
        cur = next;
    }
    list[n] = list[n - 1];
    n++;
    if (index) *index = at;
    return n;
}

namespace {

void SpaceOff(s32 s, const CameraSetRecord* r) {
    // A record fov of 0 acts as a switch here: the GROTHA mode takes over while the player is off
    // the network. It gets a temporary slot, so the network's own slot work is untouched, and
    // counter 1 because 0 marks a first frame.
    if (r->fov == 0) {
        CameraSlot tmp{};
        tmp.id = CAMERA_GROTHA;
        tmp.counter = 1;
        CameraModeGrotha(&CameraScreens[s], &tmp);
        return;
    }
    // Otherwise the position stays as loaded and the camera just turns to the player's head.
    CameraWork.target = CameraHeadPoint(s);
    CameraWork.look = 0;
}

// State 1: finds the segment the player is on; true when one was taken.
bool SpaceSearch(s32 s, SpaceWork* w, const CameraLineRecord* nodes, s32 count, const KZS_VECTOR& p,
                 const CameraSetRecord* r) {
    s32 b = -1;
    f32 bd = 10000.0f;
    // First the active node nearest to the player within 10000, then the best of its links;
    // segments that do not touch that node are not considered.
    for (s32 i = 0; i < count; i++) {
        if (!nodes[i].active) continue;
        const f32 d = Dist(nodes[i].point, p);
        if (d < bd) {
            bd = d;
            b = i;
        }
    }
    w->b = b;
    if (b < 0) {
        SpaceOff(s, r);
        return false;
    }
    s32 a = -1, tried = 0, last = -1;
    f32 best = 30000.0f;
    KZS_VECTOR q{};
    for (s16 l : nodes[b].links) {
        if (!NodeOk(l, count)) continue;
        tried++;
        last = l;
        KZS_VECTOR at;
        const f32 d = SpaceSegDist(nodes, l, b, p, &at);
        if (d >= 0.0f && d < best) {
            best = d;
            a = l;
            q = at;
        }
    }
    if (a >= 0) {
        bool near = false;
        // The segment is taken only if some active node has its camera position within 10000 of
        // the current view. A refusal leaves the state at 1, so the search runs again next frame.
        for (s32 i = 0; i < count && !near; i++)
            near = nodes[i].active && Dist(nodes[i].camPos, CameraScreens[s].view.pos) < 10000.0f;
        if (!near) {
            SpaceOff(s, r);
            return false;
        }
        w->a = a;
        w->q = q;
        w->state = 2;
        return true;
    }
    // On the outer side of a bend the player projects past the end of both segments. Within 50 of
    // a node with two or more links the node itself is taken, so the camera does not drop off the
    // network at corners.
    if (tried > 1 && Dist(p, nodes[b].point) < 50.0f) {
        w->a = last;
        w->q = nodes[b].point;
        w->state = 2;
        return true;
    }
    w->b = -1;
    SpaceOff(s, r);
    return false;
}

} // namespace

void CameraModeSpace(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    CameraSetRecord* r = static_cast<CameraSetRecord*>(slot->link);
    const TaskData1* d = CameraScreenPlayer(s);
    if (!r) {
        CameraSetMode(s, screen->top, CAMERA_GROTHA);
        return;
    }
    if (!d) {
        StayPut();
        return;
    }
    // Set before the branches because SpaceOff may change just target and look.
    CameraWork.resolve = 0;
    SpaceWork* w = reinterpret_cast<SpaceWork*>(slot->work);
    if (slot->counter == 0) {
        CameraSetAdjust(s, screen->top, 10);
        w->state = 0;
        r->camPos = d->pos;
    }
    s32 count = 0;
    const CameraLineRecord* nodes = CameraSpaceNodes(s, &count);
    const KZS_VECTOR p = d->pos;
    bool on = false;
    if (!nodes) {
        SpaceOff(s, r);
    } else {
        if (w->state == 0) w->state = 1;
        // The current segment is kept while the player is still on it, which avoids flipping
        // between neighbours; once it is lost, the search runs in the same frame.
        if (w->state == 2) {
            KZS_VECTOR q;
            if (NodeOk(w->a, count) && NodeOk(w->b, count) && SpaceSegDist(nodes, w->a, w->b, p, &q) > 0.0f) {
                w->q = q;
                on = true;
            } else {
                w->state = 1;
            }
        }
        if (w->state == 1) on = SpaceSearch(s, w, nodes, count, p, r);
    }
    if (on) {
        const s32 a = w->a, b = w->b;
        KZS_VECTOR pos, target;
        // Nodes that are linked but not consecutive in a chain have no curve, so the camera moves
        // straight between their two positions.
        if (nodes[a].next != b && nodes[b].next != a) {
            pos = CamOnSegment(nodes, a, b, w->q);
            target = CameraHeadPoint(s);
        } else {
            // c is the node the segment starts from in chain order and o the one after it, so the
            // curve parameter grows from c toward o.
            const s32 c = nodes[a].next == b ? a : b, o = c == a ? b : a;
            s16 list[SPACE_CHAIN_CAP];
            s32 idx = 0;
            const s32 n = CameraSpaceChain(nodes, count, c, list, SPACE_CHAIN_CAP, &idx);
            // Fewer than five entries means fewer than three nodes, and the straight blend is
            // used.
            if (n < 5) {
                pos = CamOnSegment(nodes, a, b, w->q);
                target = CameraHeadPoint(s);
            } else {
                const f32 seg = Dist(nodes[o].point, nodes[c].point);
                // With c at entry 2 and the player 30 along a segment of 100, u is 2.3.
                const f32 u = (f32)idx + (seg > 0.0f ? Dist(w->q, nodes[c].point) / seg : 0.0f);
                pos = ChainEval(nodes, list, n, u);
                // The camera looks one entry ahead along its own curve; on the last segment there
                // is no further node, so it looks at the player's head.
                target = u < (f32)(n - 3) ? ChainEval(nodes, list, n, u + 1.0f) : CameraHeadPoint(s);
            }
            if (nodes[b].offset) {
                // Position and target shift by the same offset, so the camera moves sideways with
                // the player without turning. Height counts half, and x and z are cut to 0.8 when
                // b starts the segment.
                KZS_VECTOR off = Sub(p, w->q);
                off.y *= 0.5f;
                if (c == b) off.x *= 0.8f, off.z *= 0.8f;
                pos = Add(pos, off);
                target = Add(target, off);
            }
        }
        // Covers 0.3 of the remaining way from the current view per frame, which hides the jump
        // when the segment changes.
        pos = Lerp(screen->view.pos, pos, 0.3f);
        target = Lerp(screen->view.target, target, 0.3f);
        r->camPos = pos;
        r->point = target;
        r->roll = 0;
        CameraModeFix(screen, slot);
        // Has to follow CameraModeFix, which clears the look flag.
        CameraWork.look = r->fov == 0 ? 1 : 0;
    }
    if (w->state != 2) {
        // Off the network the camera is pushed out to at least 30 from the player, measured
        // horizontally; at distance 10 the offset is tripled. A zero offset gets a tiny one along
        // x first, so that there is a direction to scale.
        KZS_VECTOR h = {CameraWork.pos.x - p.x, 0.0f, CameraWork.pos.z - p.z};
        const f32 l = sqrtf(h.x * h.x + h.z * h.z);
        if (l < 30.0f) {
            if (!(l > 0.0f)) h = {0.01f, 0.0f, 0.0f};
            const f32 k = 30.0f / sqrtf(h.x * h.x + h.z * h.z);
            CameraWork.pos.x = p.x + h.x * k;
            CameraWork.pos.z = p.z + h.z * k;
        }
    }
    // Comes last because the routines called above write the collision flag too.
    CameraWork.colli = r->fovSpeed == 0 ? 1 : 0;
}

// ---- Scripted motions ----

s32 CameraStartMotion(s32 s, const CameraMotionRequest* req) {
    if (!req || s < 0 || s >= CAMERA_SCREEN_MAX) return 0;
    CameraSlot* slot = CameraSetMode(s, CAMERA_LEVEL_MOTION, CAMERA_MOTION);
    if (!slot) return 0;
    CameraSetAdjust(s, CAMERA_LEVEL_MOTION,
                    (req->flags & CAMERA_MOTION_BLEND_IN) ? CAMERA_ADJ_RELATIVE1 : CAMERA_ADJ_NONE);
    CameraMotionWorkRec* w = reinterpret_cast<CameraMotionWorkRec*>(slot->work);
    // Points into the slot's own work, so it has to be cleared when the level goes;
    // CameraEndMotion and CameraMotionForget do that.
    CameraMotionWork[s] = w;
    w->frame = 0.0f;
    const s32 cur = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    w->startView = CameraScreens[cur].view;
    w->offset = req->offset ? *req->offset : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // The request is copied, but the motion and offset pointers inside it are not followed: both
    // must stay valid while the motion reads them. Without FOLLOW the offset is the point as it
    // was at the start.
    w->request = *req;
    CameraMotionActive = 1;
    return 1;
}

void CameraEndMotion(s32 s) {
    const s32 cur = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    if (s >= 0 && s < CAMERA_SCREEN_MAX && CameraScreens[s].top == CAMERA_LEVEL_MOTION) {
        CameraScreen& cs = CameraScreens[s];
        CameraMotionWorkRec* w = reinterpret_cast<CameraMotionWorkRec*>(cs.modes[CAMERA_LEVEL_MOTION].work);
        // Copied out before the end routine and the release, either of which may reuse the slot
        // work.
        const CameraMotionRequest req = w->request;
        const CameraView start = w->startView;
        if ((req.flags & CAMERA_MOTION_CALL_END) && req.endRoutine) req.endRoutine();
        CameraReleaseLevel(s, CAMERA_LEVEL_MOTION);
        if (req.flags & CAMERA_MOTION_BLEND_OUT) {
            CameraSetAdjust(s, cs.top, CAMERA_ADJ_RELATIVE1);
        } else {
            CameraSetAdjust(s, cs.top, CAMERA_ADJ_NONE);
            // Without a blend the view from the start of the motion is put back at once.
            CameraWork.pos = start.pos;
            CameraWork.target = start.target;
        }
        CameraMotionWork[s] = nullptr;
    }
    CameraMotionActive = 0;
    CameraHold[cur] = 60;
}

void CameraMotionForget(s32 s) {
    if (s < 0 || s >= CAMERA_SCREEN_MAX || !CameraMotionWork[s]) return;
    CameraMotionWork[s] = nullptr;
    CameraMotionActive = 0;
    // Another screen may still be running a motion, so the flag is worked out again from the
    // remaining entries.
    for (const CameraMotionWorkRec* w : CameraMotionWork)
        if (w) CameraMotionActive = 1;
}

void CameraModeMotion(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    CameraMotionWorkRec* w = reinterpret_cast<CameraMotionWorkRec*>(slot->work);
    const CameraMotionRequest& req = w->request;
    Flags(0, 0, 0);
    if (!req.motion) {
        CameraEndMotion(s);
        return;
    }
    if ((req.flags & CAMERA_MOTION_FOLLOW) && req.offset) w->offset = *req.offset;
    bool ended = false;
    const f32 last = (f32)req.motion->frameCount - 1.0f;
    w->frame += req.speed;
    // Looks one step ahead: with 30 frames and speed 1 the limit is 29, and the end is reached at
    // frame 29 because 30 would pass it. HOLD is tested before LOOP, and a held motion does not
    // end by itself.
    if (w->frame + req.speed > last) {
        if (req.flags & CAMERA_MOTION_HOLD)
            w->frame = last;
        else if (req.flags & CAMERA_MOTION_LOOP)
            w->frame = 0.0f;
        else
            ended = true;
    }
    KZS_CAMERA defaults{};
    defaults.vector = {0.0f, 0.0f, -1.0f};
    defaults.angle = 0x2aaa;
    KZS_VECTOR pos = {0.0f, 0.0f, 0.0f}, vec = {0.0f, 0.0f, -1.0f};
    KZS_ANGLE roll = 0, angle = 0x2aaa;
    const KzCameraMotionOut out = {&pos, &vec, &roll, &angle};
    kzGetMotionCamera(&out, &defaults, req.motion, w->frame);
    // The motion delivers a viewing direction, which becomes a target one vector ahead of the
    // position.
    KZS_VECTOR target = Add(pos, vec);
    if (req.offset) {
        pos = Add(pos, w->offset);
        target = Add(pos, vec);
        const bool pivotOffset = (req.flags & CAMERA_MOTION_PIVOT) != 0;
        // Without PIVOT the camera circles its own target, which stays where it is; with PIVOT
        // both turn about the offset point. A motion without an offset is not turned at all.
        const KZS_VECTOR pivot = pivotOffset ? w->offset : target;
        const s32 ang[3] = {0, req.yaw, 0};
        KZS_VECTOR rel = Sub(pos, pivot);
        CameraRotateVector(ang, &rel);
        pos = Add(pivot, rel);
        if (pivotOffset) {
            KZS_VECTOR t = Sub(target, pivot);
            CameraRotateVector(ang, &t);
            target = Add(pivot, t);
        }
    }
    CameraWork.pos = pos;
    CameraWork.target = target;
    CameraWork.ang[2] = roll;
    // After the writes above, because ending may put the start view into CameraWork. The request
    // reference points into the released slot and must not be used after this.
    if (ended) CameraEndMotion(s);
}

// ---- Free cameras ----

void CameraModeEditor(CameraScreen* screen, CameraSlot*) {
    const s32 s = CameraScreenIndex(screen);
    CameraWork.target = CameraEditor.target;
    CameraWork.ang[2] = 0;
    Flags(3, 0, 0);
    PadSteer(s, 2.0f, true);
    // Written as a negated test so that a distance that is not a number also becomes 5.
    if (!(CameraWork.dist >= 5.0f)) CameraWork.dist = 5.0f;
}

void CameraModeEditor2(CameraScreen*, CameraSlot*) {
    CameraWork.pos = CameraEditor.pos;
    CameraWork.target = CameraEditor.target;
    CameraWork.ang[2] = CameraEditor.roll;
    Flags(0, 0, 0);
}

void CameraModeSnapshot(CameraScreen* screen, CameraSlot* slot) {
    const s32 s = CameraScreenIndex(screen);
    // The point being looked at lives in the slot work: it starts at the player, or at the current
    // target without one, and is then moved by the pad.
    KZS_VECTOR* point = reinterpret_cast<KZS_VECTOR*>(slot->work);
    if (slot->counter == 0) {
        const TaskData1* d = CameraScreenPlayer(s);
        *point = d ? d->pos : screen->view.target;
    } else {
        CameraPadMove(s, point, 1.0f, 0);
    }
    CameraWork.target = *point;
    CameraWork.ang[2] = 0;
    PadSteer(s, 2.0f, false);
    if (!(CameraWork.dist >= 5.0f)) CameraWork.dist = 5.0f;
    Flags(3, 0, 0);
}

void CameraPadMove(s32 s, KZS_VECTOR* point, f32 step, s32 analog) {
    if (!point || s < 0 || s >= CAMERA_SCREEN_MAX || s >= PLAYER_MAX) return;
    const KZS_PAD& pad = PlayerPad[s];
    if (pad.on & 0x8) return;
    // Directions are taken relative to the camera's yaw, so they match what is seen on the screen.
    const s32 yaw = CameraScreens[s].view.ang[1];
    bool move = false;
    s32 heading = yaw;
    if (analog) {
        s32 x = pad.x2 * 256, y = pad.y2 * 256;
        if (x >= -4999 && x <= 4999) x = 0;
        if (y >= -4999 && y <= 4999) y = 0;
        if (x || y) {
            // A stick pushed along +y gives the camera's own yaw and one along +x a quarter turn
            // more. Beyond the dead zone the tilt does not matter: the point moves a full step.
            heading = yaw - kzAngleFromRadians(atan2f((f32)y, (f32)x)) + 0x4000;
            move = true;
        }
    } else if (pad.on & 0xf0) {
        // Pairs come before single bits, since a held pair also passes the single tests: 0xa0 is
        // 0x20 with 0x80 and gets 0x2000, midway between their 0 and 0x4000.
        static const struct {
            u32 bits;
            s32 offset;
        } dirs[] = {{0xa0, 0x2000}, {0x90, 0x6000}, {0x50, 0xa000}, {0x60, 0xe000},
                    {0x20, 0x0000}, {0x80, 0x4000}, {0x10, 0x8000}, {0x40, 0xc000}};
        for (const auto& e : dirs)
            if ((pad.on & e.bits) == e.bits) {
                heading = yaw + e.offset;
                move = true;
                break;
            }
    }
    if (move) {
        // Heading 0 runs along +z and 0x4000 along +x.
        point->z += step * kzCos(heading);
        point->x += step * kzSin(heading);
    }
    if (pad.on & 0x20000) point->y += step;
    if (pad.on & 0x10000) point->y -= step;
}
