// Collision shape tests: the dispatch by the two shape forms, the steps every test shares (world
// centres, hit recording, damage, push rules, resting marks) and the tests between spheres,
// cylinders, segments, boxes, capsules and swept segments.
#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/c_colli_local.h"
#include "src/player.h"

// ---- Shared steps ----

static void RotateByAngles(KZS_MATRIX* m, const KZS_ANGLE* ang, u32 attr) {
    // The turns do not commute, so the order changes the result. It comes from the shape's attr
    // even when ang holds the object's angles, which keeps a shape's centre and axis in the same
    // convention.
    if (attr & COLLI_ATTR_ORDER_YZX) {
        kzRotateY(m, ang[1]);
        kzRotateZ(m, ang[2]);
        kzRotateX(m, ang[0]);
    } else {
        kzRotateZ(m, ang[2]);
        kzRotateX(m, ang[0]);
        kzRotateY(m, ang[1]);
    }
}

// WORLD is tested first and wins when both bits are set. An unrotated centre (0, 5, 0) on an
// object at (10, 0, 0) gives (10, 5, 0); otherwise the offset is turned by the object's angles
// first. pos is read at call time, so a push by an earlier shape pair already shows in the result.
void ColliShapeWorldCenter(const TaskData1* data1, const ColliShape* shape, KZS_VECTOR* out) {
    if (shape->attr & COLLI_ATTR_WORLD) {
        *out = shape->centre;
    } else if (shape->attr & COLLI_ATTR_UNROTATED) {
        *out = ColliAdd(data1->pos, shape->centre);
    } else {
        KZS_MATRIX m;
        kzMakeTranslate(&m, data1->pos.x, data1->pos.y, data1->pos.z);
        RotateByAngles(&m, data1->ang, shape->attr);
        KZS_VECTOR c = shape->centre;
        kzCalcPoint(&m, out, &c, 0);
    }
}

// Turns the up vector by the object's angles and then the shape's own, without any translation.
// WORLD and UNROTATED drop only the object's angles; the shape's own still count. LineTest scales
// the result by the half length to find the two ends.
void ColliShapeAxis(const TaskData1* data1, const ColliShape* shape, KZS_VECTOR* out) {
    KZS_MATRIX m;
    kzMakeTranslate(&m, 0.0f, 0.0f, 0.0f);
    if (!(shape->attr & (COLLI_ATTR_WORLD | COLLI_ATTR_UNROTATED)))
        RotateByAngles(&m, data1->ang, shape->attr);
    RotateByAngles(&m, shape->angle, shape->attr);
    const KZS_VECTOR up = {0.0f, 1.0f, 0.0f};
    kzCalcVector(&up, out, &m);
}

// Takes the difference from origin and turns it about y only, so tilts of the object play no part
// in local coordinates.
void ColliToLocal(const KZS_VECTOR* origin, const KZS_VECTOR* point, KZS_ANGLE angle, KZS_VECTOR* out) {
    KZS_MATRIX m;
    kzMakeTranslate(&m, 0.0f, 0.0f, 0.0f);
    kzRotateY(&m, angle);
    const KZS_VECTOR d = ColliSub(*point, *origin);
    kzCalcVector(&d, out, &m);
}

// Undoes ColliToLocal when given the same origin and angle: turns by the opposite angle, then adds
// the origin back. The point is rewritten in place, so it is copied before the turn.
void ColliFromLocal(KZS_VECTOR* point, const KZS_VECTOR* origin, KZS_ANGLE angle) {
    KZS_MATRIX m;
    kzMakeTranslate(&m, 0.0f, 0.0f, 0.0f);
    kzRotateY(&m, -angle);
    const KZS_VECTOR p = *point;
    KZS_VECTOR turned;
    kzCalcVector(&p, &turned, &m);
    *point = ColliAdd(*origin, turned);
}

