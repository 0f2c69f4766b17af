// Mesh model sets: attribute arrays, meshes with parameter lists run through a per-type
// change filter, and the opaque and translucent passes drawn by the port's display lists.
#pragma once
#include "src/Kzutil/kztypes.h"

struct KZS_MESH_MODEL;
struct KZS_MESH;
struct KZS_MESH_ATTR;

// Bit 0 draw opaque meshes, bit 1 translucent meshes.
extern u32 MeshSetMask;
// Per parameter type: last value sent and dirty word.
extern u32 KzMeshParamCache[11];
extern u32 KzMeshParamDirty[11];

void kzMeshDrawBegin();
s32 kzDrawMeshSets(KZS_MESH_MODEL* model);
void kzApplyMeshParams(const KZS_MESH* mesh);
void kzSetMeshAttribSources(const KZS_MESH_ATTR* attrs);
