// Stage 44, the gravity-bending treasure hunt (see stg44.h): its mode record, object list and
// stage data, the init and free on the stage frame, the per-frame routine, the object-set manager
// and the background task.
#include "src/stg44_Zintar/stg44.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Ai/e_ai.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Vendra/e_vendra.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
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
#include "src/Enemy/Bomb/e_bomb.h"
#include "src/datalib.h"
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg32_Castiv/o_md_contwood.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/stg40_Tollask/stg40.h"
#include "src/stg43_Ferrun/stg43.h"
#include "src/stg44_Zintar/o_ms_fittings.h"
#include "src/stg44_Zintar/o_ms_gravsw.h"
#include "src/stg44_Zintar/o_ms_madbox.h"
#include "src/stg44_Zintar/o_ms_meteo.h"
#include "src/stg44_Zintar/o_ms_ore.h"
#include "src/stg44_Zintar/o_ms_parts.h"
#include "src/stg44_Zintar/o_ms_truck.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/vibration.h"

void* Stage44SetBlock = nullptr;
Task* Stage44BgTask = nullptr;
// The task that owns the trucks and mad boxes. Stage44ExecWith makes it whenever this is null, and
// Stage44ObjSetManFree sets it back to null.
Task* Stage44ObjSetTask = nullptr;

namespace stg44 {
// The global FogRecordA and FogRecordB point straight at these three records, so they must outlive
// any fog blending; Stage44Free drops the pointers.
FogRecord FogNone;
FogRecord FogA;
FogRecord FogB;
PathData Circuits[3];
PathData& CircuitTruckA = Circuits[0];
PathData& CircuitTruckB = Circuits[1];
PathData& CircuitMadBox = Circuits[2];
} // namespace stg44

using namespace stg44;

