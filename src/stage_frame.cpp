// The stage module frame (see stage_frame.h): the hook slots with their defaults, the stage
// callbacks, the task pattern, the light preset, the fog switch, the music rule, the stage
// motion tables, and StageFrameInit / StageFrameFree, which run the frame's steps in order for a
// stage described by a StageFrame record.
#include "src/stage_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/comobj_trail.h"
#include "src/OBJECT/ef_blast.h"
#include "src/OBJECT/ef_flash.h"
#include "src/OBJECT/ef_itempanel.h"
#include "src/OBJECT/ef_message.h"
#include "src/OBJECT/ef_objlight.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/msg_file.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/adx.h"
#include "src/datalib.h"
#include "src/menu/frontend.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/stage_paths.h"
#include "src/player.h"
#include "src/player_action.h"
#include "src/player_file.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/player_hooks.h"
#include "src/playersub.h"
#include "src/random.h"
#include "src/set.h"
#include "src/sound_bank.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task_disp.h"
#include "src/texture.h"

// Brings a play stage up and down from one StageFrame record: StageFrameInit walks the record's
// fields in a fixed order, handing each to a loader, task creator or helper, and StageFrameFree
// must later get the same record so that it releases what those fields made. Most of the state is
// global and shared with the rest of the program: hook slots, GardenHooks, light records, fog
// flags and PlayerMotionTbl. Hooks and motions follow one ownership rule, filling empty entries
// only and later clearing only entries that still hold the same pointer. The step helpers can also
// be called singly, provided the frame's order is kept.
void (*GlowDrawHook)(f32, u32) = nullptr;

void ParticlePuffSpawn(const KZS_VECTOR* point, const KZS_VECTOR* vector, f32 scale) {
    // DustSpawn can return null, and then no random number is drawn, so the GameRandom sequence
    // advances only for particles that exist. The mask keeps the low 16 bits, giving a spin from 0
    // to 65535.
    Particle* p = DustSpawn(point, vector, scale);
    if (p) ParticleSpinSet(p, (KZS_ANGLE)(GameRandom() & 0xFFFF));
}

