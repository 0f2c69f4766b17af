// Stage 52's module (see stg52.h): its mode record, object list, stage data, init and free on the
// stage frame, and the background display.
#include "src/stg52_Brisvale2P/stg52.h"

#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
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
#include "src/minimal/minimal.h"
#include "src/object_list_head.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg13_brisvale/o_adxchg.h"
#include "src/stg13_brisvale/o_board13.h"
#include "src/stg13_brisvale/o_boardcol.h"
#include "src/stg13_brisvale/o_carman.h"
#include "src/stg13_brisvale/o_hammer.h"
#include "src/stg13_brisvale/o_ironbar.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/stg13_brisvale/o_pic.h"
#include "src/stg13_brisvale/o_poster.h"
#include "src/stg13_brisvale/o_ramp.h"
#include "src/stg13_brisvale/o_roadobj.h"
#include "src/stg13_brisvale/o_scenery.h"
#include "src/stg13_brisvale/o_se.h"
#include "src/stg13_brisvale/o_tree.h"
#include "src/stg13_brisvale/o_truck.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/fog_task.h"
#include "src/datalib.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_2p_rows.h"
#include "src/stagelight.h"
#include "src/stg13_brisvale/stg13.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Builds and tears down the city arena by handing one constant record, kFrame, to the shared stage
// frame. Stage52Prolog makes g_mode the current mode, and that record's init and free entries pass
// kFrame to StageFrameInit and StageFrameFree. The frame finds the object rows, textures, light,
// fog and music through kFrame, which also names the local routines for it to call. One of these,
// Background, makes the task that draws the sky, and Stage52BgTask points at that task until its
// free routine clears it.
void* Stage52SetBlock = nullptr;
Task* Stage52BgTask = nullptr;

