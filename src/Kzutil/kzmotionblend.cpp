// Motion links (two motions blended per node through quaternions) and shape motions (vertex
// positions and normals interpolated between shape keys into the morph buffer).
#include "src/Kzutil/kzmotionblend.h"

#include <cstring>

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmodel.h"
#include "src/gamelog.h"

// Poses a model tree from one or two motions and draws chunk models whose vertices are mixed
// between shape keys. A draw call first loads the playback states, the blend ratio and the node
// routine, all of them globals, and then walks the tree. At a node the walk evaluates the motion
// or the pair, puts the result on the matrix stack and, in a shape walk, fills the shared morph
// buffer with a changed copy of the vertex list for the length of one draw. The states step
// through their node entries in walk order, so a node has to consume exactly the entries meant for
// it.
f32 kzBlendRatio;
u32* kzMorphBuffer;
KzMotionState kzShapeStateA;
KzMotionState kzShapeStateB;

// A node whose model is drawn with its own vertices and has no shape entry.
enum : u32 { KZOBJ_SHAPE_DIRECT = 0x80 };

void kzMorphBufferSet(void* buffer) {
    // Only a different pointer, null included, releases the old registration. Handing over the
    // same buffer again skips the release and just registers it once more.
    if (kzMorphBuffer && kzMorphBuffer != buffer) ConvertMadeRelease(kzMorphBuffer);
    kzMorphBuffer = static_cast<u32*>(buffer);
    // A model's list swapped for the buffer is one the program made (ConvertRoomHeld).
    if (buffer) ConvertMadeRegister(buffer, KZ_MORPH_BUFFER_BYTES);
}

// ---- Quaternions ----

static void HalfAngles(const KZS_ANGLE* a, f32* s, f32* c) {
    // A quaternion is built from half the turn, so each angle is halved before the table or
    // function lookup. The shift drops the lowest bit: an angle of 5 is looked up as 2.
    for (s32 i = 0; i < 3; i++) {
        s[i] = kzSin(a[i] >> 1);
        c[i] = kzCos(a[i] >> 1);
    }
}

// The product qy * qx * qz of the three single-axis half-angle quaternions, written out and stored
// w first. Zero angles give 1, 0, 0, 0.
void kzAnglesToQuatYXZ(const KZS_ANGLE* angles, f32* q) {
    f32 s[3], c[3];
    HalfAngles(angles, s, c);
    const f32 sx = s[0], sy = s[1], sz = s[2], cx = c[0], cy = c[1], cz = c[2];
    q[0] = cy * cx * cz + sy * sx * sz;
    q[1] = cz * cy * sx + sz * cx * sy;
    q[2] = cx * cz * sy - sx * cy * sz;
    q[3] = cy * cx * sz - sy * cz * sx;
}

// The product qz * qy * qx. It differs from the YXZ form only in the sign of the second term of x
// and y, so a turn about a single axis comes out the same in both.
void kzAnglesToQuatZYX(const KZS_ANGLE* angles, f32* q) {
    f32 s[3], c[3];
    HalfAngles(angles, s, c);
    const f32 sx = s[0], sy = s[1], sz = s[2], cx = c[0], cy = c[1], cz = c[2];
    q[0] = cy * cx * cz + sy * sx * sz;
    q[1] = cz * cy * sx - sz * cx * sy;
    q[2] = cx * cz * sy + sx * cy * sz;
    q[3] = cy * cx * sz - sy * cz * sx;
}

// ---- Blended nodes ----

static void EvaluateAsQuaternion(const KZS_OBJECT* node, f32* pos, f32* quat, f32* scale) {
    // The angles are only a stopover: in quaternion mode kzGetNodeTransform has already filled
    // quat and neither conversion below runs.
    KZS_ANGLE ang[3] = {0, 0, 0};
    const s32 mode = kzGetNodeTransform(node, pos, ang, quat, scale);
    if (mode == KZROT_YXZ)
        kzAnglesToQuatYXZ(ang, quat);
    else if (mode == KZROT_ZYX)
        kzAnglesToQuatZYX(ang, quat);
}

