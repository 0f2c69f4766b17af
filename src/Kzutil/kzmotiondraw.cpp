// Motion drawing: evaluator slots over the playback states, node evaluation, the posing walks
// and the camera motion reader.
#include "src/Kzutil/kzmotiondraw.h"

#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmesh.h"
#include "src/gamelog.h"

// Evaluates motions node by node and walks model trees with the result, and reads camera motions
// through the same channel code. Setting a motion prepares the current playback state and picks
// one evaluator per channel from the type bits. For each node the walk pushes a matrix, runs the
// evaluators in the stored channel order, calls the hook, draws and goes down to the children
// before popping. The channel cursor lives in the state, so a channel that is present must be
// taken or skipped even when its value is not wanted. The draw routine and hooks are globals that
// stay set between draws.
KzNodeCallback kzNodeDrawRoutine;
KzNodeHookFn kzNodeHook;
KzNodeHookFn kzMeshNodeHook;
KZS_CAMERA kzLastCameraDefault;

// Slots of MotionStateA, MotionStateB and of any other state.
static KzMotionEvalSlots EvalSlots[3];

// States other than A and B, null included, share the third set, so among them the last motion set
// decides the evaluators.
KzMotionEvalSlots* kzMotionEvalSlots(const KzMotionState* state) {
    return &EvalSlots[state == &MotionStateA ? 0 : state == &MotionStateB ? 1 : 2];
}

// ---- Channels ----

// Takes the key array and count of the current channel and moves the cursor on; false when the
// state has no data or the cursor has run past the node entry.
static bool ChannelTake(KzMotionState* st, void** keys, u32* count) {
    if (!st->data || !st->keyCursor || st->entrySize == 0) return false;
    const u8* entry = (const u8*)st->data + (size_t)st->nodeIndex * st->entrySize;
    // An entry holds 4-byte key pointers followed by 4-byte counts, 8 bytes per channel. With an
    // entry of 24 bytes there are 3 channels; a cursor at byte 12 gives channel 3 and is refused,
    // since it has reached the counts.
    const size_t channel = (size_t)((const u8*)st->keyCursor - entry) / 4;
    if ((const u8*)st->keyCursor < entry || channel >= st->entrySize / 8) return false;
    // A node table of a file image or the data module is read only within it.
    const u32 node = (u32)st->nodeIndex;
    // Entry node needs node + 1 entries of room: for node 4, a result of 4 or less means that its
    // entry is not wholly held.
    if (st->nodeIndex < 0 || ConvertCountWithin(st->data, node + 1, st->entrySize, "motion node table") <= node)
        return false;
    *keys = *st->keyCursor;
    *count = *st->countCursor;
    // The cursor moves before the keys are judged. A channel with null keys still returns true, so
    // callers have to test the pointer themselves.
    st->keyCursor++;
    st->countCursor++;
    // Keys named by a node table of a file image lie in an image too: a word that leads elsewhere
    // (an entry past the motion's own nodes, never relocated) names no keys.
    if (*keys && ConvertRoomHeld(st->data, *keys, "kzMotion: keys of a node table") == 0) {
        *keys = nullptr;
        *count = 0;
    }
    return true;
}

s32 kzMotionChannelTake(KzMotionState* state, void** keys, u32* count) {
    return state && keys && count && ChannelTake(state, keys, count) ? 1 : 0;
}

// Works the cursors out anew from the index, so channels left unread in the last entry do no harm.
// Index 2 with 16-byte entries leads to byte 32. Without data only the index moves on.
static void NextNodeEntry(KzMotionState* st) {
    st->nodeIndex++;
    if (!st->data) return;
    u8* entry = (u8*)st->data + (size_t)st->nodeIndex * st->entrySize;
    st->keyCursor = (void**)entry;
    st->countCursor = (u32*)(entry + st->countsOffset);
}

void kzMotionNextEntry(KzMotionState* state) {
    if (state) NextNodeEntry(state);
}

