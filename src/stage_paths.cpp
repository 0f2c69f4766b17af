// A stage's paths, hunt routes and fall-out zones from the data module (see stage_paths.h).
#include "src/stage_paths.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

#include "src/Kzutil/kzconvert.h"
#include "src/gamelog.h"
#include "src/path.h"
#include "src/player_miss.h"
#include "src/stage_frame.h"

// Both tables have one slot more than their maximum, so that a full table still ends in a null
// entry.
PathData* StagePathList[STAGE_PATHS_MAX + 1] = {};
FallZone StageZoneTable[STAGE_ZONES_MAX + 1] = {};

namespace {
// StagePathList's entries point into this array. The records are copies, but their points stay in
// the data module's memory.
PathData g_pathStore[STAGE_PATHS_MAX] = {};
constexpr f32 kPathPointReach = 1.0e9f; // no stage reaches this far from its origin

// The program's own records that StagePathsTake replaced, put back at the stage's free (the data
// module's points may not outlive the stage).
struct TakenPath {
    // The address serves both as the key that finds a record already kept and as the place it is
    // written back to.
    PathData* where;
    PathData original;
};
TakenPath g_taken[STAGE_PATHS_MAX] = {};
s32 g_takenCount = 0;

// Keeps the program's record before its first replacement; false when no room is left.
bool Remember(PathData* where) {
    // A record taken twice keeps its first copy: by the second time, the place already holds the
    // data module's values, and saving those would lose the program's own.
    for (s32 i = 0; i < g_takenCount; i++)
        if (g_taken[i].where == where) return true;
    if (g_takenCount >= STAGE_PATHS_MAX) return false;
    g_taken[g_takenCount++] = {where, *where};
    return true;
}

} // namespace

bool StagePathRecordUsable(const PathData* list, s32 index, s32 form, const char* name) {
    // Index 3 needs four records inside the image, hence index + 1; a result of 3 or less refuses
    // it before the record is read.
    if (!list || index < 0) return false;
    // The record itself, then its points, inside the list's image (the data module's segment).
    if (ConvertCountWithin(list, (u32)index + 1, sizeof(PathData), "stage paths: path records") <= (u32)index)
        return false;
    const PathData& p = list[index];
    if (!p.points) return false; // the list's end
    const s32 own = (u16)p.form & PATH_FORM_MASK;
    // Two points make one segment, the least a path can have. The form is limited to 0 to 2 here
    // because it indexes the size and offset tables below.
    if (p.count < 2 || own > 2 || !std::isfinite(p.length) || p.length < 0.0f) {
        GameLogWarn("stage paths: %s record %d is not a path (form %d, %d points); the list ends there", name,
                    (int)index, (int)own, (int)p.count);
        return false;
    }
    if (form != STAGE_PATH_ANY_FORM && own != form) {
        GameLogWarn("stage paths: %s record %d has point form %d, not %d; the list ends there", name,
                    (int)index, (int)own, (int)form);
        return false;
    }
    static const u32 kPointSize[3] = {sizeof(PathPoint0), sizeof(PathPoint1), sizeof(PathPoint2)};
    // The points are read only when all of them fit; a partly contained array refuses the whole
    // path.
    if (ConvertCountWithin(p.points, (u32)p.count, kPointSize[own], "stage paths: path points", &p) != (u32)p.count)
        return false;
    // Every point at a place: a coordinate that is not finite, or beyond any stage, would turn the
    // riders' distances and angles into infinities and undefined conversions.
    static const u32 kPosAt[3] = {offsetof(PathPoint0, pos), offsetof(PathPoint1, pos), offsetof(PathPoint2, pos)};
    const u8* points = static_cast<const u8*>(p.points);
    for (s32 i = 0; i < p.count; i++) {
        // Point size and position offset both depend on the form, so the walk goes by bytes: point
        // i starts at i times the form's size, and its position lies at that form's offset.
        const KZS_VECTOR& at = *reinterpret_cast<const KZS_VECTOR*>(points + (u32)i * kPointSize[own] + kPosAt[own]);
        for (const f32 c : {at.x, at.y, at.z}) {
            if (std::fabs(c) < kPathPointReach) continue; // false for a NaN too
            GameLogWarn("stage paths: %s record %d: point %d lies at no place of a stage; the list ends there", name,
                        (int)index, (int)i);
            return false;
        }
    }
    return true;
}

