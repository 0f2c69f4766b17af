// Collision records, frame lists and hit queries. An object attaches a ColliInfo once, enlists it
// each step from its exec, and reads the hits that the pass left in it during its next exec.
#include <cmath>
#include <cstdint>

#include "src/Kzutil/kzgeom.h"
#include "src/c_colli.h"
#include "src/c_colli_local.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/task.h"

const u8 PushBitByKind[COLLI_KIND_COUNT] = {0x01, 0x00, 0x02, 0x02, 0x04, 0x04, 0x08, 0x08, 0xFF, 0x01};
const u8 ImmuneBitByKind[COLLI_KIND_COUNT] = {0x10, 0xFF, 0x20, 0x20, 0x40, 0x40, 0x80, 0x80, 0x00, 0x10};
const u8 DamageBitByKind[COLLI_KIND_COUNT] = {0x20, 0x00, 0x40, 0x40, 0x80, 0x80, 0x00, 0x00, 0x00, 0x20};
const u32 IgnoreMaskByKind[COLLI_KIND_COUNT] = {0x40000,  0,        0x80000,  0x80000, 0x100000,
                                                0x100000, 0x200000, 0x200000, 0,       0x400000};

namespace {
Task* List0[16];
Task* List1[128];
Task* List2[128];
Task* List3[128];
Task* List4[512]; //! 512 slots, the last never used
Task* List5[128];
Task* List6[128];
Task* List7[128];
Task* List8[256];
Task* List9[16];
} // namespace

ColliFrameList ColliFrameLists[COLLI_KIND_COUNT] = {
    {List0, 0, 16},  {List1, 0, 128}, {List2, 0, 128}, {List3, 0, 128}, {List4, 0, 511},
    {List5, 0, 128}, {List6, 0, 128}, {List7, 0, 128}, {List8, 0, 256}, {List9, 0, 16},
};
u16 ColliPrevCount2;
u16 ColliPrevCount3;
s32 GravityAxis = 3;

namespace {
// The tasks of the last pass: their hit entries name each other until each enlists again.
Task* PassedTasks[16 + 128 * 6 + 511 + 256 + 16];
u32 PassedCount;

// Takes the entries naming `gone` (null: none) out of a record's hits; the later entries move
// up. The record `goneInfo` is freed: a last hit that names it names `replacement` instead (the
// task's new record when it attached again, else none).
void HitsForget(ColliInfo* info, const Task* gone, const ColliInfo* goneInfo, ColliInfo* replacement) {
    if (!info) return;
    if (info->lastOther == goneInfo) info->lastOther = replacement;
    if (!gone) return;
    s32 n = 0;
    while (n < COLLI_HIT_MAX && info->hits[n].otherShape != 255)
        n++;
    for (s32 i = 0; i < n;) {
        if (info->hits[i].other != gone) {
            i++;
            continue;
        }
        std::memmove(&info->hits[i], &info->hits[i + 1], (size_t)(n - i - 1) * sizeof(ColliHit));
        n--;
        ColliHit& last = info->hits[n];
        last.ownShape = last.otherShape = 255;
        last.flags &= (u16)~3;
        last.other = nullptr;
        if (info->hitCount > 0) info->hitCount--;
    }
}

// The entries of a record in the players' near lists dropped, those behind moving up (the lists
// are read by the next frame's player execs, before the next pass fills them again).
void NearForget(const TaskData1* data1) {
    const auto drop = [data1](ColliNearEntry* list, u16* count) {
        u16 kept = 0;
        for (u16 i = 0; i < *count && list[i].data1; i++)
            if (list[i].data1 != data1) list[kept++] = list[i];
        *count = kept;
        list[kept].data1 = nullptr;
    };
    for (s32 p = 0; p < 2; p++) {
        drop(NearTargets[p], &NearTargetCount[p]);
        drop(NearRings[p], &NearRingCount[p]);
    }
}

// A record that goes: no record of the last pass or of this step keeps it as its last other
// (`replacement` takes its place there). When its task goes too (released), no frame list keeps
// the task and no hit names it.
void ColliForget(Task* task, const ColliInfo* info, bool taskGoes, ColliInfo* replacement) {
    const Task* gone = taskGoes ? task : nullptr;
    for (ColliFrameList& list : ColliFrameLists) {
        for (u32 i = 0; i < list.count; i++) {
            if (taskGoes && list.tasks[i] == task)
                list.tasks[i] = nullptr;
            else
                HitsForget(ColliInfoOf(list.tasks[i]), gone, info, replacement);
        }
    }
    if (!taskGoes) {
        for (u32 i = 0; i < PassedCount; i++)
            HitsForget(ColliInfoOf(PassedTasks[i]), nullptr, info, replacement);
        return;
    }
    if (task && task->data1) NearForget(task->data1);
    // Lists 2 and 3 keep the last pass's entries readable past their counts.
    const u16 kept[2] = {ColliPrevCount2, ColliPrevCount3};
    for (s32 k = 0; k < 2; k++) {
        ColliFrameList& list = ColliFrameLists[2 + k];
        for (u32 i = list.count; i < kept[k] && i < list.capacity; i++)
            if (list.tasks[i] == task) list.tasks[i] = nullptr;
    }
    for (u32 i = 0; i < PassedCount; i++) {
        if (PassedTasks[i] == task)
            PassedTasks[i] = nullptr;
        else
            HitsForget(ColliInfoOf(PassedTasks[i]), task, info, nullptr);
    }
}
} // namespace

