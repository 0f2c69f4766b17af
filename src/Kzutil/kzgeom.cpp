// Geometry helpers: vectors, planes, lines, boxes, capsules and the optional-matrix forms of
// the matrix operations.
#include "src/Kzutil/kzgeom.h"

#include <cmath>

#include "port/render_glue.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzvec.h"
#include "src/gamelog.h"

// Does the vector, plane, line, box and matrix arithmetic, answering a null vector or shape with 0
// or by doing nothing. The measuring routines rest on Dot, Cross and Len, and the two intersection
// routines fall back to kzPlaneDistance when their inputs are close to parallel. The matrix
// helpers share kzMatrixStack and change its current entry in place when given no matrix, so a
// caller must push first if it wants the old one back. The capsule test is the longest path:
// bounds, then face crossings, then the two ends.
KZS_MATRIX kzSavedMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};

using kzvec::Add;
using kzvec::Cross;
using kzvec::Dot;
using kzvec::Scale;
using kzvec::Sub;
// The test on s also turns a NaN sum into 0, so the result is 0 or positive and sqrtf gets no
// negative input.
static f32 Len(const KZS_VECTOR& v) {
    f32 s = Dot(v, v);
    return s > 0.0f ? sqrtf(s) : 0.0f;
}
// Chooses the matrix the optional-matrix forms work on. The result is still null when none is
// given and the stack has no current one, so a routine that dereferences it must test it.
static KZS_MATRIX* Cur(KZS_MATRIX* m) {
    return m ? m : kzMatrixStack.current;
}

// ---------------------------------------------------------------------------------------------
// Scalars and vectors

f32 kzInnerProduct(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    return (a && b) ? Dot(*a, *b) : 0.0f;
}

// The product is built in a local before *out is written, so out may be the same vector as a or b.
f32 kzOuterProduct(const KZS_VECTOR* a, KZS_VECTOR* out, const KZS_VECTOR* b) {
    if (!a || !out || !b) return 0.0f;
    KZS_VECTOR r = Cross(*b, *a);
    *out = r;
    return Len(r);
}

f32 kzLengthSquared(const KZS_VECTOR* v) {
    return v ? Dot(*v, *v) : 0.0f;
}

f32 LengthSquaredXYZ(f32 x, f32 y, f32 z) {
    return x * x + y * y + z * z;
}

f32 kzVectorLength(const KZS_VECTOR* v) {
    return v ? Len(*v) : 0.0f;
}

// The floor applies to the square, so points closer than about 0.158 count as one: 0.1 apart gives
// 0.01 and returns 0, 0.2 apart gives 0.04 and returns 0.2.
f32 kzDistance(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    if (!a || !b) return 0.0f;
    KZS_VECTOR d = Sub(*b, *a);
    f32 s = Dot(d, d);
    return s < KZ_DISTANCE_FLOOR ? 0.0f : sqrtf(s);
}

// The three corners lie one after another at p, and their order sets the side the normal points
// to. Its length is twice the triangle's area: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
void kzTriangleNormal(const KZS_VECTOR* p, KZS_VECTOR* out) {
    if (!p || !out) return;
    *out = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
}

void kzBezierPoint(const KZS_BEZIER* c, KZS_VECTOR* out, f32 t) {
    if (!c || !out) return;
    f32 u = 1.0f - t;
    // Cubic Bernstein weights, which add up to 1. At t = 0 the point is p[0], at t = 1 it is p[3],
    // and at 0.5 the weights are 1/8, 3/8, 3/8, 1/8. t is not clamped, so values outside 0 to 1
    // run on past the ends.
    f32 k0 = u * u * u, k1 = 3.0f * t * u * u, k2 = 3.0f * t * t * u, k3 = t * t * t;
    *out = Add(Add(Scale(c->p[0], k0), Scale(c->p[1], k1)), Add(Scale(c->p[2], k2), Scale(c->p[3], k3)));
}

f32 kzTruncate(f32 x) {
    return truncf(x);
}

