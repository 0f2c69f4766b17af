// Stage 38, the treasure hunter's part of the Wendrel complex: a flooded hall whose water surface
// lies at height 620, with poison slabs, two beam fences opened by switches, water streams that
// carry the swimming player and specks floating under water. The module on the stage frame: mode
// record, init and free, the first-frame routine Stage38Start and the per-frame Stage38Exec
// (ambient sound, the message on entering the deep hall), the area classifier "BgClip", the
// background task "BgExec" that switches between the under-water and above-water fog records, and
// the 84-entry object list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct Task;
struct FogRecord;
struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;

namespace stg38 {
enum : u16 {
    TYPE_SWITCH = 9,
    TYPE_STREAM = 76,
    TYPE_UPSTREAM = 81,
    TYPE_COUNT = 84,
};
enum : s32 {
    FOG_START = 0,
    FOG_UNDER = 1,
    FOG_ABOVE = 2,
};
constexpr f32 WATER_HEIGHT = 620.0f;
// The background task's extra state: the fog state word (FOG_*) and the counter of the sheets
// drawn in the under-water pass.
extern s32 FogState;
extern s32 SheetCounter;
extern FogRecord FogA; // "stg38_fog.bin", under water
extern FogRecord FogB; // "stg38_fogB.bin", above water
extern Task* BgTask;
} // namespace stg38

extern SetObjList Stage38Objects;
extern void* Stage38SetBlock;
extern s32 PrevLandAreaMask;    // LandAreaMask[0] before this frame's classification
extern Task* Stage38MizugomiTask; // the under-water specks, or null

void Stage38Prolog();
void Stage38Init();
void Stage38Free();
// First frame of the stage task (again after each restart): poison slabs, beam fences, fog state
// 0, message flags cleared, messenger line 21; then Stage38Exec.
void Stage38Start(Task* task);
void Stage38Exec(Task* task);
// The land area of a camera position (first match wins; all tests strict).
u32 Stage38AreaOf(f32 y, f32 z);
void Stage38BgClip(Task* task);
void Stage38BgExec(Task* task);
void Stage38BgDisplay(Task* task);
void Stage38BgDisplay2(Task* task);
// 1 when the current camera lies from 0 to 3 units above the height and the bottom edge of its
// view lies below it.
s32 Stage38ViewBelowSurface(f32 height);
// Every node of the child chain of a root drawn with the given model (at the node's transform);
// the second form first sets the texture id of each node's model's first material (the top two
// flag bits kept). Stage 34 calls them too.
void Stage38NodesDraw(const KZS_OBJECT* root, KZS_CHUNK_MODEL* model);
void Stage38NodesDrawTexId(const KZS_OBJECT* root, s32 texId);
// The "PoisonColi" slab of the stage: a flat harmful box enlisted every frame.
Task* Stage38PoisonSlabCreate(const KZS_VECTOR& at);
