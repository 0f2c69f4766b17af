// Stage 24, the fox's walker run inside the engine (see stg24.h).
#include "src/stg24_Quessar/stg24.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_emerald.h"
#include "src/OBJECT/o_goalring.h"
#include "src/OBJECT/o_gravsource.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_kd_asiba.h"
#include "src/OBJECT/o_kd_door.h"
#include "src/OBJECT/o_kd_itembox.h"
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/o_kd_warphole.h"
#include "src/OBJECT/o_levelupdai.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_linklink.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_pemupipe.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_sampleblock.h"
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/adx.h"
#include "src/card.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_fog.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg22_Fennick/o_cg_lazer.h"
#include "src/stg22_Fennick/o_cg_mecha.h"
#include "src/stg22_Fennick/stg22.h"
#include "src/stg24_Quessar/o_ee_asiba.h"
#include "src/stg24_Quessar/o_ee_bridge.h"
#include "src/stg24_Quessar/o_ee_capsulebomb.h"
#include "src/stg24_Quessar/o_ee_cont.h"
#include "src/stg24_Quessar/o_ee_drr.h"
#include "src/stg24_Quessar/o_ee_hatch.h"
#include "src/stg24_Quessar/o_ee_lamp.h"
#include "src/stg24_Quessar/o_ee_mujingun.h"
#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/stg24_Quessar/o_ee_tank.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

void* Stage24SetBlock = nullptr;
// Set by Background when the task is made and cleared by Stage24BgForget when that task goes.
Task* Stage24BgTask = nullptr;
// The power core is placed here by stg24::ObjSetManExec, which also measures the players' distance
// from this point.
const KZS_VECTOR Stage24CorePoint = {-5.7805023f, -1786.0f, -9150.0f};
const KZS_VECTOR Stage24VoicePoint = {-9.0f, -1480.0f, -9150.0f};