// Rounds to the next whole number away from zero: 1.2 gives 2 and -1.2 gives -2.
f32 kzRoundAway(f32 x) {
    return x < 0.0f ? -ceilf(-x) : ceilf(x);
}

// The fraction keeps the sign of x, so -1.25 gives -0.25.
f32 kzFraction(f32 x) {
    return x - truncf(x);
}

// ---------------------------------------------------------------------------------------------
// Matrices

s32 kzPushMatrixFrom(const KZS_MATRIX* m) {
    KZS_MATRIX_STACK& st = kzMatrixStack;
    // limit is the last slot that may be current, so the push is refused only when the step would
    // pass it. On 0 the stack is unchanged and the caller must not pop.
    if (!st.current || st.current + 1 > st.limit) return 0;
    st.current[1] = m ? *m : st.current[0];
    st.current++;
    return 1;
}

// Pops all n levels or none: a count that would go below base is refused and leaves current where
// it was, while 0 succeeds.
s32 kzPopMatrixN(s32 n) {
    KZS_MATRIX_STACK& st = kzMatrixStack;
    if (!st.current || n < 0 || n > st.current - st.base) return 0;
    st.current -= n;
    return 1;
}

void kzCopyMatrix(KZS_MATRIX* dst, const KZS_MATRIX* src) {
    KZS_MATRIX* d = Cur(dst);
    const KZS_MATRIX* s = src ? src : kzMatrixStack.current;
    if (d && s && d != s) *d = *s;
}

void kzLoadIdentity() {
    if (kzMatrixStack.current) *kzMatrixStack.current = kzUnitMatrix;
}

void kzTranslateOpt(KZS_MATRIX* m, f32 x, f32 y, f32 z) {
    kzTranslate(Cur(m), x, y, z);
}

void kzTranslateV(const KZS_VECTOR* v, KZS_MATRIX* m) {
    if (v) kzTranslate(Cur(m), v->x, v->y, v->z);
}

// Multiplies the three columns and leaves the translation alone, which is the product matrix x
// scale: points are scaled before the matrix's own rotation and translation apply.
void kzScaleOpt(KZS_MATRIX* m, f32 x, f32 y, f32 z) {
    KZS_MATRIX* d = Cur(m);
    if (!d) return;
    for (s32 r = 0; r < 3; r++) {
        d->m[r * 4 + 0] *= x;
        d->m[r * 4 + 1] *= y;
        d->m[r * 4 + 2] *= z;
    }
}

void kzRotateAxis(KZS_MATRIX* m, const KZS_VECTOR* axis, KZS_ANGLE a) {
    KZS_MATRIX* d = Cur(m);
    if (!d || !axis) return;
    KZS_MATRIX r;
    kzMakeAxisRotation(axis, &r, kzAngleToRadians(a));
    // The second argument receives the product, so this is d := d x r, and the rotation acts on
    // points before what d already held.
    kzMultiplyMatrix(d, d, &r);
}

// Since each rotation is multiplied on the right, a point is turned about z first, then x, then y.
// Swapping the calls gives a different orientation.
void kzRotateYXZ(KZS_ANGLE ay, KZS_ANGLE ax, KZS_ANGLE az) {
    KZS_MATRIX* m = kzMatrixStack.current;
    if (!m) return;
    kzRotateY(m, ay);
    kzRotateX(m, ax);
    kzRotateZ(m, az);
}

void kzInvertMatrixOpt(KZS_MATRIX* m) {
    KZS_MATRIX* d = Cur(m);
    if (!d) return;
    // The inverse is written over d, so its input is taken from a copy that the writes cannot
    // disturb.
    KZS_MATRIX src = *d;
    kzInvertMatrix(&src, d);
}

void kzClearTranslation(KZS_MATRIX* m) {
    KZS_MATRIX* d = Cur(m);
    if (!d) return;
    // Elements 3, 7 and 11 end the three rows and hold the translation; rotation and scale stay.
    d->m[3] = d->m[7] = d->m[11] = 0.0f;
}