namespace {
const char* const kFileCtl = "..\\..\\src\\file_ctl.c";

// ---- Default routines of the slots whose callers pass other arguments than the service takes.
void ItemPanelAdd(s32 player, s32 item) {
    ItemPanelShow(player, item);
}
void DigExplosion(const KZS_VECTOR* point) {
    if (point) ExplosionAdd(point, 500.0f);
}
void SkullCreate(const KZS_VECTOR* point, f32 value) {
    if (point) SkullObjCreate(point, value);
}
void FlashAt(const KZS_VECTOR* point, f32 size, s32 kind, f32 value) {
    if (point) FlashStart(point->x, point->y, point->z, size, kind, value);
}
void SplashCreate(const KZS_VECTOR* point, f32 size, f32 strength) {
    // The splash service takes a direction as its second argument, which the hook's callers do not
    // supply, so null is passed.
    SplashBurstCreate(point, nullptr, size, strength);
}
// The common glow model, scaled by size at the current matrix, in the colour.
DataExportCache g_glowModel;
// The model is looked up through g_glowModel, so repeated draws share one cache. When the matrix
// push fails the routine leaves before the pop, which keeps pushes and pops balanced. The scale
// multiplies into the pushed copy, so the caller's matrix comes back unchanged.
void GlowDraw(f32 size, u32 colour) {
    auto* glow = static_cast<KZS_OBJECT*>(DataExportOnce(&g_glowModel, "object_glow", "glow"));
    if (!glow || !kzPushMatrix()) return;
    kzScale(size, size, size);
    ObjectDrawColour(glow, colour);
    kzPopMatrix();
}

// One slot: its global (viewed as a word), its default (null: none).
struct HookSlot {
    // Address of the hook global itself, so writing through it changes what the callers of that
    // hook see.
    void** slot;
    void* fallback;
};

// Slots have different signatures, so both sides are reduced to plain words that one loop can
// store and compare. This drops the compiler's type check: a default paired with a slot in Slot
// must take exactly the arguments the slot's callers pass, which is why the small adapter routines
// above exist.
template <class F> void* Word(F* fn) {
    return SlotAs<void*>(fn);
}
template <class F> void** Cell(F** global) {
    return reinterpret_cast<void**>(global);
}

// Maps a slot number to its global and its default. Install, clear and StageHookIsDefault all read
// this one mapping, so a new slot needs a case here as well as a new STAGE_HOOK_COUNT; without the
// case the install loop would write through the null cell of the default branch.
HookSlot Slot(s32 i) {
    switch (i) {
    case STAGE_HOOK_DAMAGE:
        return {Cell(&PlayerDamageHook), Word(RingScatter)};
    case STAGE_HOOK_PARTICLE:
        return {Cell(&StageParticleHook), Word(ParticlePuffSpawn)};
    case STAGE_HOOK_ITEM:
        return {Cell(&ItemGetHook), Word(ItemPanelAdd)};
    case STAGE_HOOK_HUNT_TOUCH:
        return {Cell(&HuntPieceTouchHook), Word(HuntPieceCreate)};
    case STAGE_HOOK_HUNT_FOUND:
        return {Cell(&HuntPieceFoundHook), Word(HuntPieceSignCreate)};
    case STAGE_HOOK_DIG_BOMB:
        return {Cell(&StageDigHookB), Word(DigExplosion)};
    case STAGE_HOOK_DIG_SKULL:
        return {Cell(&StageDigHookA), Word(SkullCreate)};
    case STAGE_HOOK_RIPPLE:
        return {Cell(&RippleHook), Word(WaterRippleCreate)};
    case STAGE_HOOK_FLASH:
        return {Cell(&StageHitHook), Word(FlashAt)};
    case STAGE_HOOK_SPLASH:
        return {Cell(&PlayerSplashHook), Word(SplashCreate)};
    case STAGE_HOOK_GLOW:
        return {Cell(&GlowDrawHook), Word(GlowDraw)};
    case STAGE_HOOK_STAND_MOTION:
        return {Cell(&SpecialIdleHook), nullptr};
    default:
        return {nullptr, nullptr};
    }
}

// Players 1 and 2 as the stage motion release stands them.
void StandPlayer(s32 p) {
    PlayerWork* pw = PlayerWorkTbl[p];
    TaskData1* d = PlayerData1Tbl[p];
    if (!pw) return;
    PlayerMotionCtrl* c = &pw->motion;
    // In mode 2 the control's mode is taken back from its current entry before the blend keys are
    // freed and the motion rewound. This happens even for a player who is then left in the posing
    // action.
    if (c->mode == 2) {
        if (c->entries) c->mode = c->entries[c->cur].mode;
        PlayerMotionFreeKeys(c);
        PlayerMotionRewind(c);
    }
    c->flags |= 4;
    if (!d) return;
    // A player holding a special-move pose alone (action 54, its bit set in FrozenPlayer: 1 for
    // player 1, 2 for player 2) is left in it.
    const bool posing = (FrozenPlayer & (1 << p)) != 0;
    if (d->action == 54 && posing) return;
    d->action = 0;
    pw->actCount = 0;
    PlayerStandMotion(d, pw);
}
} // namespace

// Bits of the set are slot numbers: STAGE_HOOKS_WATER is bits 7 and 9, or 0x280, so only the
// ripple and splash slots are visited.
void StageHooksInstall(u32 set) {
    for (s32 i = 0; i < STAGE_HOOK_COUNT; i++) {
        if (!(set & StageHookBit(i))) continue;
        const HookSlot h = Slot(i);
        // An occupied slot wins over the default. A stage can therefore put its own routine in
        // before this call and still name the slot in its set.
        if (*h.slot) continue;
        *h.slot = h.fallback;
        if (i == STAGE_HOOK_SPLASH) SplashTexLoad();
    }
}

