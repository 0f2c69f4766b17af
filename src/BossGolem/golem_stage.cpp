// The golem's arena, the stage module "boss_golem" (mode "GOLEM   "): its object list, init and
// free, the first-frame routine that raises the golem, its lifts and its platforms, and the rule
// that keeps player 1 inside the arena (see golem.h).
#include <cmath>

#include "src/BossCommon/boss_arena_rows.h"
#include "src/BossCommon/boss.h"
#include "src/BossGolem/golem.h"
#include "src/BossGolem/golem_stage.h"
#include "src/BossGolem/o_golem_ashiba.h"
#include "src/BossGolem/o_golem_udreel.h"
#include "src/Camera/camera_file.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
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
#include "src/datalib.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/utility.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/sound_cues.h"

// The distance from the arena's centre that player 1 may not exceed at present. GolemArenaLimit
// switches it between 233.333 and 300.
f32 GolemArenaRadius = 233.333f;
// Set by GolemArenaInit and cleared by GolemArenaFree. The readers here fall back to the plain
// golem's values while it is null.
const GolemStageKind* GolemStageCurrent = nullptr;
void* GolemSetBlock = nullptr;
Task*& GolemSmokeTask = FootstepTasks[FOOTSTEP_SMOKE][0];

namespace {
using namespace objrow;
// GolemArenaLimit compares the current radius with this by exact equality, so the normal radius
// must be assigned from this constant and not computed.
constexpr f32 kRingRadius = 233.333f;

// Clip distances are written as squares: UDREEL's limit is 10000 units and UGOKIDAI's 1000. The
// UDREEL row stands between the two head ranges, so keep the order when editing.
constinit ObjListRows<46> g_objects = {
    ObjArenaHead(0, 28),
    {D1, 2, SET_CLIP_DISTANCE, 10000.0f * 10000.0f, UdreelCreate, "UDREEL"},
    ObjArenaHead(29, 33),
    ObjRows(bossrows::kArenaRingRows), // the rings, SOAP SW, STOPLSD, EFFOBJ0, DMYOBJ
    {14, 2, SET_CLIP_DISTANCE, 1000.0f * 1000.0f, UgokidaiCreate, "UGOKIDAI"},
};

// Lights: record A white, record B grey, both from (0, 0.707, 0.707).
const StageLightRecord kLightA = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
const StageLightRecord kLightB = {{0.0f, 0.707f, 0.707f}, 1.0f, 0.5f, {0.7f, 0.7f, 0.7f}};

// The built-in player motion lent to shared slot 199 while the module runs.
KZS_MOTION g_playerMotion = {nullptr, 63, 3, 62};
// The row with -1 ends the table. Registering and unregistering both pass this same table.
const StageMotionRecord g_motions[] = {{199, 62, &g_playerMotion}, {-1, 0, nullptr}};

// The fall-out table: the arena has no pit.
const FallZone g_zones[] = {{0, nullptr}};

// Each id plays the cue of its number from the arena's sheet (the golem and its platforms use ids
// 0-11).
constexpr auto kSe = SeStageCues<12>();
// The count must stay equal to the number of cues generated above.
const SeParamTable g_seTable = {12, kSe.entries};

// The background's two models, their texture lists and the second one's UV animation, from the
// data module.
DataExportCache g_bgModels[2], g_bgLists[2], g_bgUv;

Task* StageCreate(const KZS_VECTOR* at) {
    return GolemCreate(at);
}
// Besides being this arena's variant, this is what GolemStageStart uses when no current kind is
// set.
const GolemStageKind kGolem = {StageCreate, 237.5f, 9.0f, 0x2400, 0};

ModeRecord g_mode = PlayModeRecord("GOLEM   ", GolemStageInit, GolemStageFree, GolemStageStart);
} // namespace

SetObjList GolemObjects = {g_objects.kCount, g_objects.rows};
KZS_TEXTURE_LIST GolemTitleTexList = {nullptr, 0};
KZS_TEXTURE_LIST* GolemTitleList = nullptr;
KZS_TEXTURE_LIST GolemEffTex = {nullptr, 0}, GolemComTex = {nullptr, 0}, GolemBgTex = {nullptr, 0};

// Publishes the mode record, through which the stage's init, free and first-frame routines are
// reached.
void GolemModuleProlog() {
    CurrentMode = &g_mode;
}