namespace {
using namespace objrow;

// Rows carry no number of their own, so their order matters. The ranges leave out their end:
// ObjHead(32, 37) fills rows 31 to 35, one lower than its numbers, GRODAI is 36, and
// ObjHeadBlanked(38, 56) fills 37 to 54, which makes E KUMI 55. An inserted or removed row shifts
// all that follow.
constinit ObjListRows<93> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHeadBlanked(16, 29),
    {D1, 2, 0, 0.0f, SkullStaticCreate, "SKULL"},
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"}, // 30
    ObjHead(32, 37),
    {D1W56, 2, C, 19360000.0f, GrodaiCreate, "GRODAI"},
    ObjHeadBlanked(38, 56),
    {D1, 2, E, 0.0f, EKumiExec, "E KUMI"}, // 55
    {D1, 2, E, 0.0f, EmiExec, "E EMI"},
    {D1, 2, E, 0.0f, AiExec, "E AI"},
    {D1, 2, E, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, C | E, 416260.0f, MukkaExec, "MUKKA"},
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"}, // 60
    {D1, 2, C | E, 1000000.0f, EPathExec, "E PATH"},
    {D1, 2, E, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, 0x31, 90000.0f, ItemBoxSightExec, "SG_ITEMBOX"},
    {D1, 2, 0x11, 90000.0f, SgRing, "SG_RING"},
    {D1, 2, 0, 0.0f, SgSpringAExec, "SG_SPRA"}, // 65
    {D1, 2, 0, 0.0f, SgSpringBExec, "SG_SPRB"},
    {D1, 2, 0, 0.0f, SearchBoxCreateSg, "SG_SEARCHBOX"},
    {D1, 2, C, 9000000.0f, GravSwInit, "GRAV_SW"},
    {D1W56, 2, C, 4000000.0f, stg32::AirContCreate, "AIRCONT"},
    {D1, 2, C, 640000.0f, stg32::IronCreate, "IRON3"}, // 70
    {D1, 2, C, 640000.0f, stg32::SolidCreate, "SOLID3"},
    {D1W56, 2, C, 3240000.0f, ShutInit, "SHUT"},
    {D1, 2, C, 160000.0f, Stage44FireballInit, "FIREBALL"},
    {D1W56, 2, C, 640000.0f, DmkInit, "DMK"},
    {D1, 2, C, 640000.0f, OreInit, "ORE"}, // 75
    {D1, 2, C, 640000.0f, SlInit, "SL"},
    {D1W56, 2, C, 640000.0f, AshibaInit, "ASHIBA"},
    {D1W56, 2, C, 640000.0f, Stage44PieceInit, "STAGE"},
    {D1W64, 2, C, 640000.0f, PicInit, "PIC"},
    {D1, 2, C, 640000.0f, Fb2Exec, "FB2"}, // 80
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, 640000.0f, PoleInit, "POLE"},
    {D1W56, 2, C, 3240000.0f, PlanterInit, "PLANTER"},
    {D1, 2, C, 810000.0f, LightZoneCreate, "LIGHT SW F"},
    {D1, 2, 0, 0.0f, stg32::HazBombCreate, "O HAZ BOMB"}, // 85
    {D1, 2, C, 3240000.0f, LightLineInit, "LINE"},
    {D1, 2, 0, 0.0f, stg32::ContWoodCreate, "MDCONTWOOD"},
    {D1, 2, 0, 0.0f, FenceInit, "FENCE"},
    {D1, 2, E, 0.0f, EVendraExec, "E VENDRA"},
    {D1, 2, E, 0.0f, NamieExec, "E NAMIE"}, // 90
    {D1, 2, E, 0.0f, AkahigeExec, "E AKAHIGE"},
    {D1W56, 2, C, 3240000.0f, Stage44PieceInit, "STAGE_F"},
};
// Catches a row count that no longer fits the type count, but not two rows that have changed
// places.
static_assert(g_objects.kCount == TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx44_uv" (under "landtx44_uv") and "texlist_landtx44" from the
// data module; the background archive and the land list again.
constinit StageTextures<3, 2> g_tex{{"objtex_stg44", "efftex_common", "objtex_common"}, {"landtx44_uv"}};
constinit StageTextures<1> g_texBg{{"bgtex44"}};
const char* const kTextureExports[] = {"texlist_landtx44_uv", "texlist_landtx44", nullptr};
// The three archives take rows 0 to 2 of g_tex, so the two exported lists go to 3 and 4, in the
// order of kTextureExports.
const s32 kTextureRows[] = {3, 4};

// ---- Lights, sound, paths, zones, motions -----------------------------------------------------
// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<13>();
// The count must stay equal to the 13 cues of kSe.
const SeParamTable g_seTable = {13, kSe.entries};
// The eight candidate sets of the hunt (form 0) from the data module, for the hunt's table.
PathData g_huntSets[8] = {};
PathData* g_huntSetList[9] = {};
// The stage's own world data from the data module: its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 44, .zoneCount = 1, .zoneFlags = 0x3FFFF};
// The player motion 86 (62 nodes), from the data module.
const StageMotionName kMotionNames[2] = {{86, 62, "motion_stg44_player086"}, {-1, 0, nullptr}};
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Circuits ---------------------------------------------------------------------------------
// The circuits' points are the data module's "pathlist_stg44_circuit" (form 1: truck A, truck B,
// the mad boxes); the program knows each circuit's point count and length. Without the data a
// circuit has no points and its movers wait unplaced (MoverCircuitUsable).
const PathData kCircuitsKnown[3] = {
    {1, 37, 2101.42f, nullptr, nullptr}, {1, 37, 2384.58f, nullptr, nullptr}, {1, 25, 939.79f, nullptr, nullptr}};

} // namespace

// Copies the known counts and lengths first, which also clears the points of an earlier run, and
// then lets StagePathsTake fill in the points. The other order would wipe them again.
void Stage44CircuitsBuild() {
    for (s32 i = 0; i < 3; i++) Circuits[i] = kCircuitsKnown[i];
    StagePathsTake("pathlist_stg44_circuit", Circuits, 3, 1);
}