ColliNearEntry NearTargets[2][NEAR_TARGETS_MAX + 1];
u16 NearTargetCount[2];
ColliNearEntry NearRings[2][NEAR_RINGS_MAX + 1];
u16 NearRingCount[2];

ColliHitCursorRec ColliHitCursor = {nullptr, COLLI_QUERY_NONE, -1};

ColliInfo* ColliInfoOf(const Task* task) {
    if (!task || !task->data1) return nullptr;
    return task->data1->colli;
}

// ---- Records ----

static void DetachRecord(Task* task, bool taskGoes, ColliInfo* replacement = nullptr);

static s32 AttachCommon(Task* task, ColliShape* shapes, s32 count, s32 kind, bool owned, s32 line) {
    if (!task || !task->data1) return 0;
    if (kind < 0 || kind >= COLLI_KIND_COUNT) {
        GameLogWarn("c_colli: attach with kind %d refused", (int)kind);
        return 0;
    }
    if (count < 1 || count > COLLI_SHAPE_MAX || !shapes) {
        GameLogWarn("c_colli: attach with %d shapes refused", (int)count);
        return 0;
    }
    ColliInfo* info = (ColliInfo*)MemCallocG(1, sizeof(ColliInfo), kColliUnit, line);
    // A record attached again replaces the old one, also as the last other of the objects it met.
    if (task->data1->colli) DetachRecord(task, false, info);
    if (!info) return 0;
    task->data1->colli = info;
    info->owner = task;
    if (owned) {
        ColliShape* block = (ColliShape*)MemAllocG((u32)count * sizeof(ColliShape), kColliUnit, 820);
        if (!block) {
            ColliDetach(task);
            return 0;
        }
        for (s32 i = 0; i < count; i++)
            block[i] = shapes[i];
        info->shapes = block;
        info->flags |= COLLI_OWNS_SHAPES;
        if (kind == 2 || kind == 3 || kind == 7) info->flags |= COLLI_NEAR_LIST;
    } else {
        info->shapes = shapes;
        if (kind == 2 || kind == 7) info->flags |= COLLI_NEAR_LIST;
    }
    info->kind = (u16)kind;
    info->shapeCount = (u16)count;
    ColliReset(task);
    ColliCalcRadius(task);
    return 1;
}

s32 ColliAttach(Task* task, const ColliShape* shapes, s32 count, s32 kind) {
    // The shapes are only read: the copy is what the record owns.
    return AttachCommon(task, const_cast<ColliShape*>(shapes), count, kind, true, 814);
}

s32 ColliAttachShared(s32 kind, Task* task, ColliShape* shapes, s32 count) {
    return AttachCommon(task, shapes, count, kind, false, 880);
}

