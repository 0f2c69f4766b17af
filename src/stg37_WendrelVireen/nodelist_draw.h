// Drawing of placed-node lists, shared by the Wendrel stages 35 to 38: a node is a KZS_OBJECT
// (model, position, rotation x y z) and a list is the child chain of a root node (its first child,
// then the siblings). Each node is drawn at its transform: translate, then rotate about z, y and x
// (a zero angle skipped). A null root is an empty list.
#pragma once
#include "src/gametypes.h"

struct KZS_OBJECT;
struct KZS_CHUNK_MODEL;

// The node's transform applied to the current matrix.
void NodeTransform(const KZS_OBJECT* node);
// Each node of the list drawn with the given model.
void NodeListDrawModel(const KZS_OBJECT* list, KZS_CHUNK_MODEL* model);
// Each node of the list drawn with its own model.
void NodeListDraw(const KZS_OBJECT* list);
// Draws the model with its strip texture words t replaced by ((t + 2) / 16) x 16 plus the shift
// (u words u shift, v words v shift); the model's own words are put back after the draw.
void ModelDrawUvShift(KZS_CHUNK_MODEL* model, s32 uShift, s32 vShift);
// Only while LandAreaMask shares a bit with area: each node's model drawn at cell frame / d of a
// 4 x 4 atlas (u shift (c mod 4) x 64, v shift ((c / 4) mod 4) x 64); d taken as at least 1.
void NodeListDrawFlipbook(u32 area, const KZS_OBJECT* list, s32 d);
// The same, one cell every 2 frames, every node with the given model.
void NodeListDrawFlipbook2(const KZS_OBJECT* list, KZS_CHUNK_MODEL* model);
// The node's model with the texture id of its first texture chunk set (top two flag bits kept).
void NodeDrawTexId(const KZS_OBJECT* node, s32 id);
void NodeListDrawTexId(const KZS_OBJECT* list, s32 id);
// The cell of the 4 x 4 flipbook atlas at a frame: its u and v shifts.
void FlipbookShift(u32 frame, s32 d, s32* u, s32* v);
// The object posed by the motion at the frame, drawn `times` times, each draw turned `step` further
// about y than the one before (nothing without the object or the motion).
struct KZS_MOTION;
void NodeMotionDrawTurned(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame, s32 times, s32 step);
// The frame count of a motion, at least 1 (1 without a motion).
u32 NodeMotionFrames(const KZS_MOTION* motion);
// A translucent pass of the background: the draw mode before it is kept and put back at the end.
struct NodeTranslucentPass {
    NodeTranslucentPass();
    ~NodeTranslucentPass();
    NodeTranslucentPass(const NodeTranslucentPass&) = delete;
    NodeTranslucentPass& operator=(const NodeTranslucentPass&) = delete;
    s32 kept;
};
