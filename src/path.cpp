// Paths: point access by form, segments, evaluation at a distance, the nearest point, the
// "ManagePath" task with the controller tasks of a stage's path list, and the path drawing of
// a controller. Every query reads points by their form and only within the path's count.
#include "src/path.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzvec.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/task.h"
#include "src/utility.h"

// Answers geometric queries on a path's point array and runs the tasks built on it. Distances are
// turned into places by walking the stored segment lengths: PathEval finds the segment holding a
// distance, PathSegmentGet gathers its two ends, and the position and up vector are blended
// between them. PathNearest goes the other way, from a world point to a distance that PathEval can
// take. ManagePathCreate sets the shared ManagePathTask handle and then spawns the controllers,
// whose work record holds the path they serve and, after PathCtrlBounds, its box.
Task* ManagePathTask;

namespace {

using kzvec::Sub;
KZS_VECTOR Lerp(const KZS_VECTOR& a, const KZS_VECTOR& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// v / |v|; the zero vector stays zero.
KZS_VECTOR Unit(const KZS_VECTOR& v) {
    const f32 l = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(l > 0.0f)) return {0.0f, 0.0f, 0.0f};
    return {v.x / l, v.y / l, v.z / l};
}

s32 Form(const PathData* p) {
    return p->form & PATH_FORM_MASK;
}
bool Closed(const PathData* p) {
    return (p->form & PATH_CLOSED) != 0;
}
// Gate for the point queries: it must pass before points is cast, since the cast in P1 and P2
// trusts the form and the index.
bool Usable(const PathData* p) {
    return p && p->points && p->count > 0 && Form(p) <= 2;
}
// Forms 1 and 2 carry segment lengths.
bool Segmented(const PathData* p) {
    return Usable(p) && (Form(p) == 1 || Form(p) == 2);
}

const PathPoint1* P1(const PathData* p, s32 i) {
    return static_cast<const PathPoint1*>(p->points) + i;
}
const PathPoint2* P2(const PathData* p, s32 i) {
    return static_cast<const PathPoint2*>(p->points) + i;
}

// Any form other than 1 is read with the form 2 layout, so callers check Segmented first.
f32 SegLen(const PathData* p, s32 i) {
    return Form(p) == 1 ? P1(p, i)->segLen : P2(p, i)->segLen;
}

// Segments of a path: count - 1 open, count closed.
s32 SegmentCount(const PathData* p) {
    // An open path of one point has no segment and gives 0, which callers test before they walk.
    return Closed(p) ? p->count : p->count - 1;
}

// Midpoint of two 16-bit angles along their signed difference (arithmetic halving).
s32 MidAngle(s32 a, s32 b) {
    // The half step is taken from a, so the result stays between the two angles even across the
    // 16-bit wrap; 0x1000 and 0x2000 give 0x1800.
    return a + (AngleDiff(b, a) >> 1);
}

} // namespace

// ---- Points and segments ----

void PathAnglesToUp(s32 ax, s32 ay, KZS_VECTOR* out) {
    if (!out) return;
    const f32 cx = kzCos(ax);
    *out = {-kzSin(ay) * cx, kzCos(ay) * cx, kzSin(ax)};
}

// Inverse of PathAnglesToUp for a unit vector: z alone gives ax, and the cosine factor shared by x
// and y drops out of the atan2 ratio. Either output may be null.
void PathUpToAngles(const KZS_VECTOR* up, s32* ax, s32* ay) {
    if (!up) return;
    f32 z = up->z;
    // Rounding can leave z just outside -1 to 1, where asinf returns NaN. A NaN input fails both
    // clamps and is caught by the self-comparison after them.
    if (z > 1.0f) z = 1.0f;
    if (z < -1.0f) z = -1.0f;
    if (!(z == z)) z = 0.0f;
    if (ax) *ax = kzAngleFromRadians(asinf(z));
    if (ay) *ay = kzAngleFromRadians(-atan2f(up->x, up->y));
}

