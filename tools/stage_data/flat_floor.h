// One collision-only land entry over a flat floor of quads, shared by the synthetic data
// modules' floors: the mesh set, model, object and entry records, and a table of that entry.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/land.h"

struct FlatFloor {
    LandMeshSet set;
    LandColliModel model;
    KZS_OBJECT object;
    LandEntry entry;
};

// The records over points and quads (strip order, four indices a quad) at height y, with a
// bounding sphere reaching the corners of a square of half size half.
inline void FlatFloorMake(FlatFloor& f, KZS_VECTOR* points, int pointCount, s16* indices, int quads, float y,
                          float half) {
    f.set = {(u16)(1u << 14), (u16)quads, indices, nullptr, nullptr, nullptr, nullptr};
    f.model = {};
    f.model.points = points;
    f.model.pointCount = pointCount;
    f.model.meshSets = &f.set;
    f.model.meshSetCount = 1;
    f.model.centre = {0.0f, y, 0.0f};
    f.model.radius = half * 1.4143f;
    f.object = {};
    f.object.model = &f.model;
    f.object.scale[0] = f.object.scale[1] = f.object.scale[2] = 1.0f;
    f.entry = {};
    f.entry.centre = {0.0f, y, 0.0f};
    f.entry.radius = half * 1.4143f;
    f.entry.object = &f.object;
    f.entry.flags = 0x1; // collision only
}

// The texture list the synthetic modules' land tables name, as every land table of the game's
// data names its own: one entry, within the module, filled by the land
// manager from the tables' archive (FLAT_FLOOR_ARCHIVE, which the test and demo data sets write
// with a tiny picture of our own), so that the land draws, which draw nothing with a list that
// holds no texture, draw the floors (arena_data.cpp, with the floor; one definition, as a module
// may share no symbol with the others).
extern KZS_TEXTURE_LIST FlatFloorTexList;
// The archive the synthetic land tables name for their list ("<name>.PRS").
#define FLAT_FLOOR_ARCHIVE "landtx_floor"

// A table of the one entry.
constexpr LandTable FlatFloorTable(LandEntry* entry, float drawDistance) {
    LandTable t{};
    t.texName = FLAT_FLOOR_ARCHIVE;
    t.texList = &FlatFloorTexList;
    t.count = 1;
    t.drawCount = 0;
    t.drawDistance = drawDistance;
    t.entries = entry;
    return t;
}

// The synthetic modules' stage floor (arena_data.cpp): a flat square of half size 4000 at
// height -20, finely gridded near the origin.
LandTable StageFloorTable();
// The same floor followed by entries of a stage's own: a table of count entries whose first,
// entries[0], becomes the floor's entry (the caller fills the others).
LandTable StageFloorTableWith(LandEntry* entries, int count);
