// Garden objects: shared helpers and the carryable item family (see al_object.h).
#include "src/Pemu/al_object.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzprim.h"
#include "src/Pemu/al_look.h"
#include "src/Pemu/al_world.h"
#include "src/Pemu/pemu.h"
#include "src/Pemu/pemu_main.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/move.h"
#include "src/player.h"
#include "src/task.h"

namespace {
// Blends angles, colours and whole model trees, and runs the common life of a carryable garden
// item. The item's state lies in its task data: action is the state, index the sub-step and timer
// the frame count, while AlItemWork overlays spare room in the movement record. AlItemStateSet
// puts the sub-step back to 0, and the next step function calls AlItemStateEnter, which switches
// the collision shapes for the new state once. AlItemExecEnd closes a frame by storing the
// position, against which AlItemPushFollow later measures how far the item was moved.
constexpr f64 kToUnits = 10430.378;

// Null for a task without collision data as well as for an index outside the list, so callers may
// loop over fixed shape numbers without knowing what is attached.
ColliShape* ShapeAt(Task* task, s32 n) {
    if (!task || !task->data1 || !task->data1->colli) return nullptr;
    ColliInfo* c = task->data1->colli;
    if (!c->shapes || n < 0 || n >= c->shapeCount) return nullptr;
    return &c->shapes[n];
}

// An angle in units that may lie past the ends of a word (a blend of words near their ends) as
// the word of the same angle: a whole number of turns wraps off as the words themselves wrap.
// A value without a number gives 0.
s32 AngleUnitsWrapped(f64 units) {
    // Written so that a NaN fails the test too. The bound stays inside the s64 range, about
    // 9.2e18, because converting a float beyond it is undefined.
    if (!(units > -4.0e18 && units < 4.0e18)) return 0;
    // Going through s64 and u32 keeps the low 32 bits. 4294967296 + 16384 gives 16384: the part
    // dropped is 65536 whole turns of 65536 units.
    return static_cast<s32>(static_cast<u32>(static_cast<s64>(units)));
}

// Blends degrees along the shorter way round and returns units. From 350 to 10 the difference -340
// becomes 20, so t = 0.5 gives 360 degrees, returned as 65536 and not as 0. Callers must accept
// values past one turn.
s32 Wrap180Trunc(f32 from, f32 to, f32 t) {
    f32 d = to - from;
    while (d > 180.0f)
        d -= 360.0f;
    while (d < -180.0f)
        d += 360.0f;
    return AngleUnitsWrapped((from + d * t) * 182.04445f);
}

// Weighting both ends, instead of adding a share of the difference, gives exactly a at t = 0 and
// exactly b at t = 1 for finite values.
f32 Lerp(f32 a, f32 b, f32 t) {
    return b * t + a * (1.0f - t);
}

u32 ColourLerp(u32 a, u32 b, f32 t) {
    u32 out = 0;
    for (s32 k = 0; k < 4; ++k) {
        const f32 v = Lerp(static_cast<f32>((a >> (k * 8)) & 0xFF), static_cast<f32>((b >> (k * 8)) & 0xFF), t);
        // A t outside 0..1 can push a channel past its byte, and the clamp keeps it from spilling
        // into its neighbours. The fraction is cut off: 0 and 255 at t = 0.5 give 127.
        const s32 c = v < 0.0f ? 0 : v > 255.0f ? 255 : static_cast<s32>(v);
        out |= static_cast<u32>(c) << (k * 8);
    }
    return out;
}

// Blends the vertex lists of three chunk models of the same layout (positions of the vertex
// chunks with positions, colours of those with colours). The three are walked chunk by chunk, each
// within its own room; the first chunk where they differ ends the blend.
// Each list is the one its model names, read only where the model may lead.
void VertexListMorph(const KZS_CHUNK_MODEL* ma, const KZS_CHUNK_MODEL* mb, KZS_CHUNK_MODEL* mw, f32 t) {
    const auto* a = static_cast<const u32*>(ma->vertexChunks);
    const auto* b = static_cast<const u32*>(mb->vertexChunks);
    auto* w = static_cast<u32*>(mw->vertexChunks);
    if (!a || !b || !w) return;
    const char* who = "garden model blend";
    const u32 roomA = kzModelVertexListRoom(ma), roomB = kzModelVertexListRoom(mb), roomW = kzModelVertexListRoom(mw);
    u32 ia = 0, ib = 0, iw = 0;
    for (u32 guard = 0; guard < 4096; ++guard) {
        // The chunk's header index must be saved before kzVertexChunkNext moves iw on; the header
        // and count words are compared at this index below.
        const u32 at = iw;
        KzVertexChunk ca, cb, cw;
        // The work list is stepped first because its end is the normal way out. Once it has
        // yielded a chunk, an end in either source means the layouts differ, and that is logged.
        const KzVertexChunkStep sw = kzVertexChunkNext(w, roomW, &iw, &cw, who);
        if (sw == KZ_VCHUNK_END || sw == KZ_VCHUNK_STOP) return;
        const KzVertexChunkStep sa = kzVertexChunkNext(a, roomA, &ia, &ca, who);
        const KzVertexChunkStep sb = kzVertexChunkNext(b, roomB, &ib, &cb, who);
        if (sa == KZ_VCHUNK_STOP || sb == KZ_VCHUNK_STOP) return;
        if (sa == KZ_VCHUNK_END || sb == KZ_VCHUNK_END || a[at] != w[at] || b[at] != w[at]) {
            GameLogRefuse("garden model", "garden: models to blend differ in their vertex chunks");
            return;
        }
        if (sw != KZ_VCHUNK_READY || sa != KZ_VCHUNK_READY || sb != KZ_VCHUNK_READY) continue;
        if (cw.type == 44) continue; // weighted chunks are not blended
        if (a[at + 1] != w[at + 1] || b[at + 1] != w[at + 1]) continue; // the count words differ
        // The same place as cw.vertices, reached through the writable list pointer so that the
        // result can be stored.
        u32* vw = w + (cw.vertices - w);
        for (u32 v = 0; v < cw.count; ++v) {
            const u32 o = v * cw.per;
            f32 pa[3], pb[3], pw[3];
            std::memcpy(pa, ca.vertices + o, 12);
            std::memcpy(pb, cb.vertices + o, 12);
            for (s32 k = 0; k < 3; ++k)
                pw[k] = Lerp(pa[k], pb[k], t);
            // Only the three position words are written here. Whatever else a vertex holds in the
            // work model stays as it was, apart from the colours below.
            std::memcpy(vw + o, pw, 12);
            // The colour word follows the position directly in type 35, but comes after three
            // further words in type 42, hence offsets 3 and 6.
            if (cw.type == 35) vw[o + 3] = ColourLerp(ca.vertices[o + 3], cb.vertices[o + 3], t);
            if (cw.type == 42) vw[o + 6] = ColourLerp(ca.vertices[o + 6], cb.vertices[o + 6], t);
        }
    }
}
} // namespace