// Stands for a channel the motion does not store. It leaves the cursor alone, as there is nothing
// in the entry to pass over.
static s32 EvalEmpty(void*) {
    return 0;
}

// Answers 0 with out untouched when there are no keys, but the channel has then been taken all the
// same and the next evaluator reads the right one.
static s32 EvalVector(void* out) {
    KzMotionState* st = MotionStateCurrent;
    void* keys;
    u32 count;
    if (!ChannelTake(st, &keys, &count) || !keys || !st->vectorInterp) return 0;
    st->vectorInterp(keys, count, st->frame, (f32*)out);
    return 1;
}

// Like EvalVector, with the state's angle interpolator; NodeTransform hands it an array of three
// angles.
static s32 EvalAngles(void* out) {
    KzMotionState* st = MotionStateCurrent;
    void* keys;
    u32 count;
    if (!ChannelTake(st, &keys, &count) || !keys || !st->angleInterp) return 0;
    st->angleInterp(keys, count, st->frame, (KZS_ANGLE*)out);
    return 1;
}

// Reads a single angle and writes one value, unlike EvalAngles. The camera reader uses it for roll
// and view angle.
static s32 EvalAngle1(void* out) {
    KzMotionState* st = MotionStateCurrent;
    void* keys;
    u32 count;
    if (!ChannelTake(st, &keys, &count) || !keys || !st->angle1Interp) return 0;
    st->angle1Interp(keys, count, st->frame, (KZS_ANGLE*)out);
    return 1;
}

// Quaternion keys interpolate as x, y, z, w; the output is w, x, y, z.
static s32 EvalQuaternion(void* out) {
    KzMotionState* st = MotionStateCurrent;
    void* keys;
    u32 count;
    if (!ChannelTake(st, &keys, &count) || !keys) return 0;
    // Interpolated into a local array because source and result differ in order, and writing in
    // place would overwrite parts still needed.
    f32 q[4];
    kzInterpQuaternion(keys, count, st->frame, q);
    f32* o = (f32*)out;
    o[0] = q[3];
    o[1] = q[0];
    o[2] = q[1];
    o[3] = q[2];
    return 1;
}

// Skips one stored channel.
static void ChannelSkip(KzMotionState* st) {
    void* keys;
    u32 count;
    ChannelTake(st, &keys, &count);
}

// Set MotionStateCurrent first: both the prepared state and the slot set follow from it. A null
// motion counts as type 0, so every channel falls back to the node's own values.
void kzSetMotion(const KZS_MOTION* motion, f32 frame) {
    kzMotionPrepare(motion, frame);
    const u32 type = motion ? motion->type : 0;
    KzMotionEvalSlots* s = kzMotionEvalSlots(MotionStateCurrent);
    s->position = (type & KZMOT_POSITION) ? EvalVector : EvalEmpty;
    s->scale = (type & KZMOT_SCALE) ? EvalVector : EvalEmpty;
    // Angles win if both rotation bits are set. One of the two rotation slots is always null, and
    // NodeTransform tells the kind of motion by that.
    if (type & KZMOT_ANGLES) {
        s->angles = EvalAngles;
        s->quaternion = nullptr;
    } else if (type & KZMOT_QUATERNION) {
        s->angles = nullptr;
        s->quaternion = EvalQuaternion;
    } else {
        s->angles = EvalEmpty;
        s->quaternion = nullptr;
    }
}

// ---- Nodes ----

// The node's stored quaternion as w, x, y, z; a node without room for its w is not turned.
static void NodeQuaternion(const KZS_OBJECT* node, f32* quat) {
    KZS_VECTOR q;
    f32 w;
    if (!kzNodeQuaternion(node, &q, &w)) {
        q = {0.0f, 0.0f, 0.0f};
        w = 1.0f;
    }
    quat[0] = w;
    quat[1] = q.x;
    quat[2] = q.y;
    quat[3] = q.z;
}

