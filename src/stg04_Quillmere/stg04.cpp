// Stage 4, the rainy jungle (see stg04.h).
#include "src/stg04_Quillmere/stg04.h"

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
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_models.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg03_Jungle/o_bangietuta.h"
#include "src/stg03_Jungle/o_jo.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg03_Jungle/o_shoukou.h"
#include "src/stg03_Jungle/o_yaji.h"
#include "src/stg03_Jungle/stg03.h"
#include "src/stg04_Quillmere/ef_fg_rain.h"
#include "src/stg04_Quillmere/o_fg_bangietuta.h"
#include "src/stg04_Quillmere/o_fg_props.h"
#include "src/stg04_Quillmere/o_fg_rollingtuta.h"
#include "src/stg04_Quillmere/o_fg_yokotuta.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"

// Gathers the stage's constant tables into one StageFrame record, which Stage4Init and Stage4Free
// hand to the shared stage frame. Stage04Prolog makes the mode record current, and that record
// names the init, free and per-frame routines. The frame record also carries callbacks into this
// code: one creates the background task, one the rain, and one clears the background pointer. The
// background's exec writes the low-sky bits and two turning angles into its TaskData1, and the two
// displays read them from there. Each display brackets its drawing with SkyPlace at the start and
// a matrix pop and StageDrawFog(1) at the end.
void* Stage4SetBlock = nullptr;
// Filled by Background; FreeTail sets it to null again without releasing the task itself.
Task* Stage4BgTask = nullptr;

