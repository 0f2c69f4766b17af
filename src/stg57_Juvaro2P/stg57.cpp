// Stage 57's module (see stg57.h): its mode record, object list, stage data, init and free on the
// stage frame, and the background routines.
#include "src/stg57_Juvaro2P/stg57.h"

#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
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
#include "src/object_list_head.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/stg10_juvaro/o_mh_cont.h"
#include "src/stg10_juvaro/o_mh_kazani.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/stg10_juvaro/o_mh_msbridge.h"
#include "src/stg10_juvaro/o_mh_props.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_asioto.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_messenger.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_2p_rows.h"
#include "src/stage_paths.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/stg10_juvaro/ef_mh_cloud.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/datalib.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Runs a two-player arena that is described almost wholly as data: one constant frame record
// points at the object rows, texture tables, light, fog, sound and hook routines, and both init
// and free hand that record to the stage frame. The prolog only makes the mode record current;
// loading waits until the mode's init entry is called. The early hook makes the background task,
// whose step and two displays then carry the sky and the sea. The fog records, motions and
// background task pointer are stage 10's own globals, shared with its code, so the free hook has
// to let go of them.
void* Stage57SetBlock = nullptr;

namespace {
// A row's place in the table is its object type number, so rows can't be inserted or reordered
// without changing what placed objects turn into. The end given to ObjRows is exclusive: (0, 33)
// copies rows 0 to 32, leaving 33 for the row written here. The sum is 33 + 1 + 23 + 36 = 93. Some
// creators appear twice with other flags and range, such as MhContCreate at 63 and 84.
constinit ObjListRows<93> g_objects = {
    ObjRows(twoprows::kHead.rows, 0, 33), // 0-32
    {0x2, 2, 0, 0.0f, ObjectDeleteOutOfRange, "MINIMAL"}, //! 33: no animal here, the row only culls
    ObjRows(twoprows::kHead.rows, 34, 57), // 34-56
    {0x2, 2, 0x4, 0.0f, EGoldExec, "E GOLD"}, // 57
    {0x2, 2, 0x5, 1000000.0f, ObjectDeleteOutOfRange, "E PATH"}, //! 58: no robot here, the row only culls
    {0x2, 2, 0x4, 0.0f, KyokoExec, "E KYOKO"}, // 59
    {0x2, 2, 0x5, 2250000.0f, ShoukoExec, "E SHOUKO"}, // 60
    {0x2, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"}, // 61
    {0x2, 2, 0x1, 1000000.0f, MhMissileCreate, "MHMISSILE"}, // 62
    {0x6, 2, 0, 0.0f, MhContCreate, "MHCONT"}, // 63
    {0x6, 2, 0, 0.0f, MhContBCreate, "MHCONTB"}, // 64
    {0x2, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"}, // 65
    {0x6, 2, 0x1, 490000.0f, MhBridgeLong, "MSBRILONG"}, // 66
    {0x6, 2, 0x1, 250000.0f, MhBridgeShort, "MSBRISHORT"}, // 67
    {0x6, 2, 0x1, 360000.0f, MhBridgeMini, "MSBRIMINI"}, // 68
    {0x6, 2, 0x1, 360000.0f, MhBridgeSlope, "MSBRISLOPE"}, // 69
    {0x6, 2, 0, 0.0f, MhSliderCreate, "MHSLIDER"}, // 70
    {0x6, 2, 0x1, 640000.0f, MhCoverCreate, "COVER"}, // 71
    {0x2, 2, 0x1, 2250000.0f, MhRadarCreate, "RADER"}, // 72
    {0x2, 2, 0, 0.0f, MhSignalCreate, "SIGNAL"}, // 73
    {0x2, 2, 0x1, 1000000.0f, MhCbriCreate, "CBRI"}, // 74
    {0x2, 2, 0x1, 2250000.0f, MhDammyCreate, "DAMMY"}, // 75
    {0x2, 2, 0, 0.0f, MhBcolCreate, "BCOL"}, // 76
    {0x6, 2, 0, 0.0f, MhCont0Create, "MHCONT0"}, // 77
    {0x2, 2, 0x1, 1000000.0f, MhBoabCreate, "BOAB"}, // 78
    {0x2, 2, 0x1, 360000.0f, MhStopperCreate, "STOPPER"}, // 79
    {0x3, 2, 0, 0.0f, MhPicCreate, "PIC"}, // 80
    {0x6, 2, 0, 0.0f, MhTruckCreate, "TRUCK"}, // 81
    {0x2, 2, 0, 0.0f, MhNetCreate, "NET"}, // 82
    {0x2, 2, 0x1, 810000.0f, GullFlockCreate, "KAMOME"}, // 83
    {0x6, 2, 0x1, 490000.0f, MhContCreate, "MHCONT_F"}, // 84
    {0x2, 2, 0x1, 490000.0f, MhSignalCreate, "SIGNAL_F"}, // 85
    {0x6, 2, 0x1, 490000.0f, MhCont0Create, "MHCONT0_F"}, // 86
    {0x2, 2, 0x1, 4000000.0f, MhIslandCreate, "ISLAND"}, // 87
    {0x6, 2, 0x1, 490000.0f, MhTankCreate, "TANK"}, // 88
    {0x2, 2, 0x4, 490000.0f, MukkaExec, "MUKKA"}, // 89
    {0x2, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"}, // 90
    {0x3, 2, 0x1, 640000.0f, MhBoardCreate, "BOARD"}, // 91
    {0x2, 2, 0x1, 1000000.0f, GLightSwCreate, "G LIGHT SW"}, // 92
};
// Catches an added or dropped row, but not two rows that changed places.
static_assert(g_objects.kCount == stg57::TYPE_COUNT);

// Pairs of words, a picture colour and then the attribute value for it: 0xff00ffff gives 386, for
// example. Black, the first pair, gives a value with all bits set.
const u32 kAttrColours[] = {0xff000000, (u32)-1, 0xff00ffff, 386, 0xffff0000, 262, 0xff0000ff, 772, 0xffff00ff, 524,
                            0xffffff00, 8,       0xff00ff00, 24,  0xffff7d00, 16,  0xffff7dff, 48,  0xff7d007d, 32,
                            0xff7d0000, 96,      0xff007d00, 64,  0xffffffff, 192, 0xff00007d, 128};
// 28 words make 14 pairs; a lost half pair would shift each later colour into the place of a
// value.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 28);
const KZS_VECTOR kAttrOrigin = {-254.0f, 0.0f, 720.80957f};
const KZS_VECTOR kAttrCell = {22.17742f, 0.0f, 22.26721f};

// The archives, then "texlist_landtx57" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg10", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex10"}};
// Stage 10's clouds, sea sky, boards and missiles bring their own named lists: bound by name to
// both tables' archives.
KZS_TEXTURE_LIST** g_modelGroups[] = {CloudTextureLists, SeaSkyTextureLists, BoardTextureLists, MissileTextureLists,
                                      nullptr};
// The null ends the list. The frame record sends this name to g_tex.Slot(0), so names and slots
// must stay in step.
const char* const kTextureExports[] = {"texlist_landtx57", nullptr};

// Stage 10's bank and objects: each id plays the cue of its number from the sheet, as on stage 10
// (the missiles, containers and clouds use ids 0-12).
constexpr auto kSe = SeStageCues<13>();
// The 13 here has to agree with the template argument of SeStageCues above.
const SeParamTable g_seTable = {13, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x203FFFF).
const StageWorldData kWorld = {.stage = 57, .zoneCount = 1, .zoneFlags = 0x203FFFF};
// Stage 10's sky at the camera's x and z, 0.1 below the origin, in the stage's background list.
TwoPlayerSky g_sky = {nullptr, nullptr, &g_texBg.lists[0], -0.1f, 0, 0, 0, {0.0f, 0.0f, 0.0f}};

// The music start, "BgExec" and the footstep sounds come before the land.
void Early() {
    // The last entry, the task's end routine, is empty, so nothing clears Stg10BgTask when the
    // task ends; FreeTail does it.
    Task* t = TwoPlayerBgExecCreate({Stage57BgExec, Stage57SkyDisplay, nullptr, Stage57WaterDisplay, nullptr});
    // Lets stage 10's code find this task as its background. A pointer that is already set is
    // kept.
    if (t && !Stg10BgTask) Stg10BgTask = t;
    AsiotoTaskCreate(t, 0, 3, 4);
}

// Stage 10's messenger texts.
void Extras() {
    MessengerLoad("mh0010");
}

// Undoes the work of three hooks: the messenger texts from Extras, the motions registered by the
// setup hook and the task pointer stored in Early.
void FreeTail() {
    MessengerFree();
    Stg10MotionsRelease();
    // Early fills the pointer only when it is null, so a stale one would keep the next run's task
    // from being stored.
    Stg10BgTask = nullptr;
}

// Holds mostly addresses, so the tables it names must outlive the stage; they all have static
// storage. Members not named here are zero. The colour count is given in pairs, 28 / 2 = 14.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .attrMap = "JUVARO_2P.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups, .textures2 = g_texBg.rows,
    .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage57Objects, .setBlock = &Stage57SetBlock,
    .lightA = &TwoPlayerLightA, .lightB = &TwoPlayerLightB, .lightFile = "stg10_light.bin",
    .music = "btl_mh.adx", .bgmStart = BattleMusicStart,
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH),
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg10_fog.bin", .fogNameB = "stg10_fogB.bin",
    .fogRecord = &Stg10FogA, .fogRecordB = &Stg10FogB, .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .seBank = "se_ac_mh.mlt", .seTable = &g_seTable,
    .early = Early, .setup = Stg10MotionsRegister, .extras = Extras, .freeTail = FreeTail, .epTask = 1
};

// The name fills its eight characters with spaces and has no closing zero.
ModeRecord g_mode = {{'S', 'T', 'G', '5', '7', ' ', ' ', ' '}, 0, Stage57Init, Stage57Free, MODE_EXEC_TASK(StageExecFogStart)};
} // namespace

// Count and rows come from the same table, so they can't drift apart.
SetObjList Stage57Objects = {g_objects.kCount, g_objects.rows};

void Stage57Prolog() {
    CurrentMode = &g_mode;
}

void Stage57Init() {
    StageFrameInit(kFrame);
}

// Must pass the same record as Stage57Init, since the release works from what the record names.
void Stage57Free() {
    StageFrameFree(kFrame);
}

void Stage57BgExec(Task* task) {
    MhBgStep(task, 57);
}

void Stage57SkyDisplay(Task* task) {
    if (TwoPlayerScreenHidden()) return;
    // A missing task or data block counts as not hidden, so the sky is still drawn.
    const TaskData1* d = task ? task->data1 : nullptr;
    if (d && (d->index & MH_BG_HIDDEN)) return;
    // Static, so the lookup by name carries over from one display to the next.
    static DataExportCache sky;
    g_sky.tree = static_cast<KZS_OBJECT*>(DataExportOnce(&sky, "object_stg10_sky", "stage 57 sky"));
    TwoPlayerSkyDraw(g_sky);
    // Set after the sky at each shown display: with no second record and a blend of 0, a mix left
    // by other code doesn't last into later drawing. The early returns above leave all three
    // values untouched.
    FogRecordA = &Stg10FogA;
    FogRecordB = nullptr;
    FogBlend = 0.0f;
}

void Stage57WaterDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    const CameraView* v = TwoPlayerScreenCamera();
    const KZS_OBJECT* sea = MhSeaTake();
    // The push is tested last, so a missing camera or sea returns with nothing pushed, and a
    // failed push returns without reaching the pop.
    if (!v || !sea || !kzPushMatrix()) return;
    // The two moves add up: with the camera at x 100 and the sea node at x 5, the sea lies at x
    // 105. The camera's height is not used, so the water stays level when the camera rises.
    kzTranslate(kzMatrixStack.current, v->pos.x, -0.6f, v->pos.z);
    kzTranslate(kzMatrixStack.current, sea->pos[0], sea->pos[1], sea->pos[2]);
    MhSeaDraw();
    kzPopMatrix();
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage57Frame = &kFrame;
