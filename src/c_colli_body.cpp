// Character body tests: a body shape (its centre above the object's position along the world
// up axis) standing on, bumping into and sliding along other shapes. Tests that walk a fast
// character's motion start from its position one step back in the player's position history
// and rewrite that history entry after moving the player.
#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/c_colli_local.h"
#include "src/player.h"

namespace {

// The player's work record behind a task, or null.
PlayerWork* PlayerWorkOf(const Task* task) {
    // Non-player tasks, out-of-range numbers and player slots with an empty table entry come back
    // as null, so callers test the result before touching the work record.
    const s32 pn = TaskPlayerNumber(task);
    if (pn < 0 || pn >= PLAYER_MAX) return nullptr;
    return PlayerWorkTbl[pn];
}

// Turns a vector by running ColliToLocal about a zero origin. The box and slope tests enter a
// shape's frame with ColliToLocal at -yaw, so TurnY with plain yaw is the way back to world axes.
KZS_VECTOR TurnY(const KZS_VECTOR& v, KZS_ANGLE yaw) {
    KZS_VECTOR out;
    const KZS_VECTOR zero = {0.0f, 0.0f, 0.0f};
    ColliToLocal(&zero, &v, yaw, &out);
    return out;
}

KZS_VECTOR TurnZ(const KZS_VECTOR& v, KZS_ANGLE t) {
    KZS_MATRIX m;
    kzMakeRotateZ(&m, t);
    KZS_VECTOR out;
    kzCalcVector(&v, &out, &m);
    return out;
}

KZS_VECTOR Raised(const KZS_VECTOR& p, f32 dy) {
    return {p.x, p.y + dy, p.z};
}

// Steps of a sweep of the given length at 2.5 units a step; capped so that a warp across the
// stage cannot make the walk run for ever.
s32 SweepSteps(f32 length) {
    // A length of 6 gives ceil(2.4) = 3 steps. The negated test sends zero, and NaN as well, to a
    // single step, and lengths above 2560 stop at 1024.
    const f32 n = ceilf(length / 2.5f);
    if (!(n >= 1.0f)) return 1;
    return n > 1024.0f ? 1024 : (s32)n;
}

// Side placement shared by the box tests: from the local previous point lp and current point lc
// against the rectangle ex by ez, finds the face point n and the outward direction d. Records a
// hit for every face found; false when none.
bool BoxSide(Task* a, ColliShape* sa, Task* b, ColliShape* sb, const KZS_VECTOR& lp, const KZS_VECTOR& lc,
             f32 ex, f32 ez, KZS_VECTOR* n, KZS_VECTOR* d) {
    // The rectangle is already grown by the body's radius, so the body is handled as a point. Hits
    // and side flags are set before the caller asks ColliPushAllowed, which means a refused push
    // still leaves them behind.
    ColliInfo* ia = ColliInfoOf(a);
    ColliInfo* ib = ColliInfoOf(b);
    const bool keepPath = (sa->attr & COLLI_ATTR_KEEP_PATH) != 0;
    const KZS_VECTOR base = keepPath ? lp : lc;
    bool found = false;
    // A body that was already inside is held at the face nearest its previous point, and one that
    // has moved out since is left alone. The 0.001 inset keeps the placed point inside the
    // rectangle, so a body pressing on the face is found here again next step.
    if (ColliInRect(&lp, ex, ez)) {
        if (!ColliInRect(&lc, ex, ez)) return false;
        Hit(a, sa, b, sb);
        ia->flags |= COLLI_SIDE;
        ib->flags |= COLLI_SIDE;
        *n = base;
        *d = {0.0f, 0.0f, 0.0f};
        switch (ColliBoxNearestSide(&lp, ex, ez)) {
        case 0:
            n->x = 0.001f - ex;
            d->x = -1.0f;
            break;
        case 1:
            n->x = ex - 0.001f;
            d->x = 1.0f;
            break;
        case 2:
            n->z = 0.001f - ez;
            d->z = -1.0f;
            break;
        default:
            n->z = ez - 0.001f;
            d->z = 1.0f;
            break;
        }
        return true;
    }
    // From outside, the path is clipped against the faces it enters through. With eu = 10, lp at
    // -14 and lc at -6, the face is -10 and t = (-10 + 14) / 8 = 0.5; the other coordinate is then
    // taken halfway along the path.
    const KZS_VECTOR m = ColliSub(lc, lp);
    // The pair of faces across axis u (v the other level axis, eu and ev their half-extents): a
    // path crossing one inside the rectangle records a hit and writes its face point and direction.
    const auto faces = [&](f32 KZS_VECTOR::*u, f32 KZS_VECTOR::*v, f32 eu, f32 ev) {
        f32 face;
        // The sign tests on the motion also guarantee that the division by it below is never by
        // zero. Motion away from a face does not count as a crossing.
        if (m.*u > 0.0f && lp.*u <= -eu && -eu <= lc.*u)
            face = -eu;
        else if (m.*u < 0.0f && lp.*u >= eu && eu >= lc.*u)
            face = eu;
        else
            return;
        const f32 t = (face - lp.*u) / m.*u;
        const f32 w = lp.*v + t * m.*v;
        if (!(-ev <= w && w <= ev)) return;
        Hit(a, sa, b, sb);
        ia->flags |= COLLI_SIDE;
        ib->flags |= COLLI_SIDE;
        *n = base;
        n->*u = face < 0.0f ? face + 0.001f : face - 0.001f;
        // With COLLI_ATTR_KEEP_PATH the body stops where its path met the face; otherwise it keeps
        // its current height and its current place along the face, and so slides.
        if (keepPath) {
            n->y = lp.y + t * m.y;
            n->*v = w;
        }
        *d = {0.0f, 0.0f, 0.0f};
        d->*u = face < 0.0f ? -1.0f : 1.0f;
        found = true;
    };
    faces(&KZS_VECTOR::x, &KZS_VECTOR::z, ex, ez);
    faces(&KZS_VECTOR::z, &KZS_VECTOR::x, ez, ex); // a crossing here replaces one on the x faces
    return found;
}

} // namespace

