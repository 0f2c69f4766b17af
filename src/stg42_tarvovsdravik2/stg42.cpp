// Stage 42, the rival race in space (see stg42.h): its mode record, object list and stage data,
// the init and free in the stage's own order (it has no land), the per-frame routine and the
// background.
#include "src/stg42_tarvovsdravik2/stg42.h"

#include <cmath>

#include "src/BossCommon/boss.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Enemy/Mukka/e_mukka.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/fog_task.h"
#include "src/OBJECT/o_colliprim.h"
#include "src/OBJECT/o_contiron.h"
#include "src/OBJECT/o_contwood.h"
#include "src/OBJECT/o_hintbox.h"
#include "src/OBJECT/o_itembox.h"
#include "src/OBJECT/o_light.h"
#include "src/OBJECT/o_marker.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/o_ori.h"
#include "src/OBJECT/o_ring.h"
#include "src/OBJECT/o_searchbox.h"
#include "src/OBJECT/o_skull.h"
#include "src/OBJECT/o_udreel.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/figure/tarvo/tarvo.h"
#include "src/land.h"
#include "src/module_table.h"
#include "src/pad.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/object_list_head.h"
#include "src/player.h"
#include "src/player_miss.h"
#include "src/player_start.h"
#include "src/sound_bank.h"
#include "src/sound_cues.h"
#include "src/stage_2p.h"
#include "src/stage_fog.h"
#include "src/stage_frame.h"
#include "src/stage_loop.h"
#include "src/OBJECT/o_modmod.h"
#include "src/stg19_tarvovsdravik/control_dravik.h"
#include "src/stg42_tarvovsdravik2/control_dravik2.h"
#include "src/stg42_tarvovsdravik2/o_ss2_dodai.h"
#include "src/stg42_tarvovsdravik2/o_ss2_fireball.h"
#include "src/datalib.h"
#include "src/gamelog.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/stage_textures.h"
#include "src/texture.h"

void* Stage42SetBlock = nullptr;
Task* Stage42BgTask = nullptr;

namespace stg42 {
} // namespace stg42

using namespace stg42;

namespace {
using namespace objrow;
constexpr u16 OWN = SET_CLIP_DISTANCE;

constinit ObjListRows<27> g_objects = {
    {D1, 2, 0, 0.0f, LightZoneCreate, "LIGHT SW"},
    ObjHead(51, 52), // MODMOD
    {D1, 2, OWN, 640000.0f, Ring, "RING"},
    {D1, 2, OWN, 640000.0f, RingLinearCreate, "RINGLINE"},
    {D1, 2, OWN, 640000.0f, RingCircleCreate, "RINGCIRC"},
    {D1, 2, 0, 0.0f, ItemBoxExec, "ITEMBOX"},
    {D1, 2, 0, 0.0f, ItemBoxAirExec, "ITEMBOXAIR"},
    ObjHead(17, 18), // 7 ORI
    ObjHead(19, 21), // 8-9 CONTWOOD, CONTIRON
    ObjHead(30, 31), // 10 SKULL
    ObjHead(16, 17), // 11 UDREEL
    ObjHead(36, 37), // 12 STOPLSD
    {D1W64, 2, 0, 0.0f, PSkullCreate, "PSKULL"},
    ObjHead(23, 25), // 14-15 SCHBOX, HINTBOX
    ObjHead(52, 53), // 16 EFFOBJ0
    ObjHead(46, 51), // 17-21 SPHERE, CCYL, CCUBE, CWALL, CCIRCLE
    ObjHead(25, 26), // 22 MSGER
    {D1, 2, OWN | SET_CLIP_FIRST, 640000.0f, MukkaExec, "MUKKA"},
    {D1W56, 2, OWN | SET_CLIP_ALWAYS, 1000000.0f, ObjectSS2Dodai, "DODAI"},
    {D1, 2, SET_CLIP_ALWAYS, 0.0f, DodaiGenExec, "DODAIGEN"},
    {D1, 2, OWN, 1000000.0f, FireBallCreate, "FIREBALL"},
};
static_assert(g_objects.kCount == TYPE_COUNT);

// ---- Textures, fog, sound ---------------------------------------------------------------------
// The gauge's archive loads into the gauge's own list, which it draws with.
constinit StageTextures<4, 0> g_tex{{"objtex_stg42", "efftex_common", "objtex_common", "boss_pwguage_tex"},
                                    {},
                                    {{3, &BossGaugeTexList}}};
constinit StageTextures<1, 0> g_texBg{{"bgtex42"}};
// The background models' own texture lists, bound by name to the background archive; the space
// structure's list (fifteen textures) is the data module's.
KZS_TEXTURE_NAME g_planetNames[2] = {{"earth512_2", 0, nullptr}, {"y_co8_11", 0, nullptr}};
KZS_TEXTURE_NAME g_starNames[2] = {{"space512_1", 0, nullptr}, {"space512_2", 0, nullptr}};
KZS_TEXTURE_NAME g_nebula0Names[2] = {{"spacenbg128", 0, nullptr}, {"spacenbg64", 0, nullptr}};
KZS_TEXTURE_NAME g_nebula1Names[1] = {{"spacenbg64", 0, nullptr}};
KZS_TEXTURE_LIST g_planetTex = {g_planetNames, 2}, g_starTex = {g_starNames, 2}, g_nebula0Tex = {g_nebula0Names, 2},
                 g_nebula1Tex = {g_nebula1Names, 1};
} // namespace

