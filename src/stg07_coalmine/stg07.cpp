// Stage 7, the flooded mine (see stg07.h).
#include "src/stg07_coalmine/stg07.h"

#include <cstring>

#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_splash.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bubble.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contpemu.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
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
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/file_ctl.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/path.h"
#include "src/player_hunt.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_jungle_rows.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg05_pumpkin/o_pp_drum.h"
#include "src/stg05_pumpkin/o_pp_firejizoo.h"
#include "src/stg07_coalmine/o_cm_firejizoo.h"
#include "src/stg07_coalmine/o_cm_mine.h"
#include "src/stg07_coalmine/o_cm_mitruck.h"
#include "src/stg07_coalmine/o_cm_props.h"
#include "src/stg07_coalmine/o_cm_ukiasiba.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/land.h"
#include "src/task.h"
#include "src/texture.h"

// Describes a stage almost wholly as data and hands it to the shared stage code. Stage07Prolog
// makes g_mode the current mode, and that record leads to Stage07Init and Stage07Free, which both
// pass the same kFrame. The frame points to the object table, textures, colours, sounds and
// motions, and carries three callbacks, Background, Extras and FreeTail, for what data cannot
// express. Extras starts the water and player tasks and sets the hunt tables; Stage07Free drops
// the hunt tables and water tasks before it frees the frame.
void* Stage07SetBlock = nullptr;
// Set by Background and cleared by FreeTail, so it is null outside the stage's run.
Task* Stage07BgTask = nullptr;

