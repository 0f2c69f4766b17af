// Camera adjusts and camera collision: HALF closes half the gap to the previous view each
// frame; THREE1-5 and RELATIVE1-6 blend the previous view into the mode's camera over a fixed
// number of frames (RELATIVE relative to the running player); the collision pushes the camera
// out of the stage's camera volumes and slides it along the land polygons between the stored
// view and the new position.
#include "src/Camera/camera_colli.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Camera/camera_vec.h"
#include "src/Kzutil/kzgeom.h"
#include "src/land.h"
#include "src/land_local.h"
#include "src/memmgr.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/task.h"
#include "src/utility.h"

// Mixes the stored view into the mode's camera, then keeps the result out of volumes and land. The
// adjusts change only the CameraWork fields that its resolve value marks as given. CameraCollide
// first moves the position by the camera-set records, then sweeps from the stored view to it, so
// the land has the last word. Sweeps and rays share the polygon list in CameraColliBuf: each
// request refills it, and without the buffer they report no hit.
void* CameraColliBuf;
// Per screen: cleared at the start of each CameraCollide, set to 1 when the target lies inside a
// COLLI_LR area.
s32 CameraLRBlocked[4];

namespace {

using namespace camvec;

// Blend lengths of THREE1-5 and RELATIVE1-6 by adjust id.
const s32 BlendFrames[CAMERA_ADJUST_COUNT] = {1,    1,  1,   60,  180,  600,  1800,
                                              3600, 60, 180, 600, 1800, 3600, 30000};

CameraPolyList* PolyList() {
    return static_cast<CameraPolyList*>(CameraColliBuf);
}

// old moves toward new by the fraction t of their 16-bit distance.
s32 BlendAngle(s32 oldA, s32 newA, f32 t) {
    // The step is taken the short way round and wrapped: from 0xF000 to 0x1000 the distance is
    // 0x2000, so t 0.5 gives a step of 0x1000 and the result 0. A step that would reach or pass
    // the new angle returns it exactly.
    const s32 step = kzFloatToInt(t * (f32)AngleDistance(oldA, newA));
    const s32 d = AngleDiff(newA, oldA);
    if (d >= -step && d <= step) return newA;
    return (oldA + (d > 0 ? step : -step)) & 0xFFFF;
}

// Collects the land polygons touched by the gather sphere (radius 10) moving from -> to; with
// filter, contacts with a negative contact value are left out.
void CollectPolys(const CameraColliRequest* req, bool filter) {
    CameraPolyList* list = PolyList();
    if (!list) return;
    // Emptied before the gathering, so a request that finds nothing never sees the polygons of the
    // one before.
    list->count = 0;
    LandSphereQuery q{};
    // Wider than the camera radius of 3 used by CameraCollide, so polygons beside the path that a
    // slide may run into are in the list too.
    q.radius = 10.0f;
    q.pos = req->from;
    q.move = Sub(req->to, req->from);
    LandPolyGather(&q);
    const s32 n = LandNearCount;
    for (s32 i = 0; i < n; i++) {
        const NearEntry e = LandNearList[i];
        if (e.flags & req->ignoreFlags) continue;
        if (!LandSphereHit(e.object, &q, 0)) continue;
        for (s32 k = 0; k < q.contactCount && k < LAND_CONTACT_MAX; k++) {
            // The contact value: where the sweep started on the polygon's side (behind: left out).
            if (filter && LandContacts[k].startHeight < 0.0f) continue;
            const LandPoly* p = LandContactPoly[k];
            if (!p) continue;
            // A full list ends the gathering; further contacts are dropped.
            if (list->count >= CAMERA_POLY_MAX) return;
            CameraPoly& c = list->poly[list->count++];
            c = {};
            for (s32 j = 0; j < 3; j++)
                c.corner[j] = p->corner[j];
            c.point = p->corner[0];
            KZS_VECTOR raw;
            PolygonNormal(&raw, &p->corner[2], &p->corner[1], &p->corner[0]);
            const f32 l = Len(raw);
            // A polygon without area has no normal; straight up stands in and avoids a division by
            // zero.
            c.normal = l > 0.0f ? Scale(raw, 1.0f / l) : KZS_VECTOR{0.0f, 1.0f, 0.0f};
            c.attr[0] = p->attribute;
            c.attr[1] = e.flags;
        }
    }
}

// Where the segment a -> b crosses the polygon's plane inside the polygon.
bool SegmentHitsPoly(const CameraPoly& p, const KZS_VECTOR& a, const KZS_VECTOR& b, KZS_VECTOR* at) {
    // Signed distances of both ends from the plane. Equal signs mean no crossing, and equal
    // distances mean a segment parallel to the plane, which has no single crossing point. An end
    // lying exactly on the plane still counts.
    const f32 da = Dot(p.normal, Sub(a, p.point)), db = Dot(p.normal, Sub(b, p.point));
    if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f) || da == db) return false;
    const KZS_LINE line = {a, Sub(b, a)};
    const KZS_PLANE plane = {p.point, p.normal};
    kzLinePlaneIntersect(at, &line, &plane);
    return CameraPolyInside(&p, at) != 0;
}