// Height is ignored. The comparisons are strict, so a point exactly on an edge is outside, and a
// NaN coordinate gives 0.
s32 ColliInRect(const KZS_VECTOR* p, f32 ex, f32 ez) {
    return -ex < p->x && p->x < ex && -ez < p->z && p->z < ez ? 1 : 0;
}

// Gives 0 for the -x side, 1 for +x, 2 for -z and 3 for +z; p is expected inside the rectangle.
// The ends of the longer axis are tried first. With ex 10, ez 4 and p (-9, 0, 1), the -x side is 1
// away and the nearest z side 3, so the result is 0; at (0, 0, 1) neither end is nearer and the
// sign of z gives 3.
s32 ColliBoxNearestSide(const KZS_VECTOR* p, f32 ex, f32 ez) {
    if (ez < ex) {
        if (ex + p->x < ez - fabsf(p->z)) return 0;
        if (ex - p->x < ez - fabsf(p->z)) return 1;
        return p->z < 0.0f ? 2 : 3;
    }
    if (ez + p->z < ex - fabsf(p->x)) return 2;
    if (ez - p->z < ex - fabsf(p->x)) return 3;
    return p->x < 0.0f ? 0 : 1;
}

// Index of a shape in the record's array; 255 (no index) for a shape that is not in it.
static u8 ShapeIndex(const ColliInfo* info, const ColliShape* shape) {
    if (!info->shapes || shape < info->shapes || shape >= info->shapes + info->shapeCount) return 255;
    // Indices are kept in a byte and 255 means no index, so real ones have to stay below it.
    return (u8)(shape - info->shapes);
}

// A slot is free while its otherShape is 255, and the first free one is taken. With all slots in
// use the hit gets no entry and hitCount stays, but COLLI_HIT and the last-contact fields are
// still updated.
static void RecordOn(ColliInfo* own, u8 ownIndex, Task* otherTask, ColliInfo* other, u8 otherIndex) {
    own->flags |= COLLI_HIT;
    for (ColliHit& hit : own->hits) {
        if (hit.otherShape != 255) continue;
        hit.ownShape = ownIndex;
        hit.otherShape = otherIndex;
        hit.other = otherTask;
        own->hitCount++;
        break;
    }
    own->lastOther = other;
    own->lastOtherShape = otherIndex;
    own->lastOwnShape = ownIndex;
}

// Each direction is filtered on its own: a side gets an entry only when its shape may take and the
// other may give. With NO_GIVE on sa alone, A still records B while B records nothing.
void ColliHitRecord(Task* a, ColliShape* sa, Task* b, ColliShape* sb) {
    ColliInfo* ia = ColliInfoOf(a);
    ColliInfo* ib = ColliInfoOf(b);
    if (!ia || !ib) return;
    const u8 na = ShapeIndex(ia, sa);
    const u8 nb = ShapeIndex(ib, sb);
    if (!(sa->attr & COLLI_ATTR_NO_TAKE) && !(sb->attr & COLLI_ATTR_NO_GIVE)) RecordOn(ia, na, b, ib, nb);
    if (!(sb->attr & COLLI_ATTR_NO_TAKE) && !(sa->attr & COLLI_ATTR_NO_GIVE)) RecordOn(ib, nb, a, ia, na);
}

// A kind beyond the table gives 0, which no state can match, so such an object takes no damage
// here.
static u8 DamageBit(u16 kind) {
    return kind < COLLI_KIND_COUNT ? DamageBitByKind[kind] : 0;
}
static u8 PushBit(u16 kind) {
    return kind < COLLI_KIND_COUNT ? PushBitByKind[kind] : 0;
}
// Here 0 has the opposite effect to PushBit's: an unknown kind is never refused by the immunity
// test.
static u8 ImmuneBit(u16 kind) {
    return kind < COLLI_KIND_COUNT ? ImmuneBitByKind[kind] : 0;
}

