// Deformable model copies and 3D lines.
// A deformable copy is a private copy of a model node, its chunk model and its vertex list
// whose vertex positions are recomputed every frame from the source's by one of twenty modes
// (pulses, bends, blends, sways, segment chains); the owner draws the copy node. The line
// batcher collects coloured 3D lines and strip points during the logic step into up to eight
// "DrawLine3DExec" tasks that draw them with the display passes. A few vector helpers too.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct KZS_OBJECT;
struct Task;

enum { DEFORM_CHAIN_POINTS = 11, DEFORM_MODE_COUNT = 20 };

struct ModelDeform {
    u8 mode; // 0-19; 20 and above do nothing
    u8 pad;
    s16 vertexCount; // vertices of the copied list
    f32 amplitude;   // pulse minimum (modes 0-4) or a decaying swing (modes 13-19)
    s32 frequency;   // angle units per unit of height; a frame countdown for modes 15, 16, 18, 19
    s32 phase;       // 16-bit angle advanced every frame
    s32 speed;       // phase step per frame
    KZS_OBJECT* source;
    KZS_OBJECT* copy;    // the copied node; its model is the model copy
    KZS_OBJECT* target1; // goal of mode 8, vertex source of mode 16
    KZS_OBJECT* target2; // goal of mode 9
    f32 motion[3];       // the node's movement, set by the owner (sway modes)
    u32 spare;
    KZS_VECTOR chain[DEFORM_CHAIN_POINTS];    // sway chain, point k starts at (0, k, 0)
    KZS_VECTOR velocity[DEFORM_CHAIN_POINTS]; // sway chain velocities
};
static_assert(offsetof(ModelDeform, vertexCount) == 2);
static_assert(offsetof(ModelDeform, amplitude) == 4);
static_assert(offsetof(ModelDeform, frequency) == 8);
static_assert(offsetof(ModelDeform, phase) == 12);
static_assert(offsetof(ModelDeform, speed) == 16);
static_assert(offsetof(ModelDeform, source) == 20);
static_assert(offsetof(ModelDeform, copy) == 24);
static_assert(offsetof(ModelDeform, target1) == 28);
static_assert(offsetof(ModelDeform, motion) == 36);
static_assert(offsetof(ModelDeform, chain) == 52);
static_assert(sizeof(ModelDeform) == 316);

ModelDeform* ModelDeformCreate(KZS_OBJECT* node);
// Frees the node, model and vertex copies and clears work->copy; the work record itself stays
// with the owner, which frees it with MemFreeG.
void ModelDeformFree(ModelDeform* work);
void ModelDeformApply(ModelDeform* work);

// ---- 3D lines ----
enum { LINE_BATCH_COUNT = 8, LINE_BATCH_POINTS = 512 };
struct LineBatch {
    u32 count;  // points queued
    s32 kind;   // 0-2 lines (two points each), 3 dots, 5 streaks (two points each), 4 and 6 up strips
    u32 colour; // ARGB
    KZS_VECTOR points[LINE_BATCH_POINTS];
};
static_assert(sizeof(LineBatch) == 12 + 12 * LINE_BATCH_POINTS);
extern Task* LineBatchTasks[LINE_BATCH_COUNT];
extern LineBatch LineBatches[LINE_BATCH_COUNT];

enum { LINE_KIND_STREAK = 5 }; // a spark's streak
// Queues a line (kinds 0-2: points holds two points), a spark's streak (kind 5, two points, each
// pair its own line in the brightened colour) or one strip point (kind 3, 4 and 6 up) in the
// colour *colour.
void DrawLine3D(const KZS_VECTOR* points, const u32* colour, s32 kind);

// ---- Vector helpers ----
f32 PointDot(const KZS_VECTOR* origin, const KZS_VECTOR* a, const KZS_VECTOR* b);
void VecSub(KZS_VECTOR* out, const KZS_VECTOR* a, const KZS_VECTOR* b); // out := b - a
s32 MatrixPushUnit(); // 1 with a unit level pushed; 0 (nothing changed) at a full stack
f32 PointDistance(const KZS_VECTOR* a, const KZS_VECTOR* b);
void ConstMaterialSet(f32 alpha, f32 red, f32 green, f32 blue);