// The node's own rotation: its quaternion (when it has one and quaternions are read) or angles.
static s32 NodeRotation(const KZS_OBJECT* node, KZS_ANGLE* ang, f32* quat, bool readQuat) {
    // When quaternions are not to be read, the stored angles are used even if the node is flagged
    // as having a quaternion.
    if (readQuat && (node->evalFlags & KZOBJ_QUATERNION)) {
        NodeQuaternion(node, quat);
        return KZROT_QUATERNION;
    }
    for (s32 i = 0; i < 3; i++)
        ang[i] = node->ang[i];
    return (node->evalFlags & KZOBJ_ROTATE_YXZ) ? KZROT_YXZ : KZROT_ZYX;
}

static s32 NodeTransform(const KZS_OBJECT* node, f32* pos, KZS_ANGLE* ang, f32* quat, f32* scale,
                         bool readQuat) {
    // Returns before the state advances. If the state stands at entry 3, this node leaves it there
    // and the next node reads entry 3.
    if (node->evalFlags & KZOBJ_OWN_TRANSFORM) {
        for (s32 i = 0; i < 3; i++) {
            pos[i] = node->pos[i];
            scale[i] = node->scale[i];
        }
        return NodeRotation(node, ang, quat, readQuat);
    }
    KzMotionState* st = MotionStateCurrent;
    const KzMotionEvalSlots* s = kzMotionEvalSlots(st);
    // Position, rotation and scale must be evaluated in this order, since each evaluator takes the
    // next channel of the entry.
    if (!s->position || !s->position(pos))
        for (s32 i = 0; i < 3; i++)
            pos[i] = node->pos[i];
    s32 mode;
    // Angle keys do not carry an axis order, so the node's flag decides it for them as well.
    const s32 ownOrder = (node->evalFlags & KZOBJ_ROTATE_YXZ) ? KZROT_YXZ : KZROT_ZYX;
    if (s->angles) {
        mode = s->angles(ang) ? ownOrder : NodeRotation(node, ang, quat, readQuat);
    } else if (readQuat && s->quaternion && s->quaternion(quat)) {
        mode = KZROT_QUATERNION;
    } else {
        // The quaternion channel is stored but was not read, so it is passed over here; otherwise
        // the scale would be read from rotation keys. When the evaluator did run and found no
        // keys, it has already taken the channel.
        if (!readQuat && s->quaternion) ChannelSkip(st);
        mode = NodeRotation(node, ang, quat, readQuat);
    }
    if (!s->scale || !s->scale(scale))
        for (s32 i = 0; i < 3; i++)
            scale[i] = node->scale[i];
    NextNodeEntry(st);
    return mode;
}

s32 kzGetNodeTransform(const KZS_OBJECT* node, f32* pos, KZS_ANGLE* ang, f32* quat, f32* scale) {
    if (!node || !pos || !ang || !quat || !scale) return KZROT_ZYX;
    return NodeTransform(node, pos, ang, quat, scale, true);
}

// The quaternion array only fills the parameter. With readQuat false it is never written and
// quaternion mode is never returned.
s32 kzGetNodeTransformAngles(const KZS_OBJECT* node, f32* pos, KZS_ANGLE* ang, f32* scale) {
    if (!node || !pos || !ang || !scale) return KZROT_ZYX;
    f32 unused[4];
    return NodeTransform(node, pos, ang, unused, scale, false);
}

void kzApplyMotionNode(KZS_OBJECT* node) {
    f32 pos[3] = {0, 0, 0}, quat[4] = {1, 0, 0, 0}, scale[3] = {1, 1, 1};
    KZS_ANGLE ang[3] = {0, 0, 0};
    const s32 mode = kzGetNodeTransform(node, pos, ang, quat, scale);
    // The node is evaluated before this test, so the state keeps step with the tree even without a
    // current matrix.
    if (!kzMatrixStack.current) return;
    kzTranslate(kzMatrixStack.current, pos[0], pos[1], pos[2]);
    if (mode == KZROT_QUATERNION) {
        const KZS_VECTOR q = {quat[1], quat[2], quat[3]};
        kzRotateQuaternion(&q, quat[0]);
    } else {
        kzRotateByAngles(ang, mode);
    }
    kzScale(scale[0], scale[1], scale[2]);
}

