// The second final boss's star field and the helpers its fight shares (see last2.h): 600 stars
// around a centre 500 in front of the camera, streaming past it with a steady drift; a star
// that would leave the ball comes back on its far side, and a camera cut moves none of them.
#include <cmath>

#include "src/BossLast2/last2.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Pemu/al_math.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/stg03_Jungle/ef_gf_hosi.h"
#include "src/task.h"
#include "src/texture.h"

Task* HosiTask = nullptr;
KZS_TEXTURE_LIST LastBoss2ModelTex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss2EffTex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss2Eff2Tex = {nullptr, 0};
KZS_TEXTURE_LIST LastBoss2TitleTex = {nullptr, 0};

namespace {
const KZS_VECTOR kDrift = {2.15f, 2.0f, 0.05f};
constexpr u32 kStarColour = 0xFFFFFFD0u;
KZS_TEXTURE_NAME g_starNames[1] = {{"hikari", 0, nullptr}};
KZS_TEXTURE_LIST g_starTex = {g_starNames, 1};
// The blend in the top six bits of the current texture attribute word.
constexpr u32 kAdditive = 0x84000000u;
constexpr u32 kAlphaBlend = 0x94000000u;
void SetBlendBits(u32 bits) {
    if (kzCurrentTexState) kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | bits;
}
} // namespace

void CameraPointAhead(KZS_VECTOR* out, s32 s) {
    if (!out) return;
    const CameraView* v = s >= 0 && s < 4 ? CameraViewPtr[s] : nullptr;
    if (!v) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    KZS_VECTOR dir = v->dir;
    if (kzUnitVector(&dir) == 0.0f) dir = {0.0f, 0.0f, -1.0f};
    *out = {v->pos.x + dir.x * 500.0f, v->pos.y + dir.y * 500.0f, v->pos.z + dir.z * 500.0f};
}

KZS_TEXTURE_LIST* LastBoss2HosiTextureLists[] = {&g_starTex, nullptr};

Task* LastBoss2HosiCreate() {
    if (HosiTask) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 1, LastBoss2HosiExec, "HosiExec");
    if (!t) return nullptr;
    auto* w = static_cast<HosiWork*>(MEM_CALLOC(1, sizeof(HosiWork)));
    auto* stars = w ? static_cast<KZS_VECTOR*>(MEM_CALLOC(LAST2_STARS, sizeof(KZS_VECTOR))) : nullptr;
    if (!stars) {
        GameLogWarn("HosiExec: no room for the stars; no star field");
        if (w) MEM_FREE(w);
        TaskRelease(t);
        return nullptr;
    }
    *w = {stars, LAST2_STARS, &HosiTask};
    SlotSet(t->work64, w);
    t->dest = HosiDestroy;
    t->disp2 = LastBoss2HosiDisplay;
    CameraPointAhead(&t->data1->pos, 0);
    for (s32 i = 0; i < LAST2_STARS; i++)
        RandomPointInBall(&stars[i], LAST2_STAR_RADIUS);
    HosiTask = t;
    return t;
}

void LastBoss2HosiExec(Task* t) {
    TaskData1* d = t->data1;
    HosiWork* w = HosiWorkOf(t);
    if (!d || !w) return;
    KZS_VECTOR c;
    CameraPointAhead(&c, d->byte3);
    KZS_VECTOR delta = {d->pos.x - c.x, d->pos.y - c.y, d->pos.z - c.z};
    if (!TimeStopMask) delta = {delta.x + kDrift.x, delta.y + kDrift.y, delta.z + kDrift.z};
    d->pos = c;
    const f32 len = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    if (d->action != 0 || len > 100.0f) return; // a camera cut moves nothing
    FocusCloudMove(w->points, w->groupSize, {delta.x * 2.0f, delta.y * 2.0f, delta.z * 2.0f}, LAST2_STAR_RADIUS);
}

void LastBoss2HosiDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const HosiWork* w = HosiWorkOf(t);
    // Only with the star picture.
    if (!d || !w || d->action != 0 || CameraCurScreen != d->byte3 || !TexListHoldsTexture(&g_starTex)) return;
    const u8 fog = KzFogEnable; // given back as found after the stars
    KzFogEnable = 0;
    kzUpdateFog();
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        SetBlendBits(kAdditive);
        kzSetTextureList(&g_starTex);
        kzSetTexture(0);
        SpriteDrawBegin(1);
        BillboardDrawList(w->points, w->groupSize, 0.0f, 0.5f, 0.5f, kStarColour);
        kzPopMatrix();
        SetBlendBits(kAlphaBlend); // the usual source alpha / inverse source alpha again
    }
    KzFogEnable = fog;
    kzUpdateFog();
}