s32 PathGetPoint(const PathData* path, s32 i, KZS_VECTOR* out) {
    if (!Usable(path) || !out || i < 0 || i >= path->count) return 0;
    switch (Form(path)) {
    case 0:
        *out = static_cast<const PathPoint0*>(path->points)[i].pos;
        return 1;
    case 1:
        *out = P1(path, i)->pos;
        return 1;
    case 2:
        *out = P2(path, i)->pos;
        return 1;
    default:
        return 0;
    }
}

// The last point of an open path is accepted too: its next point is clamped to itself, giving a
// segment of no extent.
s32 PathSegmentGet(const PathData* path, s32 i, PathSegment* out) {
    if (!Segmented(path) || !out || i < 0 || i >= path->count) return 0;
    const s32 count = path->count;
    s32 p = i - 1, n = i + 1;
    // Neighbours wrap round on a closed path; with 4 points, point 0 has neighbours 3 and 1. On an
    // open path they clamp to the end points.
    if (Closed(path)) {
        if (p < 0) p = count - 1;
        if (n >= count) n = 0;
    } else {
        if (p < 0) p = 0;
        if (n > count - 1) n = count - 1;
    }
    *out = {};
    if (Form(path) == 1) {
        const PathPoint1 *a = P1(path, p), *b = P1(path, i), *c = P1(path, n);
        // Form 1 tilts are averaged at the joints: the end angle here is the start angle of the
        // next segment, so the up vector doesn't jump when a rider crosses a point.
        out->angX0 = MidAngle(a->angX, b->angX);
        out->angY0 = MidAngle(a->angY, b->angY);
        out->angX1 = MidAngle(b->angX, c->angX);
        out->angY1 = MidAngle(b->angY, c->angY);
        PathAnglesToUp(out->angX0, out->angY0, &out->up0);
        PathAnglesToUp(out->angX1, out->angY1, &out->up1);
        out->length = b->segLen;
        out->length1 = c->segLen;
        out->start = b->pos;
        out->end = c->pos;
    } else {
        const PathPoint2 *b = P2(path, i), *c = P2(path, n);
        // Form 2 stores its up vectors, so both ends are taken as they are; the angle fields stay
        // 0.
        out->up0 = b->up;
        out->up1 = c->up;
        out->length = b->segLen;
        out->length1 = c->segLen;
        out->start = b->pos;
        out->end = c->pos;
    }
    return 1;
}

// ---- Evaluation ----

s32 PathEval(const PathData* path, PathPos* pp) {
    if (!Segmented(path) || !pp) return 0;
    f32 dist = pp->dist;
    // NaN would pass the range test below, as both of its comparisons are false.
    if (!(dist == dist)) return 0;
    if (Closed(path)) {
        dist = FloatWrap(dist, path->length);
        // The wrapped distance is written back, so the caller's record stays within one lap. An
        // open path instead fails off either end and leaves the record untouched.
        pp->dist = dist;
    } else if (dist < 0.0f || dist > path->length) {
        return 0;
    }
    const s32 segs = SegmentCount(path);
    if (segs <= 0) return 0;
    // The segment holding dist: a segLen of 0 (or a bad one) is walked, and divided by, as 1.
    // Segment lengths short of the path length leave the far part on the last segment's end.
    f32 acc = 0.0f, len = 1.0f;
    s32 i = 0;
    for (; i < segs; i++) {
        const f32 l = SegLen(path, i);
        len = l > 0.0f ? l : 1.0f;
        // A distance exactly on a joint belongs to the earlier segment, with t = 1. For lengths 10
        // and 20, dist 15 skips the first (acc = 10) and gives t = 5 / 20 = 0.25 in the second.
        if (dist <= acc + len) break;
        acc += len;
    }
    f32 t;
    if (i >= segs) {
        i = segs - 1;
        acc -= len;
        t = 1.0f;
    } else {
        t = (dist - acc) / len;
    }
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    PathSegment seg;
    PathSegmentGet(path, i, &seg);
    pp->pos = Lerp(seg.start, seg.end, t);
    // The direction is constant within a segment and turns at the joints; it is zero when both
    // ends coincide.
    pp->dir = Unit(Sub(seg.end, seg.start));
    if (Form(path) == 1) {
        pp->angX0 = seg.angX0;
        pp->angY0 = seg.angY0;
        // Blending the signed difference turns the short way round. The sum isn't wrapped back to
        // 16 bits.
        pp->angX = seg.angX0 + kzFloatToInt((f32)AngleDiff(seg.angX1, seg.angX0) * t);
        pp->angY = seg.angY0 + kzFloatToInt((f32)AngleDiff(seg.angY1, seg.angY0) * t);
        PathAnglesToUp(pp->angX0, pp->angY0, &pp->up0);
        PathAnglesToUp(pp->angX, pp->angY, &pp->up);
    } else {
        pp->up0 = seg.up0;
        // A straight blend of two unit vectors is shorter than 1, so it is normalised again.
        pp->up = Unit(Lerp(seg.up0, seg.up1, t));
        PathUpToAngles(&pp->up0, &pp->angX0, &pp->angY0);
        PathUpToAngles(&pp->up, &pp->angX, &pp->angY);
    }
    return 1;
}