// Evaluates the node once against each state and mixes position and scale linearly, the rotation
// as a quaternion. Both states advance by one entry per call, or neither for a node with its own
// transform, so call it exactly once per node. A null argument returns early with the outputs
// untouched and the states where they were.
s32 kzGetNodeTransformLink(const KZS_OBJECT* node, f32* pos, f32* quat, f32* scale) {
    if (!node || !pos || !quat || !scale) return KZROT_QUATERNION;
    f32 pa[3], qa[4], sa[3], pb[3], qb[4], sb[3];
    MotionStateCurrent = &MotionStateB;
    EvaluateAsQuaternion(node, pb, qb, sb);
    // State A goes second so that MotionStateCurrent is left on it, as LinkStatesSet leaves it
    // too.
    MotionStateCurrent = &MotionStateA;
    EvaluateAsQuaternion(node, pa, qa, sa);
    const f32 r = kzBlendRatio;
    for (s32 i = 0; i < 3; i++) {
        // With r = 0.25, a position of 4 in the first motion and 8 in the second gives 0.75 * 4 +
        // 0.25 * 8 = 5. The ratio is not clamped here.
        pos[i] = (1.0f - r) * pa[i] + r * pb[i];
        scale[i] = (1.0f - r) * sa[i] + r * sb[i];
    }
    // The interpolation takes x, y, z, w.
    const f32 a[4] = {qa[1], qa[2], qa[3], qa[0]}, b[4] = {qb[1], qb[2], qb[3], qb[0]};
    f32 q[4];
    kzQuaternionNlerp(b, a, q, r);
    // Back to w first, the order that callers of this method and kzApplyMotionLinkNode expect.
    quat[0] = q[3];
    quat[1] = q[0];
    quat[2] = q[1];
    quat[3] = q[2];
    return KZROT_QUATERNION;
}

void kzApplyMotionLinkNode(KZS_OBJECT* node) {
    f32 pos[3], quat[4], scale[3];
    kzGetNodeTransformLink(node, pos, quat, scale);
    // Tested only after the evaluation, so the two states advance even when there is no matrix to
    // write to.
    if (!kzMatrixStack.current) return;
    kzTranslate(kzMatrixStack.current, pos[0], pos[1], pos[2]);
    const KZS_VECTOR q = {quat[1], quat[2], quat[3]};
    kzRotateQuaternion(&q, quat[0]);
    kzScale(scale[0], scale[1], scale[2]);
}

// kzSetMotion works on whatever MotionStateCurrent points at, so the pointer is moved before each
// call. A comes last and stays current.
static void LinkStatesSet(const KZS_MOTION_LINK* link) {
    MotionStateCurrent = &MotionStateB;
    kzSetMotion(link->motionB, link->frameB);
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(link->motionA, link->frameA);
}

// Expects both link states, kzBlendRatio and kzNodeDrawRoutine to be set already, as
// kzDrawMotionLink does. The states are used up by the walk, so a second walk needs them set
// again.
void kzDrawMotionLinkTree(KZS_OBJECT* node) {
    kzWalkPosedTree(node, kzApplyMotionLinkNode, kzNodeHook, 0);
}

void kzDrawMeshMotionLinkTree(KZS_OBJECT* node) {
    kzWalkPosedTree(node, kzApplyMotionLinkNode, kzMeshNodeHook, 1);
}

// A null link draws nothing and leaves the globals as they were. Otherwise ratio and routine stay
// in place after the draw.
void kzDrawMotionLink(const KZS_MOTION_LINK* link, KZS_OBJECT* object, f32 ratio, KzNodeCallback routine) {
    if (!link) return;
    LinkStatesSet(link);
    kzBlendRatio = ratio;
    kzNodeDrawRoutine = routine;
    kzDrawMotionLinkTree(object);
}

void kzDrawMotionLinkModel(const KZS_MOTION_LINK* link, KZS_OBJECT* object, f32 ratio) {
    kzDrawMotionLink(link, object, ratio, kzNodeDrawModel);
}

