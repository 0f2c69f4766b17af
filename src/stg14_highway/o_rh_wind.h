// The highway's updrafts: "WIND", a zone reaching down without limit from its origin, and "WIND2",
// a box. A player inside whose upward speed is at most 1.0 is pushed up 0.4 a frame, and for 9
// frames after it leaves (a timer per player); the push starts with a short vibration.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

// Zone data1: position and y angle place it, scale holds the half extents; index = form (0 the
// open-bottomed zone, 1 the box); timer = player 1's push timer, byte3 = player 2's.
// The point in the zone's frame (Ry(-rotation y) x T(-position)): inside when |x| < scale x and
// |z| < scale z, and |y| < scale y (form 1) or y < 0 (form 0). All strict.
s32 ZoneContains(const TaskData1* zone, const KZS_VECTOR* point);
void WindZoneCreate(Task* task); // "WIND"
void WindBoxCreate(Task* task);  // "WIND2"
void WindZoneExec(Task* task);
