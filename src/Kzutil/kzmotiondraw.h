// Motion drawing: poses a model tree node by node from a motion at a fractional frame (each
// channel falling back to the node's own value where the motion has no keys), builds every
// node's matrix on the matrix stack, calls the per-node hook and draws the node's model through
// an exchangeable node routine. Camera motions are evaluated the same way to pose the view.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzscreen.h"

// Motion type bits read by the walks and the camera reader.
enum : u32 {
    KZMOT_POSITION = 0x1,
    KZMOT_ANGLES = 0x2,
    KZMOT_SCALE = 0x4,
    KZMOT_VIEW_VECTOR = 0x8,
    KZMOT_SHAPE_VERTEX = 0x10,
    KZMOT_SHAPE_NORMAL = 0x20,
    KZMOT_TARGET = 0x40,
    KZMOT_ROLL = 0x80,
    KZMOT_VIEW_ANGLE = 0x100,
    KZMOT_QUATERNION = 0x2000,
};
// A node that keeps its own transform and has no entry in the motion.
enum : u32 { KZOBJ_OWN_TRANSFORM = 0x40 };

// Rotation modes of an evaluated node.
enum : s32 { KZROT_ZYX = 0, KZROT_YXZ = 1, KZROT_QUATERNION = 2 };

typedef s32 (*KzNodeHookFn)(KZS_OBJECT* node);
// An evaluator: interpolates the current channel into out and answers 1, or answers 0 when the
// channel has no keys.
typedef s32 (*KzMotionEvalFn)(void* out);
struct KzMotionEvalSlots {
    KzMotionEvalFn position;
    KzMotionEvalFn angles; // null: the motion rotates by quaternions
    KzMotionEvalFn scale;
    KzMotionEvalFn quaternion; // null unless the motion rotates by quaternions
};

extern KzNodeCallback kzNodeDrawRoutine; // draws a node's model during the walks
extern KzNodeHookFn kzNodeHook;          // per node of the chunk-model walks, or null
extern KzNodeHookFn kzMeshNodeHook;      // per node of the mesh-model walks, or null
extern KZS_CAMERA kzLastCameraDefault;   // default camera of the last kzSetCameraMotion

// The evaluator slots kept for a playback state (MotionStateA, MotionStateB or any other).
KzMotionEvalSlots* kzMotionEvalSlots(const KzMotionState* state);

// Takes the key array and count of the state's current channel and moves its cursor on; 0 when
// the state has no data or its cursor has run past the node entry.
s32 kzMotionChannelTake(KzMotionState* state, void** keys, u32* count);
// Moves the state to its next node entry (channel cursor back to the first channel).
void kzMotionNextEntry(KzMotionState* state);

// Prepares *MotionStateCurrent for the motion (null: the empty motion) at frame and fills its
// evaluator slots from the motion's type bits.
void kzSetMotion(const KZS_MOTION* motion, f32 frame);
// Evaluates one node against *MotionStateCurrent and advances the state to the next node entry
// (a node with KZOBJ_OWN_TRANSFORM advances nothing). Quaternions are w, x, y, z. Returns the
// rotation mode.
s32 kzGetNodeTransform(const KZS_OBJECT* node, f32* pos, KZS_ANGLE* ang, f32* quat, f32* scale);
// The same for motions without quaternion channels: the node's own rotation is its angles.
s32 kzGetNodeTransformAngles(const KZS_OBJECT* node, f32* pos, KZS_ANGLE* ang, f32* scale);
// current := current x T x R x S of the node's evaluated transform.
void kzApplyMotionNode(KZS_OBJECT* node);

// The posing walk over a node and its siblings (children first): push, apply, hook, draw the
// model unless the node is hidden, children, pop. A mesh walk draws through the deferred mesh
// list; a chunk walk through kzNodeDrawRoutine.
void kzWalkPosedTree(KZS_OBJECT* node, void (*apply)(KZS_OBJECT*), KzNodeHookFn hook, s32 mesh);

void kzDrawMotionTree(KZS_OBJECT* node);
void kzDrawMeshMotionTree(KZS_OBJECT* node);
void kzDrawMotion(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame);
// The walk of kzDrawMotion without its draws: every node is posed on the matrix stack and the
// node hook called as in the draw (so that what the hook records follows the pose), and no model
// is drawn. The node routine is left as it was.
void kzPoseMotion(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame);
void kzDrawMotionDirect(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame);
void kzDrawMeshMotion(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame);
void kzSetNodeHook(KzNodeHookFn hook);

// Node routines the walks install (the library's model drawers in the walks' routine form).
s32 kzNodeDrawModel(void* model);      // sphere-culled chunk model
s32 kzNodeDrawChunkLists(void* model); // chunk model, no culling
s32 kzNodeDrawMeshSets(void* model);   // mesh model

// Outputs of the camera reader.
struct KzCameraMotionOut {
    KZS_VECTOR* position;
    KZS_VECTOR* vector;
    KZS_ANGLE* roll;
    KZS_ANGLE* angle;
};
void kzGetMotionCamera(const KzCameraMotionOut* out, const KZS_CAMERA* defaults, const KZS_MOTION* motion,
                       f32 frame);
void kzSetCameraMotion(const KZS_CAMERA* defaults, const KZS_MOTION* motion, f32 frame);
