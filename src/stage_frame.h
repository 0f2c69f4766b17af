// The stage module frame: what every play stage module (stages 0, 3-59) builds its stage from.
//
// HOW A STAGE MODULE IS WRITTEN
// A stage lives in its own folder, src/stgNN_<name>/ (stage 0: src/stg00_test/), and consists of:
//  1. Prolog. The module table (src/module_table.h) already names the prolog of every stage
//     ("stg%02d" -> Stg00Prolog, Stage03Prolog ...). The module defines that routine, which only
//     does `CurrentMode = &its ModeRecord;`. Nothing else registers it.
//  2. ModeRecord: {"STGnn   " (eight characters, blank-padded, no terminator), kind 0, init,
//     free, MODE_EXEC_TASK(per-frame routine)}. The per-frame routine runs as the exec of the
//     level-2 task "pfo->exec.subprgmanager" that StageStart makes at play start and again after
//     every restart: NullRoutine, StageExecFogStart (creates the fog manager when none exists),
//     or the stage's own.
//  3. Constant data: the object list (SetObjListEntry rows and their SetObjList header; the row
//     index is the SET type), texture tables (TexTableEntry, null-terminated; an entry without an
//     archive name only binds a list looked up in the data module: put those last, a missing
//     export ends the table there; an entry with an archive whose data-module list is missing is
//     passed over), the two default light records, the fall-out zones and the
//     path list (or a StageWorldData record, src/stage_paths.h, that takes both from the data
//     module), fog records, the sound-effect table, the stage motion table (StageMotionRecord).
//  4. Init and free. Most stages describe themselves in one StageFrame record (below; a field
//     left zero skips its step), written as a designated initializer that names only the fields
//     the stage sets (`const StageFrame kFrame = {.landKind = ..., .objects = &StageNNObjects,
//     ...};`), and call StageFrameInit / StageFrameFree from their init and free, adding their
//     own steps through the record's routines (early, background, setup, extras, freeTail). A stage whose order departs further calls the step routines below
//     itself, in the frame's order:
//       init: the background table's land list, the music holder ("BgmStart" in two-player
//             play), early tasks, land (StageExport("objLandTable%04d", StageNumber)),
//             attribute map, textures, SET
//             (SetFileLoad or SetFileLoadPair, then SetObjectCreate), camera files, particle
//             core, lights (StageLightPreset + StageLightLoad), music (StageMusicStart unless the
//             holder was made), paths, background tasks (StageTaskCreate), fall-out zones,
//             stage motions (StageMotionTableAdd), hooks
//             (StageHooksInstall), fog (FogTaskManCreate / FogFileLoad) and its switch
//             (StageFogSwitch), object lights, texts, StageCallbacksSet, SeBankLoad, extras.
//       free: texts, object lights, FogReset + StageFogSwitch(0), StageHooksClear, particle
//             core, texture tables, SET objects and block (StageSetFree), land, the stage's own
//             tail (StageMotionTableRemove, stage tasks). Tasks the free does not release end
//             with the task lists when the stage is left.
//  5. Hooks by set: a stage names the slots it fills as a set of StageHookBit values; the init
//     fills each slot of its set with the slot's default only when the slot is empty, and the
//     free clears only the slots that still hold their default.
//  6. Lights: StageLightPreset(rowA, rowB) puts A into records 0, 2, 3 and B into record 1 and
//     resets the indices; the light file (StageLightLoad) then overrides them where it exists.
//  7. Fog: FogTaskManCreate(name, record) loads the file and makes the manager; stages whose
//     per-frame routine makes the manager only load records (FogFileLoad). StageFogSwitch turns
//     the library fog on or off and tells the renderer unless the port holds the fog.
//  8. Music: StageMusicStart(name) brings the music up to full level (5.5 dB lower in mono) and
//     selects it, or only keeps the name while the story lists the stage.
//  9. Motions: StageMotionTableAdd / StageMotionTableRemove over the stage's table.
// Stage 0 (src/stg00_test/) is the worked example. Scenario tests start a stage the way the
// program does: write its files with the shared StageFixture (tests/support/stage_fixture.h),
// set DirectStart (or ZELVARO2_STAGE for the program) and run the game-mode machine.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/datalib.h"
#include "src/gametypes.h"
#include "src/task.h"

struct StageLightRecord;
struct TexTableEntry;
struct KZS_TEXTURE_LIST;
struct SetObjList;
struct PathData;
struct FallZone;
struct StageWorldData;
struct FogRecord;
struct SeParamTable;
struct LandTable;
struct KZS_MOTION;