void kzDrawMeshMotionLink(const KZS_MOTION_LINK* link, KZS_OBJECT* object, f32 ratio) {
    if (!link) return;
    LinkStatesSet(link);
    kzBlendRatio = ratio;
    kzNodeDrawRoutine = kzNodeDrawMeshSets;
    kzMeshDrawBegin();
    // The walk only collects mesh models in this list and the flush follows it, so the list has to
    // be emptied first or entries of an earlier walk would be drawn again.
    KzDeferredMeshList.count = 0;
    kzDrawMeshMotionLinkTree(object);
    kzDeferredMeshFlush();
}

// ---- Shape morph ----

// The two keys around the state's frame of one channel, or none.
struct ShapeChannel {
    // Both null when the channel has no usable keys; ChannelValue tests only a, as the two are set
    // together.
    const KZS_SHAPE_KEY* a;
    const KZS_SHAPE_KEY* b;
    // Position between the keys: 0 takes a, 1 takes b.
    f32 t;
    bool outside; // named by a node table of a file image or the data module: the keys' values
                  // are read only within an image or program-made block, never unbounded
};
// What one shape state adds to the current node. The weights of the sources given to Morph add up
// to 1, which keeps the vertices at their own size.
struct ShapeSource {
    ShapeChannel vertex, normal;
    f32 weight;
};

static void ChannelKeys(KzMotionState* st, u32 bit, ShapeChannel* ch) {
    *ch = {nullptr, nullptr, 0.0f, false};
    // A channel missing from the motion type has no place in the node entry, so the cursor must
    // not move for it.
    if (!(st->type & bit)) return;
    void* keys;
    u32 count;
    // Past this call the cursor has moved on even if the channel turns out empty, so the next
    // channel is still read from its own place.
    if (!kzMotionChannelTake(st, &keys, &count) || !keys || !count) return;
    // The keys within what holds them, as the node table that names them may lead.
    if ((uintptr_t)keys % 4 != 0) return;
    // The count may shrink to what the memory holds, and the key search then runs over the shorter
    // array.
    count = ConvertCountWithin(keys, count, sizeof(KZS_SHAPE_KEY), "shape keys", st->data);
    if (!count) return;
    const void *a, *b;
    kzFindMotionKeys(keys, sizeof(KZS_SHAPE_KEY), count, st->frame, &a, &b, &ch->t);
    ch->outside = ConvertImageRoomFrom(st->data) != 0 || ConvertInModule(st->data);
    ch->a = (const KZS_SHAPE_KEY*)a;
    ch->b = (const KZS_SHAPE_KEY*)b;
}

// Component c of vertex i of a key's values; false when the key has no values or they end
// before it.
static bool KeyValue(const KZS_SHAPE_KEY* k, u32 i, s32 c, bool bigEndian, bool outside, f32* out) {
    if (!k->values) return false;
    const f32* p = k->values + 3 * (size_t)i + c;
    const u32 room = ConvertRoomHeld(k, k->values, "shape key values");
    if (room == CONVERT_ROOM_MADE && outside) return false;
    // The end of the wanted float must lie within the room, counted in bytes from the start of the
    // values. Component 1 of vertex 2 is float 7 and needs (6 + 1 + 1) * 4 = 32 bytes.
    if (room != CONVERT_ROOM_MADE && (size_t)(3 * (size_t)i + c + 1) * 4 > room) return false;
    u32 w;
    // Copied as raw bits, so the swap works on an integer and no float is formed from bytes in the
    // wrong order.
    std::memcpy(&w, p, 4);
    if (bigEndian) w = kzSwap32(w);
    std::memcpy(out, &w, 4);
    return true;
}

// Falls back to the vertex's own component when there are no keys or either key lacks the value;
// half an interpolation is never used.
static f32 ChannelValue(const ShapeChannel& ch, u32 i, s32 c, bool bigEndian, f32 own) {
    if (!ch.a) return own;
    f32 va, vb;
    if (!KeyValue(ch.a, i, c, bigEndian, ch.outside, &va) || !KeyValue(ch.b, i, c, bigEndian, ch.outside, &vb))
        return own;
    return (1.0f - ch.t) * va + ch.t * vb;
}

