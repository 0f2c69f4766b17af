// The second final boss's stage module ("boss_last2", mode "LASTBS2 "): the fight in space. Its
// init builds the scene (black sky, lights, textures, music, hooks, messenger, sound bank and the
// star field), its first-frame routine raises the boss and turns the stage task into the
// background: the sky, a planet travelling with the camera and a red tint that grows from the
// second to the fifth minute of the fight (see last2.h).
#include "src/BossCommon/boss.h"
#include "src/BossCommon/boss_arena.h"
#include "src/BossCommon/boss_draw.h"
#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/o_messenger.h"
#include "src/OBJECT/stage_light_file.h"
#include "src/module_table.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/player_start.h"
#include "src/play_counters.h"
#include "src/screen_fade.h"
#include "src/sound.h"
#include "src/sound_bank.h"
#include "src/stage_frame.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/uvanim.h"

namespace {
KZS_TEXTURE_LIST g_effCommon = {nullptr, 0}, g_objCommon = {nullptr, 0}, g_space = {nullptr, 0};
TexTableEntry g_textures[] = {{"efftex_common", &g_effCommon},
                              {"objtex_common", &g_objCommon},
                              {"boss_pwguage_tex", &BossGaugeTexList},
                              {nullptr, nullptr}};
TexTableEntry g_bgTextures[] = {{"bgtex_space0", &g_space}, {nullptr, nullptr}};
// The star field's named list, bound by name to both tables' archives.
KZS_TEXTURE_LIST** g_starGroups[] = {LastBoss2HosiTextureLists, nullptr};

// The background's models (module data; missing ones are not drawn).
KZS_OBJECT* g_sky = nullptr;
KZS_OBJECT* g_planet = nullptr;
KZS_OBJECT* g_haze = nullptr;

ModeRecord g_mode = PlayModeRecord("LASTBS2 ", LastBoss2StageInit, LastBoss2StageFree, LastBoss2StageStart);
} // namespace

void LastBoss2ModuleProlog() {
    CurrentMode = &g_mode;
}

f32 LastBoss2TimeFactor(s32 frame) {
    if (frame <= 7200) return 0.0f;
    if (frame >= 18000) return 1.0f;
    const f32 t = (f32)(frame - 7200) / 10800.0f;
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

f32 LastBoss2TimeFactorOf(const Task* stageTask) {
    return stageTask ? SlotAs<f32>(stageTask->userWord) : 0.0f;
}

void LastBoss2StageInit() {
    kzSetBackColor3(0xFF000000u, 0xFF000000u, 0xFF000000u);
    CameraFilesLoad();
    if (!ParticleCoreTaskPtr) ParticleCoreTaskCreate();
    BossFinalLightsSet("stg66_light.bin", true);
    StageHooksInstall(StageHookBit(STAGE_HOOK_DAMAGE));
    TexTableLoad(g_textures, g_starGroups);
    TexTableLoad(g_bgTextures, g_starGroups);
    StageMusicStart("boss_07.adx");
    StageCallbacksSet();
    // The players become their super forms.
    for (s32 p = 0; p < 2; p++) {
        if (PlayerTaskTbl[p]) TaskRelease(PlayerTaskTbl[p]);
        if (p == 0)
            SuperTarvoCreate(0);
        else
            SuperRivalCreate(1);
        PlayerPutAtStart(p);
    }
    LastBoss2TexturesLoad();
    MessengerLoad("mh0066");
    SeBossBankLoad("se_ac_lb2.mlt", BossFinalSeTable(false), 2);
    if (!HosiTask) LastBoss2HosiCreate();
    g_sky = static_cast<KZS_OBJECT*>(StageExportNamed("object_bg_space0_sky"));
    g_planet = static_cast<KZS_OBJECT*>(StageExportNamed("object_bg_space0_planet"));
    g_haze = static_cast<KZS_OBJECT*>(StageExportNamed("object_bg_space0_haze"));
}

void LastBoss2StageFree() {
    if (HosiTask) TaskRelease(HosiTask);
    HosiTask = nullptr;
    StageHooksClear(StageHookBit(STAGE_HOOK_DAMAGE));
    ParticleCoreTaskRelease();
    TexTableRelease(g_starGroups, g_bgTextures);
    TexTableRelease(g_starGroups, g_textures);
    MessengerFree();
    LastBoss2TexturesRelease();
    g_sky = g_planet = g_haze = nullptr;
    for (s32 p = 1; p >= 0; p--)
        if (PlayerTaskTbl[p]) TaskRelease(PlayerTaskTbl[p]);
}

void LastBoss2StageStart(Task* task) {
    LastBoss2Create();
    SlotSet(task->userWord, 0.0f);
    task->exec = LastBoss2TimeStep;
    task->disp = LastBoss2BgDisplay;
    task->disp2 = LastBoss2RedOverlay;
}

void LastBoss2TimeStep(Task* task) {
    SlotSet(task->userWord, LastBoss2TimeFactor(GameFrameCount));
}

void LastBoss2BgDisplay(Task* task) {
    // Only with the space archive's pictures.
    if ((!g_sky && !g_planet && !g_haze) || !TexListHoldsTexture(&g_space)) return;
    const f32 t = LastBoss2TimeFactorOf(task);
    const CameraView* v = CameraViewPtr[0];
    const KZS_VECTOR cam = v ? v->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    const u8 fog = KzFogEnable; // given back as found after the sky
    KzFogEnable = 0;
    kzUpdateFog();
    kzSetTextureList(&g_space);
    if (g_sky && kzPushMatrix()) {
        kzRotateZOpt(5461, nullptr);
        kzSetDrawMatrices();
        kzDrawObjectCallback(g_sky, kzNodeDrawModel);
        kzPopMatrix();
    }
    if (g_planet && kzPushMatrix()) {
        kzTranslateOpt(nullptr, cam.x + g_planet->pos[0], cam.y + g_planet->pos[1], cam.z + g_planet->pos[2]);
        kzRotateYOpt((3 * GameFrameCount) & 0xFFFF, nullptr);
        // Scaled with its culling radius, so that the planet is not left out while its edge
        // still shows.
        const KZS_VECTOR two = {2.0f, 2.0f, 2.0f};
        DrawModelScaled(&two, static_cast<KZS_CHUNK_MODEL*>(g_planet->model));
        kzPopMatrix();
    }
    if (g_haze && kzPushMatrix()) {
        kzTranslateOpt(nullptr, cam.x + g_haze->pos[0], cam.y + g_haze->pos[1], cam.z + g_haze->pos[2]);
        if (auto* m = static_cast<KZS_CHUNK_MODEL*>(g_haze->model)) {
            const u32 tint = ArgbLerp(0xFFFFFFFFu, 0xFFFF8080u, t);
            const KZS_VECTOR wide = {1.6f, 1.0f, 1.6f};
            DrawModelScaledTinted(&wide, tint, m);
        }
        kzPopMatrix();
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void LastBoss2RedOverlay(Task* task) {
    ScreenColourQuadDrawBlend(ArgbLerp(0xFF000000u, 0xFF400000u, LastBoss2TimeFactorOf(task)), 0x84000000u);
}
