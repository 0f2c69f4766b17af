// Key ring patterns: the pattern waits for its key (its flag, or its platform's index byte 1),
// takes the key's place as the wave's origin and lets its rings appear 1.25 units of distance a
// step from there (the line at the latest after 160 steps, at once on stage 34); the glow at
// every live ring that the switch rings share.
#include "src/OBJECT/o_kd_ring.h"
#include "src/OBJECT/common_textures.h"

#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/ef_glow.h"
#include "src/OBJECT/o_grodai.h"
#include "src/OBJECT/o_ring.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/texture.h"

namespace {
KZS_TEXTURE_NAME g_ringNames[8] = {{"ring01", 0, nullptr}, {"ring02", 0, nullptr}, {"ring03", 0, nullptr},
                                   {"ring04", 0, nullptr}, {"ring05", 0, nullptr}, {"ring06", 0, nullptr},
                                   {"ring07", 0, nullptr}, {"ring08", 0, nullptr}};
KZS_TEXTURE_LIST g_ringList = {g_ringNames, 8};

s32 Key(const TaskData1* d) {
    return d->ang[2] & 7;
}

// The key found: its flag, or its platform's index byte 1, with its place as the origin.
bool KeyFound(const TaskData1* d, RingPatternWork* w) {
    if (d->action != RING_WAVE_WAITING) return false;
    const s32 k = Key(d);
    const bool active = (KdKeyFlags & (1u << k)) ||
                        (KdKeyTable[k] && KdKeyTable[k]->data1 && KdKeyTable[k]->data1->index == 1);
    return active && KdKeyPosGet(k, &w->origin);
}

void Exec(Task* task, const RingWave& wave) {
    RingPatternWork* w = RingPatternWorkOf(task);
    TaskData1* d = task->data1;
    if (!w || !d) return;
    if (!RingPatternLive(w) && ComObjCull(task)) return;
    RingPatternWaveStep(task, w, KeyFound(d, w), wave);
}
} // namespace

void KdRingLineLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, f32 height, KZS_VECTOR* out,
                      s32 count, f32 spacing) {
    RingLineLayout(origin, ax & 0xFFFF, ay & 0xFFFF, 0, height, out, count, spacing);
}

void KdRingCircleLayout(const KZS_VECTOR* origin, KZS_ANGLE ax, KZS_ANGLE ay, s32 arc, f32 radius, s32 count,
                        KZS_VECTOR* out) {
    RingCircleLayout(origin, ax & 0xFFFF, ay & 0xFFFF, 0, arc, radius, count, out);
}

void KdRingLineSetup(Task* task, TaskRoutine exec) {
    RingPatternWork* w = RingPatternSetup(task, exec);
    if (!w) return;
    task->disp = KdRingDisplay;
    const TaskData1* d = task->data1;
    KdRingLineLayout(&d->pos, d->ang[0], d->ang[1], SetParamFloat(d->scale.y), w->pos, d->byte3,
                     SetParamFloat(d->scale.x) + 10.0f);
}

void KdRingCircleSetup(Task* task, TaskRoutine exec) {
    RingPatternWork* w = RingPatternSetup(task, exec);
    if (!w) return;
    task->disp = KdRingDisplay;
    const TaskData1* d = task->data1;
    KdRingCircleLayout(&d->pos, d->ang[0], d->ang[1], RingCircleArc(d->scale.y),
                       SetParamFloat(d->scale.x) + 10.0f, d->byte3, w->pos);
}

void KdRingLineCreate(Task* task) {
    KdRingLineSetup(task, KdRingLineExec);
}

void KdRingCircleCreate(Task* task) {
    KdRingCircleSetup(task, KdRingCircleExec);
}

void KdRingLineExec(Task* task) {
    const RingWave wave = {0.8f, (f32)KDRING_LINE_CAP, StageNumber == KDRING_AT_ONCE_STAGE, false};
    Exec(task, wave);
}

void KdRingCircleExec(Task* task) {
    const RingWave wave = {0.8f, (f32)KDRING_ARC_CAP, false, true};
    Exec(task, wave);
}

void KdRingDisplay(Task* task) {
    const RingPatternWork* w = RingPatternWorkOf(task);
    if (!w || !TexListSetIfLoaded(&g_ringList)) return;
    const s32 screen = CameraCurScreen >= 0 && CameraCurScreen < CAMERA_SCREEN_MAX ? CameraCurScreen : 0;
    const KZS_VECTOR cam = CameraScreens[screen].view.pos;
    const u8 fog = KzFogEnable;
    if (!KzFogLock) {
        KzFogEnable = 0;
        kzUpdateFog();
    }
    AdditiveBlendBegin();

    SpriteDrawBegin(1);
    for (s32 i = 0; i < RING_PATTERN_MAX; i++) {
        if (!w->slots[i].task) continue;
        KZS_VECTOR p = {w->pos[i].x, w->pos[i].y + 2.0f, w->pos[i].z};
        const f32 dist = kzDistance(&p, &cam);
        if (dist > 15.0f) {
            const f32 k = (dist - 12.0f) / dist;
            p = {cam.x + (p.x - cam.x) * k, cam.y + (p.y - cam.y) * k, cam.z + (p.z - cam.z) * k};
        }
        BillboardDraw(&p, 0.0f, 1.5f, 1.5f, 0, 0xFFFFFFFFu, 0);
    }
    AdditiveBlendEnd();
    if (!KzFogLock) {
        KzFogEnable = fog;
        kzUpdateFog();
    }
}

// The named lists above, bound by name to the archives of every texture table (common_textures.h).
KZS_TEXTURE_LIST* CommonKdRingTextureLists[] = {&g_ringList, nullptr};