// Raises the position by the body's half height b along the world up axis. A GravityAxis value
// outside 0-5 is treated like 3, +Y, which matches the fallback in ColliTestBodyGravityBox.
void ColliBodyCenter(const ColliShape* body, const KZS_VECTOR* pos, KZS_VECTOR* out) {
    *out = *pos;
    switch (GravityAxis) {
    case 0:
        out->x -= body->b;
        break;
    case 1:
        out->x += body->b;
        break;
    case 2:
        out->y -= body->b;
        break;
    case 4:
        out->z -= body->b;
        break;
    case 5:
        out->z += body->b;
        break;
    default:
        out->y += body->b;
        break;
    }
}

// Tasks of a kind other than 0 get their current position, which makes their motion zero and
// reduces the sweeps to one test on the spot. If the history lookup fails, the current position is
// stored again, whatever the lookup left in out.
void ColliPrevPosition(const Task* task, KZS_VECTOR* out) {
    const ColliInfo* info = ColliInfoOf(task);
    *out = task->data1->pos;
    if (!info || info->kind != 0) return;
    const s32 pn = TaskPlayerNumber(task);
    if (pn < 0 || !PlayerHistoryGet(pn, out, nullptr, 1)) *out = task->data1->pos;
}

// Has to be called after the move, since it stores the point it is given. For tasks without a
// record, of another kind or without a player number it does nothing, so the tests call it
// unconditionally.
void ColliSetHistoryPos(const KZS_VECTOR* point, const Task* task) {
    const ColliInfo* info = ColliInfoOf(task);
    if (!info || info->kind != 0) return;
    const s32 pn = TaskPlayerNumber(task);
    if (pn >= 0) PlayerHistorySetPos(pn, point, 0);
}