namespace {
using namespace objrow;

// Slices of the shared jungle rows are spliced between the stage's own rows, so a row's position
// depends on the length of the slices before it. Among the rows written out here, those flagged C
// give a distance through Sq, and the others give 0.
constinit ObjListRows<83> g_objects = {
    ObjRows(junglerows::kOpenRows.rows, 0, 9),
    {D1, 2, FAR, 0.0f, FgRolTutaExec, "ROLTUTA   "},
    ObjRows(junglerows::kOpenRows.rows, 9, 11),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, 0, 0.0f, ModModCreate, "MODMOD"},
    {D1W56, 2, C, Sq(800.0f), FgShoukouLiftCreate, "SHOUKOU "},
    {D1W56, 2, C, Sq(800.0f), FgSlGateCreate, "SLGATE "},
    {D1W56, 2, 0, 0.0f, FgTobokuCreate, "TOBOKU "},
    {D1, 2, FAR, 0.0f, FgBangieTutaExec, "BANGIETUTA "},
    {D1, 2, 0, 0.0f, FgJpCreate, "JP "},
    {D1, 2, C, Sq(1400.0f), FgJpFarCreate, "JP_FAR"},
    {D1W56, 2, 0, 0.0f, FgJoCreate, "JO "},
    {D1W56, 2, C, Sq(1400.0f), FgJoFarCreate, "JO_FAR"},
    {D1, 2, FAR, 0.0f, YokoTutaExec, "YOKOTUTA"},
    {D1, 2, FAR, 0.0f, TateTutaExec, "TATETUTA"},
    {D1W56, 2, C, Sq(800.0f), FgTobokuFarCreate, "TOBOKU_FAR"},
    {D1W56, 2, C, Sq(800.0f), FgShoukouLiftKCreate, "SHOUKOUK "},
    {D1, 2, C, Sq(800.0f), FgTaimatuCreate, "TAIMATU"},
    ObjRows(junglerows::kOpenRows.rows, 12, 28),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EmiExec, "E EMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, AiExec, "E AI"},
    {D1, 2, 0, 0.0f, MinimalSetCreate, "MINIMAL"},
    {D1, 2, 0, 0.0f, WsmmlsCreate, "WSMMLS"},
    {D1, 2, 0, 0.0f, ObjectDeleteOutOfRange, "PSKULL"},
    {D1, 2, 0, 0.0f, HintBoxCreate, "HINTBOX"},
    ObjRows(junglerows::kKdRows),
    {D1, 2, 0, 0.0f, SoapSwitchCreate, "SOAP SW"},
    {D1, 2, 0, 0.0f, StopLsdCreate, "STOPLSD"},
    ObjRows(junglerows::kTailRows.rows),
    {D1W64, 2, C, Sq(400.0f), FgPicCreate, "PIC"},
    {D1, 2, C, Sq(500.0f), SakuCreate, "SAKU"},
    {D1, 2, C, Sq(3000.0f), FgTakiCreate, "TAKI"},
    {D1W56, 2, C, Sq(2000.0f), FgShoukouLiftBoxCreate, "BOXSHOUKOU"},
    {D1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {D1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {D1W56, 2, C, Sq(500.0f), FgJo2Create, "JO2 "},
    {D1W56, 2, C, Sq(1400.0f), FgJo2FarCreate, "JO2_FAR"},
    {D1, 2, C, Sq(1000.0f), NoInputZoneCreate, "NOINPCOL"},
};
static_assert(g_objects.kCount == 83);

// ---- Land attribute map -----------------------------------------------------------------------
const u32 kAttrColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFF00, 194,   0xFFFF0000, 390,  0xFFFF00FF, 268,
                            0xFF00FFFF, 768,        0xFFFF7D00, 520,   0xFF0000FF, 1560, 0xFF007D00, 3088,
                            0xFF7D007D, 2144,       0xFF7D0000, 6144,  0xFF007D7D, 4224, 0xFF00FF00, 12320,
                            0xFF00007D, 1072,       0xFFFFFFFF, 12};
// Colour and attribute alternate, so 28 words make 14 pairs, and kFrame halves the element count
// to pass pairs. The second word, 0xFFFFFFFF, is therefore the value of black and not a colour;
// white is the last pair, with the value 12.
static_assert(sizeof(kAttrColours) / sizeof(kAttrColours[0]) == 28);
// Origin and cell both have y 0, as the map lies over x and z.
const KZS_VECTOR kAttrOrigin = {-1400.0f, 0.0f, 6881.082f};
// The cells are not quite square, 31.683 along x against 31.662 along z, so the two axes cannot
// share one size.
const KZS_VECTOR kAttrCell = {31.683168f, 0.0f, 31.66227f};

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx04", only bound.
constinit StageTextures<3> g_tex{{"objtex_stg04", "efftex_common", "objtex_common"}};
// The background archive has a table of its own, which kFrame passes as textures2.
constinit StageTextures<1, 0> g_texBg{{"bgtex04"}};
const char* const kExports[] = {"texlist_landtx04", nullptr};
// Goes entry for entry with kExports. Row 3 is the one after the three archives of g_tex in rows 0
// to 2, so adding an archive there moves this number up by one.
const s32 kExportRows[1] = {3};

// ---- Lights, fog, sound, paths, motions ---------------------------------------------------------
FogRecord g_fog;
// The stage's own sound effects (ids 0-5): cue n of the stage's sheet (5: the rain).
// They play from the stage's sheet in slot 5 (slot 0 holds the players').
constexpr auto kSeCues = SeStageCues<6>();
// The count must agree with the argument of SeStageCues above. Stage4Exec uses id 5, the last of
// the six.
const SeParamTable g_seTable = {6, kSeCues.entries};
// The stage's own world data from the data module: its three paths (any point form, no controller) and its two
// fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 4, .pathCount = 3, .pathForm = STAGE_PATH_ANY_FORM, .zoneCount = 2,
                               .zoneFlags = 0x3FFFF};
// The vine poses lent to the players (62-node skeleton), from the data module.
const StageMotionName kMotionNames[] = {{185, 62, "motion_stg04_player185"}, {186, 62, "motion_stg04_player186"}, {187, 62, "motion_stg04_player187"}, {188, 62, "motion_stg04_player188"}, {189, 62, "motion_stg04_player189"}, {86, 62, "motion_stg04_player086"},
                                     {-1, 0, nullptr}};
