// Stage 3, the jungle run (see stg03.h).
#include "src/stg03_Jungle/stg03.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_splash.h"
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
#include "src/OBJECT/o_savepoint.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/o_wsmmls.h"
#include "src/adx.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/playersub.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_jungle_rows.h"
#include "src/stage_paths.h"
#include "src/stage_models.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_karamituta.h"
#include "src/stg03_Jungle/o_rollingtuta.h"
#include "src/stg03_Jungle/o_rollingtuta_tate.h"
#include "src/stg03_Jungle/o_gake.h"
#include "src/stg03_Jungle/o_gf_dragonf.h"
#include "src/stg03_Jungle/o_gf_kazani.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg03_Jungle/o_wind.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"

void* Stage3SetBlock = nullptr;
// One slot for each player's floating lights. Extras fills them and Stage3Free empties them; both
// being null is what lets Extras create the lights.
Task* Stage3HosiTask[2] = {nullptr, nullptr};
Task* Stage3BgTask = nullptr;

namespace {
using namespace objrow;
constexpr u8 D1W64T = TASK_DATA1 | TASK_WORK64; // sub-records 3

// Shared rows are spliced in between the stage's own. A range runs from its first row up to, but
// not including, its last: 0 to 9 gives nine rows. Row 11 of kOpenRows is left out, and the
// stage's E KUMI row stands at that point. The lift rows ask for TaskWork56 because
// ShoukouLiftExec writes the riders' moves there.
constinit ObjListRows<89> g_objects = {
    ObjRows(junglerows::kOpenRows.rows, 0, 9),
    {D1, 2, FAR, 0.0f, RolTutaExec, "ROLTUTA   "},
    ObjRows(junglerows::kOpenRows.rows, 9, 11),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, FAR, 0.0f, RolTutaTateExec, "ROLTUTAT "},
    {D1, 2, 0, 0.0f, ModModCreate, "MODMOD"},
    {D1W56, 2, C, Sq(800.0f), ShoukouLiftCreate, "SHOUKOU "},
    {D1W56, 2, C, Sq(5000.0f), GakeCreate, "GAKE "},
    {D1W56, 2, FAR, 0.0f, KaramiExec, "KARAMI "},
    {D1W56, 2, 0, 0.0f, TobokuCreate, "TOBOKU "},
    {D1, 2, FAR, 0.0f, BangieTutaExec, "BANGIETUTA "},
    {D1, 2, 0, 0.0f, JpCreate, "JP "},
    {D1, 2, C, Sq(1400.0f), JpFarCreate, "JP_FAR"},
    {D1W56, 2, 0, 0.0f, JoCreate, "JO "},
    {D1W56, 2, C, Sq(1400.0f), JoFarCreate, "JO_FAR"},
    {D1, 2, C, Sq(2000.0f), TestWoodCreate, "TESTWOOD"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1W56, 2, C, Sq(800.0f), TobokuFarCreate, "TOBOKU_FAR"},
    {D1W56, 2, C, Sq(800.0f), ShoukouLiftKCreate, "SHOUKOUK "},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    ObjRows(junglerows::kOpenRows.rows, 12, 28),
    {D1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},
    {D1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},
    {D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "PSKULL"},
    {D1, 2, 0, 0.0f, SearchBoxCreate, "SCHBOX"},
    {D1, 2, 0, 0.0f, HintBoxCreate, "HINTBOX"},
    ObjRows(junglerows::kKdRows),
    {D1, 2, 0, 0.0f, ContPemuCreate, "CONTPEMU"},
    {D1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},
    {D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    ObjRows(junglerows::kTailRows.rows, 1, 16),
    {D1, 2, 0, 0.0f, SakuCreate, "SAKU"},
    {D1, 2, C, Sq(800.0f), DragonflyCreate, "DFLY"},
    {D1W64T, 2, C, Sq(400.0f), FruitCreate, "PIC"},
    {D1, 2, C, Sq(1500.0f), DragonflySwarmCreate, "KAZANI"},
    {D1W56, 2, C, Sq(2000.0f), ShoukouLiftBoxCreate, "BOXSHOUKOU"},
    {D1, 2, 0, 0.0f, YajiCreate, "YAJI"},
    {D1, 2, 0, 0.0f, Yaji2Create, "YAJI2"},
    {D1, 2, C, Sq(1000.0f), WindCreate, "WIND"},
    {D1, 2, C, Sq(1000.0f), Wind2Create, "WIND2"},
    {D1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {D1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {D1, 2, C, Sq(1000.0f), GLightSwCreate, "G LIGHT SW"},
    {D1, 2, C, Sq(1000.0f), TestTreeCreate, "TEST"},
};
// Catches a shared range whose length has changed, which would also shift the rows after it.
static_assert(g_objects.kCount == 89);

// ---- Land attribute map -----------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 0x00000406, 0xFFFF0000, 0x000018C0, 0xFFFF00FF,
                            0x0000C104, 0xFF00FFFF, 0x0000430C, 0xFFFF7D00, 0x00000208, 0xFF0000FF, 0x00000614,
                            0xFF007D00, 0x00000CE8, 0xFF7D007D, 0x00000860, 0xFF7D0000, 0x00001040, 0xFF007D7D,
                            0x00003080, 0xFF00FF00, 0x00002020, 0xFF00007D, 0x000061B0};
// The 26 words are 13 pairs of a picture colour and its mask value, so kFrame passes half the size
// as the count. For example 0xFFFFFF00 goes with 0x406, which has the bit 0x400 that Stage3BgExec
// tests, and 0xFFFF0000 goes with 0x18C0, which lacks it.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 26);
const KZS_VECTOR kAttrOrigin = {-560.0f, 0.0f, 12485.466f};
const KZS_VECTOR kAttrCell = {25.252525f, 0.0f, 25.303644f};

// ---- Textures ---------------------------------------------------------------------------------
KZS_TEXTURE_NAME g_skyNames[2] = {{"junglenbg", 0, nullptr}, {"junglenbg2", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 2};
KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_levTex = {nullptr, 0};
KZS_TEXTURE_NAME g_testNames[3] = {{"jungle256_4", 0, nullptr}, {"jungle256_6", 0, nullptr}, {"jungle64_1", 0, nullptr}};
KZS_TEXTURE_LIST g_testTex = {g_testNames, 3};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_testTex, nullptr};
// A list of null-terminated lists that itself ends in null. An object's texture lists have to be
// reachable from here to be bound; draws such as ShoukouLiftDraw and SakuDisplay return early
// while their list isn't loaded.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists,        GfHosiTextureLists,      VineTextureLists,
                                      GakeTextureLists,    DragonfruitTextureLists, JoTextureLists,
                                      ShoukouTextureLists, SignTextureLists,        nullptr};
TexTableEntry g_bgTextures[] = {{"bgtex03", &g_skyTex}, {nullptr, nullptr}};
// Rows are also addressed by position: kExportRows names rows 3, 4 and 7, and Stage3RiverDisplay
// reads row 4. A row added above these means changing both. Row 7 has no archive name, and a
// second empty row follows it.
TexTableEntry g_objTextures[] = {{"objtex_stg03", &g_objTex},
                                 {"efftex_common", &g_effTex},
                                 {"objtex_common", &g_comTex},
                                 {"landtx03", nullptr},        // "texlist_landtx03_main"
                                 {"landtx03_suimen", nullptr}, // "texlist_landtx03_suimen"
                                 {"levupdai_thtex", &g_levTex},
                                 {"testtex03", &g_testTex},
                                 {nullptr, nullptr}, // "texlist_landtx03": only bound
                                 {nullptr, nullptr}};
const char* const kExports[] = {"texlist_landtx03_main", "texlist_landtx03_suimen", "texlist_landtx03", nullptr};
// Runs parallel to kExports: the main land list belongs to row 3, the water list to row 4 and the
// last list to row 7 of g_objTextures.
const s32 kExportRows[3] = {3, 4, 7};

// ---- Light, fog, sound, paths, motions ---------------------------------------------------------
FogRecord g_fog;
// Each id plays the cue of its number from the stage's sheet (the vines and the cliff use ids 0-8).
constexpr auto kSe = SeStageCues<9>();
// The count has to agree with the 9 cues made for kSe above.
const SeParamTable g_seTable = {9, kSe.entries};
// The stage's own world data from the data module: its twelve paths (any point form, no controller) and its eight
// fall-out zones (5 with the flags 0x203FFFF, 3 with the flags 0x403FFFF).
const u32 kZoneFlags[8] = {0x203FFFF, 0x203FFFF, 0x203FFFF, 0x203FFFF, 0x203FFFF, 0x403FFFF, 0x403FFFF, 0x403FFFF};
// kZoneFlags holds one entry per zone, so zoneCount and the length of that array have to change
// together.
const StageWorldData kWorld = {.stage = 3, .pathCount = 12, .pathForm = STAGE_PATH_ANY_FORM, .zoneCount = 8,
                               .zoneFlagList = kZoneFlags};
// The vines' and the thrown jump's motions of the 62-node skeleton, from the data module.
const StageMotionName kMotionNames[] = {{185, 62, "motion_stg03_player185"}, {186, 62, "motion_stg03_player186"}, {187, 62, "motion_stg03_player187"}, {188, 62, "motion_stg03_player188"}, {189, 62, "motion_stg03_player189"}, {194, 62, "motion_stg03_player194"}, {195, 62, "motion_stg03_player195"}, {196, 62, "motion_stg03_player196"}, {197, 62, "motion_stg03_player197"}, {198, 62, "motion_stg03_player198"}, {86, 62, "motion_stg03_player086"},
                                     {-1, 0, nullptr}};
// One cache entry for each of the 11 named motions. The record array has 12, matching kMotionNames
// with its closing -1 row.
DataExportCache g_motionCache[11];
StageMotionRecord g_motionRecords[12];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Background: the sky, the river surface and the river pieces' tree from the data module ---
constexpr f32 kRiverHeight = -979.54f;
DataExportCache g_skyModel, g_riverModel, g_riverPieces;
// Used by both Stage3BgExec, which sets the texture number, and Stage3RiverDisplay, which draws,
// so the two work on the same cached model.
KZS_CHUNK_MODEL* RiverModel() {
    return static_cast<KZS_CHUNK_MODEL*>(StageObjectModel(&g_riverModel, "object_stg03_river", "stage 3 background"));
}
const KZS_OBJECT* RiverPieces() {
    return DataTreeOnce(&g_riverPieces, "object_stg03_river_pieces", "stage 3 background");
}
// A fixed place in the world: the pieces stay put, while the river surface moves along with the
// camera through SkyPlace.
const KZS_VECTOR kRiverPiecesAt = {90.0f, -1067.0f, 2857.0f};

// The clip range is set before the background task is made. The task runs Stage3BgExec for its
// state, and the sky and the river have separate display routines that read that state.
void Background() {
    kzSetClipZ(-3.0f, -28000.0f);
    Stage3BgTask =
        TwoPlayerBgExecCreate({Stage3BgExec, Stage3SkyDisplay, nullptr, Stage3RiverDisplay, nullptr});
}

// Splash tasks and floating lights, then (after the sound bank) the fog manager, last of all.
void Extras() {
    SplashTaskCreate(0);
    if (TwoPlayerMode) SplashTaskCreate(1);
    // Nothing is created while either slot still holds a task, so a second call can't overwrite a
    // live pointer. Each present player gets lights, with 1000 passed in two-player mode and 1800
    // otherwise.
    if (!Stage3HosiTask[0] && !Stage3HosiTask[1]) {
        for (s32 p = 0; p < 2; p++)
            if (PlayerData1Tbl[p]) HosiCreate(p, TwoPlayerMode ? 1000 : 1800, &Stage3HosiTask[p]);
    }
    FogTaskManCreate("stg03_fog.bin", &g_fog);
}

// Takes back what Stage3MotionsRegister added, and forgets the background task's pointer without
// releasing the task here.
void FreeTail() {
    Stage3MotionsRelease();
    Stage3BgTask = nullptr;
}

// The stage described as data: StageFrameInit and StageFrameFree both take this one record, so
// what is set up and what is freed come from the same tables. Background, Stage3MotionsRegister,
// Extras and FreeTail are the stage's own steps, handed over as callbacks. Both texture tables use
// the same model groups.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 255,
    .attrMap = "TESSMOOR.BMP", .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2, .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kExports, .textureExportTable = g_objTextures, .textureExportRows = kExportRows,
    .textures = g_bgTextures, .textureGroups = g_modelGroups,
    .textures2 = g_objTextures, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage3Objects, .setBlock = &Stage3SetBlock,
    .lightFile = "stg03_light.bin",
    .music = "g_fores.adx", .bgmStart = BattleMusicStart,
    .world = &kWorld,
    .hooks = StageHookBit(STAGE_HOOK_DAMAGE) | StageHookBit(STAGE_HOOK_SPLASH),
    .messenger = 1, .seBank = "se_ac_gf.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stage3MotionsRegister, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '0', '3', ' ', ' ', ' '}, 0, Stage3Init, Stage3Free, MODE_EXEC_TASK(NullRoutine)};

// Fog off and the matrix at (camera x, 0, camera z), lowered by 1356.91 on a low-sky screen and
// by 15 otherwise; false when the screen has no camera or the stack is full.
bool SkyPlace(const TaskData1* d) {
    const s32 s = CameraCurScreen;
    const CameraView* v = TwoPlayerScreenCamera();
    // Both tests come before the fog is switched off, so a false return leaves nothing to undo.
    // After a true return the caller owes a kzPopMatrix and a StageDrawFog(1).
    if (!v) return false;
    if (!kzPushMatrix()) return false;
    StageDrawFog(0);
    // The task's action byte has low-sky bits for screens 0 and 1 only, so another screen number
    // takes the normal height.
    const bool low = d && s < 2 && (d->action & (1 << s));
    // Follows the camera in x and z but not in y, so the sky can't be approached sideways yet
    // still shifts as the camera climbs or falls.
    kzTranslate(kzMatrixStack.current, v->pos.x, low ? -1356.91f : -15.0f, v->pos.z);
    return true;
}

} // namespace

