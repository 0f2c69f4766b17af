// The first final boss's stage module ("boss_last1", mode "LASTBS1 "): the circular water arena,
// its object list, init and free, the first-frame routine that raises the boss, the rule that
// keeps player 1 inside the arena and the animated water surface (see last1.h).
#include <cmath>

#include "src/BossCommon/boss_arena_rows.h"
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_arena.h"
#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Camera/camera_file.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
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
#include "src/land.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/pad.h"
#include "src/object_list_head.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

// Sets up, runs and takes down the boss arena through the three routines held in g_mode. The init
// routine loads textures, objects, paths and models; the start routine then creates the boss and
// replaces the task's exec and disp, so later frames go to the arena rule and the water drawing.
// The rule reads the player's motion number: outside motion 202 he is held inside the ring, during
// it he may leave but can lose a life at one point on the edge. The free routine gives back what
// init loaded and nulls the model pointers the display tests.
void* LastBoss1SetBlock = nullptr;
KZS_TEXTURE_LIST LastBoss1EffTex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss1Eff2Tex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss1ModelTex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss1WaterTex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss1TitleTex = {nullptr, 0};
// The player motion lent to shared slot 202 (no keys of its own here: the rider keeps its pose).
KZS_MOTION LastBoss1PlayerMotion = {nullptr, 63, 3, 62};

namespace {
using namespace objrow;
// Compared with a distance that includes a fixed height part of 6, so the flat limit is slightly
// smaller, about 344.95. The edge point in LastBoss1ArenaKeep has its own 345.0f, which does not
// follow a change made here.
constexpr f32 kKeepRadius = 345.0f;

// The MUKKA row gives its clip range as a square: 2000 units become 4,000,000.
constinit ObjListRows<48> g_objects = {
    ObjArenaHead(0, 33),
    ObjRows(bossrows::kArenaRingRows, 0, bossrows::kArenaEffObjEnd), // the rings, SOAP SW, STOPLSD, EFFOBJ0
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, LensFlareCreate, "EFLENSF0"},
    {D1, 2, SET_CLIP_FIRST, 2000.0f * 2000.0f, MukkaExec, "MUKKA"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, EneSparkCreate, "ENESPARK"},
    {D1W64, 2, SET_CLIP_ALWAYS, 0.0f, MsgerCreate, "MSGER"},
};

KZS_TEXTURE_LIST g_effCommon = {nullptr, 0}, g_objCommon = {nullptr, 0};
// The null pair ends the table. Init loads and the free routine releases through this same table,
// so a list added here needs no further call.
TexTableEntry g_textures[] = {{"efftex_common", &g_effCommon},
                              {"objtex_common", &g_objCommon},
                              {"boss_pwguage_tex", &BossGaugeTexList},
                              {nullptr, nullptr}};

// The -1 row ends the table. Slot 202 is also the motion number LastBoss1ArenaKeep tests, so the
// two must change together.
const StageMotionRecord g_motions[] = {{202, 62, &LastBoss1PlayerMotion}, {-1, 0, nullptr}};

// The two ring paths: a half circle at height 0 from the near side to the far side, out over
// the water and back; ridden underfoot.
PathPoint1 g_ringPoints[2][11];
// The lengths stay 0 until RingPathsBuild has placed the points and measured them.
PathData g_ringPaths[2] = {{1, 11, 0.0f, g_ringPoints[0], PathCtrlInitFeet}, {1, 11, 0.0f, g_ringPoints[1], PathCtrlInitFeet}};
PathData* g_pathList[3] = {&g_ringPaths[0], &g_ringPaths[1], nullptr};