// One cache entry for each of the six named motions; a motion added to kMotionNames needs room
// here and in the records below.
DataExportCache g_motionCache[6];
// One more than the six motions, the same length as kMotionNames with its closing -1 row.
StageMotionRecord g_motionRecords[7];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Background: the sky, middle and rain-curtain models come from the data module ------------
#define TEX(n) {n, 0, nullptr}
// TEX fills in the name and leaves the other two fields 0 and null, to be completed when the lists
// are bound.
KZS_TEXTURE_NAME g_skyNames[3] = {TEX("T_junglenbg"), TEX("T_junglenbg2"), TEX("jungle64_6")};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 3};
KZS_TEXTURE_NAME g_midNames[2] = {TEX("T_junglenbg3"), TEX("T_junglenbg4")};
KZS_TEXTURE_LIST g_midTex = {g_midNames, 2};
// Used in two ways: as one list of ten for the binding, and one picture at a time for drawing.
// Both point at these same entries, so binding the ten serves the single lists too.
KZS_TEXTURE_NAME g_curtainNames[10] = {TEX("tx_whiterain001"), TEX("tx_whiterain002"), TEX("tx_whiterain003"),
                                       TEX("tx_whiterain004"), TEX("tx_whiterain005"), TEX("tx_whiterain006"),
                                       TEX("tx_whiterain007"), TEX("tx_whiterain008"), TEX("tx_whiterain009"),
                                       TEX("tx_whiterain010")};
#undef TEX
// One-picture lists, empty until Stage4MiddleDisplay fills the one it is about to draw. They are
// absent from the groups below because their names are bound through g_curtainAll.
KZS_TEXTURE_LIST g_curtainTex[10];
KZS_TEXTURE_LIST g_curtainAll = {g_curtainNames, 10}; // the curtains' names, for the binding
// The stage's own model lists, its props', plants', vines' and rain's, stage 3's signs and fence,
// and stage 3's vine that the forward swing vine draws with, bound by texture name to the
// archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, &g_midTex, &g_curtainAll, nullptr};
// A null-terminated array of null-terminated arrays, so a new group goes before the last entry.
// kFrame passes it for both texture tables, which lets a list find its names in the stage archives
// or in the background archive.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists,          FgJoTextureLists,      FgJpTextureLists,
                                      FgPicTextureLists,     FgShoukouTextureLists, FgSlGateTextureLists,
                                      FgTaimatuTextureLists, FgTakiTextureLists,    FgTobokuTextureLists,
                                      FgYokoTutaTextureLists, FgRainTextureLists,   SignTextureLists,
                                      VineTextureLists,      nullptr};
// The sky and middle caches are read through StageObjectModel as chunk models, while the curtain's
// goes through DataExportOnce as an object and needs kzDrawObject.
DataExportCache g_skyModel, g_midModel, g_curtain;

// The first routine is the exec and the other four are display slots. The sky takes the first and
// the middle layer the third; the null ones stay unused.
void Background() {
    Stage4BgTask =
        TwoPlayerBgExecCreate({Stage4BgExec, Stage4SkyDisplay, nullptr, Stage4MiddleDisplay, nullptr});
}

// Reached through kFrame.extras. The tasks made here are released by Stage4Free, not by FreeTail.
void Extras() {
    Stage4RainCreate();
}

void FreeTail() {
    Stage4BgTask = nullptr;
}