// Words taken by one vertex in a chunk of this type, or 0 for a type that cannot be morphed.
// MorphVertices relies on at least 3 words here, and on at least 6 from 0x29 up.
static u32 WordsPerVertex(u32 type) {
    switch (type) {
    case 0x22:
        return 3;
    case 0x23:
    case 0x24:
        return 4;
    case 0x29:
        return 6;
    case 0x2A:
    case 0x2B:
    case 0x2C:
        return 7;
    default:
        return 0;
    }
}

// Writes the vertices of one copied chunk mixed from the sources.
static void MorphVertices(u32* chunk, u32 type, u32 count, u32 per, u32 first, const ShapeSource* src,
                          s32 nsrc, bool bigEndian) {
    const bool normals = type >= 0x29;
    for (u32 v = 0; v < count; v++) {
        // The vertices start after the header word and the count word. With 6 words per vertex,
        // vertex 3 begins at word 2 + 18 = 20.
        u32* w = chunk + 2 + v * per;
        for (s32 c = 0; c < (normals ? 6 : 3); c++) {
            f32 own;
            // The own value is read before the sum replaces it, since a source without keys still
            // adds it by its weight. With weights 0.75 and 0.25, a key value of 2 and an own value
            // of 6 for the keyless source give 3.
            std::memcpy(&own, &w[c], 4);
            f32 sum = 0.0f;
            for (s32 s = 0; s < nsrc; s++) {
                const ShapeChannel& ch = c < 3 ? src[s].vertex : src[s].normal;
                sum += src[s].weight * ChannelValue(ch, first + v, c % 3, bigEndian, own);
            }
            // Words after the position, or after the normal in the longer layouts, keep what was
            // copied from the model.
            std::memcpy(&w[c], &sum, 4);
        }
    }
}

// Builds the morphed list of model from the sources into the morph buffer; the model's own list
// when no source has keys or the list cannot be morphed.
static void* Morph(KZS_CHUNK_MODEL* model, const ShapeSource* src, s32 nsrc, bool bigEndian) {
    const u32* list = (const u32*)model->vertexChunks;
    bool anyKeys = false;
    for (s32 s = 0; s < nsrc; s++)
        anyKeys = anyKeys || src[s].vertex.a || src[s].normal.a;
    if (!anyKeys) return model->vertexChunks;
    if (!kzMorphBuffer) return model->vertexChunks;
    const u32 cap = KZ_MORPH_BUFFER_BYTES / 4;
    // A list off a word boundary has no room: none of its words is read.
    if ((uintptr_t)list % 4 != 0) {
        GameLogRefuse("vertex list", "kzShapeMorph: vertex list of %p lies off a word boundary; drawn unmorphed",
                      (const void*)model);
        return model->vertexChunks;
    }
    const u32 bytes = ConvertRoomHeld(model, list, "kzMorph: vertex list");
    if (bytes == 0) return model->vertexChunks;
    // Words up to the end of the list's image; unbounded only for a list the program made (a
    // list that ends within its first word has no room at all).
    const u32 room = bytes == CONVERT_ROOM_MADE ? 0xFFFFFFFFu : bytes / 4;
    u32* out = kzMorphBuffer;
    u32 i = 0, o = 0, first = 0;
    for (;;) {
        if (i >= room || o >= cap) break;
        const u32 header = list[i];
        const u32 type = header & 0xFF;
        if (type == 0xFF) {
            out[o] = header;
            return kzMorphBuffer;
        }
        const u32 size = header >> 16;
        // The chunk takes size + 1 words with its header. Comparing against what is left avoids an
        // overflow when room is 0xFFFFFFFF. With room 10 and i 4, a size of 5 just fits and 6 does
        // not.
        if (size >= room - i || size >= cap - o) break;
        std::memcpy(out + o, list + i, 4 * (size_t)(size + 1));
        const u32 per = WordsPerVertex(type);
        if (per && size >= 1) {
            const u32 count = list[i + 1] >> 16;
            // One of the size words holds the count, which leaves size - 1 for vertices: 10
            // vertices of 6 words need a size of at least 61.
            if ((u64)count * per <= size - 1) {
                MorphVertices(out + o, type, count, per, first, src, nsrc, bigEndian);
            } else {
                GameLogRefuse("vertex list", "kzShapeMorph: vertex chunk of type %u holds fewer vertices than it says", type);
            }
            // Key values are numbered across the chunks: after a chunk of 10 vertices the next
            // starts at value 10. The count is added even for a refused chunk, so later ones keep
            // their own values.
            first += count;
        } else if (!per) {
            GameLogRefuse("vertex list", "kzShapeMorph: vertex chunk type %u cannot be morphed; copied as it is", type);
        }
        i += size + 1;
        o += size + 1;
    }
    // Reached when a chunk or the end mark does not fit. The partial copy in the buffer is
    // dropped, as it has no end mark.
    GameLogRefuse("vertex list", "kzShapeMorph: vertex list of %p runs past its image or the morph buffer; drawn unmorphed",
                (const void*)model);
    return model->vertexChunks;
}