void StageHooksClear(u32 set) {
    for (s32 i = 0; i < STAGE_HOOK_COUNT; i++) {
        if (!(set & StageHookBit(i))) continue;
        const HookSlot h = Slot(i);
        // Slots without a default, such as the stand-motion slot, are skipped here, so the stage
        // that fills one has to empty it itself.
        if (!h.fallback || *h.slot != h.fallback) continue;
        *h.slot = nullptr;
        if (i == STAGE_HOOK_SPLASH) SplashTexRelease();
    }
}

void StageSplashPicturesLoad(u32 set) {
    // The list test avoids a second load when StageHooksInstall has already loaded the pictures
    // along with the default splash routine.
    if ((set & StageHookBit(STAGE_HOOK_SPLASH)) && !SplashTexList) SplashTexLoad();
}

void StageSplashPicturesRelease(u32 set) {
    if (set & StageHookBit(STAGE_HOOK_SPLASH)) SplashTexRelease();
}

bool StageHookIsDefault(s32 slot) {
    const HookSlot h = Slot(slot);
    // The null tests make an unknown slot number, and a slot that has no default, answer false
    // even when the slot is empty.
    return h.slot && h.fallback && *h.slot == h.fallback;
}

void StageCallbacksSet() {
    // The whole array is emptied first, so entries set by earlier steps are lost. In
    // StageFrameInit only the steps after this call, such as extras, can add callbacks that stay.
    for (GardenHook& h : GardenHooks)
        h = nullptr;
    SlotSet(GardenHooks[STAGE_CB_MSGWIN], &MsgWinOpen);
    SlotSet(GardenHooks[STAGE_CB_TRAIL_ALLOC], &TrailBufAlloc);
    SlotSet(GardenHooks[STAGE_CB_TRAIL_DRAW], &TrailDraw);
    SlotSet(GardenHooks[STAGE_CB_TRAIL_FREE], &TrailBufFree);
}

Task* StageTaskCreate(s32 level, TaskRoutine exec, const char* name) {
    Task* t = TaskNewLinked(level, exec, name);
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    return t;
}

// With "objLandTable%04d" and 3 the name looked up is "objLandTable0003". The format must take
// exactly one int, and a result longer than 47 characters is cut, so the lookup would then use the
// shortened name.
void* StageExport(const char* format, s32 number) {
    char name[48];
    std::snprintf(name, sizeof(name), format, (int)number);
    return StageExportNamed(name);
}

void* StageExportNamed(const char* name) {
    void* p = GetDataExport(name);
    if (!p) GameLogWarn("stage: the data module has no %s", name ? name : "(none)");
    return p;
}

void StageLightPreset(const StageLightRecord* a, const StageLightRecord* b) {
    if (a) {
        StageLightRecordSet(0, a);
        StageLightRecordSet(2, a);
        StageLightRecordSet(3, a);
    }
    if (b) StageLightRecordSet(1, b);
    StageLightPlayer[0] = StageLightPlayer[1] = 0;
    StageLightPlayerDefault = 0;
    StageLightObjIndex = 2;
}

void StageFogSwitch(u8 on) {
    KzFogEnable = on;
    kzUpdateFog();
}

void StageMusicStart(const char* name) {
    MusicFadeIn(0);
    MusicSelectOrDefer(name);
}

PathData* StageNoPaths[1] = {nullptr};

// Takes the address of the stage's global so that it can be nulled after freeing; a second call,
// or a stage that gave no setBlock, then does nothing.
void StageSetFree(void** block) {
    if (!block || !*block) return;
    MemFreeG(*block, kFileCtl, 1091);
    *block = nullptr;
}

// The rows of a motion table before its end row that lie within what holds it (a table of the
// data module ends within the module; one the program made is read up to its end row). A table
// without its end row within is read no further than it lies (said once).
static u32 MotionTableRows(const StageMotionRecord* table) {
    return DataRowsBefore(table, sizeof(StageMotionRecord),
                          [](const void* row) { return static_cast<const StageMotionRecord*>(row)->slot == -1; },
                          "stage motion table");
}

