// The floating lights of stage 3 (see ef_gf_hosi.h).
#include "src/stg03_Jungle/ef_gf_hosi.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/texture.h"

namespace {
// Keeps a cloud of points around a focus that follows a player and its camera, and draws it as
// billboards. FocusCloudCreate makes the task and its HosiWork; each step FocusCloudShift turns
// the focus's movement into an opposite shift, and FocusCloudMove applies it to the offsets, so
// the lights stay in place in the world while the ball around them moves on. HosiExec adds a
// different sway to each group, HosiDisplay draws the groups in growing sizes, and HosiDestroy
// frees the points and the record.
struct Wave {
    s32 multiplier;
    f32 amplitude;
};
const Wave kWaves[3] = {{368, 0.15f}, {176, 0.1f}, {21, 0.25f}};
constexpr u32 kColour = 0xD0FF5000u;

KZS_TEXTURE_NAME g_texNames[1] = {{"zud32_gf002", 0, nullptr}};
KZS_TEXTURE_LIST g_tex = {g_texNames, 1};

// The amplitudes add up to 0.5, so the result stays within -0.5 and 0.5. The mask keeps the
// products small (at most 65535 x 368), and as the multipliers are whole numbers each wave closes
// a full turn where t wraps, without a jump.
f32 WaveAt(s32 t) {
    f32 sum = 0.0f;
    for (const Wave& w : kWaves)
        sum += kzSin((KZS_ANGLE)((t & 0xFFFF) * w.multiplier)) * w.amplitude;
    return sum;
}

using kzvec::Len;
} // namespace

// The model lists above, for the stage's texture binding.
KZS_TEXTURE_LIST* GfHosiTextureLists[] = {&g_tex, nullptr};

HosiWork* HosiWorkOf(const Task* task) {
    return task ? SlotAs<HosiWork*>(task->work64) : nullptr;
}

void ScreenFocusPoint(KZS_VECTOR* out, s32 n) {
    if (!out) return;
    const TaskData1* p = n >= 0 && n < 2 ? PlayerData1Tbl[n] : nullptr;
    const CameraView* c = n >= 0 && n < 4 ? CameraViewPtr[n] : nullptr;
    if (p && c) {
        *out = {(c->pos.x + p->pos.x) * 0.5f, (c->pos.y + p->pos.y) * 0.5f, (c->pos.z + p->pos.z) * 0.5f};
    } else if (p) {
        *out = p->pos;
    } else {
        *out = {0.0f, 0.0f, 0.0f};
    }
}

