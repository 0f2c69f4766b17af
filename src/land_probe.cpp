// Up-down probes of the land and the floor and water-surface probe: the nearest plane below
// and above a point among one object's cached polygons (or its own model), the ground height
// under a point, and the floor and surface above a walking character.
#include <cmath>

#include "src/land_local.h"
#include "src/stage_loop.h"
#include "src/task.h"

// Finds the planes straight below and above a point by solving each triangle's plane for y at the
// point's x and z. LandRayUpDown feeds cached polygons and LandRayUpDownModel the object's own
// model into UpDownTriangle, which keeps the nearest floor and ceiling in the query.
// LandNearUpDown adds a bounds check and the owner's y step for one near entry.
// LandGetGroundHeight gathers the near list itself, while LandFloorProbe reads the list an earlier
// gather left, so that gather must come first.
static constexpr f32 PROBE_REACH = 220.0f;
static constexpr f32 ANGLE_PER_RADIAN = 65536.0f / 6.2831855f;

// The cross product (c - a) x (b - a), not normalised: its length is twice the triangle's area,
// and a zero-area triangle gives a zero vector. Callers pass corners 2, 1, 0, so corners (0,0,0),
// (0,0,1), (1,0,0) give (0,1,0), an upward face.
void PolygonNormal(KZS_VECTOR* out, const KZS_VECTOR* a, const KZS_VECTOR* b, const KZS_VECTOR* c) {
    KZS_VECTOR u = {c->x - a->x, c->y - a->y, c->z - a->z};
    KZS_VECTOR v = {b->x - c->x, b->y - c->y, b->z - c->z};
    *out = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// The unit normal ((0, 1, 0) for a zero vector) and its two angles.
static void NormalAngles(const KZS_VECTOR& n, KZS_VECTOR* unit, KZS_ANGLE* ax, KZS_ANGLE* az) {
    f32 len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    *unit = len > 0.0f ? KZS_VECTOR{n.x / len, n.y / len, n.z / len} : KZS_VECTOR{0.0f, 1.0f, 0.0f};
    f32 s = unit->z > 1.0f ? 1.0f : unit->z < -1.0f ? -1.0f : unit->z;
    *ax = kzFloatToInt(std::asin(s) * ANGLE_PER_RADIAN);
    *az = kzFloatToInt(std::atan2(unit->x, unit->y) * -ANGLE_PER_RADIAN);
}

// Seen from above, the point lies inside the triangle (edge products of no opposite signs).
static bool InsideXZ(const KZS_VECTOR& p, const KZS_VECTOR& a, const KZS_VECTOR& b, const KZS_VECTOR& c) {
    f32 e0 = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    f32 e1 = (c.x - b.x) * (p.z - b.z) - (c.z - b.z) * (p.x - b.x);
    f32 e2 = (a.x - c.x) * (p.z - c.z) - (a.z - c.z) * (p.x - c.x);
    // Either winding is accepted, and a zero product counts as inside, so a point on an edge
    // shared by two triangles counts for both.
    bool neg = e0 < 0.0f || e1 < 0.0f || e2 < 0.0f;
    bool pos = e0 > 0.0f || e1 > 0.0f || e2 > 0.0f;
    return !(neg && pos);
}

static void Store(LandRayResult& r, f32 h, const KZS_VECTOR& n, const u32* flags) {
    r.hit = 1;
    if (flags) r.flags = *flags;
    NormalAngles(n, &r.normal, &r.angleX, &r.angleZ);
    r.height = h;
}

// The up-down test of one triangle; returns true when it replaced a result.
static bool UpDownTriangle(LandUpDownQuery* q, const KZS_VECTOR& c0, const KZS_VECTOR& c1,
                           const KZS_VECTOR& c2, const u32* flags) {
    const KZS_VECTOR& p = q->pos;
    if (!InsideXZ(p, c0, c1, c2)) return false;
    KZS_VECTOR n;
    PolygonNormal(&n, &c2, &c1, &c0);
    // n.y is twice the triangle's area seen from above, so this drops walls and slivers below 0.01
    // before the division by n.y.
    if (n.y * n.y < 0.0001f) return false;
    f32 d = -(n.x * c0.x + n.y * c0.y + n.z * c0.z);
    // The plane equation solved for y. A level triangle at y = 5 with normal (0, 1, 0) has d = -5,
    // so h = 5 at any x and z.
    f32 h = -(n.x * p.x + n.z * p.z + d) / n.y;
    // The side is chosen by height alone, not by the way the face looks; a plane exactly at the
    // point's height goes to the ceiling, which LandFloorProbe relies on.
    if (p.y > h) {
        if (q->floor.hit && !(h > q->floor.height)) return false;
        Store(q->floor, h, n, flags);
    } else {
        if (q->ceiling.hit && !(h < q->ceiling.height)) return false;
        Store(q->ceiling, h, n, flags);
    }
    return true;
}

s32 LandRayUpDown(KZS_OBJECT* object, LandUpDownQuery* q) {
    if (!q) return 0;
    q->floor.hit = 0;
    q->ceiling.hit = 0;
    // A miss leaves the floor height above the point and the ceiling height below it, so a height
    // means something only with its hit flag set.
    q->floor.height = q->pos.y + PROBE_REACH;
    q->ceiling.height = q->pos.y - PROBE_REACH;
    LandCacheSlot* s = LandCacheSlotOf(object);
    if (!s) return 0;
    const KZS_VECTOR& p = q->pos;
    for (LandPoly* poly = s->first; poly; poly = poly->next) {
        const KZS_VECTOR& c0 = poly->corner[0];
        f32 dx = c0.x - p.x, dy = c0.y - p.y, dz = c0.z - p.z;
        if (std::fabs(dx) > PROBE_REACH || std::fabs(dy) > PROBE_REACH || std::fabs(dz) > PROBE_REACH)
            continue;
        if (dx * dx + dy * dy + dz * dz > PROBE_REACH * PROBE_REACH) continue;
        UpDownTriangle(q, poly->corner[0], poly->corner[1], poly->corner[2], &s->flags);
    }
    return q->floor.hit || q->ceiling.hit;
}

s32 LandRayUpDownModel(LandUpDownQuery* q, KZS_OBJECT* object) {
    if (!q) return 0;
    q->floor.hit = 0;
    q->ceiling.hit = 0;
    const LandColliModel* model = LandModelOf(object);
    if (!model) return 0;
    // Translation, rotation and scale unless the node's evaluation flags skip them; with all
    // three skipped the vertices are taken as they are.
    KZS_MATRIX m;
    LandMatrixIdentity(&m);
    u32 ev = object->evalFlags;
    if (!(ev & KZOBJ_NO_TRANSLATE)) kzTranslate(&m, object->pos[0], object->pos[1], object->pos[2]);
    if (!(ev & KZOBJ_NO_ROTATE)) kzRotateZYX(&m, object->ang[2], object->ang[1], object->ang[0]);
    if (!(ev & KZOBJ_NO_SCALE)) LandMatrixScale(&m, object->scale[0], object->scale[1], object->scale[2]);
    bool asIs = (ev & (KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE | KZOBJ_NO_SCALE)) ==
                (KZOBJ_NO_TRANSLATE | KZOBJ_NO_ROTATE | KZOBJ_NO_SCALE);
    // Vertices arrive already transformed, so normals and angles are those of the placed object.
    // On a miss the heights stay as the caller left them.
    LandModelTriangles(model, asIs ? nullptr : &m,
                       [&](const KZS_VECTOR& a, const KZS_VECTOR& b, const KZS_VECTOR& c, u32) {
                           UpDownTriangle(q, a, b, c, nullptr);
                           return true;
                       });
    return q->floor.hit || q->ceiling.hit;
}

// The y position change of this step of a moving land object's owner (0 without one).
static f32 OwnerLift(const Task* owner) {
    // work56 is read as a MovingLandDelta whenever it is set, so an owner of near land must keep
    // nothing else there.
    if (!owner || !owner->work56) return 0.0f;
    return reinterpret_cast<const MovingLandDelta*>(owner->work56)->pos[1];
}

s32 LandNearUpDown(const NearEntry& e, LandUpDownQuery* q) {
    if (!q) return 0;
    if (e.owner) {
        const LandColliModel* m = e.object ? LandModelOf(e.object) : nullptr;
        const f32 dx = m ? e.object->pos[0] - q->pos.x : 0.0f, dz = m ? e.object->pos[2] - q->pos.z : 0.0f;
        if (!m || std::sqrt(dx * dx + dz * dz) > m->radius * LandScaleMax(e.object)) {
            q->floor.hit = q->ceiling.hit = 0;
            return 0;
        }
    }
    const s32 found = LandRayUpDown(e.object, q);
    // The step is added after the search: a cached floor at 40 under an owner rising 1.5 is
    // reported as 41.5.
    const f32 lift = OwnerLift(e.owner);
    q->floor.height += lift;
    q->ceiling.height += lift;
    return found;
}

f32 LandGetGroundHeight(f32 x, f32 y, f32 z, KZS_ANGLE* rotation) {
    s32 n = LandObjGather(x, y, z, 10.0f);
    f32 best = LAND_NO_FLOOR;
    if (rotation) rotation[0] = rotation[2] = 0;
    for (s32 i = 0; i < n; i++) {
        const NearEntry& e = LandNearList[i];
        if (e.flags & LAND_WATER_MASK) continue;
        LandUpDownQuery q = {};
        q.pos = {x, y, z};
        LandNearUpDown(e, &q);
        // The lift can raise a floor found below y past it: with y = 10, a floor at 9.5 and a lift
        // of 1 give 10.5, which is rejected.
        if (q.floor.hit && q.floor.height <= y && q.floor.height > best) {
            best = q.floor.height;
            if (rotation) {
                rotation[0] = q.floor.angleX;
                rotation[2] = q.floor.angleZ;
            }
        }
    }
    return best;
}

void LandFloorProbe(const KZS_VECTOR* point, LandFloorRecord* r) {
    if (!point || !r) return;
    r->prevUpperFlags = r->upperFlags;
    r->prevFloorFlags = r->floorFlags;
    r->upperHeight = LAND_NO_CEILING;
    r->floorHeight = LAND_NO_FLOOR;
    r->upperFlags = r->floorFlags = 0;
    // Probing one unit above the feet lets a floor up to 1 higher than the point still count as
    // floor.
    const f32 probeY = point->y + 1.0f;
    for (s32 i = 0; i < LandNearCount && LandNearList; i++) {
        const NearEntry& e = LandNearList[i];
        const LandColliModel* m = LandModelOf(e.object);
        if (!m) continue;
        LandUpDownQuery q = {};
        q.pos = {point->x, probeY, point->z};
        if (e.flags & LAND_WATER_MASK) {
            LandRayUpDownModel(&q, e.object);
            f32 h = q.ceiling.height;
            if (!q.ceiling.hit || !(h > probeY)) continue;
            // On stage 34 the lowest surface wins, and solid ceilings compete with it below.
            // Elsewhere the last water entry in the list wins and replaces a ceiling already
            // found.
            if (StageNumber == 34 && !(h < r->upperHeight)) continue;
            r->upperHeight = h;
            r->upperFlags = e.flags;
            continue;
        }
        if (e.owner && e.owner->data1 && !(e.owner->data1->status & 0x100)) continue;
        KZS_VECTOR c = {e.object->pos[0], e.object->pos[1], e.object->pos[2]};
        if (e.flags & LAND_OFF_CENTRE) LandRotatedCentre(e.object, m, &c);
        f32 dx = c.x - point->x, dz = c.z - point->z;
        f32 reach = m->radius * LandScaleMax(e.object) + 30.0f;
        if (reach < std::sqrt(dx * dx + dz * dz)) continue;
        if (!LandRayUpDown(e.object, &q)) continue;
        // A plane exactly at the probe height is the up-down probe's ceiling (its floors lie
        // strictly below the point); for the walker it is the floor under its feet.
        if (q.ceiling.hit && q.ceiling.height == probeY) {
            q.floor = q.ceiling;
            q.ceiling.hit = 0;
        }
        f32 lift = OwnerLift(e.owner);
        q.floor.height += lift;
        q.ceiling.height += lift;
        if (q.ceiling.hit && (!(r->upperFlags & LAND_WATER_MASK) || StageNumber == 34)) {
            f32 h = q.ceiling.height;
            if (h > probeY && h < r->upperHeight) {
                r->upperHeight = h;
                r->upperFlags = e.flags;
            }
        }
        if (q.floor.hit) {
            f32 h = q.floor.height;
            if (h <= probeY && h > r->floorHeight) {
                r->floorHeight = h;
                r->floorFlags = e.flags;
                // The angles are written only with a floor; on a step without one they keep their
                // earlier values.
                r->floorAngleX = q.floor.angleX;
                r->floorAngleZ = q.floor.angleZ;
            }
        }
    }
}
