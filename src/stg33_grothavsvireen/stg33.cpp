// Stage 33, the treasure hunters' pit battle (see stg33.h): its mode record, object list and
// stage data, the init and free over the stage frame and the background task.
#include "src/stg33_grothavsvireen/stg33.h"

#include "src/BossCommon/boss.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_3spring.h"
#include "src/OBJECT/o_bigjump.h"
#include "src/OBJECT/o_bunchin.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_dashpanel.h"
#include "src/OBJECT/o_dmyobj.h"
#include "src/OBJECT/o_dynamite.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_ironball2.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_rocket.h"
#include "src/OBJECT/o_rocketmissile.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_solidbox.h"
#include "src/OBJECT/o_spring.h"
#include "src/OBJECT/o_switch.h"
#include "src/OBJECT/o_udreel.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_start.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/stg20_ewvstw/stg20_rows.h"
#include "src/stage_lights.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg32_Castiv/o_md_small.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"
#include "src/datalib.h"
#include "src/figure/grotha/grotha.h"
#include "src/play_counters.h"
#include "src/stg33_grothavsvireen/control_vireen.h"
#include "src/land.h"
#include "src/stage_draw.h"
#include "src/stage_textures.h"
#include "src/uvanim.h"

void* Stage33SetBlock = nullptr;
KZS_TEXTURE_LIST Stage33ObjTex = {nullptr, 0};

namespace {
using namespace objrow;

constinit ObjListRows<38> g_objects = {
    ObjRows(walkerrows::kRivalRows.rows), // 0-36
    {D1, 2, 0, 0.0f, stg32::LightEffCreate, "LIGHTEFF"},
};
static_assert(g_objects.kCount == 38);

KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
// The land's UV list is looked up in the data module; it comes last so that a missing export
// (which ends the table) keeps the others.
TexTableEntry g_textures[] = {{"efftex_common", &g_effTex},
                              {"objtex_common", &g_comTex},
                              {"boss_pwguage_tex", &BossGaugeTexList}, // the gauge draws with its own list
                              {"stg33_objtex", &Stage33ObjTex},
                              {"landtx33_uv", nullptr},
                              {nullptr, nullptr}};
constinit StageTextures<1, 0> g_texBg{{"bgtex33"}};
const char* const kTextureExports[] = {"texlist_landtx33_uv", nullptr};
const s32 kTextureExportRows[] = {4};

FogRecord g_fog;

// Player 2 is the other treasure hunter, driven by the controller.
void Opponent() {
    if (Player1Char == PLBASE_HEROINE)
        CreateGrotha(1);
    else if (Player1Char == PLBASE_HUNTER)
        CreateVireen(1);
    RivalOpponentSetUp(ControlVireenCreate);
}

void Background() {
    TwoPlayerBgExecCreate({Stg33UvScroll, Stg33BgDraw, nullptr, nullptr, nullptr});
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_textures,
    .textureExportRows = kTextureExportRows,
    .textures = g_textures, .textures2 = g_texBg.rows,
    .setFirst = "set0033_s.bin", .setSecond = "set0033_u.bin", .setMin = 512, .objects = &Stage33Objects,
    .setBlock = &Stage33SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB,
    .music = "BOSS_03.ADX",
    .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_FLASH),
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg33_fog.bin", .fogRecord = &g_fog,
    .fogSwitch = STAGE_FOG_SWITCH_OFF,
    .messenger = 1,
    .early = Opponent, .background = Background
};

ModeRecord g_mode = {{'S', 'T', 'G', '3', '3', ' ', ' ', ' '}, 0, Stage33Init, Stage33Free, MODE_EXEC_TASK(NullRoutine)};
} // namespace

SetObjList Stage33Objects = {g_objects.kCount, g_objects.rows};

void Stage33Prolog() {
    CurrentMode = &g_mode;
}

void Stage33Init() {
    StageFrameInit(kFrame);
}

void Stage33Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage33Frame = &kFrame;

