// Late draw list: translucent drawing collected during the display passes (translucent mesh
// sets of models, the third display routines of tasks) and drawn far to near in one go after
// everything opaque. Also the two one-draw variants of a mesh model with its colours
// modulated or its texture coordinates offset, and the 128-bucket depth sort of the land.
#pragma once
#include <cstddef>
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"

struct Task;
struct KZS_MESH_MODEL;
struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;
struct LandTable;

struct LateDrawEntry {
    f32 depth;            // view z (minus the radius where known); smaller is farther
    void* routine;        // a display routine, or the KZS_MESH_MODEL of a model entry
    Task* task;           // null marks a model entry
    KZS_MATRIX matrix;    // the current matrix when queued (not for LateDrawTask/LateDrawTaskAt)
    u32 textureState[11]; // the texture state when queued; the flush restores its texture list
    s32 kind; // tasks: 0 current matrix, 1 saved matrix; models: -1 plain/offset, else tint colour
    u16 offsetU;
    u16 offsetV;
    u32 flags; // bit 0 fog was off, bit 1 point lights wanted
};
static_assert(sizeof(LateDrawEntry) == 116);
static_assert(offsetof(LateDrawEntry, matrix) == 12);
static_assert(offsetof(LateDrawEntry, kind) == 104);
static_assert(offsetof(LateDrawEntry, flags) == 112);
static_assert(sizeof(KzTexState) <= sizeof(LateDrawEntry::textureState));

enum : u32 { LATE_FLAG_FOG_OFF = 1, LATE_FLAG_POINTLIGHTS = 2 };

struct LateDrawListRec {
    s32 capacity; // 0: no list
    s32 count;
    LateDrawEntry* entries;
    LateDrawEntry** order;
};
static_assert(sizeof(LateDrawListRec) == 16);
extern LateDrawListRec LateDrawList;

enum : u32 { LATE_SCRATCH_BYTES = 0xC000 };
struct LateScratchRec {
    u8* base;
    u32 capacity; // 49152, or 0 when absent
    u32 used;     // bytes handed out since the last wrap
};
extern LateScratchRec LateScratch;

// Inverse of the view matrix, set by the effect land's display each frame.
extern KZS_MATRIX ViewToWorldMatrix;

// The chunk model that LateDrawTaskModel's fixed routine draws (null: nothing).
extern KZS_CHUNK_MODEL* LateDrawTaskModelChunk;

// Sort buckets: a node starts with next and prev; the rest is its user's.
struct SortNode {
    SortNode* next;
    SortNode* prev;
};
struct SortBucket {
    SortNode* head;
    SortNode* tail;
};
struct SortJoinRec {
    SortNode* first;
    SortNode* last;
};
enum { SORT_BUCKET_COUNT = 128 };
extern SortBucket SortBuckets[SORT_BUCKET_COUNT];
extern SortNode* SortNodeFree;

// Queueing tasks; each does nothing for a retiring task or a full list.
void LateDrawTask(Task* task, f32 radius);
void LateDrawTaskAt(Task* task, const KZS_VECTOR* point, TaskRoutine routine, f32 radius);
void LateDrawAddTask(const KZS_VECTOR* point, Task* task, TaskRoutine routine, f32 radius);
void LateDrawTaskModel(Task* task, f32 radius);
// Queueing mesh models at the current matrix (opaque sets drawn at once).
void LateDrawModel(KZS_MESH_MODEL* model);
void LateDrawModelParam2(KZS_MESH_MODEL* model, u16 offsetU, u16 offsetV);
void LateDrawModelParam(KZS_MESH_MODEL* model, u32 colour);
// The whole model drawn at once, with the point lights a queued model is drawn with: for a draw
// whose attribute data is the caller's for this draw only, built anew (nothing cached).
void LateDrawModelAtOnce(KZS_MESH_MODEL* model);
void LateDrawObject(KZS_OBJECT* node);
void LateDrawObjectParam2(KZS_OBJECT* node, u16 offsetU, u16 offsetV);
// Queues the translucent sets of model at the current matrix and depth, with the current texture
// state and fog, and the point lights when lights and the draw asks for them; null when the list
// is full. The caller fills in texture offsets.
LateDrawEntry* LateDrawQueueMesh(KZS_MESH_MODEL* model, f32 depth, bool lights);
// The land entries of the table drawn with bit 31 and a group mask matching the current screen:
// translucent parts queued with texture offset v, opaque parts drawn at once.
void LateDrawLand(LandTable* table, u16 offsetV);
void LateDrawFlush();
// A task being released leaves every queued entry that names it (a draw queued after the
// frame's flush waits for the next one, and its task may be gone by then).
void LateDrawForgetTask(const Task* task);
void LateDrawChildren(Task* task);
void MeshModelDrawParam(KZS_MESH_MODEL* model, u32 colour);
void MeshModelDrawParam2(KZS_MESH_MODEL* model, u16 offsetU, u16 offsetV);
void ColourModulateArray(u32* dst, s32 count, u32 colour, const u32* src);
SortNode* SortBucketInsert(f32 key);
void SortBucketJoin(SortJoinRec* record);