static void DetachRecord(Task* task, bool taskGoes, ColliInfo* replacement) {
    TaskData1* data = task ? task->data1 : nullptr;
    ColliInfo* info = data ? data->colli : nullptr;
    if (!info) return;
    ColliForget(task, info, taskGoes, replacement);
    if ((info->flags & COLLI_OWNS_SHAPES) && info->shapes) {
        MemFreeG(info->shapes, kColliUnit, 6663);
        info->shapes = nullptr;
    }
    MemFreeG(info, kColliUnit, 6666);
    data->colli = nullptr;
}

void ColliDetach(Task* task) {
    DetachRecord(task, false);
}

void ColliRelease(Task* task) {
    DetachRecord(task, true);
}

void ColliReset(Task* task) {
    ColliInfo* info = ColliInfoOf(task);
    if (!info) return;
    info->hitCount = 0;
    info->flags &= (u16)~COLLI_STEP_FLAGS;
    info->lastOwnShape = -1;
    info->lastOtherShape = -1;
    info->lastOther = nullptr;
    if (info->shapes) {
        for (u32 i = 0; i < info->shapeCount; i++)
            info->shapes[i].state &= (u8)~0x10;
    }
    for (ColliHit& hit : info->hits) {
        hit.ownShape = 255;
        hit.otherShape = 255;
        hit.flags &= (u16)~3;
        hit.other = nullptr;
    }
}

s32 ColliEnlist(Task* task) {
    ColliInfo* info = ColliInfoOf(task);
    if (!info || task->exec == TaskRelease) return 0;
    ColliReset(task);
    if (info->kind >= COLLI_KIND_COUNT) return 0;
    ColliFrameList& list = ColliFrameLists[info->kind];
    // A task whose exec runs twice before one pass (the stage start runs the levels once more
    // before the first play step; frozen frames run the player without a pass) keeps its one
    // entry: a second entry would pair the task with itself and double every hit it takes.
    for (u32 i = 0; i < list.count; i++) {
        if (list.tasks[i] == task) return 1;
    }
    if (list.count >= list.capacity) return 0;
    list.tasks[list.count++] = task;
    return 1;
}

f32 ColliShapeExtent(const ColliShape& s) {
    switch (s.form) {
    case COLLI_FORM_SPHERE:
        return s.a;
    case COLLI_FORM_CYLINDER:
    case COLLI_FORM_SEGMENT:
        return sqrtf(s.a * s.a + s.b * s.b);
    case COLLI_FORM_CAPSULE:
        return s.a + s.b;
    default:
        return sqrtf(s.a * s.a + s.b * s.b + s.c * s.c);
    }
}

void ColliCalcRadius(Task* task) {
    ColliInfo* info = ColliInfoOf(task);
    if (!info) return;
    f32 largest = 0.0f;
    for (u32 i = 0; info->shapes && i < info->shapeCount; i++) {
        const ColliShape& s = info->shapes[i];
        const f32 value = kzVectorLength(&s.centre) + ColliShapeExtent(s);
        if (value > largest) largest = value;
    }
    info->radius = largest < 0.1f ? 25.0f : largest * 1.01f;
}

ColliInfo* ColliSetRadius(Task* task, ColliInfo* info, f32 radius) {
    if (task) info = ColliInfoOf(task);
    if (info) info->radius = radius;
    return info;
}

s32 ColliGetKind(const Task* task) {
    const ColliInfo* info = ColliInfoOf(task);
    return info ? info->kind : -1;
}

s32 ColliHitCount(const Task* task) {
    const ColliInfo* info = ColliInfoOf(task);
    return info ? info->hitCount : 0;
}

s32 ColliWasHit(const Task* task) {
    const ColliInfo* info = ColliInfoOf(task);
    return info && (info->flags & COLLI_HIT) ? 1 : 0;
}

s32 ColliCheckFlag20(const Task* task) {
    const ColliInfo* info = ColliInfoOf(task);
    return info && (info->flags & COLLI_DAMAGED) ? 1 : 0;
}

