// Stage 29, the second walker battle (see stg29.h): its mode record, object list and stage data
// and the init and free over the stage frame.
#include "src/stg29_ewvstw2/stg29.h"

#include "src/BossCommon/boss.h"
#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/object_list_head.h"
#include "src/stage_draw.h"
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
#include "src/figure/ewalker/ewalker.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_start.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stg20_ewvstw/stg20_rows.h"
#include "src/stage_lights.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stg20_ewvstw/rival_battle.h"
#include "src/stg24_Quessar/o_ee_capsulebomb.h"
#include "src/stg29_ewvstw2/control_twalker2.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"

// Describes a stage as data: one constant frame record ties together the object rows, texture
// tables, fog, music and two set-up callbacks, and the init and free entry points hand that same
// record to the shared stage frame code. The prolog only installs the mode record, through which
// init, free and the per-frame exec are reached. The background keeps no animation state of its
// own; its position comes from the current camera and its spin from the frame count on each draw.
void* Stage29SetBlock = nullptr;

namespace {
using namespace objrow;

// The template argument is the total, 37 shared rows plus the 2 added here, so it and the
// assertion below must change together with the rows.
constinit ObjListRows<39> g_objects = {
    ObjRows(walkerrows::kRivalRows.rows), // 0-36
    {D1, 2, C, 640000.0f, StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, C, 90000.0f, CapsuleBombCreate, "CAPSULEBOMB"},
};
static_assert(g_objects.kCount == 39);

// These lists start empty and are reached by address through the texture tables below, so they
// need static storage.
KZS_TEXTURE_LIST g_effTex = {nullptr, 0};
KZS_TEXTURE_LIST g_comTex = {nullptr, 0};
KZS_TEXTURE_LIST g_stageTex = {nullptr, 0};
} // namespace
KZS_TEXTURE_LIST Stage29BgTex = {nullptr, 0};
// A pair of nulls closes the table: four lists and the terminator fill the 5 entries, the same
// bound that the header declares.
TexTableEntry Stage29Textures[5] = {{"efftex_common", &g_effTex},
                                    {"objtex_common", &g_comTex},
                                    {"boss_pwguage_tex", &BossGaugeTexList}, // the gauge draws with its own list
                                    {"objtex_stg29", &g_stageTex},
                                    {nullptr, nullptr}};
TexTableEntry Stage29BgTextures[2] = {{"bgtex29", &Stage29BgTex}, {nullptr, nullptr}};
namespace {

FogRecord g_fog;
const FallZone g_zones[] = {{0, nullptr}};

// Player 2 is the walker of the other kind, driven by the controller; no opponent for anyone
// else. Then one damaged-walker smoke watcher per player.
void Opponent() {
    if (Player1Char == PLBASE_VILLAIN_WALKER)
        CreateCorvinWalker(1);
    else if (Player1Char == PLBASE_FOX_WALKER)
        CreateDruWalker(1);
    // Runs for every character, even when neither branch above made a walker. It receives the
    // creator function, not a finished task.
    RivalOpponentSetUp(stg29::ControlTWalkerCreate);
    WalkerSmokeWatchersCreate();
}

// The update slot gets NullRoutine because the background has nothing to advance between draws.
// The explosion textures are loaded only while their holder is null, so textures already present
// are not loaded again.
void Background() {
    TwoPlayerBgExecCreate({NullRoutine, Stage29BgDisp, nullptr, nullptr, nullptr});
    if (!ExplosionTexHolder) ExplosionTexLoad();
}

// The record itself is constant but points at globals that change, such as the set block, fog
// record and texture lists. Init and free must therefore get the same record.
const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textures = Stage29Textures, .textures2 = Stage29BgTextures,
    .setFirst = "set0029_s.bin", .setSecond = "set0029_u.bin", .setMin = 512, .objects = &Stage29Objects,
    .setBlock = &Stage29SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB,
    .music = "BOSS_03.ADX",
    .zones = g_zones, .hooks = STAGE_HOOKS_EVERY | STAGE_HOOKS_WALKER,
    .fogKind = STAGE_FOG_MANAGER, .fogName = "stg29_fog.bin", .fogRecord = &g_fog,
    .messenger = 1,
    .early = Opponent, .background = Background
};

ModeRecord g_mode = {{'S', 'T', 'G', '2', '9', ' ', ' ', ' '}, 0, Stage29Init, Stage29Free, MODE_EXEC_TASK(RivalBattleExec)};
} // namespace

SetObjList Stage29Objects = {g_objects.kCount, g_objects.rows};

void Stage29Prolog() {
    CurrentMode = &g_mode;
}

void Stage29Init() {
    StageFrameInit(kFrame);
}

void Stage29Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage29Frame = &kFrame;

// Not const, because the empty caches at the end are passed to the data lookup, which keeps its
// results there.
WalkerArenaBackground Stage29Background = {"object_stg29_sky", {"object_stg29_piece0", "object_stg29_piece1"}, "stage 29 background", {}, {}};

// Following the camera of the screen drawn: the sky tree above (raised 3700, widened 1.6 on x and
// z), then the two pieces below, each spinning about its own bounding centre (the second twice as
// fast). Nothing is drawn without the background archive's textures.
void WalkerArenaBackgroundDraw(WalkerArenaBackground& bg, KZS_TEXTURE_LIST* textures) {
    // A screen number outside 0 to 3 falls back to 0, which keeps the index inside the camera
    // table.
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[screen];
    // The push is tested last, so each of these early returns leaves the matrix stack balanced.
    if (!v || !TexListSetIfLoaded(textures) || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, v->pos.x, v->pos.y, v->pos.z);
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&bg.skyCache, bg.sky, bg.user));
    // The inner push keeps the 3700 lift and the widening away from the pieces. If the sky is
    // absent, the pieces are still drawn.
    if (tree && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, 0.0f, 3700.0f, 0.0f);
        kzScale(1.6f, 1.0f, 1.6f);
        kzDrawObject(tree);
        kzPopMatrix();
    }
    for (s32 i = 0; i < 2; i++) {
        auto* node = static_cast<KZS_OBJECT*>(DataExportOnce(&bg.pieceCache[i], bg.pieces[i], bg.user));
        auto* model = node ? static_cast<KZS_CHUNK_MODEL*>(node->model) : nullptr;
        if (!model || !kzPushMatrix()) continue;
        // Read after the push, so that the transforms below change the pushed matrix and the pop
        // discards them.
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, 0.0f, -2509.281f, 0.0f);
        // The last transform acts first on a vertex: the centre is moved to the origin, turned
        // there and moved back. A vertex at the centre is therefore not displaced by the spin,
        // only lowered by 2509.281.
        kzTranslate(m, model->center[0], model->center[1], model->center[2]);
        // The first piece uses FrameTurn(1) on x and FrameTurn(2) on y, the second FrameTurn(2)
        // and FrameTurn(4). The offset 0x3000 is 67.5 degrees, and the u16 cast wraps the sum to
        // one full turn.
        kzRotateX(m, (KZS_ANGLE)(u16)(FrameTurn(i + 1) + 0x3000));
        kzRotateY(m, FrameTurn(2 * (i + 1)));
        kzTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
        kzDrawModel(model);
        kzPopMatrix();
    }
    kzPopMatrix();
}

void Stage29BgDisp(Task*) {
    if (TaskLevelsHiddenHere()) return;
    WalkerArenaBackgroundDraw(Stage29Background, &Stage29BgTex);
}