// ---- Geometry and motion ----

void AngleBlend3(const s32* from, const s32* to, f32 t, s32* out) {
    if (!from || !to || !out) return;
    constexpr f32 k = 360.0f / 65536.0f;
    for (s32 i = 0; i < 3; ++i)
        out[i] = Wrap180Trunc(static_cast<f32>(from[i]) * k, static_cast<f32>(to[i]) * k, t);
}

// The target comes first here, the reverse of AngleBlend3. Swapping the two makes the blend run
// backwards without any error.
void AngleBlend3Short(const s16* to, const s16* from, f32 t, s32* out) {
    if (!from || !to || !out) return;
    const s32 a[3] = {from[0], from[1], from[2]};
    const s32 b[3] = {to[0], to[1], to[2]};
    AngleBlend3(a, b, t, out);
}

// Yaw 0 points along +z and grows towards +x, matching AlStepForward. Pitch is negative for a
// direction that rises: (0, 1, 1) gives yaw 0 and pitch about -8192, an eighth of a turn.
void DirToPitchYaw(const KZS_VECTOR* dir, s32* out) {
    if (!dir || !out) return;
    const f64 yaw = std::atan2(static_cast<f64>(dir->x), static_cast<f64>(dir->z));
    out[1] = kzDoubleToInt(yaw * kToUnits);
    // Rotated by -yaw about the vertical axis the direction lies in the y-z plane.
    const f64 s = std::sin(-yaw), c = std::cos(-yaw);
    // With s the sine of -yaw this comes to the horizontal length of the direction, so it is not
    // negative beyond rounding and the pitch stays within a quarter turn either way.
    const f64 rz = -s * dir->x + c * dir->z;
    out[0] = kzDoubleToInt(-std::atan2(static_cast<f64>(dir->y), rz) * kToUnits);
}