// Both channels come off one cursor, so vertices must be taken before normals.
static void SourceTake(KzMotionState* st, ShapeSource* s, f32 weight) {
    ChannelKeys(st, KZMOT_SHAPE_VERTEX, &s->vertex);
    ChannelKeys(st, KZMOT_SHAPE_NORMAL, &s->normal);
    s->weight = weight;
}

// Reads the current entry of MotionStateShape at full weight but does not move to the next entry;
// that is left to the caller, as ShapeWalk does.
void kzShapeMorph(KZS_CHUNK_MODEL* model, void** out, s32 bigEndian) {
    if (!out) return;
    if (!model || !model->vertexChunks) {
        *out = nullptr;
        return;
    }
    ShapeSource s;
    SourceTake(MotionStateShape, &s, 1.0f);
    *out = Morph(model, &s, 1, bigEndian != 0);
}

// ---- Shape walks ----

struct ShapeWalkCtx {
    bool bigEndian;
    bool link;
    void (*apply)(KZS_OBJECT*);
    KzNodeHookFn hook;
};

static void DrawMorphed(KZS_CHUNK_MODEL* model, const ShapeWalkCtx& ctx) {
    void* morphed;
    if (ctx.link) {
        ShapeSource s[2];
        // The weights follow the same ratio as the pose: 0 shows only the first shape motion, 1
        // only the second.
        SourceTake(MotionStateShape, &s[0], 1.0f - kzBlendRatio);
        SourceTake(MotionStateShapeB, &s[1], kzBlendRatio);
        morphed = model->vertexChunks ? Morph(model, s, 2, ctx.bigEndian) : nullptr;
    } else {
        kzShapeMorph(model, &morphed, ctx.bigEndian);
    }
    void* own = model->vertexChunks;
    // The model is changed only for the duration of the draw. The buffer is filled again for the
    // next morphed node, so the pointer must not stay in the model.
    model->vertexChunks = morphed;
    if (kzNodeDrawRoutine) kzNodeDrawRoutine(model);
    model->vertexChunks = own;
}

