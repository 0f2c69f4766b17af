// Road objects of the second walker boss's street arena: the street's road-object catalogue of
// ten records drawn with chunk models and without collision. The updates are the street's (see
// o_ms_robj.h): B lean, C break through a hittable part (silently), D break when the status has
// the hit bit. BR' draws the object see-through while the camera is inside it.
#pragma once
#include "src/gametypes.h"

struct Task;
struct RoadObjTable;
struct KZS_TEXTURE_LIST;

extern const RoadObjTable VqRoadObjTable;
// The road objects' named texture list (null-ended), bound by the arena that places them.
extern KZS_TEXTURE_LIST* VqRoadObjTextureLists[];

void VqRoadObjCreate(Task* task);
