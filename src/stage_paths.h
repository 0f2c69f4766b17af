// A stage's paths and fall-out zones from the data module. The program keeps what each row is
// (how many paths, their point form and control routine, each zone's flags); the data module
// holds only the points and the zone models:
//   "pathlist_stgNN"        an array of PathData records (src/path.h), ended by a record without
//                           points; each record's points are PathPoint0/1/2 by its form, and its
//                           control field is ignored (the program's row names the routine)
//   "pathlist_stgNN_hunt"   the same form for a stage's hunt routes (no control routines)
//   "object_stgNN_fallzoneK" the model of fall-out zone K (0-based), a land node whose
//                           collision polygons the fall-out watcher casts its rays at
// At stage init StageWorldDataLoad fills one path list and one zone table of its own from these;
// a missing name gets one log line and leaves a shorter (possibly empty) list, and a path record
// of another form or without points ends the list there. StageWorldDataFree empties both again.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct PathData;
struct FallZone;

enum : s32 {
    STAGE_PATHS_MAX = 64, // paths of one stage's list
    STAGE_ZONES_MAX = 32, // fall-out zones of one stage
    STAGE_PATH_ANY_FORM = -1,
};

// What a stage reads from the data module. Counts of 0 skip their part.
struct StageWorldData {
    s16 stage{};                       // NN of the export names
    s16 pathCount{};                   // paths of "pathlist_stgNN" the stage takes
    s16 pathForm{};                    // point form each of them must have (STAGE_PATH_ANY_FORM: any)
    TaskRoutine pathControl{};         // control routine of every path (null: none)
    const TaskRoutine* pathControls{}; // per path, in place of pathControl (null: pathControl)
    s16 zoneCount{};                   // zones "object_stgNN_fallzone0" ...
    u32 zoneFlags{};                   // flags of every zone (character mask, pit, water, kill bits)
    const u32* zoneFlagList{};         // per zone, in place of zoneFlags (null: zoneFlags)
};

// The loaded path list (null-terminated) and zone table (ended by a null model); both empty
// until a load and after a free.
extern PathData* StagePathList[STAGE_PATHS_MAX + 1];
extern FallZone StageZoneTable[STAGE_ZONES_MAX + 1];

// Fills the path list and the zone table from the data module; returns the paths taken.
s32 StageWorldDataLoad(const StageWorldData& data);
void StageWorldDataFree();

// Whether record index of a path list is a path the program can ride: the record and its points
// inside the list's image, points, at least one segment, a known form (the wanted one unless
// STAGE_PATH_ANY_FORM), a finite length and every point at a finite place within a stage's reach.
// A record past the image or whose points run past it gets the image reader's line; one of the
// wrong shape a line naming the list and the record.
bool StagePathRecordUsable(const PathData* list, s32 index, s32 form, const char* name);

// Copies up to count path records of the export name into store (form checked as above, control
// set on each) and lists them in list (null-terminated, count + 1 slots). Returns the paths
// copied; a missing export, a record of another form or without points ends the copy there.
s32 StagePathListLoad(const char* name, s32 count, s32 form, TaskRoutine control, const TaskRoutine* controls,
                      PathData* store, PathData** list);

// Paths the program already holds (what the stage knows of them, such as their point counts, but
// no points of its own): path i takes the data's record i of the export name (form, count,
// length, points; its own control kept) when it is there, of the form and, where path i already
// has a point count, of that count; from the first that is not, the paths keep what they hold.
// Returns the paths taken.
s32 StagePathsTake(const char* name, PathData* paths, s32 count, s32 form);
// Puts back every record StagePathsTake replaced since the last restore (the stage frame's free
// does this after the land).
void StagePathsRestore();
// StagePathsTake of a stage's hunt routes ("pathlist_stgNN_hunt").
s32 StageHuntRoutesLoad(s32 stage, PathData* routes, s32 count, s32 form);