// Subtracts element by element and keeps the result in kzSavedMatrix, so repeated calls add up
// from whatever the last one left.
void kzSubtractFromSaved(const KZS_MATRIX* m) {
    const KZS_MATRIX* s = m ? m : kzMatrixStack.current;
    if (!s) return;
    for (s32 i = 0; i < 12; i++)
        kzSavedMatrix.m[i] -= s->m[i];
}

void kzCalcPoints(s32 count, KZS_VECTOR* dst, const KZS_VECTOR* src) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    if (!m || !dst || !src) return;
    for (s32 i = 0; i < count; i++)
        kzCalcPoint(m, &dst[i], &src[i], 0);
}

//! The mirror is built directly as I - 2 n n^T / (n . n) about the plane's point. The angle
//! construction (rotate the normal onto z, scale z by -1, rotate back) with t = asin(f / r) and
//! w = asin(nz / f) mirrors the wrong axis (a horizontal floor would be mirrored along z).
void kzReflectPlane(const KZS_PLANE* plane) {
    KZS_MATRIX* m = kzMatrixStack.current;
    if (!plane || !m) return;
    const KZS_VECTOR& n = plane->normal;
    const KZS_VECTOR& p = plane->point;
    f32 nn = Dot(n, n);
    // Written as a negated test so that a NaN normal is refused along with a zero one, before the
    // division by nn.
    if (!(nn > 0.0f)) {
        GameLogWarn("kzReflectPlane: plane without a normal");
        return;
    }
    // Dividing by n . n here lets the normal have any length without taking a square root.
    const f32 k = 2.0f / nn;
    const f32 v[3] = {n.x, n.y, n.z};
    const f32 q[3] = {p.x, p.y, p.z};
    KZS_MATRIX r;
    for (s32 i = 0; i < 3; i++) {
        // The translation is q - Hq, which keeps the plane's own point fixed. For the plane y = 5
        // with normal (0, 2, 0), k is 0.5, the y factor is 1 - 0.5 * 2 * 2 = -1 and t is 5 + 5 =
        // 10, so y = 3 lands on 7.
        f32 t = q[i];
        for (s32 j = 0; j < 3; j++) {
            f32 h = (i == j ? 1.0f : 0.0f) - k * v[i] * v[j];
            r.m[i * 4 + j] = h;
            t -= h * q[j];
        }
        r.m[i * 4 + 3] = t;
    }
    kzMultiplyMatrix(m, m, &r);
}

void kzProjectPoint(f32* out, const KZS_VECTOR* point) {
    if (!out || !point || !kzMatrixStack.current) return;
    ViewportRecord vp;
    ViewportGet(&vp);
    const f32* R = KzRendererProjection;
    // Seven entries are picked from the renderer's matrix; their order here must match the order
    // ProjectionParams expects. The depth sz is computed too but not handed out.
    ProjectionParams pp = {{R[0], R[2], R[5], R[6], R[10], R[11], R[14]}};
    f32 sx = 0.0f, sy = 0.0f, sz = 0.0f;
    ScreenProjectPoint(kzMatrixStack.current, &pp, &vp, point->x, point->y, point->z, &sx, &sy, &sz);
    out[0] = sx;
    out[1] = sy;
}

// ---------------------------------------------------------------------------------------------
// Planes and lines

f32 kzPlaneDistance(const KZS_PLANE* plane, KZS_VECTOR* foot, const KZS_VECTOR* q) {
    if (!plane || !q) return 0.0f;
    const KZS_VECTOR& n = plane->normal;
    f32 nn = Dot(n, n);
    if (!(nn > 0.0f)) {
        // Without a normal there is no plane to drop onto, so the point is its own foot at
        // distance 0.
        if (foot) *foot = *q;
        return 0.0f;
    }
    // e is the signed distance times |n|, so the foot divides by n . n and the result by |n|. With
    // normal (0, 2, 0) through y = 1 and q at y = 4, e is 6, the foot is at 4 - 2 * 1.5 = 1 and
    // the distance is 3. The sign is dropped on return.
    f32 e = Dot(n, *q) - Dot(n, plane->point);
    if (foot) *foot = Sub(*q, Scale(n, e / nn));
    return fabsf(e) / sqrtf(nn);
}