// Mirrors the two arcs through the sign of reach. At i = 4 the angle is a quarter turn, so path 0
// passes x = -6.25 + 153.25 = 147 and path 1 passes x = -6.25 - 152.75 = -159, both at z = 0.
void RingPathsBuild() {
    const f32 startZ[2] = {-195.0f, -199.0f};
    const f32 reach[2] = {153.25f, -152.75f};
    for (s32 k = 0; k < 2; k++) {
        PathPoint1* p = g_ringPoints[k];
        for (s32 i = 0; i < 9; i++) {
            const s32 a = i * 0x1000; // 0 .. half a turn
            p[i].pos = {-6.25f + reach[k] * kzSin(a), 0.0f, startZ[k] * kzCos(a)};
        }
        // Replaces the arc's own last point, z = 195 or 199, so that both paths leave the ring
        // from the same place.
        p[8].pos = {-6.25f, 0.0f, 196.16f};
        p[9].pos = {-6.25f, 0.0f, 1132.31f};
        p[10].pos = {-6.25f, 0.0f, 196.16f};
        // Must follow the last position written, since the segment lengths and angles are worked
        // out from the positions.
        g_ringPaths[k].length = GlidePathPointsFill(p, 11);
    }
}

ModeRecord g_mode = PlayModeRecord("LASTBS1 ", LastBoss1StageInit, LastBoss1StageFree, LastBoss1StageStart);
} // namespace

LastBoss1ExportSet LastBoss1Exports = {};

// Runs at each stage init; a name that is not found leaves a null pointer, and its user then draws
// nothing.
void LastBoss1ExportsBind() {
    // Trees whose models the displays read and patch by hand (a texture number, a shape motion):
    // each taken only whole, its models where its nodes may lead.
    auto obj = [](const char* n) {
        // The cache lives for this one call, so no pointer from an earlier visit to the stage is
        // reused.
        DataExportCache cache = {};
        return static_cast<KZS_OBJECT*>(DataExportOnce(&cache, n, "boss_last1"));
    };
    LastBoss1ExportSet& e = LastBoss1Exports;
    e.water = obj("object_bosslast1_water");
    e.weakBase = obj("object_bl1_weakpoint");
    e.weakGlow = obj("object_bl1_weakpoint_glow");
    e.weakGlowMotion = static_cast<KZS_MOTION*>(StageExportNamed("motion_bl1_weakpoint_glow"));
    e.ikuraFlash = obj("object_bl1_ikura_flash");
    e.spark[0] = obj("object_bl1_enespark0");
    e.spark[1] = obj("object_bl1_enespark1");
}

void LastBoss1ExportsClear() {
    LastBoss1Exports = {};
}

SetObjList LastBoss1Objects = {g_objects.kCount, g_objects.rows};

void LastBoss1ModuleProlog() {
    CurrentMode = &g_mode;
}

// These five lists are outside g_textures, so each needs its own release in LastBoss1StageFree.
void LastBoss1TexturesLoad() {
    TexArchiveLoad("efftex_bosslast1", &LastBoss1EffTex);
    TexArchiveLoad("efftex2_bosslast1", &LastBoss1Eff2Tex);
    TexArchiveLoad("modeltex_bosslast1", &LastBoss1ModelTex);
    TexArchiveLoad("watertex_bosslast1", &LastBoss1WaterTex);
    TexArchiveLoad("titletex_bosslast1", &LastBoss1TitleTex);
}

void LastBoss1StageInit() {
    LandMeshMode = 1;
    LandManagerCreate(static_cast<LandTable*>(StageExportNamed("objLandTableBossLast1")));
    kzSetBackColor3(0xFF333333u, 0xFF333333u, 0xFF333333u);
    // Loaded before SetObjectCreate, which takes the block.
    LastBoss1SetBlock = SetFileLoadPair(512, "set_b_Last1_s.bin", "set_b_Last1_u.bin");
    SetObjectCreate(&LastBoss1Objects, LastBoss1SetBlock);
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    BossFinalLightsSet("stgbl1_light.bin", false);
    StageHooksInstall(StageHookBit(STAGE_HOOK_DAMAGE));
    TexTableLoad(g_textures, nullptr);
    LastBoss1TexturesLoad();
    StageMotionTableAdd(g_motions);
    StageMusicStart("boss_06.adx");
    EnemyKindCountClear();
    StageCallbacksSet();
    CameraFilesLoad();
    // The points and lengths have to be filled before ManagePathCreate receives the list.
    RingPathsBuild();
    ManagePathCreate(g_pathList);
    MessengerLoad("mh0065");
    StageHooksInstall(STAGE_HOOKS_WATER);
    StageSplashPicturesLoad(STAGE_HOOKS_WATER);
    LastBoss1ExportsBind();
    // Player 1's one-player voice bank comes back with the stage bank.
    SeBossBankLoad("se_ac_lb1.mlt", BossFinalSeTable(true), 1);
}