KZS_TEXTURE_LIST* stg42::BgTextureLists[] = {&g_planetTex, &g_starTex, &g_nebula0Tex, &g_nebula1Tex, nullptr};

namespace {
KZS_TEXTURE_LIST** g_bgGroups[] = {stg42::BgTextureLists, nullptr};
// The texture tables as a set-up record: the init loads and the free releases them from it (the
// rest of the stage's set-up is its own, written out in its init).
const StageFrame kTables = {.textures = g_tex.rows, .textures2 = g_texBg.rows, .textureGroups2 = g_bgGroups};
FogRecord g_fog;
constexpr auto kSe = SeStageCues<10>();
const SeParamTable g_seTable = {10, kSe.entries};
// No fall-out zones: falling below the course is the per-frame routine's business.
const FallZone g_zones[] = {{0, nullptr}};
constexpr u32 kHooks = STAGE_HOOKS_EVERY;

ModeRecord g_mode = {{'S', 'T', 'G', '4', '2', ' ', ' ', ' '}, 0, Stage42Init, Stage42Free, MODE_EXEC_TASK(Stage42Exec)};

// Player 2 is the character player 1 does not play, driven by the opponent task.
void Opponent() {
    if (RivalPlayer2Create()) ControlDravikCreate();
}

void DrawTree(KZS_OBJECT* tree, f32 x, f32 y, f32 z, f32 scale, KZS_ANGLE ax, KZS_ANGLE ay) {
    if (!tree || !kzPushMatrix()) return;
    KZS_MATRIX* m = kzMatrixStack.current;
    kzTranslate(m, x, y, z);
    if (ay) kzRotateY(m, ay);
    if (ax) kzRotateX(m, ax);
    if (scale != 1.0f) kzScale(scale, scale, scale);
    kzSetDrawMatrices();
    kzDrawObject(tree);
    kzPopMatrix();
}

// Moves every placed object that is neither alive nor kept, and that may be culled, into the
// 2400-unit window around player 1, spawnable again.
void ObjectWrap(f32 centre) {
    if (!SetObjListHead || !SetObjListHead->entries) return;
    for (s32 i = 0; i < SetStatusCount && i < SET_STATUS_MAX; i++) {
        SetStatus& st = SetStatusTbl[i];
        if (!st.entry || (st.flags & (SET_STATUS_ALIVE | SET_STATUS_NOCULL))) continue;
        const u32 type = st.entry->id & 0x7FFFu;
        if (type >= SetObjListHead->count || (SetObjListHead->entries[type].clipFlags & SET_CLIP_ALWAYS)) continue;
        const f32 x = Stage42WrapX(st.entry->pos[0], centre);
        if (x == st.entry->pos[0]) continue;
        st.entry->pos[0] = x;
        st.flags = SET_STATUS_MAYSPAWN;
        st.spawnCount = 0;
        st.userByte = 0;
    }
}
} // namespace

SetObjList Stage42Objects = {g_objects.kCount, g_objects.rows};

void Stage42Prolog() {
    CurrentMode = &g_mode;
}

f32 stg42::Stage42WrapX(f32 x, f32 centre) {
    if (!std::isfinite(x) || !std::isfinite(centre)) return x;
    //! A place so far off that a float no longer moves by 2400 (the steps below would never end)
    //! is left where it is: such an object is never brought into the window.
    if (std::fabs(x - centre) > STAGE42_WRAP_REACH || std::fabs(centre) > STAGE42_WRAP_REACH) {
        static bool said = false;
        if (!said) GameLogWarn("stage 42: a placed object at x %g lies too far off to be moved round the course", (double)x);
        said = true;
        return x;
    }
    const f32 hi = centre + 1200.0f, lo = centre - 1200.0f;
    if (x > hi) x -= 2400.0f * std::ceil((x - hi) / 2400.0f);
    while (x > hi) x -= 2400.0f;
    if (x <= lo) x += 2400.0f * (std::floor((lo - x) / 2400.0f) + 1.0f);
    while (x <= lo) x += 2400.0f;
    return x;
}

