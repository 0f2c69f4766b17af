// Stage 34, the Wendrel machinery (see stg34.h): its mode record, object list and stage data, the
// init and free over the stage frame, and the stage task's routines.
#include "src/stg34_WendrelTarvo/stg34.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Ghost/e_ghost.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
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
#include "src/c_colli.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/player_miss.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/datalib.h"
#include "src/sound_cues.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/stage_lights.h"
#include "src/stg34_WendrelTarvo/wendrel_rows.h"
#include "src/stage_paths.h"
#include "src/stage_textures.h"
#include "src/stagelight.h"
#include "src/stg13_brisvale/o_noinput.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/stg34_WendrelTarvo/o_wd_asiba.h"
#include "src/stg34_WendrelTarvo/o_wd_block.h"
#include "src/stg34_WendrelTarvo/o_wd_elepil.h"
#include "src/stg34_WendrelTarvo/o_wd_lazer.h"
#include "src/stg34_WendrelTarvo/o_wd_shutter.h"
#include "src/stg34_WendrelTarvo/o_wd_switch.h"
#include "src/stg34_WendrelTarvo/stg34_bg.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/task.h"
#include "src/texture.h"

// Ties stage 34 to the shared stage frame and runs its own rules on top. Stage34Prolog publishes
// g_mode, whose init and free both hand kFrame to the frame and whose task starts in Stage34Start
// and goes on in Stage34Exec. BgClip turns the camera position into one area bit in LandAreaMask,
// which the exec and the background code read. MusicChangeTask is shared between Stage34Exec,
// which starts the music watcher, and Stage34MusicChange, which ends it, so both must keep its
// null, running and done states apart.
void* Stage34SetBlock = nullptr;
s32 LandAreaMaskPrev = 0;
Task* MusicChangeTask = nullptr;
// All bits set: a marker that differs from null, so the test in Stage34Exec starts no second
// watcher. It points at no task and must not be dereferenced.
Task* const Stage34MusicDone = reinterpret_cast<Task*>(~(uintptr_t)0);
u8 MessengerShown[2] = {0, 0};