s32 ColliGetContactDir(const TaskData1* data1, KZS_VECTOR* out) {
    const ColliInfo* info = data1 ? data1->colli : nullptr;
    if (!info || !(info->flags & COLLI_SIDE)) return 0;
    if (out) *out = info->contactDir;
    return 1;
}

static ColliShape* ShapeOf(Task* task, s32 shape, const char* what) {
    ColliInfo* info = ColliInfoOf(task);
    if (!info || !info->shapes) return nullptr;
    if (shape < 0 || shape >= (s32)info->shapeCount) {
        // Its callers run every frame: said once.
        GameLogRefuse("c_colli", "c_colli: %s on shape %d of %d", what, (int)shape, (int)info->shapeCount);
        return nullptr;
    }
    return &info->shapes[shape];
}

void ColliShapeSetMode(Task* task, s32 shape, s32 level) {
    if (ColliShape* s = ShapeOf(task, shape, "attack level")) s->state = (u8)((s->state & ~3) | (level & 3));
}

void ColliShapeSetDefence(Task* task, s32 shape, s32 level) {
    if (ColliShape* s = ShapeOf(task, shape, "guard level"))
        s->state = (u8)((s->state & ~0xC) | ((level & 3) << 2));
}

void ColliShapeEnable(Task* task, s32 shape) {
    if (ColliShape* s = ShapeOf(task, shape, "enable")) s->attr &= ~COLLI_ATTR_DISABLED;
}

void ColliShapeDisable(Task* task, s32 shape) {
    if (ColliShape* s = ShapeOf(task, shape, "disable")) s->attr |= COLLI_ATTR_DISABLED;
}

void ColliShapeSetCenter(Task* task, s32 shape, const KZS_VECTOR* centre) {
    ColliShape* s = ShapeOf(task, shape, "centre");
    if (s && centre) s->centre = *centre;
}

// ---- Lists ----

namespace {
// This step's listed tasks, for the carry-over below (open addressing, cleared slot by slot).
constexpr u32 kSeenSlots = 4096;
Task* Seen[kSeenSlots];
u32 SeenUsed[kSeenSlots];
u32 SeenCount;

u32 SeenSlot(const Task* t) {
    return (u32)(((uintptr_t)t >> 4) * 2654435761u) & (kSeenSlots - 1);
}
bool SeenAdd(Task* t) {
    for (u32 s = SeenSlot(t);; s = (s + 1) & (kSeenSlots - 1)) {
        if (Seen[s] == t) return false;
        if (!Seen[s]) {
            Seen[s] = t;
            SeenUsed[SeenCount++] = s;
            return true;
        }
    }
}
bool SeenHas(const Task* t) {
    for (u32 s = SeenSlot(t); Seen[s]; s = (s + 1) & (kSeenSlots - 1))
        if (Seen[s] == t) return true;
    return false;
}
// A record still holding the hits of a pass it took part in.
bool HoldsHits(const Task* t) {
    const ColliInfo* info = ColliInfoOf(t);
    return info && (info->hits[0].otherShape != 255 || info->lastOther);
}
} // namespace

void ColliListsClear() {
    ColliPrevCount2 = ColliFrameLists[2].count;
    ColliPrevCount3 = ColliFrameLists[3].count;
    constexpr u32 room = sizeof PassedTasks / sizeof PassedTasks[0];
    // The tasks of earlier passes that have not enlisted since keep their hits: they stay among
    // the passed ones, so that a task released later leaves their hits too.
    static Task* earlier[room];
    const u32 earlierCount = PassedCount;
    for (u32 i = 0; i < earlierCount; i++)
        earlier[i] = PassedTasks[i];
    PassedCount = 0;
    for (ColliFrameList& list : ColliFrameLists) {
        for (u32 i = 0; i < list.count && PassedCount < room; i++)
            if (list.tasks[i] && SeenAdd(list.tasks[i])) PassedTasks[PassedCount++] = list.tasks[i];
        list.count = 0;
    }
    for (u32 i = 0; i < earlierCount && PassedCount < room; i++) {
        Task* t = earlier[i];
        if (t && !SeenHas(t) && HoldsHits(t) && SeenAdd(t)) PassedTasks[PassedCount++] = t;
    }
    for (u32 i = 0; i < SeenCount; i++)
        Seen[SeenUsed[i]] = nullptr;
    SeenCount = 0;
}