// Returns the first index whose running length reaches x. It scans every point, including the last
// one of an open path, and uses the stored lengths without PathEval's substitute of 1. When x lies
// beyond the sum, outI gets the count and the result is 0.
s32 PathFindSegment(const PathData* path, f32 x, s32* outI) {
    if (!Segmented(path)) return 0;
    f32 acc = 0.0f;
    for (s32 i = 0; i < path->count; i++) {
        acc += SegLen(path, i);
        if (acc >= x) {
            if (outI) *outI = i;
            return 1;
        }
    }
    if (outI) *outI = path->count;
    return 0;
}

// Sums the lengths before point n; n may equal the count, which gives the sum over all points.
s32 PathLengthTo(const PathData* path, s32 n, f32* out) {
    if (!Segmented(path) || n < 0 || n > path->count) return 0;
    f32 sum = 0.0f;
    for (s32 i = 0; i < n; i++)
        sum += SegLen(path, i);
    if (out) *out = sum;
    return 1;
}

// Returns the distance from point to the line, with outDist measured along the path. The early
// returns leave both outputs unwritten, and 0 is returned for unusable or form 0 paths as well as
// for a point on the line.
f32 PathNearest(const PathData* path, const KZS_VECTOR* point, KZS_VECTOR* outPoint, f32* outDist) {
    if (!point || !Usable(path) || Form(path) == 0) return 0.0f;
    const s32 segs = SegmentCount(path);
    if (segs <= 0) return 1000000.0f; // nothing to be near
    f32 best = 0.0f, before = 0.0f, bestAlong = 0.0f;
    KZS_VECTOR bestPoint = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < segs; i++) {
        KZS_VECTOR a, b, q;
        PathGetPoint(path, i, &a);
        // The wrap to point 0 is reached only on the closing segment of a closed path.
        PathGetPoint(path, i + 1 < path->count ? i + 1 : 0, &b);
        const f32 d = SegmentClosestPoint(&q, &a, &b, point);
        // The first segment is taken unconditionally because best starts at 0; on a tie the
        // earlier segment stays.
        if (i == 0 || d < best) {
            best = d;
            bestPoint = q;
            // Stored lengths up to this segment plus the measured part inside it: a hit 5 units
            // into the second segment, after a first of 10, gives 15.
            bestAlong = kzDistance(&a, &q) + before;
        }
        before += SegLen(path, i);
    }
    if (outPoint) *outPoint = bestPoint;
    if (outDist) *outDist = bestAlong;
    return best;
}

// ---- Manager and controller tasks ----

namespace {
// The manager does nothing per frame; the work is done by the controller tasks.
void ManagePathExec(Task*) {}
} // namespace

void ManagePathDestroy(Task*) {
    ManagePathTask = nullptr;
}

// Fails only when the manager task can't be spawned; a controller that can't be created is skipped
// without changing the result.
s32 ManagePathCreate(PathData** list) {
    Task* task = TaskSpawn(TASK_DATA1, 0, ManagePathExec, "ManagePath");
    if (!task) return 0;
    ManagePathTask = task;
    task->dest = ManagePathDestroy;
    PathCtrlSpawnAll(list);
    return 1;
}

