// Road paths and vehicle helpers (see road_path.h).
#include "src/stg13_brisvale/road_path.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/turn_vec.h"

namespace {
// The limit is on the squared length, so it stands for about 0.158 units: a gap of 0.15 counts 0,
// one of 0.16 counts in full.
constexpr f32 kShortSq = 0.025f; // segments shorter than this (squared) count 0

// The truck model's axle positions along z.
constexpr f32 kFrontAxle = -24.75f;
constexpr f32 kRearAxle = -143.1f;
constexpr f32 kTrailerAxle = -154.0f;

f32 SegmentLength(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const f32 sq = dx * dx + dy * dy + dz * dz;
    return sq < kShortSq ? 0.0f : std::sqrt(sq);
}

KZS_VECTOR Mix(const KZS_VECTOR& a, f32 wa, const KZS_VECTOR& b, f32 wb) {
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

// The other weight of a pair that sums to 1; a weight above 1 is taken as 1 (the other as 0).
f32 OtherWeight(f32* w) {
    // Computing one weight from the other keeps the sum at 1, so a mixed point stays on the line
    // between its two ends.
    const f32 other = 1.0f - *w;
    if (other >= 0.0f) return other;
    *w = 1.0f;
    return 0.0f;
}

// The point at distance from a place, the place itself left as it is.
KZS_VECTOR PointAt(const RoadPath* path, s32 segment, f32 fraction, f32 distance) {
    // Starts at the origin because the walk writes nothing when it rejects the road; segment and
    // fraction are copies, so the caller's place survives.
    KZS_VECTOR p = {0.0f, 0.0f, 0.0f};
    RoadPathPointAhead(path, &segment, &fraction, distance, &p);
    return p;
}
} // namespace

// Pitch is negative when the axis climbs, yaw is 0 along +z and grows toward +x, and roll is
// always 0. A zero axis gives all zeros.
void RoadAxisAngles(const KZS_VECTOR& axis, KZS_ANGLE* out) {
    const f32 h = std::sqrt(axis.x * axis.x + axis.z * axis.z);
    out[0] = kzFloatToInt(std::atan2(-axis.y, h) * KZ_RADIANS_TO_ANGLE);
    out[1] = kzFloatToInt(std::atan2(axis.x, axis.z) * KZ_RADIANS_TO_ANGLE);
    out[2] = 0;
}

// Walks segment by segment from the place (segment, fraction) and writes the new place back.
// Negative distances walk backward. Returns 1 if any segment visited had an end that
// PathPointExtended flagged, even if the walk finishes elsewhere. A rejected road returns 0 as
// well and leaves the place and out untouched.
s32 RoadPathPointAhead(const RoadPath* path, s32* segment, f32* fraction, f32 distance, KZS_VECTOR* out) {
    if (!path || path->form != 0 || !segment || !fraction) return 0;
    s32 result = 0;
    f32 d = distance;
    s32 i = *segment;
    f32 t = *fraction;
    KZS_VECTOR a, b;
    const auto stop = [&](f32 at, const KZS_VECTOR& point) {
        *segment = i;
        *fraction = at;
        if (out) *out = point;
        return result;
    };
    for (s32 steps = 0;; steps++) {
        // The index is not clamped here: i may drop below 0 or pass the last point, and
        // PathPointExtended has to supply a point for it.
        const s32 offA = PathPointExtended(i, path->count, path->points, &a);
        const s32 offB = PathPointExtended(i + 1, path->count, path->points, &b);
        if (offA || offB) result = 1;
        const f32 len = SegmentLength(a, b);
        // A zero-length segment off the road repeats for ever (a road of coinciding points):
        // the walk stops at point i. So does a zero distance on a zero-length segment.
        // A walk of absurd length (a broken speed) ends after 65536 segments.
        if ((len == 0.0f && ((offA && offB) || d == 0.0f)) || steps >= 0x10000) return stop(t, a);
        if (d > 0.0f) {
            f32 rem = len - t * len;
            if (rem < 0.0f) rem = 0.0f;
            // A zero-length segment always leaves by this branch, as rem is 0 and d is above it,
            // so the division below never sees a zero len.
            if (d > rem) {
                d -= rem;
                i++;
                t = 0.0f;
                continue;
            }
            // s is the weight of a, u that of b and also the new fraction. With len 10, t 0.25 and
            // d 5, rem is 7.5, s 0.25 and u 0.75.
            f32 s = (rem - d) / len;
            const f32 u = OtherWeight(&s);
            return stop(u, Mix(a, s, b, u));
        }
        f32 l = t * len;
        if (l > len) l = len;
        // Going back from len 10, t 0.25 with d -5 uses up 2.5, then enters the previous segment
        // at its far end with -2.5 left; if that is also 10 long, the fraction becomes 0.75.
        if (-d > l) {
            d += l;
            i--;
            t = 1.0f;
            continue;
        }
        f32 c = (l + d) / len;
        const f32 bw = OtherWeight(&c);
        return stop(c, Mix(a, bw, b, c));
    }
}

// Middle of the bounding box, not the mean of the points: x values 0, 1 and 10 give 5. An empty
// road gives the origin.
void RoadPathCentre(const RoadPath* path, KZS_VECTOR* out) {
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (!path || !path->points || path->count <= 0) return;
    KZS_VECTOR lo = path->points[0], hi = path->points[0];
    for (s32 k = 1; k < path->count; k++) {
        const KZS_VECTOR& p = path->points[k];
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    *out = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
}

// Uses the same SegmentLength as the walk, so segments that count 0 there add nothing here either.
f32 RoadPathLength(const RoadPath* path) {
    if (!path || !path->points || path->count < 2) return 0.0f;
    f32 sum = 0.0f;
    for (s32 k = 0; k + 1 < path->count; k++)
        sum += SegmentLength(path->points[k], path->points[k + 1]);
    return sum;
}

// Advances the place, then poses the car on the chord between two road points at its kind's front
// and rear distances. The position is the chord's midpoint, so in a bend it lies off the road
// line. segment and fraction must not be null, as they are read after the walk.
s32 CarRoadPose(f32* fraction, const RoadPath* path, s32* segment, const CarKind* kind, f32 distance,
                KZS_VECTOR* outPos, KZS_ANGLE* outAng) {
    KZS_VECTOR scratch;
    const s32 result = RoadPathPointAhead(path, segment, fraction, distance, &scratch);
    const f32 frontDist = kind ? kind->frontDistance : 0.0f;
    const f32 rearDist = kind ? kind->rearDistance : 0.0f;
    const KZS_VECTOR front = PointAt(path, *segment, *fraction, frontDist);
    const KZS_VECTOR rear = PointAt(path, *segment, *fraction, rearDist);
    const KZS_VECTOR axis = {front.x - rear.x, front.y - rear.y, front.z - rear.z};
    if (outAng) RoadAxisAngles(axis, outAng);
    if (outPos) *outPos = {rear.x + axis.x * 0.5f, rear.y + axis.y * 0.5f, rear.z + axis.z * 0.5f};
    return result;
}

s32 RoadVehicleStep(f32* fraction, const RoadPath* path, s32* segment, f32 lateralFront, f32 lateralRear,
                    f32 distance, KZS_VECTOR* outPos, KZS_ANGLE* outCab, KZS_ANGLE* outTrailer,
                    KZS_VECTOR* outSide) {
    KZS_VECTOR scratch;
    const s32 result = RoadPathPointAhead(path, segment, fraction, distance, &scratch);
    // All axle points lie behind the place: the front 29.7 units, the rear 171.72 and the
    // trailer's 274.8.
    const KZS_VECTOR front = PointAt(path, *segment, *fraction, 1.2f * kFrontAxle);
    const KZS_VECTOR rear = PointAt(path, *segment, *fraction, 1.2f * kRearAxle);
    const KZS_VECTOR trailer = outTrailer ? PointAt(path, *segment, *fraction, 1.2f * kTrailerAxle - 90.0f) : rear;
    const KZS_VECTOR cab = {front.x - rear.x, front.y - rear.y, front.z - rear.z};
    const KZS_VECTOR tr = {rear.x - trailer.x, rear.y - trailer.y, rear.z - trailer.z};
    KZS_VECTOR side1 = MatrixTurnY(cab, 16384);
    KZS_VECTOR side2 = MatrixTurnY(tr, 16384);
    side1.y = 0.0f;
    side2.y = 0.0f;
    // Handed out before scaling, so its length follows the axle spacing and is not 1.
    if (outSide) *outSide = side1;
    const f32 l1 = std::sqrt(side1.x * side1.x + side1.z * side1.z);
    const f32 l2 = std::sqrt(side2.x * side2.x + side2.z * side2.z);
    // Scales the sideways vector to the lateral offset; a zero or vertical axis has no side and
    // gets no shift instead of a division by zero.
    side1 = l1 > 0.0f ? Mix(side1, lateralFront / l1, side1, 0.0f) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    side2 = l2 > 0.0f ? Mix(side2, lateralRear / l2, side2, 0.0f) : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // The lateral offset moves both cab axles alike, so it does not change the cab's angles.
    if (outCab) RoadAxisAngles(cab, outCab);
    if (outPos)
        *outPos = {rear.x + cab.x * 0.5f + side1.x, rear.y + cab.y * 0.5f + side1.y, rear.z + cab.z * 0.5f + side1.z};
    if (outTrailer) {
        // The trailer's front end follows the cab's shift and its rear end has its own, so unequal
        // offsets turn the trailer against the road.
        const KZS_VECTOR r2 = {rear.x + side1.x, rear.y + side1.y, rear.z + side1.z};
        const KZS_VECTOR t2 = {trailer.x + side2.x, trailer.y + side2.y, trailer.z + side2.z};
        RoadAxisAngles({r2.x - t2.x, r2.y - t2.y, r2.z - t2.z}, outTrailer);
    }
    return result;
}

f32 WobbleSum(s32 phase, const WobbleTerm* table) {
    if (!table) return 0.0f;
    // Products wrap as unsigned and are cut to an angle, so with whole frequencies the sum repeats
    // every 65536 phase steps. The table must hold three terms.
    const s32 p = phase & 0xFFFF;
    f32 sum = 0.0f;
    for (s32 k = 0; k < 3; k++)
        sum += kzSin((KZS_ANGLE)((u32)table[k].frequency * (u32)p)) * table[k].amplitude;
    return sum;
}

s32 RoadPathsLoad(const char* name, RoadPath* roads, s32 count) {
    enum : s32 { kMax = 16 };
    if (!roads || count <= 0) return 0;
    // Keeps the load within the local arrays; roads past the sixteenth are left unwritten.
    if (count > kMax) count = kMax;
    // The records are copied out at once: a road keeps only the module's points.
    PathData store[kMax];
    PathData* list[kMax + 1];
    const s32 n = StagePathListLoad(name, count, 0, nullptr, nullptr, store, list);
    // Roads that were not loaded become empty ones with null points, which the centre and length
    // functions accept. The points still belong to the module, so the roads must not be used once
    // it is gone.
    for (s32 r = 0; r < count; r++)
        roads[r] = r < n ? RoadPath{store[r].form, store[r].count, store[r].length,
                                    static_cast<KZS_VECTOR*>(store[r].points)}
                         : RoadPath{0, 0, 0.0f, nullptr};
    return n;
}
