// Stage 31 (see stg31.h): its mode record, object list and stage data, the init and free over the
// stage frame and the background task; the stage exec builds the slide tubes.
#include "src/stg31_Lumora/stg31.h"

#include "src/Camera/camera.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/ef_footstep.h"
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
#include "src/OBJECT/ef_lensflare.h"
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
#include "src/file_ctl.h"
#include "src/land.h"
#include "src/minimal/minimal.h"
#include "src/module_table.h"
#include "src/object_list_head.h"
#include "src/path.h"
#include "src/random.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_hunt.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_frame.h"
#include "src/stage_lights.h"
#include "src/stage_paths.h"
#include "src/stage_loop.h"
#include "src/stagelight.h"
#include "src/stage_draw.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg34_WendrelTarvo/o_glightsw.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"
#include "src/Enemy/Akahige/e_akahige.h"
#include "src/Enemy/Batabata/e_batabata.h"
#include "src/Enemy/Beeton/e_beeton.h"
#include "src/Enemy/Namie/e_namie.h"
#include "src/Enemy/Saru/e_saru.h"
#include "src/OBJECT/o_linklink.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/datalib.h"
#include "src/land.h"
#include "src/play_counters.h"
#include "src/stage_draw.h"
#include "src/stage_textures.h"
#include "src/stg31_Lumora/o_lu_ashiba.h"
#include "src/stg31_Lumora/o_lu_fallashiba.h"
#include "src/stg31_Lumora/o_lu_flower.h"
#include "src/stg31_Lumora/o_lu_scenery.h"
#include "src/stg31_Lumora/o_lu_toge.h"
#include "src/stg31_Lumora/o_lu_tube.h"

void* Stage31SetBlock = nullptr;
Task* Stage31BgTask = nullptr;

