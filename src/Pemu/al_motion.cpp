// The body's motion pass: the key-frame motions of the creature's motion controller evaluated per
// node (with the cross-fade into the next motion), the world points of the named body nodes, and
// the vertex springs that let the body wobble after its motion; and garden object trees posed by
// library motions.
#include <cmath>
#include <cstring>

#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmotionblend.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/pemu.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/motionctrl.h"

namespace {
// Poses a creature's node tree from key-frame motions and, on the same walk, records world points
// and moves the vertex springs. PemuMotionPass loads the running motion and its cross-fade target
// into shared state, sets the root matrix and walks the tree depth first. Nodes take their motion
// entries in the order of the walk, so PemuMotionFrameBegin must come before the first node and
// each node must be applied once. The functions at the end pose separate library objects through
// the motion library's own state instead.
struct MotionState {
    const PemuMotionNode* table; // the motion's node table, null when none
    const void* motion;          // the motion that names it
    u32 index;                   // node entry of the walk
    f32 frame;
    u32 count;
};
// g_a is the running motion and g_b the one being faded in; a null table in g_b means no fade.
MotionState g_a{}, g_b{};
f32 g_weight = 0.0f;
// Counts the nodes from 0 in walk order; AttachPoint and Springs pick out body parts by this
// number.
s32 g_nodeNumber = 0;

struct PositionKey {
    u32 frame;
    f32 v[3];
};
struct RotationKey {
    u16 frame;
    s16 a[3];
};
// The keys are read straight from the motion's data, so these sizes must match its layout.
static_assert(sizeof(PositionKey) == 16 && sizeof(RotationKey) == 8);

// Wraps an angle difference to the shorter way round: from 30000 to -30000 the difference is
// -60000, which becomes 5536.
s16 Short(s32 d) {
    return static_cast<s16>(static_cast<u16>(d & 0xFFFF));
}

// The key at or before frame ft and the fraction toward the next (or, from a last key at
// count - 1, toward the first); next is -1 when the key holds.
// A frame beyond the words (a damaged motion's numbers) searches past every key; one that is not
// a number searches as frame 0.
template <class Key>
s32 Segment(const Key* keys, u32 n, f32 t, u32 count, s32* next, f32* f, bool truncatedFrame) {
    // The negated test also catches a value that is not a number, and the upper bound is checked
    // before the cast because converting a float out of range is undefined.
    const u32 ft = !(t > 0.0f) ? 0u : t >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<u32>(t);
    u32 k = 0;
    while (k + 1 < n && keys[k + 1].frame <= ft)
        ++k;
    // Rotations are stepped by whole frames and positions are not: at 4.5 between keys 4 and 6 a
    // position is a quarter of the way, a rotation still at the first key.
    const f32 tf = truncatedFrame ? static_cast<f32>(ft) : t;
    // A key on the final frame leads back to the first key for looping: with 30 frames and a key
    // at 29, time 29.5 is halfway to key 0.
    if (static_cast<u32>(keys[k].frame) + 1 == count) {
        *next = 0;
        *f = tf - static_cast<f32>(keys[k].frame);
    } else if (k + 1 < n) {
        // Keys out of order (a first key at or after the second) span no frames: the first holds.
        const s32 span = static_cast<s32>(keys[k + 1].frame) - static_cast<s32>(keys[k].frame);
        *next = static_cast<s32>(k + 1);
        *f = span > 0 ? (tf - static_cast<f32>(keys[k].frame)) / static_cast<f32>(span) : 0.0f;
    } else {
        *next = -1;
        *f = 0.0f;
    }
    return static_cast<s32>(k);
}

// The walk's node entry, when it lies within the node table's image (a body with more nodes than
// the motion has entries poses the rest at their own place); null otherwise.
const PemuMotionNode* EntryOf(const MotionState& m) {
    if (!m.table) return nullptr;
    if (ConvertCountWithin(m.table, m.index + 1, sizeof(PemuMotionNode), "garden motion: node table", m.motion) <=
        m.index)
        return nullptr;
    return m.table + m.index;
}

// Starts from the node's own place and angles and replaces them only where the entry has keys, so
// a node without an entry or keys keeps its rest pose.
void Evaluate(const MotionState& m, const PemuNode* node, f32* pos, s32* ang) {
    const PemuMotionNode* e = EntryOf(m);
    pos[0] = node->object.pos[0];
    pos[1] = node->object.pos[1];
    pos[2] = node->object.pos[2];
    for (s32 i = 0; i < 3; ++i)
        ang[i] = node->object.ang[i];
    if (!e) return;
    // The keys are read within their image.
    const u32 positions = e->positionKeys ? ConvertCountWithin(e->positionKeys, e->positionCount, sizeof(PositionKey),
                                                                 "garden motion: position keys", m.table)
                                          : 0;
    const u32 rotations = e->rotationKeys ? ConvertCountWithin(e->rotationKeys, e->rotationCount, sizeof(RotationKey),
                                                                 "garden motion: rotation keys", m.table)
                                          : 0;
    if (positions) {
        const auto* keys = static_cast<const PositionKey*>(e->positionKeys);
        s32 next;
        f32 f;
        const s32 k = Segment(keys, positions, m.frame, m.count, &next, &f, false);
        const f32 off[3] = {node->offset.x, node->offset.y, node->offset.z};
        for (s32 i = 0; i < 3; ++i) {
            const f32 a = keys[k].v[i];
            const f32 b = next >= 0 ? keys[next].v[i] : a;
            // The node's offset is added to keyed positions only; the rest position is used as it
            // stands.
            pos[i] = a + f * (b - a) + off[i];
        }
    }
    if (rotations) {
        const auto* keys = static_cast<const RotationKey*>(e->rotationKeys);
        s32 next;
        f32 f;
        const s32 k = Segment(keys, rotations, m.frame, m.count, &next, &f, true);
        for (s32 i = 0; i < 3; ++i) {
            const s32 a = keys[k].a[i];
            const s32 b = next >= 0 ? keys[next].a[i] : a;
            ang[i] = a + static_cast<s32>(f * static_cast<f32>(Short(b - a)));
        }
    }
}

// A motion without data leaves the table null, which switches off its evaluation. The entry index
// starts at 0 for a new walk.
MotionState StateOf(KZS_MOTION* motion, f32 frame) {
    MotionState s{};
    if (motion && motion->data) {
        s.table = static_cast<const PemuMotionNode*>(motion->data);
        s.motion = motion;
        s.frame = frame;
        s.count = motion->frameCount;
    }
    return s;
}

void Point(KZS_VECTOR* out, f32 x, f32 y, f32 z) {
    const KZS_VECTOR in = {x, y, z};
    kzCalcPointCurrent(&in, out);
}

void Direction(KZS_VECTOR* out, f32 x, f32 y, f32 z) {
    const KZS_VECTOR in = {x, y, z};
    kzCalcVector(&in, out, kzMatrixStack.current);
}

// Must run right after node n is posed, while the current matrix is still its own. As the pass
// starts from the unit matrix, the results are in world space. With look flag 8 the body, foot and
// head points are set 0.01 above the root's height.
void AttachPoint(Task* task, s32 n) {
    PemuWork* w = PemuWorkOf(task);
    PemuLook* l = PemuLookOf(task);
    const bool water = (w->lookFlags & 8) != 0;
    const f32 rootY = w->common.pos.y;
    switch (n) {
    case 1:
        Point(&w->bodyPoint[0], 0, 0, 0);
        if (water) w->bodyPoint[0].y = rootY + 0.01f;
        break;
    case 4: Point(&w->handPoint[0], 0, 0, 0); break;
    case 6:
    case 13: {
        KZS_VECTOR& p = l->footPoint[n == 6 ? 0 : 1];
        Point(&p, n == 6 ? 0.5f : -0.5f, -0.95f, 0.1f);
        p.y = water ? rootY + 0.01f : p.y + 0.4f;
        break;
    }
    case 11: Point(&w->handPoint[1], 0, 0, 0); break;
    case 15:
        Direction(&l->headUp, 0, 1, 0);
        Point(&l->headPoint, 0, 2, 0);
        if (water) l->headPoint.y = rootY + 0.01f;
        break;
    case 17:
        Point(&l->sidePoint[0], 0, 0, 0);
        Direction(&l->sideDir[0], 1, 0, 0);
        break;
    case 20:
        Point(&l->sidePoint[1], 0, 0, 0);
        Direction(&l->sideDir[1], -1, 0, 0);
        break;
    case 28:
        Point(&l->frontPoint, 0, 0, 0);
        Direction(&l->frontDir, 0, 0, 1);
        break;
    case 33:
        Point(&l->ballAnchor, 0, 0, 0);
        // Bobs 0.045 up and down; at 1136 a pass the angle comes round in about 58 passes.
        l->ballAnchor.y += 0.045f * kzSin(l->bobAngle);
        l->bobAngle = (l->bobAngle + 1136) & 0xFFFF;
        break;
    default: break;
    }
}

// Makes the vertices lag behind their node. The change of the node's matrix since the last pass,
// turned into the node's own space, tells how far each vertex was carried, and the spring holds it
// back by part of that.
void Springs(PemuNode* node, s32 n) {
    PemuModel* m = PemuNodeModel(node);
    if (!m || !m->springs || !node->matrix) return;
    const KZS_MATRIX& c = *kzMatrixStack.current;
    KZS_MATRIX r;
    kzInvertMatrix(node->matrix, &r);
    // The matrix difference already holds the movement, so the inverse may only turn it, not shift
    // it.
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    KZS_MATRIX diff;
    for (s32 i = 0; i < 12; ++i)
        diff.m[i] = c.m[i] - node->matrix->m[i];
    KZS_MATRIX d;
    kzMultiplyMatrix(&r, &d, &diff);
    *node->matrix = c;
    // For these nodes the springs and normals are worked out, but the vertex positions are left in
    // place.
    const bool keep = n == 18 || n == 19 || n == 21 || n == 22;
    for (u32 v = 0; v < m->vertexCount; ++v) {
        const f32* x = m->positions + v * 3;
        f32* live = m->liveVertices + v * 6;
        f32* sp = m->springs + v * 6;
        const KZS_VECTOR in = {x[0], x[1], x[2]};
        KZS_VECTOR p;
        kzCalcPoint(&d, &p, &in, 0);
        const f32 pv[3] = {p.x, p.y, p.z};
        for (s32 k = 0; k < 3; ++k) {
            // For a vertex at rest carried by 0.2 with sp[3] = 0.5, dd is -0.2 and the vertex ends
            // 0.1 behind. sp[4] then pulls it back and sp[5] scales the speed that is kept. The
            // limit of 0.6 stops a sudden jump of the body from tearing the mesh.
            f32 dd = sp[k] - pv[k];
            dd = dd < -0.6f ? -0.6f : dd > 0.6f ? 0.6f : dd;
            const f32 l2 = live[k] + sp[k] + sp[3] * dd;
            sp[k] = (sp[k] - sp[4] * (l2 - x[k])) * sp[5];
            if (!keep) live[k] = l2;
            live[3 + k] = m->normals[v * 3 + k] + (l2 - x[k]);
        }
    }
}

void Walk(Task* task, PemuNode* node) {
    PemuWork* w = PemuWorkOf(task);
    for (; node; node = PemuNodeSibling(node)) {
        // A node beyond the stack's last slot ends the walk: it pops only what it pushed.
        if (!kzPushMatrix()) {
            GameLogRefuse("garden body", "motion pass: body deeper than the matrix stack; the rest keeps its pose");
            return;
        }
        PemuNodeMotionApply(node);
        const s32 n = g_nodeNumber;
        AttachPoint(task, n);
        // Only the springs are skipped for a node with a part or an attachment; it is still posed
        // and counted, or the nodes after it would take the wrong entries.
        bool skip = node->part != nullptr;
        if (node->attached) {
            skip = true;
            if (node->attachedGrow) {
                node->attachedScale = node->attachedScale + 0.1f > 1.0f ? 1.0f : node->attachedScale + 0.1f;
            } else {
                // Shrinks by 0.1 a pass and lets go of the attachment only once the scale has
                // fallen below zero.
                node->attachedScale -= 0.1f;
                if (node->attachedScale < 0.0f) {
                    node->attachedScale = 0.0f;
                    node->attached = nullptr;
                }
            }
        }
        if (!skip && (w->flags & 0x20) && (w->flags & 0x1000) && node->object.model) Springs(node, n);
        // Counted before the children, so a first child has its parent's number plus one and a
        // sibling follows the whole subtree.
        ++g_nodeNumber;
        Walk(task, PemuNodeChild(node));
        kzPopMatrix();
    }
}
} // namespace