namespace {

void Background() {
    const TwoPlayerBgRow bg = {Stage44BgExec, Stage44BgDisplay, nullptr, Stage44BgDisplay3, Stage44BgFree};
    // Stored only when a task was really made; a failure leaves the pointer as it was.
    if (Task* t = TwoPlayerBgExecCreate(bg)) Stage44BgTask = t;
}

void Setup() {
    Stage44MotionsRegister();
}

// Loads what the stage needs beyond the common frame: the hunt's candidate sets with the hint
// table, then the space set-up with the fogs and circuits. FreeTail gives back the hunt tables and
// the motions.
void Extras() {
    const s32 sets =
        StagePathListLoad("pathlist_stg44_hunt", 8, 0, nullptr, nullptr, g_huntSets, g_huntSetList);
    // With no set loaded the hunt gets a null list and a count of 0, not a list of empty entries.
    HuntStageTablesSet(HuntHintTable, "eh0044", sets > 0 ? g_huntSetList : nullptr, sets);
    Stage44SpaceSetup(&FogNone, &FogA, &FogB, "stg44_fogA.bin", "stg44_fogB.bin");
}

void FreeTail() {
    HuntStageTablesFree();
    Stage44MotionsRelease();
}

// One record drives both StageFrameInit and StageFrameFree, so the two work from the same list of
// resources. The four hooks at its end are the stage's own steps within the common sequence.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.rows, .textureExportRows = kTextureRows,
    .textures = g_tex.rows, .textures2 = g_texBg.rows,
    .bgLandList = "texlist_landtx44", .bgLandSlot = g_texBg.Slot(0),
    .setMin = 2048, .objects = &Stage44Objects, .setBlock = &Stage44SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg44_light.bin",
    .music = "z_intar.adx",
    // No paths of its own: the circuits of the trucks and the mad boxes are not rails.
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_HUNT,
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_mp.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Setup, .extras = Extras, .freeTail = FreeTail
};

// Stage44Prolog makes this the current mode, and through it the stage's init, free and per-frame
// routine are reached.
ModeRecord g_mode = {{'S', 'T', 'G', '4', '4', ' ', ' ', ' '}, 0, Stage44Init, Stage44Free, MODE_EXEC_TASK(Stage44Exec)};

// One record of the data module's texture-scroll table.
struct UvScrollRecord {
    KZS_OBJECT* node;
    const UvAnim* keys; // null: a colour pulse instead
    // The table holds the V speed before the U speed, while UvOffsetApply below is given U first.
    u32 vSpeed;
    u32 uSpeed;
};
// The table is read in place from the data module, so the layout is fixed: four words of 4 bytes,
// which also means 4-byte pointers.
static_assert(sizeof(UvScrollRecord) == 16);

} // namespace

// Moves the texture coordinates of each listed model, or tints the model when its row has no keys.
// The offset is worked out afresh from the frame count, so nothing is stored between frames. Table
// and count come by name, so a caller can name a table of its own.
void Stage44LandTextureAnimation(const char* tableName, const char* countName) {
    const auto* table = static_cast<const UvScrollRecord*>(GetDataExport(tableName));
    const auto* count = static_cast<const s32*>(GetDataExport(countName));
    if (!table || !count) return;
    // Time advances by 8 a frame and wraps at 65536. That is a multiple of 512, the range of the
    // offsets below, so the wrap causes no jump, and any whole speed repeats after 64 frames.
    const u16 t = (u16)((u32)GameFrameCount * 8u);
    const u32 glow = Stage43PulseColour(GameFrameCount); // the same pulse as stage 43's
    // The count from the data goes through DataTableRows with the table and the row size before it
    // is allowed to bound the loop.
    const u32 n = DataTableRows(table, count, sizeof(UvScrollRecord), "stage 44 texture scroll");
    for (u32 i = 0; i < n; i++) {
        const UvScrollRecord& r = table[i];
        auto* model = DataRowModel(r.node, "stage 44 texture scroll");
        // A bad row is skipped by itself; the rows after it still move.
        if (!model) continue;
        if (r.keys && !DataRecordWithin(r.keys, sizeof(UvAnim), "stage 44 texture scroll")) continue;
        // With speed 3 at frame 30, t is 240 and the offset 720 % 512 = 208.
        if (r.keys)
            UvOffsetApply(r.keys, model, (u16)((u16)r.uSpeed * t) % 512, (u16)((u16)r.vSpeed * t) % 512);
        else
            MaterialModelColourSet(model, glow);
    }
}

