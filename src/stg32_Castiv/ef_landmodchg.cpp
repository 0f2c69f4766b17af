// The flip-book land task (see ef_landmodchg.h).
#include "src/stg32_Castiv/ef_landmodchg.h"

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/stg37_WendrelVireen/nodelist_draw.h"
#include "src/task.h"

using stg32::LandModChgGroup;
using stg32::LandModChgWork;

namespace {
s32 GroupOf(const LandEntry& e) {
    return (s32)((e.groupMask >> 8) & 0xFF);
}
s32 FrameOf(const LandEntry& e) {
    return (s32)(e.groupMask & 0xFF);
}

// The model of the entry with group g and frame k, or null when none (or it has no model).
KZS_CHUNK_MODEL* FrameModel(const LandTable* table, s32 g, s32 k) {
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const LandEntry& e = table->entries[i];
        if (GroupOf(e) == g && FrameOf(e) == k && e.object && LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL)) &&
            e.object->model)
            return static_cast<KZS_CHUNK_MODEL*>(e.object->model);
    }
    return nullptr;
}

// A frame-0 entry of group g whose object may be read: the display places the group's models at
// its node, so one naming a place outside the data is left out.
bool PlacesGroup(const LandEntry& e, s32 g) {
    return GroupOf(e) == g && FrameOf(e) == 0 && e.object && LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL));
}
} // namespace

LandModChgWork* LandModChgWorkOf(const Task* task) {
    return task ? reinterpret_cast<LandModChgWork*>(task->work64) : nullptr;
}

void LandModChgGroupRange(const LandTable* table, s32* lowest, s32* highest) {
    s32 lo = -1, hi = -1;
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const s32 g = GroupOf(table->entries[i]);
        if (lo < 0 || g < lo) lo = g;
        if (hi < 0 || g > hi) hi = g;
    }
    if (lowest) *lowest = lo;
    if (highest) *highest = hi;
}

KZS_CHUNK_MODEL* LandModChgFrame(const LandModChgGroup* group, s32 frame) {
    if (!group || group->frameCount <= 0 || !group->frames) return nullptr;
    // The clock is counted as unsigned: one past the top of the integers goes on in the cycle.
    return group->frames[(u32)frame % (u32)group->frameCount];
}

Task* LandModChgCreate(const LandTable* table) {
    if (!table) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 1, NullRoutine, "LandModChg");
    if (!t) return nullptr;
    auto* w = static_cast<LandModChgWork*>(MEM_CALLOC(1, sizeof(LandModChgWork)));
    if (!t->data1 || !w) {
        if (w) MEM_FREE(w);
        TaskRelease(t);
        return nullptr;
    }
    t->work64 = reinterpret_cast<TaskWork64*>(w);
    t->disp = LandModChgDisplay;
    t->dest = LandModChgDestroy;
    w->texList = LandTexList(table);
    s32 lo = -1, hi = -1;
    LandModChgGroupRange(table, &lo, &hi);
    if (lo < 0 || !table->entries) return t;
    const s32 n = hi - lo + 1;
    w->groups = static_cast<LandModChgGroup*>(MEM_CALLOC((u32)n, sizeof(LandModChgGroup)));
    if (!w->groups) return t;
    t->data1->timer = (s16)n;
    for (s32 g = 0; g < n; g++) {
        LandModChgGroup& grp = w->groups[g];
        s32 frames = 0;
        while (frames < 256 && FrameModel(table, lo + g, frames))
            frames++;
        if (frames > 0) {
            grp.frames = static_cast<KZS_CHUNK_MODEL**>(MEM_CALLOC((u32)frames, sizeof(KZS_CHUNK_MODEL*)));
            if (grp.frames) {
                for (s32 k = 0; k < frames; k++)
                    grp.frames[k] = FrameModel(table, lo + g, k);
                grp.frameCount = frames;
            }
        }
        s32 entries = 0;
        const s32 count = LandEntryCount(table);
        for (s32 i = 0; i < count; i++)
            if (PlacesGroup(table->entries[i], lo + g)) entries++;
        if (entries == 0) continue;
        grp.entries = static_cast<LandEntry*>(MEM_CALLOC((u32)entries, sizeof(LandEntry)));
        if (!grp.entries) continue;
        for (s32 i = 0; i < count; i++)
            if (PlacesGroup(table->entries[i], lo + g)) grp.entries[grp.entryCount++] = table->entries[i];
    }
    return t;
}

// A group without frame models (a gap in the group numbers) is skipped; a table without its
// texture list, or whose list holds no texture (its archive did not load), draws nothing.
void LandModChgDisplay(Task* task) {
    const LandModChgWork* w = LandModChgWorkOf(task);
    if (!w || !w->groups || !DataTextureListSetIfLoaded(w->texList, "LandModChg")) return;
    const s32 n = (u16)task->data1->timer;
    for (s32 g = 0; g < n; g++) {
        const LandModChgGroup& grp = w->groups[g];
        KZS_CHUNK_MODEL* model = LandModChgFrame(&grp, GameFrameCount);
        if (!model) continue;
        for (s32 i = 0; i < grp.entryCount; i++) {
            const KZS_OBJECT* node = grp.entries[i].object;
            if (!node || !kzPushMatrix()) continue;
            NodeTransform(node);
            kzDrawModel(model);
            kzPopMatrix();
        }
    }
}

void LandModChgDestroy(Task* task) {
    LandModChgWork* w = LandModChgWorkOf(task);
    if (!w) return;
    if (w->groups) {
        const s32 n = (u16)task->data1->timer;
        for (s32 g = 0; g < n; g++) {
            if (w->groups[g].frames) MEM_FREE(w->groups[g].frames);
            if (w->groups[g].entries) MEM_FREE(w->groups[g].entries);
        }
        MEM_FREE(w->groups);
    }
    w->texList = nullptr;
    MEM_FREE(w);
    task->work64 = nullptr;
}
