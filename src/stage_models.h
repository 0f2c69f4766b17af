// Stage objects' models from the data module: the root model of an exported object tree, and a
// tree posed by a node motion and a shape motion through the library's shape walk.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct DataExportCache;
struct KZS_MOTION;

// The root node's model of an object tree the data module exports by that name (looked up once
// per loaded module through the cache; a missing name is logged once, naming user), or null.
void* StageObjectModel(DataExportCache* cache, const char* name, const char* user);

// The tree posed by its node motion and its shape motion at frame through the library's shape
// walk (kzSetMotion, kzSetMotion2, kzDrawShapeTree; chunk models drawn sphere-culled). A null
// motion leaves the nodes as they stand; a null shape motion leaves the models unmorphed.
void StageShapeTreeDraw(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* tree, f32 frame);