// ---- Shared steps of both golem arenas ----
void GolemArenaInit(const GolemArenaData& a) {
    GolemStageCurrent = a.kind;
    LandMeshMode = 0;
    LandManagerCreate(static_cast<LandTable*>(StageExportNamed(a.land)));
    // Row 3 and group 0 have addresses known only once the data module is there, so they are
    // filled in before the table is loaded. The index is fixed: a row inserted above
    // "objtex_golem" would send the list to the wrong archive.
    a.textures[3].list = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed(a.objTexExport));
    a.groups[0] = static_cast<KZS_TEXTURE_LIST**>(StageExportNamed(a.groupExport));
    TexTableLoad(a.textures, a.groups[0] ? a.groups : nullptr);
    TexTableLoad(a.bgTextures, nullptr);
    *a.setBlock = SetFileLoadPair(512, a.setFirst, a.setSecond);
    // The objects are placed from the set block, so the block has to be loaded first.
    SetObjectCreate(a.objects, *a.setBlock);
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    StageLightRecordSet(0, &kLightA);
    StageLightRecordSet(3, &kLightA);
    StageLightRecordSet(1, &kLightB);
    StageLightRecordSet(2, &kLightB);
    StageLightPlayerSet(0, 0);
    StageLightPlayerSet(1, 0);
    StageLightExtra[0] = StageLightExtra[1] = 2;
    KillPlayerFallingCreate(g_zones);
    GolemMotionRegister();
    StageHooksInstall(StageHookBit(STAGE_HOOK_DAMAGE));
    auto* titles = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_titletex_golem"));
    // After this the pointer is never null, so the load below always has a list to fill and
    // GolemArenaFree releases that same list.
    GolemTitleList = titles ? titles : &GolemTitleTexList;
    TexArchiveLoad("titletex_golem", GolemTitleList);
    if (a.early) a.early();
    if (!GolemSmokeTask) SmokeTaskCreate(0);
    StageMusicStart("boss_02b.adx");
    MessengerLoad(a.messenger);
    // The background task has no work of its own and exists to be drawn. If it cannot be created,
    // the arena goes on without a background.
    if (Task* bg = StageTaskCreate(1, NullRoutine, "BgExec")) bg->disp = GolemBgDisplay;
    EnemyKindCountClear();
    StageCallbacksSet();
    if (!ExplosionTexHolder) ExplosionTexLoad();
    SeBankLoad(a.seBank, a.seTable);
    CameraFilesLoad();
}

// Undoes GolemArenaInit and must get the same record, because it relies on the list and group
// pointers that init wrote into the record's tables.
void GolemArenaFree(const GolemArenaData& a) {
    StageHooksClear(StageHookBit(STAGE_HOOK_DAMAGE));
    ParticleCoreTaskRelease();
    TexTableRelease(a.groups[0] ? a.groups : nullptr, a.textures);
    TexTableRelease(nullptr, a.bgTextures);
    if (GolemTitleList) kzReleaseTextureList(GolemTitleList);
    GolemTitleList = nullptr;
    SetObjectFree();
    // Freed after the set objects, which were created over this block. It takes the address of the
    // pointer, as the record holds a pointer to the variant's own variable.
    StageSetFree(a.setBlock);
    if (GolemSmokeTask) TaskRelease(GolemSmokeTask);
    GolemSmokeTask = nullptr;
    GolemMotionUnregister();
    MessengerFree();
    LandManagerFree();
    GolemStageCurrent = nullptr;
    // Only the table's references are dropped here, so that no lift pointer is carried into the
    // next stage.
    for (Task*& lift : UdreelTable)
        lift = nullptr;
}

namespace {
// The export-bound row last: a missing export ends the table there.
TexTableEntry g_textures[] = {{"efftex_common", &GolemEffTex},
                              {"objtex_common", &GolemComTex},
                              {"boss_pwguage_tex", &BossGaugeTexList},
                              {"objtex_golem", nullptr}, // "texlist_objtex_golem" from the data module
                              {nullptr, nullptr}};
TexTableEntry g_bgTextures[] = {{"bgbossgolem", &GolemBgTex}, {nullptr, nullptr}};
// Row 0 is filled by GolemArenaInit and row 1 ends the list. If the group export is missing, row 0
// stays null and loading and releasing both pass no groups at all.
KZS_TEXTURE_LIST** g_groups[2] = {nullptr, nullptr};

// The record is constant, but the tables it points to are not: init writes through it into
// g_textures and g_groups.
const GolemArenaData kArena = {&kGolem,          "objLandTableBossGolem", g_textures, "texlist_objtex_golem",
                               g_groups,         "gGolemTexlists_boss_golem", g_bgTextures, "set_b_Golem_s.bin",
                               "set_b_Golem_u.bin", &GolemObjects, &GolemSetBlock, "mh0054",
                               "se_ac_sgl.mlt",  &g_seTable,        nullptr};
} // namespace