// Init and free receive this same record, so whatever it points at has to outlive both calls; that
// is why its tables stand at namespace scope. Background, Extras and FreeTail have no direct
// caller here and are reached through its last three fields.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX,
    .landFxValue = 128,
    .attrMap = "Quillmere.Bmp",
    .attrColours = kAttrColours,
    .attrColourCount = sizeof(kAttrColours) / sizeof(kAttrColours[0]) / 2,
    .attrOrigin = &kAttrOrigin,
    .attrCell = &kAttrCell,
    .textureExports = kExports,
    .textureExportTable = g_tex.rows,
    .textureExportRows = kExportRows,
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048,
    .objects = &Stage4Objects,
    .setBlock = &Stage4SetBlock,
    .lightA = &kStageLightDimA,
    .lightB = &kStageLightDimB,
    .lightFile = "stg04_light.bin",
    .music = "w_jungl.adx",
    .bgmStart = BattleMusicStart,
    .world = &kWorld,
    .hooks = StageHookBit(STAGE_HOOK_DAMAGE) | StageHookBit(STAGE_HOOK_SPLASH),
    .fogKind = STAGE_FOG_MANAGER,
    .fogName = "stg04_fog.bin",
    .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1,
    .messenger = 1,
    .hints = 1,
    .seBank = "se_ac_wj.mlt",
    .seTable = &g_seTable,
    .namedMotions = &g_motions,
    .background = Background,
    .extras = Extras,
    .freeTail = FreeTail
};

// The name is eight separate characters padded with blanks, with no null at its end. Stage4Exec
// becomes the mode's task routine here.
ModeRecord g_mode = {{'S', 'T', 'G', '0', '4', ' ', ' ', ' '}, 0, Stage4Init, Stage4Free, MODE_EXEC_TASK(Stage4Exec)};

// Fog off and the matrix at (camera x, 0, camera z), lowered by 1317 on a low-sky screen; false
// when the screen has no camera or the stack is full.
bool SkyPlace(const TaskData1* d) {
    // The screen being drawn selects both the camera and the low-sky bit, so in two-player play
    // each screen gets its own sky height.
    const s32 s = CameraCurScreen;
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v || !d) return false;
    // The push is the last step that can fail, and fog is switched off after it. A false return
    // therefore leaves matrix stack and fog as they were, and the caller must not pop. After true,
    // the caller owes one kzPopMatrix and one StageDrawFog(1).
    if (!kzPushMatrix()) return false;
    StageDrawFog(0);
    // Stage4BgExec keeps bits 0 and 1 only, so a screen number of 2 or more takes the normal
    // height. With action 2, for example, screen 1 is lowered and screen 0 is not.
    const bool low = s < 2 && (d->action & (1 << s));
    // Following the camera in x and z keeps the sky at the same distance however far the player
    // runs. Its height does not follow, so climbing or falling still shifts it in view.
    kzTranslate(kzMatrixStack.current, v->pos.x, low ? -1317.0f : 0.0f, v->pos.z);
    return true;
}

} // namespace

// Count and rows come from the same table, so they cannot disagree. kFrame holds this object's
// address through the header's declaration.
SetObjList Stage4Objects = {g_objects.kCount, g_objects.rows};

// Only installs the record; the stage's data is set up later, when Stage4Init is called through
// it.
void Stage04Prolog() {
    CurrentMode = &g_mode;
}

void Stage4Init() {
    StageFrameInit(kFrame);
}

void Stage4Free() {
    // Taken by reference so that the null reaches the array. Stage4RainCreate refuses to work
    // while either entry is set, so a pointer left behind would leave the next play without rain.
    for (Task*& t : Stage4RainTask) {
        if (t) TaskRelease(t);
        t = nullptr;
    }
    // The rain goes first, then the frame tears down the rest with the record it was set up from.
    StageFrameFree(kFrame);
}

void Stage4Exec(Task* task) {
    // The request is repeated on each run of the task rather than made once at init, so the rain
    // is kept sounding only while this task runs.
    SeKeep(5, task, 1, 0, 10);
}

