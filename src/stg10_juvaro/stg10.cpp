// Stage 10, the harbour run (see stg10.h).
#include "src/stg10_juvaro/stg10.h"

#include "src/Enemy/Kumi/e_kumi.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/OBJECT/ef_effobj.h"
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
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/OBJECT/ef_asioto.h"
#include "src/OBJECT/o_light.h"
#include "src/stg10_juvaro/ef_mh_cloud.h"
#include "src/stg10_juvaro/mh_sea.h"
#include "src/stg10_juvaro/o_board.h"
#include "src/stg10_juvaro/o_mh_cont.h"
#include "src/stg10_juvaro/o_mh_kazani.h"
#include "src/stg10_juvaro/o_mh_missile.h"
#include "src/stg10_juvaro/o_mh_msbridge.h"
#include "src/stg10_juvaro/o_mh_props.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"

// Describes the stage almost wholly as data: object list, textures, sound effects, world zone, fog
// and hooks are gathered in one frame record. Stg10Prolog makes the stage's mode current, and that
// mode's start and end routines pass the same record to StageFrameInit and StageFrameFree. Two
// small hooks supply what the data cannot: Background creates the background task, and FreeTail
// releases the motions and forgets that task. The set block pointer below is reached by the frame
// through its address.
void* Stage10SetBlock = nullptr;

namespace {
using namespace objrow;

// The shared head fills rows 0 to 55, so the stage's own rows run from 56 (E KUMI) to 92 (G LIGHT
// SW). Where a distance is given, the row also carries the C flag; rows without one leave it at 0.
// The _F rows reuse the creators of their namesakes and differ in clipping: MHCONT has no
// distance, MHCONT_F has 1000.
constinit ObjListRows<93> g_objects = {
    ObjRows(objhead::kRoadHead.rows), // 0-55
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, C | SET_CLIP_FIRST, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, C | SET_CLIP_FIRST, Sq(2000), ShoukoExec, "E SHOUKO"},
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {2, 2, C, Sq(1500), MhMissileCreate, "MHMISSILE"},
    {6, 2, 0, 0.0f, MhContCreate, "MHCONT"},
    {6, 2, 0, 0.0f, MhContBCreate, "MHCONTB"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {6, 2, C, Sq(2000), MhBridgeLong, "MSBRILONG"},
    {6, 2, C, Sq(2000), MhBridgeShort, "MSBRISHORT"},
    {6, 2, C, Sq(1800), MhBridgeMini, "MSBRIMINI"},
    {6, 2, C, Sq(1800), MhBridgeSlope, "MSBRISLOPE"},
    {6, 2, 0, 0.0f, MhSliderCreate, "MHSLIDER"},
    {6, 2, C, Sq(1500), MhCoverCreate, "COVER"},
    {2, 2, C, Sq(2000), MhRadarCreate, "RADER"},
    {2, 2, 0, 0.0f, MhSignalCreate, "SIGNAL"},
    {2, 2, C, Sq(1500), MhCbriCreate, "CBRI"},
    {2, 2, C, Sq(2500), MhDammyCreate, "DAMMY"},
    {2, 2, 0, 0.0f, MhBcolCreate, "BCOL"},
    {6, 2, 0, 0.0f, MhCont0Create, "MHCONT0"},
    {2, 2, C, Sq(1500), MhBoabCreate, "BOAB"},
    {2, 2, C, Sq(1000), MhStopperCreate, "STOPPER"},
    {3, 2, 0, 0.0f, MhPicCreate, "PIC"},
    {6, 2, 0, 0.0f, MhTruckCreate, "TRUCK"},
    {2, 2, 0, 0.0f, MhNetCreate, "NET"},
    {2, 2, C, Sq(1500), GullFlockCreate, "KAMOME"},
    {6, 2, C, Sq(1000), MhContCreate, "MHCONT_F"},
    {2, 2, C, Sq(1000), MhSignalCreate, "SIGNAL_F"},
    {6, 2, C, Sq(1000), MhCont0Create, "MHCONT0_F"},
    {2, 2, C, Sq(3000), MhIslandCreate, "ISLAND"},
    {6, 2, C, Sq(2000), MhTankCreate, "TANK"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {3, 2, C, Sq(800), MhBoardCreate, "BOARD"},
    {D1, 2, C, Sq(1000), GLightSwCreate, "G LIGHT SW"},
};
// This count is published through Stage10Objects. A new row needs the template argument and this
// number raised together: 56 shared rows and 37 of the stage's own make 93.
static_assert(g_objects.kCount == 93);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx10" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg10", "efftex_common", "objtex_common"}};
// The background archive has a table apart from the object archives, and the frame record lists
// both tables with the same model groups.
constinit StageTextures<1, 0> g_texBg{{"bgtex10"}};
// The model lists of the stage's objects and sky, bound by texture name to both tables' archives.
KZS_TEXTURE_LIST** g_modelGroups[] = {CloudTextureLists, SeaSkyTextureLists, BoardTextureLists, MissileTextureLists,
                                      nullptr};