// Damages x by the shape sy. The caller must have checked that x has a record, since ix is used
// unchecked.
static void DamageSide(Task* x, ColliShape* sx, ColliShape* sy) {
    ColliInfo* ix = ColliInfoOf(x);
    if (!(sx->attr & COLLI_ATTR_VULNERABLE)) return;
    // The attack level in sy's bits 0-1 has to exceed the defence level in sx's bits 2-3. State
    // 0x02 against 0x04 compares 2 with 1 and goes on; against 0x08 it compares 2 with 2 and
    // stops.
    if ((sy->state & 3) <= ((sx->state >> 2) & 3)) return;
    if (!(sy->state & DamageBit(ix->kind))) return;
    ix->flags |= COLLI_DAMAGED;
    // ColliPushAllowed reads this bit to recognise a shape that has been damaged.
    sx->state |= 0x10;
    x->data1->status |= 0x0004;
}

void ColliDamageCheck(Task* a, ColliShape* sa, Task* b, ColliShape* sb) {
    if (!ColliInfoOf(a) || !ColliInfoOf(b)) return;
    // Both directions are checked independently, so one contact can damage both objects. The first
    // call adds at most 0x10 to sa's state, which leaves the attack level read by the second call
    // unchanged.
    DamageSide(a, sa, sb);
    DamageSide(b, sb, sa);
}

// Asks whether y may push x, one direction only; callers that move both sides ask twice with the
// arguments swapped. It also changes x: COLLI_HIT is set even when the push is refused,
// COLLI_PUSHED only when it is granted. The move itself is left to the caller.
s32 ColliPushAllowed(ColliInfo* x, ColliInfo* y, const ColliShape* sx, const ColliShape* sy) {
    x->flags |= COLLI_HIT;
    if (!(sy->pushMask & PushBit(x->kind))) return 0;
    // The tests call Hit before asking for a push, so damage dealt by this very contact already
    // counts here.
    if ((sx->attr & COLLI_ATTR_BEATEN_NO_PUSH) && (sy->attr & COLLI_ATTR_BEATEN_NO_PUSH) &&
        (sy->state & 0x10))
        return 0;
    // pushMask has two readings: on the pushing shape it names the kinds it pushes, on the pushed
    // shape, through the immune bits, the kinds it resists.
    if (sx->pushMask & ImmuneBit(y->kind)) return 0;
    x->flags |= COLLI_PUSHED;
    return 1;
}

// Marks the entries that ColliHitRecord has just made for this pair: 1 on the upper object's
// entry, 2 on the lower's. It looks only at the newest entry, so it must follow the hit before
// another one is recorded.
void ColliRestMark(Task* upper, ColliShape* su, Task* lower, ColliShape* sl) {
    ColliInfo* iu = ColliInfoOf(upper);
    ColliInfo* il = ColliInfoOf(lower);
    if (!iu || !il) return;
    const u8 nu = ShapeIndex(iu, su);
    const u8 nl = ShapeIndex(il, sl);
    if (iu->hitCount > 0 && iu->hitCount <= COLLI_HIT_MAX && !(su->attr & COLLI_ATTR_NO_TAKE) &&
        !(sl->attr & COLLI_ATTR_NO_GIVE)) {
        ColliHit& hit = iu->hits[iu->hitCount - 1];
        // With a full table the newest entry may belong to an older contact; comparing the task
        // and both shape indices keeps that one unmarked.
        if (hit.other == lower && hit.ownShape == nu && hit.otherShape == nl) hit.flags |= 1;
    }
    if (il->hitCount > 0 && il->hitCount <= COLLI_HIT_MAX && !(su->attr & COLLI_ATTR_NO_GIVE) &&
        !(sl->attr & COLLI_ATTR_NO_TAKE)) {
        ColliHit& hit = il->hits[il->hitCount - 1];
        if (hit.other == upper && hit.ownShape == nl && hit.otherShape == nu) hit.flags |= 2;
    }
}

// ---- Helpers of the tests ----

KZS_VECTOR Direction(KZS_VECTOR v) {
    // The negated test also catches NaN. The fallback is only 0.1 long, so a push scaled from it
    // is a tenth of the usual: two spheres of radius 5 with equal centres overlap by 10, yet each
    // moves 0.49 along z.
    if (!(kzUnitVector(&v) > 0.0f)) return {0.0f, 0.0f, 0.1f};
    return v;
}

