// The three mech-boss arenas, stage modules "boss_brommik" (mode "BROMMIK ", stage 60),
// "boss_varkel" ("BOSS0   ", 61) and "boss_skavver" ("SKAVVER ", 62): their object lists,
// init and free, the first-frame routine that raises the boss, the arena rules that keep player 1
// inside, Skavver's screen tint, and the boss texture loader the three share.
#include <cmath>

#include "engine/shader_manager.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_arena_rows.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Camera/camera_file.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg17_mission/o_ms_car.h"
#include "src/stg17_mission/o_ms_light.h"
#include "src/stg17_mission/o_ms_robj.h"
#include "src/stg17_mission/o_ms_sign.h"
#include "src/stg17_mission/o_vq_robj.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/sound_cues.h"

// Drives three arenas from one init routine and one free routine, each fed a constant descriptor
// that names the land, set files, lights, textures, fog, boss creator and arena rule. A prolog
// selects the mode record, whose init stores the descriptor in g_current before loading anything.
// The start routine then reads g_current to create the boss and hands its own task over to the
// arena rule. Free must get the same descriptor as init, since its kind, fog and texture table
// decide what is released, and it clears g_current last.
KZS_TEXTURE_LIST GroboTex = {nullptr, 0};
KZS_TEXTURE_LIST GroboTitleMojiTex = {nullptr, 0};
KZS_TEXTURE_LIST GroboTitleTex[GROBO_KIND_COUNT] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
KZS_TEXTURE_LIST GroboEff2Tex = {nullptr, 0};
KZS_TEXTURE_LIST GroboEffTex = {nullptr, 0};
void* GroboSetBlock = nullptr;

