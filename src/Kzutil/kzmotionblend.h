// Motion blending and shape interpolation: a motion link poses a tree by blending two motions,
// each at its own frame, by a ratio (0 the first, 1 the second); a shape motion animates the
// vertices of chunk models by interpolating per-vertex positions and normals between shape keys
// into a morphed copy of the node's vertex chunk list. Both combine in the link-shape draw.
#pragma once
#include "src/Kzutil/kzmotiondraw.h"

struct KZS_MOTION_LINK {
    KZS_MOTION* motionA;
    KZS_MOTION* motionB;
    f32 frameA;
    f32 frameB;
};
static_assert(sizeof(KZS_MOTION_LINK) == 16);

// A shape key: its frame and one 3-float value per vertex of the node's model.
struct KZS_SHAPE_KEY {
    u32 frame;
    const f32* values;
};
static_assert(sizeof(KZS_SHAPE_KEY) == 8);

enum : u32 { KZ_MORPH_BUFFER_BYTES = 24576 };

extern f32 kzBlendRatio;
// The morphed vertex chunk list of the node being drawn: the library's model-work buffer of
// KZ_MORPH_BUFFER_BYTES, handed over by the game start-up (null: shapes are drawn unmorphed).
extern u32* kzMorphBuffer;
// The shape playback states the shape walks point MotionStateShape and MotionStateShapeB at.
extern KzMotionState kzShapeStateA;
extern KzMotionState kzShapeStateB;

// Hands the model-work buffer (KZ_MORPH_BUFFER_BYTES, owned by the caller) to the shape code;
// null takes it back.
void kzMorphBufferSet(void* buffer);

void kzDrawMotionLink(const KZS_MOTION_LINK* link, KZS_OBJECT* object, f32 ratio, KzNodeCallback routine);
void kzDrawMotionLinkModel(const KZS_MOTION_LINK* link, KZS_OBJECT* object, f32 ratio);
void kzDrawMeshMotionLink(const KZS_MOTION_LINK* link, KZS_OBJECT* object, f32 ratio);
void kzDrawMotionLinkTree(KZS_OBJECT* node);
void kzDrawMeshMotionLinkTree(KZS_OBJECT* node);
// The blended transform of one node; quaternion as w, x, y, z. Always rotation mode 2.
s32 kzGetNodeTransformLink(const KZS_OBJECT* node, f32* pos, f32* quat, f32* scale);
void kzApplyMotionLinkNode(KZS_OBJECT* node);
// Angles x, y, z to a quaternion w, x, y, z for rotation mode 1 (YXZ) and mode 0 (ZYX).
void kzAnglesToQuatYXZ(const KZS_ANGLE* angles, f32* quat);
void kzAnglesToQuatZYX(const KZS_ANGLE* angles, f32* quat);

// bigEndian: the shape key values are still in console byte order and are swapped as read.
void kzDrawShapeMotion(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* object, f32 frame,
                       KzNodeCallback routine, s32 bigEndian);
// The same with the library's model node routine, and kzNodeHook called for every node.
void kzDrawShapeMotionHooked(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* object, f32 frame,
                             s32 bigEndian);
void kzDrawShapeTree(s32 bigEndian, KZS_OBJECT* node);
// Builds the morphed list of one node from *MotionStateShape into kzMorphBuffer (*out), or
// gives back the model's own list (no shape keys, or a list that does not fit, logged); null
// when the model has no vertex list.
void kzShapeMorph(KZS_CHUNK_MODEL* model, void** out, s32 bigEndian);
void kzDrawMotionLinkShape(KZS_OBJECT* object, const KZS_MOTION_LINK* link, const KZS_MOTION_LINK* shapes,
                           f32 ratio, KzNodeCallback routine, s32 bigEndian);
