// Stage 12, the weapons base on the sea (see stg12.h).
#include "src/stg12_kelvash/stg12.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Gold/e_gold.h"
#include "src/Enemy/Kyoko/e_kyoko.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/Shouko/e_shouko.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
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
#include "src/datalib.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_fog.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stagelight.h"
#include "src/stg12_kelvash/o_wb_cont.h"
#include "src/stg12_kelvash/o_wb_enefig.h"
#include "src/stg12_kelvash/o_wb_lamp.h"
#include "src/stg12_kelvash/o_wb_shutter.h"
#include "src/stg12_kelvash/o_wb_signl.h"
#include "src/stg12_kelvash/o_wb_stopper.h"
#include "src/stg12_kelvash/o_wb_truck.h"
#include "src/stg12_kelvash/sea.h"
#include "src/stg12_kelvash/stg12_rows.h"
#include "src/task.h"
#include "src/stage_textures.h"
#include "src/texture.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"

// Describes one stage as data and hands it to the shared stage code. Stage12Prolog makes g_mode
// current; that record names Stage12Init and Stage12Free, which both pass on kFrame, where the
// object list, texture tables, sounds, lights and callbacks are gathered. Its Background callback
// creates the task whose displays draw the sky and the sea, both placed anew from the camera on
// each draw. Stg12SkyDraw takes its texture list and Stg12SeaDrawAt its offset as an argument, so
// other stages can use them, and both put the fog setting back at the end.
void* Stage12SetBlock = nullptr;

