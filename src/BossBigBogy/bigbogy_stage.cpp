// The ghost boss's arena, the stage module "boss_bigbogy" (mode "BIGBOGY ", stage 63): its object
// list, init and free, the first-frame routine that raises the boss and the rule that keeps
// player 1 within 260 of the arena centre.
#include <cmath>
#include <cstring>

#include "src/BossBigBogy/bigbogy.h"
#include "src/BossCommon/boss.h"
#include "src/Camera/camera_file.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_light.h"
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
#include "src/adx.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/stg25_Yorrik/o_dc_sandglass.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/sound_cues.h"

// The arena's centre, floor and radius, shared by the stage and the boss. BigBogyStageInit loads
// what the stage needs, BigBogyStageStart hands this record to the new boss and then swaps the
// task's routine for the per-frame clamp, and BigBogyStageFree gives the resources back. The
// record is global, so the pointer passed to the boss remains valid.
const BogyArena BogyArenaRecord = {200.0f, -40.0f, 0.0f, 200.0f};
// Owned by the stage: loaded in BigBogyStageInit, used by the object placement, and released in
// BigBogyStageFree.
void* BigBogySetBlock = nullptr;

namespace {
using namespace objrow;
// A distance of 2000 stored as its square, the form the distance-clipped rows below take.
constexpr f32 kFar = 2000.0f * 2000.0f;

// Position in the table is the object's number, so rows must not be inserted or reordered. The
// head ranges exclude their end: (3, 4) fills row 3, LIGHT SW is row 4, (5, 33) fills rows 5 to
// 32, E KUMI is 33 and MSGER 47, which makes 48.
constinit ObjListRows<48> g_objects = {
    {D1W64, 2, 0, 0.0f, SampleBlockSCreate, "SAMPLE S"},
    {D1W64, 2, 0, 0.0f, SampleBlockMCreate, "SAMPLE M"},
    {D1W64, 2, 0, 0.0f, SampleBlockLCreate, "SAMPLE L"},
    ObjArenaHead(3, 4),
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    ObjArenaHead(5, 33),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, SET_CLIP_DISTANCE, kFar, ShoukoExec, "E SHOUKO"},
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGhostExec, "E GHOST"},
    {D1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},
    {D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    {D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},
    {D1W64, 2, SET_CLIP_DISTANCE, kFar, SandglassCreate, "SANDGLASS"},
    {D1W64, 2, SET_CLIP_DISTANCE, kFar, bogy::DoorCreate, "DOOR"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, LensFlareCreate, "EFLENSF0"},
    {D1W64, 2, SET_CLIP_ALWAYS, 0.0f, MsgerCreate, "MSGER"},
};

// Records A and B hold the same values, while C and D differ from them in the numbers after the
// direction. BigBogyStageInit spreads the four over six light slots.
const StageLightRecord kLightA = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.2f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kLightB = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.2f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kLightC = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kLightD = {{0.0f, 0.707f, 0.707f}, 0.0f, 1.0f, {1.0f, 0.5f, 0.5f}};

// Empty until TexTableLoad fills them through the table below; TexTableRelease empties them by the
// same table.
KZS_TEXTURE_LIST g_effCommon = {nullptr, 0}, g_objCommon = {nullptr, 0}, g_objBoss = {nullptr, 0},
                 g_objStg25 = {nullptr, 0};
// Pairs an archive name with the list it is loaded into. The null pair ends the table and has to
// stay last.
TexTableEntry g_textures[] = {{"efftex_common", &g_effCommon},
                              {"objtex_common", &g_objCommon},
                              {"objtex_bossbogy", &g_objBoss},
                              {"boss_pwguage_tex", &BossGaugeTexList},
                              {"objtex_stg25", &g_objStg25},
                              {nullptr, nullptr}};
// The model texture lists the table binds by name: the doors' list.
KZS_TEXTURE_LIST** g_modelGroups[] = {bogy::DoorTextureLists, nullptr};

// The boss's sound bank, of the stage banks' family: each id plays the cue of its number from the
// arena's sheet (the boss and its pieces use ids 0-19).
constexpr auto kSe = SeStageCues<20>();
// The count has to match the number of cues generated above.
const SeParamTable g_seTable = {20, kSe.entries};

constexpr u32 kBack0 = 0xBBBBFF, kBack1 = 0xFF3333FF, kBack2 = 0x3333FF;

// Ties the stage to its mode: the routines for init, free and the first frame are reached through
// this record once the prolog has made it current.
ModeRecord g_mode = PlayModeRecord("BIGBOGY ", BigBogyStageInit, BigBogyStageFree, BigBogyStageStart);
} // namespace

SetObjList BigBogyObjects = {g_objects.kCount, g_objects.rows};
// These three are loaded one by one outside the table, so the free routine has to release each of
// them by hand.
KZS_TEXTURE_LIST BogyModelTex = {nullptr, 0}, BogyEffectTex = {nullptr, 0}, BogyTitleTex = {nullptr, 0};