void StageMotionTableAdd(const StageMotionRecord* table) {
    const u32 rows = MotionTableRows(table);
    for (u32 i = 0; i < rows; i++) {
        const StageMotionRecord* r = &table[i];
        if (r->slot < 0 || r->slot >= PLAYER_MOTION_MAX) continue;
        PlayerMotionSlot& s = PlayerMotionTbl[r->slot];
        // The first motion to reach a slot stays, which also holds within one table: of two rows
        // naming the same slot, the second is skipped.
        if (s.motion) continue;
        // The motion where the row may lead (a row of the data module names one within it).
        if (r->motion && ConvertCountWithin(r->motion, 1, sizeof(KZS_MOTION), "stage motion table: motion", r) < 1)
            continue;
        s.nodeCount = r->nodeCount;
        s.motion = r->motion;
    }
}

void StageMotionTableRemove(const StageMotionRecord* table) {
    // Both players are stood before any slot is emptied, so that neither is still playing a motion
    // from this table when it disappears.
    StandPlayer(0);
    StandPlayer(1);
    const u32 rows = MotionTableRows(table);
    for (u32 i = 0; i < rows; i++) {
        const StageMotionRecord* r = &table[i];
        if (r->slot < 0 || r->slot >= PLAYER_MOTION_MAX) continue;
        PlayerMotionSlot& s = PlayerMotionTbl[r->slot];
        // A slot filled by someone else before the add is left alone, since its pointer differs
        // from the row's.
        if (s.motion != r->motion) continue;
        s.motion = nullptr;
        s.nodeCount = 0;
    }
}

// The records array needs one more element than there are names, for the end row. Found motions
// are packed together: with three names and the second missing, records 0 and 1 hold the first and
// third motions and record 2 the end row. The cache is indexed by name row instead, so the two
// arrays do not line up.
void StageNamedMotionsAdd(StageNamedMotions* table, const char* user) {
    if (!table || !table->names) return;
    s32 n = 0;
    for (s32 i = 0; table->names[i].slot != -1; i++) {
        const StageMotionName& row = table->names[i];
        auto* motion = static_cast<KZS_MOTION*>(DataExportOnce(&table->cache[i], row.name, user));
        if (motion) table->records[n++] = {row.slot, row.nodeCount, motion};
    }
    table->records[n] = {-1, 0, nullptr};
    table->added = true;
    StageMotionTableAdd(table->records);
}

void StageNamedMotionsRemove(StageNamedMotions* table) {
    // Before a successful add the records may hold no end row, so they are passed on only when
    // added is set. Otherwise a null table goes in and the call serves to stand the players.
    StageMotionTableRemove(table && table->added ? table->records : nullptr);
    if (table) table->added = false;
}

// Meant to be called every frame; the PLWS_MISSED test passes over a player whose miss is already
// marked. The comparison is strict, so a player exactly at the height does not miss.
void StagePlayersBelowMiss(f32 height) {
    if (!FallKillTask || FallKillTask->child) return;
    for (s32 p = 0; p < 2; p++) {
        const PlayerWork* pw = PlayerWorkTbl[p];
        const TaskData1* d = PlayerData1Tbl[p];
        if (!pw || !d || (pw->status & PLWS_MISSED)) continue;
        if (d->pos.y < height) PlayerMissStart(p);
    }
}

bool StageLandFlagsKeep(StageLandFlags* kept, LandTable* table) {
    if (!kept) return false;
    // Words already kept for this load of the module are left as they are, because reading again
    // after a change would save the changed flags. The table argument is not compared, so each
    // table needs its own StageLandFlags.
    if (kept->words && kept->generation == DataLibraryGeneration) return true;
    StageLandFlagsRestore(kept); // words of a module loaded before: only freed
    const s32 count = LandEntryCount(table);
    if (count <= 0) return false;
    auto* words = static_cast<u32*>(MEM_ALLOC((u32)count * sizeof(u32)));
    if (!words) {
        GameLogWarn("stage: no memory to keep %d land flags; the change stays for later visits", (int)count);
        return false;
    }
    for (s32 i = 0; i < count; i++)
        words[i] = table->entries[i].flags;
    *kept = {table, words, count, DataLibraryGeneration};
    return true;
}