// The sound id and the two routines are plugged in before the shared init, so they are in place
// before it creates any task. Sound 11 is the last of the 12 cues in g_seTable.
void GolemStageInit() {
    AshibaShakeEndSound = 11;
    GolemPlatformHit = AshibaHit;
    GolemShockRing = ShockRingCreate;
    GolemArenaInit(kArena);
}

void GolemStageFree() {
    GolemArenaFree(kArena);
}

// Runs once, since its last line replaces it with GolemArenaLimit. The two platforms are broken
// only after the ring of platforms has been created.
void GolemStageStart(Task* task) {
    const GolemStageKind* kind = GolemStageCurrent ? GolemStageCurrent : &kGolem;
    const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
    kind->create(&origin);
    UdreelRingCreate(kind->liftHeight, kind->liftUpper);
    AshibaRingCreate();
    AshibaPreBreak(2);
    AshibaPreBreak(10);
    // The radius is a global that outlives the stage, and an earlier visit may have left it at
    // 300.
    GolemArenaRadius = kRingRadius;
    task->exec = GolemArenaLimit;
}

void GolemArenaLimit(Task*) {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    const f32 d = std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z);
    // Dropping below height 120 widens the limit to 300. It narrows again only when the player is
    // back at 120 or higher and already inside 233.333; at height 130 and distance 280 it stays at
    // 300, so he is not yanked inward.
    if (GolemArenaRadius != kRingRadius) {
        if (p->pos.y >= 120.0f && d < kRingRadius) GolemArenaRadius = kRingRadius;
    } else if (p->pos.y < 120.0f) {
        GolemArenaRadius = 300.0f;
    }
    // Scales x and z together, which keeps his direction from the centre and leaves his height
    // alone. With a limit of 300, (280, 210) is at distance 350 and becomes (240, 180). The
    // distance is above a positive limit here, so the division cannot be by zero.
    if (d > GolemArenaRadius) {
        p->pos.x *= GolemArenaRadius / d;
        p->pos.z *= GolemArenaRadius / d;
    }
}

// White with a pulsing alpha in the top byte, repeating every 60 frames. It rises over steps 0 to
// 4 and falls to zero at step 59: step 2 gives 127, steps 4 and 5 give 255, and step 32 gives 127
// again.
u32 GolemHallTint(s32 frame) {
    const s32 m = ClockStep(frame, 1, 60);
    const f32 a = 255.0f * (m <= 4 ? (f32)m * 0.25f : (f32)(59 - m) / 54.0f);
    return ((u32)(s32)a << 24) | 0xFFFFFF;
}

void GolemBgDisplay(Task*) {
    const s32 t = GameFrameCount;
    const u32 colour = GolemHallTint(t);
    // Each model draws only with its list's textures.
    KZS_TEXTURE_LIST* list0 = DataTextureListLoaded(&g_bgLists[0], "texlist_golem_bg_hall", "GolemBgDisplay");
    if (KZS_CHUNK_MODEL* hall =
            DataChunkModelOnce(&g_bgModels[0], "object_golem_bg_hall", "GolemBgDisplay");
        hall && list0) {
        kzSetTextureList(list0);
        ModelDrawTinted(colour, hall); // plainly when untinted or without a material chunk
    }
    KZS_TEXTURE_LIST* list1 = DataTextureListLoaded(&g_bgLists[1], "texlist_golem_bg_flow", "GolemBgDisplay");
    if (KZS_CHUNK_MODEL* flow =
            DataChunkModelOnce(&g_bgModels[1], "object_golem_bg_flow", "GolemBgDisplay");
        flow && list1) {
        kzSetTextureList(list1);
        // The animation advances one step every two frames, and the negated count runs it
        // backwards. Without the export the flow model is still drawn, just not animated.
        if (const auto* uv = static_cast<const UvAnim*>(
                DataExportOnce(&g_bgUv, "golem_bg_flow_uvcinfo", "GolemBgDisplay")))
            UvAnimApply(uv, flow, (u32)(-(t >> 1)));
        // The same flags are set and cleared around the draw so they do not carry over to later
        // models. A variant with zero flags skips both calls.
        const u32 flags = GolemStageCurrent ? GolemStageCurrent->bgFlowFlags : 0x2400u;
        if (flags) DrawCtrlSet(flags);
        kzDrawModel(flow);
        if (flags) DrawCtrlClear(flags);
    }
}

void GolemMotionRegister() {
    StageMotionTableAdd(g_motions);
}

void GolemMotionUnregister() {
    StageMotionTableRemove(g_motions);
}