namespace {

using kzvec::Dot;

// The sky's models and their texture lists from the data module (a missing model is logged once
// and not drawn).
struct SkyModel {
    const char* model;
    const char* textures;
    DataExportCache modelCache, listCache;
};
// Stage44SkyDraw picks the placing by index: 0 the backdrop, 1 the planet, 2 and 3 the star
// shells, 4 the meteor. The order must not change, and the last one is what two-player mode leaves
// out.
SkyModel g_sky[5] = {{"object_stg44_sky0", "texlist_stg44_sky0", {}, {}},
                     {"object_stg44_sky1", "texlist_stg44_sky1", {}, {}},
                     {"object_stg44_sky2", "texlist_stg44_sky2", {}, {}},
                     {"object_stg44_sky3", "texlist_stg44_sky3", {}, {}},
                     {"object_stg44_sky4", "texlist_stg44_sky4", {}, {}}};
} // namespace

SetObjList Stage44Objects = {g_objects.kCount, g_objects.rows};

void Stage44Prolog() {
    CurrentMode = &g_mode;
}

void Stage44Init() {
    StageFrameInit(kFrame);
}

void Stage44Free() {
    // Dropped before the frame is freed, so the fog code is not left pointing at this stage's
    // records. The object-set manager's pointer is not cleared here; its own free routine does
    // that.
    FogRecordA = FogRecordB = nullptr;
    StageFrameFree(kFrame);
    Stage44BgTask = nullptr;
}

// Works on the same g_motions as Stage44MotionsRelease; the frame calls this through Setup and the
// other through FreeTail, so every registration has its removal.
void Stage44MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage44MotionsRegister");
}

void Stage44MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// Gives each player present the direction of gravity at their place, and shakes that player's
// controller when it swings far enough from the last one.
void Stage44GravityUpdate() {
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* d = PlayerData1Tbl[i];
        if (!d) continue;
        GravityRecord g;
        GravityAt(&g, &d->pos);
        // Without bit 0 in the flags the record gives no direction to use, and gravity is straight
        // down.
        const KZS_VECTOR next = (g.flags & 1u) ? g.direction : KZS_VECTOR{0.0f, -1.0f, 0.0f};
        // For unit directions the product is 1 when nothing changed, 0 for a quarter turn and -1
        // for a flip, so falling below the limit means a large turn. It has to be compared before
        // the new direction is stored on the next line.
        if (Dot(next, PlayerGravityDirOf(i)) < kGravityTurnDot) VibStart(i, 40, 1, 1);
        PlayerGravityDirSet(i, next);
    }
}

// Runs the shared routine with this stage's own manager slot and routines.
void Stage44Exec(Task* task) {
    Stage44ExecWith(task, &Stage44ObjSetTask, Stage44ObjSetMan, Stage44ObjSetManFree);
}

// The manager's slot and routines are parameters, so another stage can run the same routine with
// its own. Each call makes the manager if the slot is empty, keeps up the ambient sound and then
// updates gravity.
void Stage44ExecWith(Task* task, Task** manager, TaskRoutine man, TaskRoutine manFree) {
    if (!*manager) {
        Task* t = StageTaskCreate(2, man, "ObjSetManExec");
        if (t) {
            // The free routine is set before the first run, so the slot is cleared whenever the
            // task ends.
            t->dest = manFree;
            *manager = t;
            // Run at once, so the movers exist in the frame the manager is made and not one later.
            man(t);
        }
    }
    const TaskData1* p1 = PlayerData1Tbl[0];
    // The sound depends on player 1's height alone, and needs camera 0 to place it.
    if (p1 && p1->pos.y < (f32)AMBIENT_CEILING && CameraViewPtr[0]) {
        // The source follows the camera in the level plane but stays at height 160, so only the
        // camera's height changes its distance.
        const KZS_VECTOR at = {CameraViewPtr[0]->pos.x, 160.0f, CameraViewPtr[0]->pos.z};
        SeKeepOwned(SE_AMBIENT, task, &at, 1, 127, 30);
    }
    Stage44GravityUpdate();
}

