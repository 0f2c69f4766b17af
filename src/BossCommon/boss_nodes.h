// Node points of a boss model, recorded while the model is drawn: the caller names the nodes it
// tracks (each with an offset in the node's own space, where its world point goes and, when
// wanted, where the node's full world matrix goes), then draws. The capture keeps the inverse of
// the current (camera) matrix at its start and is installed as the library's node hook of both the
// chunk-model and the mesh-model walks; as each tracked node is posed its world matrix is the
// inverse camera matrix times the current matrix.
// Rows without a node are left alone. One capture at a time; BossNodeCaptureEnd removes the hook.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct BossNodeTrack {
    KZS_OBJECT* node;   // the model's node, or null
    KZS_VECTOR offset;  // in the node's space
    KZS_VECTOR* point;  // its world point; null: not kept
    KZS_MATRIX* matrix; // the node's world matrix; null: not kept
};

// The node of a preorder number (the root is 0) in a model tree, or null (no tree, no such node).
KZS_OBJECT* BossModelNode(KZS_OBJECT* tree, s32 number);
// Starts a capture of `count` rows (kept by reference until the end; at most 64 are used).
void BossNodeCaptureBegin(const BossNodeTrack* rows, s32 count);
// The node hook: records the rows of `node`.
s32 BossNodeCapture(KZS_OBJECT* node);
void BossNodeCaptureEnd();