// The yaw that from needs to face to, in the convention of AlStepForward. Height is ignored, and
// two tasks at the same spot give 0.
s32 AlYawToTask(Task* from, Task* to) {
    if (!from || !to || !from->data1 || !to->data1) return 0;
    const f64 dx = to->data1->pos.x - from->data1->pos.x;
    const f64 dz = to->data1->pos.z - from->data1->pos.z;
    return kzDoubleToInt(std::atan2(dx, dz) * kToUnits);
}

void AlStepForward(Task* task, f32 d) {
    if (!task || !task->data1) return;
    task->data1->pos.x += kzSin(task->data1->ang[1]) * d;
    task->data1->pos.z += kzCos(task->data1->ang[1]) * d;
}

namespace {
// The three trees walked node by node, each node read within its image (the holder the node that
// names it) and no chain longer than a data module's may run; a node refused ends the walk there.
void ModelMorph(const KZS_OBJECT* from, const KZS_OBJECT* to, KZS_OBJECT* work, f32 t, s32 depth,
                const void* holders[3]) {
    // As deep as the library draws a tree: a child chain that loops in damaged data ends there.
    if (depth > 64) return;
    const char* who = "garden model blend";
    const void* before[3] = {holders[0], holders[1], holders[2]};
    // The loop has no null test of its own: DataChainNode's answer for each of the three nodes is
    // what ends it. Siblings are walked here and only children recurse, so depth counts levels and
    // not nodes.
    for (u32 step = 0; DataChainNode(before[0], from, step, who) && DataChainNode(before[1], to, step, who) &&
                       DataChainNode(before[2], work, step, who);
         ++step) {
        for (s32 k = 0; k < 3; ++k) {
            // Unlike AngleBlend3 this does not take the shorter way round: 65000 to 100 at t = 0.5
            // passes through 32550.
            work->pos[k] = Lerp(from->pos[k], to->pos[k], t);
            // The angle words blended whole: a float holds a word only to 24 bits, and a blend of
            // two words near the top of their range came out past it.
            work->ang[k] = AngleUnitsWrapped(static_cast<f64>(to->ang[k]) * t +
                                             static_cast<f64>(from->ang[k]) * (1.0 - static_cast<f64>(t)));
        }
        const KZS_CHUNK_MODEL* ma = kzNodeChunkModel(from, who);
        const KZS_CHUNK_MODEL* mb = kzNodeChunkModel(to, who);
        KZS_CHUNK_MODEL* mw = kzNodeChunkModel(work, who);
        if (ma && mb && mw) VertexListMorph(ma, mb, mw, t);
        const void* parents[3] = {from, to, work};
        // A branch that one of the trees lacks is skipped in all three, and the work tree keeps
        // its old pose there. The current nodes become the holders for their first children.
        if (from->child && to->child && work->child)
            ModelMorph(from->child, to->child, work->child, t, depth + 1, parents);
        // The holder of a sibling is the node before it, so it must be stored before the three
        // pointers move on.
        before[0] = from, before[1] = to, before[2] = work;
        from = from->sibling;
        to = to->sibling;
        work = work->sibling;
    }
}
} // namespace

void AlModelMorph(const KZS_OBJECT* from, const KZS_OBJECT* to, KZS_OBJECT* work, f32 t) {
    const void* holders[3] = {};
    ModelMorph(from, to, work, t, 0, holders);
}

void AlRectFill2D(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1, f32 depth) {
    // The corners go row by row, not round the edge, which is the order of a triangle strip.
    const KzScreenColVertex v[4] = {
        {x0, y0, depth, colour}, {x1, y0, depth, colour}, {x0, y1, depth, colour}, {x1, y1, depth, colour}};
    kzDrawPolygon2D(1, 4, v);
}