void StageLandFlagsRestore(StageLandFlags* kept) {
    if (!kept || !kept->words) return;
    // The table is read again within its image: a count that no longer fits restores what does.
    const s32 count = kept->generation == DataLibraryGeneration ? std::min(kept->count, LandEntryCount(kept->table)) : 0;
    for (s32 i = 0; i < count; i++)
        kept->table->entries[i].flags = kept->words[i];
    MEM_FREE(kept->words);
    *kept = {nullptr, nullptr, 0, 0};
}

// Each step relies on earlier ones having filled the tables and globals it reads, so moving a step
// needs a check of what it consumes. Steps whose field is zero or null are mostly skipped, but
// camera files, the particle core, the SET load, the light indices and the stage callbacks run for
// every stage.
void StageFrameInit(const StageFrame& f) {
    char name[32];
    if (f.bgLandList && f.bgLandSlot)
        f.bgLandSlot->list = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed(f.bgLandList));
    // The holder takes over the music, so this result is kept for the music step further down.
    // With bgmStartNoDemo set, two-player demo playback gives false and the init starts the music
    // itself.
    const bool holder = f.bgmStart && TwoPlayerMode && !(f.bgmStartNoDemo && DemoKind);
    if (holder) StageTaskCreate(0, f.bgmStart, "BgmStart");
    if (f.early) f.early();
    LandTable* land = static_cast<LandTable*>(f.landExport ? StageExportNamed(f.landExport)
                                                           : StageExport("objLandTable%04d", StageNumber));
    // The draw distance is changed in a copy because the module's table stays loaded between
    // stages, and writing there would carry over to later visits.
    if (land && f.landCopy) {
        *f.landCopy = *land;
        f.landCopy->drawDistance = f.landDrawDistance;
        land = f.landCopy;
    }
    switch (f.landKind) {
    case STAGE_LAND_FX:
        LandManagerCreateFx(f.landFxValue, land);
        FxLightBandMode = 1;
        break;
    case STAGE_LAND_SORTED:
        LandMeshMode = 1;
        LandManagerCreate(land);
        break;
    default:
        LandMeshMode = 0;
        LandManagerCreate(land);
        break;
    }
    if (f.epTask) EpTaskCreate(128, nullptr);
    if (f.attrMap) LandAttrMapLoad(f.attrMap, f.attrColours, f.attrColourCount, f.attrOrigin, f.attrCell);
    // Lists are bound into their rows before the tables are loaded below, since the loader reads
    // those rows. With textureExportRows {4, 7}, export 0 goes to row 4 and export 1 to row 7; a
    // missing export stores null in its row.
    if (f.textureExports && f.textureExportTable) {
        for (s32 i = 0; f.textureExports[i]; i++) {
            const s32 row = f.textureExportRows ? f.textureExportRows[i] : i;
            auto* list = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed(f.textureExports[i]));
            // A list record not whole within the module's data is taken as a missing one.
            if (list && !DataRecordWithin(list, sizeof(KZS_TEXTURE_LIST), "stage texture table")) list = nullptr;
            f.textureExportTable[row].list = list;
        }
    }
    if (f.textures) TexTableLoad(f.textures, f.textureGroups);
    if (f.textures2) TexTableLoad(f.textures2, f.textureGroups2);
    void* block = f.setFirst ? SetFileLoadPair(f.setMin, f.setFirst, f.setSecond) : SetFileLoad(nullptr, f.setMin);
    // The block is stored in the stage's global so that StageFrameFree can find it; a stage that
    // leaves setBlock null gets no release of the block there.
    if (f.setBlock) *f.setBlock = block;
    SetObjectCreate(f.objects, block);
    CameraFilesLoad();
    ParticleCoreTaskCreate();
    if (f.lightUp) KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    // The light indices are reset in every stage; the records only where the stage gives rows.
    StageLightPreset(f.lightA, f.lightB);
    if (f.lightFile) StageLightLoad(f.lightFile);
    const char* music = DemoKind && f.demoMusic ? f.demoMusic : f.music;
    if (music && !holder) StageMusicStart(music);
    // World data has to be loaded before the next lines, which choose between the stage's own
    // lists and the StagePathList and StageZoneTable it fills. A world record with paths but no
    // zones still uses the stage's own zones.
    if (f.world) StageWorldDataLoad(*f.world);
    PathData** paths = f.world && f.world->pathCount > 0 ? StagePathList : f.paths;
    if (paths) ManagePathCreate(paths);
    if (f.background) f.background();
    const FallZone* zones = f.world && f.world->zoneCount > 0 ? StageZoneTable : f.zones;
    if (zones) KillPlayerFallingCreate(zones);
    StageMotionTableAdd(f.motions);
    if (f.namedMotions) StageNamedMotionsAdd(f.namedMotions, "StageFrameInit");
    // Runs before the hooks are installed, so a routine it places in a slot is kept in place of
    // the default.
    if (f.setup) f.setup();
    StageHooksInstall(f.hooks);
    StageSplashPicturesLoad(f.hooks);
    if (f.fogKind == STAGE_FOG_MANAGER && f.fogName && f.fogRecord) {
        FogTaskManCreate(f.fogName, f.fogRecord);
    } else if (f.fogKind == STAGE_FOG_RECORDS) {
        if (f.fogName && f.fogRecord) FogFileLoad(f.fogName, f.fogRecord);
        if (f.fogNameB && f.fogRecordB) FogFileLoad(f.fogNameB, f.fogRecordB);
    }
    // The switch comes after the fog records are loaded. NONE differs from OFF: it makes no call
    // at all and leaves the current fog state.
    if (f.fogSwitch != STAGE_FOG_SWITCH_NONE) StageFogSwitch(f.fogSwitch == STAGE_FOG_SWITCH_ON ? 1 : 0);
    if (f.objLight) ObjLightInit();
    if (f.messenger) {
        std::snprintf(name, sizeof(name), "mh%04d", (int)StageNumber);
        MessengerLoad(name);
    }
    if (f.hints) HintTableLoadForStage(StageNumber);
    StageCallbacksSet();
    if (f.seBank) SeBankLoad(f.seBank, f.seTable);
    if (f.extras) f.extras();
    if (f.landAttrMap) LandAttrMapOn = 1;
}