namespace {
using namespace objrow;

// A row's place is its type number, so rows cannot be inserted or removed without renumbering the
// placements. ObjHead(a, b) fills rows a up to but not including b: after ObjHead(0, 14) GOALRING
// is 14 and EMERALD 15. The _FAR types reuse a create routine with another clip value, for example
// 1440000 (1200 squared) against 360000 (600 squared) for the capsule bomb.
constinit ObjListRows<93> g_objects = {
    ObjHead(0, 14),
    {D1, 2, C, 1210000.0f, GoalRingCreate, "GOALRING"},
    {D1, 2, 0x4, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHead(16, 17), // 16
    {D1, 2, C, 1000000.0f, OriCreate, "ORI"},
    {D1, 2, 0x5, 160000.0f, DynamiteCreate, "DYNAMITE"},
    {D1, 2, C, 360000.0f, ContWoodCreate, "CONTWOOD"},
    {D1, 2, C, 360000.0f, ContIronCreate, "CONTIRON"}, // 20
    ObjHead(21, 25),
    {D1W64, 2, C, 90000.0f, MsgerCreate, "MSGER"}, // 25
    ObjHead(26, 27), // 26
    {D1, 2, C, 250000.0f, SolidBoxCreate, "SOLIDBOX"},
    ObjHead(28, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 56),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, SET_CLIP_FIRST | C, 490000.0f, EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"}, // 60
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, SET_CLIP_FIRST, 640000.0f, MukkaExec, "MUKKA"},
    {D1W56, 2, C, 640000.0f, BridgeCreate24, "BRIDGE"}, // 65
    {D1W56, 2, C, 640000.0f, HatchACreate, "HATCH_A"},
    {D1W56, 2, C, 640000.0f, HatchBCreate, "HATCH_B"},
    {D1W56, 2, C, 360000.0f, StepCreate, "STEP"},
    {D1, 2, C, 1000000.0f, WindCreate24, "WIND"},
    {D1, 2, C, 1000000.0f, Wind2Create24, "WIND2"}, // 70
    {D1W56, 2, C, 640000.0f, BridgeDynaCreate, "BRIDGE_DYNA"},
    {D1W56, 2, C, 1000000.0f, PowerCoreCreate, "DORYOKURO"},
    {D1, 2, 0, 0.0f, EeShutterCreate, "SHUTTER"},
    {D1, 2, C, 360000.0f, MujinGunCreate, "MUJINGUN"},
    {D1, 2, C, 1000000.0f, KazObjCreate24, "KAZOBJ"}, // 75
    {D1W56, 2, C, 1000000.0f, LastStepCreate, "LASTSTEP"},
    {D1, 2, C, 360000.0f, CamVCreate, "CAMV"},
    {D1, 2, C, 360000.0f, CamHCreate, "CAMH"},
    {D1, 2, C, 1440000.0f, CapsuleBombCreate, "CAPSULEBOMB_FAR"},
    {D1, 2, C, 360000.0f, LampOrangeCreate, "L_ORANGE"}, // 80
    {D1, 2, C, 360000.0f, LampBlueCreate, "L_BLUE"},
    {D1, 2, C, 1000000.0f, EeContCreate, "EECONT"},
    {D1, 2, 0, 0.0f, stg22::DitchCreate, "DITCH"},
    {D1, 2, C, 640000.0f, MachineCreate, "MACHINE"},
    {D1W56, 2, 0, 0.0f, stg22::LaserCreate, "LAZER"}, // 85
    {D1, 2, SET_CLIP_FIRST, 0.0f, EPathVendraExec, "E PATHVENDRA"},
    {D1W56, 2, C, 360000.0f, StepBCreate, "STEPB"},
    {D1, 2, C, 360000.0f, Stg24TankCreate, "TANK"},
    {D1, 2, C, 360000.0f, CapsuleBombCreate, "CAPSULEBOMB"},
    {D1, 2, C, 1000000.0f, EeShutterCreate, "SHUTTER_FAR"}, // 90
    {D1W56, 2, C, 1000000.0f, StepCreate, "STEP_FAR"},
    {D1W56, 2, C, 1000000.0f, StepBCreate, "STEPB_FAR"},
};
// Catches a row added or lost without the matching change to the type numbers.
static_assert(g_objects.kCount == stg24::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx24" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg24", "efftex_common", "objtex_common"}};
// Kept apart from the other archives because it is bound to the lists in g_bgGroups, which Early
// puts together at run time.
constinit StageTextures<1, 0> g_texBg{{"bgtex24"}};
const char* const kTextureExports[] = {"texlist_landtx24", nullptr};
// The background archive binds the sky's list, then the poison and the flip-book land lists of
// the data module (those it has).
KZS_TEXTURE_LIST* g_bgBound[4] = {nullptr};
// Points at g_bgBound, which has room for the three possible lists and the closing null.
KZS_TEXTURE_LIST** g_bgGroups[] = {g_bgBound, nullptr};
// The flip-book and poison land with their lists (the data module's; null when missing).
KZS_TEXTURE_LIST* g_landUvTex = nullptr;
// Early looks up these lists and tables again at each stage start. Any of them may be null;
// UseEntry and DrawLandPieces then draw nothing.
KZS_TEXTURE_LIST* g_landPoisonTex = nullptr;
LandTable* g_landUv = nullptr;
LandTable* g_landPoison = nullptr;

// ---- Attribute map ----------------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0x18432, 0xFFFF0000, 0xD826,  0xFFFF00FF, 0x30104,
                            0xFF00FFFF, 0x830C,     0xFFFF7D00, 0x6008,  0xFF0000FF, 0x218,   0xFF007D00, 0x20C10,
                            0xFF7D007D, 0x10860,    0xFF7D0000, 0x3040,  0xFF007D7D, 0x610C0, 0xFF00FF00, 0x4600,
                            0xFF00007D, 0x2180};
// The table is read in pairs, a map colour and then its attribute bits (0xFFFFFF00 goes with
// 0x18432), so 26 values make the 13 entries given in kFrame.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 26);
const KZS_VECTOR kAttrOrigin = {-3216.0f, 0.0f, 419.203125f};
const KZS_VECTOR kAttrCell = {19.80198f, 0.0f, 19.920319f};

// ---- Lights, fog, sound, zones, paths, motions ------------------------------------------------
FogRecord g_fog;

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<29>();
// The 29 here and in SeStageCues above must change together.
const SeParamTable g_seTable = {29, kSe.entries};

