// The collision pass: once per logic step, after every task level has run, the frame lists are
// tested against each other in a fixed order of kind pairs, the players' near lists are filled,
// and the lists are emptied for the next step.
//
// Broad phase: a list of more than a few entries is sorted once per pass by position along x or
// z (whichever spreads it more); an object then meets only the entries whose position along that
// axis lies within its radius plus the list's largest radius (at least 100 for a player, whose near
// lists look that far), taken in list order. The pairs left out are those whose bounding test
// fails and that leave no near-list entry, so the tests, hits, pushes and near lists come out as
// with every pair walked. An object pushed during the pass is walked with every object after it,
// and entries with no record or non-finite bounds are always walked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/c_colli_local.h"
#include "src/player.h"

namespace {

void NearAppend(ColliNearEntry* list, u16* count, s32 capacity, TaskData1* data1, f32 distSq) {
    if (*count >= capacity) return;
    list[*count] = {data1, distSq};
    (*count)++;
    list[*count].data1 = nullptr;
}

void NearListAdd(const TaskData1* player, TaskData1* other, f32 distSq) {
    for (int p = 0; p < 2; p++) {
        if (!PlayerData1Tbl[p] || PlayerData1Tbl[p] != player) continue;
        if (other->kind == NEAR_RING_KIND)
            NearAppend(NearRings[p], &NearRingCount[p], NEAR_RINGS_MAX, other, distSq);
        else
            NearAppend(NearTargets[p], &NearTargetCount[p], NEAR_TARGETS_MAX, other, distSq);
        return;
    }
}

// ---- Broad phase ----

constexpr u32 kBroadSlots = 512;  // the largest list's array
constexpr u32 kBroadMinimum = 12; // shorter stretches of a list are walked whole

struct BroadEntry {
    f32 key;
    u16 index;
};

struct BroadList {
    bool built;      // sorted in this pass
    bool foreign;    // holds an entry whose record is of another kind (its kind changed)
    u8 axis;         // 0 x, 2 z
    f32 maxRadius;   // largest |radius| of the sorted entries
    u16 sortedCount; // entries in order[] and key[]
    u16 looseCount;  // entries in loose[]
    u16 order[kBroadSlots]; // list indices by ascending key
    f32 key[kBroadSlots];
    u16 loose[kBroadSlots];  // list indices walked with every object
    u8 isLoose[kBroadSlots]; // 1 for an index in loose[]
};

BroadList Broad[COLLI_KIND_COUNT];
bool BroadActive; // inside a pass with the broad phase on
u32 MoveCount;    // objects found moved in this pass; a walk re-gathers when it grows

f32 AxisOf(const KZS_VECTOR& p, u32 axis) {
    return axis == 0 ? p.x : p.z;
}

void BroadBuild(s32 kind) {
    const ColliFrameList& list = ColliFrameLists[kind];
    BroadList& b = Broad[kind];
    b.built = true;
    b.foreign = false;
    b.maxRadius = 0.0f;
    b.sortedCount = 0;
    b.looseCount = 0;
    static BroadEntry sorted[kBroadSlots];
    f32 lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (u32 i = 0; i < list.count; i++) {
        const Task* t = list.tasks[i];
        const ColliInfo* info = ColliInfoOf(t);
        const bool usable = info && info->kind < COLLI_KIND_COUNT && std::isfinite(info->radius) &&
                            std::isfinite(t->data1->pos.x) && std::isfinite(t->data1->pos.z);
        if (info && info->kind != kind) b.foreign = true;
        b.isLoose[i] = !usable;
        if (!usable) {
            b.loose[b.looseCount++] = (u16)i;
            continue;
        }
        const KZS_VECTOR& p = t->data1->pos;
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
        b.maxRadius = std::max(b.maxRadius, std::fabs(info->radius));
    }
    b.axis = hi[1] - lo[1] > hi[0] - lo[0] ? 2 : 0;
    u32 n = 0;
    for (u32 i = 0; i < list.count; i++) {
        if (!b.isLoose[i]) sorted[n++] = {AxisOf(list.tasks[i]->data1->pos, b.axis), (u16)i};
    }
    std::sort(sorted, sorted + n, [](const BroadEntry& x, const BroadEntry& y) { return x.key < y.key; });
    for (u32 i = 0; i < n; i++)
        b.order[i] = sorted[i].index, b.key[i] = sorted[i].key;
    b.sortedCount = (u16)n;
}

// Entries of a sorted list whose TaskData1 is data1 are walked whole from now on.
void BroadLoosen(s32 kind, const TaskData1* data1) {
    const ColliFrameList& list = ColliFrameLists[kind];
    BroadList& b = Broad[kind];
    for (u32 i = 0; i < list.count; i++) {
        if (list.tasks[i] && list.tasks[i]->data1 == data1 && !b.isLoose[i]) {
            b.isLoose[i] = 1;
            b.loose[b.looseCount++] = (u16)i;
        }
    }
}

// An object moved by a shape test: its sorted key no longer holds.
void BroadMoved(const TaskData1* data1) {
    MoveCount++;
    const s32 own = data1->colli ? data1->colli->kind : -1;
    for (s32 k = 0; k < COLLI_KIND_COUNT; k++) {
        if (Broad[k].built && (k == own || Broad[k].foreign)) BroadLoosen(k, data1);
    }
}

bool SameBits(const KZS_VECTOR& x, const KZS_VECTOR& y) {
    return std::memcmp(&x, &y, sizeof(KZS_VECTOR)) == 0;
}

// The entries of list b from index `from` on that a may reach, in list order; false when a itself
// has no usable bounds (then every entry is walked).
bool BroadGather(Task* a, const BroadList& b, u32 from, u16* out, u32* count) {
    const ColliInfo* ia = ColliInfoOf(a);
    if (!ia || ia->kind >= COLLI_KIND_COUNT || !std::isfinite(ia->radius)) return false;
    const f32 k = AxisOf(a->data1->pos, b.axis);
    if (!std::isfinite(k)) return false;
    f32 reach = std::fabs(ia->radius) + b.maxRadius;
    if (ia->kind == 0) reach = std::max(reach, 100.0f); // a player's near lists look 100 away
    // A margin over the rounding of the differences and sums of the bounding test.
    reach = reach * 1.0001f + std::fabs(k) * 1.0e-5f + 0.001f;
    const f32* first = std::lower_bound(b.key, b.key + b.sortedCount, k - reach);
    const f32* last = std::upper_bound(first, b.key + b.sortedCount, k + reach);
    u32 n = 0;
    for (const f32* p = first; p < last; p++) {
        const u16 index = b.order[p - b.key];
        if (index >= from && !b.isLoose[index]) out[n++] = index;
    }
    for (u32 i = 0; i < b.looseCount; i++) {
        if (b.loose[i] >= from) out[n++] = b.loose[i];
    }
    // Back into list order: few entries, mostly in order already.
    for (u32 i = 1; i < n; i++) {
        const u16 v = out[i];
        u32 j = i;
        for (; j > 0 && out[j - 1] > v; j--)
            out[j] = out[j - 1];
        out[j] = v;
    }
    *count = n;
    return true;
}

// Pairs a with every entry of list `kind` from index `from` on, in list order.
void PairWithList(Task* a, s32 kind, u32 from) {
    const ColliFrameList& list = ColliFrameLists[kind];
    if (!BroadActive || list.count < from + kBroadMinimum) {
        for (u32 j = from; j < list.count; j++)
            ColliTaskPair(a, list.tasks[j]);
        return;
    }
    if (!Broad[kind].built) BroadBuild(kind);
    static u16 chosen[kBroadSlots];
    u32 j = from;
    while (j < list.count) {
        u32 n = 0;
        if (!BroadGather(a, Broad[kind], j, chosen, &n)) {
            for (; j < list.count; j++)
                ColliTaskPair(a, list.tasks[j]);
            return;
        }
        const u32 moves = MoveCount;
        u32 c = 0;
        while (c < n && MoveCount == moves)
            ColliTaskPair(a, list.tasks[chosen[c++]]);
        if (MoveCount == moves) return;
        j = chosen[c - 1] + 1u; // something moved: gather the rest again from where it stands
    }
}

void Within(s32 kind) {
    const ColliFrameList& list = ColliFrameLists[kind];
    for (u32 i = 0; i < list.count; i++)
        PairWithList(list.tasks[i], kind, i + 1);
}

void Against(s32 kind, std::initializer_list<s32> others) {
    const ColliFrameList& list = ColliFrameLists[kind];
    for (u32 i = 0; i < list.count; i++) {
        for (s32 other : others)
            PairWithList(list.tasks[i], other, 0);
    }
}

} // namespace