namespace {
using namespace objrow;

constinit ObjListRows<76> g_objects = {
    ObjHead(0, 14),
    {D1, 2, C, Sq(1100.0f), GoalRingCreate, "GOALRING"},
    {D1, 2, 0x4, 0.0f, EmeraldCreate, "EMERALD"}, // 15
    ObjHead(16, 18), // 16-17
    {D1, 2, C, Sq(1100.0f), DynamiteCreate, "DYNAMITE"},
    {D1, 2, 0, Sq(800.0f), ContWoodCreate, "CONTWOOD"},
    {D1, 2, 0, Sq(800.0f), ContIronCreate, "CONTIRON"}, // 20
    ObjHead(21, 23), // 21-22
    {D1, 2, 0, Sq(800.0f), SearchBoxCreate, "SCHBOX"},
    {D1, 2, 0, Sq(800.0f), HintBoxCreate, "HINTBOX"},
    ObjHead(25, 27), // 25-26
    {D1, 2, 0, Sq(800.0f), SolidBoxCreate, "SOLIDBOX"},
    ObjHead(28, 31),
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(32, 35),
    {D1, 2, 0, Sq(600.0f), ContPemuCreate, "CONTPEMU"}, // 35
    ObjHead(36, 54),
    {D1W56, 2, 0, Sq(600.0f), BunchinCreate, "BUNCHIN"},
    ObjHead(55, 56), // 55
    {D1, 2, 0x4, 0.0f, BeetonExec, "E BEETON"},
    {D1, 2, 0x4, 0.0f, BatabataExec, "E BATABATA"},
    {D1, 2, 0x4, 0.0f, AkahigeExec, "E AKAHIGE"},
    {D1, 2, 0x4, 0.0f, ESaruExec, "E SARU"},
    {D1, 2, 0x4, 0.0f, NamieExec, "E NAMIE"}, // 60
    {D1, 2, 0, 0.0f, LinkLinkCreate, "LINKLINK"},
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    {D1, 2, C, Sq(800.0f), StopLockOnCreate, "STOPLOCKON"},
    {D1, 2, 0x4, Sq(800.0f), MukkaExec, "MUKKA"},
    {D1, 2, C, Sq(1200.0f), YasiCreate, "YASI"}, // 65
    {D1, 2, C, Sq(800.0f), HanaCreate, "HANA"},
    {D1, 2, C, Sq(800.0f), Hana2Create, "HANA2"},
    {D1, 2, C, Sq(800.0f), TogeCreate, "TOGE"},
    {D1, 2, C, Sq(800.0f), KusaCreate, "KUSA"},
    {D1W56, 2, C, Sq(800.0f), LuRockCreate, "ROCK"}, // 70
    {D1, 2, C, Sq(1200.0f), KageCreate, "KAGE"},
    {D1, 2, C, Sq(800.0f), Tp1Create, "TP1"},
    {D1, 2, C, Sq(800.0f), Tp2Create, "TP2"},
    {D1, 2, C, Sq(800.0f), Stg31AshibaCreate, "ASHIBA"},
    {D1W56, 2, C, Sq(800.0f), FallAshibaCreate, "FALLASHIBA"}, // 75
};
static_assert(g_objects.kCount == 76);

// The archives, then "texlist_landtx31" from the data module.
constinit StageTextures<3> g_tex{{"objtex_stg31", "efftex_common", "objtex_common"}};
constinit StageTextures<1, 0> g_texBg{{"bgtex31"}};
// The object archive binds the stage objects' own named lists.
KZS_TEXTURE_LIST** g_objGroups[] = {Stg31AshibaTextureLists, Stg31FallAshibaTextureLists, Stg31SceneryTextureLists,
                                    Stg31TogeTextureLists, nullptr};
// The background archive binds the data module's uv and animated land lists (those it has).
KZS_TEXTURE_LIST* g_bgBound[3] = {nullptr};
KZS_TEXTURE_LIST** g_bgGroups[] = {g_bgBound, nullptr};
const char* const kBgBoundExports[2] = {"texlist_landtx31_uv", "texlist_landtx31_ani"};
const char* const kTextureExports[] = {"texlist_landtx31", nullptr};

// Id n plays cue n of the stage's sheet.
constexpr auto kSe = SeStageCues<2>();
} // namespace
const SeParamTable Stage31SeTable = {2, kSe.entries};
namespace {
// The stage's own world data from the data module: its one path (point form 1, controller PathCtrlExecGrab) and
// its one fall-out zone (flags 0x3FFFF).
const StageWorldData kWorld = {.stage = 31, .pathCount = 1, .pathForm = 1, .pathControl = PathCtrlExecGrab,
                               .zoneCount = 1, .zoneFlags = 0x3FFFF};

void BgFree(Task* task) {
    if (Stage31BgTask == task) Stage31BgTask = nullptr;
}

void Early() {
    s32 n = 0;
    for (const char* name : kBgBoundExports)
        if (auto* list = static_cast<KZS_TEXTURE_LIST*>(StageExportNamed(name))) g_bgBound[n++] = list;
    g_bgBound[n] = nullptr;
}

void Background() {
    const TwoPlayerBgRow bg = {nullptr, Stg31BgDisplay, nullptr, nullptr, BgFree};
    if (Task* t = TwoPlayerBgExecCreate(bg)) Stage31BgTask = t;
}

const StageFrame kFrame = {
    .landKind = STAGE_LAND_FX, .landFxValue = 128,
    .textureExports = kTextureExports, .textureExportTable = g_tex.Slot(0),
    .textures = g_tex.rows, .textureGroups = g_objGroups, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups,
    .setMin = 2048, .objects = &Stage31Objects, .setBlock = &Stage31SetBlock,
    .lightA = &kStageLightA, .lightB = &kStageLightB, .lightFile = "stg31_light.bin",
    .music = "l_mora.adx",
    .world = &kWorld, .hooks = STAGE_HOOKS_EVERY | StageHookBit(STAGE_HOOK_SPLASH),
    .fogSwitch = STAGE_FOG_SWITCH_ON,
    .messenger = 1, .hints = 1, .seBank = "se_ac_lu.mlt", .seTable = &Stage31SeTable,
    .early = Early, .background = Background
};

ModeRecord g_mode = {{'S', 'T', 'G', '3', '1', ' ', ' ', ' '}, 0, Stage31Init, Stage31Free, MODE_EXEC_TASK(Stg31TubeStart)};
} // namespace

SetObjList Stage31Objects = {g_objects.kCount, g_objects.rows};

void Stage31Prolog() {
    CurrentMode = &g_mode;
}