f32 kzLineDistance(const KZS_LINE* line, KZS_VECTOR* foot, const KZS_VECTOR* q) {
    if (!line || !q) return 0.0f;
    const KZS_VECTOR& d = line->direction;
    f32 dd = Dot(d, d);
    // t is not clamped, so the line runs on endlessly both ways. A zero direction gives t = 0 and
    // the distance to the line's point.
    f32 t = dd > 0.0f ? Dot(Sub(*q, line->point), d) / dd : 0.0f;
    KZS_VECTOR f = Add(line->point, Scale(d, t));
    // foot must not be the same vector as q, because *q is read again below.
    if (foot) *foot = f;
    KZS_VECTOR e = Sub(*q, f);
    f32 s = Dot(e, e);
    return s < KZ_DISTANCE_FLOOR ? 0.0f : sqrtf(s);
}

f32 kzLinePlaneIntersect(KZS_VECTOR* out, const KZS_LINE* line, const KZS_PLANE* plane) {
    if (!line || !plane) return 0.0f;
    const KZS_VECTOR& n = plane->normal;
    const KZS_VECTOR& d = line->direction;
    f32 nd = Dot(n, d);
    f32 lengths = Len(n) * Len(d);
    // The quotient is the cosine between normal and direction; below 0.025 the line is within
    // about 1.4 degrees of parallel. Then out gets the foot of the line's point and its distance
    // is returned, so a result of 0 can mean a crossing or a line lying in the plane.
    if (!(lengths > 0.0f) || fabsf(nd) / lengths < KZ_DISTANCE_FLOOR)
        return kzPlaneDistance(plane, out, &line->point);
    if (out) {
        // Solves n . (point + s * d) = n . plane point. A line from y = 10 with direction (0, -2,
        // 0) meets the plane y = 0 at s = -10 / -2 = 5. s may be negative, which is a crossing
        // behind the line's point.
        f32 s = -(Dot(n, line->point) - Dot(n, plane->point)) / nd;
        *out = Add(line->point, Scale(d, s));
    }
    return 0.0f;
}

// The triple product a . (b x c), which is the determinant with a, b, c as columns.
static f32 Det3(const KZS_VECTOR& a, const KZS_VECTOR& b, const KZS_VECTOR& c) {
    return Dot(a, Cross(b, c));
}

