// Stage 23, the base built into a cliff (see stg23.h).
#include "src/stg23_Ulmaro/stg23.h"

#include <cstring>

#include "src/Camera/camera.h"
#include "src/Enemy/Emi/e_emi.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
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
#include "src/gamelog.h"
#include "src/land.h"
#include "src/object_list_head.h"
#include "src/player_miss.h"
#include "src/play_counters.h"
#include "src/stage_loop.h"
#include "src/uvanim.h"
#include "src/Kzutil/kzmotion.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/Enemy/E1000/e_1000.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/Enemy/Uni/e_uni.h"
#include "src/stg21_Mirradun/o_so_dai.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg28_Hobbrin/o_containers.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/datalib.h"
#include "src/stage_textures.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/vibration.h"

// The stage frame receives the address of this pointer through kFrame.setBlock, so the variable
// has to keep its place for the whole stage.
void* Stage23SetBlock = nullptr;

namespace {
using namespace objrow;

// A row's position is its type number, so adding or removing a row in the middle renumbers every
// type after it. The second number of a head range is not included: ObjHead(32, 37) fills 32 to
// 36, and GRODAI is 37. The markers such as 40 and 65 at the ends of rows help to check the count.
constinit ObjListRows<89> g_objects = {
    ObjRows(objhead::kHuntOpen.rows), // 0-15
    ObjHead(16, 18), // 16-17
    {D1, 2, C, 4410000.0f, DynamiteCreate, "DYNAMITE"},
    ObjHeadBlanked(19, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 37),
    {D1W56, 2, C, 1440000.0f, GrodaiCreate, "GRODAI"},
    ObjHead(38, 39), // 38
    {D1, 2, 0x4, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"},
    {D1W56, 2, C, 1000000.0f, KdDoorCreate, "KDDOOR"}, // 40
    ObjHeadBlanked(41, 56),
    {D1, 2, SET_CLIP_FIRST, 0.0f, EKumiExec, "E KUMI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EUniExec, "E UNI"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, E1000Exec, "E 1000"},
    {D1, 2, SET_CLIP_FIRST | C, 4000000.0f, ShoukoExec, "E SHOUKO"}, // 60
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, 0, 0.0f, TsuboCreate, "TSUBO"},
    {D1, 2, C, 640000.0f, HataCreate, "HATA"},
    {D1, 2, C, 640000.0f, Hata2Create, "HATA2"}, // 65
    {D1, 2, C, 640000.0f, DaiCreate, "DAI"},
    {D1, 2, C, 640000.0f, StaffCreate, "STAFF"},
    {D1, 2, C, 1000000.0f, Stg23PillarCreate, "PILLAR"},
    {D1, 2, C, 1000000.0f, HashiraCreate, "HASHIRA"},
    {D1, 2, C, 1000000.0f, KoteidaiCreate, "KOTEIDAI"}, // 70
    {D1W56W16, 2, C, 1000000.0f, Stg23UgokidaiCreate, "UGOKIDAI"},
    {D1W56W16, 2, C, 1000000.0f, Stg23KaitenCreate, "KAITEN"},
    {D1, 2, 0, 0.0f, WeedCreate, "WEED"},
    {D1, 2, C, 640000.0f, Stg23WallCreate, "WALL"},
    {D1, 2, C, 640000.0f, StageBlockCreate, "BLOCK"}, // 75
    {D1, 2, C, 9000000.0f, OilCreate, "OIL"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EPathExec, "E PATH"},
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, C, 360000.0f, Stg23FenceCreate, "FENCE"}, // 80
    {D1, 2, C, 360000.0f, CornerCreate, "CORNER"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, C, 360000.0f, MatCreate, "MAT"},
    {D1, 2, C, 1000000.0f, GLightSwCreate, "G LIGHT SW"},
    {D1, 2, SET_CLIP_FIRST, 1000000.0f, MukkaExec, "MUKKA"}, // 85
    {D1, 2, 0, 0.0f, stg28::ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, 0.0f, stg28::ContIronCreate, "CONTIRON"},
    {D1, 2, 0, 0.0f, SolidBoxCreate, "SOLIDBOX"},
};
// This catches a missing or extra row but not two rows that have changed places, which would still
// give the right count.
static_assert(g_objects.kCount == stg23::TYPE_COUNT);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx23" from the data module.
constinit StageTextures<6> g_tex{{"levupdai_tmtex", "objtex_stg23", "efftex_common", "objtex_common",
                                  "stg21_ryuusa", "eggconttex"}};
// The object archives bind the stage containers' panel lists.
KZS_TEXTURE_LIST** g_objGroups[] = {stg28::ContainerTextureLists, nullptr};
// Kept apart from the main archives because the background code reaches for its first list
// directly: the machinery draws with lists[0].
constinit StageTextures<1, 0> g_texBg{{"bgtex23"}};
const char* const kTextureExports[] = {"texlist_landtx23", nullptr};

// ---- Fog, sound, zones, paths, motions --------------------------------------------------------
FogRecord g_fog;
LandTable g_land;

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<9>();
// The 9 repeats the size given to SeStageCues above, and the two have to change together.
const SeParamTable g_seTable = {9, kSe.entries};

// The stage's own world data from the data module: its four fall-out zones (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 23, .zoneCount = 4, .zoneFlags = 0x3FFFF};

// The two 33-node motions, from the data module.
const StageMotionName kMotionNames[3] = {
    {86, 33, "motion_stg23_player086"}, {189, 33, "motion_stg23_player189"}, {-1, 0, nullptr}};
// One cache for each named motion. The closing row of kMotionNames, with number -1, needs none.
DataExportCache g_motionCache[2];
} // namespace
// Has as many records as kMotionNames has rows, the closing one included.
StageMotionRecord Stage23Motions[3] = {};
// Ties the names, their caches and the records together. Stage23MotionRegister and
// Stage23PlayersReset both work on this one object, so what is added is also what is removed.
StageNamedMotions Stage23NamedMotions = {kMotionNames, g_motionCache, Stage23Motions};
namespace {

// Starts the area task early in the set-up. Its routine writes the land mask that Stage23BgDraw
// later uses to choose its rows.
void Early() {
    kzSetBackColor3(0, 0, 0);
    StageTaskCreate(0, Stage23BgClip, "BgClip");
}

// The hum and the background display share one task, the first as its running routine and the
// second as its display.
void Background() {
    TwoPlayerBgExecCreate({Stage23Hum, Stage23BgDraw, nullptr, nullptr, nullptr});
}

void Extras() {
    SmokeTaskCreate(0);
    BrokenDownSmokeCreate();
    // Both depths are negative because the view looks along the negative z axis: the near plane
    // lies 3 in front of the camera and the far plane 50000.
    kzSetClipZ(-3.0f, -50000.0f);
    LandAttrMapOn = 1;
    Stage23ModelsTint();
    ExplosionTexLoad();
}

// Stage23Init and Stage23Free are given this same record, so what one sets up the other can find
// again by the same description. The early, background and extras entries are the stage's own
// steps, called by the shared frame code.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED, .landCopy = &g_land, .landDrawDistance = 5000.0f,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows,
    .setMin = 2048, .objects = &Stage23Objects, .setBlock = &Stage23SetBlock,
    .lightFile = "stg23_light.bin",
    .music = "u_maro.adx",
    .paths = StageNoPaths, .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg23_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .seBank = "se_ac_ul.mlt", .seTable = &g_seTable, .namedMotions = &Stage23NamedMotions,
    .early = Early, .background = Background, .extras = Extras
};