// The single name here goes with g_tex.Slot(0) in the frame record, which is where the exported
// list belongs. The null ends the list.
const char* const kTextureExports[] = {"texlist_landtx10", nullptr};

// ---- Lights, sound, paths, zones --------------------------------------------------------------
// The stage's own sound effects (ids 0-12): cue n of the stage's sheet (slot 5; slot 0 holds the
// players' sheet).
constexpr auto kSe = SeStageCues<13>();
// The 13 must agree with the number of cues built in kSe, since the table is just a count and a
// pointer to those entries.
const SeParamTable g_seTable = {13, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x203FFFF).
const StageWorldData kWorld = {.stage = 10, .zoneCount = 1, .zoneFlags = 0x203FFFF};

// Without a background task there is nothing to hang the footstep effect on, so the routine stops.
// Stg10BgTask keeps the first task recorded: a further call while it is set creates its task but
// does not replace the pointer.
void Background() {
    Task* t = TwoPlayerBgExecCreate({Stg10BgExec, Stg10BgDisplay, nullptr, Stg10BgSeaDisplay, nullptr});
    if (!t) return;
    if (!Stg10BgTask) Stg10BgTask = t;
    AsiotoTaskCreate(t, 0, 4, 3);
}

// Undoes Stg10MotionsRegister, which the frame record names as its set-up. Clearing the pointer is
// needed as well: Background records a task only when it is null, so an old value would outlive
// its task and block the next one.
void FreeTail() {
    Stg10MotionsRelease();
    Stg10BgTask = nullptr;
}

// Start and end both read this record, so an entry changed here affects loading and release alike.
// It holds addresses of tables and pointers rather than copies, so those have to last as long as
// the stage does; they are all at file or global scope. The fog has two files with a record for
// each, and its switch begins in the off setting.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 256,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage10Objects, .setBlock = &Stage10SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg10_light.bin",
    .music = "j_uvaro1.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH),
    .fogKind = STAGE_FOG_RECORDS, .fogName = "stg10_fog.bin", .fogNameB = "stg10_fogB.bin",
    .fogRecord = &Stg10FogA, .fogRecordB = &Stg10FogB, .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .seBank = "se_ac_mh.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stg10MotionsRegister, .freeTail = FreeTail
};

// The name is a field of eight characters padded with blanks, not a terminated string: STG10 takes
// five and three blanks follow.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '0', ' ', ' ', ' '}, 0, Stg10Init, Stg10Free, MODE_EXEC_TASK(StageExecFogStart)};
} // namespace

// Gives the rest of the program a count and a row pointer for a table that is itself private to
// this file; the frame record refers to the same list.
SetObjList Stage10Objects = {g_objects.kCount, g_objects.rows};

// Selects the mode and does nothing else; no stage data is loaded until the mode's start routine,
// Stg10Init, is run.
void Stg10Prolog() {
    CurrentMode = &g_mode;
}

void Stg10Init() {
    StageFrameInit(kFrame);
}

// Takes the same record as Stg10Init, so that what is released matches what was set up. FreeTail
// is reached through it as the freeTail hook.
void Stg10Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage10Frame = &kFrame;