namespace {
using namespace objrow;

// A row's position is its SET type number, so rows may not be moved or dropped. The second bound
// of ObjHead is exclusive: ObjHead(0, 15) fills types 0 to 14 and the emerald row is 15;
// ObjRows(..., 1, 7) gives six rows, 70 to 75, which puts the WD SWITCH at 76 as TYPE_WDSWITCH
// demands.
constinit ObjListRows<83> g_objects = {
    ObjHead(0, 15),
    {D1, 2, E, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHead(16, 28),
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, DmyObjCreate, "DMYOBJ"},
    ObjHead(29, 31), // 29-30
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 56),
    {D1, 2, E, 0.0f, EGhostExec, "E GHOST"},
    {D1, 2, E, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, E, 0.0f, E1000Exec, "E 1000"},
    {D1, 2, E | C, 1000000.0f, EPathExec, "E PATH"},
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"}, // 60
    {D1, 2, E, 0.0f, MukkaExec, "MUKKA"},
    {D1, 2, C, 1000000.0f, GLightSwCreate, "G LIGHT SW"},
    {D1, 2, 0, 0.0f, SwRingLineCreate, "SWDRNGL"},
    {D1, 2, 0, 0.0f, SwRingCircleCreate, "SWDRNGC"},
    {D1, 2, C, 1000000.0f, stg34::ElePilCreate, "ELEPIL"}, // 65
    {D1, 2, C, 1000000.0f, stg34::ElePil2Create, "ELEPIL2"},
    {D1W56W16, 2, C, 360000.0f, stg34::BlockCreate, "BLOCK"},
    {D1W56W16, 2, C, 360000.0f, stg34::Block2Create, "BLOCK2"},
    {D1, 2, C, 1000000.0f, stg34::ShutterCreate, "SHUTTER"},
    ObjRows(wendrelrows::kStepRows, 1, 7), // 70-75
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, WdSwitchExec, "WD SWITCH"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0, 0.0f, AiExec, "E AI"},
    {D1, 2, 0, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, E | C, 562500.0f, EVendraExec, "E VENDRA"}, // 80
    {D1, 2, E | C, 562500.0f, EPathVendraExec, "E PATHVENDRA"},
    {D1, 2, C, 1000000.0f, NoInputZoneCreate, "NOINPCOL"},
};
// Catches a missing or extra row, but not two rows that have changed places.
static_assert(g_objects.kCount == stg34::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
KZS_TEXTURE_LIST g_objTex = {nullptr, 0};
KZS_TEXTURE_LIST g_wdTex = {nullptr, 0};
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_waterTex = {nullptr, 0};
KZS_TEXTURE_LIST g_poisonTex = {nullptr, 0};
} // namespace
// The second water list is the one list the program exports by name.
KZS_TEXTURE_LIST texlist_stg34_water2 = {nullptr, 0};
namespace {
// Rows 0 to 6 bind an archive name to a list. kFrame points at row 7 by its number for the
// exported land list, so a row added above it must move that index too; the last null pair ends
// the table.
TexTableEntry g_textures[] = {{"objtex_stg34", &g_objTex},
                              {"objtex_wd_common", &g_wdTex},
                              {"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"stg34_water", &g_waterTex},
                              {"stg34_water2", &texlist_stg34_water2},
                              {"wd_poison", &g_poisonTex},
                              {nullptr, nullptr}, // "texlist_landtx34" from the data module
                              {nullptr, nullptr}};
constinit StageTextures<1, 0> g_texBg{{"bgtex34"}};
// The background archive is bound by name into the lists of the data module's background
// texture-list table (a null-ended array of lists; none bound without it).
KZS_TEXTURE_LIST** g_bgGroups[2] = {nullptr, nullptr};
const char* const kTextureExports[] = {"texlist_landtx34", nullptr};

// ---- Lights, sound, zones, paths, motions -----------------------------------------------------

// The Wendrel stages' sounds: id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<24>();

// The stage's own world data from the data module: its six paths (any point form, no controller) and its four
// fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 34, .pathCount = 6, .pathForm = STAGE_PATH_ANY_FORM, .zoneCount = 4,
                               .zoneFlags = 0x3FFFF};

// The two motions of the 62-node body, from the data module.
const StageMotionName kMotionNames[3] = {{200, 62, "motion_stg34_player200"},
                                         {202, 62, "motion_stg34_player202"},
                                         {-1, 0, nullptr}};
// One cache for each real row of kMotionNames; the row with id -1 only ends that list.
DataExportCache g_motionCache[2];

constexpr s32 kLineStart = 21;
constexpr s32 kLineDeep = 22;

void Early() {
    StageTaskCreate(0, BgClip, "BgClip");
    // Only slot 0 is filled. Slot 1 stays null and ends the array.
    g_bgGroups[0] = static_cast<KZS_TEXTURE_LIST**>(StageExportNamed("nbgTexlists_stg34"));
}

void Background() {
    BgExecCreate();
}

void Extras() {
    // The stage has no fog: the renderer's fog is off and library fog updates are ignored.
    KzFogLock = 1;
}

// Drops the watcher pointer or the done marker, so neither outlives the stage.
void FreeTail() {
    MusicChangeTask = nullptr;
}

// Both Stage34Init and Stage34Free pass this one record, so what is set up and what is given back
// are described in the same place.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_PLAIN,
    .textureExports = kTextureExports, .textureExportTable = &g_textures[7],
    .textures = g_textures, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .setMin = 512, .objects = &Stage34Objects, .setBlock = &Stage34SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg34_light.bin",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .messenger = 1, .seBank = "se_ac_wd_ta.mlt", .seTable = &WendrelSeTable,
    .namedMotions = &Stage34NamedMotions,
    .early = Early, .background = Background, .extras = Extras, .freeTail = FreeTail
};

ModeRecord g_mode = {{'S', 'T', 'G', '3', '4', ' ', ' ', ' '}, 0, Stage34Init, Stage34Free, MODE_EXEC_TASK(Stage34Start)};

void ShowLine(s32 line) {
    MessengerShow(1, nullptr, nullptr, 0, line);
}