namespace {
using namespace objrow;

// Ranges copied from a shared table stop before their last index, and this stage's own row fills
// the gap: 0 to 8 gives rows 0-7, then SAVEPOINT is row 8. Of the base rows only the first sixteen
// are taken, because MUKKA, the seventeenth, follows here with flags and a distance of its own.
constinit ObjListRows<86> g_objects = {
    ObjRows(objhead::kRoadHead.rows, 0, 8),
    {D1W56W16, 2, 0, 0.0f, SavePointExec, "SAVEPOINT"}, // 8
    ObjRows(objhead::kRoadHead.rows, 9, 15),
    {D1, 2, E, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjRows(objhead::kRoadHead.rows, 16, 18),
    {D1, 2, E, 0.0f, DynamiteCreate, "DYNAMITE"}, // 18
    ObjRows(objhead::kRoadHead.rows, 19, 22),
    {D1W56, 2, 0, 0.0f, RocketMissileCreate, "ROCKETMISSSILE"}, // 22
    ObjRows(objhead::kRoadHead.rows, 23, 31),
    {D1W64, 2, 0, 0.0f, ObjectDeleteOutOfRange, "PSKULL"}, // 31
    ObjRows(objhead::kRoadHead.rows, 32, 37),
    {D1W56, 2, C, Sq(1200), GrodaiCreate, "GRODAI"}, // 37
    ObjRows(objhead::kRoadHead.rows, 38, 39),
    {D1, 2, E, 0.0f, KdWarpHoleCreate, "KDWARPHOLE"}, // 39
    ObjRows(objhead::kRoadHead.rows, 40, 56),
    {D1, 2, SET_CLIP_FIRST | C, Sq(1000), EPathExec, "E PATH"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, EGoldExec, "E GOLD"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, NamieExec, "E NAMIE"},
    {D1, 2, SET_CLIP_FIRST, 0.0f, KyokoExec, "E KYOKO"},
    {D1, 2, C | E, Sq(2000), ShoukoExec, "E SHOUKO"},
    {D1, 2, 0, 0.0f, ShoukoSwitchInit, "E SW SHOUKO"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {6, 2, C, Sq(500), Stg12FigureAiCreate, "FIG_AI"},
    {6, 2, C, Sq(1500), Stg12FigureEneCreate, "FIG_ENE"},
    ObjRows(stg12rows::kBaseRows, 0, 16),
    {D1, 2, E, Sq(800), MukkaExec, "MUKKA"}, // its distance is stored, not used
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, C, Sq(800), StopLockOnCreate, "STOPLOCKON"},
    {6, 2, C, Sq(500), Stg12FigureAi2Create, "FIG_AI2"},
    {D1, 2, C, Sq(1000), GLightSwCreate, "G LIGHT SW"},
};
// A range with a wrong bound would shift the rows after it; the total shows this unless a second
// slip evens it out.
static_assert(g_objects.kCount == 86);

// ---- Textures ---------------------------------------------------------------------------------
// The archives, then "texlist_landtx12" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg12", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex12"}};
const char* const kTextureExports[] = {"texlist_landtx12", nullptr};

// ---- Lights, fog, sound, zones, motions -------------------------------------------------------
FogRecord g_fog;
// The stage's sounds 0-7 (truck engine, burst and landing, signal, container hum, signal post,
// radar hums), one cue each.
// They play from the stage's sheet in slot 5 (slot 0 holds the players').
constexpr auto kSeCues = SeStageCues<8>();
// The 8 has to agree with the size given to SeStageCues.
const SeParamTable g_seTable = {8, kSeCues.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x203FFFF).
const StageWorldData kWorld = {.stage = 12, .zoneCount = 1, .zoneFlags = 0x203FFFF};
// Motion 86 of the 33-node walker, from the data module.
const StageMotionName kMotionNames[] = {{86, 33, "motion_stg12_player086"}, {-1, 0, nullptr}};
// One cache for the one named motion, while the records below have as many entries as
// kMotionNames, its end row included. Another motion needs both arrays enlarged.
DataExportCache g_motionCache[1];
StageMotionRecord g_motionRecords[2];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// ---- Sky --------------------------------------------------------------------------------------
KZS_TEXTURE_NAME g_skyNames[3] = {{"neoweponnbg", 0, nullptr}, {"neoweponnbg2", 0, nullptr}, {"prnbg8_1", 0, nullptr}};
KZS_TEXTURE_LIST g_skyTex = {g_skyNames, 3};
// The stage's own model lists, bound by texture name to the archives of its tables.
KZS_TEXTURE_LIST* g_modelLists[] = {&g_skyTex, nullptr};
// Null ends each inner list and the outer array as well. kFrame gives these groups to both texture
// tables, so the lists are offered to the stage's archives and to the background archive alike.
KZS_TEXTURE_LIST** g_modelGroups[] = {g_modelLists,          Stage12SeaTextureLists,  WbContainerTextureLists,
                                      WbFigureTextureLists,  WbLampTextureLists,      WbShutterTextureLists,
                                      WbSignalTextureLists,  WbStopperTextureLists,   WbTruckTextureLists,
                                      nullptr};
// The sky object tree, from the data module.
DataExportCache g_sky;

// Adapter for kzDrawObjectCallback, which takes a function with an untyped model pointer. The cast
// is unchecked, so the sky tree may hold chunk models only.
s32 DrawChunkNode(void* model) {
    return kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(model));
}

void Background() {
    // The sky and the sea go into different display slots, so they are drawn in separate passes.
    TwoPlayerBgExecCreate({Stg12BgExec, Stg12BgDisplay, nullptr, Stg12SeaDisplay, nullptr});
}

void Extras() {
    BrokenDownSmokeCreate();
}

// Init and free work from this same record, so its paired entries have to match: what
// Stage12MotionsRegister adds as setup, Stage12MotionsRelease takes out as freeTail. The object
// list is given by address, which is why it can be defined further down.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_modelGroups,
    .textures2 = g_texBg.rows, .textureGroups2 = g_modelGroups,
    .setMin = 2048, .objects = &Stage12Objects, .setBlock = &Stage12SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg12_light.bin",
    .music = "W_BED.ADX",
    .paths = StageNoPaths, .world = &kWorld,
    .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH) | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg12_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1, .hints = 1, .seBank = "se_ac_wb.mlt", .seTable = &g_seTable,
    .background = Background, .setup = Stage12MotionsRegister, .extras = Extras,
    .freeTail = Stage12MotionsRelease
};