void Stage44ObjSetMan(Task* task) {
    // Movers are children of this task, so a child means they are already there. Should all of
    // them be gone, the next run makes a new set.
    if (!task || task->child) return;
    struct Mover {
        TaskRoutine first;
        PathData* circuit;
        // Goes into byte 3. TruckInit reads it as the hunt piece's number plus one, so truck A
        // carries piece 2 and truck B piece 1.
        u8 kind;
    };
    // Each row needs its own circuit.
    const Mover movers[] = {{stg44::TruckInit, &CircuitTruckA, 3}, {stg44::TruckInit, &CircuitTruckB, 2}, {MadBoxInit, &CircuitMadBox, 1}};
    for (const Mover& m : movers) {
        Task* c = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, m.first, task);
        // A mover that cannot be made is left out and the others are still tried.
        if (!c || !c->data1) continue;
        // Circuit and kind must both be in place before the first run below, since the init reads
        // them there.
        SlotSet(c->userWord, m.circuit);
        c->data1->byte3 = m.kind;
        // Run directly so that the mover is set up in this same frame. If its circuit has no
        // points, TruckInit returns and stays the task's exec, to try again.
        m.first(c);
    }
}

void Stage44ObjSetManFree(Task* task) {
    // Cleared only if the slot still holds this very task, so a late free cannot wipe the pointer
    // to a newer manager.
    if (Stage44ObjSetTask == task) Stage44ObjSetTask = nullptr;
}

// Prepares everything that stage 44's objects and sky rely on. The records and file names are the
// caller's, so another stage can bring its own fogs; the blend starts at 0, wholly on the clear
// record, until Stage44FogBlendOn takes over.
void Stage44SpaceSetup(FogRecord* none, FogRecord* up, FogRecord* down, const char* upName, const char* downName) {
    FogTaskManCreateEmpty();
    // Zeroed first and only then given its far distance; the other order would lose it.
    std::memset(none, 0, sizeof *none);
    none->farDist = 100000.0f;
    FogFileLoad(upName, up);
    FogFileLoad(downName, down);
    FogRecordA = none;
    FogRecordB = down;
    FogBlend = 0.0f;
    BombTexturesLoad();
    // Slow, long-lived debris in space.
    CrashPieceParams = {0.99f, 0.03f, 60, 30.0f};
    // The movers' circuits and the FB2 meteors' loop, for every stage that places stage 44's
    // objects.
    Stage44CircuitsBuild();
    MeteorLoopTake();
}

void Stage44FogBlend(KZS_ANGLE pitch) {
    Stage44FogBlendOn(pitch, &FogNone, &FogA, &FogB);
}

// Blends from the clear record towards one of two fogs by the sine of the pitch. Level gives 0 and
// no fog; 0x4000 gives the whole of up, 0x2000 about 0.71 of it, and 0xC000 the whole of down. The
// weight is 0 where the two meet, so changing records there does not show.
void Stage44FogBlendOn(KZS_ANGLE pitch, FogRecord* none, FogRecord* up, FogRecord* down) {
    // The mask folds a negative pitch into one turn: -0x2000 becomes 0xE000, with the same sine.
    const f32 s = kzSin((KZS_ANGLE)(pitch & 0xFFFF));
    FogRecordA = none;
    FogBusy = 0;
    if (s > 0.0f) {
        FogRecordB = up;
        FogBlend = s;
    } else {
        FogRecordB = down;
        FogBlend = -s;
    }
}

void Stage44BgExec(Task*) {
    // A screen number outside 0 to 3 falls back to view 0, so the table is never read past its
    // four entries.
    const CameraView* v = CameraViewPtr[CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0];
    // Only the fog needs a view; the land's textures and the burning players go on without one.
    if (v) Stage44FogBlend((KZS_ANGLE)v->ang[0]);
    Stage44LandTextureAnimation("uvcinfo_stg44", "uvcCount_stg44");
    Stage40BurningPlayers();
}

void Stage44BgFree(Task* task) {
    // Cleared only when the pointer still means this task.
    if (Stage44BgTask == task) Stage44BgTask = nullptr;
}

// Two-player mode drops the last entry of g_sky, the meteor.
s32 Stage44SkyModels() {
    return TwoPlayerMode ? 4 : 5;
}