s32 StagePathListLoad(const char* name, s32 count, s32 form, TaskRoutine control, const TaskRoutine* controls,
                      PathData* store, PathData** list) {
    if (!list) return 0;
    // The list is emptied before the other checks, so a caller that gets 0 for a bad argument or a
    // missing export still has a valid, empty list.
    list[0] = nullptr;
    if (!name || !store || count <= 0) return 0;
    const PathData* data = static_cast<const PathData*>(StageExportNamed(name));
    if (!data) return 0;
    s32 n = 0;
    // Copying stops at the first unusable record instead of skipping it, which keeps index n the
    // same in the data, the store and the controls table.
    while (n < count && StagePathRecordUsable(data, n, form, name)) {
        store[n] = data[n];
        // The struct copy brought the data's control field along; it is replaced at once, since
        // the routine must come from the program.
        store[n].control = controls ? controls[n] : control;
        list[n] = &store[n];
        n++;
    }
    // n can equal count here, which is why the list needs count + 1 slots.
    list[n] = nullptr;
    if (n < count) GameLogWarn("stage paths: %s holds %d of the %d paths", name, (int)n, (int)count);
    return n;
}

s32 StageWorldDataLoad(const StageWorldData& w) {
    // Clearing first matters most for the zones: no end marker is written after the last one, so
    // the null model that ends the table comes from this call.
    StageWorldDataFree();
    char name[48];
    s32 paths = 0;
    if (w.pathCount > 0) {
        s32 count = w.pathCount;
        if (count > STAGE_PATHS_MAX) {
            GameLogWarn("stage paths: stage %d asks for %d paths, %d are taken", (int)w.stage, (int)count,
                        (int)STAGE_PATHS_MAX);
            count = STAGE_PATHS_MAX;
        }
        std::snprintf(name, sizeof(name), "pathlist_stg%02d", (int)w.stage);
        paths = StagePathListLoad(name, count, w.pathForm, w.pathControl, w.pathControls, g_pathStore,
                                  StagePathList);
    }
    s32 zones = 0;
    if (w.zoneCount > STAGE_ZONES_MAX)
        GameLogWarn("stage paths: stage %d asks for %d fall-out zones, %d are taken", (int)w.stage,
                    (int)w.zoneCount, (int)STAGE_ZONES_MAX);
    // k numbers the export names and zones the filled rows. If zone 1 of three is missing, row 1
    // gets zone 2's model with zoneFlagList[2], leaving no gap that would end the table early.
    for (s32 k = 0; k < w.zoneCount && zones < STAGE_ZONES_MAX; k++) {
        std::snprintf(name, sizeof(name), "object_stg%02d_fallzone%d", (int)w.stage, (int)k);
        KZS_OBJECT* model = static_cast<KZS_OBJECT*>(StageExportNamed(name));
        if (!model) continue;
        StageZoneTable[zones].flags = w.zoneFlagList ? w.zoneFlagList[k] : w.zoneFlags;
        StageZoneTable[zones].model = model;
        zones++;
    }
    return paths;
}

// Only the list and the zone table are emptied; records replaced by StagePathsTake stay replaced
// until StagePathsRestore.
void StageWorldDataFree() {
    for (PathData*& p : StagePathList)
        p = nullptr;
    for (FallZone& z : StageZoneTable)
        z = {0, nullptr};
}

s32 StagePathsTake(const char* name, PathData* paths, s32 count, s32 form) {
    if (!name || !paths || count <= 0) return 0;
    const PathData* data = static_cast<const PathData*>(StageExportNamed(name));
    if (!data) return 0;
    s32 n = 0;
    while (n < count && StagePathRecordUsable(data, n, form, name)) {
        // A count of 0 in the program's record accepts any number of points; otherwise the two
        // must match exactly, so 12 against 10 ends the take.
        if (paths[n].count > 0 && data[n].count != paths[n].count) {
            GameLogWarn("stage paths: %s path %d has %d points, not %d; the paths end there", name, (int)n,
                        (int)data[n].count, (int)paths[n].count);
            break;
        }
        // The original must be kept before the overwrite below; without a kept copy
        // StagePathsRestore could not undo it, so the path is left untouched.
        if (!Remember(&paths[n])) {
            GameLogWarn("stage paths: %s path %d: no room to keep the program's own; the paths end there",
                        name, (int)n);
            break;
        }
        // The program's routine is held across the struct copy, which would otherwise overwrite it
        // with the data's field.
        const TaskRoutine control = paths[n].control;
        paths[n] = data[n];
        paths[n].control = control;
        n++;
    }
    if (n < count) GameLogWarn("stage paths: %s holds %d of the %d paths", name, (int)n, (int)count);
    return n;
}

void StagePathsRestore() {
    // Counting down to 0 empties the table as it restores, so a second call does nothing and the
    // next stage has all its slots. Each address is kept once, so the order does not affect the
    // result.
    while (g_takenCount > 0) {
        const TakenPath& t = g_taken[--g_takenCount];
        *t.where = t.original;
    }
}

s32 StageHuntRoutesLoad(s32 stage, PathData* routes, s32 count, s32 form) {
    char name[48];
    // The stage number is padded to two digits: stage 5 reads "pathlist_stg05_hunt".
    std::snprintf(name, sizeof(name), "pathlist_stg%02d_hunt", (int)stage);
    return StagePathsTake(name, routes, count, form);
}
