// SET object placement: SET file loading and conversion, the "SetObject" manager task and its
// spawn passes, distance culling of placed objects, the status resets and the ring total.
#include "src/set.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/resource_file.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/file_ctl.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/score.h"
#include "src/menu/frontend.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/stage_session.h"
#include "src/task.h"

// Turns a stage's placement records into running tasks. SetFileLoad joins two files into one
// block, SetObjectCreate converts it and gives each record a status in this table, and the manager
// task then walks the table on each run and spawns what is in range. The status flags are the
// state shared by all: spawning needs MAYSPAWN without ALIVE, retiring and resetting edit those
// bits, and culling uses the distance stored at the spawn. Statuses point into the block, so the
// block must stay in memory as long as they are in use.
SetStatus SetStatusTbl[SET_STATUS_MAX];
s16 SetStatusCount;
SetObjList* SetObjListHead;
void* SetBlock;
SetFileHeader* SetHeader;
SetFileEntry* SetFirstEntry;
u8 SetFirstPassDone;
Task* SetObjectTask;
s32 RingTotal;

namespace {

const char kSetFile[] = "set.c";
// Distances are compared as squares to save the root. The cull distance lies beyond the spawn
// distance, so an object on the border is not removed and placed again in turn.
const f32 kDefaultSpawnDist = 160000.0f; // 400 squared
const f32 kDefaultCullDist = 168100.0f;  // 410 squared
const s32 kNameMax = 64;

f32 DistSq(const f32* a, const KZS_VECTOR& b) {
    f32 dx = a[0] - b.x, dy = a[1] - b.y, dz = a[2] - b.z;
    return dx * dx + dy * dy + dz * dz;
}

const KZS_VECTOR* PlayerPos(s32 n) {
    return PlayerData1Tbl[n] ? &PlayerData1Tbl[n]->pos : nullptr;
}

// The position of the camera of the first screen, null while there is none.
const KZS_VECTOR* CameraPos() {
    return CameraViewPtr[0] ? &CameraViewPtr[0]->pos : nullptr;
}

bool ResourceExists(const char* name) {
    s32 size = 0;
    // An empty file counts as present; only a failed size query means there is none.
    return ResourceFileSizeGet(name, &size) == 0 && size >= 0;
}

// "%s<suffix>" of the variant when it exists, else of the plain name.
void PickName(char* out, const char* base, const char* variant, const char* plain) {
    if (variant) {
        std::snprintf(out, kNameMax, "%s%s", base, variant);
        if (ResourceExists(out)) return;
    }
    std::snprintf(out, kNameMax, "%s%s", base, plain);
}

// Puts the number together byte by byte, so it gives the same value on a host of either byte
// order.
u32 ReadBigU32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

// Entries a file of size bytes really holds, by its header count.
u32 FileEntries(const char* name, u32 count, s32 size) {
    // A file of 100 bytes has 68 past its header and so room for two records. Sizes up to 32 give
    // none, which also keeps a negative size out of the unsigned sum.
    u32 room = size > 32 ? (u32)(size - 32) / 32 : 0;
    if (count > room) {
        GameLogRefuse(name, "set: %s counts %u entries but holds %u; the rest is ignored", name, count, room);
        return room;
    }
    return count;
}

void Swap16Once(u16* p) {
    // The test keeps a value from being swapped twice, which would turn it back to the file's byte
    // order.
    if (!ByteSwapSeen(p)) *p = kzSwap16(*p);
}

void Swap32Once(void* p) {
    if (ByteSwapSeen(p)) return;
    u32 v;
    // Copied through an integer because the callers pass floats; the bits are swapped without
    // being read as a number.
    std::memcpy(&v, p, 4);
    v = kzSwap32(v);
    std::memcpy(p, &v, 4);
}

void StatusesClear() {
    std::memset(SetStatusTbl, 0, sizeof SetStatusTbl);
    SetStatusCount = 0;
}

// Only forgets the pointers; neither the block nor the object list is freed here.
void StateReset() {
    SetObjListHead = nullptr;
    SetBlock = nullptr;
    SetHeader = nullptr;
    SetFirstEntry = nullptr;
    SetFirstPassDone = 0;
}

// Keeps the block, converts its entries and appends one status per entry.
void SetFileSwap(void* block) {
    SetBlock = block;
    if (!block) return;
    SetHeader = static_cast<SetFileHeader*>(block);
    SetFirstEntry = reinterpret_cast<SetFileEntry*>(static_cast<u8*>(block) + 32);
    // Used without a swap because SetFileLoadPair has already stored the joined count in the
    // host's order.
    u32 count = SetHeader->count;
    for (u32 i = 0; i < count; ++i) {
        SetFileEntry* e = &SetFirstEntry[i];
        Swap16Once(&e->id);
        for (s16& r : e->rot)
            Swap16Once(reinterpret_cast<u16*>(&r));
        for (f32& f : e->pos)
            Swap32Once(&f);
        for (f32& f : e->param)
            Swap32Once(&f);
    }
    // The count is cut to the table size before it becomes signed, so a huge count cannot turn
    // negative in the sum. Records that do not fit are still converted but get no status.
    s32 total = SetStatusCount + (s32)(count > (u32)SET_STATUS_MAX ? (u32)SET_STATUS_MAX : count);
    if (total > SET_STATUS_MAX) total = SET_STATUS_MAX;
    if ((u32)(total - SetStatusCount) < count)
        GameLogWarn("set: %u records, only %d placed", count, total - SetStatusCount);
    for (s32 i = SetStatusCount, n = 0; i < total; ++i, ++n) {
        SetStatus* s = &SetStatusTbl[i];
        s->entry = &SetFirstEntry[n];
        s->spawnCount = 0;
        s->userByte = 0;
        s->flags = (u16)((s->flags & ~(SET_STATUS_STAGE | SET_STATUS_PARSED)) | SET_STATUS_MAYSPAWN);
    }
    SetStatusCount = (s16)total;
    SetRingTotal();
}

// The object-list entry of a record, null (logged once per record) when outside the list.
SetObjListEntry* ListEntry(const SetFileEntry* e) {
    // The top bit of the id is not part of the type number and is masked off before the lookup.
    u32 id = e->id & 0x7fffu;
    if (!SetObjListHead || !SetObjListHead->entries || id >= SetObjListHead->count) return nullptr;
    return &SetObjListHead->entries[id];
}

// The first position must exist, the second may be null. A distance equal to the limit is inside,
// and a negative limit matches nothing, since a square is at least 0.
bool InRange(const f32* pos, f32 d, const KZS_VECTOR* a, const KZS_VECTOR* b) {
    if (DistSq(pos, *a) <= d) return true;
    return b && DistSq(pos, *b) <= d;
}

// Goes through the statuses that may spawn and are not alive, and creates a task for each one in
// range. A record that can never be placed loses MAYSPAWN, so it is reported once and then skipped
// until a reset sets the bit again.
void SpawnPass(const KZS_VECTOR* a, const KZS_VECTOR* b) {
    for (s32 i = 0; i < SetStatusCount; ++i) {
        SetStatus* s = &SetStatusTbl[i];
        if (!(s->flags & SET_STATUS_MAYSPAWN) || (s->flags & SET_STATUS_ALIVE)) continue;
        SetFileEntry* e = s->entry;
        SetObjListEntry* le = ListEntry(e);
        if (!le) {
            GameLogWarn("set: record %d names object type %u outside the list; not placed", i,
                        e->id & 0x7fffu);
            s->flags &= (u16)~SET_STATUS_MAYSPAWN;
            continue;
        }
        // Objects of the always-there and first-pass kinds are placed wherever their record says:
        // a record at no place (a damaged position) is not placed at all.
        if (!std::isfinite(e->pos[0]) || !std::isfinite(e->pos[1]) || !std::isfinite(e->pos[2])) {
            GameLogWarn("set: record %d (object type %u) lies at no place; not placed", i, e->id & 0x7fffu);
            s->flags &= (u16)~SET_STATUS_MAYSPAWN;
            continue;
        }
        f32 d = kDefaultSpawnDist;
        bool anywhere = false;
        // The distance kind is tested first and wins when a list entry has both bits.
        if (le->clipFlags & SET_CLIP_DISTANCE) {
            d = le->clip;
        } else if (le->clipFlags & SET_CLIP_ALWAYS) {
            // The 100 added when the clip distance is stored turns this into 0, and
            // SetObjectCullFar takes 0 as no culling by distance.
            d = -100.0f;
            anywhere = true;
        }
        // Such objects ignore the distance on the first pass only. Once culled they come back by
        // the ordinary range test, with d unchanged.
        if ((le->clipFlags & SET_CLIP_FIRST) && !SetFirstPassDone) anywhere = true;
        if (!anywhere && !InRange(e->pos, d, a, b)) continue;

        Task* t = TaskSpawn(le->subRecords, le->level, le->create, le->name);
        if (!t) continue; // tried again next frame
        s->spawnCount++;
        s->flags |= SET_STATUS_ALIVE;
        t->setStatus = s;
        // A task without this data gets no place, turn or size. The three parameters are handed
        // over as the scale, whatever the object uses them for.
        if (TaskData1* d1 = t->data1) {
            d1->pos = {e->pos[0], e->pos[1], e->pos[2]};
            for (s32 k = 0; k < 3; ++k)
                d1->ang[k] = e->rot[k];
            d1->scale = {e->param[0], e->param[1], e->param[2]};
        }
        s->task = t;
        // The addition is made to the squared distance: a default spawn at 160000 is culled beyond
        // 160100, just past the 400 units at which it appeared.
        s->clip = d + 100.0f;
    }
}

// A ring count read from a record's parameter: clamped to 1..8 before it is made an integer, so
// that a damaged value (not a number, or beyond any integer) counts as the nearest end.
s32 RingCountOf(const SetFileEntry* e) {
    const f32 n = e->param[2];
    // Only a value that is not a number differs from itself. It must be caught here, because both
    // comparisons below would be false and it would reach the cast.
    if (n != n) {
        GameLogWarn("set: a ring row's count is not a number; counted as 1");
        return 1;
    }
    return n < 1.0f ? 1 : n > 8.0f ? 8 : (s32)n;
}

s32 RingsOf(const SetFileEntry* e, const SetObjListEntry* le) {
    // A field in the list entry's flags says how the record counts: one ring, a row whose length
    // is in the third parameter, or a fixed amount chosen by the first.
    switch ((le->clipFlags & SET_CLIP_RING_MASK) >> SET_CLIP_RING_SHIFT) {
    case 1:
        return 1;
    case 2:
        return RingCountOf(e);
    case 3:
        // Out of range or not a number: no kind below, no rings.
        switch (kzFloatToInt(e->param[0])) {
        case 1:
            return 5;
        case 3:
            return 10;
        case 4:
            return 20;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

} // namespace

// Builds the names of the two halves and loads them as one block. Without a base name, stage 13 in
// plain one-player play asks for set0013_s.bin and set0013_u.bin.
void* SetFileLoad(const char* baseName, s32 minCount) {
    char base[kNameMax];
    if (baseName) {
        std::snprintf(base, sizeof base, "%s", baseName);
    } else {
        std::snprintf(base, sizeof base, "set%04d", StageNumber);
    }
    // Two-player mode comes first, so mission 4 has no say in the file names there.
    const char* variant = TwoPlayerMode ? "_2p" : Mission == 4 ? "_hd" : nullptr;
    char first[kNameMax], second[kNameMax], vs[16], vu[16];
    if (variant) {
        std::snprintf(vs, sizeof vs, "%s_s.bin", variant);
        std::snprintf(vu, sizeof vu, "%s_u.bin", variant);
    }
    // Each half is looked up separately, so a stage may pair a variant of one with the plain file
    // of the other.
    PickName(first, base, variant ? vs : nullptr, "_s.bin");
    PickName(second, base, variant ? vu : nullptr, "_u.bin");
    return SetFileLoadPair(minCount, first, second);
}

// Returns a new block with one header and the records of both files in a row, or null. Both names
// must have a size, but a second file that is empty or fails to read only costs its own records.
void* SetFileLoadPair(s32 minCount, const char* firstName, const char* secondName) {
    s32 size1 = 0, size2 = 0;
    if (!firstName || !secondName) return nullptr;
    if (ResourceFileSizeGet(firstName, &size1) != 0 || ResourceFileSizeGet(secondName, &size2) != 0)
        return nullptr;
    if (size1 < 32) {
        GameLogRefuse(firstName, "set: %s is shorter than its header", firstName);
        return nullptr;
    }
    if (minCount < 0) minCount = 0;
    // The block has room for at least minCount records of 32 bytes, and for both files whole if
    // that is more. It is zeroed, so unused room reads as empty records.
    u32 bytes = (u32)minCount * 32u;
    if ((u32)size1 + (u32)(size2 > 0 ? size2 : 0) > bytes) bytes = (u32)size1 + (u32)(size2 > 0 ? size2 : 0);
    u8* block = static_cast<u8*>(MemAllocG(bytes, kSetFile, 1693));
    if (!block) return nullptr;
    std::memset(block, 0, bytes);

    s32 got = 0;
    // Both files pass through the same work buffer, so the first has to be copied out before the
    // second is read.
    if (FileLoadWhole(firstName, &got, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) != 0 || got < 32) {
        GameLogRefuse(firstName, "set: %s cannot be read or is shorter than its header", firstName);
        MemFreeG(block, kSetFile, 1693);
        return nullptr;
    }
    // The sizes were asked before the read; a file that has grown since keeps to the block.
    if ((u32)got > bytes) got = (s32)bytes;
    u32 count1 = FileEntries(firstName, ReadBigU32(FileWorkBuffer), got);
    // Rounds down to whole 32-byte units, dropping a partial record at the end: 100 bytes become
    // 96.
    u32 copy1 = (u32)got & ~31u;
    std::memcpy(block, FileWorkBuffer, copy1);
    u32 count = count1;

    if (size2 > 0 && size2 <= 32)
        GameLogRefuse(secondName, "set: %s is %d bytes, no record past its header; only %s is placed",
                      secondName, size2, firstName);
    if (size2 > 32) {
        got = 0;
        if (FileLoadWhole(secondName, &got, FileWorkBuffer, FILE_WORK_BUFFER_SIZE) == 0 && got > 32) {
            u32 count2 = FileEntries(secondName, ReadBigU32(FileWorkBuffer), got);
            u32 copy2 = ((u32)got - 32) & ~31u;
            // The first file's entries end at its header count; the second's follow directly.
            u32 at = 32 + count1 * 32;
            if (at + copy2 > bytes) copy2 = bytes - at;
            std::memcpy(block + at, FileWorkBuffer + 32, copy2);
            // Takes the smaller of what the header says and what was copied, so the total never
            // covers records that are not in the block.
            count += count2 < copy2 / 32 ? count2 : copy2 / 32;
        } else {
            GameLogRefuse(secondName, "set: %s cannot be read; only %s is placed", secondName, firstName);
        }
    }
    reinterpret_cast<SetFileHeader*>(block)->count = count;
    return block;
}

// Starts the manager on a block in the form SetFileLoadPair builds. On failure it returns 0 with
// the tables empty and the block untouched, so the block is still the caller's.
s32 SetObjectCreate(SetObjList* objList, void* block) {
    StateReset();
    StatusesClear();
    SetObjectTask = nullptr;
    Task* task = TaskNewLinked(0, SetObjectExec, "SetObject");
    if (!task) return 0;
    task->data1 = TaskData1New();
    if (!task->data1) {
        TaskRelease(task);
        return 0;
    }
    SetObjectTask = task;
    // Must be set before SetFileSwap, which ends by counting rings through this list; without the
    // list each record would count as none.
    SetObjListHead = objList;
    task->dest = SetObjectDestroy;
    SetFileSwap(block);
    task->data1->action = 1;
    return 1;
}

void SetObjectDestroy(Task* task) {
    StateReset();
    StatusesClear();
    // Compared first, so that the end of an older task does not clear the pointer to a newer one.
    if (task == SetObjectTask) SetObjectTask = nullptr;
}

void SetObjectFree() {
    if (SetObjectTask) TaskRelease(SetObjectTask);
    SetObjectTask = nullptr;
}

void SetObjectExec(Task* task) {
    if (!task->data1 || task->data1->action != 1) return;
    const KZS_VECTOR* a = PlayerPos(0);
    // The camera stands in for player 1 while there is none, so objects can also appear where no
    // player exists.
    if (!a) a = CameraPos();
    if (a) SpawnPass(a, PlayerData1Tbl[1] ? PlayerPos(1) : nullptr);
    SetFirstPassDone = 1;
}

// Returns 1 when the object is given up, so its caller can stop working on it. The distance is
// squared, like the ones in this file, and 0 or the NOCULL flag keeps the object. A task without
// position data has nothing to measure and is given up.
s32 SetObjectCullFar(Task* task, f32 dist) {
    if (!task) return 0;
    if (task->setStatus && (task->setStatus->flags & SET_STATUS_NOCULL)) return 0;
    if (dist == 0.0f) return 0;
    if (task->data1) {
        const f32* p = &task->data1->pos.x;
        const KZS_VECTOR* cam = CameraPos();
        // While DemoKind is set, being near the camera does not keep an object; only the players
        // count.
        if (cam && !DemoKind && DistSq(p, *cam) <= dist) return 0;
        for (s32 n = 0; n < 2; ++n) {
            const KZS_VECTOR* pl = PlayerPos(n);
            if (pl && DistSq(p, *pl) <= dist) return 0;
        }
    }
    // The release is left to the task's next run, so the task is still valid when this returns.
    task->exec = TaskRelease;
    return 1;
}

s32 SetObjectCullFarSet(Task* task) {
    if (!task) return 0;
    // A placed object uses the distance stored at its spawn; one created by other means has no
    // status and gets the default of 410 units.
    return SetObjectCullFar(task, task->setStatus ? task->setStatus->clip : kDefaultCullDist);
}

void SetObjectRetireNoRespawn(Task* task) {
    if (!task) return;
    if (task->setStatus)
        task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
    else
        GameLogWarn("set: %s retired for good without a SET status", task->name ? task->name : "task");
    task->exec = TaskRelease;
}

u8 SetObjectUserByte(Task* task) {
    return task && task->setStatus ? task->setStatus->userByte : 0;
}

// Makes the records ready to spawn again, except those marked KEEP, which retain both flags and
// user byte. Clearing SetFirstPassDone lets the first-pass kind appear at any distance once more.
void SetStatusStageReset() {
    for (s32 i = 0; i < SetStatusCount; ++i) {
        SetStatus* s = &SetStatusTbl[i];
        if (s->flags & SET_STATUS_KEEP) continue;
        s->flags = (u16)((s->flags & ~SET_STATUS_STAGE) | SET_STATUS_MAYSPAWN);
        s->userByte = 0;
    }
    SetFirstPassDone = 0;
}

void SetStatusRestartKeep() {
    for (s32 i = 0; i < SetStatusCount; ++i) {
        SetStatus* s = &SetStatusTbl[i];
        // Assigns the whole word instead of masking, so flags other than those written here are
        // lost, KEEP records included.
        s->flags = (s->flags & SET_STATUS_CHECK) ? 0x8020 : 0x8000;
        s->userByte = 0;
    }
    SetFirstPassDone = 0;
}

void SetStatusRestartAll() {
    for (s32 i = 0; i < SetStatusCount; ++i) {
        SetStatusTbl[i].flags = 0x8000;
        SetStatusTbl[i].userByte = 0;
    }
    SetFirstPassDone = 0;
}

void SetRingTotal() {
    // Counts from the base each time instead of adding to the old total, so repeated calls give
    // the same result. Records outside the object list add nothing.
    s32 total = RingTotalBase;
    for (s32 i = 0; i < SetStatusCount; ++i) {
        const SetFileEntry* e = SetStatusTbl[i].entry;
        const SetObjListEntry* le = e ? ListEntry(e) : nullptr;
        if (le) total += RingsOf(e, le);
    }
    RingTotal = total;
    if (HudRecord) HudRecord->ringTotal = (s16)total;
}

void RingTotalAdd(s32 n) {
    RingTotal += n;
    // The HUD record has its own 16-bit copy, which must be written whenever the total changes.
    if (HudRecord) HudRecord->ringTotal = (s16)RingTotal;
}

// Treats the whole 32-byte record as eight 32-bit words, unlike SetFileSwap, which converts the id
// and the angles as 16-bit values.
s32 SetRecordWordsSwap(void* record) {
    if (!record) return 0;
    u8* p = static_cast<u8*>(record);
    for (s32 i = 0; i < 8; ++i)
        Swap32Once(p + i * 4);
    return 1;
}

void SetStatusMarkDead(SetStatus* status) {
    // MAYSPAWN is left as it is, so a record that still has it is placed again when a player comes
    // into range.
    if (status) status->flags &= static_cast<u16>(~SET_STATUS_ALIVE);
}

Task* SetStatusTask(s32 index) {
    if (index < 0 || index >= SET_STATUS_MAX) {
        GameLogWarn("set: status %d asked for outside the table", index);
        return nullptr;
    }
    // An index inside the table but past the records in use is an ordinary miss and is not logged.
    if (index >= SetStatusCount) return nullptr;
    const SetStatus& s = SetStatusTbl[index];
    // The task pointer is not cleared when a status is marked dead, so ALIVE decides whether it
    // may be handed out.
    return (s.flags & SET_STATUS_ALIVE) ? s.task : nullptr;
}