// Returns 1 only on the ground and below 0.04 horizontally. In the air, or without a movement
// record, the answer is 0, so 0 does not by itself mean fast.
s32 PemuMoveSlow(Task* task) {
    const MoveWork* m = MoveWorkOf(task);
    if (!m || !(m->flags & MOVE_ON_GROUND)) return 0;
    return std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z) < 0.04f ? 1 : 0;
}

void PemuWalkMotionPick(Task* task) {
    if (!task || !task->data1 || !PemuSlotOf(task)) return;
    const s32 run = PemuStatEffective(task, 2);
    // Each limit belongs to the faster motion: 149 picks 115, 150 picks 100, 2000 picks 101 and
    // 4000 picks 102.
    const s32 motion = run < 150 ? 115 : run < 2000 ? 100 : run < 4000 ? 101 : 102;
    MotionCtrlBlendTo(&PemuWorkOf(task)->motion, motion);
}

// ---- Floating ----

void AlObjFloat(Task* task, f32 depth) {
    // Does nothing above the water, so the damping at the end acts only on a submerged item. The
    // test on depth also keeps the division below from a zero.
    MoveWork* m = MoveWorkOf(task);
    AlItemWork* iw = AlItemWorkOf(task);
    if (!m || !iw || !(depth > 0.0f)) return;
    TaskData1* d = task->data1;
    const f32 W = m->waterHeight;
    if (!(d->pos.y < W)) return;
    if (d->pos.y > W - 2.0f * depth) {
        // The lift grows with the distance below the surface and equals gravity at exactly depth.
        // With gravity -0.05 and depth 2, an item 1 below gets 0.025, one 2 below 0.05. From 4
        // down it stays at 0.1, so the two branches meet without a jump.
        m->push.y += -m->gravity * (W - d->pos.y) / depth;
    } else {
        m->push.y += -2.0f * m->gravity;
    }
    AlItemPushFollow(task, 0.85f);
    m->velocity.x *= 0.975f;
    m->velocity.y *= 0.93f;
    m->velocity.z *= 0.975f;
}

// ---- The carryable item family ----

AlItemWork* AlItemWorkOf(Task* task) {
    // The record is a view into the movement record's owner96 and lives only as long as that does.
    // A non-null result also proves task->data1, which AlItemFrameEnd and AlItemCarryYaw rely on.
    MoveWork* m = MoveWorkOf(task);
    return m && task->data1 ? reinterpret_cast<AlItemWork*>(m->owner96) : nullptr;
}
static_assert(sizeof(AlItemWork) <= sizeof(MoveWork::owner96));

s32 AlItemShapesAttach(Task* task, f32 bodyRadius, f32 carriedY, f32 carriedHeight, u8 tag) {
    // The order is fixed: the masks of AlItemShapesSet address these shapes by position, bit 0 for
    // the first.
    const ColliShape shapes[3] = {
        {0, COLLI_FORM_CYLINDER, 0x70, 0, 0x782008, {0.0f, 1.5f, 0.0f}, 15.0f, 3.0f, 0.0f, 0, {0, 0, 0}},
        {0, COLLI_FORM_SPHERE, 0x07, 0, 0x2400, {0.0f, 1.2f, 0.0f}, bodyRadius, 0.0f, 0.0f, 0, {0, 0, 0}},
        {tag, COLLI_FORM_CYLINDER, 0x70, 0, 0x2000, {0.0f, carriedY, 0.0f}, 4.2f, carriedHeight, 0.0f, 0, {0, 0, 0}},
    };
    if (!ColliAttach(task, shapes, 3, 5)) return 0;
    ColliSetAttrKind(task->data1, 10);
    return 1;
}

void AlItemStateSet(Task* task, s32 state, s32 resetTimer) {
    if (!task || !task->data1) return;
    task->data1->action = static_cast<u8>(state);
    // Sub-step 0 makes the next AlItemStateEnter set up the shapes. Writing action without it
    // would leave the old state's shapes on.
    task->data1->index = 0;
    if (resetTimer) task->data1->timer = 0;
}