void LastBoss2TexturesLoad() {
    TexArchiveLoad("modeltex_bosslast2", &LastBoss2ModelTex);
    TexArchiveLoad("efftex_bosslast2", &LastBoss2EffTex);
    TexArchiveLoad("efftex2_bosslast1", &LastBoss2Eff2Tex);
    TexArchiveLoad("titletex_bosslast2", &LastBoss2TitleTex);
}

void LastBoss2TexturesRelease() {
    kzReleaseTextureList(&LastBoss2ModelTex);
    kzReleaseTextureList(&LastBoss2EffTex);
    kzReleaseTextureList(&LastBoss2Eff2Tex);
    kzReleaseTextureList(&LastBoss2TitleTex);
}

// ---- Helpers of the fight ----
namespace {
// The boss's rest point, looked at by its camera shots.
KZS_VECTOR g_restPoint = {0.0f, 0.0f, 0.0f};
// Distance and height of the intro, down and defeat shots.
const f32 kShotDistance[3] = {260.0f, 200.0f, 320.0f};
const f32 kShotHeight[3] = {40.0f, 30.0f, 60.0f};

// The boss-point camera of screen 0 follows the active form.
void FollowActive() {
    if (CameraBossPointWorkRec* w = CameraBossPointLive(0)) w->screen = LastBoss2Active();
}

void ReleaseHighLevels() {
    for (s32 l = CAMERA_LEVELS - 1; l > 13; l--)
        if (CameraGetModeAt(0, l) != 0) CameraReleaseLevel(0, l);
}

// The fight's boss-point shots of screen 0, all with the look flag on: the push's result.
s32 Shot(const KZS_VECTOR* point, f32 distance, f32 height, s32 adjust, u8 colli, f32 aim, f32 targetHeight) {
    // toPlayer and the last four words, which the push writes, are zero here.
    const CameraBossPointRequest q = {point, distance,     height, adjust, colli, 1,    {},
                                      aim,   targetHeight, 0,      0.0f,   0.0f,  0.0f, 0};
    return CameraPushBossPoint(0, &q);
}
} // namespace

void LastBoss2PushPlayer(const KZS_VECTOR* v, f32 speed) {
    const s32 p = LastBoss2Active();
    const TaskData1* d = PlayerData1Tbl[p];
    if (!d) return;
    if (v) {
        KZS_VECTOR out;
        VecScaleTo(&out, v, speed);
        PlayerSetVelocity(p, out.x, out.y, out.z);
        return;
    }
    PlayerSetVelocity(p, 0.0f, d->pos.y > -100.0f ? -2.0f : 2.0f, p == 0 ? speed : -speed);
}

void LastBoss2Camera(s32 index, f32 value) {
    if (index < 0 || index > 2) index = 0;
    ReleaseHighLevels();
    Shot(&g_restPoint, kShotDistance[index], kShotHeight[index], 9, 0, value, 72.0f);
    FollowActive();
}

void LastBoss2CameraAdjust() {
    CameraSetAdjust(0, CameraGetLevel(0), 9);
}

void LastBoss2CameraStart(KZS_VECTOR* point) {
    Shot(point, 30.0f, 15.0f, 10, 1, 0.5f, 30.0f);
    FollowActive();
}

s32 LastBoss2CameraHandOver(f32 value) {
    ReleaseHighLevels();
    if (!Shot(&g_restPoint, 60.0f, 15.0f, 9, 0, value, 30.0f)) return -1;
    FollowActive();
    return CameraGetLevel(0);
}

void LastBoss2CameraFollowActive() {
    FollowActive();
}

void LastBoss2WeakPointPos(const KZS_VECTOR* src, KZS_VECTOR* dst, s32 player) {
    if (!src || !dst) return;
    *dst = {src->x, src->y, -src->z};
    if (std::fabs(dst->z) <= 100.0f) dst->z = player == 0 ? -120.0f : 100.0f;
}

s32 AimPitch(const Task* task, const KZS_VECTOR* point) {
    if (!task || !task->data1 || !point) return 0;
    const KZS_VECTOR& p = task->data1->pos;
    const f32 dx = point->x - p.x, dy = point->y - p.y, dz = point->z - p.z;
    return -0x4000 - kzFloatToInt(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) * 10430.38f);
}