s32 ColliPrevListCount(s32 which) {
    if (which == 0) return ColliPrevCount2;
    if (which == 1) return ColliPrevCount3;
    return -1;
}

void ColliNearListsClear() {
    for (int p = 0; p < 2; p++) {
        NearTargetCount[p] = 0;
        NearTargets[p][0].data1 = nullptr;
        NearRingCount[p] = 0;
        NearRings[p][0].data1 = nullptr;
    }
}

void ColliSystemReset() {
    ColliHitCursorReset();
    ColliNearListsClear();
    ColliListsClear();
    GravityAxis = 3;
}

// ---- Queries ----

void ColliHitCursorReset() {
    ColliHitCursor.task = nullptr;
    ColliHitCursor.query = COLLI_QUERY_NONE;
    ColliHitCursor.index = -1;
}

namespace {

// The other object's record of an entry, or null when the task, its TaskData1 or record is missing.
const ColliInfo* OtherInfo(const ColliHit& hit) {
    return ColliInfoOf(hit.other);
}

s32 OtherKind(const ColliHit& hit) {
    const ColliInfo* other = OtherInfo(hit);
    return other ? other->kind : -1;
}

// Tag of the other's shape named by the entry, -1 when it cannot be read.
s32 OtherTag(const ColliHit& hit) {
    const ColliInfo* other = OtherInfo(hit);
    if (!other || !other->shapes || hit.otherShape >= other->shapeCount) return -1;
    return other->shapes[hit.otherShape].tag;
}

struct QueryArgs {
    s32 shape;
    s32 tag;
};

bool Matches(ColliQuery query, const ColliHit& hit, const QueryArgs& args) {
    switch (query) {
    case COLLI_QUERY_PLAYER:
        return OtherKind(hit) == 0;
    case COLLI_QUERY_ATTACK:
        return OtherKind(hit) == 1;
    case COLLI_QUERY_ENEMY: {
        const s32 k = OtherKind(hit);
        return k == 2 || k == 3;
    }
    case COLLI_QUERY_OBJECT: {
        const s32 k = OtherKind(hit);
        return k == 4 || k == 5;
    }
    case COLLI_QUERY_SHAPE_PLAYER:
        return (s8)hit.ownShape == args.shape && OtherKind(hit) == 0;
    case COLLI_QUERY_SHAPE_TAG:
        return (s8)hit.ownShape == args.shape && OtherTag(hit) == args.tag;
    case COLLI_QUERY_STAND_ON:
        return (hit.flags & 1) != 0;
    case COLLI_QUERY_STOOD_ON:
        return (hit.flags & 2) != 0;
    case COLLI_QUERY_TAG:
        return OtherTag(hit) == args.tag;
    default:
        return false;
    }
}

// Takes the task and query into the cursor; returns where an iterating scan starts.
s32 CursorStart(Task* task, ColliQuery query) {
    if (ColliHitCursor.task != task) {
        ColliHitCursor.task = task;
        ColliHitCursor.query = COLLI_QUERY_NONE;
    }
    if (ColliHitCursor.query != query) {
        ColliHitCursor.query = query;
        return 0;
    }
    const s32 next = ColliHitCursor.index + 1;
    return next > COLLI_HIT_MAX ? COLLI_HIT_MAX : (next < 0 ? 0 : next);
}

ColliHit* Scan(Task* task, ColliQuery query, const QueryArgs& args, u16 needFlag, bool fromStart) {
    s32 start = CursorStart(task, query);
    if (fromStart) start = 0;
    ColliHitCursor.index = start;
    ColliInfo* info = ColliInfoOf(task);
    if (!info) return nullptr;
    if (needFlag && !(info->flags & needFlag)) return nullptr;
    for (s32 i = start; i < COLLI_HIT_MAX && info->hits[i].otherShape != 255; i++) {
        if (Matches(query, info->hits[i], args)) {
            ColliHitCursor.index = i;
            return &info->hits[i];
        }
    }
    return nullptr;
}

ColliHit* Iterate(Task* task, ColliQuery query, s32 shape = 0, s32 tag = 0) {
    return Scan(task, query, QueryArgs{shape, tag}, 0, false);
}

Task* OtherOf(const ColliHit* hit) {
    return hit ? hit->other : nullptr;
}

} // namespace