SetObjList Stage3Objects = {g_objects.kCount, g_objects.rows};

// Makes this stage the current mode; Stage3Init and Stage3Free are then reached through g_mode.
void Stage03Prolog() {
    CurrentMode = &g_mode;
}

void Stage3Init() {
    StageFrameInit(kFrame);
}

// The lights are stage-owned tasks and are released here, before the frame is taken down. Setting
// their slots to null matters as well: with an old pointer left in one, Extras would create no
// lights the next time the stage starts.
void Stage3Free() {
    FogReset();
    StageFogSwitch(0);
    for (Task*& t : Stage3HosiTask) {
        if (t) TaskRelease(t);
        t = nullptr;
    }
    StageFrameFree(kFrame);
}

// Works out, for both screens, what the two display routines need, and packs it in the action
// byte: bits 0 and 1 mean a low sky on screen 0 or 1, bits 2 and 3 mean no river surface there.
// Screen 1 with both gives 2 + 8 = 10. It also steps the water's picture.
void Stage3BgExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A point and a direction. The river surface is left out while the camera is within 50 of this
    // line.
    static const KZS_LINE kRiverEdge = {{-37.0f, -781.0f, 1840.0f}, {0.0f, 316.0f, -344.0f}};
    for (s32 s = 0; s < 2; s++) {
        const CameraView* v = CameraViewPtr[s];
        // A screen without a camera keeps its earlier bits.
        if (!v) continue;
        const KZS_VECTOR c = v->pos;
        // The screen's current visibility mask: its group mask and the map's value at its camera.
        const bool attrLow = (LandScreenMask[s] & 0x400) != 0;
        // Both cases need z above 4940.249. At x = 4500, z = 5000 the sky is low whatever the map
        // says; at x = 4000, z = 5000 it is low only if the screen's mask has 0x400.
        const bool low = (c.x > 4420.394f && c.z > 4940.249f) || (attrLow && c.z > 4940.249f);
        d->action = (u8)(low ? d->action | (1 << s) : d->action & ~(1 << s));
        KZS_VECTOR foot;
        const f32 dx = c.x - 1009.0f, dy = c.y + 990.0f, dz = c.z - 2963.0f;
        // The second case is part of a sphere of radius 50 round (1009, -990, 2963), cut off at y
        // = -950 and x = 1017. A camera at (1009, -960, 2963) is 30 away and loses the river; at x
        // = 1020 it is about 32 away but past the cut, so the river stays. `foot` is an output of
        // the distance call that isn't used afterwards.
        const bool noRiver = kzLineDistance(&kRiverEdge, &foot, &c) < 50.0f ||
                             (std::sqrt(dx * dx + dy * dy + dz * dz) < 50.0f && c.y < -950.0f && c.x < 1017.0f);
        d->action = (u8)(noRiver ? d->action | (4 << s) : d->action & ~(4 << s));
    }
    // Comes after the screen bits on purpose: they follow the camera during a time stop too, while
    // the water below stands still.
    if (TimeStopMask) return;
    // Runs through 14 numbers, 0 to 13, and then starts again at 0.
    d->timer = (s16)(d->timer >= 13 ? 0 : d->timer + 1);
    // The river surface and every river piece show texture number timer of the water list.
    ModelTextureNumberSet(RiverModel(), d->timer);
    // The pieces are the children of the tree's root, linked as siblings; the root itself isn't
    // drawn or changed. The number is written into the models, so both screens show the same
    // picture.
    if (const KZS_OBJECT* tree = RiverPieces())
        for (const KZS_OBJECT* piece = tree->child; piece; piece = piece->sibling)
            ModelTextureNumberSet(kzNodeChunkModel(piece, "stage 3 river pieces"), d->timer);
}