void PemuMotionFrameBegin(Task* task) {
    const MotionCtrl& c = PemuWorkOf(task)->motion;
    g_a = StateOf(c.motion, c.frame);
    if (c.flags & MOTION_CTRL_BLEND) {
        g_b = StateOf(c.targetMotion, c.targetFrame);
        g_weight = c.blend;
    } else {
        g_b = {};
        g_weight = 0.0f;
    }
}

// Weight 0 gives the running motion and 1 the target; angles take the shorter way. It does not
// advance the entries, so the pose may be read before PemuNodeMotionApply moves on.
void PemuNodePose(const PemuNode* node, f32* position, KZS_ANGLE* angles) {
    Evaluate(g_a, node, position, angles);
    if (g_b.table) {
        f32 pb[3];
        s32 ab[3];
        Evaluate(g_b, node, pb, ab);
        for (s32 i = 0; i < 3; ++i) {
            position[i] = pb[i] * g_weight + position[i] * (1.0f - g_weight);
            angles[i] = angles[i] + static_cast<s32>(g_weight * static_cast<f32>(Short(ab[i] - angles[i])));
        }
    }
}

void PemuNodeMotionApply(PemuNode* node) {
    f32 p[3];
    KZS_ANGLE a[3];
    PemuNodePose(node, p, a);
    kzTranslate(kzMatrixStack.current, p[0], p[1], p[2]);
    kzRotateZYX(nullptr, a[2], a[1], a[0]);
    if (!(node->object.evalFlags & KZOBJ_NO_SCALE))
        kzScale(node->object.scale[0], node->object.scale[1], node->object.scale[2]);
    // Both motions advance for every node, with keys or without, to stay in step with the tree.
    if (g_a.table) ++g_a.index;
    if (g_b.table) ++g_b.index;
}