// The stage's own world data from the data module: its five fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 24, .zoneCount = 5, .zoneFlags = 0x3FFFF};
// Motion 86 of the 33-node walker, from the data module.
const StageMotionName kMotionNames[] = {{86, 33, "motion_stg24_player086"}, {-1, 0, nullptr}};
// One cache for each named motion. The record array below is one longer, like the name list with
// its closing row; a new motion needs all three to grow.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Sky ---------------------------------------------------------------------------------------
// The two sky objects (an outer shell and a smaller inner one) and their texture list come from
// the data module.
DataExportCache g_sky[2], g_skyTex;
// Same order as g_sky: 0 is the outer shell, 1 the inner one.
const char* const kSkyNames[2] = {"object_stg24_sky0", "object_stg24_sky1"};
// Holds the missing-table warning of Stage24BgExec to one per visit; Early clears it.
bool g_uvWarned = false;

// Fits kzDrawModel to the untyped model pointer that kzDrawObjectCallback hands over.
s32 DrawChunkNode(void* model) {
    return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
}

// Hooked into kFrame as the early step: it finds the data module's land and texture lists and
// fills g_bgBound, which the background archive is bound to.
void Early() {
    g_landUvTex = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx24_uv"));
    g_landPoisonTex = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_landtx24_Poison"));
    g_landUv = static_cast<LandTable*>(StageExportNamed("objLandTable0024_uv"));
    g_landPoison = static_cast<LandTable*>(StageExportNamed("objLandTable0024_Poison"));
    g_uvWarned = false;
    // Lists that are missing are skipped and the later ones move up, so there is no gap: without
    // the poison list the array holds sky, flip-book, null.
    s32 n = 0;
    for (KZS_TEXTURE_LIST* list : {static_cast<KZS_TEXTURE_LIST*>(StageExportNamed("texlist_stg24_sky")),
                                   g_landPoisonTex, g_landUvTex})
        if (list) g_bgBound[n++] = list;
    g_bgBound[n] = nullptr;
}

void Background() {
    // The poison land has its own draw slot, apart from the one that draws the sky and the
    // flip-book land.
    const TwoPlayerBgRow row = {Stage24BgExec, Stage24BgDraw, nullptr, Stage24BgDrawPoison, Stage24BgForget};
    // The pointer changes only when a task was really made.
    if (Task* t = TwoPlayerBgExecCreate(row)) Stage24BgTask = t;
}

void Extras() {
    BrokenDownSmokeCreate();
    FogTaskManCreateEmpty();
    // Fills g_fog, which Stage24Exec then selects every frame.
    FogFileLoad("stg24_fogA.bin", &g_fog);
    ExplosionTexLoad();
}

void FreeTail() {
    // Cleared so that the next run of the stage finds no manager and makes a new one.
    ObjSetManTask = nullptr;
}

// The one description of the stage, handed to both StageFrameInit and StageFrameFree, so that what
// is set up and what is torn down come from the same record. The stage's own steps hang on it as
// the early, background, extras and freeTail hooks.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "QUESSAR.BMP", .attrColours = kAttrColours, .attrColourCount = 13, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .setMin = 2048, .objects = &Stage24Objects, .setBlock = &Stage24SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg24_light.bin", .lightUp = 1,
    .music = "q_essar.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_ee.mlt", .seTable = &g_seTable,
    .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail
};

// Ties the stage's init, free and per-frame routines together; Stage24Prolog makes it the current
// mode.
ModeRecord g_mode = {{'S', 'T', 'G', '2', '4', ' ', ' ', ' '}, 0, Stage24Init, Stage24Free, MODE_EXEC_TASK(Stage24Exec)};