u32 ColliPairTests;
u32 ColliShapeTests;
s32 ColliBroadPhase = 1;

void ColliTaskPair(Task* a, Task* b) {
    if (a == b) return; // a task never touches itself (one whose kind changed sits in two lists)
    ColliPairTests++;
    ColliInfo* ia = ColliInfoOf(a);
    ColliInfo* ib = ColliInfoOf(b);
    if (!ia || !ib || ia->kind >= COLLI_KIND_COUNT || ib->kind >= COLLI_KIND_COUNT) return;
    const KZS_VECTOR& pa = a->data1->pos;
    const KZS_VECTOR& pb = b->data1->pos;
    const f32 dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
    const f32 d2 = dx * dx + dy * dy + dz * dz;
    const f32 reach = ia->radius + ib->radius;
    if (ia->kind == 0 && (ib->flags & COLLI_NEAR_LIST) && d2 < 10000.0f) NearListAdd(a->data1, b->data1, d2);
    if (!(reach * reach > d2)) return;
    const u32 ignoreA = IgnoreMaskByKind[ia->kind];
    const u32 ignoreB = IgnoreMaskByKind[ib->kind];
    const KZS_VECTOR wasA = pa, wasB = pb;
    for (u32 i = 0; i < ia->shapeCount && ia->shapes; i++) {
        ColliShape* sa = &ia->shapes[i];
        if ((sa->attr & ignoreB) || (sa->attr & COLLI_ATTR_DISABLED)) continue;
        for (u32 j = 0; j < ib->shapeCount && ib->shapes; j++) {
            ColliShape* sb = &ib->shapes[j];
            if ((sb->attr & ignoreA) || (sb->attr & COLLI_ATTR_DISABLED)) continue;
            ColliShapeTests++;
            ColliShapePairTest(a, sa, b, sb);
        }
    }
    if (BroadActive) {
        if (!SameBits(wasA, pa)) BroadMoved(a->data1);
        if (!SameBits(wasB, pb)) BroadMoved(b->data1);
    }
}

void ColliFrameRun() {
    ColliHitCursorReset();
    ColliNearListsClear();
    const s32 pushed = kzPushMatrix();
    BroadActive = ColliBroadPhase != 0;
    for (BroadList& b : Broad)
        b.built = false;
    MoveCount = 0;
    Within(0);
    Against(0, {2, 3, 4, 5, 6, 7, 8, 9});
    Against(1, {0, 2, 3, 4, 5, 9});
    Within(9);
    Against(9, {2, 3, 4, 5, 6, 7});
    Within(3);
    Against(3, {4, 5});
    Against(4, {5});
    Within(5);
    BroadActive = false;
    if (pushed) kzPopMatrix();
    ColliListsClear();
}
