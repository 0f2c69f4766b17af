// Stage 53's module (see stg53.h): its mode record, object list, stage data, init and free on the
// stage frame, and the background routines.
#include "src/stg53_Ferrun2P/stg53.h"

#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_modmod.h"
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
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/object_list_head.h"
#include "src/stg43_Ferrun/o_cw_lazer.h"
#include "src/stg43_Ferrun/o_cw_meteo.h"
#include "src/stg43_Ferrun/o_cw_pathcart.h"
#include "src/stg43_Ferrun/o_cw_stage.h"
#include "src/stg43_Ferrun/o_cw_valucan.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_spark.h"
#include "src/OBJECT/fog_task.h"
#include "src/module_table.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stg43_Ferrun/stg43_rows.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Runs the space arena through the shared stage frame, with kFrame as the one description used for
// both set-up and release. Stage53Prolog selects g_mode, whose entries lead to StageFrameInit and
// StageFrameFree. Background, called by the frame, makes a task with one exec and two displays.
// The exec follows the miss task to find which player is falling and throws sparks there; both
// displays draw the sky described by Stage53Sky. Stage53BgTask points at that task until its free
// routine runs.
void* Stage53SetBlock = nullptr;
Task* Stage53BgTask = nullptr;
// Models and texture lists are matched by position: the first shell name goes with the first shell
// list, the second with the second. Swap one array's order and the other must follow.
SpaceSky Stage53Sky = {{"meshobject_stg53_sky_shell1", "meshobject_stg53_sky_shell2"},
                        {"texlist_stg53_sky_shell1", "texlist_stg53_sky_shell2"},
                        "meshobject_stg53_sky_planet",
                        "texlist_stg53_sky_planet",
                        "meshobject_stg53_sky_backdrop",
                        "texlist_stg53_sky_backdrop",
                        {}};

namespace {
// Types keep stage 43's numbers, so a type this arena leaves out is replaced in place, never
// removed. ObjRows stops before its second number: 0-30 are copied, 31 is replaced, 32-55 are
// copied, 56 and 57 are replaced, and 58-76 are copied. With row 77 that makes 78.
constinit ObjListRows<78> g_objects = {
    ObjRows(stg43rows::kRows.rows, 0, 31), // 0-30
    {objrow::D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "MINIMAL"}, //! 31: no animal here, the row only culls
    ObjRows(stg43rows::kRows.rows, 32, 56), // 32-55
    //! 56 and 57: no creature and no robot here, the rows only cull.
    {objrow::D1, 2, 0x4, 0.0f, ObjectDeleteOutOfRange, "E VENDRA"},
    {objrow::D1, 2, 0x5, 490000.0f, ObjectDeleteOutOfRange, "E PATH"},
    ObjRows(stg43rows::kRows.rows, 58, 77), // 58-76
    {objrow::D1, 2, 0, 0.0f, BalloonGeneratorCreate, "ITEMBOXBAL GEN"}, // 77
};
// Ties the table to the header's TYPE_COUNT, so the two can only change together.
static_assert(g_objects.kCount == stg53::TYPE_COUNT);

// The archives, then "texlist_landtx53" from the data module.
constinit StageTextures<4> g_tex{{"objtex_stg43", "objtex_stg53", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex53"}};
const char* const kTextureExports[] = {"texlist_landtx53", nullptr};

FogRecord g_fog;
// Stage 43's bank and objects: each id plays the cue of its number from the sheet, as on stage 43
// (the meteors, the guns and their lock-on use ids 2-18).
constexpr auto kSe = SeStageCues<19>();
// The 19 is the same count given to SeStageCues above and must change with it. It covers ids 0-18,
// so 18, the highest in use, is the last entry.
const SeParamTable g_seTable = {19, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 53, .zoneCount = 1, .zoneFlags = 0x3FFFF};

void Background() {
    // The slots are the exec, three displays and the free routine; the second display is left
    // empty.
    Task* t = TwoPlayerBgExecCreate({Stage53BgExec, Stage53BgDisplay, nullptr, Stage53BgDisplay3, Stage53BgFree});
    if (t) Stage53BgTask = t;
}

// Setup and freeTail are a pair: the motions registered by the first are released by the second.
// The fall zone comes through .world here, not through a .zones table.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage53Objects, .setBlock = &Stage53SetBlock,
    .lightA = &TwoPlayerLightA, .lightB = &TwoPlayerLightB, .lightFile = "stg43_light.bin",
    .music = "f_errun.adx", .bgmStart = BattleMusicStart,
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg53_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_cw.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stage43MotionsRegister, .freeTail = Stage43MotionsRelease
};

// The name is padded with blanks to eight characters and has no terminating zero.
ModeRecord g_mode = {{'S', 'T', 'G', '5', '3', ' ', ' ', ' '}, 0, Stage53Init, Stage53Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage53Objects = {g_objects.kCount, g_objects.rows};

void Stage53Prolog() {
    CurrentMode = &g_mode;
}

void Stage53Init() {
    StageFrameInit(kFrame);
}

void Stage53Free() {
    StageFrameFree(kFrame);
}

void Stage53BgExec(Task*) {
    // The miss is a child of FallKillTask, so either can be absent; without both, or without the
    // child's work, there is nothing to spark.
    Task* miss = FallKillTask ? FallKillTask->child : nullptr;
    if (!miss || !miss->work16) return;
    const s32 missing = reinterpret_cast<const MissWork*>(miss->work16)->player;
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        // At most one player passes per call. A number other than 0 or 1 matches neither, and a
        // player lacking data or work is skipped before either is read.
        if (!p || i != missing || !PlayerWork64Tbl[i]) continue;
        const KZS_VECTOR v = PlayerMove(PlayerWork64Tbl[i])->velocity;
        // The spark starts at the player's position with the player's own velocity. The last
        // argument varies at random from 3.0 upwards: a draw of 16384 gives 3.0 + 3.5 * 0.5 =
        // 4.75.
        SparkSpawn(&p->pos, &v, 3.0f + 3.5f * ((f32)GameRandom() / 32768.0f));
    }
}

void Stage53BgDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    Stage53SkyDraw();
}

// Draws the whole sky again in its own display pass, so a change to Stage53SkyDraw shows in both.
void Stage53BgDisplay3(Task*) {
    if (!TwoPlayerScreenHidden()) Stage53SkyDraw();
}

void Stage53BgFree(Task* task) {
    // Clears the pointer only if it still names this task, so a late free can't drop a newer one.
    if (Stage53BgTask == task) Stage53BgTask = nullptr;
}

// Makes no hidden-screen test itself; each caller has to do that first, as the two displays do.
void Stage53SkyDraw() {
    SpaceSkyDraw(Stage53Sky, true);
}