void PemuMotionPass(Task* task) {
    PemuWork* w = PemuWorkOf(task);
    PemuBody* b = PemuBodyOf(task);
    if (!b->root) return;
    g_nodeNumber = 0;
    PemuMotionFrameBegin(task);
    if (!kzPushMatrix()) return; // no level left: the caller's own is not overwritten
    *kzMatrixStack.current = kzUnitMatrix;
    // The root takes the task's position and its yaw alone; other turning comes from the motion.
    kzTranslate(kzMatrixStack.current, w->common.pos.x, w->common.pos.y, w->common.pos.z);
    kzRotateYOpt(w->common.ang[1], nullptr);
    Walk(task, b->root);
    kzPopMatrix();
}

namespace {
s32 AlNodeDraw(void* model) {
    return AlChunkModelDraw(static_cast<KZS_CHUNK_MODEL*>(model));
}
} // namespace

// Returns 0 and leaves out untouched when the channel has no keys.
s32 AlAngleKeyLerp(void* out) {
    KzMotionState* st = MotionStateCurrent;
    void* keys = nullptr;
    u32 count = 0;
    if (!st || !kzMotionChannelTake(st, &keys, &count) || !keys) return 0;
    kzInterpAngle3(keys, count, st->frame, static_cast<KZS_ANGLE*>(out));
    return 1;
}