// The land piece rule of the flip-book and poison land: each entry of the table visible on the
// screen's land mask whose centre lies within the draw depth.
void DrawLandPieces(const LandTable* table) {
    if (!table || !table->entries) return;
    // A current screen other than 0 or 1 falls back to screen 0, which keeps the index inside the
    // mask table.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const s32 mask = LandScreenMask[screen];
    const s32 count = LandEntryCount(table);
    for (s32 i = 0; i < count; i++) {
        const LandEntry& e = table->entries[i];
        // A group mask of 0 means the piece belongs to no group and passes on every screen.
        if (!e.object || (e.groupMask != 0 && !(e.groupMask & (u32)mask))) continue;
        if (!LandEntryObjectReadable(e, sizeof(KZS_CHUNK_MODEL))) continue;
        KZS_VECTOR v;
        // The centre is taken through the current matrix into view space, where the camera looks
        // along negative z; the depth is therefore -z.
        kzCalcPointCurrent(&e.centre, &v);
        const f32 depth = -v.z;
        // The far limit tests the centre alone, the near one allows for the radius: with radius
        // 100 a centre 60 behind the camera (depth -60) is still drawn, one 120 behind is not. The
        // push is tested last, so a skipped piece leaves nothing to pop.
        if (!(depth < 2000.0f && depth > -e.radius) || !kzPushMatrix()) continue;
        KZS_MATRIX* m = kzMatrixStack.current;
        const KZS_OBJECT* o = e.object;
        kzTranslate(m, o->pos[0], o->pos[1], o->pos[2]);
        // Turned Z, Y, X on the matrix, so the model itself is rotated about x first. Zero angles
        // are left out as they change nothing.
        if (o->ang[2]) kzRotateZ(m, o->ang[2]);
        if (o->ang[1]) kzRotateY(m, o->ang[1]);
        if (o->ang[0]) kzRotateX(m, o->ang[0]);
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(o->model));
        kzPopMatrix();
    }
}

// A one-entry list of entry k of a texture list (nothing when the list is missing or short, or the
// entry holds no texture: its archive did not load).
bool UseEntry(const KZS_TEXTURE_LIST* list, s32 k) {
    // Static because the library is handed its address and may still use it after this returns.
    // Both land passes share it, so each must call this again before drawing.
    static KZS_TEXTURE_LIST one = {nullptr, 1};
    if (k < 0 || !TexListEntryWindow(list, (u32)k, &one) || !TexListHoldsTexture(&one)) return false;
    kzSetTextureList(&one);
    return true;
}
} // namespace

SetObjList Stage24Objects = {g_objects.kCount, g_objects.rows};

void Stage24Prolog() {
    // Only selects the mode record; the loading is left to Stage24Init.
    CurrentMode = &g_mode;
}

void Stage24Init() {
    StageFrameInit(kFrame);
}

void Stage24Free() {
    StageFrameFree(kFrame);
}

// Applies what the gravity record found at a player's position asks for. The flag bits are
// independent and are handled in a fixed order, so one record can move the player, then shift him
// by his gravity, then start a miss.
void Stage24GravityEffects(s32 i, const GravityRecord& g) {
    TaskData1* d = PlayerData1Tbl[i];
    if (!d) return;
    // Bit 0x2 carries the player along by the record's second vector on each call.
    if (g.flags & 0x2) PlayerSetPosition(i, d->pos.x + g.second.x, d->pos.y + g.second.y, d->pos.z + g.second.z);
    if (g.flags & 0x4) {
        const PlayerWork* pw = PlayerWorkTbl[i];
        // Bit 0x4 adds the gravity value of the player's own physics to his height, or 0 when he
        // has no work record.
        PlayerSetPosition(i, d->pos.x, d->pos.y + (pw ? pw->phys.gravity : 0.0f), d->pos.z);
    }
    if (g.flags & 0x8) {
        const PlayerWork* pw = PlayerWorkTbl[i];
        // Bit 0x8 is a death zone. A miss starts only while the fall-kill task exists without a
        // child and the player is not already marked as missed, so staying inside the zone does
        // not start it anew each frame.
        if (FallKillTask && !FallKillTask->child && !(pw && (pw->status & PLWS_MISSED))) PlayerMissStart(i);
    }
}