// ---- Hook slots -------------------------------------------------------------------------------
// Twelve routines that shared code calls when the running stage has set them (null: not called).
// Each slot is its own global, named where its callers live:
//   0 PlayerDamageHook   (player)                      default RingScatter
//   1 StageParticleHook  (point, vector, scale)        default: one dust puff with a random spin
//   2 ItemGetHook        (player, item)                default: the item on that player's panel
//   3 HuntPieceTouchHook (point, key, key)             default: the "ObjectEmerald" task
//   4 HuntPieceFoundHook (player, value)               default: the "EmeraldGetSign" task
//   5 StageDigHookB      (point)                       default: an explosion of radius 500
//   6 StageDigHookA      (point, value)                default: the "ObjectSkullObj" task
//   7 RippleHook         (point, vector, scale)        default WaterRippleCreate
//   8 StageHitHook       (point, size, kind, value)    default: a flash burst
//   9 PlayerSplashHook   (point, size, strength)       default: a splash burst (+ its textures)
//  10 GlowDrawHook       (size, colour)                default: the common glow model, scaled
//  11 SpecialIdleHook    ()                            no default (a stage sets its own; also
//                                                      called the stand-motion hook)
enum StageHookSlot : s32 {
    STAGE_HOOK_DAMAGE = 0,
    STAGE_HOOK_PARTICLE = 1,
    STAGE_HOOK_ITEM = 2,
    STAGE_HOOK_HUNT_TOUCH = 3,
    STAGE_HOOK_HUNT_FOUND = 4,
    STAGE_HOOK_DIG_BOMB = 5,
    STAGE_HOOK_DIG_SKULL = 6,
    STAGE_HOOK_RIPPLE = 7,
    STAGE_HOOK_FLASH = 8,
    STAGE_HOOK_SPLASH = 9,
    STAGE_HOOK_GLOW = 10,
    STAGE_HOOK_STAND_MOTION = 11,
    STAGE_HOOK_COUNT = 12,
};
constexpr u32 StageHookBit(s32 slot) {
    return 1u << slot;
}
// The usual sets.
enum : u32 {
    STAGE_HOOKS_EVERY = (1u << STAGE_HOOK_DAMAGE) | (1u << STAGE_HOOK_ITEM),
    STAGE_HOOKS_HUNT = (1u << STAGE_HOOK_PARTICLE) | (1u << STAGE_HOOK_HUNT_TOUCH) | (1u << STAGE_HOOK_HUNT_FOUND),
    STAGE_HOOKS_WATER = (1u << STAGE_HOOK_RIPPLE) | (1u << STAGE_HOOK_SPLASH),
    STAGE_HOOKS_DIG = (1u << STAGE_HOOK_DIG_BOMB) | (1u << STAGE_HOOK_DIG_SKULL) | (1u << STAGE_HOOK_FLASH),
    STAGE_HOOKS_WALKER = 1u << STAGE_HOOK_GLOW,
};

// The glow slot is kept here (the others are declared beside their callers). Its default draws the
// common glow model ("object_glow") scaled by the size at the current matrix, in the colour
// (translucent below alpha 255). No display of this program calls it yet: the walkers' body
// display draws no glow.
extern void (*GlowDrawHook)(f32 size, u32 colour);
// One dust particle at a point with a random spin (the particle hook's default).
void ParticlePuffSpawn(const KZS_VECTOR* point, const KZS_VECTOR* vector, f32 scale);

// Each slot of the set: its default when the slot is empty (installing the splash slot also
// loads the splash textures).
void StageHooksInstall(u32 set);
// Each slot of the set that still holds its default: emptied (the splash slot also releases the
// splash textures). A slot holding another routine is left alone.
void StageHooksClear(u32 set);
// A stage whose hook set has the splash slot has the splash pictures from its init to its free
// whoever fills the slot: loaded (when not yet) after its hooks are installed, and given back after
// they are cleared.
void StageSplashPicturesLoad(u32 set);
void StageSplashPicturesRelease(u32 set);
// Whether the slot holds its default routine (for tests and stage code).
bool StageHookIsDefault(s32 slot);

// ---- Stage callbacks --------------------------------------------------------------------------
// GardenHooks (src/stage_loop.h) during play: slot 0 the message-window opener, 1-3 the trail
// buffer routines, 4-13 empty (used by the garden only). StageLeave clears all fourteen.
enum : s32 {
    STAGE_CB_MSGWIN = 0,
    STAGE_CB_TRAIL_ALLOC = 1,
    STAGE_CB_TRAIL_DRAW = 2,
    STAGE_CB_TRAIL_FREE = 3,
};
void StageCallbacksSet();

