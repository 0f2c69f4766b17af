// Stage objects' models from the data module: the root model of an exported object tree, and a
// tree posed by a node motion and a shape motion through the library's shape walk.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct CrashPart;
struct DataExportCache;
struct KZS_MOTION;
struct KZS_TEXTURE_LIST;

// The root node's model of an object tree the data module exports by that name (looked up once
// per loaded module through the cache; a missing name is logged once, naming user), or null.
void* StageObjectModel(DataExportCache* cache, const char* name, const char* user);

// The tree posed by its node motion and its shape motion at frame through the library's shape
// walk (kzSetMotion, kzSetMotion2, kzDrawShapeTree; chunk models drawn sphere-culled). A null
// motion leaves the nodes as they stand; a null shape motion leaves the models unmorphed.
void StageShapeTreeDraw(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* tree, f32 frame);

// A burst's parts list from an object tree (the data module's piece tree of the object): each
// node with a model, in the tree's order (a node, its children, then its siblings), becomes a
// piece at the node's position and angles with the texture list; at most count pieces, the rest
// of the list cleared. The number of pieces, 0 without a tree.
s32 StagePartsFromTree(CrashPart* parts, s32 count, const KZS_OBJECT* tree, KZS_TEXTURE_LIST* tex);

// A table node that points at the data module's tree: node := a copy of the tree's root node
// (model, place, children), or, without the tree, a plain node without a model (drawn as nothing).
void StageNodeFromTree(KZS_OBJECT* node, const KZS_OBJECT* tree);

// Frame f's model of an animation set kept as a tree: the f-th node down the child links from
// the root (at most frames nodes counted; a shorter chain repeats: f mod its length), or null.
KZS_CHUNK_MODEL* StageChainFrameModel(const KZS_OBJECT* set, s32 f, s32 frames);