void Stage24Exec(Task*) {
    // Made on the first frame and again whenever the pointer is null; a failed spawn is simply
    // tried again next frame.
    if (!ObjSetManTask) {
        Task* t = StageTaskCreate(2, stg24::ObjSetManExec, "ObjSetManExec");
        if (t) {
            // The destructor clears ObjSetManTask, so the pointer does not outlive the task.
            t->dest = stg24::ObjSetManForget;
            ObjSetManTask = t;
        }
    }
    // Set anew every frame: the stage's one fog record, with no second record and no blend.
    FogRecordA = &g_fog;
    FogRecordB = nullptr;
    FogBlend = 0.0f;
    for (s32 i = 0; i < 2; i++) {
        // The second slot is empty in a one-player game, so each player is tested by himself.
        TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        GravityRecord g;
        GravityAt(&g, &d->pos);
        Stage24GravityEffects(i, g);
    }
}

namespace stg24 {
// Runs two unrelated things from one task: it keeps the power core alive as its child only while a
// player is near, and it plays two voice lines in turn, using its timer as both the trigger and
// the clock.
void ObjSetManExec(Task* task) {
    TaskData1* d = task->data1;
    if (PlayerData1Tbl[0] && PlayerInSphere(&Stage24CorePoint, 1500.0f)) {
        // The child pointer tells whether the core exists, so at most one is made at a time.
        if (!task->child) {
            if (Task* c = TaskSpawnChild(TASK_DATA1, PowerCoreCreate, task)) {
                if (c->data1) {
                    // The core made here has no placement of its own to take a position from, so
                    // its place and angles are given right after the spawn.
                    c->data1->pos = Stage24CorePoint;
                    c->data1->ang[0] = c->data1->ang[1] = c->data1->ang[2] = 0;
                }
            }
        }
    } else if (task->child) {
        // The core is let go by swapping its routine, so it is released on its own next run.
        // Coming near again makes a new one.
        task->child->exec = TaskRelease;
    }
    // Timer 0 means still waiting. Only story 1 starts the lines, and only player 0 is measured.
    if (d->timer == 0 && Progress.currentStory == 1) {
        if (const TaskData1* p = PlayerData1Tbl[0]) {
            const f32 dx = p->pos.x - Stage24VoicePoint.x, dz = p->pos.z - Stage24VoicePoint.z;
            // The zone is an upright cylinder, 150 in radius and 30 up and down from the point.
            // The flat distance is compared squared, which saves a root.
            if (dx * dx + dz * dz < 150.0f * 150.0f && std::fabs(p->pos.y - Stage24VoicePoint.y) < 30.0f) d->timer = 1;
        }
    }
    // The first line starts in the same run that sets the timer to 1, the second 239 runs later.
    if (d->timer == 1) VoiceStart(0, 205);
    if (d->timer == 240) VoiceStart(0, 206);
    // Counting stops at 10000. The timer thus stays away from 0, so the lines play once in the
    // task's life, and it does not run on until it wraps.
    if (d->timer != 0 && d->timer < 10000) d->timer++;
}

void ObjSetManForget(Task* task) {
    // Compared first, so the end of an older task does not wipe the pointer to a newer one.
    if (ObjSetManTask == task) ObjSetManTask = nullptr;
}
} // namespace stg24

// ---- The background task ----------------------------------------------------------------------

bool Stage24SkyVisible(f32 x, f32 z) {
    // The sky is hidden while the camera is within 180 (32400 is its square) of this upright axis,
    // whatever its height. At x 89, z -9150 the distance is 100 and the sky is off; at x 189 it is
    // 200 and the sky is on.
    const f32 dx = -11.0f - x, dz = -9150.0f - z;
    return !(dx * dx + dz * dz < 32400.0f);
}

s32 Stage24UvLandFrame(s32 frame) {
    // Two frames to a step, nine steps to a round. The picture goes up and back with the top one
    // held twice: 0 1 2 3 4 4 3 2 1, then again after 18 frames. The unsigned division keeps the
    // index from going negative.
    const s32 l = (s32)(((u32)frame / 2) % 9);
    return l < 5 ? l : 9 - l;
}

s32 Stage24PoisonFrame(s32 frame) {
    // Thirteen pictures of two frames each, which start over from 0 after 26 frames instead of
    // running back.
    return (s32)(((u32)frame / 2) % 13);
}

