// Module table and mode records: every module (title and menus, logos, cut-scene player, ending,
// emblem screen, memory-card warning, stages, bosses, kart, garden) is known by a short name in
// the 77-entry table. Starting a module reads its file for the header, reserves its zeroed data
// area and runs the entry's begin routine, which makes the module's mode record current.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

typedef void (*ModuleRoutine)();
typedef s32 (
    *ModeFrameRoutine)(); // exec of a non-play module: 0 go on, 1/-1 done, -2 abort, -3 abort (logos)

// The empty routine of module entries and mode records (the no-argument form of NullRoutine).
void NullRoutine();

// One module's description.
struct ModeRecord {
    char name[8]; // upper case, blank padded, not terminated; never compared
    s32 kind;     // 0 play, 1 title/memory-card warning, 2 cut-scenes, 3 menus, 4 ending/logos, 5 emblems
    ModuleRoutine init; // builds the module's world or screen
    ModuleRoutine free; // undoes init
    void (*exec)();     // ModeFrameRoutine for non-play modules, TaskRoutine for play modules
};
static_assert(sizeof(ModeRecord) == 24);
static_assert(offsetof(ModeRecord, kind) == 8);
static_assert(offsetof(ModeRecord, init) == 12);
static_assert(offsetof(ModeRecord, exec) == 20);

// Stores a frame routine in a record, and reads the exec back in the form it was stored.
inline void ModeExecSet(ModeRecord* rec, ModeFrameRoutine r) {
    rec->exec = reinterpret_cast<void (*)()>(r);
}
inline ModeFrameRoutine ModeExecFrame(const ModeRecord* rec) {
    return reinterpret_cast<ModeFrameRoutine>(rec->exec);
}
inline TaskRoutine ModeExecTask(const ModeRecord* rec) {
    return reinterpret_cast<TaskRoutine>(rec->exec);
}
#define MODE_EXEC_FRAME(r) reinterpret_cast<void (*)()>(static_cast<ModeFrameRoutine>(r))
#define MODE_EXEC_TASK(r) reinterpret_cast<void (*)()>(static_cast<TaskRoutine>(r))

// A play module's record (kind 0) from its name as a string (eight characters, blank padded; the
// terminator is not stored), its init and free and its per-frame task routine.
inline ModeRecord PlayModeRecord(const char (&name)[9], ModuleRoutine init, ModuleRoutine free,
                                 TaskRoutine exec) {
    ModeRecord r = {{}, 0, init, free, MODE_EXEC_TASK(exec)};
    for (s32 i = 0; i < 8; i++)
        r.name[i] = name[i];
    return r;
}

struct ModuleEntry {
    const char* name;    // looked up with an exact, case-sensitive comparison
    ModuleRoutine begin; // makes the module's record current (a few entries do more)
    ModuleRoutine end;   // run by ModuleEnd after the record's free
};
static_assert(sizeof(ModuleEntry) == 12);

enum : u32 {
    MODULE_TABLE_COUNT = 77,
    MODULE_AREA_SIZE = 0x5C0000, // the static area module images and cut-scene files use
    MODULE_HEADER_SIZE = 36,     // bytes a module file must hold: the data-area size is at 32
    MODULE_DATA_SIZE_OFFSET = 32,
    MODULE_DATA_SIZE_MAX = MODULE_AREA_SIZE, // larger data areas are refused as corrupt
    DEMO_DATA_AREA_SIZE = 917504,            // top of the module area, used by the demo data
};

extern const ModuleEntry ModuleTable[MODULE_TABLE_COUNT];
extern ModeRecord* CurrentMode;
extern u8 ModuleArea[MODULE_AREA_SIZE];

// Loader state.
extern const ModuleEntry* ModuleFoundEntry; // entry of the last lookup, cleared by ModuleEnd
extern s32 ModuleLoadFlag;                  // load flag of the last ModuleLoadRel
extern u8* ModuleImage;                     // image of the running module
extern u8* ModuleData;                      // its zeroed data area
extern u8* ModuleDataEnd;                   // end of the data area of the garden module
extern s32 ModuleRunning;                   // 1 from a successful start to ModuleEnd
// Called after an entry's begin routine with the entry's index (test seam; null by default).
extern void (*ModuleBeginHook)(s32 index);

