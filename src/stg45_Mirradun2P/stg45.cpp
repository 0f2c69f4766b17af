// Stage 45's module (see stg45.h): its mode record, object list, stage data, init and free on the
// stage frame, and the background display.
#include "src/stg45_Mirradun2P/stg45.h"

#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/object_list_head.h"
#include "src/stg21_Mirradun/o_so_decor.h"
#include "src/stg21_Mirradun/o_so_fire.h"
#include "src/stg21_Mirradun/o_so_platforms.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/stg45_Mirradun2P/o_kaiten.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/datalib.h"
#include "src/module_table.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_draw.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_2p_rows.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg21_Mirradun/stg21.h"
#include "src/stg45_Mirradun2P/o_kaiten.h"
#include "src/stage_textures.h"
#include "src/texture.h"

void* Stage45SetBlock = nullptr;

namespace {
constinit ObjListRows<45> g_objects = {
    {0x2, 2, 0, 0.0f, Ring, "RING   "}, // 0
    ObjRows(twoprows::kBattleRows.rows), // 1-33
    {0x2, 2, 0x10, 0.0f, Ring, "RING   "}, // 34
    {0x6, 2, 0x1, 1000000.0f, KaitenCreate, "KAITEN"}, // 35
    {0x2, 2, 0x1, 360000.0f, Stg23FenceCreate, "FENCE"}, // 36
    {0xe, 2, 0x1, 360000.0f, Stg21AshibaCreate, "ASHIBA"}, // 37
    {0x2, 2, 0x1, 25000000.0f, ChimneyCreate, "CHIMNEY"}, // 38
    {0x2, 2, 0, 0.0f, Stg21TsuboCreate, "TSUBO"}, // 39
    {0x2, 2, 0x1, 9000000.0f, Pillar2Create, "PILLAR2"}, // 40
    {0x2, 2, 0x1, 9000000.0f, Pillar3Create, "PILLAR3"}, // 41
    {0x2, 2, 0x1, 9000000.0f, Pillar4Create, "PILLAR4"}, // 42
    {0x2, 2, 0x1, 1000000.0f, Fire4Create, "FIRE4"}, // 43
    {0x2, 2, 0, 0.0f, TorchLightCreate, "TAIMATSU"}, // 44
};
static_assert(g_objects.kCount == stg45::TYPE_COUNT);

// The archives, then "texlist_landtx45" from the data module.
constinit StageTextures<4> g_tex{{"objtex_stg45", "efftex_common", "objtex_common", "stg21_fire"}};
enum : s32 { TEX_FIRE = 3 }; // the row the fires draw with
const char* const kTextureExports[] = {"texlist_landtx45", nullptr};

// Stage 21's bank: each id plays the cue of its number from the sheet, as on stage 21 (the turning
// platform's hum uses ids 1 and 2, stage 21's fires 2 and its pots 4).
constexpr auto kSe = SeStageCues<9>();
const SeParamTable g_seTable = {9, kSe.entries};
// The stage's own world data from the data module: its one fall-out zone (flags 0x103FFFF).
const StageWorldData kWorld = {.stage = 45, .zoneCount = 1, .zoneFlags = 0x103FFFF};
// Motions 138 and 189 of the 33-node model, from the data module.
const StageMotionName kMotionNames[3] = {
    {138, 33, "motion_stg45_player138"}, {189, 33, "motion_stg45_player189"}, {-1, 0, nullptr}};
DataExportCache g_motionCache[2];
StageMotionRecord g_motionRecords[3];
StageNamedMotions g_motions = {kMotionNames, g_motionCache, g_motionRecords};

// The light indices are reset; the stage has no preset light rows.
void Early() {
    StageLightPreset(nullptr, nullptr);
}

void Background() {
    TwoPlayerBgExecCreate({nullptr, Stage45BgDisplay, nullptr, nullptr, nullptr});
}

void Extras() {
    SmokeTaskCreate(0);
    if (TwoPlayerMode == 1) SmokeTaskCreate(1);
    TwoPlayerBrokenDownSmoke();
    kzSetClipZ(-3.0f, -50000.0f);
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_SORTED,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows,
    .setFirst = "set0045_s.bin", .setSecond = "set0045_u.bin", .setMin = 1024, .objects = &Stage45Objects,
    .setBlock = &Stage45SetBlock,
    .lightFile = "stg45_light.bin",
    .music = "btl_so.adx", .bgmStart = BattleMusicStart,
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .objLight = 1, .seBank = "se_ac_so.mlt", .seTable = &g_seTable, .namedMotions = &g_motions,
    .early = Early, .background = Background, .extras = Extras
};

ModeRecord g_mode = {{'S', 'T', 'G', '4', '5', ' ', ' ', ' '}, 0, Stage45Init, Stage45Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage45Objects = {g_objects.kCount, g_objects.rows};

void Stage45Prolog() {
    CurrentMode = &g_mode;
}

void Stage45Init() {
    Stage21FireTexturesUse(&g_tex.lists[TEX_FIRE]); // stage 21's fires draw with this table's archive
    StageFrameInit(kFrame);
}

void Stage45Free() {
    StageFrameFree(kFrame);
}

void Stage45MotionsRegister() {
    StageNamedMotionsAdd(&g_motions, "Stage45MotionsRegister");
}

void Stage45MotionsRelease() {
    StageNamedMotionsRemove(&g_motions);
}

void Stage45BgDisplay(Task*) {
    if (TwoPlayerScreenHidden()) return;
    static DataExportCache cache[5];
    const char* const user = "stage 45 background";
    const UvAnim* const fireUv =
        static_cast<const UvAnim*>(DataExportOnce(&cache[0], "stg45_fire_uvanim", user));
    KZS_CHUNK_MODEL* fireModel = DataChunkModelOnce(&cache[1], "object_stg45_fire", user);
    const AreaSheet fire = {~0u, fireModel, &fireUv, &g_tex.lists[TEX_FIRE], true, {0.0f, 0.1f, 0.0f}, 0, 1, true};
    AreaSheetsDraw(&fire, 1, ~0u, (u32)GameFrameCount);
    StageDrawFog(0);
    // The sky draws only with its own list: without it, it would take whatever list an earlier
    // display left current.
    auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&cache[2], "object_stg45_sky", user));
    if (sky && DataTextureListSetOnce(&cache[3], "texlist_stg45_sky", user)) {
        kzSetDrawMatrices();
        kzDrawObjectCallback(sky, kzChunkNodeDraw);
    }
    KZS_CHUNK_MODEL* far = DataChunkModelOnce(&cache[4], "object_stg45_far", user);
    if (far && kzPushMatrix()) {
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, -3500.0f, 4500.0f, -11000.0f);
        MatrixFaceScreen(m);
        kzRotateX(m, 0x8000);
        kzDrawModel(far);
        kzPopMatrix();
    }
    StageDrawFog(1);
}