// SkyPlace is the last test because it pushes a matrix and turns the fog off; failing an earlier
// test therefore needs no clean-up.
void Stage3SkyDisplay(Task* task) {
    // The sky draws with its archive's list, and not without it.
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_skyTex) || !SkyPlace(task->data1)) return;
    if (void* sky = StageObjectModel(&g_skyModel, "object_stg03_sky", "stage 3 background"))
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(sky));
    // Undoes SkyPlace, whether or not the sky model was found.
    kzPopMatrix();
    StageDrawFog(1);
}

// Draws in two parts under different matrices: first the surface, placed like the sky relative to
// the camera, then the pieces at their fixed world position. The surface depends on the bits set
// by Stage3BgExec, the pieces on their distance in front of the camera.
void Stage3RiverDisplay(Task* task) {
    const TaskData1* d = task->data1;
    if (TaskLevelsHiddenHere() || !d || !SkyPlace(d)) return;
    const s32 s = CameraCurScreen;
    const CameraView* v = CameraViewPtr[s];
    // The surface and the pieces draw with the water archive's list, and not without it.
    auto* river = static_cast<KZS_TEXTURE_LIST*>(g_objTextures[4].list);
    // A null list from here on means no water textures, and it switches off both the surface and
    // the loop over the pieces.
    if (!TexListHoldsTexture(river)) river = nullptr;
    const bool low = s < 2 && (d->action & (1 << s));
    KZS_CHUNK_MODEL* surface = RiverModel();
    // The surface is drawn only for a camera above it. Its height is -979.54 - 15 = -994.54
    // normally and -979.54 - 1356.91 = -2336.45 with a low sky, so a camera at y = -1000 sees it
    // only in the second case.
    if (!(s < 2 && (d->action & (4 << s))) && kRiverHeight + (low ? -1356.91f : -15.0f) < v->pos.y && river &&
        surface) {
        kzSetTextureList(river);
        kzDrawModel(surface);
    }
    // Removes the camera-following matrix before the pieces are placed; left on the stack, it
    // would make them move with the camera.
    kzPopMatrix();
    if (kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, kRiverPiecesAt.x, kRiverPiecesAt.y, kRiverPiecesAt.z);
        const KZS_OBJECT* tree = RiverPieces();
        if (river) kzSetTextureList(river);
        for (const KZS_OBJECT* piece = tree ? tree->child : nullptr; piece && river; piece = piece->sibling) {
            KZS_VECTOR view;
            const KZS_VECTOR at = {piece->pos[0], piece->pos[1], piece->pos[2]};
            // Transforms the piece's position into view space, where forward is negative z, so the
            // sign is turned to get a depth that grows away from the camera.
            kzCalcPoint(m, &view, &at, 0);
            const f32 depth = -view.z;
            // Keeps pieces from 300 behind the camera to 1000 in front, judged by their origin:
            // one at depth -200 can still reach into view and is drawn. A piece whose matrix can't
            // be pushed is skipped, with nothing to pop.
            if (!(depth > -300.0f && depth < 1000.0f) || !kzPushMatrix()) continue;
            kzTranslate(kzMatrixStack.current, at.x, at.y, at.z);
            kzRotateByAngles(piece->ang, 0);
            if (piece->model) kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(piece->model));
            kzPopMatrix();
        }
        kzPopMatrix();
    }
    // Restores the fog SkyPlace turned off, also when the push for the pieces failed.
    StageDrawFog(1);
}

// Called as the frame's setup step and undone by Stage3MotionsRelease from FreeTail. Both pass the
// same g_motions, so what is removed is exactly what was added.
void Stage3MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage3MotionsRegister");
}

void Stage3MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage3Frame = &kFrame;