namespace {
// The sky tree, its three turning models and the pit are the data module's, each with its list.
constexpr const char* kBgUser = "stage 33 background";
DataExportCache g_sky, g_skyList, g_turn[3], g_turnLists[3], g_pit, g_pitList;
const char* const kTurnNames[3] = {"object_stg33_sky_turn0", "object_stg33_sky_turn1", "object_stg33_sky_turn2"};
const char* const kTurnListNames[3] = {"texlist_stg33_sky_turn0", "texlist_stg33_sky_turn1",
                                       "texlist_stg33_sky_turn2"};

// A turning model: at its base offset plus its node's place (lowered by drop), turned there by X
// then Y about that place.
void TurnDraw(s32 n, f32 base, f32 drop, KZS_ANGLE turnX, KZS_ANGLE turnY) {
    auto* node = static_cast<KZS_OBJECT*>(DataExportOnce(&g_turn[n], kTurnNames[n], kBgUser));
    if (!node || !node->model || !DataTextureListSetOnce(&g_turnLists[n], kTurnListNames[n], kBgUser) || !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, node->pos[0], base + node->pos[1] - drop, node->pos[2]);
    if (turnX) kzRotateX(kzMatrixStack.current, turnX);
    if (turnY) kzRotateY(kzMatrixStack.current, turnY);
    kzTranslate(kzMatrixStack.current, -node->pos[0], -node->pos[1], -node->pos[2]);
    kzDrawModel(static_cast<KZS_CHUNK_MODEL*>(node->model));
    kzPopMatrix();
}
} // namespace

void Stg33UvScroll(Task* task) {
    UvcTableAnimate("uvcinfo_stg33", "uvcCount_stg33");
    TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return;
    d->timer = (s16)(d->timer + 1 >= 13 ? 0 : d->timer + 1);
    // The pit is the stage's animated model: its first material steps through 13 textures (its
    // top two bits kept).
    auto* pit = static_cast<KZS_OBJECT*>(DataExportOnce(&g_pit, "object_stg33_pit", kBgUser));
    if (pit && pit->model) ModelTextureNumberSet(static_cast<KZS_CHUNK_MODEL*>(pit->model), d->timer);
}

void Stg33BgDraw(Task*) {
    if (TaskLevelsHiddenHere()) return;
    const s32 f = GameFrameCount;
    if (kzPushMatrix()) {
        // The sky stands 3000 up in the world, not about the camera.
        kzTranslate(kzMatrixStack.current, 0.0f, 3000.0f, 0.0f);
        const bool listed = DataTextureListSetOnce(&g_skyList, "texlist_stg33_sky", kBgUser);
        auto* sky = static_cast<KZS_OBJECT*>(DataExportOnce(&g_sky, "object_stg33_sky", kBgUser));
        if (listed && sky && kzPushMatrix()) {
            kzSetDrawMatrices();
            kzDrawObjectCallback(sky, kzChunkNodeDraw);
            kzPopMatrix();
        }
        TurnDraw(0, -2509.28f, 0.0f, (KZS_ANGLE)(f + 0x3000), (KZS_ANGLE)(2 * f));
        TurnDraw(1, -2509.28f, 0.0f, (KZS_ANGLE)(2 * f + 0x3000), (KZS_ANGLE)(4 * f));
        TurnDraw(2, 0.0f, 3700.0f, 0, (KZS_ANGLE)(2 * f));
        kzPopMatrix();
    }
    if (auto* land = static_cast<LandTable*>(GetDataExport("objLandTable0033_uv")))
        ModelListDrawWith(land, g_textures[4].list, land->drawDistance);
    const bool pitListed = DataTextureListSetOnce(&g_pitList, "texlist_stg33_pit", kBgUser);
    if (auto* pit = static_cast<KZS_OBJECT*>(DataExportOnce(&g_pit, "object_stg33_pit", kBgUser)); pitListed && pit) {
        kzSetDrawMatrices();
        kzDrawObjectCallback(pit, kzChunkNodeDraw);
    }
}
