// Garden module ("PEMUMAIN", stage 90, mode record "ALMAIN  "): the visit machine, the garden's
// areas and the way one is requested and made current, its own module table of area
// sub-modules, the player's start points, the run list the stage loop keeps running while play
// is stopped, and the texture groups of the garden and its areas.
#pragma once
#include "src/gametypes.h"
#include "src/module_table.h"

struct Task;
struct KZS_TEXTURE_LIST;

enum : s32 {
    GARDEN_AREA_NONE = -1,
    GARDEN_AREA_NEUT = 1,
    GARDEN_AREA_HERO = 2,
    GARDEN_AREA_DARK = 3,
    GARDEN_AREA_RACE = 4,
    GARDEN_AREA_ENTRANCE = 5,
    GARDEN_AREA_KINDER = 6,
    GARDEN_AREA_LOBBY = 7,
    GARDEN_AREA_ENTRANCE_B = 8, // the race entrance's second way in
    GARDEN_AREA_STADIUM = 9,
    GARDEN_AREA_KARATE = 10,
    GARDEN_AREA_KARATE_B = 11,
    GARDEN_AREA_ODEKAKE = 12, // the transporter
};

// Modes of the module task (its common record's action byte).
enum : u8 {
    GARDEN_MODE_START = 0,
    GARDEN_MODE_LOAD = 1,
    GARDEN_MODE_LOAD_WAIT = 2,
    GARDEN_MODE_AREA = 7,
    GARDEN_MODE_PLAY = 8,
    GARDEN_MODE_PLAY_QUIET = 9,
    GARDEN_MODE_FADE = 10,
    GARDEN_MODE_LEAVE = 11,
    GARDEN_MODE_SAVE_WAIT = 12,
    GARDEN_MODE_END = 13,
    GARDEN_MODE_DONE = 14,
};

enum : s32 {
    GARDEN_MODULE_COUNT = 19,
    GARDEN_MODULE_MOTION = 18, // "PemuMotionsD.rel"
    GARDEN_RUN_LIST_MAX = 7,
    GARDEN_TEX_GROUPS = 4,
    GARDEN_TEX_GROUP_SIZE = 256,
    GARDEN_HOOK_AREA_GET = 6,
    GARDEN_HOOK_QUICK_SAVE = 7,
    GARDEN_HOOK_AREA_CHANGE = 8,
    GARDEN_HOOK_RUN_LIST = 9,
    SE_GARDEN_AREA_CHANGE = 0x1032,
    SE_GARDEN_LEAVE = 0x8012,
};

extern s32 GardenIdNoiseState; // state of the garden id generator, kept across visits
extern s32 GardenMotionLoaded; // 1 once the garden's motion sub-module is started
// The current, the requested and the previous area (-1 none). An area change is under way while
// the current and the requested area differ (GardenAreaChanging).
extern s32 GardenArea;
extern s32 GardenAreaRequested;
extern s32 GardenAreaPrevious;
inline bool GardenAreaChanging() {
    return GardenArea != GardenAreaRequested;
}
extern s32 GardenLoaded;      // the garden save was read (or a new garden made) during this visit
extern Task* GardenModuleTask; // the task running PemuMainExec
extern Task* GardenRunList[GARDEN_RUN_LIST_MAX];
extern s32 GardenRunCount;
// What player 1 held when the area changed: an item category (-1 none) and its record, or a
// creature's (or an ziv's) slot.
extern s32 GardenCarriedCategory;
extern void* GardenCarriedData;
extern void* GardenCarriedSlot;
extern s32 GardenCarriedFaced; // the carried creature faced the player when it was noted
extern Task* GardenPlayerControl; // the AL_PlayerControlManager task, or null
// The motion sub-module's routines, filled from the data module on first use (null when missing).
extern ModuleEntry GardenModuleTable[GARDEN_MODULE_COUNT];
extern const ModuleEntry* GardenModuleRunning;

struct GardenTexEntry {
    const char* name;
    KZS_TEXTURE_LIST* list; // null: the entry is free
};
static_assert(sizeof(GardenTexEntry) == 8);
extern GardenTexEntry GardenTexGroups[GARDEN_TEX_GROUPS][GARDEN_TEX_GROUP_SIZE];

// One byte per character id; the garden sets player 1's.
extern u8 CharFlagTable[17];
// Scale values the garden sets to 1.0 for its visit (0.999 otherwise).
extern f32 GardenScaleValues[4];

void PemuMainInit();
void PemuMainFree();
void PemuMainExec(Task* task);

s32 GardenAreaGet();
void GardenAreaChangeRequest(s32 area);
// The sounds at a request for another area: the effects and voices stop and a playing stream is
// asked to stop (it fades out under the change's fade; the next area starts its own music).
void GardenChangeSoundsStop();
void GardenLeaveRequest();
// Ends a visit that was entered for two players only: through the leave modes, so that a garden
// loaded successfully is saved before the play ends; at once when no module task runs.
void GardenVisitEnd();
void GardenAreaSetup();
void PlayerControlManagerStart();
// 1 when the name was found and its begin routine run; an unknown name logs and starts nothing.
s32 GardenModuleLoad(const char* name);
void GardenMotionModuleLoad();
void GardenTexLoad(s32 group, const char* name, KZS_TEXTURE_LIST* list);
void GardenTexGroupRelease(s32 group);
void GardenRunListExec();
void GardenRunListAdd(Task* task);
void GardenRunListRemove(Task* task);
void GardenHeightClamp();
// The player's start point of an area entered from another (1 when the table places the player).
s32 GardenStartPoint(s32 area, s32 previous, f32* pos, s32* angle);
// 1 for the three gardens (1-3).
s32 GardenIsGarden(s32 area);
// The sound bank, the sub-module name and the title (style, frames; style -1 none) of an area.
const char* GardenAreaBankName(s32 area);
const char* GardenAreaModuleName(s32 area);
void GardenAreaTitle(s32 area, s32 previous, s32* style, s32* frames);