// Stage23Prolog makes this record the current mode, which is how its Init and Free entries come to
// be called. The name is filled to eight characters with spaces.
ModeRecord g_mode = {{'S', 'T', 'G', '2', '3', ' ', ' ', ' '}, 0, Stage23Init, Stage23Free, MODE_EXEC_TASK(NullRoutine)};

// The far scenery's three models come from the data module; each row takes its model before the
// rows are drawn (a missing one is left out).
const UvAnim* const kNoUv = nullptr;
// The model stays null until FarRows fills it in. The UV entry points to a null pointer, so these
// rows have no UV animation.
AreaSheet Far(u32 areas, f32 x, f32 z) {
    return {areas, nullptr, &kNoUv, &g_texBg.lists[0], true, {x, 0.0f, z}, 0, 0, false};
}
// The masks use the bits returned by Stage23AreaOf. 0x3E joins 0x2 to 0x20, the areas below height
// 500, and the third row joins 0x40 to 0x2000, the areas above. In area 0x2 both the first and the
// second row match.
AreaSheet g_farRows[3] = {Far(0x2, 0.0f, -4700.0f), Far(0x3E, 0.0f, -2250.0f), Far(0x40 | 0x80 | 0x3F00, -3000.0f, -5000.0f)};
DataExportCache g_far[3], g_farTex[3];
const AreaSheet* FarRows() {
    static const char* const kNames[3] = {"object_stg23_far0", "object_stg23_far1", "object_stg23_far2"};
    static const char* const kTexNames[3] = {"texlist_stg23_far0", "texlist_stg23_far1", "texlist_stg23_far2"};
    // Runs on every display, with the caches holding what was already found. A row's texture list
    // is replaced each time too, so the background list given by Far is never the one drawn with.
    for (s32 i = 0; i < 3; i++) {
        g_farRows[i].model = DataChunkModelOnce(&g_far[i], kNames[i], "stage 23 background");
        // Each far piece draws only with its own list holding its textures.
        g_farRows[i].tex = DataTextureListLoaded(&g_farTex[i], kTexNames[i], "stage 23 background");
    }
    return g_farRows;
}