// Separates two bodies through carriedMove rather than by changing their positions. The vector v
// points from b towards a, so a is moved along it and b against it.
void ColliTestBodyBody(Task* a, ColliShape* sa, Task* b, ColliShape* sb) {
    Side A, B;
    KZS_VECTOR v;
    f32 depth;
    if (!RoundOverlap(a, sa, b, sb, &A, &B, &v, &depth)) return;
    PlayerWork* pa = PlayerWorkOf(a);
    PlayerWork* pb = PlayerWorkOf(b);
    // The faster player takes the larger share of the separation: speeds 3 and 1 give w = 0.75, so
    // a depth of 2 becomes 1.5 for a and 0.5 for b. Two players at rest, or a pair with a
    // non-player, use one half.
    f32 w = 0.5f;
    if (pa && pb) {
        const f32 speedA = kzVectorLength(&pa->spd);
        const f32 speedB = kzVectorLength(&pb->spd);
        if (speedA + speedB > 0.0f) {
            w = speedA / (speedA + speedB);
            if (w > 1.0f) w = 1.0f;
        }
    }
    A.info->contactDir.x = v.x;
    A.info->contactDir.z = v.z;
    A.info->flags |= COLLI_PUSH_DIR;
    // ColliPushAllowed comes first in the condition because it also marks the body as touched,
    // which must happen even when there is no player record to move. The assignment replaces an
    // earlier carriedMove of the step.
    if (ColliPushAllowed(A.info, B.info, sa, sb) && pa) pa->carriedMove = ColliScale(v, depth * w);
    if (ColliPushAllowed(B.info, A.info, sb, sa) && pb)
        pb->carriedMove = ColliScale(v, -(depth * (1.0f - w)));
}

// Tries standing on top, then the head against the underside, then a side push. Standing uses the
// narrower measure sa->c in place of the body radius sa->a, and the first two cases return before
// the side push can act.
void ColliTestBodyPusherCylinder(Task* a, ColliShape* sa, Task* b, ColliShape* c) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    KZS_VECTOR ca, cc;
    ColliBodyCenter(sa, &A.data->pos, &ca);
    ColliShapeWorldCenter(B.data, c, &cc);
    const f32 dx = ca.x - cc.x, dz = ca.z - cc.z;
    const f32 h2 = dx * dx + dz * dz;
    const f32 topA = ca.y + sa->b, botA = ca.y - sa->b;
    const f32 topC = cc.y + c->b, botC = cc.y - c->b;
    // This line lies 40% of the way up the body: feet at 0 and head at 10 put it at 4. A cylinder
    // top below it can be stepped onto; a higher one blocks from the side.
    const f32 standLine = 0.6f * botA + 0.4f * topA;
    const f32 feet = c->a + sa->c;
    if (botA < topC && topC < standLine && h2 < feet * feet) {
        if (RestContact(a, sa, b, c, A, B, true)) {
            // Straightens the body and sets its feet 0.01 below the top. That small overlap keeps
            // botA < topC true, so a resting body is found again next step.
            A.data->ang[0] = 0;
            A.data->ang[2] = 0;
            A.data->pos.y += topC - 0.01f - botA;
        }
        ColliRestMark(a, sa, b, c);
        return;
    }
    const f32 sides = c->a + sa->a;
    if (!(h2 < sides * sides)) return;
    if (topA > botC && topA < botC + 2.0f) {
        if (RestContact(a, sa, b, c, A, B, false)) A.data->pos.y += botC + 0.01f - topA;
        return;
    }
    if (topC > botA && topA > botC && topC > standLine) {
        Hit(a, sa, b, c);
        A.info->flags |= COLLI_SIDE;
        B.info->flags |= COLLI_SIDE;
        KZS_VECTOR v = {dx, 0.0f, dz};
        // Negative while the two overlap. Half of the overlap beyond 0.1 is removed per step: pen
        // = -2 moves the body (2 - 0.1) * 0.5 = 0.95, so repeated steps settle at an overlap of
        // 0.1 instead of breaking contact.
        const f32 pen = kzVectorLength(&v) - c->a - sa->a;
        if (!(pen < 0.0f)) return;
        v = Direction(v);
        A.info->contactDir.x = v.x;
        A.info->contactDir.z = v.z;
        A.info->flags |= COLLI_PUSH_DIR;
        if (ColliPushAllowed(A.info, B.info, sa, c)) {
            const f32 move = (-pen - 0.1f) * 0.5f;
            A.data->pos.x += v.x * move;
            A.data->pos.z += v.z * move;
        }
    }
}

