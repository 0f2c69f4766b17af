// Shared object helpers of the Mission stage's folder that objects of many stages use.
#pragma once
#include "src/gametypes.h"

struct Task;

// The exec of objects that only need to be drawn: deletes the object (its SET entry stays
// spawnable) once it lies farther than its clip distance (its SET status entry's, or 410 without
// one) from the camera and both players; otherwise nothing happens.
void ObjectDeleteOutOfRange(Task* task);

struct KZS_VECTOR;
// Point i of an n-point polyline into out: 0 inside (0 <= i < n); beyond the last point the
// line goes on from point n-1 at 100 units per index along the direction from point n-3 to
// point n-1, before the first from point 0 along the direction from point 2 to point 0; 1 then.
// A line of fewer than three points extrapolates along what it has (a single point stays put);
// no points: out is the origin and the result 1.
s32 PolylinePointAt(s32 i, s32 n, const KZS_VECTOR* points, KZS_VECTOR* out);
