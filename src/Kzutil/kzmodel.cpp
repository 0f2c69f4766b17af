// Model trees and drawing entry points: the node walk with its flags, the sphere cull, the
// matrices each entry point hands to the renderer and the deferred mesh list.
#include "src/Kzutil/kzmodel.h"

#include "engine/shader_manager.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/gamelog.h"

// Draws chunk and mesh models, alone or as trees, under the matrix on top of kzMatrixStack. Walk
// carries a tree: it composes each node's transform, hands the node's model to a callback, then
// visits the children before popping. Chunk models draw inside their callback, while mesh models
// queue in KzDeferredMeshList with their matrices and draw in batches. KzEnvMatrix is shared by
// both routes, and DRAWCTRL_ENVMAP_DONE tells whether it still holds the default that
// kzSetDrawMatrices builds.
KzDeferredMeshListRec KzDeferredMeshList;
u8 KzDrawingModel;
// One saved matrix per kind of walk. The last KZOBJ_SAVE_MATRIX node visited wins at whatever
// depth, and the value outlives the walk, so a node using the saved rotation must come after the
// one that saves it.
static KZS_MATRIX SavedChunkMatrix;
static KZS_MATRIX SavedMeshMatrix;

s32 kzNodeQuaternion(const KZS_OBJECT* node, KZS_VECTOR* q, f32* w) {
    // Checks the full 56 bytes, since kzTreeNodeHeld accepts a node of 52, which ends before
    // quatW. On 0, q and w are left unwritten.
    if (!node || ConvertCountWithin(node, 1, sizeof(KZS_OBJECT), "quaternion node") == 0) return 0;
    *q = {SlotAs<f32>(node->ang[0]), SlotAs<f32>(node->ang[1]), SlotAs<f32>(node->ang[2])};
    *w = node->quatW;
    return 1;
}

bool kzTreeNodeHeld(const void* holder, const KZS_OBJECT* node, const char* who) {
    if (!node) return false;
    const u32 room = (uintptr_t)node % 4 == 0 ? ConvertRoomHeld(holder, node, who) : 0;
    // Passing here vouches for the first 52 bytes only, so quatW needs its own check.
    if (room == CONVERT_ROOM_MADE || room >= KZS_OBJECT_CHUNK_SIZE) return true;
    GameLogRefuse(who, "%s: a node at %p lies off a word boundary or past its image; the walk leaves it", who,
                  (const void*)node);
    return false;
}

void* kzNodeModelHeld(const KZS_OBJECT* node, u32 size, const char* who) {
    void* model = node ? node->model : nullptr;
    if (!model) return nullptr;
    if ((uintptr_t)model % 4 == 0 && ConvertCountWithin(model, 1, size, who, node) == 1) return model;
    if ((uintptr_t)model % 4 != 0)
        GameLogRefuse(who, "%s: a model at %p lies off a word boundary; not drawn", who, model);
    return nullptr;
}

s32 kzViewSphereOutside(const KZS_VECTOR* viewPoint, f32 r) {
    if (!viewPoint) return 1;
    const KZS_VECTOR& p = *viewPoint;
    // Visible points have negative z, so d is the depth of the sphere's far side. With r = 2 and z
    // = -10, d is 12 and the near side lies at 8. The edge tests multiply by d instead of dividing
    // by depth.
    const f32 d = r - p.z;
    if (KzClipNear >= r - p.z || KzClipFar < -r - p.z) return 1;
    if ((p.x - r) * kzScreen.scaleX > KzEdgeRight * d) return 1;
    if (KzEdgeLeft * d > (p.x + r) * kzScreen.scaleX) return 1;
    if (KzEdgeBottom * d < (p.y + r) * kzScreen.scaleY) return 1;
    if ((p.y - r) * kzScreen.scaleY < KzEdgeTop * d) return 1;
    return 0;
}

static s32 SphereOutside(const f32* center, f32 r) {
    // With no current matrix the sphere can't be placed, so it counts as visible.
    if (!kzMatrixStack.current) return 0;
    KZS_VECTOR c = {center[0], center[1], center[2]}, p;
    kzCalcPoint(kzMatrixStack.current, &p, &c, 0);
    return kzViewSphereOutside(&p, r);
}

s32 kzSphereOutside(const KZS_CHUNK_MODEL* m) {
    return m ? SphereOutside(m->center, m->radius) : 0;
}
s32 kzMeshSphereOutside(const KZS_MESH_MODEL* m) {
    return m ? SphereOutside(m->center, m->radius) : 0;
}

static bool Culled(const f32* center, f32 radius) {
    return (DrawCtrlFlags & DRAWCTRL_SPHERE_CULL) && radius > 0.0f && SphereOutside(center, radius);
}