void StageFrameFree(const StageFrame& f) {
    // A lock a stage's displays put on the fog (held off above its water, or no fog at all) is
    // the stage's own: lifted first, so that the fog reset and switch below reach the renderer
    // and the mode that follows (a cut-scene, a menu) can set its own fog.
    KzFogLock = 0;
    if (f.hints) HintTableFree();
    if (f.messenger) MessengerFree();
    // The task may no longer exist by the time the stage is left, so the global is tested as well
    // as the flag.
    if (f.objLight && ObjLightCurrent) TaskRelease(ObjLightCurrent);
    if (f.fogKind != STAGE_FOG_NONE || f.fogSwitch != STAGE_FOG_SWITCH_NONE) {
        FogReset();
        StageFogSwitch(0);
    }
    StageHooksClear(f.hooks);
    StageSplashPicturesRelease(f.hooks);
    ParticleCoreTaskRelease();
    if (f.textures) TexTableRelease(f.textureGroups, f.textures);
    if (f.textures2) TexTableRelease(f.textureGroups2, f.textures2);
    // The placed objects are freed before the SET block they were created from.
    SetObjectFree();
    StageSetFree(f.setBlock);
    LandManagerFree();
    if (f.world) StageWorldDataFree();
    StagePathsRestore();
    if (f.attrMap) LandAttrMapFree();
    if (f.motions) StageMotionTableRemove(f.motions);
    if (f.namedMotions) StageNamedMotionsRemove(f.namedMotions);
    // Runs last, after land, textures and SET data are gone, so a stage's tail must not touch any
    // of them.
    if (f.freeTail) f.freeTail();
}