f32 kzIntersectPlanes(KZS_LINE* out, const KZS_PLANE* a, const KZS_PLANE* b) {
    if (!a || !b) return 0.0f;
    const KZS_VECTOR& na = a->normal;
    const KZS_VECTOR& nb = b->normal;
    f32 lengths = Len(na) * Len(nb);
    // Planes within about 13 degrees of parallel are treated as not meeting: the line is cleared
    // and the distance of b's point from a is returned.
    if (!(lengths > 0.0f) || fabsf(Dot(na, nb)) / lengths > 0.975f) {
        if (out) *out = KZS_LINE{};
        return kzPlaneDistance(a, nullptr, &b->point);
    }
    if (out) {
        // The direction is perpendicular to both normals. Serving also as the normal of a third
        // plane through a's point, it singles out the point of the line nearest to that point.
        // Planes x = 2 and y = 3 with unit normals, a's point being (2, 0, 0), give direction (0,
        // 0, -1) and point (2, 3, 0).
        KZS_VECTOR dir = Cross(nb, na);
        // Rows na, nb, dir; right-hand sides na.pa, nb.pb, dir.pa; solved by Cramer's rule with
        // the columns of the system.
        f32 ra = Dot(na, a->point), rb = Dot(nb, b->point), rd = Dot(dir, a->point);
        KZS_VECTOR cx = {na.x, nb.x, dir.x}, cy = {na.y, nb.y, dir.y}, cz = {na.z, nb.z, dir.z};
        KZS_VECTOR rhs = {ra, rb, rd};
        f32 det = Det3(cx, cy, cz);
        out->direction = dir;
        if (det != 0.0f)
            out->point = {Det3(rhs, cy, cz) / det, Det3(cx, rhs, cz) / det, Det3(cx, cy, rhs) / det};
        else
            out->point = a->point;
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Boxes and capsules

void kzBoxFromCorners(const KZS_VECTOR* c, KZS_VECTOR* outMax, KZS_VECTOR* outMin) {
    if (!c || !outMax || !outMin) return;
    // Starting from a real corner, not from 0, keeps the origin out of boxes that do not contain
    // it.
    KZS_VECTOR hi = c[0], lo = c[0];
    for (s32 i = 1; i < 8; i++) {
        hi = {fmaxf(hi.x, c[i].x), fmaxf(hi.y, c[i].y), fmaxf(hi.z, c[i].z)};
        lo = {fminf(lo.x, c[i].x), fminf(lo.y, c[i].y), fminf(lo.z, c[i].z)};
    }
    *outMax = hi;
    *outMin = lo;
}

// Takes the box around the two end points and widens it by the radius on every side.
void kzCapsuleBounds(const KZS_CAPSULE* cap, KZS_VECTOR* outMax, KZS_VECTOR* outMin) {
    if (!cap || !outMax || !outMin) return;
    const KZS_VECTOR& s = cap->start;
    const KZS_VECTOR& e = cap->end;
    f32 r = cap->radius;
    *outMax = {fmaxf(s.x, e.x) + r, fmaxf(s.y, e.y) + r, fmaxf(s.z, e.z) + r};
    *outMin = {fminf(s.x, e.x) - r, fminf(s.y, e.y) - r, fminf(s.z, e.z) - r};
}

// The arguments alternate between the boxes: minA, maxB, maxA, minB. Boxes that just touch count
// as overlapping.
s32 kzBoxesOverlap(const KZS_VECTOR* minA, const KZS_VECTOR* maxB, const KZS_VECTOR* maxA,
                   const KZS_VECTOR* minB) {
    if (!minA || !maxB || !maxA || !minB) return 0;
    if (minA->x > maxB->x || maxA->x < minB->x) return 0;
    if (minA->y > maxB->y || maxA->y < minB->y) return 0;
    if (minA->z > maxB->z || maxA->z < minB->z) return 0;
    return 1;
}

// Corner indices of each face in order around its rim. Edge j joins entries j and (j + 1) & 3, and
// the first three entries fix the face's normal.
static const u8 kFaceCorners[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 3, 7, 4},
                                      {2, 1, 5, 6}, {0, 4, 5, 1}, {3, 2, 6, 7}};
// For edge j of a face, the face on the other side of that edge. The edge order must stay in step
// with kFaceCorners, since the crossing test compares directions with these neighbours' normals.
static const u8 kFaceNeighbours[6][4] = {{4, 3, 5, 2}, {2, 5, 3, 4}, {0, 5, 1, 4},
                                         {0, 4, 1, 5}, {2, 1, 3, 0}, {0, 3, 1, 2}};

// 1 when every component of u lies within the floor of the same component of n.
static bool Near(const KZS_VECTOR& u, const KZS_VECTOR& n) {
    return fabsf(u.x - n.x) <= KZ_DISTANCE_FLOOR && fabsf(u.y - n.y) <= KZ_DISTANCE_FLOOR &&
           fabsf(u.z - n.z) <= KZ_DISTANCE_FLOOR;
}

// A zero vector stays zero instead of being divided by its length.
static KZS_VECTOR Unit(const KZS_VECTOR& v) {
    f32 l = Len(v);
    return l > 0.0f ? Scale(v, 1.0f / l) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
}

// Which side of a face plane an end point lies on, kept over the six faces.
struct EndState {
    // inside holds until one face does not have the end behind it. behind counts faces with the
    // end on their inner side, nearCount those it is in front of by at most the radius, and sum
    // adds the distances to every face it is not behind.
    s32 inside = 1, behind = 0, nearCount = 0;
    f32 sum = 0.0f;
};

static void EndAgainstFace(EndState& st, const KZS_VECTOR& p, const KZS_VECTOR& k, const KZS_VECTOR& n,
                           f32 r) {
    // t is how far the end must move along the normal to reach the plane, positive on the inner
    // side.
    f32 t = -Dot(Sub(p, k), n);
    KZS_VECTOR q = Add(p, Scale(n, t));
    KZS_VECTOR toPlane = Sub(q, p);
    // From the inner side the way to the plane runs along the outward normal. An end lying on the
    // plane has no such direction and counts as in front at distance 0.
    if (Len(toPlane) > 0.0f && Near(Unit(toPlane), n)) {
        st.behind++;
        return;
    }
    st.inside = 0;
    f32 d = Len(toPlane);
    if (d <= r) st.nearCount++;
    st.sum += d;
}

s32 kzCapsuleHitsBox(const KZS_CAPSULE* cap, const KZS_BOX8* box) {
    if (!cap || !box) return 0;
    const KZS_VECTOR* C = box->c;
    const KZS_VECTOR& S = cap->start;
    const KZS_VECTOR& E = cap->end;
    const f32 r = cap->radius;

    KZS_VECTOR bMax, bMin, cMax, cMin;
    kzBoxFromCorners(C, &bMax, &bMin);
    kzCapsuleBounds(cap, &cMax, &cMin);
    // Cheap rejection by axis-aligned bounds; what follows runs only for shapes whose bounds meet.
    if (!kzBoxesOverlap(&bMin, &cMax, &bMax, &cMin)) return 0;

    KZS_VECTOR normals[6];
    for (s32 f = 0; f < 6; f++) {
        const u8* k = kFaceCorners[f];
        normals[f] = Unit(Cross(Sub(C[k[2]], C[k[0]]), Sub(C[k[1]], C[k[0]])));
    }

    // kzDistance returns 0 for very short capsules, so these have no axis, skip the face crossings
    // and are judged by their ends alone.
    const f32 L = kzDistance(&S, &E);
    const bool hasAxis = L > 0.0f;
    const KZS_VECTOR a = hasAxis ? Scale(Sub(E, S), 1.0f / L) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    EndState es, ee;

    for (s32 f = 0; f < 6; f++) {
        const u8* k = kFaceCorners[f];
        const KZS_VECTOR& K = C[k[0]];
        const KZS_VECTOR& n = normals[f];
        f32 an = Dot(a, n);
        // An axis almost parallel to the face is left out, as the division by an would throw the
        // crossing point far away.
        if (hasAxis && fabsf(an) > KZ_DISTANCE_FLOOR) {
            f32 t = -Dot(Sub(S, K), n) / an;
            KZS_VECTOR P = Add(S, Scale(a, t));
            f32 dS = Len(Sub(P, S)), dE = Len(Sub(P, E));
            s32 all = 1, in = 0, cnt = 0, ends = 0;
            for (s32 j = 0; j < 4; j++) {
                const KZS_VECTOR& A = C[k[j]];
                const KZS_VECTOR& B = C[k[(j + 1) & 3]];
                const KZS_VECTOR& g = normals[kFaceNeighbours[f][j]];
                KZS_VECTOR ab = Sub(A, B);
                f32 abLen2 = Dot(ab, ab);
                // Drops P onto the line through the edge; F is that foot and may lie beyond A or
                // B.
                f32 s = abLen2 > 0.0f ? Dot(Sub(P, A), ab) / abLen2 : 0.0f;
                KZS_VECTOR F = Add(A, Scale(ab, s));
                KZS_VECTOR fp = Sub(F, P);
                // P is on the inner side of this edge when the way from P to the edge agrees with
                // the neighbour face's outward normal.
                bool inner = Len(fp) > 0.0f && Near(Unit(fp), g);
                // Being within the edge counts only if the capsule reaches P: P is within the
                // radius of an end, or lies between the ends, where dS + dE equals the axis
                // length.
                if (inner && (dS <= r || dE <= r || fabsf(dS + dE - L) <= KZ_DISTANCE_FLOOR)) {
                    in++;
                    continue;
                }
                all = 0;
                f32 m = fminf(dS, dE);
                if (m > r) continue;
                // Half width left of a sphere of radius r at distance m from its centre: r = 5 and
                // m = 3 give 4.
                f32 h = sqrtf(r * r - m * m);
                // When the foot lies off the edge, the distances to A and B add up to more than
                // the edge's length, and a corner has to be within h instead of the edge itself.
                if (Len(Sub(A, F)) + Len(Sub(B, F)) - KZ_DISTANCE_FLOOR > sqrtf(abLen2) + KZ_DISTANCE_FLOOR) {
                    if (Len(Sub(A, P)) <= h || Len(Sub(B, P)) <= h) ends++;
                } else if (Len(fp) < h) {
                    cnt++;
                }
            }
            // The face is hit when P is within all four edges, or when those it is not within are
            // all made up by near edges, or all by near corners.
            if (all == 1 || in + cnt == 4 || in + ends == 4) return 1;
        }
        EndAgainstFace(es, S, K, n, r);
        EndAgainstFace(ee, E, K, n, r);
    }

    // No face was crossed, so one end must be inside the box, or be behind or near each of the six
    // planes, for a hit to remain possible.
    if (!(es.inside == 1 || ee.inside == 1 || es.behind + es.nearCount == 6 || ee.behind + ee.nearCount == 6))
        return 0;
    // Near two faces, the sum of distances stands in for the distance to their common edge. With r
    // = 5, distances 3 and 3 give 36 < 50, a hit; 4 and 4 give 64 and the tests go on.
    if (es.nearCount == 2 && es.sum * es.sum < 2.0f * r * r) return 1;
    if (ee.nearCount == 2 && ee.sum * ee.sum < 2.0f * r * r) return 1;
    if (es.nearCount >= 2 && ee.nearCount >= 2) return 0;
    return 1;
}

s32 MeshModelBounds(const KZS_MESH_MODEL* model, KZS_VECTOR* outMax, KZS_VECTOR* outMin) {
    const KZS_MATRIX* m = kzMatrixStack.current;
    if (!model || !outMax || !outMin || !m || !model->vertexAttribs) return 0;
    s32 found = 0;
    bool started = false;
    const KZS_MESH_ATTR* a = model->vertexAttribs;
    const u32 room = kzMeshAttrRoom(a, 32, model);
    for (u32 i = 0; i < room && a[i].kind != 0xFF; i++) {
        const KZS_MESH_ATTR& at = a[i];
        if (at.kind != 1 || (at.format & 0xFF) != 0x41) continue;
        if (at.elementSize < 12 || !at.data) {
            GameLogRefuse("mesh model", "MeshModelBounds: position attribute with element size %u",
                          at.elementSize);
            continue;
        }
        u32 count = at.elementCount;
        // dataSize limits the count when it is set: 100 bytes of 12-byte elements hold 8 vertices.
        // A dataSize of 0 leaves elementCount to decide.
        if (at.dataSize) count = count < at.dataSize / at.elementSize ? count : at.dataSize / at.elementSize;
        count = ConvertCountWithin(at.data, count, at.elementSize, "MeshModelBounds: positions", &at);
        const u8* base = (const u8*)at.data;
        for (u32 v = 0; v < count; v++) {
            KZS_VECTOR p, w;
            // Elements may be wider than a vector and need not be aligned, so the first 12 bytes
            // are copied out.
            __builtin_memcpy(&p, base + (size_t)v * at.elementSize, sizeof(p));
            kzCalcPoint(m, &w, &p, 0);
            // The first vertex sets both bounds; later ones, from further attributes too, widen
            // them.
            if (!started) {
                *outMax = *outMin = w;
                started = true;
                continue;
            }
            *outMax = {fmaxf(outMax->x, w.x), fmaxf(outMax->y, w.y), fmaxf(outMax->z, w.z)};
            *outMin = {fminf(outMin->x, w.x), fminf(outMin->y, w.y), fminf(outMin->z, w.z)};
        }
        found++;
    }
    return found;
}
