/*
 * Finds model nodes by their number and records where tracked nodes stand in the world while a
 * model is drawn. BossModelNode gives the pointer a row needs; the begin call stores the rows and
 * the inverse camera matrix in file-wide state, the draw calls the hook as it poses nodes, and the
 * end call clears the rows. The rows must stay valid from begin to end.
 */
#include "src/BossCommon/boss_nodes.h"

#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/gamelog.h"

namespace {
KZS_MATRIX g_inverseView;
const BossNodeTrack* g_rows = nullptr;
s32 g_count = 0;

// holder: the record that names node (its parent, or the node before it; null for the root).
KZS_OBJECT* Preorder(KZS_OBJECT* node, const void* holder, s32* left, s32 depth) {
    for (; node && depth < 64 && kzTreeNodeHeld(holder, node, "boss nodes"); holder = node,
                                                                             node = node->sibling) {
        // The counter is shared by the whole recursion, so a searched subtree counts for what
        // follows: with number 2 the root lowers it to 1, the next node to 0, and the third is
        // returned.
        if ((*left)-- == 0) return node;
        if (KZS_OBJECT* found = Preorder(node->child, node, left, depth + 1)) return found;
    }
    return nullptr;
}
} // namespace

KZS_OBJECT* BossModelNode(KZS_OBJECT* tree, s32 number) {
    s32 left = number;
    return number >= 0 ? Preorder(tree, nullptr, &left, 0) : nullptr;
}

void BossNodeCaptureBegin(const BossNodeTrack* rows, s32 count) {
    if (!kzMatrixStack.current || !rows || count <= 0) {
        g_rows = nullptr;
        g_count = 0;
        return;
    }
    if (count > 64) {
        GameLogWarn("boss nodes: %d tracked nodes; only the first 64 are recorded", count);
        count = 64;
    }
    // Must be taken while the current matrix is the camera's alone: a model transform already in
    // it would cancel out of the recorded matrices.
    kzInvertMatrix(kzMatrixStack.current, &g_inverseView);
    g_rows = rows;
    g_count = count;
    // Both walks call it: the chunk-model draws and the mesh-model draws (MotionCtrlDrawB).
    kzSetNodeHook(BossNodeCapture);
    kzMeshNodeHook = BossNodeCapture;
}

s32 BossNodeCapture(KZS_OBJECT* node) {
    if (!node || !g_rows || !kzMatrixStack.current) return 0;
    bool have = false;
    KZS_MATRIX world;
    for (s32 i = 0; i < g_count; ++i) {
        const BossNodeTrack& r = g_rows[i];
        if (r.node != node) continue;
        // Several rows may name one node; the product is worked out once for them.
        if (!have) {
            kzMultiplyMatrix(&g_inverseView, &world, kzMatrixStack.current);
            have = true;
        }
        if (r.point) kzCalcPoint(&world, r.point, &r.offset, 0);
        if (r.matrix) *r.matrix = world;
    }
    return 0;
}

void BossNodeCaptureEnd() {
    kzSetNodeHook(nullptr);
    if (kzMeshNodeHook == BossNodeCapture) kzMeshNodeHook = nullptr;
    g_rows = nullptr;
    g_count = 0;
}
