// Road objects of the second walker boss's street arena: the street's road-object catalogue of
// ten records drawn with chunk models and without collision. The updates are the street's (see
// o_ms_robj.h): B lean, C break through a hittable part (silently), D break when the status has
// the hit bit. BR' draws the object see-through while the camera is inside it.
#pragma once
#include "src/gametypes.h"

struct Task;
struct RoadObjTable;

extern const RoadObjTable VqRoadObjTable;

void VqRoadObjCreate(Task* task);