void LastBoss1StageFree() {
    StageHooksClear(StageHookBit(STAGE_HOOK_DAMAGE));
    ParticleCoreTaskRelease();
    TexTableRelease(nullptr, g_textures);
    kzReleaseTextureList(&LastBoss1EffTex);
    kzReleaseTextureList(&LastBoss1Eff2Tex);
    kzReleaseTextureList(&LastBoss1ModelTex);
    kzReleaseTextureList(&LastBoss1WaterTex);
    kzReleaseTextureList(&LastBoss1TitleTex);
    // The set objects go before the block they were created from is freed.
    SetObjectFree();
    StageSetFree(&LastBoss1SetBlock);
    LandManagerFree();
    MessengerFree();
    StageHooksClear(STAGE_HOOKS_WATER);
    StageSplashPicturesRelease(STAGE_HOOKS_WATER);
    StageMotionTableRemove(g_motions);
    // After this LastBoss1WaterDisplay returns at its first test instead of reading a model that
    // is gone.
    LastBoss1ExportsClear();
}

void LastBoss1StageStart(Task* task) {
    LastBoss1Create();
    // Replacing both routines makes this one run a single time, so only one boss is created.
    task->exec = LastBoss1StageExec;
    task->disp = LastBoss1WaterDisplay;
}

void LastBoss1StageExec(Task*) {
    LastBoss1ArenaKeep();
}

void LastBoss1ArenaKeep() {
    TaskData1* p = PlayerData1Tbl[0];
    if (!p) return;
    // The height part is a constant 6, so jumping or falling does not alter the distance, and d is
    // at least 6.
    KZS_VECTOR v = {p->pos.x - LastBoss1Centre.x, 6.0f, p->pos.z - LastBoss1Centre.z};
    const f32 d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const PlayerWork* pw = PlayerWorkTbl[0];
    // A missing PlayerWork counts as not riding, so the ring limit still applies.
    if (!pw || pw->motion.cur != 202) {
        if (d > kKeepRadius) {
            v = {v.x / d, v.y / d, v.z / d};
            // Moves him along the line from the centre and keeps his height. At 400 units out
            // along x, d is about 400.04 and he is put back at about 344.96.
            PlayerSetPosition(0, LastBoss1Centre.x + v.x * kKeepRadius, p->pos.y, LastBoss1Centre.z + v.z * kKeepRadius);
        }
        return;
    }
    // Unlike d, this distance uses his real height and is measured from the fixed world point (0,
    // 0, 345).
    const f32 mx = p->pos.x, my = p->pos.y, mz = p->pos.z - 345.0f;
    const bool nearMouth = std::sqrt(mx * mx + my * my + mz * mz) < 50.0f;
    // A boss task or data block that does not exist counts as not defeated.
    const bool defeat = LastBoss1Task && LastBoss1Task->data1 && LastBoss1Task->data1->action == L1_DEFEAT;
    // Passing the point inside the limit, in action 57 or during the defeat phase costs nothing.
    if (nearMouth && p->action != 57 && d > kKeepRadius && !defeat) {
        PlayerMiss(0);
        PlayerPadOn[0] = 0;
    }
}

void LastBoss1WaterDisplay(Task*) {
    if (!LastBoss1Exports.water || !TexListSetIfLoaded(&LastBoss1WaterTex)) return; // only with its pictures
    // Steps through 16 pictures, one per frame: frame 37 gives number 5. The number is written
    // into the model itself, so it must be set before the draw.
    if (auto* model = static_cast<KZS_CHUNK_MODEL*>(LastBoss1Exports.water->model)) ModelTextureNumberSet(model, GameFrameCount & 15);
    // A failed push returns before the pop, which keeps the matrix stack balanced.
    if (!kzPushMatrix()) return;
    kzTranslateOpt(nullptr, 0.0f, 0.0f, 0.0f);
    kzSetDrawMatrices();
    kzDrawObjectCallback(LastBoss1Exports.water, kzNodeDrawModel);
    kzPopMatrix();
}