// Opens a request: its move, no last hit and the result at its end; then the polygons about its
// path (filter: those it starts behind left out). Null when the move is longer than 300 units or
// no list was gathered.
const CameraPolyList* RequestPolys(CameraColliRequest* req, bool filter) {
    req->move = Sub(req->to, req->from);
    req->lastHit = -1;
    // Set before the length test, so a refused request still leaves a usable result: the unblocked
    // end.
    req->result = req->to;
    // Compares squares: 90000 is 300 * 300, and a move of exactly 300 is still accepted.
    if (Dot(req->move, req->move) > 90000.0f) return nullptr;
    CollectPolys(req, filter);
    return PolyList();
}

// Hit slot k: the normal given and the polygon's two attribute words.
void HitRecord(CameraColliRequest* req, s32 k, const KZS_VECTOR& normal, const CameraPoly& p) {
    req->hit[k].normal = normal;
    req->hit[k].attr[0] = p.attr[0];
    req->hit[k].attr[1] = p.attr[1];
}

// Finds the nearest polygon in the way, lifts the end point to one radius off its plane, and tries
// again with the new end, up to CAMERA_SLIDES times. Only the part of the move into the polygon is
// undone, which makes the camera slide along it. The start stays fixed throughout. Returns the
// number of pushes.
s32 Sweep(CameraColliRequest* req, bool filter) {
    const CameraPolyList* list = RequestPolys(req, filter);
    if (!list) return 0;
    const KZS_VECTOR start = req->from;
    KZS_VECTOR end = req->to;
    const f32 r = req->radius;
    s32 hits = 0;
    for (s32 step = 0; step < CAMERA_SLIDES; step++) {
        const KZS_VECTOR mv = Sub(end, start);
        const f32 ml = Len(mv);
        const KZS_VECTOR dir = ml > 0.0f ? Scale(mv, 1.0f / ml) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        // The path is lengthened by the radius so that a wall just beyond the end is noticed too.
        const KZS_VECTOR pushed = Add(end, Scale(dir, r));
        s32 best = -1;
        f32 bestD = 0.0f;
        for (s32 i = 0; i < list->count; i++) {
            // The polygon just handled is skipped because the end was placed relative to it. Only
            // the last one is remembered, so in a corner two walls can take turns.
            if (i == req->lastHit) continue;
            const CameraPoly& p = list->poly[i];
            KZS_VECTOR at;
            bool hit = SegmentHitsPoly(p, start, pushed, &at);
            if (!hit) {
                const f32 de = Dot(p.normal, Sub(end, p.point));
                if (fabsf(de) < r) {
                    const KZS_VECTOR foot = Sub(end, Scale(p.normal, de));
                    // Catches a polygon beside the end rather than ahead of it. The segment runs
                    // through the foot point to twice the distance, so it clearly crosses the
                    // plane instead of just touching it.
                    hit = SegmentHitsPoly(p, end, Add(end, Scale(Sub(foot, end), 2.0f)), &at);
                }
            }
            if (!hit) continue;
            const f32 d = Len(Sub(at, start));
            if (best < 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        if (best < 0) break;
        const CameraPoly& p = list->poly[best];
        KZS_VECTOR n = p.normal;
        if (Dot(n, Sub(start, p.point)) < 0.0f) n = Scale(n, -1.0f); // face the side the camera comes from
        HitRecord(req, step, n, p);
        req->lastHit = best;
        const f32 de = Dot(n, Sub(end, p.point));
        // First onto the plane, then one radius out: for a floor at y 0, an end at y -2 and radius
        // 3 the new end is at y 3.
        end = Add(Sub(end, Scale(n, de)), Scale(n, r));
        hits++;
    }
    req->result = end;
    return hits;
}

TaskData1* ScreenPlayer(s32 s) {
    return (s >= 0 && s < PLAYER_MAX) ? PlayerData1Tbl[s] : nullptr;
}

// The crossing of the line p + t u with the sphere nearer to p (t of smallest size); false when
// the line misses it.
bool LineSphere(const KZS_VECTOR& p, const KZS_VECTOR& u, const KZS_VECTOR& c, f32 r2, KZS_VECTOR* out) {
    // Needs u of length 1, because the squared term of the equation is left out. With p at 0, the
    // centre at x 2, u along x and r2 25, t is -3 or 7, and -3 is taken; the crossing may thus lie
    // behind p.
    const KZS_VECTOR m = Sub(p, c);
    const f32 b = Dot(m, u), cc = Dot(m, m) - r2;
    const f32 disc = b * b - cc;
    if (disc < 0.0f) return false;
    const f32 sq = sqrtf(disc);
    const f32 t1 = -b - sq, t2 = -b + sq;
    const f32 t = fabsf(t1) < fabsf(t2) ? t1 : t2;
    *out = Add(p, Scale(u, t));
    return true;
}

f32 Axis(const KZS_VECTOR& v, s32 a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}
void SetAxis(KZS_VECTOR& v, s32 a, f32 x) {
    (a == 0 ? v.x : a == 1 ? v.y : v.z) = x;
}

// Pushes a position inside the sphere straight out to the surface: with radius 10 about the
// origin, (3, 4, 0) becomes (6, 8, 0). At the exact centre there is no direction, so up is used.
void CollisionSphere(const CameraSetRecord& r) {
    KZS_VECTOR& pos = CameraWork.pos;
    if (!CameraAreaSphere(&r, &pos)) return;
    const KZS_VECTOR d = Sub(pos, r.centre);
    const f32 l = Len(d);
    const KZS_VECTOR u = l > 0.0f ? Scale(d, 1.0f / l) : KZS_VECTOR{0.0f, 1.0f, 0.0f};
    pos = Add(r.centre, Scale(u, r.size.x));
}

// Works in the box's own frame, where size holds half lengths, and moves the position out through
// the nearest face. For half lengths of 10 and a local position (2, -7, 5) the gaps are 8, 3 and
// 5, so y becomes -10.
void CollisionBox(const CameraSetRecord& r) {
    KZS_MATRIX frame, inv;
    CameraAreaFrame(&r, &frame, &inv);
    KZS_VECTOR l;
    kzCalcPoint(&inv, &l, &CameraWork.pos, 0);
    const KZS_VECTOR& s = r.size;
    if (!(fabsf(l.x) <= s.x && fabsf(l.y) <= s.y && fabsf(l.z) <= s.z)) return;
    const f32 mx = s.x - fabsf(l.x), my = s.y - fabsf(l.y), mz = s.z - fabsf(l.z);
    s32 a;
    if (mz < mx && mz < my)
        a = 2;
    else if (mx > my)
        a = 1;
    else
        a = 0;
    const f32 v = Axis(l, a);
    SetAxis(l, a, v < 0.0f ? -Axis(s, a) : Axis(s, a));
    kzCalcPoint(&frame, &CameraWork.pos, &l, 0);
}

// Moves the camera along its line of sight to the sphere's surface. LineSphere takes a squared
// radius and gets size.z, while CollisionSphere reads the plain radius from size.x.
void LRSphere(const CameraSetRecord& r) {
    if (!CameraAreaSphere(&r, &CameraWork.pos)) return;
    const KZS_VECTOR sight = Sub(CameraWork.target, CameraWork.pos);
    const f32 l = Len(sight);
    if (!(l > 0.0f)) return;
    KZS_VECTOR at;
    if (LineSphere(CameraWork.target, Scale(sight, 1.0f / l), r.centre, r.size.z, &at)) CameraWork.pos = at;
}

// Moves a camera inside the box back along the line to its target, to the point where that line
// enters the box. In the box frame, with half length 10, target x 20 and camera x 5, k is 10/15
// and the camera lands on the face at x 10. If no face is crossed within its bounds, the position
// stays.
void LRBox(const CameraSetRecord& r) {
    if (!CameraAreaBox(&r, &CameraWork.pos)) return;
    KZS_MATRIX frame, inv;
    CameraAreaFrame(&r, &frame, &inv);
    KZS_VECTOR t, p;
    kzCalcPoint(&inv, &t, &CameraWork.target, 0);
    kzCalcPoint(&inv, &p, &CameraWork.pos, 0);
    const KZS_VECTOR d = Sub(p, t);
    bool found = false;
    KZS_VECTOR best{};
    for (s32 a = 0; a < 3; a++) {
        const f32 da = Axis(d, a);
        // A line parallel to this pair of faces never meets them, and k would divide by zero.
        if (da == 0.0f) continue;
        // Only the face on the target's side can be the one the line enters through.
        const f32 face = Axis(t, a) < 0.0f ? -Axis(r.size, a) : Axis(r.size, a);
        const f32 k = (face - Axis(t, a)) / da;
        if (!(k >= 0.0f && k <= 1.0f)) continue;
        const KZS_VECTOR c = Add(t, Scale(d, k));
        bool within = true;
        for (s32 b = 0; b < 3; b++)
            if (b != a && fabsf(Axis(c, b)) > Axis(r.size, b)) within = false;
        if (!within) continue;
        if (!found || fabsf(c.x - t.x) < fabsf(best.x - t.x)) best = c;
        found = true;
    }
    if (found) kzCalcPoint(&frame, &CameraWork.pos, &best, 0);
}

bool InsideArea(const CameraSetRecord& r, const KZS_VECTOR* p) {
    if (r.area == CAMERA_AREA_SPHERE) return CameraAreaSphere(&r, p) != 0;
    if (r.area == CAMERA_AREA_BOX) return CameraAreaBox(&r, p) != 0;
    return false;
}

} // namespace

// Keeps a buffer that already exists, so repeated calls do not leak one.
void CameraColliBufNew() {
    if (!CameraColliBuf) CameraColliBuf = MemCallocG(1, CAMERA_COLLI_BUF_BYTES, "newCameraCollision", 57);
}

void CameraColliBufFree() {
    if (CameraColliBuf) MemFreeG(CameraColliBuf, "newCameraCollision", 64);
    // Cleared so that later requests find no list and a new buffer can be made.
    CameraColliBuf = nullptr;
}

// ---- Adjusts ----

void CameraAdjustHalf(CameraScreen* screen, CameraSlot*) {
    if (!screen) return;
    // With a steady mode camera at x 8 and the view at x 0, successive frames give 4, 6, 7.
    CameraWork.pos = Scale(Add(screen->view.pos, CameraWork.pos), 0.5f);
    // Marks position and angles as the given fields, the way CameraAdjustBlend reads a resolve of
    // 1.
    CameraWork.resolve = 1;
}

void CameraAdjustBlend(CameraScreen* screen, CameraSlot* slot) {
    if (!screen || !slot) return;
    const s32 n = slot->id;
    if (n < CAMERA_ADJ_THREE1 || n > CAMERA_ADJ_RELATIVE6) return;
    // A copy, because the relative blend shifts it and the stored view must stay as it is.
    CameraView old = screen->view;
    CameraWorkRec& w = CameraWork;
    // The fraction applies to the gap from last frame's view, not from a fixed start. THREE1 at
    // counter 30 has t 0.5 and closes half of what is left; past its last frame t stays at 1 and
    // the mode's camera passes through unchanged.
    f32 t = (f32)slot->counter / (f32)BlendFrames[n];
    if (t > 1.0f || t < 0.0f) t = 1.0f;
    const bool relative = n >= CAMERA_ADJ_RELATIVE1;
    KZS_VECTOR now = {0.0f, 0.0f, 0.0f};
    if (relative) {
        const s32 s = (s32)(screen - CameraScreens);
        KZS_VECTOR prev = {0.0f, 0.0f, 0.0f};
        if (const TaskData1* d = ScreenPlayer(s)) {
            now = d->pos;
            prev = d->pos;
            CameraPlayerPrevPos(&prev);
        }
        // The old view is measured from the player's previous position and the new one from the
        // present position, so the player's own movement is followed without lag. Player from 100
        // to 103, camera from 110 to 113: both offsets are 10, and the result is 113 for every t.
        old.pos = Sub(old.pos, prev);
        old.target = Sub(old.target, prev);
        w.pos = Sub(w.pos, now);
        w.target = Sub(w.target, now);
    }
    // Only the fields that resolve marks as given are blended; the others are derived from them
    // later, so blending them would be lost work.
    const bool pos = w.resolve == 0 || w.resolve == 1 || w.resolve == 2;
    const bool target = w.resolve == 0 || w.resolve == 3 || w.resolve == 4;
    const bool angles = w.resolve == 1 || w.resolve == 3;
    const bool dir = w.resolve == 2 || w.resolve == 4;
    if (pos) w.pos = Lerp(old.pos, w.pos, t);
    if (target) w.target = Lerp(old.target, w.target, t);
    if (angles) {
        for (s32 i = 0; i < 3; i++)
            w.ang[i] = BlendAngle(old.ang[i], w.ang[i], t);
        w.dist = old.dist + (w.dist - old.dist) * t;
    }
    if (dir) w.dir = Lerp(old.dir, w.dir, t);
    if (relative) {
        // Both were shifted above whatever resolve says, so both are shifted back.
        w.pos = Add(w.pos, now);
        w.target = Add(w.target, now);
    }
}

// ---- Collision ----

s32 CameraColliRecords(s32 region, s32 s) {
    // Applies the records in order, each one seeing the position left by those before it. Returns
    // the number of records in the region, not the number that moved the camera.
    const s32 n = CameraSetRegionCount(region);
    if (n <= 0 || s < 0 || s >= CAMERA_SCREEN_MAX) return 0;
    const CameraSetRecord* recs = CameraSetRegion[region];
    CameraScreen& cs = CameraScreens[s];
    for (s32 i = 0; i < n; i++) {
        const CameraSetRecord& r = recs[i];
        if (r.mode == CAMERA_COLLISION) {
            if (r.area == CAMERA_AREA_SPHERE)
                CollisionSphere(r);
            else if (r.area == CAMERA_AREA_BOX)
                CollisionBox(r);
        } else if (r.mode == CAMERA_COLLI_LR) {
            // Recorded before the button test, so the flag does not depend on what the player
            // presses.
            if (InsideArea(r, &CameraWork.target)) CameraLRBlocked[s] = 1;
            const u32 on = s < PLAYER_MAX ? PlayerPad[s].on : 0;
            // The camera is moved only while the player stands still, the look camera is not
            // pushed and one of these buttons is held. A screen without a pad reads as no buttons.
            if (cs.lookPushed != 0 || cs.playerStill != 1 || !(on & 0x30000)) continue;
            if (r.area == CAMERA_AREA_SPHERE)
                LRSphere(r);
            else if (r.area == CAMERA_AREA_BOX)
                LRBox(r);
        }
    }
    return n;
}

// Region 0 applies to every screen and region s + 1 to this one alone. The target is read here, so
// it must be complete before the call.
void CameraCollide() {
    const s32 s = CameraCurScreen;
    if (s < 0 || s >= CAMERA_SCREEN_MAX) return;
    CameraScreen& cs = CameraScreens[s];
    CameraLRBlocked[s] = 0;
    CameraColliRecords(0, s);
    CameraColliRecords(s + 1, s);
    CameraColliRequest& req = cs.colliReq;
    req.ignoreFlags = 0x802002;
    req.radius = 3.0f;
    req.from = cs.view.pos;
    req.to = CameraWork.pos;
    const s32 hits = CameraColliSweep(&req);
    // The position may have moved, so position and target are now the given fields and the rest
    // must be derived again.
    CameraWork.resolve = 0;
    if (hits) CameraWork.pos = req.result;
}

// One-sided: polygons whose back the sweep starts on are ignored, so a camera already behind a
// wall can come back through it.
s32 CameraColliSweep(CameraColliRequest* request) {
    return request ? Sweep(request, true) : 0;
}

// Two-sided: polygons block from behind as well.
s32 CameraColliSweepAll(CameraColliRequest* request) {
    return request ? Sweep(request, false) : 0;
}

// A thin ray: the request's radius is not used, and polygons it starts behind do not count. It
// gives the nearest crossing with the polygon's own normal, not turned toward the start as in
// Sweep. On a miss the result stays at the ray's end.
s32 CameraRayHit(CameraColliRequest* req) {
    if (!req) return 0;
    const CameraPolyList* list = RequestPolys(req, true);
    if (!list) return 0;
    f32 bestD = 10000.0f;
    s32 best = -1;
    KZS_VECTOR bestAt{};
    for (s32 i = 0; i < list->count; i++) {
        KZS_VECTOR at;
        if (!SegmentHitsPoly(list->poly[i], req->from, req->to, &at)) continue;
        const f32 d = Len(Sub(at, req->from));
        if (d < bestD) {
            bestD = d;
            best = i;
            bestAt = at;
        }
    }
    if (best < 0) return 0;
    req->result = bestAt;
    HitRecord(req, 0, list->poly[best].normal, list->poly[best]);
    return 1;
}

// Expects a point already on the polygon's plane. Dropping the normal's largest axis leaves a flat
// triangle that cannot collapse into a line, and the point is inside when it lies on the same side
// of all three edges, whichever way the corners run. Corners (0, 0), (4, 0), (0, 4) with point (1,
// 1) give 4, 8, 4: inside. Point (5, 5) gives 20, then -24: outside.
s32 CameraPolyInside(const CameraPoly* p, const KZS_VECTOR* q) {
    if (!p || !q) return 0;
    const KZS_VECTOR& n = p->normal;
    const f32 ax = fabsf(n.x), ay = fabsf(n.y), az = fabsf(n.z);
    // The two axes kept: the normal's largest axis is dropped.
    s32 u = 1, v = 2;
    if (ay >= ax && ay >= az)
        u = 0, v = 2;
    else if (az >= ax && az >= ay)
        u = 0, v = 1;
    f32 sign = 0.0f;
    for (s32 i = 0; i < 3; i++) {
        const KZS_VECTOR& a = p->corner[i];
        const KZS_VECTOR& b = p->corner[(i + 1) % 3];
        const f32 e = (Axis(b, u) - Axis(a, u)) * (Axis(*q, v) - Axis(a, v)) -
                      (Axis(b, v) - Axis(a, v)) * (Axis(*q, u) - Axis(a, u));
        // A point on an edge's line favours neither side, so points on the border count as inside.
        if (e == 0.0f) continue;
        if (sign == 0.0f)
            sign = e;
        else if ((e > 0.0f) != (sign > 0.0f))
            return 0;
    }
    return 1;
}