namespace {
// A row's position is its object type, so rows may be replaced but not removed or reordered.
// ObjRows stops before its second number: (0, 28) gives rows 0-27, DMYOBJ takes 28, and (29, 57)
// goes on with 29-56. LIGHT SW and TREESHADOWS make nothing and only keep their places. One create
// routine can serve several types: CARMAN and CARMAN_NEAR differ only in clip value, 14440000
// against 90000.
constinit ObjListRows<102> g_objects = {
    ObjRows(twoprows::kHead.rows, 0, 28),
    {0x2, 2, 0x2, 0.0f, DmyObjCreate, "DMYOBJ"}, // 28
    ObjRows(twoprows::kHead.rows, 29, 57), // 29-56
    {0x2, 2, 0x4, 0.0f, AiExec, "E AI"}, // 57
    {0x2, 2, 0, 0.0f, ObjectDeleteOutOfRange, "LIGHT SW"}, // 58
    {0x2, 2, 0, 0.0f, BoardSwitchCreate, "BOARDCOL"}, // 59
    {0x2, 2, 0x1, 14440000.0f, CarManagerCreate, "CARMAN"}, // 60
    {0x2, 2, 0x1, 490000.0f, ParkedCarCreate, "CARKAZ"}, // 61
    {0x6, 2, 0x1, 1000000.0f, RampCreate, "TJUMPDAI"}, // 62
    {0x6, 2, 0x1, 640000.0f, HammerCreate, "HAMMER"}, // 63
    {0x2, 2, 0x1, 16000000.0f, TruckCreate, "TRUCK"}, // 64
    {0x2, 2, 0, 0.0f, SwingBarCreate, "IRONBAR"}, // 65
    {0x2, 2, 0x1, 1440000.0f, TreeCreate, "TREEST"}, // 66
    {0x2, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"}, // 67
    {0x2, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"}, // 68
    {0x2, 2, 0, 0.0f, ObjectDeleteOutOfRange, "TREESHADOWS"}, // 69
    {0x2, 2, 0x1, 1000000.0f, LampCreate, "LAMP"}, // 70
    {0x2, 2, 0x1, 14440000.0f, CarManagerEvenCreate, "CARMANC"}, // 71
    {0x2, 2, 0, 0.0f, RoadSignCreate, "SIGNS"}, // 72
    {0x2, 2, 0x1, 1000000.0f, RoadSignCreate, "SIGNS_F"}, // 73
    {0x2, 2, 0x1, 4000000.0f, PropCreate, "SBLG"}, // 74
    {0x2, 2, 0x1, 1000000.0f, RoadObjectCreate, "ROADOBJ"}, // 75
    {0x2, 2, 0x1, 640000.0f, PropCreate, "PALM"}, // 76
    {0x3, 2, 0x1, 640000.0f, BoardCreate, "BOARD"}, // 77
    {0x2, 2, 0x1, 490000.0f, ParkedCarCreate, "CARKAZ_S"}, // 78
    {0x2, 2, 0x1, 640000.0f, PropCreate, "SLIDER"}, // 79
    {0x6, 2, 0, 0.0f, GreenBCreate, "GREEN_B"}, // 80
    {0x2, 2, 0x2, 0.0f, MusicSwitchCreate, "ADXCHG"}, // 81
    {0x2, 2, 0x1, 640000.0f, PropCreate, "BAR"}, // 82
    {0x2, 2, 0x1, 1000000.0f, PropCreate, "FENCES"}, // 83
    {0x2, 2, 0x1, 1000000.0f, PropCreate, "FENCEL"}, // 84
    {0x2, 2, 0x4, 1000000.0f, MukkaExec, "MUKKA"}, // 85
    {0x2, 2, 0x1, 1000000.0f, SignboardCreate, "SIGNBOARD"}, // 86
    {0x2, 2, 0x1, 1000000.0f, PosterCreate, "POSTER"}, // 87
    {0x2, 2, 0x1, 1000000.0f, TreeNoColliCreate, "TREESTNB"}, // 88
    {0x2, 2, 0x1, 1000000.0f, PosterFreeCreate, "POSTER3"}, // 89
    {0x2, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"}, // 90
    {0x2, 2, 0x5, 1000000.0f, EPathExec, "E PATH"}, // 91
    {0x2, 2, 0, 0.0f, GuidanceCreate, "GUIDANCE"}, // 92
    {0x2, 2, 0x4, 0.0f, EGoldExec, "E GOLD"}, // 93
    {0x2, 2, 0x1, 1000000.0f, ArrowSignCreate, "SARROW"}, // 94
    {0x2, 2, 0x1, 4000000.0f, BackPanelCreate, "TRBACK"}, // 95
    {0x2, 2, 0x1, 90000.0f, CarManagerCreate, "CARMAN_NEAR"}, // 96
    {0x2, 2, 0, 0.0f, SePatcarCreate, "SE_PATCAR"}, // 97
    {0x2, 2, 0x1, 4000000.0f, SeKazeCreate, "SE_KAZE"}, // 98
    {0x2, 2, 0x1, 1000000.0f, PosterTintCreate, "POSTERM"}, // 99
    {0x2, 2, 0x1, 1000000.0f, NoInputZoneCreate, "NOINPCOL"}, // 100
    {0x3, 2, 0, 0.0f, PictureCreate, "PIC"}, // 101
};
// A row added or dropped without changing TYPE_COUNT in the header stops the build here.
static_assert(g_objects.kCount == stg52::TYPE_COUNT);

// Pairs of picture colour and attribute bits. The values 2, 4, 8, 16 and 32 are single bits and
// those listed between them join two neighbours: 0xffff0000 gives 6, which is 2 | 4, so it matches
// a test for either bit. The first pair, 0xff000000, sets every bit.
const u32 kAttrColours[] = {0xff000000, (u32)-1, 0xffffff00, 2,  0xffff0000, 6,  0xffff00ff, 4,  0xff00ffff, 12,
                            0xffff7d00, 8,       0xff0000ff, 24, 0xff007d00, 16, 0xff7d007d, 48, 0xff7d0000, 32};
// Twenty words make ten pairs; kFrame halves the word count because it passes the number of pairs.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 20);
const KZS_VECTOR kAttrOrigin = {-3274.0f, 0.0f, 9984.693f};
const KZS_VECTOR kAttrCell = {21.09375f, 0.0f, 30.09901f};

// The archives, then "texlist_landtx52" from the data module.
constinit StageTextures<4> g_tex{{"objtex_stg13", "objtex_stg52", "efftex_common", "objtex_common"}};
// Kept apart from g_tex because the frame takes it as textures2. g_sky points at lists[0], so
// "bgtex52" has to stay first.
constinit StageTextures<1, 0> g_texBg{{"bgtex52"}};
// The null ends the list, so a further name goes before it.
const char* const kTextureExports[] = {"texlist_landtx52", nullptr};

FogRecord g_fog;
const SeParamTable g_seTable = {0, nullptr};
// The single row is 0 and null, so the stage lists no fall zone of its own here.
const FallZone g_zones[] = {{0, nullptr}};

// The mesh is null until Stage52SkyDisplay fills it in, which it does before each draw.
TwoPlayerSky g_sky = {nullptr, nullptr, &g_texBg.lists[0], 0.0f, 1, 1, 0, {0.0f, 0.0f, 0.0f}};

void Background() {
    Task* t = TwoPlayerBgExecCreate({nullptr, Stage52SkyDisplay, nullptr, nullptr, Stage52BgFree});
    // If no task could be made, the pointer keeps its old value and the stage runs without its
    // sky.
    if (t) Stage52BgTask = t;
}

// The traffic and the truck drive on stage 13's roads, from the data module.
void FreeTail() {
    // Undoes the two loading steps named in kFrame, Stage13MotionsRegister (setup) and
    // Stage13RoadsLoad (extras). Anything added to either needs its release here.
    Stage13MotionsRelease();
    Stage13RoadsFree();
}

// Init and free both read this record, so what is loaded through it is also found through it for
// release. Designated initializers must follow the order in which the struct declares its members,
// so a new field goes in at its declared place, not at the end.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .attrMap = "short2p_city.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage52Objects, .setBlock = &Stage52SetBlock,
    .lightA = &TwoPlayerLightA, .lightB = &TwoPlayerLightB, .lightFile = "stg13_light.bin",
    .music = "btl_ce.adx", .demoMusic = "t9_tarvo.adx", .bgmStart = BattleMusicStart, .bgmStartNoDemo = 1,
    .paths = StageNoPaths, .zones = g_zones, .hooks = STAGE_HOOKS_EVERY,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg52_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_dtr.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stage13MotionsRegister, .extras = Stage13RoadsLoad, .freeTail = FreeTail
};

// The tag is eight characters padded with blanks and has no terminating zero, so it can't be used
// as a C string. The mode's own exec does nothing; the running work is left to tasks.
ModeRecord g_mode = {{'S', 'T', 'G', '5', '2', ' ', ' ', ' '}, 0, Stage52Init, Stage52Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

// Outside the unnamed namespace because the header exports it. g_objects is constinit, so its rows
// are complete before any run-time initializer can read them through this list.
SetObjList Stage52Objects = {g_objects.kCount, g_objects.rows};

// Only selects the mode; loading waits until Stage52Init is called through the record.
void Stage52Prolog() {
    CurrentMode = &g_mode;
}

void Stage52Init() {
    StageFrameInit(kFrame);
}

void Stage52Free() {
    StageFrameFree(kFrame);
}

void Stage52SkyDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    // Static, so the name lookup's result is kept from one draw to the next.
    static DataExportCache sky;
    g_sky.mesh = static_cast<KZS_OBJECT*>(DataExportOnce(&sky, "meshobject_stg52_sky", "stage 52 sky"));
    TwoPlayerSkyDraw(g_sky);
}

void Stage52BgFree(Task* task) {
    // The comparison protects a newer task: if a second one has already been stored, freeing the
    // first must not clear the pointer to the second.
    if (Stage52BgTask == task) Stage52BgTask = nullptr;
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage52Frame = &kFrame;