// Starts a module from its ".REL" file: flag 0 image in ModuleArea, flag 1 image and data area
// in blocks of their own. 1 when started, 0 when the file is missing or refused (nothing runs).
s32 ModuleLoadRel(const char* name, s32 flag);
// Starts the garden module from "PEMUMAIN.prs". 1 when started, 0 when not.
s32 ModuleLoadPrs();
// Ends the running module: the record's free, the entry's end, and the blocks of a flag-1 start.
void ModuleEnd();
void CurrentModeSet(ModeRecord* record);
// Starts the play module of StageNumber; 1 when started.
s32 StageModuleStart();

// Index of a module name in the table, -1 when it is not there.
s32 ModuleLookup(const char* name);
// The file name of a module: name, "D" unless "PEMUMAIN", ".REL". 0 when it does not fit.
s32 ModuleFileNameBuild(const char* name, char* out, u32 capacity);
// The module name of a stage number ("stg05", "boss_golem", "cart"), null when none.
const char* StageModuleName(u16 stage, char* buf, u32 capacity);

// File access of the loader (test seam). read: whole file into dst up to capacity, returns the
// size or -1; size: the file's size or -1; expand: PRS expansion, returns the size or -1.
struct ModuleFileAccess {
    s32 (*read)(const char* name, void* dst, u32 capacity);
    s32 (*size)(const char* name);
    s32 (*expand)(const void* src, u32 srcLen, void* dst, u32 capacity);
};
extern ModuleFileAccess ModuleFiles;
extern const ModuleFileAccess ModuleFilesDefault;

// Begin and end routines of the table's entries, defined by each module.
void AdvertiseProlog();
void BossBrommikProlog();
void BossVarkelProlog();
void BossSkavverProlog();
void BigBogyModuleProlog();
void BigBogyModuleEnd();
void GolemModuleProlog();
void GolemEModuleProlog();
void LastBoss1ModuleProlog();
void LastBoss2ModuleProlog();
void CartModeBegin();
void PemuKarateModuleProlog();
void PemuKarateModuleEnd();
void PemuRaceModuleProlog();
void PemuRaceModuleEnd();
void PemuMainProlog();
void PemuMainEpilog();
void EventModuleProlog();
void EndingProlog();
void EmblemGetPrologue();
void CardWarnPrologue();
void LogoModeProlog();
void TitleModeProlog();
void Stg00Prolog();
void Stage03Prolog();
void Stage04Prolog();
void Stage05Prolog();
void Stage6Prolog();
void Stage07Prolog();
void Stage08Prolog();
void Stage09Prolog();
void Stg10Prolog();
void Stage11Prolog();
void Stage12Prolog();
void Stage13Prolog();
void Stage14Prolog();
void Stage15Prolog();
void Stage16Prolog();
void Stage17Prolog();
void Stage18Prolog();
void Stage19Prolog();
void Stage20Prolog();
void Stage21Prolog();
void Stage22Prolog();
void Stage23Prolog();
void Stage24Prolog();
void Stage25Prolog();
void Stage26Prolog();
void Stage27Prolog();
void Stage28Prolog();
void Stage29Prolog();
void Stage30Prolog();
void Stage31Prolog();
void Stage32Prolog();
void Stage33Prolog();
void Stage34Prolog();
void Stage35Prolog();
void Stage36Prolog();
void Stage37Prolog();
void Stage38Prolog();
void Stage39Prolog();
void Stage40Prolog();
void Stage41Prolog();
void Stage42Prolog();
void Stage43Prolog();
void Stage44Prolog();
void Stage45Prolog();
void Stage46Prolog();
void Stage47Prolog();
void Stage48Prolog();
void Stage49Prolog();
void Stage50Prolog();
void Stage51Prolog();
void Stage52Prolog();
void Stage53Prolog();
void Stage54Prolog();
void Stage55Prolog();
void Stage56Prolog();
void Stage57Prolog();
void Stage58Prolog();
void Stage59Prolog();