// Contact and depth use the full 3D distance, while the direction is flattened. Radii 3 and 2 with
// centres 4 apart give a depth of 1. Exact touching is no contact. Both sides are filled in before
// the distance test, whatever it returns.
bool RoundOverlap(Task* a, ColliShape* sa, Task* b, ColliShape* sb, Side* A, Side* B, KZS_VECTOR* dir,
                  f32* depth) {
    if (!SidesOf(a, b, A, B)) return false;
    KZS_VECTOR ca, cb;
    ColliShapeWorldCenter(A->data, sa, &ca);
    ColliShapeWorldCenter(B->data, sb, &cb);
    const KZS_VECTOR d = ColliSub(ca, cb);
    const f32 d2 = ColliDot(d, d);
    const f32 sum = sa->a + sb->a;
    if (!(d2 < sum * sum)) return false;
    // Recorded before any push is considered, so hits and damage count even when neither side may
    // be moved.
    Hit(a, sa, b, sb);
    *dir = Direction(ColliVec(d.x, 0.0f, d.z));
    *depth = sum - sqrtf(d2);
    return true;
}

namespace {

// Moves x by v when x may be pushed by y.
void PushBy(const Side& x, const Side& y, const ColliShape* sx, const ColliShape* sy, const KZS_VECTOR& v) {
    if (ColliPushAllowed(x.info, y.info, sx, sy)) x.data->pos = ColliAdd(x.data->pos, v);
}

// Moves a side of the sphere-sphere test: a parentless player takes the push as its carried move.
void PlaceSphere(const Side& x, const KZS_VECTOR& v) {
    // carriedMove is overwritten, not added to, so a later push replaces an earlier one. The
    // player's pos stays as it is, so ColliTaskPair does not see this push as a move. Without a
    // work entry the push is dropped.
    const s32 pn = TaskPlayerNumber(x.task);
    if (pn >= 0 && !x.task->parent) {
        if (pn < PLAYER_MAX && PlayerWorkTbl[pn]) PlayerWorkTbl[pn]->carriedMove = v;
        return;
    }
    x.data->pos = ColliAdd(x.data->pos, v);
}

f32 HorizontalSq(const KZS_VECTOR& p, const KZS_VECTOR& q) {
    const f32 dx = p.x - q.x, dz = p.z - q.z;
    return dx * dx + dz * dz;
}

KZS_VECTOR TurnY(const KZS_VECTOR& v, KZS_ANGLE yaw) {
    KZS_VECTOR out;
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    ColliToLocal(&zero, &v, yaw, &out);
    return out;
}

} // namespace

// ---- Tests ----

void ColliTestSphereSphere(Task* a, ColliShape* sa, Task* b, ColliShape* sb) {
    Side A, B;
    KZS_VECTOR v;
    f32 depth;
    if (!RoundOverlap(a, sa, b, sb, &A, &B, &v, &depth)) return;
    // Each side gets 49% of the overlap, so when both move 2% of it remains. A side pushed alone
    // still moves by just its 49%.
    const KZS_VECTOR p = ColliScale(ColliScale(v, depth), 0.49f);
    A.info->contactDir.x = v.x;
    A.info->contactDir.z = v.z;
    A.info->flags |= COLLI_PUSH_DIR;
    if (ColliPushAllowed(A.info, B.info, sa, sb)) PlaceSphere(A, p);
    if (ColliPushAllowed(B.info, A.info, sb, sa)) PlaceSphere(B, ColliScale(p, -1.0f));
}