void Stage24BgExec(Task*) {
    const auto* rows = static_cast<const UvScrollEntry*>(GetDataExport("uvcd_stg24"));
    const auto* count = static_cast<const s32*>(GetDataExport("uvcdCount_stg24"));
    if (!rows || !count) {
        // The lookup is repeated every frame, so without the flag this warning would fill the log.
        if (!g_uvWarned) GameLogWarn("stg24: no UV animation table (uvcd_stg24 / uvcdCount_stg24); nothing is animated");
        g_uvWarned = true;
        return;
    }
    // The module's row count goes through a check against the table before the loop relies on it.
    const u32 n = DataTableRows(rows, count, sizeof(UvScrollEntry), "stage 24 UV animation");
    for (u32 i = 0; i < n; i++) {
        const UvScrollEntry& r = rows[i];
        auto* model = DataRowModel(r.object, "stage 24 UV animation");
        // A row whose model or animation record fails its check is skipped, and the rest still
        // move.
        if (!model || !DataRecordWithin(r.uv, sizeof(UvAnim), "stage 24 UV animation")) continue;
        // The animation clock runs at four units a frame and is taken from the global frame count,
        // so nothing has to be stored between frames.
        UvAnimApply(r.uv, model, (u32)GameFrameCount * 4);
    }
}

void Stage24BgDraw(Task*) {
    const CameraView* v = TwoPlayerScreenCamera();
    // The sky draws only with its own list.
    if (v && Stage24SkyVisible(v->pos.x, v->pos.z) && DataTextureListSetOnce(&g_skyTex, "texlist_stg24_sky", "stage 24 sky")) {
        // Fog is off for the sky only and must be put back below, or the land drawn afterwards
        // would lose it.
        StageDrawFog(0);
        auto* inner = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky[1], kSkyNames[1], "stage 24 sky"));
        auto* outer = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky[0], kSkyNames[0], "stage 24 sky"));
        if (kzPushMatrix()) {
            KZS_MATRIX* m = kzMatrixStack.current;
            // Centred on the camera, so the sky keeps its distance however far the player goes.
            kzTranslate(m, v->pos.x, v->pos.y, v->pos.z);
            // Both shells share this slow tilt of one angle unit a frame, beginning at 0x3000.
            const KZS_ANGLE ax = (KZS_ANGLE)(GameFrameCount + 0x3000);
            if (ax) kzRotateX(m, ax);
            // Each shell gets its own push, so the spin of the outer one does not carry over to
            // the inner one.
            if (kzPushMatrix()) {
                const KZS_ANGLE ay = (KZS_ANGLE)(2 * GameFrameCount);
                if (ay) kzRotateY(kzMatrixStack.current, ay);
                // Called after the last matrix change and before the draw, so that the shell is
                // drawn with the finished matrix.
                kzSetDrawMatrices();
                if (outer) kzDrawObjectCallback(outer, DrawChunkNode);
                kzPopMatrix();
            }
            if (kzPushMatrix()) {
                KZS_MATRIX* n = kzMatrixStack.current;
                // The inner shell is made smaller, tipped by 0x1000 and spun twice as fast as the
                // outer one, so the two layers slide over each other.
                kzScale(0.7f, 0.75f, 0.7f);
                kzRotateX(n, 0x1000);
                const KZS_ANGLE ay = (KZS_ANGLE)(4 * GameFrameCount);
                if (ay) kzRotateY(n, ay);
                kzSetDrawMatrices();
                if (inner) kzDrawObjectCallback(inner, DrawChunkNode);
                kzPopMatrix();
            }
            kzPopMatrix();
        }
        StageDrawFog(1);
    }
    // Stands outside the sky test: the flip-book land is drawn even where the sky is hidden or its
    // list is missing.
    if (UseEntry(g_landUvTex, Stage24UvLandFrame(GameFrameCount))) DrawLandPieces(g_landUv);
}

void Stage24BgDrawPoison(Task*) {
    // The picture is chosen first; when its texture is not there, the poison land is left out
    // altogether instead of being drawn with whatever list was set before.
    if (UseEntry(g_landPoisonTex, Stage24PoisonFrame(GameFrameCount))) DrawLandPieces(g_landPoison);
}

void Stage24BgForget(Task* task) {
    // Only the task on record clears the pointer.
    if (Stage24BgTask == task) Stage24BgTask = nullptr;
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage24Frame = &kFrame;