// ---- Walks ----

// holder: the record that names node (its parent; null for the tree's root).
static void Walk(KZS_OBJECT* node, const void* holder, void (*apply)(KZS_OBJECT*), KzNodeHookFn hook, bool mesh,
                 s32 depth) {
    // Each node, and its model, only where the record that names it may lead.
    const char* who = "kzDrawMotionTree";
    // Siblings are handled in the loop and children by recursion, so only the depth of the tree
    // uses up matrices and call stack.
    for (s32 n = 0; node; holder = node, node = node->sibling, n++) {
        // A sibling chain that loops back would never reach null; the count ends it.
        if (n > 65536) {
            GameLogRefuse("model tree", "kzDrawMotionTree: sibling ring without end; walk stopped");
            return;
        }
        if (!kzTreeNodeHeld(holder, node, who)) return;
        // Nothing was pushed for this node, so the return needs no pop.
        if (!kzPushMatrix()) {
            GameLogRefuse("model tree", "kzDrawMotionTree: tree deeper than the matrix stack at level %d; rest not drawn",
                        depth);
            return;
        }
        apply(node);
        if (hook) hook(node);
        // Tested after the hook, which may therefore still change the flag or the model for this
        // pass.
        if (node->model && !(node->evalFlags & KZOBJ_HIDE)) {
            void* model = kzNodeModelHeld(node, mesh ? sizeof(KZS_MESH_MODEL) : sizeof(KZS_CHUNK_MODEL), who);
            // Mesh models are only queued here and drawn by the caller's flush. Chunk models are
            // drawn at once, while the node's matrix is on the stack, and a null routine skips
            // them.
            if (model && mesh)
                kzDeferredMeshAdd(model);
            else if (model && kzNodeDrawRoutine)
                kzNodeDrawRoutine(model);
        }
        // Children come before the pop, so they build on this node's matrix; the next sibling
        // starts again from the parent's.
        if (node->child) Walk(node->child, node, apply, hook, mesh, depth + 1);
        kzPopMatrix();
    }
}

void kzWalkPosedTree(KZS_OBJECT* node, void (*apply)(KZS_OBJECT*), KzNodeHookFn hook, s32 mesh) {
    if (apply) Walk(node, nullptr, apply, hook, mesh != 0, 0);
}

void kzDrawMotionTree(KZS_OBJECT* node) {
    Walk(node, nullptr, kzApplyMotionNode, kzNodeHook, false, 0);
}

void kzDrawMeshMotionTree(KZS_OBJECT* node) {
    Walk(node, nullptr, kzApplyMotionNode, kzMeshNodeHook, true, 0);
}

// Adapts the typed drawer to the callback form, so the model must really be a chunk model.
s32 kzNodeDrawModel(void* model) {
    return kzDrawModelNode((KZS_CHUNK_MODEL*)model);
}
s32 kzNodeDrawChunkLists(void* model) {
    return kzDrawChunkLists((KZS_CHUNK_MODEL*)model);
}
s32 kzNodeDrawMeshSets(void* model) {
    return kzDrawMeshSets((KZS_MESH_MODEL*)model);
}

// Leaves its node routine installed afterwards, unlike kzPoseMotion.
void kzDrawMotion(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame) {
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    kzNodeDrawRoutine = kzNodeDrawModel;
    kzDrawMotionTree(object);
}

void kzPoseMotion(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame) {
    // The routine is a global shared with other draws, so it is saved here and put back after the
    // walk.
    const KzNodeCallback routine = kzNodeDrawRoutine;
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    kzNodeDrawRoutine = nullptr; // the chunk walk draws a node's model only through it
    kzDrawMotionTree(object);
    kzNodeDrawRoutine = routine;
}