void Stage31Init() {
    StageFrameInit(kFrame);
}

void Stage31Free() {
    StageFrameFree(kFrame);
}

// The stage's set-up record (its texture tables and model lists among it).
const StageFrame* const Stage31Frame = &kFrame;

namespace {
struct SkyTree {
    DataExportCache tree, list;
    const char* treeName;
    const char* listName;
};
// Four turning sky trees, a fifth that only follows the camera, then eight trees whose textures
// scroll.
SkyTree g_sky[13] = {
    {{}, {}, "meshobject_stg31_sky0", "texlist_stg31_sky0"},   {{}, {}, "meshobject_stg31_sky1", "texlist_stg31_sky1"},
    {{}, {}, "meshobject_stg31_sky2", "texlist_stg31_sky2"},   {{}, {}, "meshobject_stg31_sky3", "texlist_stg31_sky3"},
    {{}, {}, "meshobject_stg31_sky4", "texlist_stg31_sky4"},   {{}, {}, "meshobject_stg31_tree0", "texlist_stg31_tree0"},
    {{}, {}, "meshobject_stg31_tree1", "texlist_stg31_tree1"}, {{}, {}, "meshobject_stg31_tree2", "texlist_stg31_tree2"},
    {{}, {}, "meshobject_stg31_tree3", "texlist_stg31_tree3"}, {{}, {}, "meshobject_stg31_tree4", "texlist_stg31_tree4"},
    {{}, {}, "meshobject_stg31_tree5", "texlist_stg31_tree5"}, {{}, {}, "meshobject_stg31_tree6", "texlist_stg31_tree6"},
    {{}, {}, "meshobject_stg31_tree7", "texlist_stg31_tree7"}};

// Sky tree n with its own list through the late list (scrolled by v when scrolled); without its
// list it is not drawn.
void SkyTreeDraw(s32 n, bool scrolled, u16 v) {
    SkyTree& t = g_sky[n];
    auto* tree = static_cast<KZS_OBJECT*>(DataExportOnce(&t.tree, t.treeName, "stage 31 sky"));
    if (!tree || !DataTextureListSetOnce(&t.list, t.listName, "stage 31 sky")) return;
    if (scrolled)
        LateDrawObjectParam2(tree, 0, v);
    else
        LateDrawObject(tree);
}
} // namespace

// Fog off for the sky, which follows the camera on the ground plane (four trees turning 6 a frame,
// one still, eight whose textures scroll 5 a frame), and for the animated land: its texture list
// is a one-entry view of frame (f / 10) mod 5 of the animated land list. A sky tree draws nothing
// without its list. The scrolling land goes to the late list with v scrolling 10 a frame.
void Stg31BgDisplay(Task*) {
    StageFogSwitch(0);
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[screen];
    if (v && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, v->pos.x, 0.0f, v->pos.z);
        if (kzPushMatrix()) {
            const KZS_ANGLE turn = FrameTurn(6);
            if (turn) kzRotateY(kzMatrixStack.current, turn);
            for (s32 i = 0; i < 4; i++) SkyTreeDraw(i, false, 0);
            kzPopMatrix();
        }
        SkyTreeDraw(4, false, 0);
        for (s32 i = 5; i < 13; i++) SkyTreeDraw(i, true, FrameScroll(-5));
        kzPopMatrix();
    }
    auto* ani = static_cast<LandTable*>(GetDataExport("objLandTable0031_ani"));
    static DataExportCache aniTexCache;
    const auto* aniTex = static_cast<const KZS_TEXTURE_LIST*>(
        DataExportOnce(&aniTexCache, "texlist_landtx31_ani", "stage 31 animated land"));
    if (ani) {
        const u32 k = (u32)GameFrameCount / 10 % 5;
        static KZS_TEXTURE_LIST one = {nullptr, 1};
        // A frame whose picture the background archive did not give is not drawn.
        TexListEntryWindow(aniTex, k, &one);
        ModelListDrawWith(ani, TexListHoldsTexture(&one) ? &one : nullptr, ani->drawDistance);
    }
    StageFogSwitch(1);
    if (auto* uv = static_cast<LandTable*>(GetDataExport("objLandTable0031_uv")))
        LateDrawLand(uv, FrameScroll(-10));
}