void BigBogyModuleProlog() {
    CurrentMode = &g_mode;
}

void BigBogyModuleEnd() {}

// Builds the stage in order of need: land first, then the set block before the objects placed from
// it. Whatever is acquired here needs its counterpart in BigBogyStageFree.
void BigBogyStageInit() {
    LandManagerCreateSorted(static_cast<LandTable*>(StageExportNamed("objLandTableBossBigBogy")));
    kzSetBackColor3(kBack0, kBack1, kBack2);
    BigBogySetBlock = SetFileLoadPair(512, "set_b_BigBogy_s.bin", "set_b_BigBogy_u.bin");
    SetObjectCreate(&BigBogyObjects, BigBogySetBlock);
    CameraFilesLoad();
    // The particle task may already exist, and the test prevents a second one.
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    // The stage's direction vector (the library's first default light vector) points up; the
    // display defaults put it back when the module ends.
    KzDefaultLightVectors[0] = {0.0f, 1.0f, 0.0f};
    StageLightRecordSet(0, &kLightA);
    StageLightRecordSet(1, &kLightB);
    StageLightRecordSet(2, &kLightB);
    StageLightRecordSet(3, &kLightC);
    StageLightRecordSet(9, &kLightC);
    StageLightRecordSet(4, &kLightD);
    // Both player entries are cleared first, then the default set 2 is applied.
    StageLightPlayer[0] = StageLightPlayer[1] = 0;
    StageLightPlayerDefaultSet(2);
    StageLightObjIndexSet(2);
    // The free routine clears exactly these two hooks, so a hook added here must be added there
    // too.
    StageHooksInstall(StageHookBit(STAGE_HOOK_DAMAGE) | StageHookBit(STAGE_HOOK_PARTICLE));
    TexTableLoad(g_textures, g_modelGroups);
    TexArchiveLoad("modeltex_bossbogy", &BogyModelTex);
    TexArchiveLoad("efftex_bossbogy", &BogyEffectTex);
    TexArchiveLoad("titletex_bossbogy", &BogyTitleTex);
    StageMusicStart("boss_02a.adx");
    MessengerLoad("mh0063");
    SeBankLoad("se_ac_bb.mlt", &g_seTable);
    kzEnableBackColor3();
    kzSetBackColor3(kBack0, kBack1, kBack2);
    kzDisableBackColor3();
    // Clears the whole switch array, so that no switch starts out pressed from an earlier stage.
    std::memset(SwitchFlags, 0, sizeof(SwitchFlags));
    StageCallbacksSet();
}

// Hooks and particles go first, then textures, and the placed objects before the set block they
// were created from. The land goes last, the reverse of its place in the init.
void BigBogyStageFree() {
    StageHooksClear(StageHookBit(STAGE_HOOK_DAMAGE) | StageHookBit(STAGE_HOOK_PARTICLE));
    ParticleCoreTaskRelease();
    TexTableRelease(g_modelGroups, g_textures);
    kzReleaseTextureList(&BogyModelTex);
    kzReleaseTextureList(&BogyEffectTex);
    kzReleaseTextureList(&BogyTitleTex);
    SetObjectFree();
    // The address is passed so that the pointer itself can be handled by the release; a block that
    // was not loaded is skipped.
    if (BigBogySetBlock) StageSetFree(&BigBogySetBlock);
    MessengerFree();
    kzSetBackColor3(0, 0, 0);
    LandManagerFree();
}

// Runs for one frame. The boss appears on the ring at the side of lower x, at 200 - 200 = 0, on
// the floor height. Changing exec at the end is what prevents a second boss on the next frame.
void BigBogyStageStart(Task* task) {
    const BogyArena& a = BogyArenaRecord;
    const KZS_VECTOR at = {a.x - a.radius, a.floor, a.z};
    BossBogyCreate(&at, 0, &a);
    task->exec = BigBogyStageExec;
}

void BigBogyStageExec(Task*) {
    BigBogyArenaClamp();
}

// Pulls player 1 back onto the limit circle along the line from the centre. Height and speed are
// left alone, so a player pushing outwards slides along the edge.
void BigBogyArenaClamp() {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const f32 vx = p->pos.x - BOGY_CENTRE_X, vz = p->pos.z - BOGY_CENTRE_Z;
    const f32 len = std::sqrt(vx * vx + vz * vz);
    // Also covers a player exactly at the centre, where the length is 0 and the divisions below
    // would fail.
    if (len <= BOGY_CLAMP) return;
    // vx / len is the direction with length 1. With a limit of 260, a player at offset (312, 0)
    // from the centre is put back to (260, 0).
    p->pos.x = BOGY_CENTRE_X + BOGY_CLAMP * (vx / len);
    p->pos.z = BOGY_CENTRE_Z + BOGY_CLAMP * (vz / len);
}