// Works in the box's own yaw frame with both the previous and the current centre, so a fast body
// is judged by its path and not just by where it ended. The box is widened by the body radius,
// which lets the side test treat the body as a point.
void ColliTestBodyBox(Task* a, ColliShape* sa, Task* b, ColliShape* x) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    const f32 ex = x->a + sa->a, ez = x->c + sa->a;
    KZS_VECTOR ca, cx, prev, lc, lp;
    ColliBodyCenter(sa, &A.data->pos, &ca);
    ColliShapeWorldCenter(B.data, x, &cx);
    const KZS_ANGLE yaw = x->angle[1] + B.data->ang[1];
    ColliPrevPosition(a, &prev);
    prev.y += sa->b;
    ColliToLocal(&cx, &ca, -yaw, &lc);
    ColliToLocal(&cx, &prev, -yaw, &lp);
    const f32 topA = ca.y + sa->b, botA = ca.y - sa->b;
    const f32 topX = cx.y + x->b, botX = cx.y - x->b;
    // Landing counts in two cases: the top is below the 40% line, or the feet were at most 0.1
    // below the top one step ago and the body has descended. The second catches fast falls: with
    // the top at 10, half height 5 and feet going from 10.5 to 2, the line is at 6 and the first
    // case alone would miss it.
    if (botA < topX && (topX < 0.6f * botA + 0.4f * topA || (lp.y > x->b + sa->b - 0.1f && lc.y < lp.y))) {
        if (!ColliInRect(&lc, x->a + sa->c, x->c + sa->c)) return;
        if (RestContact(a, sa, b, x, A, B, true)) {
            A.data->pos.y += topX - 0.01f - botA;
            ColliSetHistoryPos(&A.data->pos, a);
            A.data->ang[0] = 0;
            A.data->ang[2] = 0;
        }
        ColliRestMark(a, sa, b, x);
        return;
    }
    if (topA > botX && topA < botX + 2.0f) {
        // The side case leaves a body 0.001 inside the widened face. Shrinking the rectangle to
        // 99% keeps such a body from being taken as underneath: for ex = 10 it sits at 9.999,
        // beyond 9.9.
        if (!ColliInRect(&lc, 0.99f * ex, 0.99f * ez)) return;
        if (RestContact(a, sa, b, x, A, B, false)) {
            // The head correction goes into carriedMove, so it reaches players alone, and the
            // position and its history stay as they are.
            if (PlayerWork* pw = PlayerWorkOf(a)) pw->carriedMove.y = botX + 0.01f - topA;
        }
        // The arguments are swapped compared with the standing case: here the box is the upper
        // object and the body the lower one.
        ColliRestMark(b, x, a, sa);
        return;
    }
    if (!(botX < topA && topX > botA)) return;
    KZS_VECTOR n, d;
    if (!BoxSide(a, sa, b, x, lp, lc, ex, ez, &n, &d)) return;
    if (!ColliPushAllowed(A.info, B.info, sa, x)) return;
    const KZS_VECTOR tn = TurnY(n, yaw);
    const KZS_VECTOR td = TurnY(d, yaw);
    A.info->contactDir = td; // level: an older contact's up component must not stay behind
    A.info->flags |= COLLI_PUSH_DIR;
    // The face point n is a body centre relative to the box centre, so the box centre is added and
    // the half height taken off to get back to the object's position.
    A.data->pos = ColliVec(tn.x + cx.x, tn.y + cx.y - sa->b, tn.z + cx.z);
    ColliSetHistoryPos(&A.data->pos, a);
}