namespace {
using namespace objrow;

// Every mech arena begins with the arena head and the rings, soap switch, speed-shoe stop and
// effect object (44 rows).
constinit ObjListRows<52> g_brommikRows = {
    ObjArenaHead(0, 33),
    ObjRows(bossrows::kArenaRingRows, 0, bossrows::kArenaEffObjEnd),
    {D1, 2, C, 800.0f * 800.0f, VqSignSCreate, "SB_S"},
    {D1, 2, C, 1000.0f * 1000.0f, Stg17CarCreate, "CARKAZ"},
    {D1, 2, C, 800.0f * 800.0f, Stg17GLight2Create, "GLIGHT2"},
    {D1, 2, C, 800.0f * 800.0f, VqRoadObjCreate, "ROBJ"},
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"},
    {D1, 2, C, 800.0f * 800.0f, Stg17GLightCreate, "GLIGHT"},
    {D1, 2, C, 800.0f * 800.0f, Stg17TreeStCreate, "TREEST"},
    {D1, 2, C, 1200.0f * 1200.0f, VqSignboardsCreate, "SIGNBOARDS"},
};
// 46 is the 44 shared rows plus the two written out here. The published list takes its length from
// kCount, so the number must move with the rows.
constinit ObjListRows<46> g_varkelRows = {
    ObjArenaHead(0, 33),
    ObjRows(bossrows::kArenaRingRows, 0, bossrows::kArenaEffObjEnd),
    {D1W64, 2, SET_CLIP_ALWAYS, 0.0f, MsgerCreate, "MSGER"},
    {D1, 2, 0, 0.0f, DmyObjCreate, "DMYOBJ"},
};
constinit ObjListRows<45> g_skavverRows = {
    ObjArenaHead(0, 33),
    ObjRows(bossrows::kArenaRingRows, 0, bossrows::kArenaEffObjEnd),
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"},
};

KZS_TEXTURE_LIST g_effCommon = {nullptr, 0}, g_objCommon = {nullptr, 0};
KZS_TEXTURE_LIST g_objBbf = {nullptr, 0}, g_obj17 = {nullptr, 0};
// The pair of nulls ends the table. GroboEffTex is loaded through this table and not by
// GroboTexLoad, so each arena's table has to carry its row.
TexTableEntry g_commonTextures[] = {{"efftex_common", &g_effCommon},
                                    {"objtex_common", &g_objCommon},
                                    {"grobo_eff_tex", &GroboEffTex},
                                    {nullptr, nullptr}};
// Repeats the three rows of g_commonTextures and adds two archives for the first arena, so a
// change to the shared rows has to be made in both tables.
TexTableEntry g_brommikTextures[] = {{"efftex_common", &g_effCommon}, {"objtex_common", &g_objCommon},
                                     {"grobo_eff_tex", &GroboEffTex},  {"objtex_stgbbf", &g_objBbf},
                                     {"objtex_stg17", &g_obj17},      {nullptr, nullptr}};
// The street objects the first arena places bind their named lists to its archives by name (the
// road objects' broken signs throw stage 17's paper sheets).
KZS_TEXTURE_LIST** g_brommikGroups[] = {Stg17CarTextureLists,     Stg17LightTextureLists,
                                        Stg17SignTextureLists,    VqRoadObjTextureLists,
                                        Stg17RoadObjTextureLists, nullptr};

// Light records: A white, B half grey, C the red light of the 3D cursor.
const StageLightRecord kLightA = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kLightB = {{0.0f, 0.707f, 0.707f}, 0.5f, 0.2f, {0.5f, 0.5f, 0.5f}};
const StageLightRecord kLightC = {{0.0f, 0.707f, 0.707f}, 0.0f, 1.0f, {1.0f, 0.0f, 0.0f}};

// The mech-boss sound table handed with the shared bank: each id plays the cue of its number from
// the shared sheet (the three bosses use ids 0-16).
constexpr auto kSe = SeStageCues<17>();
// The count must agree with the SeStageCues argument above: 17 entries cover ids 0 to 16.
const SeParamTable g_seTable = {17, kSe.entries};
// Kept at file scope because FogTaskManCreate gets its address, and a local in ModuleInit would be
// gone once init returned.
FogRecord g_skavverFog = {};

// One arena's descriptor. The three instances are filled by position, so reordering or inserting a
// field means changing all of them. A null lightFile or fog makes ModuleInit skip that step.
struct GroboModule {
    s32 kind;
    const char* land;
    const char* setFirst;
    const char* setSecond;
    SetObjList* objects;
    const char* lightFile;
    const char* messenger;
    const char* fog;
    TexTableEntry* textures;
    Task* (*create)(const KZS_VECTOR*);
    // Handed to create by address. The values lie inside the matching arena rule: x = 90 within
    // the circle of 120, x = 170 within the box limit of 200.
    KZS_VECTOR start;
    // Becomes the task's exec once BossGroboStart has run, so it must be fit to be called
    // repeatedly.
    TaskRoutine arena;
    u8 clearColour; // the back colour is reset at init and free
};

// Set at the top of ModuleInit and null again at the end of ModuleFree. It is how the one start
// routine shared by the three modes learns which arena is running.
const GroboModule* g_current = nullptr;

// This and the next two wrappers give the boss creators the one signature that the create field
// needs.
Task* CreateBrommik(const KZS_VECTOR* p) {
    return BrommikCreate(p);
}
Task* CreateVarkel(const KZS_VECTOR* p) {
    return VarkelCreate(p);
}
Task* CreateSkavver(const KZS_VECTOR* p) {
    return SkavverCreate(p);
}

const GroboModule kBrommik = {GROBO_BROMMIK,      "objLandTableBossBrommik", "set_b_brommik_s.bin",
                              "set_b_brommik_u.bin", &BrommikObjects,        "stg60_light.bin",
                              "mh0060",           nullptr,                   g_brommikTextures,
                              CreateBrommik,      {90.0f, 0.0f, 0.0f},       ArenaKeepInCircle,
                              0};
const GroboModule kVarkel = {GROBO_VARKEL,       "objLandTableBossGuard0", "SET_B_VARKEL_S.BIN",
                             "SET_B_VARKEL_U.BIN", &VarkelObjects,         "stg61_light.bin",
                             "mh0061",           nullptr,                  g_commonTextures,
                             CreateVarkel,       {170.0f, 0.0f, 0.0f},     ArenaKeepInBox,
                             1};
// The one descriptor without a light file, so the lights from LightsPreset stand, and the one with
// a fog file, which switches on the fog steps in init and free.
const GroboModule kSkavver = {GROBO_SKAVVER,        "objLandTableBossSkavver", "set_b_skavver_s.bin",
                              "set_b_skavver_u.bin", &SkavverObjects,        nullptr,
                              "mh0062",             "stgfd_fog.bin",         g_commonTextures,
                              CreateSkavver,        {170.0f, 0.0f, 0.0f},    ArenaKeepInBox,
                              1};

// Runs before the light file is loaded, so a file's records are applied after these. The first
// arena puts its fourth copy of record A in slot 8 and leaves slot 3 untouched; the other two do
// the reverse.
void LightsPreset(s32 kind) {
    StageLightRecordSet(0, &kLightA);
    StageLightRecordSet(1, &kLightB);
    StageLightRecordSet(2, &kLightA);
    StageLightRecordSet(kind == GROBO_BROMMIK ? 8 : 3, &kLightA);
    StageLightRecordSet(4, &kLightC);
    StageLightPlayer[0] = StageLightPlayer[1] = 0;
    StageLightPlayerDefault = 0;
    StageLightObjIndex = 2;
}

void ModuleInit(const GroboModule& m) {
    g_current = &m;
    LandMeshMode = 0;
    // The export is looked up by name and comes back untyped, so the cast holds only if that name
    // really belongs to a LandTable.
    LandManagerCreate(static_cast<LandTable*>(StageExportNamed(m.land)));
    // The block has to be loaded before the next call, which builds the set objects from it.
    // GroboSetBlock keeps the pointer so that ModuleFree can release it.
    GroboSetBlock = SetFileLoadPair(512, m.setFirst, m.setSecond);
    SetObjectCreate(m.objects, GroboSetBlock);
    CameraFilesLoad();
    // A particle task that already exists is kept instead of making a second one.
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    StageMusicStart("boss_01.adx");
    LightsPreset(m.kind);
    if (m.lightFile) StageLightLoad(m.lightFile);
    // The first arena loads its table before GroboTexLoad and passes the street objects' groups
    // with it. The other two load theirs after GroboTexLoad without groups, so each table is
    // loaded once on either path.
    if (m.kind == GROBO_BROMMIK) TexTableLoad(m.textures, g_brommikGroups);
    MessengerLoad(m.messenger);
    StageHooksInstall(StageHookBit(STAGE_HOOK_DAMAGE));
    GroboTexLoad(m.kind);
    if (m.kind != GROBO_BROMMIK) TexTableLoad(m.textures, nullptr);
    // ModuleFree does not release these textures, so a holder that is still set is reused here.
    if (!ExplosionTexHolder) ExplosionTexLoad();
    if (m.clearColour) kzSetBackColor3(0, 0, 0);
    if (m.fog) FogTaskManCreate(m.fog, &g_skavverFog);
    SeBankLoad("se_ac_bf.mlt", &g_seTable);
    StageCallbacksSet();
}

void ModuleFree(const GroboModule& m) {
    // Turning fog off takes more than clearing the flag: the fog values as they stand after
    // FogReset are also sent to the shader, unless KzFogLock is set.
    if (m.fog) {
        FogReset();
        KzFogEnable = 0;
        if (!KzFogLock) ShaderFogSet(KzFogMode, KzFogNear, KzFogFar, KzFogColour);
    }
    StageHooksClear(StageHookBit(STAGE_HOOK_DAMAGE));
    ParticleCoreTaskRelease();
    GroboTexRelease(m.kind);
    // The groups come first and the table second here, the opposite of TexTableLoad. The first
    // arena passes the same groups it loaded with.
    TexTableRelease(m.kind == GROBO_BROMMIK ? g_brommikGroups : nullptr, m.textures);
    SetObjectFree();
    // Follows SetObjectFree because the set objects were created from this block. It takes the
    // address of the pointer, not the pointer itself.
    StageSetFree(&GroboSetBlock);
    MessengerFree();
    LandManagerFree();
    if (m.clearColour) kzSetBackColor3(0, 0, 0);
    g_current = nullptr;
}

// The mode names are padded with spaces to eight characters. All three records share
// BossGroboStart, which tells the arenas apart through g_current.
ModeRecord g_brommikMode = PlayModeRecord("BROMMIK ", BossBrommikInit, BossBrommikFree, BossGroboStart);
ModeRecord g_varkelMode = PlayModeRecord("BOSS0   ", BossVarkelInit, BossVarkelFree, BossGroboStart);
ModeRecord g_skavverMode = PlayModeRecord("SKAVVER ", BossSkavverInit, BossSkavverFree, BossGroboStart);
} // namespace