// The name is spelled out as eight characters padded with spaces, with no null at the end.
ModeRecord g_mode = {{'S', 'T', 'G', '1', '2', ' ', ' ', ' '}, 0, Stage12Init, Stage12Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage12Objects = {g_objects.kCount, g_objects.rows};
// The sky's named list, for the arenas that draw this stage's sky (bound there by their stage).
KZS_TEXTURE_LIST* Stage12SkyTextureLists[] = {&g_skyTex, nullptr};
// The same groups as g_modelGroups without the stage's own sky list, which is offered apart in
// Stage12SkyTextureLists. The list of a new object that the arenas place too has to be entered in
// both arrays.
KZS_TEXTURE_LIST** Stage12HarbourTextureGroups[] = {
    Stage12SeaTextureLists, WbContainerTextureLists, WbFigureTextureLists,
    WbLampTextureLists,     WbShutterTextureLists,   WbSignalTextureLists,
    WbStopperTextureLists,  WbTruckTextureLists,     nullptr};

// Only selects the mode; the set-up itself waits until Stage12Init is called through the record.
void Stage12Prolog() {
    CurrentMode = &g_mode;
}

void Stage12Init() {
    StageFrameInit(kFrame);
}

void Stage12Free() {
    StageFrameFree(kFrame);
}

void Stage12MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage12MotionsRegister");
}

void Stage12MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

// Nothing to step here: the sky follows the camera, and the sea takes its motion from
// GameFrameCount while it is drawn.
void Stg12BgExec(Task*) {}

void Stg12BgDisplay(Task*) {
    Stg12SkyDraw(&g_skyTex);
}

void Stg12SkyDraw(KZS_TEXTURE_LIST* list) {
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    StageDrawFog(0);
    const CameraView* v = TwoPlayerScreenCamera();
    auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg12_sky", "BgExec"));
    // The sky draws with its archive's list, and not without it.
    if (v && sky && TexListSetIfLoaded(list) && kzPushMatrix()) {
        // The matrix push is the last condition tested, so it happens only when the draw goes
        // ahead and the pop below has its match. Only x and z follow the camera: from (100, 50,
        // -20) the sky is placed at (100, 0, -20).
        kzTranslate(kzMatrixStack.current, v->pos.x, 0.0f, v->pos.z);
        kzSetDrawMatrices();
        kzDrawObjectCallback(sky, DrawChunkNode);
        kzPopMatrix();
    }
    // Outside the branch, so that the saved fog setting also returns when nothing was drawn.
    StageDrawFog(fog);
}

void Stg12SeaDisplay(Task*) {
    Stg12SeaDrawAt(nullptr);
}

void Stg12SeaDrawAt(const KZS_VECTOR* offset) {
    const u8 fog = KzFogEnable; // drawn without fog, which comes back as it was
    StageDrawFog(0);
    const CameraView* v = TwoPlayerScreenCamera();
    // Taken on each draw because WaterMeshRipplesUpdate gets no parameter and reads the global
    // that this call fills.
    const KZS_OBJECT* sea = Stage12SeaTake();
    if (v && sea && TexListSetIfLoaded(&Stage12SeaTextures) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, v->pos.x, 0.0f, v->pos.z);
        // The offset replaces the node's position and is not added to it: with (0, -329.058, 0)
        // the sea lies at height -329.058 wherever the node stands.
        if (offset)
            kzTranslate(kzMatrixStack.current, offset->x, offset->y, offset->z);
        else
            kzTranslate(kzMatrixStack.current, sea->pos[0], sea->pos[1], sea->pos[2]);
        WaterMeshRipplesUpdate();
        kzPopMatrix();
    }
    StageDrawFog(fog);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage12Frame = &kFrame;