// holder: the record that names node (its parent or elder sibling; null for the tree's root).
static void ShapeWalk(KZS_OBJECT* node, const void* holder, const ShapeWalkCtx& ctx, s32 depth) {
    // Each node, and its model, only where the record that names it may lead.
    const char* who = "kzDrawShapeTree";
    // The holder is updated before node moves on, so each sibling is checked against the record
    // that named it.
    for (s32 n = 0; node; holder = node, node = node->sibling, n++) {
        if (n > 65536) {
            GameLogRefuse("model tree", "kzDrawShapeTree: sibling ring without end; walk stopped");
            return;
        }
        if (!kzTreeNodeHeld(holder, node, who)) return;
        // A failed push leaves nothing to pop, so returning here keeps the stack balanced for the
        // levels above.
        if (!kzPushMatrix()) {
            GameLogRefuse("model tree", "kzDrawShapeTree: tree deeper than the matrix stack at level %d; rest not drawn",
                        depth);
            return;
        }
        ctx.apply(node);
        if (ctx.hook) ctx.hook(node);
        // Read after the hook, so a hook that hides or shows the node takes effect in this same
        // pass.
        const u32 f = node->evalFlags;
        auto* model = static_cast<KZS_CHUNK_MODEL*>(kzNodeModelHeld(node, sizeof(KZS_CHUNK_MODEL), who));
        if (f & KZOBJ_SHAPE_DIRECT) {
            if (model && !(f & KZOBJ_HIDE) && kzNodeDrawRoutine) kzNodeDrawRoutine(model);
        } else {
            if (model && !(f & KZOBJ_HIDE)) DrawMorphed(model, ctx);
            // Hidden nodes and nodes without a model still use up their shape entry. Only the
            // direct nodes above have none; advancing for them would shift the shapes of all later
            // nodes.
            kzMotionNextEntry(MotionStateShape);
            if (ctx.link) kzMotionNextEntry(MotionStateShapeB);
        }
        if (node->child) ShapeWalk(node->child, node, ctx, depth + 1);
        kzPopMatrix();
    }
}

// Points the shape-state pointers at the shape states and fills them.
static void ShapeStatesSet(const KZS_MOTION* shapeA, f32 frameA, const KZS_MOTION* shapeB, f32 frameB) {
    // kzSetMotion2 takes no state argument, so the second motion is loaded while MotionStateShape
    // points at state B, and the pointer then goes to A for the walk.
    MotionStateShape = &kzShapeStateB;
    kzSetMotion2(shapeB, frameB);
    MotionStateShape = &kzShapeStateA;
    MotionStateShapeB = &kzShapeStateB;
    kzSetMotion2(shapeA, frameA);
}

// Sets no state itself: the pose motion, the shape motion and the node routine must be loaded
// beforehand.
void kzDrawShapeTree(s32 bigEndian, KZS_OBJECT* node) {
    ShapeWalk(node, nullptr, {bigEndian != 0, false, kzApplyMotionNode, nullptr}, 0);
}

static void ShapeMotionDraw(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* object, f32 frame,
                            KzNodeCallback routine, s32 bigEndian, KzNodeHookFn hook) {
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    kzNodeDrawRoutine = routine;
    if (!shape) {
        // Without a shape motion the plain walk takes over, and it calls kzNodeHook whatever hook
        // was passed in.
        kzDrawMotionTree(object);
        return;
    }
    MotionStateShape = &kzShapeStateA;
    kzSetMotion2(shape, frame);
    ShapeWalk(object, nullptr, {bigEndian != 0, false, kzApplyMotionNode, hook}, 0);
}

void kzDrawShapeMotion(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* object, f32 frame,
                       KzNodeCallback routine, s32 bigEndian) {
    ShapeMotionDraw(motion, shape, object, frame, routine, bigEndian, nullptr);
}

void kzDrawShapeMotionHooked(const KZS_MOTION* motion, const KZS_MOTION* shape, KZS_OBJECT* object, f32 frame,
                             s32 bigEndian) {
    ShapeMotionDraw(motion, shape, object, frame, kzNodeDrawModel, bigEndian, kzNodeHook);
}

// One ratio drives both blends, while each of the four motions runs at its own frame. Without a
// link nothing is drawn, even if shapes are given.
void kzDrawMotionLinkShape(KZS_OBJECT* object, const KZS_MOTION_LINK* link, const KZS_MOTION_LINK* shapes,
                           f32 ratio, KzNodeCallback routine, s32 bigEndian) {
    if (!link) return;
    LinkStatesSet(link);
    kzBlendRatio = ratio;
    kzNodeDrawRoutine = routine;
    if (!shapes) {
        kzDrawMotionLinkTree(object);
        return;
    }
    ShapeStatesSet(shapes->motionA, shapes->frameA, shapes->motionB, shapes->frameB);
    ShapeWalk(object, nullptr, {bigEndian != 0, true, kzApplyMotionLinkNode, nullptr}, 0);
}