// Measures the body centre against the segment's axis. Near the middle the two are pushed apart
// sideways; within 3 units of an end the body is moved out along the axis instead.
void ColliTestBodySegment(Task* a, ColliShape* sa, Task* b, ColliShape* g) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    KZS_VECTOR ca, u, cg, q;
    ColliShapeWorldCenter(A.data, sa, &ca);
    ColliShapeAxis(B.data, g, &u);
    ColliShapeWorldCenter(B.data, g, &cg);
    // The half-length is extended by the body's half height, so end contact is judged for the
    // body's centre.
    const f32 len = g->b + sa->b;
    const KZS_VECTOR p1 = ColliAdd(cg, ColliScale(u, len));
    const KZS_VECTOR p2 = ColliSub(cg, ColliScale(u, len));
    const KZS_LINE line = {p2, u};
    const f32 d = kzLineDistance(&line, &q, &ca);
    // The dot product is negative only while q, the nearest point on the axis, lies between p1 and
    // p2. Without it the endless line would collide beyond the segment's ends.
    if (!(d < g->a + sa->a && ColliDot(ColliSub(p2, q), ColliSub(p1, q)) < 0.0f)) return;
    Hit(a, sa, b, g);
    B.info->flags |= COLLI_SIDE;
    const KZS_VECTOR eq = ColliSub(cg, q);
    const f32 e2 = ColliDot(eq, eq);
    const f32 inner = len - 3.0f;
    if (e2 < inner * inner) {
        KZS_VECTOR v = ColliSub(ca, q);
        // A centre lying on the axis would leave v without a direction. Shifting z by one unit,
        // with the sign taken from the side on which p1 lies, gives it one before it is
        // normalised.
        if (v.z >= 0.0f && v.z <= 0.1f) v.z += (p1.z - q.z) >= 0.0f ? 1.0f : -1.0f;
        v = Direction(v);
        // Leaves an overlap of 0.1: radii 4 and 3 with d = 5 give a push of 1.9. Where both pushes
        // are allowed, both objects move by this full amount in opposite directions.
        const KZS_VECTOR p = ColliScale(v, g->a + sa->a - d - 0.1f);
        if (ColliPushAllowed(A.info, B.info, sa, g)) A.data->pos = ColliAdd(A.data->pos, p);
        if (ColliPushAllowed(B.info, A.info, g, sa)) B.data->pos = ColliSub(B.data->pos, p);
        return;
    }
    if (!(d < sa->c + g->a)) return;
    const KZS_VECTOR n = Direction(ColliSub(q, cg));
    // n runs along the axis towards the nearer end. A y above 0.65 means that end points up to
    // within about 49 degrees of vertical, steep enough to count as standing on it.
    if (n.y > 0.65f) {
        RestStatus(A, B, 0x0020, 0x0010);
        A.info->flags |= COLLI_ON_TOP;
        B.info->flags |= COLLI_UNDER;
    }
    // Moves the body so that its nearest axis point reaches the extended end: with len = 20 and q
    // 18 from the centre, the push is 2.
    const KZS_VECTOR p = ColliScale(n, len - sqrtf(e2));
    ColliRestMark(a, sa, b, g);
    if (ColliPushAllowed(A.info, B.info, sa, g)) {
        A.data->pos = ColliAdd(A.data->pos, p);
        A.data->status &= (u16)~0x0008;
    }
}

