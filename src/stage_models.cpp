// Stage objects' models from the data module (see stage_models.h).
#include "src/stage_models.h"

#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/datalib.h"

void* StageObjectModel(DataExportCache* cache, const char* name, const char* user) {
    // Only the root node's model is handed out; a tree's children and siblings are not looked at
    // here.
    const auto* tree = static_cast<const KZS_OBJECT*>(DataExportOnce(cache, name, user));
    return tree ? tree->model : nullptr;
}

void StageShapeTreeDraw(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* tree, f32 frame) {
    if (!tree) return;
    // The motion states and the node routine are globals, so each call sets them anew before the
    // motions and the walk instead of relying on what an earlier draw left.
    MotionStateCurrent = &MotionStateA;
    MotionStateShape = &kzShapeStateA;
    kzNodeDrawRoutine = kzNodeDrawModel;
    kzSetMotion(motion, frame);
    kzSetMotion2(shape, frame);
    kzDrawShapeTree(0, tree);
}

s32 StagePartsFromTree(CrashPart* parts, s32 count, const KZS_OBJECT* tree, KZS_TEXTURE_LIST* tex) {
    if (!parts || count <= 0) return 0;
    enum { DEPTH = 64 };
    const KZS_OBJECT* pending[DEPTH];
    s32 top = 0, n = 0;
    if (tree) pending[top++] = tree;
    while (top > 0 && n < count) {
        const KZS_OBJECT* node = pending[--top];
        if (node->model)
            parts[n++] = {tex,
                          node->model,
                          {node->pos[0], node->pos[1], node->pos[2]},
                          {node->ang[0], node->ang[1], node->ang[2]}};
        //! A tree deeper or wider than the walk's 64 pending nodes gives fewer pieces.
        if (node->sibling && top < DEPTH) pending[top++] = node->sibling;
        // The child is pushed after the sibling so that it is popped first: a node's whole subtree
        // is listed before its sibling.
        if (node->child && top < DEPTH) pending[top++] = node->child;
    }
    // With count 8 and 5 models found, entries 5 to 7 are zeroed, so no old piece stays in the
    // list.
    for (s32 i = n; i < count; i++)
        parts[i] = {};
    return n;
}

KZS_CHUNK_MODEL* StageChainFrameModel(const KZS_OBJECT* set, s32 f, s32 frames) {
    s32 n = 0;
    for (const KZS_OBJECT* o = set; o && n < frames; o = o->child) n++;
    if (n == 0 || f < 0) return nullptr;
    const KZS_OBJECT* o = set;
    // n is the chain's length, at least 1 here, so the step count stays inside it: with 3 nodes, f
    // = 7 gives 7 % 3 = 1, the root's child.
    for (s32 i = f % n; i > 0; i--) o = o->child;
    return static_cast<KZS_CHUNK_MODEL*>(o->model);
}

// The copy is shallow: the node shares its model and children with the tree, which must outlive
// it.
void StageNodeFromTree(KZS_OBJECT* node, const KZS_OBJECT* tree) {
    if (!node) return;
    *node = tree ? *tree : KZS_OBJECT{0, nullptr, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr, 0.0f};
}