// The motion state is chosen first because kzSetMotion works on the current one.
void AlObjectMotionDraw(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame) {
    if (!object) return;
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    kzNodeDrawRoutine = AlNodeDraw;
    kzDrawMotionTree(object);
    CullModeSet(0); // the strips' culling ends with the model, as after any garden model
}

void AlObjectMotionDrawStd(KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame) {
    if (!object) return;
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    KzMotionEvalSlots* slots = kzMotionEvalSlots(MotionStateCurrent);
    // Replaces the angle evaluation only where the motion has angles and an evaluator is already
    // set.
    if (slots && slots->angles && motion && (motion->type & KZMOT_ANGLES)) slots->angles = AlAngleKeyLerp;
    kzNodeDrawRoutine = kzNodeDrawModel;
    kzDrawMotionTree(object);
}

void AlObjectMotionBlendDraw(const KZS_MOTION_LINK* pair, KZS_OBJECT* object, f32 weight) {
    if (!pair || !object) return;
    kzDrawMotionLink(pair, object, weight, AlNodeDraw);
    CullModeSet(0);
}

void AlObjectMotionDrawMode(s32 mode, KZS_OBJECT* object, const KZS_MOTION* motion, f32 frame) {
    if (!object) return;
    KZS_CHUNK_MODEL* model = kzNodeChunkModel(object, "garden motion draw");
    // A root without a model may be a mere holder, so its first child is asked for the model that
    // takes the colour mode.
    if (!model && !object->model && DataChainNode(object, object->child, 0, "garden motion draw"))
        model = kzNodeChunkModel(object->child, "garden motion draw");
    // If the mode cannot be set, nothing is drawn; an object with no chunk model found is drawn
    // without one.
    if (model && !AlColourModeSet(model, mode)) return;
    AlObjectMotionDraw(object, motion, frame);
    AlColourModeOff();
}