void kzDrawMotionDirect(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame) {
    kzSetDrawMatrices();
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    kzNodeDrawRoutine = kzNodeDrawChunkLists;
    kzDrawMotionTree(object);
}

void kzDrawMeshMotion(const KZS_MOTION* motion, KZS_OBJECT* object, f32 frame) {
    MotionStateCurrent = &MotionStateA;
    kzSetMotion(motion, frame);
    kzNodeDrawRoutine = kzNodeDrawMeshSets;
    kzMeshDrawBegin();
    // Must come before the walk, which appends to the list, and the flush must come after it.
    KzDeferredMeshList.count = 0;
    kzDrawMeshMotionTree(object);
    kzDeferredMeshFlush();
}

// Applies to later chunk walks until it is changed; mesh walks call kzMeshNodeHook instead. Null
// turns it off.
void kzSetNodeHook(KzNodeHookFn hook) {
    kzNodeHook = hook;
}

// ---- Cameras ----

void kzGetMotionCamera(const KzCameraMotionOut* out, const KZS_CAMERA* defaults, const KZS_MOTION* motion,
                       f32 frame) {
    if (!out || !defaults || !out->position || !out->vector || !out->roll || !out->angle) return;
    MotionStateCurrent = &MotionStateA;
    // Only the state is prepared, not the evaluator slots, because the channels are read directly
    // by type bit below.
    kzMotionPrepare(motion, frame);
    KzMotionState* st = MotionStateCurrent;
    const u32 type = st->type;

    if (!((type & KZMOT_POSITION) && EvalVector(out->position))) *out->position = defaults->pos;
    // Channels a camera does not use are still stored in the entry and have to be stepped over, in
    // ascending bit order, to reach the later ones.
    if (type & KZMOT_ANGLES) ChannelSkip(st);
    if (type & KZMOT_SCALE) ChannelSkip(st);
    KZS_VECTOR view;
    // Read before it is known whether a target exists, because the cursor passes this channel
    // first.
    const bool haveView = (type & KZMOT_VIEW_VECTOR) && EvalVector(&view);
    if (type & KZMOT_SHAPE_VERTEX) ChannelSkip(st);
    if (type & KZMOT_SHAPE_NORMAL) ChannelSkip(st);
    KZS_VECTOR target;
    if ((type & KZMOT_TARGET) && EvalVector(&target)) {
        // The target is a point and the output a direction, so the position must already be final.
        // A target z of 10 and a position z of 4 give 6.
        out->vector->x = target.x - out->position->x;
        out->vector->y = target.y - out->position->y;
        out->vector->z = target.z - out->position->z;
    } else if (!(type & KZMOT_TARGET) && haveView) {
        *out->vector = view;
    } else {
        *out->vector = defaults->vector;
    }
    // Without the roll bit the output keeps what the caller put there, so it should be filled
    // beforehand, as kzSetCameraMotion does by copying the defaults.
    if (type & KZMOT_ROLL)
        if (!EvalAngle1(out->roll)) *out->roll = defaults->roll;
    if (!((type & KZMOT_VIEW_ANGLE) && EvalAngle1(out->angle))) *out->angle = defaults->angle;
}

void kzSetCameraMotion(const KZS_CAMERA* defaults, const KZS_MOTION* motion, f32 frame) {
    if (!defaults) return;
    KZS_CAMERA camera = *defaults;
    const KzCameraMotionOut out = {&camera.pos, &camera.vector, &camera.roll, &camera.angle};
    kzGetMotionCamera(&out, defaults, motion, frame);
    // Keeps the defaults as given, without the motion's values or the change of sign below.
    kzLastCameraDefault = *defaults;
    // Negated once, after the reading, so a roll from the motion and one from the defaults are
    // treated alike.
    camera.roll = -camera.roll;
    kzSetCamera(&camera);
}
