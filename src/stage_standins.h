// Play modules of the stages not built yet (stages 3 to 59). They share one init and one
// free that build the world every stage has: the land from the data module's
// "objLandTable%04d", the SET files and objects, the camera files, the particle core and the
// stage light file. Minimal stand-ins until each stage module is built in its own folder.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct PathData;
struct FallZone;
struct LandTable;

// Object list of the stand-in stages (default: one type, a level-2 task that only exists).
extern SetObjList* StageStandInObjects;
extern SetObjList StageStandInObjectsDefault;
// Null-terminated path list of the stand-in stages (default: no paths).
extern PathData** StageStandInPaths;
// Fall-out zones of the stand-in stages (default: an empty table).
extern const FallZone* StageStandInZones;
// Land of the stand-in stages instead of the data module's table (default: null, the module's).
extern const LandTable* StageStandInLand;
// Water level of the stand-in stages, answered to the bubbles' water-height question (default:
// null, no water level: the question stays unasked, as on stages without flooding water).
extern const f32* StageStandInWaterLevel;
// The SET data block of the running stand-in stage, or null.
extern void* StageStandInSetBlock;

void StageStandInInit();
void StageStandInFree();
// While a test has given the stand-in stages its own object list, the loaded stage (a built
// module included) runs the stand-in init and free with its own per-frame routine: one seam for
// the object and enemy scenarios. Called by StageLoad after the module started.
void StageStandInSeam();