void AlItemShapesSet(Task* task, u32 mask) {
    for (s32 n = 0; n < 3; ++n) {
        if (ColliShape* shape = ShapeAt(task, n)) {
            if (mask & (1u << n)) {
                shape->attr &= ~COLLI_ATTR_DISABLED;
            } else {
                shape->attr |= COLLI_ATTR_DISABLED;
            }
        }
    }
}

s32 AlItemStateEnter(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d || d->index != 0) return 0;
    // Shapes on per state (bit 0 notice range, 1 body, 2 carried shape).
    static const u8 kOn[5] = {0, 3, 3, 4, 1};
    // A state past the table takes the moving row, the same state AlItemStateUnknown falls back
    // to.
    AlItemShapesSet(task, kOn[d->action < 5 ? d->action : 2]);
    d->index = 1;
    return 1;
}

void AlItemPhysics(Task* task) {
    MoveWorkApply(task);
    MoveWork* m = MoveWorkOf(task);
    // A record flagged as resting skips the land step; the flag is read after MoveWorkApply so
    // that its changes count.
    if (!m || (m->flags & MOVE_RESTING)) return;
    MoveWorkLandStep(task);
}

void AlItemFrameEnd(Task* task) {
    if (AlItemWork* iw = AlItemWorkOf(task)) iw->prevPos = task->data1->pos;
}

void AlItemDestruct(Task* task) {
    ALW_Remove(task);
}

void AlItemHoldSet(Task* task, f32 size, f32 offset) {
    if (ALW_Entry* e = ALW_EntryOf(task)) {
        e->holdSize = size;
        e->holdOffset = offset;
    }
}

s32 AlItemCarried(Task* task) {
    return task && task->data1 && (task->data1->status & AL_ITEM_BY_PLAYER) ? 1 : 0;
}

s32 AlPlayer1Yaw() {
    const TaskData1* p = PlayerData1Tbl[0];
    return p ? p->ang[1] : 0;
}

void AlItemCarryYaw(Task* task, s32 first) {
    AlItemWork* iw = AlItemWorkOf(task);
    if (!iw) return;
    if (first) {
        // Keeps the sum of both yaws constant. With the player at 1000 and the item at 500 the sum
        // is 1500; when the player turns to 1200 the item becomes 300. On the first frame the
        // item's yaw therefore does not change.
        iw->carryYaw = AlPlayer1Yaw() + task->data1->ang[1];
        ALW_Unpair(task);
    }
    task->data1->ang[1] = static_cast<KZS_ANGLE>(iw->carryYaw - AlPlayer1Yaw());
}

// ---- The family's shared states ----

void AlItemDroppedStep(Task* task, s32 frames) {
    AlItemStateEnter(task);
    AlItemPhysics(task);
    // The timer is compared before it is raised, so starting from 0 with frames = 10 the change
    // comes on the 12th call.
    if (task->data1->timer++ > frames) AlItemStateSet(task, AL_ITEM_MOVING, 1);
}

void AlItemRestingStep(Task* task, s32 heldTest) {
    TaskData1* d = task->data1;
    AlItemStateEnter(task);
    if (AlItemCarried(task)) {
        AlItemStateSet(task, AL_ITEM_CARRIED, 0);
    } else if (d->colli && (d->colli->flags & COLLI_PUSHED)) {
        AlItemStateSet(task, AL_ITEM_MOVING, 1);
    }
    // Tested last, so a valid hold position wins over the carried and moving choices made just
    // above.
    if (heldTest && ALW_HeldPosValid(task)) AlItemStateSet(task, AL_ITEM_HELD, 0);
}

// Needs a task with a movement record, which is not tested. One fast or airborne frame puts the
// timer back to 0. With frames = 10 the item comes to rest on the 12th slow frame in a row.
s32 AlItemSettleInARow(Task* task, s32 frames) {
    TaskData1* d = task->data1;
    MoveWork* m = MoveWorkOf(task);
    const f32 speed = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
    if (!(d->status & AL_ITEM_ON_GROUND) || !(speed < 0.01f)) {
        d->timer = 0;
        return 0;
    }
    if (d->timer++ <= frames) return 0;
    // Without clearing both, leftover speed or push would still be there when the item next moves.
    m->velocity = {0.0f, 0.0f, 0.0f};
    m->push = {0.0f, 0.0f, 0.0f};
    AlItemStateSet(task, AL_ITEM_RESTING, 1);
    return 1;
}