// Shared by the sphere-cylinder and cylinder-cylinder tests: object A (shape sa, half height ha)
// against object B (shape sb, half height hb); both are upright round shapes.
namespace {
struct RoundRules {
    f32 lowZone; // weights of the bottom and the top in the resting line
    f32 upperZone;
    f32 raiseA; // added to B's top when A is raised onto it
    f32 raiseB; // added to A's top when B is raised onto it
};

// Treats both shapes as upright cylinders and sorts the contact by height: A resting on B, B
// resting on A, or a side contact. With the line at 8 on a B from 0 to 10, an A whose bottom is at
// 9 is raised by 1, while one with its bottom at 5 is pushed sideways.
void RoundTest(Task* a, ColliShape* sa, f32 ha, Task* b, ColliShape* sb, f32 hb, const RoundRules& rules) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    KZS_VECTOR ca, cb;
    ColliShapeWorldCenter(A.data, sa, &ca);
    ColliShapeWorldCenter(B.data, sb, &cb);
    const f32 sum = sa->a + sb->a;
    const f32 h2 = HorizontalSq(ca, cb);
    if (!(h2 < sum * sum)) return;
    const f32 topA = ca.y + ha, botA = ca.y - ha;
    const f32 topB = cb.y + hb, botB = cb.y - hb;
    const f32 low = rules.lowZone;
    if (botA < topB && botA > low * botB + rules.upperZone * topB) {
        if (RestContact(a, sa, b, sb, A, B, true)) A.data->pos.y += topB + rules.raiseA - botA;
        ColliRestMark(a, sa, b, sb);
        return;
    }
    // The mirror case: B is the one asked for and raised. RestStatus still takes A first, so its
    // kind 0 condition applies to A's bit and B's bit is set without it.
    if (botB < topA && botB > low * botA + rules.upperZone * topA) {
        Hit(a, sa, b, sb);
        A.info->flags |= COLLI_UNDER;
        B.info->flags |= COLLI_ON_TOP;
        if (ColliPushAllowed(B.info, A.info, sb, sa)) {
            RestStatus(A, B, 0x0010, 0x0020);
            B.data->pos.y += topA + rules.raiseB - botB;
        }
        return;
    }
    if (topB > botA && botB < topA) {
        Hit(a, sa, b, sb);
        const KZS_VECTOR v = Direction(ColliVec(ca.x - cb.x, 0.0f, ca.z - cb.z));
        const f32 depth = sum - sqrtf(h2);
        A.info->flags |= COLLI_SIDE;
        B.info->flags |= COLLI_SIDE;
        A.info->contactDir.x = v.x;
        A.info->contactDir.z = v.z;
        A.info->flags |= COLLI_PUSH_DIR;
        // Each side takes 45% of the horizontal overlap: a depth of 2 moves each by 0.9.
        const KZS_VECTOR p = ColliScale(ColliScale(v, depth), 0.45f);
        PushBy(A, B, sa, sb, p);
        PushBy(B, A, sb, sa, ColliScale(p, -1.0f));
    }
}
} // namespace

void ColliTestSphereCylinder(Task* a, ColliShape* sphere, Task* b, ColliShape* cylinder) {
    RoundTest(a, sphere, sphere->a, b, cylinder, cylinder->b, RoundRules{0.2f, 0.8f, 0.0f, 0.0f});
}

// The resting zone is the top 30% of the other cylinder. Leaving A slightly inside keeps the
// strict botA < topB true, so an undisturbed A is found resting again on the next step.
void ColliTestCylinderCylinder(Task* a, ColliShape* c1, Task* b, ColliShape* c2) {
    //! A is left 0.001 inside the top it rests on, B is put 0.001 above A's top.
    RoundTest(a, c1, c1->b, b, c2, c2->b, RoundRules{0.3f, 0.7f, -0.001f, 0.001f});
}

