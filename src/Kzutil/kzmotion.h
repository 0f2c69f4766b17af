// Motions of the graphics library: the motion record, playback states and the key search and
// interpolators that the motion tree walks evaluate per node and channel.
#pragma once
#include "src/Kzutil/kztypes.h"

// A motion: per node one entry of n key-array pointers followed by n key counts.
struct KZS_MOTION {
    void* data;      // node table (entries of 8n bytes, in tree order)
    u32 frameCount;  // length in frames
    u16 type;        // channel bits: 1 position, 2 angles, 4 scale, 0x2000 quaternion
    u16 channelInfo; // mask 0xFF3F: channel count n; bits 6-7: interpolation kind
};
static_assert(sizeof(KZS_MOTION) == 12);
static_assert(__builtin_offsetof(KZS_MOTION, type) == 8);
static_assert(__builtin_offsetof(KZS_MOTION, channelInfo) == 10);

// Key layouts (every key starts with its frame number).
struct KZS_KEY_VECTOR {
    u32 frame;
    f32 x, y, z;
}; // position, scale, camera vectors
struct KZS_KEY_ANGLE3 {
    u32 frame;
    KZS_ANGLE ang[3];
}; // three angles
struct KZS_KEY_ANGLE1 {
    u32 frame;
    KZS_ANGLE ang;
}; // one angle
struct KZS_KEY_QUAT {
    u32 frame;
    f32 x, y, z, w;
}; // quaternion
static_assert(sizeof(KZS_KEY_VECTOR) == 16);
static_assert(sizeof(KZS_KEY_ANGLE3) == 16);
static_assert(sizeof(KZS_KEY_ANGLE1) == 8);
static_assert(sizeof(KZS_KEY_QUAT) == 20);

typedef void (*KzInterpVector)(const void* keys, u32 count, f32 frame, f32* out);
typedef void (*KzInterpAngle)(const void* keys, u32 count, f32 frame, KZS_ANGLE* out);

// A motion playback state; the tree walks advance its cursors node by node.
struct KzMotionState {
    void* data;       // node table
    u32 countsOffset; // 4n: from a key pointer to its count
    u32 entrySize;    // 8n: one node entry
    void** keyCursor; // key-array pointers of the current node
    u32* countCursor; // key counts of the current node
    f32 frame;
    u32 frameCount;
    s32 nodeIndex;
    u32 type;
    KzInterpVector vectorInterp; // by interpolation kind: 0 linear, 1 spline, 2 two floats
    KzInterpAngle angleInterp;   // kinds 0-2 three angles, kind 3 one angle
    KzInterpAngle angle1Interp;  // always one angle
};
static_assert(sizeof(KzMotionState) == 48);

// The states the walks use and the pointers that select them.
extern KzMotionState MotionStateA;
extern KzMotionState MotionStateB;
extern KzMotionState* MotionStateCurrent;
extern KzMotionState* MotionStateShape;
extern KzMotionState* MotionStateShapeB;

// Fills *MotionStateCurrent for playback of motion (null: the built-in empty motion) at frame.
void kzMotionPrepare(const KZS_MOTION* motion, f32 frame);
// Fills *MotionStateShape the same way, without interpolators.
void kzSetMotion2(const KZS_MOTION* motion, f32 frame);

// Finds the two keys around frame and the fraction between them; a looping motion goes from
// its last key back to its first. count 0 gives null keys and t 0.
void kzFindMotionKeys(const void* keys, u32 keySize, u32 count, f32 frame, const void** a, const void** b,
                      f32* t);

void kzInterpLinear3(const void* keys, u32 count, f32 frame, f32* out);
void kzInterpLinear2(const void* keys, u32 count, f32 frame, f32* out);
void kzInterpSpline3(const void* keys, u32 count, f32 frame, f32* out);
void kzInterpAngle3(const void* keys, u32 count, f32 frame, KZS_ANGLE* out);
void kzInterpAngle1(const void* keys, u32 count, f32 frame, KZS_ANGLE* out);
// out: x, y, z, w
void kzInterpQuaternion(const void* keys, u32 count, f32 frame, f32* out);
// out := normalised a(1-t) +/- b t (minus when a.b is not above 0); quaternions as x, y, z, w.
void kzQuaternionNlerp(const f32* b, const f32* a, f32* out, f32 t);