// Returns false and leaves z untouched while player 1 has no task data, so the caller must test
// the result before using z.
bool Player1Z(f32* z) {
    if (!PlayerData1Tbl[0]) return false;
    *z = PlayerData1Tbl[0]->pos.z;
    return true;
}

// The lock pushes no one (players pass through it while they touch it).
const ColliShape kInputColiShape = {0, COLLI_FORM_BOX, 0x70, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, 20.0f, 20.0f, 20.0f, 0, {0, 0, 0}};
} // namespace

const SeParamTable WendrelSeTable = {24, kSe.entries};
// The count comes from the row array itself, so the two cannot drift apart.
SetObjList Stage34Objects = {g_objects.kCount, g_objects.rows};
StageMotionRecord Stage34Motions[3] = {};
StageNamedMotions Stage34NamedMotions = {kMotionNames, g_motionCache, Stage34Motions};

void Stage34Prolog() {
    CurrentMode = &g_mode;
}

void Stage34Init() {
    StageFrameInit(kFrame);
}

void Stage34Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage34Frame = &kFrame;

// The bounds run from high z to low and each includes its own value, so the order of the tests
// matters. At z -2000 the first two fail and -2150 matches; there x -350 gives 0x8 and x -400
// gives 0x10. Exactly one bit comes back, 0x1 is not used, and y plays no part.
u32 Stage34AreaOf(f32 x, f32, f32 z) {
    if (z >= -1250.0f) return 0x2;
    if (z >= -1650.0f) return 0x4;
    if (z >= -2150.0f) return x >= -350.0f ? 0x8 : 0x10;
    if (z >= -2450.0f) return 0x20;
    if (z >= -2660.0f) return 0x40;
    if (z >= -2940.0f) return 0x80;
    if (z >= -3750.0f) return 0x100;
    if (z >= -4800.0f) return 0x200;
    if (z >= -5600.0f) return 0x400;
    if (z >= -6700.0f) return 0x800;
    if (z >= -8700.0f) return 0x1000;
    return 0x2000;
}

void BgClip(Task*) {
    // The old mask has to be saved before it is cleared; Stage34Exec compares the two to see a
    // border being crossed.
    LandAreaMaskPrev = LandAreaMask[0];
    // Cleared first, so that without a camera view the mask stays 0 and no area counts as entered.
    LandAreaMask[0] = 0;
    // A screen number outside 0 to 3 falls back to screen 0, which keeps the index inside the view
    // table.
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    if (const CameraView* v = CameraViewPtr[s]) LandAreaMask[0] = (s32)Stage34AreaOf(v->pos.x, v->pos.y, v->pos.z);
}

Task* InputColiCreate() {
    Task* t = StageTaskCreate(2, InputColi, "InputColi");
    if (!t) return nullptr;
    t->data1->pos = {0.0f, -480.0f, -1125.0f};
    ColliAttach(t, &kInputColiShape, 1, 4);
    // The pad is switched off only once the task exists. If creation fails, player 1 keeps control
    // instead of waiting for a lock that is not there.
    PlayerPadOn[0] = 0;
    return t;
}

// Runs each frame until a player whose base character is 0 touches the box. Another character's
// touch falls through to the end, where the box is enlisted again and the pad stays off.
void InputColi(Task* task) {
    if (ColliHit* h = ColliHitByPlayer(task)) {
        if (h->other && TaskPlayerBaseChar(h->other) == 0) {
            PlayerPadOn[0] = 1;
            // The return keeps the pad at 1: going on would enlist the box once more and clear the
            // pad again.
            task->exec = TaskRelease;
            return;
        }
    }
    ColliEnlist(task);
    PlayerPadOn[0] = 0;
}

// Gives the background code access to a list that is private to this file.
KZS_TEXTURE_LIST* Stage34WaterList() {
    return &g_waterTex;
}