// Segment and capsule: steps shared up to the middle case; ends flat or round.
static void LineTest(Task* a, ColliShape* s, Task* b, ColliShape* g, bool roundEnds) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    KZS_VECTOR cs, u, cg;
    ColliShapeWorldCenter(A.data, s, &cs);
    ColliShapeAxis(B.data, g, &u);
    ColliShapeWorldCenter(B.data, g, &cg);
    const KZS_VECTOR p1 = ColliAdd(cg, ColliScale(u, g->b));
    const KZS_VECTOR p2 = ColliSub(cg, ColliScale(u, g->b));
    const KZS_LINE line = {p2, u};
    KZS_VECTOR q;
    // The distance is to the endless line and q is the foot point on it, so passing this test does
    // not yet mean the shapes touch.
    const f32 d = kzLineDistance(&line, &q, &cs);
    const f32 sum = s->a + g->a;
    if (!(d < sum)) return;
    // Vectors from q to the two ends point opposite ways only when q lies between them: ends 7 and
    // 3 away give -21. An end exactly at q gives 0 and goes to the end tests.
    if (ColliDot(ColliSub(p2, q), ColliSub(p1, q)) < 0.0f) {
        Hit(a, s, b, g);
        B.info->flags |= COLLI_SIDE;
        const KZS_VECTOR v = Direction(ColliSub(cs, q));
        // Unlike the round tests, each side that may be pushed gets the whole depth less 0.1:
        // radii 3 and 2 at distance 4 move each by 0.9.
        const f32 depth = sum - d - 0.1f;
        PushBy(A, B, s, g, ColliScale(v, depth));
        PushBy(B, A, g, s, ColliScale(v, -depth));
        return;
    }
    const KZS_VECTOR ends[2] = {p1, p2};
    const u16 endFlag[2] = {COLLI_UNDER, COLLI_ON_TOP};
    for (int e = 0; e < 2; e++) {
        // Flat ends measure from the foot point, round ends from the sphere's centre.
        const KZS_VECTOR from = roundEnds ? cs : q;
        const KZS_VECTOR off = ColliSub(from, ends[e]);
        // A flat end reaches by the sphere's radius along the axis. With sphere radius 2, line
        // radius 1, and q 1.8 past the end and 2.5 from the sphere's centre, a flat end is hit
        // (1.8 < 2) but a round one is not (about 3.08 against 3).
        const f32 reach = roundEnds ? sum : s->a;
        if (!(ColliDot(off, off) < reach * reach)) continue;
        Hit(a, s, b, g);
        // Past an end only A is moved, and B's end flag is set only if that push is allowed. The
        // first end that matches finishes the test.
        if (ColliPushAllowed(A.info, B.info, s, g)) {
            const KZS_VECTOR v = Direction(off);
            B.info->flags |= endFlag[e];
            A.data->pos = ColliAdd(A.data->pos, ColliScale(v, reach - sqrtf(ColliDot(off, off)) - 0.1f));
        }
        return;
    }
}

void ColliTestSphereSegment(Task* a, ColliShape* sphere, Task* b, ColliShape* segment) {
    LineTest(a, sphere, b, segment, false);
}

void ColliTestSphereCapsule(Task* a, ColliShape* sphere, Task* b, ColliShape* capsule) {
    LineTest(a, sphere, b, capsule, true);
}