// ---- Tasks ------------------------------------------------------------------------------------
// The task pattern of every init step: a task with a TaskData1, or null (a task whose common
// record cannot be had is released again at once). Store the result in a global only when it is
// not null.
Task* StageTaskCreate(s32 level, TaskRoutine exec, const char* name);

// ---- Data module ------------------------------------------------------------------------------
// The data module's export of the name made from format and number ("objLandTable%04d"), or
// null with one log line when the module or the name is missing.
void* StageExport(const char* format, s32 number);
void* StageExportNamed(const char* name);

// ---- Lights, fog, music ----------------------------------------------------------------------
// Records 0, 2 and 3 := a, record 1 := b (either may be null: left as they are); both player
// indices and the default index := 0, the object index := 2.
void StageLightPreset(const StageLightRecord* a, const StageLightRecord* b);
// The library fog on (1) or off (0); the renderer is told unless the port holds the fog.
void StageFogSwitch(u8 on);
// The music rule of an init: full level (5.5 dB lower in mono), then the music, or only the name
// kept while the story lists the stage.
void StageMusicStart(const char* name);

// ---- SET placement ---------------------------------------------------------------------------
// Frees a SET data block as the file loader made it (guard word checked) and clears the pointer.
void StageSetFree(void** block);

// ---- Paths ------------------------------------------------------------------------------------
// The empty path list (only its end): a stage that names it as its paths has the path manager
// without paths of its own.
extern PathData* StageNoPaths[1];

// ---- Stage motions ----------------------------------------------------------------------------
// One row of a stage motion table; the table ends with slot -1.
struct StageMotionRecord {
    s16 slot;      // slot of the shared motion table, 0-299 (others are skipped)
    s16 nodeCount; // model nodes the motion animates
    KZS_MOTION* motion;
};
static_assert(sizeof(StageMotionRecord) == 8);
// Each row into its slot of PlayerMotionTbl when that slot holds no motion.
void StageMotionTableAdd(const StageMotionRecord* table);
// Players 1 and 2 are stood (action 0, their blend ended) unless frozen in action 54; then each
// slot still holding its row's motion is emptied.
void StageMotionTableRemove(const StageMotionRecord* table);
// A stage motion the data module holds: the shared slot, the node count and the motion's export
// name ("motion_stgNN_player<slot>").
struct StageMotionName {
    s16 slot;
    s16 nodeCount;
    const char* name;
};
// A stage motion table whose motions are looked up by name: the rows (ended by slot -1), one
// lookup cache per row, and the records the lookups fill (one per row and the end row).
struct StageNamedMotions {
    const StageMotionName* names;
    DataExportCache* cache;
    StageMotionRecord* records;
    bool added = false; // the records hold what the last add found
};
// Looks each row's motion up (a missing one is logged once per module, naming user, and its slot
// is left to other modules), then adds the records found as StageMotionTableAdd does.
void StageNamedMotionsAdd(StageNamedMotions* table, const char* user);
// StageMotionTableRemove on the records the last add filled (players are stood also when
// nothing was added).
void StageNamedMotionsRemove(StageNamedMotions* table);

// ---- A floor under the stage ------------------------------------------------------------------
// For a stage's per-frame routine: while the fall-out watcher runs with no child of its own, each
// player with a task who has not missed yet and stands below the height starts its miss
// (PlayerMissStart).
void StagePlayersBelowMiss(f32 height);

// ---- Land flags a stage changes in place ------------------------------------------------------
// The data module is loaded once for the whole run, so a land table a stage changes for its play
// (the flags words of its entries) would stay changed for every later visit. A stage keeps the
// flags words before its first change and gives them back in its free.
struct LandTable;
struct StageLandFlags {
    LandTable* table; // the table whose words are kept, null when none
    u32* words;       // the entries' flags words as they were
    s32 count;
    u32 generation; // the data module's load the table belongs to
};
// Keeps the flags words of the table's entries (within its image) unless words are kept already;
// false when nothing could be kept (no table, no entries, no memory: logged).
bool StageLandFlagsKeep(StageLandFlags* kept, LandTable* table);
// Writes the kept words back into their table and frees them (a table of a module loaded before
// the present one is left alone); nothing when none are kept.
void StageLandFlagsRestore(StageLandFlags* kept);

// ---- The whole frame --------------------------------------------------------------------------
enum StageLandKind : s32 {
    STAGE_LAND_PLAIN = 0,  // mesh mode 0, LandManagerCreate
    STAGE_LAND_SORTED = 1, // mesh mode 1 (second pass), LandManagerCreate
    STAGE_LAND_FX = 2,     // LandManagerCreateFx(landFxValue), then the effect-land flag 1
};
enum StageFogKind : s32 {
    STAGE_FOG_NONE = 0,
    STAGE_FOG_MANAGER = 1, // FogTaskManCreate(fogName, fogRecord)
    STAGE_FOG_RECORDS = 2, // FogFileLoad of fogName and fogNameB (the per-frame routine applies them)
};
enum StageFogSwitchKind : s32 {
    STAGE_FOG_SWITCH_NONE = 0, // the renderer's fog is left alone
    STAGE_FOG_SWITCH_OFF = 1,
    STAGE_FOG_SWITCH_ON = 2,
};