namespace {
using namespace objrow;

// A row's position is its index, so a row inserted in the middle shifts all later ones. The
// spliced ranges exclude their end: ObjRows(..., 15, 26) gives rows 15 to 25, and the next row is
// 26. The kind in the first column has to suit the task's use of its work fields; UKIASIBA has
// D1W56 and its exec reads carry records from work56. Rows 93 to 110, in lowercase, use distances
// of only 200 or 250: MITRUCK has 900, mitruck 200, with the same create function.
constinit ObjListRows<111> g_objects = {
    ObjRows(junglerows::kOpenRows.rows, 0, 4),
    {D1W56W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"}, // 4
    {D1, 2, E, 0.0f, SwitchExec, "SWITCH"},
    ObjRows(junglerows::kOpenRows.rows, 6, 14),
    {D1, 2, 0x84, 0.0f, EmeraldCreate, "EMERALD"},
    ObjRows(junglerows::kOpenRows.rows, 15, 26), // 15-25
    {D1W56, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"}, // 26
    ObjRows(junglerows::kOpenRows.rows, 27, 30), // 27-29
    {D1, 2, 0, 0.0f, GrodaiCreate, "GRODAI"}, // 30
    ObjRows(junglerows::kOpenRows.rows, 31, 32),
    {D1, 2, 0x5, Sq(250.0f), EmiExec, "E EMI"},
    {D1, 2, 0x5, Sq(250.0f), EGhostExec, "E GHOST"},
    {D1, 2, 0x5, Sq(250.0f), EKumiExec, "E KUMI"},
    {D1W64, 2, 0, 0.0f, KSkullCreate, "KSKULL"},
    {D1W64, 2, 0, 0.0f, Stg07PicCreate, "PIC"},                            // 36
    {D1, 2, 0, 0.0f, Stg07DrumCreate, "DRMCN"},                   // 37
    {D1, 2, 0, 0.0f, Stg07StatueCreate, "FIRZIZ"},                // 38
    {D1, 2, 0, 0.0f, BubbleVentCreate, "BUBBLE"},
    {D1, 2, 0, 0.0f, BubblesCreate, "BUBBLES"},
    {D1W56, 2, C, Sq(800.0f), FloatDeckCreate, "UKIASIBA"},    // 41
    {D1W56, 2, C, Sq(1000.0f), MineFanCreate, "MIMOCL"},               // 42
    {D1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},
    {D1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},
    {D1W56, 2, C, Sq(1000.0f), KdFootholdCreate, "KDASIBA"},
    {D1, 2, 0x4, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    {D1W56, 2, 0, 0.0f, KdDoorCreate, "KDDOOR"},
    {D1, 2, 0x30, 0.0f, KdItemBoxCreate, "KDITEMBOX"},
    {D1W64, 2, 0, 0.0f, MsgerCreate, "MSGER"},
    {D1W56, 2, C, Sq(900.0f), KilnCreate, "MIKILN"},                // 50
    {D1, 2, 0, 0.0f, ContPemuCreate, "CONTPEMU"},
    {D1W56, 2, C, Sq(1000.0f), MineWheelCreate, "MITOOL"},               // 52
    {D1W56, 2, 0, 0.0f, MineBarCreate, "MIBAR"},                          // 53
    {D1W56, 2, 0, 0.0f, MineLiftCreate, "MILIFT"},                // 54
    {D1, 2, C, Sq(1000.0f), MineRingCreate, "MIRING"},                  // 55
    {D1W56, 2, C, Sq(800.0f), MineLampCreate, "MILUMP"},                // 56
    {D1, 2, C, Sq(900.0f), MineFenceCreate, "MIFENCE"},                  // 57
    ObjHead(42, 46),
    {D1W56, 2, C, Sq(1000.0f), MineBoardCreate, "MIINFO"},               // 62
    {D1W56, 2, C, Sq(1000.0f), MineFrameCreate, "MIFRAME"},              // 63
    {D1W56, 2, C, Sq(800.0f), MineWoodCreate, "MIWOOD"},                // 64
    {D1, 2, 0, 0.0f, MineRailCreate, "MIRAIL"},                            // 65
    {D1, 2, C, Sq(900.0f), MineLatticeCreate, "MILATTI"},                  // 66
    {D1, 2, 0, 0.0f, WaterWeedCreate, "MIZUKUSA"},                          // 67
    {D1W56, 2, C, Sq(900.0f), MineCartCreate, "MITRUCK"},      // 68
    {D1, 2, C, Sq(900.0f), MineTruckPCreate, "MITRUCKP"},                 // 69
    {D1, 2, 0, 0.0f, MineGrassCreate, "MIKUSA"},                            // 70
    {D1W56, 2, C, Sq(800.0f), MineWoodYCreate, "MIWOODY"},               // 71
    {D1, 2, 0, 0.0f, EffObjCreate, "EFFOBJ0"},
    ObjHead(46, 51),
    {D1, 2, 0, 0.0f, SgSpringAExec, "SGSPRING"},
    {D1, 2, 0, 0.0f, SgSpringBExec, "SGSPRINGB"},
    {D1, 2, 0, 0.0f, SgSpringAExec, "SGSPRING"},
    {D1, 2, 0, 0.0f, SgSpringBExec, "SGSPRINGB"},
    {D1, 2, 0x10, 0.0f, SgRing, "SGRING"},
    {D1, 2, 0x30, 0.0f, ItemBoxSightExec, "SGITEMBOX"},
    {D1, 2, 0, 0.0f, SearchBoxCreateSg, "SGSCHBOX"},
    {D1, 2, 0x85, Sq(1000.0f), EmeraldCreate, "EMERALD_F"},
    {D1, 2, 0x4, Sq(1000.0f), MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0x5, Sq(1000.0f), EPathExec, "E PATH"},
    {D1, 2, 0x5, Sq(250.0f), EGoldExec, "E GOLD"},
    {D1, 2, C, Sq(800.0f), DoorPropCreate, "CMDOOR"},                   // 90
    {D1, 2, C, Sq(800.0f), MineSignCreate, "SIGN"},                     // 91
    {D1, 2, 0, 0.0f, NoColSkullCreate, "NOCOLSKULL"},                        // 92
    {D1, 2, C, Sq(200.0f), SearchBoxCreate, "searchbox"},
    {D1, 2, C, Sq(200.0f), MinimalSetCreate, "minimal"},
    {D1, 2, C, Sq(200.0f), PemuPipeCreate, "pemupipe"},
    {D1, 2, C, Sq(250.0f), ContWoodCreate, "contwood"},
    {D1, 2, C, Sq(250.0f), ContIronCreate, "contiron"},
    {D1, 2, C, Sq(250.0f), ContPemuCreate, "contpemu"},
    {D1, 2, 0x31, Sq(200.0f), ItemBoxAirExec, "itemboxair"},
    {D1, 2, C, Sq(200.0f), Stg07DrumCreate, "drmcun"},
    {D1, 2, C, Sq(200.0f), Stg07StatueCreate, "firziz"},
    {D1W56, 2, C, Sq(200.0f), MineLampCreate, "milump"},
    {D1, 2, C, Sq(200.0f), MineFenceCreate, "mifence"},
    {D1W56, 2, C, Sq(200.0f), MineWoodCreate, "miwood"},
    {D1, 2, C, Sq(200.0f), MineRailCreate, "mirail"},
    {D1, 2, C, Sq(200.0f), WaterWeedCreate, "mizukusa"},
    {D1W56, 2, C, Sq(200.0f), MineCartCreate, "mitruck"},
    {D1, 2, C, Sq(200.0f), MineTruckPCreate, "mitruckp"},
    {D1, 2, C, Sq(200.0f), MineGrassCreate, "mikusa"},
    {D1W56, 2, C, Sq(200.0f), MineWoodYCreate, "miwoody"},
};
// Much of the table is spliced in, so its length can't be seen by counting lines; this stops the
// build when a changed range alters the total.
static_assert(g_objects.kCount == 111);

// Pairs of a map colour and the value it stands for, such as 0xffff0000 with 102. The ten numbers
// make five pairs, which is the attrColourCount given in kFrame.
const u32 kAttrColours[] = {0xff000000u, 0xFFFFFFFFu, 0xffff0000u, 102, 0xff06ff00u, 192,
                            0xffff9c00u, 32,          0xff2400ffu, 62};
const KZS_VECTOR kAttrOrigin = {-800.0f, 0.0f, 500.0f};
// The map's cells are square in x and z, so 64 of them cover 345 units along either axis.
const KZS_VECTOR kAttrCell = {5.390625f, 0.0f, 5.390625f};

// This list and the next two start with no names and a count of 0; g_textures holds their
// addresses beside the archive names.
KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
// Index 4 is an empty slot for the list named in kTextureExports, and kFrame points at it as
// &g_textures[4]. An archive added above it moves the slot, so that index must change too. The
// last null pair ends the table and must stay.
TexTableEntry g_textures[] = {{"objtex_stg07", &g_objTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"stg07_suimenanim", &SuimenWaterTex},
                              {nullptr, nullptr}, // "texlist_landtx07" from the data module
                              {nullptr, nullptr}};
// One name for the one empty slot in g_textures. A second name would need a second slot there, or
// it would land on the pair that ends the table.
const char* const kTextureExports[] = {"texlist_landtx07", nullptr};
// The model lists of the stage's objects (among them stage 5's fire statue and its fire), bound by
// texture name to the table's archives.
KZS_TEXTURE_LIST** g_modelGroups[] = {MineTextureLists,      MineTruckTextureLists, MinePropTextureLists,
                                      FloatStepTextureLists, SuimenTextureLists,    PumpkinStatueTextureLists,
                                      nullptr};

// The stage's own sounds 0-6 (the water's two flood sounds and its stop, the deck's splash, the
// statue's fire, the cart's, the background's drips), each cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<7>();
// The 7 must match the count given to SeStageCues, as it tells readers how many entries they may
// use.
const SeParamTable g_seTable = {7, kSe.entries};

// The seven stage motions of the 62-node skeleton, from the data module.
const StageMotionName kMotionNames[] = {{86, 62, "motion_stg07_player086"},  {117, 62, "motion_stg07_player117"},
                                        {118, 62, "motion_stg07_player118"}, {119, 62, "motion_stg07_player119"},
                                        {120, 62, "motion_stg07_player120"}, {121, 62, "motion_stg07_player121"},
                                        {122, 62, "motion_stg07_player122"}, {-1, 0, nullptr}};
// One cache for each named motion. The row with -1 that ends kMotionNames needs none.
DataExportCache g_motionCache[7];
// Eight records for seven motions, one for each row of kMotionNames with its end row counted.
StageMotionRecord g_motionRecords[8];

// How many ids each of the eleven kinds has. They add up to 148, and HintTable has one entry more
// for the end row, so a change here means changing its size of 149 as well.
constexpr s8 kPlaceCounts[11] = {8, 24, 8, 8, 16, 16, 8, 8, 8, 3, 41};
struct HintTable {
    HuntHintEntry e[149];
};
// Numbers the places one after another through all kinds and gives each three message numbers in a
// row. Kind 0 fills entries 0 to 7, so kind 1 with id 0 is entry 8 and gets 24, 25 and 26; the
// last place, entry 147, gets 441 to 443. As the table is built at compile time, counts that
// overrun the array fail the build.
constexpr HintTable MakeHints() {
    HintTable t{};
    s32 n = 0;
    for (s8 kind = 0; kind < 11; kind++)
        for (s8 id = 0; id < kPlaceCounts[kind]; id++, n++)
            t.e[n] = {kind, id, {(s16)(3 * n), (s16)(3 * n + 1), (s16)(3 * n + 2)}};
    // After the loops n is 148, the last entry, and its kind of -1 marks the end of the list.
    t.e[n] = {-1, 0, {0, 0, 0}};
    return t;
}
constexpr HintTable kHints = MakeHints();

// The eight hunt routes, the data module's "pathlist_stg07_hunt" taken at init; without it they
// hold no points and a piece on one stays put.
PathData g_routes[8] = {};

// Keeps the task that drives the background, for use by code outside this function; the three
// unused callbacks are passed as null.
void Background() {
    StageMusicStart("B_ELCOR.ADX");
    Stage07BgTask = TwoPlayerBgExecCreate({Stg07BgExec, Stg07BgDisplay, nullptr, nullptr, nullptr});
}

// The routes are loaded before the hunt tables are set, so the tables refer to routes that are
// already filled where the data has them. The count of 8 appears in both calls and must equal the
// size of g_routes and Stage07HuntRoutes.
void Extras() {
    CoalmineWaterTasksCreate();
    StageHuntRoutesLoad(7, g_routes, 8, 0); // the data module's routes where it has them
    HuntStageTablesSet(Stage07HuntHints, "eh0007", Stage07HuntRoutes, 8);
    CoalminePlayerTasksCreate();
}

// Only forgets the pointer, so that nothing reaches the background task through it after the stage
// ends; the task is not released here.
void FreeTail() {
    Stage07BgTask = nullptr;
}

// Init and free both read this one record, so what is set up and what is taken down cannot drift
// apart. Designated initialisers must follow the order in which StageFrame declares its fields,
// and a field left out takes its default. The arrays are referred to by address and need to
// outlive the stage, which their static storage ensures.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX,
    .landFxValue = 128,
    .attrMap = "WATER.BMP",
    .attrColours = kAttrColours,
    .attrColourCount = 5,
    .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kTextureExports,
    .textureExportTable = &g_textures[4],
    .textures = g_textures,
    .textureGroups = g_modelGroups,
    .setMin = 2048,
    .objects = &Stage07Objects,
    .setBlock = &Stage07SetBlock,
    .lightA = &kStageLightDimA,
    .lightB = &kStageLightDimB,
    .lightFile = "stg07_light.bin",
    .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT | STAGE_HOOKS_WATER,
    .fogKind = STAGE_FOG_RECORDS,
    .fogName = "stg07_fog.bin",
    .fogNameB = "stg07_fogB.bin",
    .fogRecord = &Stg07FogUnder,
    .fogRecordB = &Stg07FogAbove,
    .objLight = 1,
    .messenger = 1,
    .hints = 1,
    .seBank = "se_ac_am.mlt",
    .seTable = &g_seTable,
    .namedMotions = &Stage7Motions,
    .background = Background,
    .extras = Extras,
    .freeTail = FreeTail
};

// The name fills exactly eight characters, padded with spaces, and has no terminating zero, so it
// must not be read as a C string.
ModeRecord g_mode = {{'S', 'T', 'G', '0', '7', ' ', ' ', ' '}, 0, Stage07Init, Stage07Free,
                     MODE_EXEC_TASK(StageExecFogStart)};
} // namespace

void CoalmineWaterTasksCreate() {
    MuddyTaskCreate(0);
    SuimenManagerCreate();
    // Created only when no such task is held, so a repeated call does not make a second one and
    // lose the first. The address is passed so that the create can store the handle.
    if (!MizugomiTask) MizugomiCreate(&MizugomiTask);
}

// Each handle is tested first, so this can run when the tasks were never created, or run twice.
void CoalmineWaterTasksRelease() {
    if (MizugomiTask) TaskRelease(MizugomiTask);
    // Must be cleared: CoalmineWaterTasksCreate skips the creation while this is not null, and a
    // stale pointer would leave the next visit without the task.
    MizugomiTask = nullptr;
    if (SuimenManagerTask) TaskRelease(SuimenManagerTask);
    SuimenManagerTask = nullptr;
}

void CoalminePlayerTasksCreate() {
    SmokeTaskCreate(0);
    SplashTaskCreate(0);
    // The second player's smoke and splash tasks exist only in two-player mode, while the first
    // player's are made in both.
    if (TwoPlayerMode) {
        SmokeTaskCreate(1);
        SplashTaskCreate(1);
    }
    // Clears the first 32 bytes, so that switches pressed in an earlier run do not count as
    // pressed in this one.
    std::memset(SwitchFlags, 0, 32);
}

// The count comes from the table's own type, so it follows the rows without a second number to
// maintain.
SetObjList Stage07Objects = {g_objects.kCount, g_objects.rows};
// Gives other code the table without its length; a reader has to stop at the entry whose kind is
// -1.
const HuntHintEntry* const Stage07HuntHints = kHints.e;
// Entry n is g_routes[n], so a route number means the same in both arrays. The pointers stay valid
// when the routes are loaded, since only the contents change.
PathData* Stage07HuntRoutes[8] = {&g_routes[0], &g_routes[1], &g_routes[2], &g_routes[3],
                                  &g_routes[4], &g_routes[5], &g_routes[6], &g_routes[7]};
// Ties the names, caches and records together; the three arrays are parallel, so their sizes have
// to change as one.
StageNamedMotions Stage7Motions = {kMotionNames, g_motionCache, g_motionRecords};

// Only selects the mode. Nothing is loaded or created until the mode's init runs.
void Stage07Prolog() {
    CurrentMode = &g_mode;
}

// Adds the same motion record that kFrame lists as namedMotions, for callers that need the motions
// without a full stage init.
void Stg07MotionsRegister() {
    StageNamedMotionsAdd(&Stage7Motions, "Stg07MotionsRegister");
}

void Stage07Init() {
    StageFrameInit(kFrame);
}

// Takes things down in the reverse of the order in which Extras made them: hunt tables, then water
// tasks. The frame goes last.
void Stage07Free() {
    HuntStageTablesFree();
    CoalmineWaterTasksRelease();
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage07Frame = &kFrame;