// Sphere or cylinder (radius r, half height h) of A against the box of B.
static void BoxTest(Task* a, ColliShape* s, f32 h, Task* b, ColliShape* x, bool keepOffset) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    const f32 r = s->a;
    // The box grows by the radius, so the round shape can be tested as a point. The grown corners
    // stay square.
    const f32 ex = x->a + r, ez = x->c + r;
    KZS_VECTOR cs, cx, local;
    ColliShapeWorldCenter(A.data, s, &cs);
    ColliShapeWorldCenter(B.data, x, &cx);
    // Only the turns about y count: the box is treated as upright whatever its other angles are.
    const KZS_ANGLE yaw = x->angle[1] + B.data->ang[1];
    ColliToLocal(&cx, &cs, -yaw, &local);
    // Taken before any push, so the offset between pos and the shape's centre can be restored
    // after a side push.
    const f32 ox = A.data->pos.x - cs.x, oz = A.data->pos.z - cs.z;
    const f32 topS = cs.y + h, botS = cs.y - h;
    const f32 topX = cx.y + x->b, botX = cx.y - x->b;
    const bool inside = ColliInRect(&local, ex, ez) != 0;
    // The box's top has to lie in the lowest 40% of the shape: for a shape from 0 to 10, above 0
    // and below 4. A is then left 0.01 inside the top, so the strict test still holds if nothing
    // moves.
    if (topX > botS && topX < 0.6f * botS + 0.4f * topS) {
        if (!inside) return;
        if (RestContact(a, s, b, x, A, B, true)) A.data->pos.y += topX - 0.01f - botS;
        ColliRestMark(a, s, b, x);
        return;
    }
    // The underside zone is a fixed 2 units above the box's bottom, not a share of the height. A
    // is lowered until its top is 0.01 inside.
    if (topS > botX && topS < botX + 2.0f) {
        if (!inside) return;
        if (RestContact(a, s, b, x, A, B, false)) A.data->pos.y += botX + 0.01f - topS;
        return;
    }
    if (!(topS > botX && topX > botS && inside)) return;
    Hit(a, s, b, x);
    A.info->flags |= COLLI_SIDE;
    B.info->flags |= COLLI_SIDE;
    KZS_VECTOR dir = {0.0f, 0.0f, 0.0f};
    // Puts the point 0.001 inside the nearest grown side: with ex 5, side 0 sets local.x to
    // -4.999. dir points into the box, whereas the round tests store a direction away from B.
    switch (ColliBoxNearestSide(&local, ex, ez)) {
    case 0:
        local.x = 0.001f - ex;
        dir.x = 1.0f;
        break;
    case 1:
        local.x = ex - 0.001f;
        dir.x = -1.0f;
        break;
    case 2:
        local.z = 0.001f - ez;
        dir.z = 1.0f;
        break;
    default:
        local.z = ez - 0.001f;
        dir.z = -1.0f;
        break;
    }
    // A refused push leaves the hit and side flags in place but sets neither contactDir nor a new
    // position.
    if (!ColliPushAllowed(A.info, B.info, s, x)) return;
    const KZS_VECTOR point = TurnY(local, yaw);
    const KZS_VECTOR turned = TurnY(dir, yaw);
    A.info->contactDir.x = turned.x;
    A.info->contactDir.z = turned.z;
    A.info->flags |= COLLI_PUSH_DIR;
    // A sphere keeps the horizontal offset of its centre from pos; for a cylinder pos itself is
    // put on the pushed-out point.
    if (keepOffset) {
        A.data->pos.x = ox + point.x + cx.x;
        A.data->pos.z = oz + point.z + cx.z;
    } else {
        A.data->pos.x = point.x + cx.x;
        A.data->pos.z = point.z + cx.z;
    }
}

void ColliTestSphereBox(Task* a, ColliShape* sphere, Task* b, ColliShape* box) {
    BoxTest(a, sphere, sphere->a, b, box, true);
}

void ColliTestCylinderBox(Task* a, ColliShape* cylinder, Task* b, ColliShape* box) {
    BoxTest(a, cylinder, cylinder->b, b, box, false);
}

void ColliTestSweptSphere(Task* a, ColliShape* w, Task* b, ColliShape* s) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    const KZS_VECTOR end = A.data->pos;
    KZS_VECTOR start;
    if (w->attr & COLLI_ATTR_SWEPT_START) {
        start = w->centre;
    } else {
        // Without a stored start, a tiny offset gives the line a direction. The bit set next makes
        // later calls take the start from w->centre, which for this form is a world position and
        // not an offset.
        start = ColliVec(end.x + 0.001f, end.y, end.z);
        w->attr |= COLLI_ATTR_SWEPT_START;
    }
    KZS_VECTOR cs, q;
    ColliShapeWorldCenter(B.data, s, &cs);
    const KZS_LINE line = {end, ColliSub(end, start)};
    const f32 d = kzLineDistance(&line, &q, &cs);
    const f32 reach = w->a + s->a;
    if (!(d < reach)) return;
    // The line is endless, so the foot point must lie between start and end, or one of the two
    // must itself be within reach. A path from x 0 to 10 past a sphere at x 5 gives -25 and
    // passes.
    if (ColliDot(ColliSub(start, q), ColliSub(end, q)) < 0.0f || kzDistance(&cs, &end) < reach ||
        kzDistance(&cs, &start) < reach) {
        // A swept shape records hits and damage but pushes nothing.
        Hit(a, w, b, s);
    }
}

