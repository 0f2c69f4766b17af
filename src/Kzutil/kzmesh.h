// Mesh model sets: attribute arrays, meshes with parameter lists run through a per-type
// change filter, and the opaque and translucent passes drawn by the port's display lists.
#pragma once
#include "src/Kzutil/kztypes.h"

struct KZS_MESH_MODEL;
struct KZS_MESH;
struct KZS_MESH_ATTR;

// The drawer's hook groups, used only while DrawCtrlFlags bit 0x80000 is set. Each group
// has a base, an extra count, a begin hook (called when the base is nonzero) and an extra hook
// (called when the extra count is nonzero); the drawer records the value last given and the sum
// of base, extra count and value.
typedef void (*KzMeshHookFn)(s32 value);
struct KzMeshHookGroup {
    u8 base;
    u8 extraCount;
    u8 value; // value last given by the drawer (texture stages: the stage count m)
    u8 pad;
    s32 sum; // base + extra count + value
    KzMeshHookFn begin;
    KzMeshHookFn extra;
};
static_assert(sizeof(KzMeshHookGroup) == 16);
struct KzMeshHooksRec {
    KzMeshHookGroup lighting;
    KzMeshHookGroup stages;    // texture stages
    KzMeshHookGroup selector;  // stage selector
    // Per lighting channel, for mesh and chunk models alike. Null (as the program leaves it) runs
    // the drawers' built-in channel set-up; only a test puts a routine here.
    KzMeshHookFn channel;
    KzMeshHookFn texMatrix;    // parameter type 9
    KzMeshHookFn matrixSelect; // parameter type 10
};
extern KzMeshHooksRec KzMeshHooks;

// Bit 0 draw opaque meshes, bit 1 translucent meshes.
extern u32 MeshSetMask;
// Per parameter type: last value sent and dirty word.
extern u32 KzMeshParamCache[11];
extern u32 KzMeshParamDirty[11];

void kzMeshDrawBegin();
s32 kzDrawMeshSets(KZS_MESH_MODEL* model);
void kzApplyMeshParams(const KZS_MESH* mesh);
void kzSetMeshAttribSources(const KZS_MESH_ATTR* attrs);
// How many of count records of size bytes at p (named by holder) may be read: none off a word
// boundary (a record of the drawer's is read by words), else those within what bounds p
// (ConvertCountWithin).
u32 kzMeshRecordsWithin(const void* p, u32 count, u32 size, const char* who, const void* holder);

// How many entries of the attribute list at attrs (named by the model at holder) may be read, at
// most cap: those that lie within what bounds it (ConvertRoomHeld: cap for a list made with a
// model of no file image, 0 for one a file's model names outside every image).
u32 kzMeshAttrRoom(const KZS_MESH_ATTR* attrs, u32 cap, const void* holder = nullptr);