ColliHit* ColliHitByPlayer(Task* task) {
    return Iterate(task, COLLI_QUERY_PLAYER);
}
ColliHit* ColliHitByAttack(Task* task) {
    return Iterate(task, COLLI_QUERY_ATTACK);
}
ColliHit* ColliHitByEnemy(Task* task) {
    return Iterate(task, COLLI_QUERY_ENEMY);
}
ColliHit* ColliHitByObject(Task* task) {
    return Iterate(task, COLLI_QUERY_OBJECT);
}
ColliHit* ColliHitOnShapeByPlayer(Task* task, s32 shape) {
    return Iterate(task, COLLI_QUERY_SHAPE_PLAYER, shape);
}
ColliHit* ColliHitOnShapeByTag(Task* task, s32 shape, u8 tag) {
    return Iterate(task, COLLI_QUERY_SHAPE_TAG, shape, tag);
}
ColliHit* ColliHitStandOn(Task* task) {
    return Scan(task, COLLI_QUERY_STAND_ON, QueryArgs{0, 0}, COLLI_ON_TOP, false);
}
ColliHit* ColliHitStoodOn(Task* task) {
    return Scan(task, COLLI_QUERY_STOOD_ON, QueryArgs{0, 0}, COLLI_UNDER, false);
}
ColliHit* ColliHitByTag(Task* task, u8 tag) {
    return Scan(task, COLLI_QUERY_TAG, QueryArgs{0, tag}, COLLI_HIT, true);
}

Task* ColliHitByPlayerTask(Task* task) {
    return OtherOf(ColliHitByPlayer(task));
}
Task* ColliHitByAttackTask(Task* task) {
    return OtherOf(ColliHitByAttack(task));
}
Task* ColliHitByEnemyTask(Task* task) {
    return OtherOf(ColliHitByEnemy(task));
}
Task* ColliHitByObjectTask(Task* task) {
    return OtherOf(ColliHitByObject(task));
}

ColliHit* ColliHitAt(Task* task, s32 i) {
    ColliInfo* info = ColliInfoOf(task);
    if (!info || i < 0 || i >= COLLI_HIT_MAX || !info->hits[i].other) return nullptr;
    return &info->hits[i];
}

static Task* NearestInDir(Task* task, KZS_ANGLE angle, bool byTag) {
    ColliInfo* info = ColliInfoOf(task);
    if (!info) return nullptr;
    const KZS_VECTOR& at = task->data1->pos;
    Task* best = nullptr;
    f32 bestDist = 1000000.0f;
    for (s32 i = 0; i < COLLI_HIT_MAX && info->hits[i].other; i++) {
        const ColliHit& hit = info->hits[i];
        if (byTag ? OtherTag(hit) != 146 : OtherKind(hit) != 9) continue;
        const KZS_VECTOR& pos = hit.other->data1->pos;
        const KZS_ANGLE heading = kzAngleFromRadians(atan2f(pos.x - at.x, pos.z - at.z));
        const s16 diff = (s16)(angle - heading);
        if (diff < -8192 || diff > 8192) continue;
        const f32 dist = kzDistance(&at, &pos);
        if (dist < bestDist) {
            bestDist = dist;
            best = hit.other;
        }
    }
    return best;
}

Task* ColliNearestActorInDir(Task* task, KZS_ANGLE angle) {
    return NearestInDir(task, angle, false);
}
Task* ColliNearestTaggedInDir(Task* task, KZS_ANGLE angle) {
    return NearestInDir(task, angle, true);
}