// Each piece's UV animation: the one a caller lent (Stage23MachineryUv), else the data module's.
const UvAnim* g_machineUv[STG23_MACHINERY] = {};
// The row keeps the address of the piece's UV slot and not its content. The slots are empty when
// the rows are built, and the animation MachineryRows puts there later still reaches them.
AreaSheet Machine(u32 areas, s32 i, f32 x, f32 y, f32 z, KZS_ANGLE turn) {
    return {areas, nullptr, &g_machineUv[i], nullptr, true, {x, y, z}, turn, 0, false};
}
// The machinery's piece of each row (the sixth piece stands in two rows).
constexpr s32 kMachineOf[9] = {0, 1, 2, 3, 4, 5, 5, 6, 7};
// The piece number in each row has to agree with kMachineOf at the same index. The model is chosen
// through kMachineOf and the UV animation through this number, so a mismatch would move one
// piece's texture by another's animation. Rows 5 and 6 both use piece 5, so from there on the row
// number runs one ahead of the piece. Angles count 0x10000 to a full turn: -0x4000 is a quarter
// turn back and 0x8000 a half turn.
AreaSheet g_machinery[9] = {
    Machine(0x400, 0, -3830.0f, 900.0f, -5310.0f, 0),
    Machine(0x800, 1, -3580.0f, 900.0f, -5785.0f, 0),
    Machine(0x10 | 0x20 | 0x40, 2, -4095.0f, 220.0f, -3085.0f, 0),
    Machine(0x80 | 0x100 | 0x200, 3, -4085.0f, 580.0f, -4745.0f, -0x4000),
    Machine(0x400 | 0x800 | 0x1000, 4, -3025.0f, 940.0f, -5785.0f, 0x8000),
    Machine(0x2000, 5, -3625.0f, 580.0f, -4640.0f, -0x4000),
    Machine(0x2000, 5, -3625.0f, 580.0f, -4940.0f, -0x4000),
    Machine(0x2, 6, 0.0f, 0.1f, -1000.0f, 0),
    Machine(0x4 | 0x8 | 0x10 | 0x20, 7, -2000.0f, 0.1f, -1500.0f, 0),
};
DataExportCache g_machine[STG23_MACHINERY], g_machineUvCache[STG23_MACHINERY];
// The rows with their pieces' models taken before they are drawn.
const AreaSheet* MachineryRows() {
    static const char* const kNames[STG23_MACHINERY] = {
        "object_stg23_machine0", "object_stg23_machine1", "object_stg23_machine2", "object_stg23_machine3",
        "object_stg23_machine4", "object_stg23_machine5", "object_stg23_machine6", "object_stg23_machine7"};
    static const char* const kUvNames[STG23_MACHINERY] = {
        "stg23_machine0_uvcinfo", "stg23_machine1_uvcinfo", "stg23_machine2_uvcinfo", "stg23_machine3_uvcinfo",
        "stg23_machine4_uvcinfo", "stg23_machine5_uvcinfo", "stg23_machine6_uvcinfo", "stg23_machine7_uvcinfo"};
    // The pieces draw with the background archive's list, and not without it.
    KZS_TEXTURE_LIST* const list = TexListHoldsTexture(&g_texBg.lists[0]) ? &g_texBg.lists[0] : nullptr;
    // This loop goes over the nine rows and the next over the eight pieces. The shared piece is
    // looked up through the same cache both times.
    for (s32 i = 0; i < 9; i++) {
        g_machinery[i].model = DataChunkModelOnce(&g_machine[kMachineOf[i]], kNames[kMachineOf[i]], "stage 23 background");
        g_machinery[i].tex = list;
    }
    // The choice is made again on each display, so a lent animation takes effect at once, and
    // setting its entry back to null returns the piece to the data module's own.
    for (s32 i = 0; i < STG23_MACHINERY; i++)
        g_machineUv[i] = Stage23MachineryUv[i] ? Stage23MachineryUv[i]
                                               : static_cast<const UvAnim*>(DataExportOnce(
                                                     &g_machineUvCache[i], kUvNames[i], "stage 23 background"));
    return g_machinery;
}
} // namespace

// An entry left null means that nothing is lent for that piece. The rows use a lent animation by
// pointer, so it has to stay in memory for as long as the machinery is drawn.
const UvAnim* Stage23MachineryUv[STG23_MACHINERY] = {};