// ---- Dispatch ----

void ColliShapePairTest(Task* a, ColliShape* sa, Task* b, ColliShape* sb) {
    if (!sa || !sb) return;
    // Pairs without a case, such as box against box, are not tested. Where the forms come in the
    // other order, tasks and shapes are swapped together, so the sphere is always A in the mixed
    // tests.
    switch (sa->form) {
    case COLLI_FORM_SPHERE:
        switch (sb->form) {
        case COLLI_FORM_SPHERE:
            ColliTestSphereSphere(a, sa, b, sb);
            break;
        case COLLI_FORM_CYLINDER:
            ColliTestSphereCylinder(a, sa, b, sb);
            break;
        case COLLI_FORM_SEGMENT:
            ColliTestSphereSegment(a, sa, b, sb);
            break;
        case COLLI_FORM_BOX:
            ColliTestSphereBox(a, sa, b, sb);
            break;
        case COLLI_FORM_CAPSULE:
            ColliTestSphereCapsule(a, sa, b, sb);
            break;
        default:
            break;
        }
        break;
    case COLLI_FORM_CYLINDER:
        if (sb->form == COLLI_FORM_SPHERE)
            ColliTestSphereCylinder(b, sb, a, sa);
        else if (sb->form == COLLI_FORM_CYLINDER)
            ColliTestCylinderCylinder(a, sa, b, sb);
        else if (sb->form == COLLI_FORM_BOX)
            ColliTestCylinderBox(a, sa, b, sb);
        break;
    case COLLI_FORM_SEGMENT:
        if (sb->form == COLLI_FORM_SPHERE) ColliTestSphereSegment(b, sb, a, sa);
        break;
    case COLLI_FORM_BOX:
        if (sb->form == COLLI_FORM_SPHERE) ColliTestSphereBox(b, sb, a, sa);
        break;
    case COLLI_FORM_BODY:
        // A body is handled as the first shape; as the second it is met only by another body or a
        // swept shape. The sphere tests reused here read its a as the radius.
        switch (sb->form) {
        case COLLI_FORM_SPHERE:
            ColliTestSphereSphere(a, sa, b, sb);
            break;
        case COLLI_FORM_CYLINDER:
            // Bit 0 of the cylinder's push mask chooses between the two tests.
            if (sb->pushMask & 1)
                ColliTestBodyPusherCylinder(a, sa, b, sb);
            else
                ColliTestSphereCylinder(a, sa, b, sb);
            break;
        case COLLI_FORM_SEGMENT:
            ColliTestBodySegment(a, sa, b, sb);
            break;
        case COLLI_FORM_BOX:
            ColliTestBodyBox(a, sa, b, sb);
            break;
        case COLLI_FORM_SLOPE:
            ColliTestBodySlope(a, sa, b, sb);
            break;
        case COLLI_FORM_GRAVITY_BOX:
            ColliTestBodyGravityBox(a, sa, b, sb);
            break;
        case COLLI_FORM_CAPSULE:
            ColliTestSphereCapsule(a, sa, b, sb);
            break;
        case COLLI_FORM_BODY:
            ColliTestBodyBody(a, sa, b, sb);
            break;
        case COLLI_FORM_WALL:
            ColliTestBodyWall(a, sa, b, sb);
            break;
        default:
            break;
        }
        break;
    case COLLI_FORM_SWEPT:
        if (sb->form == COLLI_FORM_SPHERE || sb->form == COLLI_FORM_BODY) ColliTestSweptSphere(a, sa, b, sb);
        break;
    default:
        break;
    }
}
