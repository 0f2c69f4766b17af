// Queries over the near land: the nearest planes beside a point along each axis, the sweep of a
// sphere over the cached polygons with its list of contacts, the segment move of simple falling
// objects, and the ray cast. All of them read the near list and the polygon cache of this step.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "src/Kzutil/kzgeom.h"
#include "src/gamelog.h"
#include "src/land_local.h"
#include "src/c_colli.h"
#include "src/task.h"

// Answers movement and ray questions against the polygon cache by three methods: plane equations
// solved along an axis, a sphere stepped through each polygon's own frame, and a ray cut with each
// plane in that frame. The gravity movers call GravityMoveRun, which passes velocity and push to
// LandSegmentMove; that gathers candidates, runs LandSphereHit on the near objects and keeps the
// nearest contact. LandSphereHit works on the candidates of the last gather and overwrites
// LandContacts and LandContactPoly, so read them before the next hit. NearestSides and LandRayCast
// gather for themselves.
LandContact LandContacts[LAND_CONTACT_MAX];
// Entry i is the polygon behind LandContacts[i]; after a hit, entries from the query's
// contactCount onward are stale.
const LandPoly* LandContactPoly[LAND_CONTACT_MAX];

static constexpr f32 PROBE_REACH = 220.0f;
static constexpr f32 ANGLE_PER_RADIAN = 65536.0f / 6.2831855f;
static constexpr s32 SWEEP_STEPS_MAX = 4096; // a longer sweep is bad input: its end is tested