SetObjList Stage23Objects = {g_objects.kCount, g_objects.rows};

void Stage23Prolog() {
    CurrentMode = &g_mode;
}

void Stage23Init() {
    StageFrameInit(kFrame);
}

void Stage23Free() {
    StageFrameFree(kFrame);
}

// Turns a position into exactly one area bit. Height picks the storey first, then x or z picks the
// part of it, and the last test may replace the result. For example, (-2000, 600, -4000) lies
// between 500 and 850 in height and between -4620 and -3820 in z, which gives 0x80.
s32 Stage23AreaOf(f32 x, f32 y, f32 z) {
    s32 a;
    // The order of these tests matters, since each takes only what the earlier ones left. At x
    // -1000 and z -4000 both z limits fail, and the point falls to 0x8 because x is still above
    // -1640.
    if (y < 500.0f) {
        if (x > -1050.0f && z > -2050.0f)
            a = 0x2;
        else if (x > -1050.0f && z > -3400.0f)
            a = 0x4;
        else if (x > -1640.0f)
            a = 0x8;
        else if (x > -3940.0f)
            a = 0x10;
        else
            a = 0x20;
    } else if (y < 850.0f) {
        a = z > -3820.0f ? 0x40 : (z > -4620.0f ? 0x80 : 0x100);
    } else if (y < 1230.0f) {
        a = x < -3950.0f ? 0x200 : (x < -3180.0f ? 0x400 : 0x800);
    } else {
        a = 0x1000;
    }
    // This room cuts through several storeys, so it is tested last and overrides them. (-3500,
    // 600, -5000) is first given 0x100 and then 0x2000. There is no upper height limit, so it
    // replaces 0x1000 as well. The corner with x below -3710 and z below -5120 keeps its storey's
    // area.
    if (y >= 550.0f && x >= -3770.0f && x < -3180.0f && z >= -5220.0f && z < -4450.0f &&
        !(x < -3710.0f && z < -5120.0f))
        a = 0x2000;
    return a;
}

void Stage23BgClip(Task*) {
    // Without a screen camera the mask keeps its last value, so the scenery does not vanish for
    // that frame.
    if (const CameraView* v = TwoPlayerScreenCamera()) LandAreaMask[0] = Stage23AreaOf(v->pos.x, v->pos.y, v->pos.z);
}

// Starts from everything at height 500 or more with z at -3230 or less, then cuts out corners.
// (-3900, 600, -4000) passes every test and hums, while (-3000, 600, -4000) is removed by the x
// -3770 and z -5105 test.
bool Stage23HumAt(const KZS_VECTOR& p) {
    if (p.y < 500.0f || p.z > -3230.0f) return false;
    if (p.x <= -3940.0f && p.z <= -4600.0f) return false;
    if (p.x >= -3770.0f && p.z >= -5105.0f) return false;
    if (p.x >= -3170.0f && p.z <= -5750.0f) return false;
    // Together with the test two lines up this makes a stepped edge: that one reaches further in
    // x, to -3770, and this one further in z, to -5195.
    if (p.x >= -3725.0f && p.z >= -5195.0f) return false;
    return true;
}

void Stage23Hum(Task* task) {
    // Only the first entry of the player table is asked, so a second player's position has no
    // influence on the hum. An empty entry makes no sound call.
    const TaskData1* p = PlayerData1Tbl[0];
    // The base's hum fills the zone: kept on the task without a place, so the distance from the
    // background task's origin does not silence it.
    if (p && Stage23HumAt(p->pos)) SeKeep(0x08, task, 1, 125, 10);
}

void Stage23BgDraw(Task*) {
    const u32 area = (u32)LandAreaMask[0];
    const u8 fog = KzFogEnable; // given back as found for the machinery
    StageFogSwitch(0);
    // The far scenery is drawn with the fog switched off and a frame of 0, as it has no UV
    // animation to advance. The machinery follows under the restored fog and takes the game frame
    // count, which drives its moving textures.
    AreaSheetsDraw(FarRows(), 3, area, 0);
    StageFogSwitch(fog);
    AreaSheetsDraw(MachineryRows(), 9, area, (u32)GameFrameCount);
}

// The crate stack in this stage's object list is stage 21's, so its pieces are tinted through that
// stage's function. Extras calls this once during set-up.
void Stage23ModelsTint() {
    DaiPiecesTint(1);
}

// Has its counterpart in Stage23PlayersReset, which takes the same motions out again.
void Stage23MotionRegister() {
    StageNamedMotionsAdd(&Stage23NamedMotions, "Stage23MotionRegister");
}

void Stage23PlayersReset() {
    StageNamedMotionsRemove(&Stage23NamedMotions);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage23Frame = &kFrame;
