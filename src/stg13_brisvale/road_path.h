// The road paths of the city stage's vehicles: plain polylines on which a car keeps its place as
// a segment index and a fraction within that segment. The walk along a road by a signed distance,
// the centre and length of a road, the two-point pose of a car, the two-axle step of the truck
// with its trailer, and the sum of sines that makes vehicle bodies wobble.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct CarKind;

// One road (12 bytes): form 0 for a road (any other value: the walk refuses it), its points.
struct RoadPath {
    s16 form;
    s16 count;
    f32 length; // as recorded; not read by the helpers
    KZS_VECTOR* points;
};
static_assert(sizeof(RoadPath) == 12);

// One term of a wobble sum.
struct WobbleTerm {
    s32 frequency;
    f32 amplitude;
};
static_assert(sizeof(WobbleTerm) == 8);

// Walks distance along the road from (segment, fraction), forward when the distance is above 0,
// backward otherwise; writes the new place back and the point there into out. 1 when a point the
// walk looked at lay off the road (it goes on along the extrapolated line, 100 units per index),
// else 0. A road whose form is not 0 gives 0 and nothing is written.
s32 RoadPathPointAhead(const RoadPath* path, s32* segment, f32* fraction, f32 distance, KZS_VECTOR* out);
// The centre of the box around all points of the road.
void RoadPathCentre(const RoadPath* path, KZS_VECTOR* out);
// Fills count roads (at most 16) from the data module's path list of that name (point form 0); the
// roads past the ones the list holds are left without points. Returns the roads filled.
s32 RoadPathsLoad(const char* name, RoadPath* roads, s32 count);
// The sum of the lengths of the road's segments (one shorter than the square root of 0.025
// counts 0); 0 for fewer than two points.
f32 RoadPathLength(const RoadPath* path);
// Advances the car's place by distance and gives its position (midway between its front and rear
// points) and angles (pitch, heading, 0); the result of the walk.
s32 CarRoadPose(f32* fraction, const RoadPath* path, s32* segment, const CarKind* kind, f32 distance,
                KZS_VECTOR* outPos, KZS_ANGLE* outAng);
// Advances the truck's place by distance; its body position (moved sideways by lateralFront),
// cab angles and, when asked, trailer angles and side vector; the result of the walk.
s32 RoadVehicleStep(f32* fraction, const RoadPath* path, s32* segment, f32 lateralFront, f32 lateralRear,
                    f32 distance, KZS_VECTOR* outPos, KZS_ANGLE* outCab, KZS_ANGLE* outTrailer,
                    KZS_VECTOR* outSide);
// Sum over the three terms of sin(frequency x (phase & 0xFFFF)) x amplitude.
f32 WobbleSum(s32 phase, const WobbleTerm* table);
// Pitch and heading of an axis (x := atan2(-y, horizontal), y := atan2(x, z), z := 0).
void RoadAxisAngles(const KZS_VECTOR& axis, KZS_ANGLE* out);