static inline KZS_VECTOR VAdd(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
static inline KZS_VECTOR VSub(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
static inline KZS_VECTOR VMul(const KZS_VECTOR& a, f32 s) {
    return {a.x * s, a.y * s, a.z * s};
}
static inline f32 Coord(const KZS_VECTOR& v, s32 axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

static inline f32 ClampUnit(f32 s) {
    return s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
}

// The angles of a unit normal: rotating the up vector about X by angleX and about Z by angleZ.
static void AnglesOf(const KZS_VECTOR& n, KZS_ANGLE* ax, KZS_ANGLE* az) {
    *ax = kzFloatToInt(std::asin(ClampUnit(n.z)) * ANGLE_PER_RADIAN);
    *az = kzFloatToInt(std::atan2(n.x, n.y) * -ANGLE_PER_RADIAN);
}

// The unit normal of a raw one, (0, 1, 0) for a zero vector.
static KZS_VECTOR UnitOr(const KZS_VECTOR& n) {
    KZS_VECTOR u = n;
    if (kzUnitVector(&u) > 0.0f) return u;
    return {0.0f, 1.0f, 0.0f};
}

static void StoreResult(LandRayResult& r, f32 h, const KZS_VECTOR& n, u32 flags) {
    r.hit = 1;
    r.flags = flags;
    r.normal = UnitOr(n);
    AnglesOf(r.normal, &r.angleX, &r.angleZ);
    r.height = h;
}

// A polygon's frame: origin at its first corner, Y along its normal.
struct PolyFrame {
    KZS_VECTOR ex, ey, ez;
};

static PolyFrame FrameOf(const KZS_VECTOR& n) {
    // n must be of unit length. Near the poles h is close to zero and the divisions below would
    // blow up, so a level face gets fixed axes; past those returns h is at least about 0.009.
    f32 h = std::sqrt(n.x * n.x + n.z * n.z);
    bool flat = std::fabs(n.x) <= 0.002f && std::fabs(n.z) <= 0.002f;
    if (n.y > 0.99996f || (flat && n.y > 0.0f)) return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (n.y < -0.99996f || (flat && n.y < 0.0f)) return {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    // About X by acos(n.y), then about Y by atan2(n.x, n.z).
    f32 sy = n.x / h, cy = n.z / h, sx = h, cx = n.y;
    // For a wall with n = (1, 0, 0), h = 1 and the axes come out as ex = (0, 0, -1), ey = (1, 0,
    // 0), ez = (0, -1, 0).
    return {{cy, 0.0f, -sy}, {sy * sx, cx, cy * sx}, {sy * cx, -sx, cy * cx}};
}

static KZS_VECTOR ToLocal(const PolyFrame& f, const KZS_VECTOR& v) {
    return {kzInnerProduct(&f.ex, &v), kzInnerProduct(&f.ey, &v), kzInnerProduct(&f.ez, &v)};
}

static KZS_VECTOR ToWorld(const PolyFrame& f, const KZS_VECTOR& v) {
    return VAdd(VAdd(VMul(f.ex, v.x), VMul(f.ey, v.y)), VMul(f.ez, v.z));
}

// In a polygon frame (corners a at the origin, b, c), the x-z projection of p lies inside the
// triangle: every edge product is not negative.
static bool InsideLocal(const KZS_VECTOR& p, const KZS_VECTOR& a, const KZS_VECTOR& b, const KZS_VECTOR& c) {
    auto edge = [&](const KZS_VECTOR& s, const KZS_VECTOR& e) {
        return (e.z - s.z) * (p.x - s.x) - (e.x - s.x) * (p.z - s.z);
    };
    // The signs depend on a, b, c being in the order that gave the normal. With a = (0,0,0), b =
    // (0,0,4), c = (4,0,0), the point (1,0,1) gives 4, 8 and 4, so it is inside; reversed corners
    // would reject it.
    return edge(a, b) >= 0.0f && edge(b, c) >= 0.0f && edge(c, a) >= 0.0f;
}

// Seen along one axis (coordinates u and v), the point lies inside the triangle: the three
// edge products have no pair of opposite sign.
static bool InsideAxes(const KZS_VECTOR& p, const KZS_VECTOR* c, s32 u, s32 v) {
    f32 e[3];
    for (s32 i = 0; i < 3; i++) {
        const KZS_VECTOR& s = c[i];
        const KZS_VECTOR& t = c[(i + 1) % 3];
        e[i] = (Coord(t, u) - Coord(s, u)) * (Coord(p, v) - Coord(s, v)) -
               (Coord(t, v) - Coord(s, v)) * (Coord(p, u) - Coord(s, u));
    }
    bool neg = e[0] < 0.0f || e[1] < 0.0f || e[2] < 0.0f;
    bool pos = e[0] > 0.0f || e[1] > 0.0f || e[2] > 0.0f;
    return !(neg && pos);
}

static bool WithinReach(const KZS_VECTOR& c0, const KZS_VECTOR& p) {
    f32 dx = c0.x - p.x, dy = c0.y - p.y, dz = c0.z - p.z;
    if (std::fabs(dx) > PROBE_REACH || std::fabs(dy) > PROBE_REACH || std::fabs(dz) > PROBE_REACH)
        return false;
    return dx * dx + dy * dy + dz * dz <= PROBE_REACH * PROBE_REACH;
}

// ---------------------------------------------------------------------------------------------
// Side probes

s32 LandRayAxes(KZS_OBJECT* object, LandAxesQuery* q) {
    if (!q) return 0;
    LandRayResult* below[3] = {&q->xBelow, &q->yBelow, &q->zBelow};
    LandRayResult* above[3] = {&q->xAbove, &q->yAbove, &q->zAbove};
    for (s32 a = 0; a < 3; a++) {
        below[a]->hit = above[a]->hit = 0;
        below[a]->height = Coord(q->pos, a) + PROBE_REACH;
        above[a]->height = Coord(q->pos, a) - PROBE_REACH;
    }
    LandCacheSlot* s = LandCacheSlotOf(object);
    if (!s) return 0;
    const KZS_VECTOR& p = q->pos;
    // Along z (inside test in x and y), along x (in y and z), along y (in x and z).
    static const s32 order[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 0, 2}};
    for (LandPoly* poly = s->first; poly; poly = poly->next) {
        if (!WithinReach(poly->corner[0], p)) continue;
        KZS_VECTOR n;
        PolygonNormal(&n, &poly->corner[2], &poly->corner[1], &poly->corner[0]);
        f32 d = -kzInnerProduct(&n, &poly->corner[0]);
        for (const s32* o : order) {
            s32 w = o[0];
            f32 nw = Coord(n, w);
            // nw is twice the triangle's area seen along w; under 0.01 the face is nearly parallel
            // to that axis or tiny, and the division below would be unstable.
            if (nw * nw < 0.0001f) continue;
            if (!InsideAxes(p, poly->corner, o[1], o[2])) continue;
            // This solves the plane for the w coordinate on the line through p. A wall at x = 3
            // with normal (1, 0, 0) has d = -3, so h = 3 along x, and a point at x = 5 gets it as
            // xBelow.
            f32 h = -(Coord(n, o[1]) * Coord(p, o[1]) + Coord(n, o[2]) * Coord(p, o[2]) + d) / nw;
            if (Coord(p, w) > h) {
                if (below[w]->hit && !(h > below[w]->height)) continue;
                StoreResult(*below[w], h, n, s->flags);
            } else {
                if (above[w]->hit && !(h < above[w]->height)) continue;
                StoreResult(*above[w], h, n, s->flags);
            }
        }
    }
    for (s32 a = 0; a < 3; a++)
        if (below[a]->hit || above[a]->hit) return 1;
    return 0;
}

// The side probe over the near entries; with water, water-type entries count too and the
// result tells whether the nearest floor is water.
static s32 NearestSides(LandAxesQuery* q, bool withWater) {
    if (!q) return 0;
    LandRayResult* kept[6] = {&q->xBelow, &q->xAbove, &q->yBelow, &q->yAbove, &q->zBelow, &q->zAbove};
    for (s32 i = 0; i < 6; i++) {
        *kept[i] = {};
        kept[i]->height = (i & 1) ? LAND_NO_CEILING : LAND_NO_FLOOR;
    }
    s32 n = LandObjGather(q->pos.x, q->pos.y, q->pos.z, 1.0f);
    s32 found = 0;
    bool floorWater = false;
    for (s32 i = 0; i < n; i++) {
        const NearEntry& e = LandNearList[i];
        if (e.owner) {
            const LandColliModel* m = LandModelOf(e.object);
            if (!m) continue;
            KZS_VECTOR c = {e.object->pos[0], e.object->pos[1], e.object->pos[2]};
            if (kzDistance(&c, &q->pos) > m->radius * LandScaleMax(e.object)) continue;
        }
        if (!withWater && (e.flags & LAND_WATER_MASK)) continue;
        LandAxesQuery scratch{};
        scratch.pos = q->pos;
        if (!LandRayAxes(e.object, &scratch)) continue;
        found = 1;
        const LandRayResult* got[6] = {&scratch.xBelow, &scratch.xAbove, &scratch.yBelow,
                                       &scratch.yAbove, &scratch.zBelow, &scratch.zAbove};
        for (s32 k = 0; k < 6; k++) {
            if (!got[k]->hit) continue;
            f32 c = Coord(q->pos, k / 2);
            if (!(std::fabs(got[k]->height - c) < std::fabs(kept[k]->height - c))) continue;
            *kept[k] = *got[k];
            // Slot 2 is yBelow: the mark follows whichever entry currently holds the nearest
            // floor, so a solid floor nearer than water clears it.
            if (k == 2) floorWater = (e.flags & LAND_WATER_MASK) != 0;
        }
    }
    // The two callers get different meanings: without water, whether any side was found; with
    // water, whether the floor is water. LandGetNearestSides2 therefore returns 0 over dry ground
    // even when sides were filled in.
    return withWater ? (floorWater ? 1 : 0) : found;
}

s32 LandGetNearestSides(LandAxesQuery* q) {
    return NearestSides(q, false);
}
s32 LandGetNearestSides2(LandAxesQuery* q) {
    return NearestSides(q, true);
}

// ---------------------------------------------------------------------------------------------
// Sphere test

// The angles of a contact's oriented normal, with the poles taken apart.
static void ContactAngles(const KZS_VECTOR& n, KZS_ANGLE* ax, KZS_ANGLE* az) {
    // With the normal along z both x and y are near zero and atan2 would return an arbitrary turn,
    // so angleZ is set to 0 and angleX to a quarter turn, 0x4000 of 65536, or three quarters for
    // -z.
    bool flat = std::fabs(n.x) <= 0.002f && std::fabs(n.y) <= 0.002f;
    if (n.z > 0.99996f || (flat && n.z > 0.0f)) {
        *ax = 0x4000, *az = 0;
    } else if (n.z < -0.99996f || (flat && n.z < 0.0f)) {
        *ax = 0xc000, *az = 0;
    } else {
        AnglesOf(n, ax, az);
    }
}

// The first position of the sweep (local start p, local move mv) that touches the triangle,
// or false.
static bool SweepTouch(const KZS_VECTOR& p, const KZS_VECTOR& mv, f32 radius, const KZS_VECTOR* c,
                       f32 radius2, s32 vertexMode, KZS_VECTOR* at) {
    auto touches = [&](const KZS_VECTOR& x) {
        // The sphere must reach the plane and its centre project inside the triangle; an edge or
        // corner brushed from outside does not count. Vertex mode instead asks whether the centre
        // is within the polygon's own radius2 of a corner.
        if (!(std::fabs(x.y) <= radius)) return false;
        if (!vertexMode) return InsideLocal(x, c[0], c[1], c[2]);
        for (s32 i = 0; i < 3; i++) {
            KZS_VECTOR d = VSub(x, c[i]);
            if (kzLengthSquared(&d) < radius2) return true;
        }
        return false;
    };
    f32 len = kzVectorLength(&mv);
    // Half-radius steps cannot jump a plane, since the sphere touches it over a depth of two
    // radii. Radius 5 and a move of 6 test t = 0, 2.5 and 5, then the end at 6.
    f32 step = radius * 0.5f;
    if (step > 0.0f && len > 0.0f) {
        KZS_VECTOR dir = VMul(mv, 1.0f / len);
        if (len / step > (f32)SWEEP_STEPS_MAX)
            GameLogRefuse("land query", "land sphere sweep of %.1f with radius %.3f cut to %d steps",
                          (double)len, (double)radius, SWEEP_STEPS_MAX);
        f32 t = 0.0f;
        for (s32 k = 0; t < len && k < SWEEP_STEPS_MAX; k++, t += step) {
            KZS_VECTOR x = VAdd(p, VMul(dir, t));
            if (touches(x)) {
                *at = x;
                return true;
            }
        }
    } else if (touches(p)) {
        *at = p;
        return true;
    }
    // The loop stops short of len, so the end is tested on its own; it is also the one position
    // checked beyond a sweep cut at the step limit.
    KZS_VECTOR end = VAdd(p, mv);
    if (!touches(end)) return false;
    *at = end;
    return true;
}

s32 LandSphereHit(KZS_OBJECT* object, LandSphereQuery* q, s32 vertexMode) {
    if (!q) return 0;
    LandCacheSlot* s = LandCacheSlotOf(object);
    if (!s) return 0;
    s32 count = 0;
    // Candidates from the last gather, bounded by the candidate array.
    s32 first = s->candidates ? (s32)(s->candidates - LandCandidates) : 0;
    s32 avail = s->candidateCount;
    // The slice must lie wholly inside the filled part of LandCandidates; otherwise it counts as
    // empty rather than being read out of bounds.
    if (!s->candidates || first < 0 || first > LandCandidateCount || avail < 0 ||
        avail > LandCandidateCount - first)
        avail = 0;
    for (s32 i = 0; i < avail && count < LAND_CONTACT_MAX; i++) {
        const LandPoly* poly = s->candidates[i];
        if (!poly) continue;
        const KZS_VECTOR& c0 = poly->corner[0];
        KZS_VECTOR raw;
        PolygonNormal(&raw, &poly->corner[2], &poly->corner[1], &c0);
        KZS_VECTOR n = UnitOr(raw);
        PolyFrame f = FrameOf(n);
        KZS_VECTOR c[3] = {
            {0, 0, 0}, ToLocal(f, VSub(poly->corner[1], c0)), ToLocal(f, VSub(poly->corner[2], c0))};
        KZS_VECTOR p = ToLocal(f, VSub(q->pos, c0));
        KZS_VECTOR mv = ToLocal(f, q->move);
        KZS_VECTOR at;
        if (!SweepTouch(p, mv, q->radius, c, poly->radius2, vertexMode, &at)) continue;
        LandContactPoly[count] = poly;
        LandContact& k = LandContacts[count++];
        // A double-sided polygon met from behind takes the reversed normal and pushes the sphere
        // out at the back. One-sided polygons keep their normal whatever side the start is on.
        bool flip = (poly->attribute & LAND_POLY_DOUBLE_SIDED) && p.y < 0.0f;
        k.normal = n;
        k.orientedNormal = flip ? VMul(n, -1.0f) : n;
        ContactAngles(k.orientedNormal, &k.angleX, &k.angleZ);
        KZS_VECTOR foot = {at.x, 0.0f, at.z};
        k.planePoint = VAdd(c0, ToWorld(f, foot));
        // The pushed centre stands one radius off the plane, level with the contact point: with
        // radius 2.5, a sphere touching at height 1 is moved to 2.5.
        foot.y = flip ? -q->radius : q->radius;
        k.pushedCentre = VAdd(c0, ToWorld(f, foot));
        k.tangentMove = ToWorld(f, {mv.x, 0.0f, mv.z});
        k.normalMove = ToWorld(f, {0.0f, mv.y, 0.0f});
        k.startHeight = p.y;
        k.endHeight = p.y + mv.y;
    }
    // Without a contact the query's result fields keep what an earlier call wrote, so only a
    // return of 1 makes them valid.
    if (!count) return 0;
    s32 best = 0;
    KZS_VECTOR plane = {0, 0, 0}, pushed = {0, 0, 0};
    // The contact ending lowest against its plane supplies the normal, angles and moves; the two
    // points are averaged over all contacts.
    for (s32 i = 0; i < count; i++) {
        if (LandContacts[i].endHeight < LandContacts[best].endHeight) best = i;
        plane = VAdd(plane, LandContacts[i].planePoint);
        pushed = VAdd(pushed, LandContacts[i].pushedCentre);
    }
    const LandContact& k = LandContacts[best];
    q->contactCount = (s16)count;
    q->nearest = (s16)best;
    q->angleX = k.angleX;
    q->angleZ = k.angleZ;
    q->normal = k.normal;
    q->orientedNormal = k.orientedNormal;
    q->tangentMove = k.tangentMove;
    q->normalMove = k.normalMove;
    q->planePoint = VMul(plane, 1.0f / (f32)count);
    q->pushedCentre = VMul(pushed, 1.0f / (f32)count);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Ray cast

s32 LandRayCast(LandRayCastQuery* q) {
    if (!q) return 0;
    // A length outside 0.01 to 400, NaN included, becomes 400, and the caller sees the changed
    // value in the query.
    if (!(q->length >= 0.01f && q->length <= 400.0f)) q->length = 400.0f;
    q->hit = 0;
    s32 n = LandObjGather(q->origin.x, q->origin.y, q->origin.z, q->length);
    f32 bound = (q->length + PROBE_REACH) * (q->length + PROBE_REACH);
    for (s32 i = 0; i < n; i++) {
        const NearEntry& e = LandNearList[i];
        LandCacheSlot* s = LandCacheSlotOf(e.object);
        if (!s) continue;
        for (LandPoly* poly = s->first; poly; poly = poly->next) {
            const KZS_VECTOR& c0 = poly->corner[0];
            s32 behind = 0;
            for (s32 k = 0; k < 3; k++) {
                KZS_VECTOR d = VSub(poly->corner[k], q->origin);
                if (kzInnerProduct(&d, &q->dir) < 0.0f) behind++;
            }
            if (behind == 3) continue;
            KZS_VECTOR raw;
            PolygonNormal(&raw, &poly->corner[2], &poly->corner[1], &c0);
            bool twoSided = (poly->attribute & LAND_POLY_DOUBLE_SIDED) != 0;
            // raw is not normalised, so the limit of -0.01 scales with the triangle's area; a
            // single-sided face is hit only by a ray running against its normal.
            if (!twoSided && !(kzInnerProduct(&raw, &q->dir) <= -0.01f)) continue;
            KZS_VECTOR nrm = UnitOr(raw);
            KZS_PLANE plane = {c0, nrm};
            f32 dist = kzPlaneDistance(&plane, nullptr, &q->origin);
            if (dist * dist > bound) continue;
            PolyFrame f = FrameOf(nrm);
            KZS_VECTOR o = ToLocal(f, VSub(q->origin, c0));
            KZS_VECTOR d = ToLocal(f, q->dir);
            // The ray must approach the plane from whichever side it starts on, and a d.y of at
            // least 0.01 in size keeps the division below finite.
            if (o.y < 0.0f ? !(d.y >= 0.01f) : !(d.y <= -0.01f)) continue;
            KZS_VECTOR at = VAdd(o, VMul(d, -o.y / d.y));
            at.y = 0.0f;
            KZS_VECTOR c[3] = {
                {0, 0, 0}, ToLocal(f, VSub(poly->corner[1], c0)), ToLocal(f, VSub(poly->corner[2], c0))};
            if (!InsideLocal(at, c[0], c[1], c[2])) continue;
            KZS_VECTOR world = VAdd(c0, ToWorld(f, at));
            f32 len = kzDistance(&q->origin, &world);
            if (len > q->length) continue;
            if (q->hit && !(len < q->distance)) continue;
            q->hit = 1;
            q->distance = len;
            q->point = world;
            q->flags = e.flags;
            // The polygon's own normal is returned even when a double-sided face is hit from
            // behind, so it may point along the ray.
            q->normal = nrm;
            AnglesOf(nrm, &q->angleX, &q->angleZ);
        }
    }
    return (s32)q->hit;
}

// ---------------------------------------------------------------------------------------------
// Segment move and small helpers

f32 SegmentClosestPoint(KZS_VECTOR* out, const KZS_VECTOR* a, const KZS_VECTOR* b, const KZS_VECTOR* p) {
    if (!a || !b || !p) return 0.0f;
    KZS_VECTOR ab = VSub(*b, *a), ap = VSub(*p, *a), ba = VSub(*a, *b), bp = VSub(*p, *b);
    KZS_VECTOR c;
    // A point before a or past b snaps to that end; only between them is the perpendicular foot
    // used. For a = (0,0,0), b = (10,0,0), p = (-3,4,0) the product is -30, so a is the closest
    // point, at distance 5.
    if (kzInnerProduct(&ap, &ab) < 0.0f)
        c = *a;
    else if (kzInnerProduct(&bp, &ba) < 0.0f)
        c = *b;
    else {
        KZS_LINE line = {*a, ab};
        kzLineDistance(&line, &c, p);
    }
    if (out) *out = c;
    return kzDistance(&c, p);
}

// v := Rz Rx Ry v: the object's own matrix order (rotate Z, then X, then Y, post-multiplied).
static void RotateZXY(KZS_VECTOR* v, const KZS_ANGLE* ang) {
    KZS_MATRIX m;
    LandMatrixIdentity(&m);
    kzRotateZ(&m, ang[2]);
    kzRotateX(&m, ang[0]);
    kzRotateY(&m, ang[1]);
    kzCalcPoint(&m, v, v, 1);
}

void VectorRotateByObject(KZS_VECTOR* vector, const TaskData1* data1) {
    if (!vector || !data1) return;
    RotateZXY(vector, data1->ang);
}

s32 LandSegmentMove(KZS_VECTOR* pos, KZS_VECTOR* move, KZS_ANGLE* rotation, f32 radius) {
    if (!pos || !move) return 0;
    LandSphereQuery q{};
    q.radius = radius;
    q.pos = *pos;
    q.move = *move;
    q.up = {0.0f, 1.0f, 0.0f};
    if (rotation) RotateZXY(&q.up, rotation);
    LandPolyGather(&q);
    s32 result = 0;
    KZS_VECTOR keptCentre{}, keptTangent{};
    KZS_ANGLE keptAx = 0, keptAz = 0;
    s32 keptRot[3] = {0, 0, 0};
    f32 keptDist = 0.0f;
    for (s32 i = 0; i < LandNearCount && LandNearList && radius > 0.0f; i++) {
        const NearEntry& e = LandNearList[i];
        if (e.flags & LAND_SEGMENT_SKIP) continue;
        // q.pos and q.move are not changed by a hit, so each object is tested with the same full
        // sweep and only the result fields are overwritten.
        if (!LandSphereHit(e.object, &q, 0)) continue;
        if (rotation && q.orientedNormal.y < 0.0f) {
            // Touching an overhang: keep the nearer of the two turned-over orientations.
            const KZS_VECTOR& n = q.orientedNormal;
            KZS_ANGLE ax = kzFloatToInt(std::asin(ClampUnit(n.z)) * ANGLE_PER_RADIAN);
            KZS_ANGLE az = kzFloatToInt(std::asin(ClampUnit(n.x)) * -ANGLE_PER_RADIAN);
            // The cast to 16 bits wraps the difference to the shorter way round. With normal (0,
            // -1, 0) and rotation x 0x7000, z 0, dx is 0x1000 and dz 0x8000, so x is the one
            // turned over.
            s32 dx = std::abs((s32)(int16_t)(0x8000 - ax - rotation[0]));
            s32 dz = std::abs((s32)(int16_t)(0x8000 - az - rotation[2]));
            if (dx < dz)
                q.angleX = 0x8000 - ax, q.angleZ = az;
            else
                q.angleX = ax, q.angleZ = 0x8000 - az;
        }
        s32 rot[3] = {0, 0, 0};
        if (e.owner && e.owner->work56) {
            const MovingLandDelta* d = reinterpret_cast<const MovingLandDelta*>(e.owner->work56);
            // The owner's own step is added so that the object rides along with moving land, and
            // its turn is saved to be added after the choice.
            q.pushedCentre = VAdd(q.pushedCentre, {d->pos[0], d->pos[1], d->pos[2]});
            rot[0] = d->rot[0], rot[1] = d->rot[1], rot[2] = d->rot[2];
        }
        KZS_VECTOR off = VSub(q.pushedCentre, *pos);
        f32 dist = kzLengthSquared(&off);
        if (!result || dist < keptDist) {
            keptDist = dist;
            keptCentre = q.pushedCentre;
            keptTangent = q.tangentMove;
            keptAx = q.angleX, keptAz = q.angleZ;
            keptRot[0] = rot[0], keptRot[1] = rot[1], keptRot[2] = rot[2];
        }
        // The bits gather over every object touched here, so wall and floor can both be set
        // although one contact is kept. With GravityDir a unit vector straight down, a surface
        // counts as floor up to 60 degrees from level.
        result |= kzInnerProduct(&q.orientedNormal, &GravityDir) > -0.5f ? LAND_MOVE_WALL : LAND_MOVE_FLOOR;
    }
    // Without contact, pos, move and rotation stay untouched, and the caller must apply the move
    // itself.
    if (!result) return 0;
    *pos = keptCentre;
    *move = keptTangent;
    if (rotation) {
        rotation[0] = keptAx + keptRot[0];
        rotation[1] += keptRot[1];
        rotation[2] = keptAz + keptRot[2];
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Gravity movers of simple falling objects

namespace {

// Whether an object already on the ground is swept again; in the air the sweep runs under all
// three. With GROUND_TEST_NEVER a landed object is not moved here while its ground bit stays set.
enum GroundTest { GROUND_TEST_ALWAYS, GROUND_TEST_WHEN_PUSHED, GROUND_TEST_NEVER };

struct GravityMover {
    f32 gravity; // added to the y speed each step in the air
    f32 drag;    // air drag on x and z
    f32 probe;   // height of the sphere's centre above the position
    f32 radius;  // sphere radius
    f32 lift;    // distance from the sphere's centre down to the position after landing
    GroundTest groundTest;
    bool frozenMoves;   // a frozen object still moves (it is only not enlisted)
    bool wallDamp;      // a wall hit damps the x and z speeds
    bool gravityAsPush; // the gravity is kept in the push's y word
};

// The mover's 64-byte record.
struct GravityMoveWork {
    KZS_VECTOR velocity;
    KZS_VECTOR push;
    u32 word[10];
};
static_assert(sizeof(GravityMoveWork) == 64);

} // namespace

enum : u16 { GRAVITY_ON_GROUND = 0x1, GRAVITY_FLOOR_ONLY = 0x2, GRAVITY_FROZEN = 0x8000 };

// pos := from - (0, lift, 0) turned by ang.
static void HangBelow(KZS_VECTOR* pos, const KZS_VECTOR& from, f32 lift, const KZS_ANGLE* ang) {
    KZS_VECTOR down = {0.0f, lift, 0.0f};
    RotateZXY(&down, ang);
    *pos = VSub(from, down);
}

// One step: update the speeds, sweep from the sphere's centre, place the object, enlist it for
// collision unless frozen, then zero the push. The push therefore lasts one run and must be set
// anew each time; an early return for a frozen object leaves it in place.
static s32 GravityMoveRun(Task* task, const GravityMover& g) {
    if (!task || !task->data1 || !task->work64) {
        GameLogRefuse("gravity mover", "gravity mover without its records"); // asked every step
        return 0;
    }
    TaskData1* d = task->data1;
    GravityMoveWork* w = reinterpret_cast<GravityMoveWork*>(task->work64);
    bool frozen = (d->status & GRAVITY_FROZEN) != 0;
    if (frozen && !g.frozenMoves) {
        d->status &= (u16)~GRAVITY_ON_GROUND;
        return 0x8000;
    }
    KZS_VECTOR& v = w->velocity;
    bool onGround = (d->status & GRAVITY_ON_GROUND) != 0;
    if (onGround) {
        v.y = 0.0f;
        v.x *= 0.1f;
        v.z *= 0.1f;
        // Sliding speed dies out fast: 30 becomes 3, then 0.3, which is cut to 0.
        if (std::fabs(v.x) <= 1.0f) v.x = 0.0f;
        if (std::fabs(v.z) <= 1.0f) v.z = 0.0f;
    } else {
        v.x *= g.drag;
        v.z *= g.drag;
        // The sweep adds push to velocity, so with this setting it reaches one gravity step
        // further down than the velocity alone.
        if (g.gravityAsPush) w->push.y = g.gravity;
        v.y += g.gravity;
        v.y = v.y > 6.0f ? 6.0f : v.y < -6.0f ? -6.0f : v.y;
    }
    bool pushed = w->push.x != 0.0f || w->push.y != 0.0f || w->push.z != 0.0f;
    bool test = !onGround || g.groundTest == GROUND_TEST_ALWAYS ||
                (g.groundTest == GROUND_TEST_WHEN_PUSHED && pushed);
    if (test) {
        // The centre starts slightly lower than landing left it: ObjectGravityMove lands with the
        // centre 2.5 above the position and probes at 2.48, so on level ground the sphere of
        // radius 2.5 still touches and the object stays grounded.
        KZS_VECTOR start = {0.0f, g.probe, 0.0f};
        VectorRotateByObject(&start, d);
        start = VAdd(start, d->pos);
        KZS_VECTOR motion = VAdd(v, w->push);
        KZS_ANGLE rot[3] = {d->ang[0], d->ang[1], d->ang[2]};
        s32 r = LandSegmentMove(&start, &motion, rot, g.radius);
        bool floorOnly = (d->status & GRAVITY_FLOOR_ONLY) != 0;
        // With the floor-only bit, touching just a wall moves the object to the pushed place but
        // leaves it airborne and upright.
        if ((floorOnly && (r & LAND_MOVE_FLOOR)) || (!floorOnly && r)) {
            d->ang[0] = rot[0], d->ang[1] = rot[1], d->ang[2] = rot[2];
            HangBelow(&d->pos, start, g.lift, d->ang);
            d->status |= GRAVITY_ON_GROUND;
        } else if (r) {
            HangBelow(&d->pos, start, g.lift, rot);
            d->status &= (u16)~GRAVITY_ON_GROUND;
            d->ang[0] = d->ang[2] = 0;
        } else {
            d->pos = VAdd(d->pos, v);
            d->status &= (u16)~GRAVITY_ON_GROUND;
            d->ang[0] = d->ang[2] = 0;
        }
        if (g.wallDamp && (r & LAND_MOVE_WALL)) {
            v.x *= 0.1f;
            v.z *= 0.1f;
        }
    }
    s32 result = 0x8000;
    if (!frozen) result = ColliEnlist(task);
    d->status &= (u16)~0x38;
    w->push = {0.0f, 0.0f, 0.0f};
    return result;
}

s32 ObjectGravityMove(Task* task) {
    return GravityMoveRun(task, {-0.02f, 0.996f, 2.48f, 2.5f, 2.5f, GROUND_TEST_ALWAYS, false, true, true});
}

s32 ObjectGravityMoveEnlist(Task* task) {
    return GravityMoveRun(task,
                          {-0.1f, 0.98f, 4.9f, 5.0f, 5.0f, GROUND_TEST_WHEN_PUSHED, true, false, false});
}

s32 ObjectGravityMoveHigh(Task* task) {
    // On level ground the centre ends 5 above the surface and the lift is 15, so the position
    // comes to rest 10 below it. Once landed, the object is not swept again.
    return GravityMoveRun(task, {-0.1f, 0.98f, 14.9f, 5.0f, 15.0f, GROUND_TEST_NEVER, false, false, false});
}