void kzSetDrawMatrices() {
    kzChunkStateReset();
    ShaderModelMatrixSet(0, &kzUnitMatrix);
    // Rebuilt only after a mesh draw has overwritten KzEnvMatrix and cleared the flag. A normal
    // with x = -1 gives u = 1, and x = 1 gives u = 0.
    if (!(DrawCtrlFlags & DRAWCTRL_ENVMAP_DONE)) {
        for (int i = 0; i < 16; i++)
            KzEnvMatrix[i] = 0.0f;
        KzEnvMatrix[0] = -0.5f; // u = 0.5 - 0.5 n.x
        KzEnvMatrix[5] = -0.5f; // v = 0.5 - 0.5 n.y
        KzEnvMatrix[12] = 0.5f;
        KzEnvMatrix[13] = 0.5f;
        KzEnvMatrix[14] = 1.0f;
        KzEnvMatrix[15] = 1.0f;
        DrawCtrlFlags |= DRAWCTRL_ENVMAP_DONE;
    }
    ShaderModeSet(1);
}

s32 kzDrawModel(KZS_CHUNK_MODEL* model) {
    if (!model) return 0;
    KzDrawingModel = 1;
    if (!Culled(model->center, model->radius)) {
        kzSetDrawMatrices();
        kzDrawChunkLists(model);
    }
    KzDrawingModel = 0;
    // Runs for a culled model too, but not for a null one.
    if (KzPort.cacheDrawEnded) KzPort.cacheDrawEnded();
    return 0;
}

s32 kzDrawModelIfVisible(KZS_CHUNK_MODEL* model) {
    if (!model) return 1;
    if (Culled(model->center, model->radius)) return 1;
    kzSetDrawMatrices();
    kzDrawChunkLists(model);
    return 0;
}

s32 kzDrawModelNode(KZS_CHUNK_MODEL* model) {
    kzDrawModelIfVisible(model);
    return 0;
}

s32 kzChunkNodeDraw(void* model) {
    KZS_CHUNK_MODEL* m = (KZS_CHUNK_MODEL*)model;
    if (!m) return 0;
    // The nonzero value makes Walk skip the children of a KZOBJ_CULL_CHILDREN node. Draw matrices
    // aren't set here; kzDrawObject sets them once before the walk.
    if (Culled(m->center, m->radius)) return -1;
    kzDrawChunkLists(m);
    return 0;
}

// holder: the record that names node (its parent; null for the tree's root).
static void Walk(KZS_OBJECT* node, const void* holder, KzNodeCallback cb, bool mesh, s32 depth) {
    KZS_MATRIX& saved = mesh ? SavedMeshMatrix : SavedChunkMatrix;
    // The root level is depth 0, so 65 levels are walked before this refuses.
    if (depth > 64) {
        GameLogRefuse("model tree", "kzDrawObject: tree deeper than 64 levels; rest not drawn");
        return;
    }
    // Each node, and its model, only where the record that names it may lead.
    const char* who = "kzDrawObject";
    for (s32 n = 0; node; holder = node, node = node->sibling, n++) {
        // The count ends a sibling chain that loops back on itself. A refused node also drops the
        // siblings after it, as its sibling link can't be read.
        if (n > 65536 || !kzTreeNodeHeld(holder, node, who)) return;
        u32 f = node->evalFlags;
        if (!kzMatrixStack.current) return;
        // Taken before this node's own transform, so it holds the matrix inherited from the
        // parent.
        if (f & KZOBJ_SAVE_MATRIX) saved = *kzMatrixStack.current;
        s32 result = 0;
        //! a null model is never handed to the callback (the data must mark it hidden)
        void* model = f & KZOBJ_HIDE ? nullptr
                                     : kzNodeModelHeld(node, mesh ? sizeof(KZS_MESH_MODEL) : sizeof(KZS_CHUNK_MODEL), who);
        bool draw = model != nullptr;
        // A node beyond the stack's last slot is evaluated on the unpushed matrix; it pops only
        // what it pushed, so the caller's levels stay where it left them.
        bool pushed = false;
        // With translate, rotate and scale all off, the matrix would not change, so no stack level
        // is spent.
        if ((f & 7) == 7) {
            if (draw) result = cb(model);
        } else {
            pushed = kzPushMatrix() != 0;
            if (!pushed) GameLogRefuse("model tree", "kzDrawObject: tree deeper than the matrix stack");
            if (!(f & KZOBJ_NO_TRANSLATE))
                kzTranslate(kzMatrixStack.current, node->pos[0], node->pos[1], node->pos[2]);
            if (!(f & KZOBJ_NO_ROTATE)) {
                // Replaces the 3x3 part only and keeps the fourth column, where this node's
                // translation has already gone. The saved rotation takes precedence over a
                // quaternion, and a quaternion over angles.
                if (f & KZOBJ_USE_SAVED_ROTATION) {
                    for (int r = 0; r < 3; r++)
                        for (int c = 0; c < 3; c++)
                            kzMatrixStack.current->m[4 * r + c] = saved.m[4 * r + c];
                } else if (f & KZOBJ_QUATERNION) {
                    KZS_VECTOR q;
                    f32 w;
                    if (kzNodeQuaternion(node, &q, &w)) kzRotateQuaternion(&q, w);
                } else {
                    kzRotateByAngles(node->ang, (s32)(f & KZOBJ_ROTATE_YXZ));
                }
            }
            if (!(f & KZOBJ_NO_SCALE)) kzScale(node->scale[0], node->scale[1], node->scale[2]);
            if (draw) result = cb(model);
        }
        // Runs before the pop so that children inherit this node's matrix. A hidden node leaves
        // result at 0, so its children are still walked even with KZOBJ_CULL_CHILDREN.
        bool children = !(f & KZOBJ_SKIP_CHILDREN) && (mesh || !(f & KZOBJ_CULL_CHILDREN) || result == 0);
        if (children && node->child) Walk(node->child, node, cb, mesh, depth + 1);
        if (pushed) kzPopMatrix();
    }
}

