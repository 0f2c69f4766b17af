// The collision pass: once per logic step, after every task level has run, the frame lists are
// tested against each other in a fixed order of kind pairs, the players' near lists are filled,
// and the lists are emptied for the next step.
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

void Within(s32 kind) {
    const ColliFrameList& list = ColliFrameLists[kind];
    for (u32 i = 0; i < list.count; i++) {
        for (u32 j = i + 1; j < list.count; j++)
            ColliTaskPair(list.tasks[i], list.tasks[j]);
    }
}

void Against(s32 kind, std::initializer_list<s32> others) {
    const ColliFrameList& list = ColliFrameLists[kind];
    for (u32 i = 0; i < list.count; i++) {
        for (s32 other : others) {
            const ColliFrameList& against = ColliFrameLists[other];
            for (u32 j = 0; j < against.count; j++)
                ColliTaskPair(list.tasks[i], against.tasks[j]);
        }
    }
}

} // namespace

u32 ColliPairTests;
u32 ColliShapeTests;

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
}

void ColliFrameRun() {
    ColliHitCursorReset();
    ColliNearListsClear();
    const s32 pushed = kzPushMatrix();
    Within(0);
    Against(0, {2, 3, 4, 5, 6, 7, 8, 9});
    Against(1, {0, 2, 3, 4, 5, 9});
    Within(9);
    Against(9, {2, 3, 4, 5, 6, 7});
    Within(3);
    Against(3, {4, 5});
    Against(4, {5});
    Within(5);
    if (pushed) kzPopMatrix();
    ColliListsClear();
}