s32 AlItemCarriedStep(Task* task) {
    const s32 first = AlItemStateEnter(task);
    // Runs before the carried test, so the yaw is still brought up to date on the frame of
    // release.
    AlItemCarryYaw(task, first);
    if (AlItemCarried(task)) return 0;
    if (ALW_HeldPosValid(task)) {
        AlItemStateSet(task, AL_ITEM_HELD, 0);
        return 1;
    }
    AlItemStateSet(task, AL_ITEM_MOVING, 1);
    return 0;
}

void AlItemHeldStep(Task* task) {
    AlItemStateEnter(task);
    if (ALW_Entry* e = ALW_EntryOf(task)) e->command = 0;
    if (!AlHeldFollow(task)) AlItemStateSet(task, AL_ITEM_MOVING, 1);
    // Comes after the let-go test so that being picked up by the player overrides the change to
    // moving.
    if (AlItemCarried(task)) {
        ALW_Unpair(task);
        AlItemStateSet(task, AL_ITEM_CARRIED, 0);
    }
}

void AlItemPushFollow(Task* task, f32 factor) {
    TaskData1* d = task->data1;
    MoveWork* m = MoveWorkOf(task);
    AlItemWork* iw = AlItemWorkOf(task);
    if (!m || !iw || !d->colli || !(d->colli->flags & COLLI_PUSHED)) return;
    KZS_VECTOR u = {d->pos.x - iw->prevPos.x, d->pos.y - iw->prevPos.y, d->pos.z - iw->prevPos.z};
    const KZS_VECTOR moved = u;
    const f32 l = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // A move shorter than 0.01 is left unscaled, which avoids dividing by nearly nothing and makes
    // the speed added below negligible.
    if (l >= 0.01f) u = {u.x / l, u.y / l, u.z / l};
    const f32 a = m->velocity.x * u.x + m->velocity.y * u.y + m->velocity.z * u.z;
    const f32 b = moved.x * u.x + moved.y * u.y + moved.z * u.z;
    // Only speed missing along the move is added. For a move of 0.5 along x, a velocity of 0.1 and
    // factor 0.85, k is 0.34 and the velocity becomes 0.44. An item already that fast is left
    // alone, so repeated pushes do not pile up.
    if (a < b) {
        const f32 k = (b - a) * factor;
        m->velocity = {m->velocity.x + u.x * k, m->velocity.y + u.y * k, m->velocity.z + u.z * k};
    }
}

void AlItemStateUnknown(Task* task, const char* who) {
    GameLogWarn("%s: state %d unknown, the item moves", who, task->data1->action);
    AlItemStateSet(task, AL_ITEM_MOVING, 1);
}

void AlItemCarriedHeldStep(Task* task, const char* who) {
    switch (task->data1->action) {
    case AL_ITEM_CARRIED:
        AlItemCarriedStep(task);
        break;
    case AL_ITEM_HELD:
        AlItemHeldStep(task);
        break;
    // Dropped, resting and moving also land here and are logged as unknown, so a caller must deal
    // with those states before calling.
    default:
        AlItemStateUnknown(task, who);
        break;
    }
}

Task* AlItemTaskSpawn(s32 level, TaskRoutine exec, const char* name, f32 bounce) {
    Task* task = TaskSpawn(TASK_DATA1, level, exec, name);
    if (!task) return nullptr;
    MoveWork* m = task->data1 ? MoveWorkCreate(task) : nullptr;
    if (!m) {
        // Releases the task when either its data or its movement record is absent, so a caller
        // never gets a half-built item.
        TaskRelease(task);
        return nullptr;
    }
    m->gravity = -0.05f;
    m->probeHeight = 3.0f;
    m->groundBounce = bounce;
    m->groundFriction = 0.7f;
    return task;
}

void AlItemExecEnd(Task* task, f32 shadow) {
    // The position is stored before the item is enlisted for collision, so a displacement after
    // this point shows up as a difference in AlItemPushFollow.
    AlItemFrameEnd(task);
    ColliEnlist(task);
    ShadowAdd(&task->data1->pos, shadow);
}