// A stage described for StageFrameInit / StageFrameFree. Null names and tables skip their steps.
struct StageFrame {
    // Land: the export "objLandTable%04d" of the stage number (or landExport when set).
    s32 landKind{};
    s32 landFxValue{}; // late-list capacity handed to LandManagerCreateFx (128 as a rule)
    // With landCopy set: the export's 32-byte header is copied there, its draw distance set to
    // landDrawDistance, and the land manager gets the copy.
    LandTable* landCopy{};
    f32 landDrawDistance{};
    const char* attrMap{};    // land attribute picture, or null
    const u32* attrColours{}; // its colour table {ARGB, value}...
    u32 attrColourCount{};    // the pairs attrColours holds
    const KZS_VECTOR* attrOrigin{};
    const KZS_VECTOR* attrCell{};
    // Textures: each looked-up export goes into the list of its row of textureExportTable (row i of
    // export i, or textureExportRows[i] when given), then the tables are loaded.
    const char* const* textureExports{}; // null-terminated export names
    TexTableEntry* textureExportTable{}; // the table whose rows take the looked-up lists
    const s32* textureExportRows{};      // the row of each export, or null for rows 0, 1, 2...
    TexTableEntry* textures{};
    KZS_TEXTURE_LIST*** textureGroups{};
    TexTableEntry* textures2{};
    KZS_TEXTURE_LIST*** textureGroups2{};
    // The land's list closing the background table too: the data module's list of this name is
    // bound into bgLandSlot (a row of the background's table) first thing, before the music
    // holder and the early tasks.
    const char* bgLandList{};
    TexTableEntry* bgLandSlot{};
    // SET: setFirst/setSecond and setMin through SetFileLoadPair, else SetFileLoad(null, setMin).
    const char* setFirst{};
    const char* setSecond{};
    s32 setMin{};
    SetObjList* objects{};
    void** setBlock{}; // the stage's SET-block global
    // Lights: the two rows (null: not preset; the light indices are reset either way) and the light file.
    const StageLightRecord* lightA{};
    const StageLightRecord* lightB{};
    const char* lightFile{};
    u8 lightUp{}; // 1: the library light direction is set straight up with the rows
    const char* music{};     // started at init by the music rule (null: none)
    const char* demoMusic{}; // taken instead in demo playback (null: music)
    // The music holder: in two-player play (and, with bgmStartNoDemo, outside demo playback) a
    // "BgmStart" task (level 0) of this routine is made first, and the init starts no music.
    TaskRoutine bgmStart{};
    u8 bgmStartNoDemo{};
    PathData** paths{}; // null: ManagePathCreate is not called; StageNoPaths: called with no paths
    const FallZone* zones{};
    // Paths and zones from the data module (src/stage_paths.h), loaded before the paths step:
    // with a path count the loaded list replaces `paths`, with a zone count the loaded table
    // replaces `zones`; the free empties both after the land.
    const StageWorldData* world{};
    u32 hooks{}; // StageHookBit set
    s32 fogKind{};
    const char* fogName{};
    const char* fogNameB{};
    FogRecord* fogRecord{};
    FogRecord* fogRecordB{};
    s32 fogSwitch{};
    u8 objLight{};  // ObjLightInit
    u8 messenger{}; // "mh%04d"
    u8 hints{};     // "bh%04d" when no hint table is loaded
    const char* seBank{};
    const SeParamTable* seTable{};
    const StageMotionRecord* motions{};
    StageNamedMotions* namedMotions{}; // added right after `motions`, removed with them
    // The stage's own steps (null: none): early tasks before the land, background tasks after
    // the paths, the set-up routine after the fall-out zones, extras after the sound bank, and
    // the free's own tail after the land.
    void (*early)(){};
    void (*background)(){};
    void (*setup)(){};
    void (*extras)(){};
    void (*freeTail)(){};
    const char* landExport{}; // the land table's export name when not the stage number's
    u8 epTask{}; // the late-draw list task (128 entries, no effect lands) right after the land manager
    u8 landAttrMap{}; // LandAttrMapOn := 1, the last step of the init (after extras)
};

void StageFrameInit(const StageFrame& stage);
void StageFrameFree(const StageFrame& stage);
