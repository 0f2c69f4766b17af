// Weight and sample blocks: one table row per kind (attribute kind, two upright cylinders, mover,
// drawn box), the shared creation, execs and display, and the weight block's slot among the
// switch pushers.
#include "src/OBJECT/o_sampleblock.h"

#include "src/Kzutil/kzprim.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/player.h"
#include "src/task.h"

namespace {
// Builds simple blocks from a table that gives each kind its collision shapes, movement and drawn
// box. Creation stores the row number in data1's timer, and the exec and display find their row
// again through it, so nothing else may use that timer. The weight block is the medium kind that
// also lists its position in HoldablePosTable and must take it out when it is freed.
typedef s32 (*Mover)(Task*);

struct BlockKind {
    s32 attrKind;
    ColliShape shapes[2];
    Mover mover; // null: stays put
    f32 size[3]; // the drawn box
    // Half the box's height in each row, so the drawn box stands on the block's position.
    f32 raise;   // its centre above the position
};

constexpr ColliShape Cylinder(u8 tag, f32 r, f32 half, f32 centre) {
    return {tag, COLLI_FORM_CYLINDER, 0, 0, 0, {0, centre, 0}, r, half, 0, 0, {0, 0, 0}};
}

// The values are row numbers of kKinds and must keep its order.
enum { KIND_S, KIND_M, KIND_L, KIND_SW, KIND_U };

const BlockKind kKinds[5] = {
    {10, {Cylinder(0, 15, 4, 2), Cylinder(0, 0.2f, 4.5f, 2)}, ObjectGravityMove, {2.5f, 5, 2.5f}, 2.5f},
    {11, {Cylinder(0, 10.2f, 6, 5), Cylinder(0, 2.6f, 6, 4.5f)}, ObjectGravityMoveEnlist, {5, 10, 5}, 5},
    {12, {Cylinder(0, 22, 15, 15), Cylinder(0, 12.6f, 15, 15)}, ObjectGravityMoveHigh, {15, 30, 15}, 15},
    {13, {Cylinder(0, 1.2f, 20, 20), Cylinder(0, 0.1f, 20, 20)}, nullptr, {2.5f, 40, 2.5f}, 20},
    {14, {Cylinder(4, 15, 4, 2), Cylinder(3, 0.2f, 4.5f, 2)}, ObjectGravityMove, {2.5f, 5, 2.5f}, 2.5f},
};

// The row is kept in the common record's timer.
const BlockKind& KindOf(const Task* t) {
    // A row outside 0 to 4 falls back to the first kind instead of reading past the table.
    const s16 row = t->data1->timer;
    return kKinds[row >= 0 && row < 5 ? row : 0];
}

void BlockExec(Task* task) {
    if (ComObjCull(task)) return;
    const BlockKind& k = KindOf(task);
    if (k.mover) {
        k.mover(task);
        return;
    }
    // A kind without a mover enlists its own collision here.
    ColliEnlist(task);
    task->data1->status &= (u16)~0x38;
    if (task->work64) task->work64->word[0] = task->work64->word[1] = task->work64->word[2] = 0;
}

void BlockDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const BlockKind& k = KindOf(task);
    const KZS_VECTOR at = {d->pos.x, d->pos.y + k.raise, d->pos.z};
    KZS_ANGLE ang[3];
    SampleBlockDrawAngles(task, ang);
    DrawModelTransformed(&at, ang, k.size, 2);
}

void WeightBlockFree(Task* task) {
    // Clears only entries that point at this block, leaving other holdables listed.
    for (KZS_VECTOR*& slot : HoldablePosTable)
        if (task->data1 && slot == &task->data1->pos) slot = nullptr;
}

void Create(Task* task, s32 row) {
    TaskData1* d = task->data1;
    if (!d) return;
    const BlockKind& k = kKinds[row];
    d->timer = (s16)row;
    ColliAttach(task, k.shapes, 2, 4);
    if (task->work64) ColliSetAttrKind(d, k.attrKind);
    task->exec = BlockExec;
    task->disp = BlockDisplay;
    task->dest = NullRoutine;
}
} // namespace

void SampleBlockDrawAngles(const Task* task, KZS_ANGLE out[3]) {
    const TaskData1* d = task->data1;
    out[0] = out[2] = 0;
    out[1] = d->ang[1];
    const s32 kind = KindOf(task).attrKind;
    // Kinds 11 to 13 keep their own heading; only 10 and 14 go on to look for a holder.
    if (kind == 11 || kind == 12 || kind == 13) return;
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        if (!PlayerWorkTbl[i] || !PlayerData1Tbl[i] || PlayerWorkTbl[i]->held != task) continue;
        for (s32 k = 0; k < 3; k++)
            out[k] = PlayerData1Tbl[i]->ang[k];
        return;
    }
}

void SampleBlockSCreate(Task* task) {
    Create(task, KIND_S);
}
void SampleBlockMCreate(Task* task) {
    Create(task, KIND_M);
}
void SampleBlockLCreate(Task* task) {
    Create(task, KIND_L);
}
void SampleBlockSwCreate(Task* task) {
    Create(task, KIND_SW);
}
void SampleBlockUCreate(Task* task) {
    Create(task, KIND_U);
}

void WeightBlockCreate(Task* task) {
    Create(task, KIND_M);
    if (!task->data1) return;
    // Must follow Create, which sets an empty destroy routine.
    task->dest = WeightBlockFree;
    // With the table full the block still works but is not listed.
    for (KZS_VECTOR*& slot : HoldablePosTable) {
        if (slot) continue;
        slot = &task->data1->pos;
        break;
    }
}