// Draws the sky models round the current screen's camera. Every placing adds the camera's
// position, so the sky keeps its distance however far the player goes.
void Stage44SkyDraw() {
    const CameraView* v = CameraViewPtr[CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0];
    if (!v) return;
    const s32 n = Stage44SkyModels();
    const s32 frame = GameFrameCount;
    // The sky is drawn without fog; the fog switch is given back as it was.
    const u8 fog = KzFogEnable;
    // Each way out of the loop body still leads to the restoring lines at the end, and the only
    // early return comes before this. A return added in between would leave fog off for later
    // draws.
    KzFogEnable = 0;
    // While the fog is locked only the switch changes and no update is made, both here and at the
    // end.
    if (!KzFogLock) kzUpdateFog();
    for (s32 i = 0; i < n; i++) {
        SkyModel& m = g_sky[i];
        auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&m.modelCache, m.model, "stage 44 sky"));
        // The backdrop and the planet are trees (a root without a model of its own draws its
        // children); the shells and the meteor are the root's model.
        // Each model draws only with its own list: without it that model is left out.
        if (!tree || (i >= 2 && !tree->model) || !DataTextureListSetOnce(&m.listCache, m.textures, "stage 44 sky") ||
            !kzPushMatrix())
            continue;
        KZS_MATRIX* c = kzMatrixStack.current;
        // The node's own position serves as the point the shells and the meteor turn about.
        const f32* pivot = tree->pos;
        switch (i) {
        case 0: // the backdrop
            kzTranslate(c, v->pos.x, v->pos.y + 6000.0f, v->pos.z);
            kzDrawObject(tree);
            break;
        case 1: // the planet (its tree holds its offset)
            kzTranslate(c, v->pos.x, v->pos.y + 1500.0f, v->pos.z);
            kzScale(1.6f, 1.0f, 1.6f);
            kzDrawObject(tree);
            break;
        case 2: // the star shells, each turned about its pivot
        case 3:
            // Go to the pivot, turn, then take the pivot off again: the shell spins about its
            // pivot and not about the camera.
            kzTranslate(c, v->pos.x + pivot[0], v->pos.y - 2509.28f + pivot[1], v->pos.z + pivot[2]);
            // The first shell turns 1 unit a frame about X and the second 2, so they slide over
            // each other; a full turn takes 65536 and 32768 frames. 0x3000 is a starting tilt of
            // 67.5 degrees.
            kzRotateX(c, (KZS_ANGLE)(((i == 2 ? 1 : 2) * frame + 0x3000) & 0xFFFF));
            kzRotateY(c, (KZS_ANGLE)((2 * frame) & 0xFFFF));
            kzTranslate(c, -pivot[0], -pivot[1], -pivot[2]);
            DrawModelUniform(static_cast<KZS_CHUNK_MODEL*>(tree->model), 2.5f);
            break;
        default: // the meteor at its offset, turned about it
            // The same move, turn and move back as for the shells, but about Y alone and without
            // their lowering of 2509.28.
            kzTranslate(c, v->pos.x + pivot[0], v->pos.y + pivot[1], v->pos.z + pivot[2]);
            kzRotateY(c, (KZS_ANGLE)((2 * frame) & 0xFFFF));
            kzTranslate(c, -pivot[0], -pivot[1], -pivot[2]);
            DrawModelUniform(static_cast<KZS_CHUNK_MODEL*>(tree->model), 1.5f);
            break;
        }
        kzPopMatrix();
    }
    // Puts back the saved value rather than switching fog on, since it may have been off before.
    KzFogEnable = fog;
    if (!KzFogLock) kzUpdateFog();
}

void Stage44BgDisplay(Task*) {
    if (TaskLevelsHiddenHere()) return;
    // The sky comes first, so that the scrolled land is drawn over it.
    Stage44SkyDraw();
    // Static, so the lookup's result is kept from one frame to the next.
    static DataExportCache uvList;
    ModelListDraw(static_cast<const LandTable*>(DataExportOnce(&uvList, "objLandTable0044_uv", "stage 44 scrolled land")));
}

// Draws the sky alone for the other display slot filled in by Background; the scrolled land
// belongs to Stage44BgDisplay.
void Stage44BgDisplay3(Task*) {
    if (TaskLevelsHiddenHere()) return;
    Stage44SkyDraw();
}