void Stage4RainCreate() {
    // One existing rain is enough to stop both, so a second call cannot double the drops or
    // overwrite a live task's pointer.
    if (Stage4RainTask[0] || Stage4RainTask[1]) return;
    // The count is for each player: two players share 600 drops at most, against 3000 for one.
    const s32 count = TwoPlayerMode ? 300 : 3000;
    // A slot without a player is passed over and its pointer stays null, which Stage4Free allows
    // for.
    for (s32 p = 0; p < 2; p++)
        if (PlayerData1Tbl[p]) RainTaskCreate(p, count, &Stage4RainTask[p]);
}

void Stage4BgExec(Task* task) {
    TaskData1* d = task->data1;
    if (!d) return;
    for (s32 s = 0; s < 2; s++) {
        const CameraView* v = CameraViewPtr[s];
        // A screen without a camera keeps the bit it had.
        if (!v) continue;
        // Both tests must hold. A camera at x 7000, y -1900 is low; at x 7000, y -1800 it is not.
        const bool low = v->pos.x > 6530.394f && v->pos.y < -1827.0f;
        // Changes this screen's bit and keeps the other's. From 0, screen 1 going low gives 2,
        // screen 0 following gives 3, and screen 1 coming back up leaves 1.
        d->action = (u8)(low ? d->action | (1 << s) : d->action & ~(1 << s));
    }
    // The curtain turns by ang[1] and the middle layer by ang[0]. With 65536 units to a turn, 8 a
    // step takes 8192 steps to go round and 6 a step about 10923, so the two layers drift against
    // each other.
    d->ang[1] += 8;
    d->ang[0] += 6;
}

// SkyPlace is tested last because it is the one that changes matrix and fog; when an earlier test
// fails there is nothing to undo.
void Stage4SkyDisplay(Task* task) {
    // The sky draws with its archive's list, and not without it.
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_skyTex) || !SkyPlace(task->data1)) return;
    // A model that cannot be had skips only the draw; the pop and the fog below still have to run.
    if (void* sky = StageObjectModel(&g_skyModel, "object_stg04_sky", "stage 4 background"))
        kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(sky));
    kzPopMatrix();
    StageDrawFog(1);
}

void Stage4MiddleDisplay(Task* task) {
    const TaskData1* d = task->data1;
    // SkyPlace returns false for null data, so the angles can be read from d below without another
    // test.
    if (TaskLevelsHiddenHere() || !SkyPlace(d)) return;
    // The middle layer and the rain curtain draw with their pictures, and not without them.
    if (TexListSetIfLoaded(&g_midTex) && kzPushMatrix()) {
        // The middle layer turns on a pushed copy, so its angle does not carry over into the
        // curtain.
        kzRotateY(kzMatrixStack.current, d->ang[0]);
        if (void* mid = StageObjectModel(&g_midModel, "object_stg04_middle", "stage 4 background"))
            kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(mid));
        kzPopMatrix();
    }
    // Each picture stays for two frames and the ten repeat after 20. Frame count 47 gives 23 and
    // then picture 3.
    const s32 frame = (GameFrameCount / 2) % 10;
    // The remainder of a negative count is negative in C++; -7 gives -3, which is brought back to
    // 7 so that it can index the arrays.
    const s32 k = frame < 0 ? frame + 10 : frame;
    // Filled anew at each draw. The list points into g_curtainNames, so it draws with whatever
    // picture was bound there.
    g_curtainTex[k] = {&g_curtainNames[k], 1};
    if (TexListSetIfLoaded(&g_curtainTex[k])) {
        // The turn goes straight onto the matrix from SkyPlace, as nothing else is drawn before
        // the pop.
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        if (auto* curtain = static_cast<KZS_OBJECT*>(
                DataExportOnce(&g_curtain, "object_stg04_raincurtain", "stage 4 background")))
            kzDrawObject(curtain);
    }
    // Pairs with the push in SkyPlace, whether or not either layer was drawn.
    kzPopMatrix();
    StageDrawFog(1);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage4Frame = &kFrame;
