// The plain stage world that scenarios run their own objects in: one init and one free that build
// what every stage has (the land from the data module's "objLandTable%04d" or a given table, the
// SET files and objects, paths, fall-out zones, the camera files, the particle core, the stage
// light and fog files, the messenger and hints). Every stage module has its own init; this world
// replaces it only while a test has given its own object list (StageStandInSeam, which the test
// programs put into the program's StageLoadedHook; the program itself leaves the hook empty).
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct PathData;
struct FallZone;
struct LandTable;

// Object list of the plain world (default: a placeholder type and the common placed objects).
extern SetObjList* StageStandInObjects;
extern SetObjList StageStandInObjectsDefault;
// Null-terminated path list of the plain world (default: no paths).
extern PathData** StageStandInPaths;
// Fall-out zones of the plain world (default: an empty table).
extern const FallZone* StageStandInZones;
// Land of the plain world instead of the data module's table (default: null, the module's).
extern const LandTable* StageStandInLand;
// Water level of the plain world, answered to the bubbles' water-height question (default:
// null, no water level: the question stays unasked, as on stages without flooding water).
extern const f32* StageStandInWaterLevel;
// The SET data block of the running plain world, or null.
extern void* StageStandInSetBlock;

void StageStandInInit();
void StageStandInFree();
// While a test has given the plain world its own object list, the loaded stage runs the plain
// init and free with its own per-frame routine: one seam for the object and enemy scenarios.
// It is StageLoadedHook in every program that links this world: StageLoad calls it after the
// module started.
void StageStandInSeam();