void Stage42Init() {
    Opponent();
    TexTableLoad(kTables.textures, kTables.textureGroups);
    TexTableLoad(kTables.textures2, kTables.textureGroups2);
    Stage42SetBlock = SetFileLoadPair(512, "set0042_s.bin", "set0042_u.bin");
    SetObjectCreate(&Stage42Objects, Stage42SetBlock);
    CameraFilesLoad();
    ParticleCoreTaskCreate();
    Stage42BgTask = TwoPlayerBgExecCreate({nullptr, Stage42BgDisp, nullptr, nullptr, nullptr});
    StageLightLoad("stg42_light.bin");
    FogTaskManCreate("stg42_fog.bin", &g_fog);
    StageFogSwitch(1);
    MessengerLoad("mh0042");
    kzSetBackColor3(0xFF001020u, 0xFF001020u, 0xFF001020u);
    KillPlayerFallingCreate(g_zones);
    StageHooksInstall(kHooks);
    StageCallbacksSet();
    SeBankLoad("se_vs_dravik.mlt", &g_seTable);
    StageMusicStart("boss_05.ADX");
    kzSetClipZ(-3.0f, -20000.0f);
}

void Stage42Free() {
    MessengerFree();
    StageHooksClear(kHooks);
    FogReset();
    StageFogSwitch(0);
    ParticleCoreTaskRelease();
    TexTableRelease(kTables.textureGroups, kTables.textures);
    TexTableRelease(kTables.textureGroups2, kTables.textures2);
    SetObjectFree();
    StageSetFree(&Stage42SetBlock);
    LandManagerFree();
    Stage42BgTask = nullptr;
    kzSetClipZ(-3.0f, -3000.0f);
}

// The stage's texture tables as a set-up record (the rest of its set-up is its init's own).
const StageFrame* const Stage42Frame = &kTables;

void Stage42Exec(Task*) {
    const TaskData1* p1 = PlayerData1Tbl[0];
    const PlayerWork* w1 = PlayerWorkTbl[0];
    const PlayerWork* w2 = PlayerWorkTbl[1];
    if (!p1) return;
    if (FallKillTask && !FallKillTask->child && w1 && w2 && PlayerData1Tbl[1] &&
        !((w1->status | w2->status) & PLWS_MISSED) && p1->pos.y < -100.0f)
        PlayerMissStart(0);
    if (p1->pos.x >= 300.0f) ObjectWrap(p1->pos.x);
}

namespace {
// The background's models are the data module's.
enum BgName : s32 { BG_STRUCTURE, BG_PLANET, BG_STARS, BG_NEBULA0, BG_NEBULA1, BG_STRUCTURE_TEX, BG_COUNT };
const char* const kBgNames[BG_COUNT] = {"object_stg42_structure", "object_stg42_planet",  "object_stg42_stars",
                                        "object_stg42_nebula0",   "object_stg42_nebula1", "texlist_stg42_structure"};
DataExportTable<BG_COUNT> g_bg = {kBgNames, "stage 42 background"};
} // namespace

void Stage42BgDisp(Task*) {
    if (TaskLevelsHiddenHere()) return;
    const CameraView* v = TwoPlayerScreenCamera();
    if (!v) return;
    const f32 band = 7000.0f * std::floor(v->pos.x / 7000.0f) - 21000.0f;
    if (g_bg.SetList(BG_STRUCTURE_TEX))
        for (s32 k = 0; k < 6; k++) DrawTree(g_bg.Object(BG_STRUCTURE), band + 7000.0f * (f32)k, 0.0f, 0.0f, 1.0f, 0, 0);
    StageDrawFog(0);
    // The planet, the stars and each nebula draw only with their own lists holding their textures.
    if (TexListSetIfLoaded(&g_planetTex))
        DrawTree(g_bg.Object(BG_PLANET), v->pos.x, v->pos.y + 1500.0f, v->pos.z, 1.6f, 0, 0);
    if (TexListSetIfLoaded(&g_starTex))
        DrawTree(g_bg.Object(BG_STARS), v->pos.x, v->pos.y, v->pos.z, 1.0f, 0, 0);
    // The nebulae 2509.281 below, scaled 2, each turned about its own bounding centre.
    for (s32 n = 1; n <= 2; n++) {
        KZS_OBJECT* nebula = g_bg.Object(BG_NEBULA0 + n - 1);
        const auto* model = nebula ? static_cast<const KZS_CHUNK_MODEL*>(nebula->model) : nullptr;
        if (!model || !TexListSetIfLoaded(n == 1 ? &g_nebula0Tex : &g_nebula1Tex) || !kzPushMatrix())
            continue;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, v->pos.x, v->pos.y - 2509.281f, v->pos.z);
        kzScale(2.0f, 2.0f, 2.0f);
        kzTranslate(m, model->center[0], model->center[1], model->center[2]);
        kzRotateX(m, (KZS_ANGLE)(u16)(n * GameFrameCount + 0x3000));
        kzRotateY(m, (KZS_ANGLE)(u16)(2 * n * GameFrameCount));
        kzTranslate(m, -model->center[0], -model->center[1], -model->center[2]);
        kzSetDrawMatrices();
        kzDrawObject(nebula);
        kzPopMatrix();
    }
    StageDrawFog(1);
}