void kzDrawObjectCallback(KZS_OBJECT* object, KzNodeCallback callback) {
    if (object && callback) Walk(object, nullptr, callback, false, 0);
}

void kzDrawObject(KZS_OBJECT* object) {
    kzSetDrawMatrices();
    kzDrawObjectCallback(object, kzChunkNodeDraw);
}

void kzDrawBuiltinObject() {
    kzDrawObject(kzBuiltinObjectTree());
}

// Environment matrix of a node from N = transpose of the inverse of the current matrix.
static void EnvFromNormalMatrix(const KZS_MATRIX& n, f32* out) {
    for (int i = 0; i < 16; i++)
        out[i] = 0.0f;
    // u = 0.5 - 0.5 (N n).x, v = 0.5 - 0.5 (N n).y, row-vector form
    for (int r = 0; r < 3; r++) {
        // Row 0 of N fills column 0 and row 1 fills column 1, which is the transpose that row
        // vectors need. With N the identity, normal (1, 0, 0) gives u = 0 and v = 0.5.
        out[4 * r + 0] = -0.5f * n.m[r];
        out[4 * r + 1] = -0.5f * n.m[4 + r];
    }
    out[12] = 0.5f;
    out[13] = 0.5f;
    out[14] = 1.0f;
    out[15] = 1.0f;
}

static void NormalMatrix(KZS_MATRIX* out) {
    kzNormalMatrix(kzMatrixStack.current, out);
}

s32 kzDrawMeshModel(KZS_MESH_MODEL* model) {
    if (!model || !kzMatrixStack.current) return 1;
    if (Culled(model->center, model->radius)) return 1;
    ShaderModelMatrixSet(0, kzMatrixStack.current);
    KZS_MATRIX n;
    NormalMatrix(&n);
    ShaderModelMatrixStore(0, &n);
    EnvFromNormalMatrix(n, KzEnvMatrix);
    // KzEnvMatrix now belongs to this model, so the next kzSetDrawMatrices must rebuild the
    // default.
    DrawCtrlFlags &= ~DRAWCTRL_ENVMAP_DONE;
    kzMeshDrawBegin();
    return kzDrawMeshSets(model);
}

s32 kzDeferredMeshFlush() {
    KzDeferredMeshListRec& l = KzDeferredMeshList;
    if (l.count == 0) return 0;
    s32 result = 0;
    for (s32 i = 0; i < l.count; i++) {
        KZS_MATRIX w;
        kzMatrixFrom4x4(&w, l.entries[i].world);
        // Entry i uses matrix index 3 * i, the same one kzDeferredMeshAdd set for it: entry 2 uses
        // 6.
        ShaderModelMatrixSet(3 * i, &w);
        for (int k = 0; k < 16; k++)
            KzEnvMatrix[k] = l.entries[i].envMatrix[k];
        result = kzDrawMeshSets(l.entries[i].model);
    }
    l.count = 0;
    DrawCtrlFlags &= ~DRAWCTRL_ENVMAP_DONE;
    ShaderModelMatrixUpload(0);
    // Only the last model's value is kept; adding 1 tells a draw that returned 0 from an empty
    // list.
    return result + 1;
}

s32 kzDeferredMeshAdd(void* model) {
    KzDeferredMeshListRec& l = KzDeferredMeshList;
    s32 n = l.count;
    ShaderModelMatrixSet(3 * n, kzMatrixStack.current);
    // World and environment matrices are copied now, because the walk will have changed the stack
    // by the time the entry is drawn.
    kzMatrixTo4x4(l.entries[n].world, kzMatrixStack.current);
    KZS_MATRIX nm;
    NormalMatrix(&nm);
    EnvFromNormalMatrix(nm, l.entries[n].envMatrix);
    l.entries[n].model = (KZS_MESH_MODEL*)model;
    // Flushing on the tenth entry empties the list, so n stays within 0 to 9 on the next call.
    if (++l.count == KZ_DEFERRED_MESH_MAX) kzDeferredMeshFlush();
    return 0;
}

s32 kzDrawMeshObject(KZS_OBJECT* object) {
    kzMeshDrawBegin();
    // Entries left by an earlier caller are dropped, not drawn.
    KzDeferredMeshList.count = 0;
    if (object) Walk(object, nullptr, kzDeferredMeshAdd, true, 0);
    // Draws the remainder: of 23 models, the walk flushes two batches of ten and this call draws
    // three. With nothing left over it returns 0.
    s32 r = kzDeferredMeshFlush();
    return r;
}