void Stage34Start(Task* task) {
    Stage34BgReset();
    // The lock holds player 1 through the opening drop onto it; a try that player 1 begins at a
    // check point of this stage has no drop, and a lock there would never be touched.
    const CheckpointRecord& cp = CheckpointRecords[0];
    // The lock is made when no check point is recorded (-1) or the recorded one belongs to another
    // stage.
    if (cp.checkpoint == -1 || cp.stage != StageNumber) InputColiCreate();
    Stage34DenkiColiSetUp();
    StageMusicStart("w_drel_5.adx");
    // A done marker left from an earlier run would keep Stage34Exec from starting the music
    // watcher again.
    MusicChangeTask = nullptr;
    MessengerShown[0] = MessengerShown[1] = 0;
    ShowLine(kLineStart);
    MessengerShown[0] = 1;
    // Replacing the exec makes this routine run once; the calls above must not be repeated, since
    // they create tasks.
    task->exec = Stage34Exec;
}

void Stage34Exec(Task* task) {
    f32 z = 0.0f;
    // The pointer test comes first and covers both a running watcher and the done marker. Without
    // player 1 the z test is not reached.
    if (!MusicChangeTask && Player1Z(&z) && z < -3400.0f) {
        if (Task* w = TaskSpawnChild(TASK_DATA1, Stage34MusicChange, task)) {
            // The watcher keeps its state in data1. Without it the child is released and the
            // pointer stays null, so the next frame tries again.
            if (!w->data1) {
                TaskRelease(w);
            } else {
                const TaskData1* p = PlayerData1Tbl[0];
                const PlayerWork* pw = PlayerWorkTbl[0];
                // Set when player 1 is in action 72 and moving faster than 2 towards negative z.
                // Only then does the watcher hold his pad during the fall.
                w->data1->byte3 = p->action == 72 && pw && pw->spd.z < -2.0f ? 1 : 0;
                w->data1->index = 0;
                MusicChangeTask = w;
            }
        }
    }
    // Silent while time is stopped. The mask 0xFE covers areas 0x2 to 0x80, that is, camera z down
    // to -2940.
    if (!TimeStopMask) WendrelAmbientSound(task, (LandAreaMask[0] & 0xFE) != 0);
    // True only when the camera passes from area 0x80 straight into 0x100, for example from z
    // -2938 to -2945. Coming back up, or jumping in from another area, does not show the line; the
    // flag limits it to one showing.
    if (!MessengerShown[1] && (LandAreaMaskPrev & 0x80) && (LandAreaMask[0] & 0x100)) {
        ShowLine(kLineDeep);
        MessengerShown[1] = 1;
    }
}

// Works in two phases kept in index: 0 waits until player 1 is below z -3500 and stops the old
// music, 1 waits for him to land and starts the new track. The watcher starts below -3400, so
// between the two depths it only waits.
void Stage34MusicChange(Task* task) {
    const TaskData1* p = PlayerData1Tbl[0];
    TaskData1* d = task->data1;
    if (!p || p->pos.z > -3400.0f) {
        // Player 1 came back up before landing: the controller this watcher took goes back to him.
        if (d->index == 1 && d->byte3) PlayerPadOn[0] = 1;
        task->exec = TaskRelease;
        // Null lets Stage34Exec start a new watcher the next time player 1 goes down. The
        // comparison protects a pointer that no longer refers to this task.
        if (MusicChangeTask == task) MusicChangeTask = nullptr;
        return;
    }
    if (d->index == 0) {
        if (p->pos.z < -3500.0f) {
            MusicStop();
            d->index = 1;
        }
        return;
    }
    // Repeated each frame of the fall, so a pad switched on elsewhere is off again after this
    // runs.
    if (d->byte3) PlayerPadOn[0] = 0;
    const PlayerWork* pw = PlayerWorkTbl[0];
    // Landed means deep enough in z and y and less than 10 from the probed floor: y -800 over a
    // floor at -805 passes with a distance of 5.
    if (p->pos.z < -3500.0f && p->pos.y < -785.0f && pw && std::fabs(p->pos.y - pw->probe.floorHeight) < 10.0f) {
        PlayerPadOn[0] = 1;
        MusicSelect("w_drel_6.adx");
        MusicStart();
        task->exec = TaskRelease;
        // The marker, not null, goes in here: player 1 is still below -3400, and null would start
        // another watcher on the next frame.
        MusicChangeTask = Stage34MusicDone;
    }
}