SetObjList BrommikObjects = {g_brommikRows.kCount, g_brommikRows.rows};
SetObjList VarkelObjects = {g_varkelRows.kCount, g_varkelRows.rows};
SetObjList SkavverObjects = {g_skavverRows.kCount, g_skavverRows.rows};

// A prolog just points CurrentMode at its record; the loading waits until the record's init is
// called.
void BossBrommikProlog() {
    CurrentMode = &g_brommikMode;
}
void BossVarkelProlog() {
    CurrentMode = &g_varkelMode;
}
void BossSkavverProlog() {
    CurrentMode = &g_skavverMode;
}

void BossBrommikInit() {
    ModuleInit(kBrommik);
}
void BossBrommikFree() {
    ModuleFree(kBrommik);
}
void BossVarkelInit() {
    ModuleInit(kVarkel);
}
void BossVarkelFree() {
    ModuleFree(kVarkel);
}
void BossSkavverInit() {
    ModuleInit(kSkavver);
}
void BossSkavverFree() {
    ModuleFree(kSkavver);
}

// Overwriting the task's exec makes this a one-time step: later calls go straight to the arena
// rule. With g_current null it falls back to the first arena's descriptor.
void BossGroboStart(Task* task) {
    const GroboModule* m = g_current ? g_current : &kBrommik;
    m->create(&m->start); // no boss (null): the arena rule still runs
    task->exec = m->arena;
    // The other two arenas leave the task's disp as it was.
    if (m->kind == GROBO_SKAVVER) task->disp = SkavverScreenTint;
}