void PathCtrlSpawnAll(PathData** list) {
    if (!list) return;
    for (PathData** p = list; *p; p++) {
        if (!(*p)->control) continue;
        Task* t = PathCtrlCreate((*p)->control);
        // The path is attached after creation, so the controller routines return early while it is
        // null.
        if (t) PathCtrlWorkOf(t)->path = *p;
    }
}

Task* PathCtrlCreate(TaskRoutine control) {
    Task* task = TaskNewLinked(0, control, "exec");
    if (!task) return nullptr;
    // The record must start zeroed: state 0 makes the grab and rail routines run their set-up
    // first.
    void* w = MemCallocG(1, sizeof(PathCtrlWork), "pathctrl", 103);
    if (!w) {
        // Without its record the task is given back, so a returned task has work behind it.
        TaskRelease(task);
        return nullptr;
    }
    task->work16 = static_cast<TaskWork16*>(w);
    return task;
}

PathCtrlWork* PathCtrlWorkOf(Task* task) {
    return task ? reinterpret_cast<PathCtrlWork*>(task->work16) : nullptr;
}

void PathCtrlBounds(PathCtrlWork* w) {
    if (!w) return;
    // The box starts inside out, so the first point sets both corners. With no usable path it
    // stays that way and contains nothing, even after a controller adds its margin.
    w->max = {-1000000.0f, -1000000.0f, -1000000.0f};
    w->min = {1000000.0f, 1000000.0f, 1000000.0f};
    const PathData* path = w->path;
    if (!Usable(path)) return;
    for (s32 i = 0; i < path->count; i++) {
        KZS_VECTOR p;
        if (!PathGetPoint(path, i, &p)) continue;
        w->max = {fmaxf(w->max.x, p.x), fmaxf(w->max.y, p.y), fmaxf(w->max.z, p.z)};
        w->min = {fminf(w->min.x, p.x), fminf(w->min.y, p.y), fminf(w->min.z, p.z)};
    }
}

void PathDraw(Task* task) {
    PathCtrlWork* w = PathCtrlWorkOf(task);
    if (!w || !w->path || !CameraData1) return;
    const PathData* path = w->path;
    if (!Usable(path) || Form(path) != 1) return;
    const KZS_VECTOR first = P1(path, 0)->pos;
    const KZS_VECTOR d = Sub(first, CameraData1->pos);
    // Compares squares: 8000 units, measured from the first point only.
    if (d.x * d.x + d.y * d.y + d.z * d.z > 64000000.0f) return;
    w->drawCount++;
    const u32 c = w->drawCount & 0xFF;
    // Scales 0-256 to 0-255, so 256 - c doesn't overflow a colour byte when c is 0. At c = 0 the
    // line is white and the marker green; at c = 128 they are 0xFF7F7FFF and 0xFF7F7F7F.
    auto k = [](u32 v) { return (v * 255) >> 8; };
    const u32 line = 0xFF000000u | (k(256 - c) << 16) | (k(256 - c) << 8) | 255u;
    const u32 marker = 0xFF000000u | (k(c) << 16) | (k(256 - c) << 8) | k(c);
    // Rises from 2.0 to 6.5 in 16 steps of four draws each, then starts over. The 16-bit counter
    // wraps on a multiple of both this cycle and the colour cycle, so neither jumps.
    const f32 lift = 2.0f + (f32)((w->drawCount >> 2) & 15) * 0.3f;
    if (!kzPushMatrix()) return;
    kzBeginPolygon3D(0);
    for (s32 i = 0; i + 1 < path->count; i++) {
        const PathPoint1 *a = P1(path, i), *b = P1(path, i + 1);
        KZS_VECTOR up;
        PathAnglesToUp(a->angX, a->angY, &up);
        // One triangle per pair of neighbouring points, its third corner lifted along the first
        // point's own up vector.
        const KzWorldColVertex v[3] = {
            {a->pos.x, a->pos.y, a->pos.z, line},
            {b->pos.x, b->pos.y, b->pos.z, line},
            {a->pos.x + up.x * lift, a->pos.y + up.y * lift, a->pos.z + up.z * lift, marker},
        };
        kzDrawColorStrip3D(v, 3);
    }
    kzPopMatrix();
}