// Walks the body from its previous position to the current one in steps of up to 2.5 units and
// stops at the first contact, trying the top, then the underside, then the sides at each point.
// This keeps a fast body from passing through a thin slope between two steps.
void ColliTestBodySlope(Task* a, ColliShape* sa, Task* b, ColliShape* k) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    KZS_VECTOR prev;
    ColliPrevPosition(a, &prev);
    const KZS_VECTOR m = ColliSub(A.data->pos, prev);
    const f32 length = kzVectorLength(&m);
    const s32 steps = SweepSteps(length > 0.0f ? length : 0.01f);
    const KZS_VECTOR step = length > 0.0f ? ColliScale(m, 2.5f / length) : ColliVec(0.0f, 0.0f, 0.0f);
    KZS_VECTOR point = Raised(prev, sa->b);

    KZS_VECTOR ck;
    ColliShapeWorldCenter(B.data, k, &ck);
    KZS_ANGLE yaw = k->angle[1];
    // The object's own yaw is added only when the shape follows its rotation; a world-space or
    // unrotated shape uses its own angle alone.
    if (!(k->attr & (COLLI_ATTR_WORLD | COLLI_ATTR_UNROTATED))) yaw += B.data->ang[1];
    // Tilt reduced to within an eighth turn of level; a quarter turn swaps length and thickness.
    s32 t = k->angle[2] & 0xFFFF;
    // The result lies in -8192 to 8191, an eighth turn either way, which keeps the tangent below
    // within about -1 to 1. A tilt of 20000 becomes 3616 with ha and hb exchanged, and the same
    // box is described.
    if (t >= 57344) t -= 65536;
    f32 ha = k->a, hb = k->b;
    if (t >= 8192 && t <= 24575) {
        t -= 0x4000;
        ha = k->b;
        hb = k->a;
    } else if (t >= 24576 && t <= 40959) {
        t -= 0x8000;
    } else if (t >= 40960 && t <= 57343) {
        t -= 0xC000;
        ha = k->b;
        hb = k->a;
    }
    const f32 s = tanf(kzAngleToRadians(t));
    // Ends of the top edge after tilting, widened by the standing measure sa->c. The underside
    // needs no corners of its own, because it is this edge mirrored through the centre.
    const KZS_VECTOR lc = TurnZ(ColliVec(-(ha + sa->c), hb, 0.0f), t);
    const KZS_VECTOR rc = TurnZ(ColliVec(ha + sa->c, hb, 0.0f), t);
    const f32 depthK = k->c + sa->a;

    bool hit = false;
    for (s32 i = 0; i < steps && !hit; i++) {
        point = ColliAdd(point, step);
        // The last step uses the real current position, not the accumulated one. A move of 6 is
        // tested at 2.5, 5 and 6, and a capped sweep still ends at the right place.
        if (i == steps - 1) point = Raised(A.data->pos, sa->b);
        KZS_VECTOR p;
        ColliToLocal(&ck, &point, -yaw, &p);
        if (!(-depthK < p.z && p.z < depthK)) continue;
        // Heights of the top and bottom faces at the body's x. Without tilt and with hb = 5 they
        // are 5 and -5.
        const f32 yU = lc.y + s * (p.x - lc.x);
        const f32 yL = s * (p.x + lc.x) - lc.y;
        const f32 feet = p.y - sa->b;
        // The band under the surface is 3 units deep because the walk advances 2.5: on a level top
        // a falling body cannot step over it. Changing one of these numbers means checking the
        // other, here and in the underside test.
        if (fabsf(p.z) < k->c + sa->c && lc.x < p.x && p.x < rc.x && yU - 3.0f < feet && feet <= yU) {
            hit = true;
            Hit(a, sa, b, k);
            B.data->status |= 0x0010;
            A.info->flags |= COLLI_ON_TOP;
            B.info->flags |= COLLI_UNDER;
            if (ColliPushAllowed(A.info, B.info, sa, k)) {
                A.data->status &= (u16)~0x0008;
                A.data->ang[0] = 0;
                A.data->ang[2] = 0;
                A.data->pos.y += yU - feet - 0.001f;
                if (A.info->kind == 0) {
                    const ColliHit* h = ColliHitByObject(a);
                    if (h && h->other) A.data->status |= 0x0020;
                }
            }
            ColliRestMark(a, sa, b, k);
            break;
        }
        const f32 head = p.y + sa->b;
        if (-rc.x < p.x && p.x < -lc.x && yL <= head && head <= yL + 3.0f) {
            hit = true;
            Hit(a, sa, b, k);
            B.data->status |= 0x0020;
            A.info->flags |= COLLI_UNDER;
            B.info->flags |= COLLI_ON_TOP;
            if (ColliPushAllowed(A.info, B.info, sa, k)) {
                // Bodies with status bit 0x0001 set are not moved vertically, here or in the side
                // case, though the hit and the flags are still recorded.
                if (!(A.data->status & 0x0001)) A.data->pos.y += yL - p.y - sa->b;
                A.data->status &= (u16)~0x0008;
                if (A.info->kind == 0) {
                    const ColliHit* h = ColliHitByObject(a);
                    if (h && h->other) A.data->status |= 0x0010;
                }
            }
            break;
        }
        // Undoes the tilt so that the sides become a plain rectangle. The height range is cut by 2
        // at the bottom and 4 at the top, leaving those strips to the two tests above.
        const KZS_VECTOR qv = TurnZ(p, -t);
        const f32 ew = ha + sa->a;
        if (-ew < qv.x && qv.x < ew && -(hb + sa->a) + 2.0f < qv.y && qv.y < hb + sa->a - 4.0f) {
            hit = true;
            Hit(a, sa, b, k);
            A.info->flags |= COLLI_SIDE;
            B.info->flags |= COLLI_SIDE;
            if (ColliPushAllowed(A.info, B.info, sa, k)) {
                // Comparing P with R and -R splits the rectangle along its diagonals and picks the
                // face whose triangle holds the point. With ew = 10, depthK = 5 and the point at
                // (8, 2), P = 20 and R = 40, so the +x face is chosen and push.x = 9.99 - 8 =
                // 1.99. A point at the exact centre also goes to +x.
                const f32 P = ew * qv.z;
                const f32 R = qv.x * depthK;
                KZS_VECTOR push = {0.0f, 0.0f, 0.0f};
                if (P - R > 0.0f && P + R > 0.0f)
                    push.z = 0.999f * depthK - qv.z;
                else if (P - R > 0.0f)
                    push.x = -0.999f * ew - qv.x;
                else if (P + R >= 0.0f)
                    push.x = 0.999f * ew - qv.x;
                else
                    push.z = -0.999f * depthK - qv.z;
                // Tilt first and yaw second, the reverse of the way in; the other order would give
                // a wrong direction on a tilted shape.
                push = TurnY(TurnZ(push, t), yaw);
                // Applies 30% of the way out per step, so a deep overlap is worked off gradually
                // instead of in one jump.
                A.data->pos.x += 0.3f * push.x;
                A.data->pos.z += 0.3f * push.z;
                if (!(A.data->status & 0x0001)) A.data->pos.y += 0.3f * push.y;
                // A push of zero length cannot be normalised, so the old contactDir is kept in
                // that case.
                if (push.x != 0.0f || push.y != 0.0f || push.z != 0.0f) {
                    kzUnitVector(&push);
                    A.info->contactDir = push;
                    A.info->flags |= COLLI_PUSH_DIR;
                }
            }
            break;
        }
    }
    if (hit) ColliSetHistoryPos(&A.data->pos, a);
}