// ---- Boss textures ----
namespace {
// Indexed by kind, as GroboTitleTex is, so the order must follow the GROBO_ kind values.
const char* const kTitleNames[GROBO_KIND_COUNT] = {"brommik_title_tex", "varkel_title_tex", "skavver_title_tex"};
}

// A kind out of range skips the title archive but still loads the four shared ones.
void GroboTexLoad(s32 kind) {
    TexArchiveLoad("grobo_tex", &GroboTex);
    TexArchiveLoad("grobo_title_mojitex", &GroboTitleMojiTex);
    if (kind >= 0 && kind < GROBO_KIND_COUNT) TexArchiveLoad(kTitleNames[kind], &GroboTitleTex[kind]);
    TexArchiveLoad("boss_pwguage_tex", &BossGaugeTexList);
    TexArchiveLoad("grobo_eff2_tex", &GroboEff2Tex);
}

// Needs the kind that was given to GroboTexLoad, because just that one title list is released.
void GroboTexRelease(s32 kind) {
    kzReleaseTextureList(&GroboTex);
    kzReleaseTextureList(&GroboTitleMojiTex);
    if (kind >= 0 && kind < GROBO_KIND_COUNT) kzReleaseTextureList(&GroboTitleTex[kind]);
    kzReleaseTextureList(&BossGaugeTexList);
    kzReleaseTextureList(&GroboEff2Tex);
}

// ---- Arena rules ----
void ArenaKeepInBox(Task*) {
    // Each axis is clamped on its own, so a player pushed against a wall can still slide along it:
    // x = 230, z = 50 becomes x = 200, z = 50. Height is left alone, and with no player in slot 0
    // nothing happens.
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    p->pos.x = p->pos.x < -200.0f ? -200.0f : p->pos.x > 200.0f ? 200.0f : p->pos.x;
    p->pos.z = p->pos.z < -175.0f ? -175.0f : p->pos.z > 175.0f ? 175.0f : p->pos.z;
}

void ArenaKeepInCircle(Task*) {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    // Distance from the origin on the ground plane, taken once before either coordinate changes so
    // that both are scaled by the same factor. At x = 150, z = 200 it is 250, the factor is 0.48,
    // and the player lands at 72, 96, exactly 120 out in the same direction. The division is
    // reached only beyond 120, so d cannot be zero there.
    const f32 d = std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z);
    if (d > 120.0f) {
        p->pos.x *= 120.0f / d;
        p->pos.z *= 120.0f / d;
    }
}

u32 SkavverTintColour(s32 frame) {
    // Multiplying as unsigned lets a large frame count wrap instead of overflowing a signed value.
    // The absolute value makes both halves of the sine alike, so the tint pulses twice per sine
    // period.
    const f32 s = std::fabs(kzSin((KZS_ANGLE)(s32)((u32)frame * 512u)));
    // The weight is 1 at frame 0, where the sine is 0, and falls to 0 at either peak. Both colours
    // keep full red; alpha differs, 0x30 (48) against 0x0E (14), as do green and blue.
    return ArgbLerp(0x30FF0000u, 0x0EFF3010u, 1.0f - s);
}

// The colour depends on GameFrameCount alone, so the pulse keeps no state of its own and holds
// still whenever that counter does.
void SkavverScreenTint(Task*) {
    ScreenQuadFill(SkavverTintColour(GameFrameCount));
}