void RandomPointInBall(KZS_VECTOR* out, f32 r) {
    if (!out) return;
    // Written as "not greater" so that NaN is caught too. A negative radius would keep the loop
    // below running for ever, since no length is smaller.
    if (!(r > 0.0f)) { // no ball to draw from
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    // Draws from the cube around the ball and throws away what falls outside, which spreads the
    // points evenly through the ball. The ball fills about 52% of the cube, so two tries are
    // usual.
    do {
        out->x = ((f32)(GameRandom() & 0x7FFF) / 32768.0f - 0.5f) * r * 2.0f;
        out->y = ((f32)(GameRandom() & 0x7FFF) / 32768.0f - 0.5f) * r * 2.0f;
        out->z = ((f32)(GameRandom() & 0x7FFF) / 32768.0f - 0.5f) * r * 2.0f;
    } while (Len(*out) > r);
}

Task* FocusCloudCreate(s32 p, s32 count, s32 groups, f32 radius, TaskRoutine exec, const char* name,
                       Task** owner) {
    if (p < 0 || p >= 2 || !PlayerData1Tbl[p] || groups <= 0) return nullptr;
    Task* task = TaskSpawn(TASK_DATA1, 1, exec, name);
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    ScreenFocusPoint(&d->pos, p);
    d->byte3 = (u8)p;
    auto* w = static_cast<HosiWork*>(MEM_CALLOC(1, sizeof(HosiWork)));
    // The remainder is dropped: 125 points in 10 groups give 12 each, 120 in all. Fewer points
    // than groups give 0 and end in the failure path below.
    const s32 group = count > 0 ? count / groups : 0;
    auto* points =
        w && group > 0 ? static_cast<KZS_VECTOR*>(MEM_CALLOC((u32)(groups * group), sizeof(KZS_VECTOR))) : nullptr;
    if (!points) {
        GameLogWarn("%s: no room for %d points; the task is released", name, (int)count);
        // The record is not yet in work64 and the destructor not yet set, so it must be freed by
        // hand before the task goes.
        if (w) MEM_FREE(w);
        TaskRelease(task);
        return nullptr;
    }
    w->points = points;
    w->groupSize = group;
    SlotSet(task->work64, w);
    task->dest = HosiDestroy;
    for (s32 i = 0; i < groups * group; i++)
        RandomPointInBall(&points[i], radius);
    w->owner = owner;
    // Set last, so a failed creation leaves the owner's slot as it was.
    if (owner) *owner = task;
    return task;
}

Task* HosiCreate(s32 p, s32 count, Task** owner) {
    Task* task = FocusCloudCreate(p, count, HOSI_GROUPS, HOSI_RADIUS, HosiExec, "HosiExec", owner);
    if (task) task->disp2 = HosiDisplay;
    return task;
}

bool FocusCloudShift(Task* task, f32 rise, KZS_VECTOR* shift) {
    TaskData1* d = task->data1;
    if (!d || !HosiWorkOf(task)) return false;
    const s32 p = d->byte3;
    if (p >= 2 || !PlayerData1Tbl[p]) {
        // The task is on its way out here; the caller must stop at false and not touch the points.
        TaskRelease(task);
        return false;
    }
    KZS_VECTOR focus;
    ScreenFocusPoint(&focus, p);
    *shift = {d->pos.x - focus.x, d->pos.y - focus.y, d->pos.z - focus.z};
    if (TimeStopMask == 0) shift->y += rise;
    // Kept even when the result is false. After a jump of more than 100 the points then keep their
    // offsets and travel with the focus, and the next step measures from the new place.
    d->pos = focus;
    return d->action == 0 && Len(*shift) <= 100.0f;
}

void FocusCloudMove(KZS_VECTOR* points, s32 count, const KZS_VECTOR& s, f32 radius) {
    for (s32 k = 0; k < count; k++) {
        KZS_VECTOR& o = points[k];
        const KZS_VECTOR q = {o.x + s.x, o.y + s.y, o.z + s.z};
        // With radius 250, a point at x 249 shifted by 3 would reach 252, so it comes back at 3 -
        // 249 = -246.
        if (q.x * q.x + q.y * q.y + q.z * q.z > radius * radius)
            o = {s.x - o.x, s.y - o.y, s.z - o.z}; // out of the ball: in again on the far side
        else
            o = q;
    }
}

void HosiExec(Task* task) {
    KZS_VECTOR shift;
    if (!FocusCloudShift(task, 0.05f, &shift)) return;
    HosiWork* w = HosiWorkOf(task);
    for (s32 i = 0; i < HOSI_GROUPS; i++) {
        KZS_VECTOR s = shift;
        // During a time stop the groups get the plain shift only, so the lights stand still in the
        // world while the focus may move.
        if (TimeStopMask == 0) {
            const s32 t = GameFrameCount + 160 * i;
            const KZS_ANGLE a = (KZS_ANGLE)(t * 112);
            const KZS_VECTOR rise = {0.0f, std::fabs(WaveAt(t)), 0.0f};
            // Turned by the matrix rotated about X by 2a, then about Z by a.
            KZS_MATRIX m = kzUnitMatrix;
            kzRotateX(&m, (KZS_ANGLE)(2 * a));
            kzRotateZ(&m, a);
            KZS_VECTOR v;
            kzCalcVector(&rise, &v, &m);
            // The absolute value lets the sway lift a group but not sink it. Later groups rise
            // faster: group 9 gains 0.27 a step on top of the common rise.
            s = {v.x + shift.x, std::fabs(v.y * 0.3f) + shift.y + 0.03f * (f32)i, v.z + shift.z};
        }
        FocusCloudMove(w->points + i * w->groupSize, w->groupSize, s, HOSI_RADIUS);
    }
}

void HosiDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const HosiWork* w = HosiWorkOf(task);
    if (!d || !w || d->action != 0 || CameraCurScreen != d->byte3) return;
    // The lights draw with their picture, and not without it.
    if (TaskLevelsHiddenHere() || !TexListSetIfLoaded(&g_tex)) return;
    const u8 fog = KzFogEnable; // given back as found after the lights
    KzFogEnable = 0;
    kzUpdateFog();
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzSetBlend(8, 0);
        // Destination blend 1: the lights add to what lies behind them.
        if (kzCurrentTexState)
            kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0xE7FFFFFFu) | 0x04000000u;
        kzSetTexture(0);
        SpriteDrawBegin(1);
        for (s32 i = 0; i < HOSI_GROUPS; i++) {
            // Width and height change in opposite directions by up to a tenth, so a light squashes
            // and stretches. Sizes run from 0.1 for group 0 to 1.225 for group 9.
            const f32 wob = kzSin((KZS_ANGLE)((GameFrameCount + 60 * i) * 3500)) * 0.1f;
            const f32 size = 0.125f * (f32)i + 0.1f;
            BillboardDrawList(w->points + i * w->groupSize, w->groupSize, 0.0f, (1.0f - wob) * size,
                              (1.0f + wob) * size, kColour);
        }
        kzPopMatrix();
        // The usual blend again (top six bits 100101).
        if (kzCurrentTexState)
            kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | 0x94000000u;
    }
    // Outside the matrix branch, so the fog comes back even when the push failed.
    KzFogEnable = fog;
    kzUpdateFog();
}

void HosiDestroy(Task* task) {
    HosiWork* w = HosiWorkOf(task);
    if (!w) return;
    // Cleared only while it still names this task; the slot may hold a newer one by now.
    if (w->owner && *w->owner == task) *w->owner = nullptr;
    if (w->points) MEM_FREE(w->points);
    MEM_FREE(w);
    task->work64 = nullptr;
}