namespace {

// Local frame of the gravity-aligned box for each up axis: which world axis gives local x, y, z,
// whether local y is negated, and which half size lies along each.
struct GravityFrame {
    u8 axis[3]; // world axis (0 x, 1 y, 2 z) of local x, y, z
    bool flip;  // local y is minus the world axis
    u8 size[3]; // half size (0 a, 1 b, 2 c) along local x, up, local z
};
// Indexed by GravityAxis. For entry 0, up is -X: a world offset (-4, 1, 2) becomes local (2, 4,
// 1), so local y measures height whatever the gravity. axis and size hold the same numbers because
// the box itself is not rotated.
const GravityFrame kGravityFrames[6] = {
    {{2, 0, 1}, true, {2, 0, 1}},  {{2, 0, 1}, false, {2, 0, 1}}, {{0, 1, 2}, true, {0, 1, 2}},
    {{0, 1, 2}, false, {0, 1, 2}}, {{1, 2, 0}, true, {1, 2, 0}},  {{1, 2, 0}, false, {1, 2, 0}},
};

f32 Axis(const KZS_VECTOR& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
f32& AxisRef(KZS_VECTOR& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

KZS_VECTOR ToGravityLocal(const GravityFrame& f, const KZS_VECTOR& d) {
    KZS_VECTOR l = {Axis(d, f.axis[0]), Axis(d, f.axis[1]), Axis(d, f.axis[2])};
    if (f.flip) l.y = -l.y;
    return l;
}

// Local offset (or direction) back into world axes.
KZS_VECTOR FromGravityLocal(const GravityFrame& f, KZS_VECTOR l) {
    // The sign change comes before the axes are put back, mirroring ToGravityLocal, so the two
    // functions undo each other.
    if (f.flip) l.y = -l.y;
    KZS_VECTOR w = {0.0f, 0.0f, 0.0f};
    AxisRef(w, f.axis[0]) = l.x;
    AxisRef(w, f.axis[1]) = l.y;
    AxisRef(w, f.axis[2]) = l.z;
    return w;
}

} // namespace

// Does the work of the box test in a frame where local y is up, for whichever way gravity points.
// The branches only fill a local offset and direction; these are turned to world axes and applied
// once at the end.
void ColliTestBodyGravityBox(Task* a, ColliShape* sa, Task* b, ColliShape* x) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    const GravityFrame& f = kGravityFrames[GravityAxis >= 0 && GravityAxis <= 5 ? GravityAxis : 3];
    const KZS_VECTOR centre = (x->attr & COLLI_ATTR_WORLD) ? x->centre : ColliAdd(B.data->pos, x->centre);
    const f32 half[3] = {x->a, x->b, x->c};
    const f32 hx = half[f.size[0]], up = half[f.size[1]], hz = half[f.size[2]];
    KZS_VECTOR cur, prevPos, prev;
    ColliBodyCenter(sa, &A.data->pos, &cur);
    ColliPrevPosition(a, &prevPos);
    ColliBodyCenter(sa, &prevPos, &prev);
    const KZS_VECTOR lc = ToGravityLocal(f, ColliSub(cur, centre));
    const KZS_VECTOR lp = ToGravityLocal(f, ColliSub(prev, centre));
    const f32 bA = sa->b;

    KZS_VECTOR offset = {0.0f, 0.0f, 0.0f};
    KZS_VECTOR dir = {0.0f, 0.0f, 0.0f};
    bool apply = false;
    // The same landing rule as for the ordinary box: the top is below the 40% line, or the feet
    // were above it, less 0.1, one step ago and the body came down.
    if (lc.y - bA < up &&
        (up < 0.4f * (lc.y + bA) + 0.6f * (lc.y - bA) || (lp.y - bA > up - 0.1f && lp.y > lc.y))) {
        if (!(fabsf(lc.x) < hx + sa->c && fabsf(lc.z) < hz + sa->c)) return;
        if (RestContact(a, sa, b, x, A, B, true)) {
            offset.y = up + bA - 0.001f - lc.y;
            apply = true;
        }
        ColliRestMark(a, sa, b, x);
    } else if (-up < lc.y + bA && lc.y + bA < 2.0f - up && fabsf(lc.x) < hx + sa->a &&
               fabsf(lc.z) < hz + sa->a) {
        if (RestContact(a, sa, b, x, A, B, false)) {
            // Puts the head level with the underside. Since the test asks for strictly more than
            // -up, the contact ends there, whereas standing keeps an overlap of 0.001.
            offset.y = -bA - up - lc.y;
            apply = true;
        }
    } else if (-up < lc.y + bA && up > lc.y - bA) {
        KZS_VECTOR n;
        if (!BoxSide(a, sa, b, x, lp, lc, hx + sa->a, hz + sa->a, &n, &dir)) return;
        if (!ColliPushAllowed(A.info, B.info, sa, x)) return;
        // n is an absolute local point, so the current centre is subtracted to get a movement that
        // can be added to the position.
        offset = ColliSub(n, lc);
        apply = true;
    }
    if (!apply) return;
    A.data->pos = ColliAdd(A.data->pos, FromGravityLocal(f, offset));
    // Only the side case sets dir, so resting on the box or touching its underside leaves
    // contactDir and COLLI_PUSH_DIR untouched.
    if (dir.x != 0.0f || dir.z != 0.0f) {
        A.info->contactDir = FromGravityLocal(f, dir);
        A.info->flags |= COLLI_PUSH_DIR;
    }
    ColliSetHistoryPos(&A.data->pos, a);
}

// A one-sided wall facing local +z, tested along the body's path. It records no hit, sets no flags
// and does not ask ColliPushAllowed: the body is simply put back in front, whatever the kinds.
void ColliTestBodyWall(Task* a, ColliShape* sa, Task* b, ColliShape* w) {
    Side A, B;
    if (!SidesOf(a, b, &A, &B)) return;
    KZS_VECTOR prev, cw;
    ColliPrevPosition(a, &prev);
    KZS_ANGLE yaw = w->angle[1];
    if (!(w->attr & (COLLI_ATTR_WORLD | COLLI_ATTR_UNROTATED))) yaw += B.data->ang[1];
    ColliShapeWorldCenter(B.data, w, &cw);
    const KZS_VECTOR m = ColliSub(A.data->pos, prev);
    const f32 length = kzVectorLength(&m);
    const KZS_VECTOR step = length > 0.0f ? ColliScale(m, 2.5f / length) : ColliVec(0.0f, 0.0f, 0.0f);
    const s32 steps = SweepSteps(length > 0.0f ? length : 0.01f);
    KZS_VECTOR point = Raised(prev, sa->b);
    for (s32 turn = 0; turn <= steps; turn++) {
        if (turn < steps - 1)
            point = ColliAdd(point, step);
        else
            point = Raised(A.data->pos, sa->b);
        KZS_VECTOR p;
        ColliToLocal(&cw, &point, -yaw, &p);
        // Counts a body as through the wall from 30 units behind it up to one radius in front.
        // With a radius of 4, a body at z = -12 is put at 4.1, just outside the range, so it is
        // not caught again while it stays there.
        if (fabsf(p.y) < w->b + sa->b && fabsf(p.x) < w->a + sa->a && -30.0f < p.z && p.z < sa->a) {
            p.z = sa->a + 0.1f;
            // ColliFromLocal takes the same -yaw as the ColliToLocal call it reverses, unlike
            // TurnY, which needs the opposite sign.
            ColliFromLocal(&p, &cw, -yaw);
            // The height is left at its current value, so a falling or jumping body goes on moving
            // vertically along the wall.
            A.data->pos.x = p.x;
            A.data->pos.z = p.z;
            ColliSetHistoryPos(&A.data->pos, a);
            return;
        }
    }
}
