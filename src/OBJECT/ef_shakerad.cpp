// Radial screen shake: the impact springs and the per-screen accumulators.
#include "src/OBJECT/ef_shakerad.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/ef_spark.h"

// Runs one bouncing spring per impact and sums their offsets per screen for the cameras.
// ShakeRadStart makes the spring task, EsShakeRadExec steps it and passes an offset to
// EarthShakeAdd for screens in range, and EarthShakeManExec hands over the sums and clears them.
// The manager is made on the first offset and retires once both sums are almost zero.
Task* EarthShakeManager = nullptr;

namespace {
// Despite the name this adds to the spring's pull of 0.5; the slowing is the fixed 0.98 in
// EsShakeRadExec.
f32 Damping(const Task* t) {
    return SlotAs<f32>(t->userWord);
}
s32 DrawnScreens() {
    return CameraScreenCount < 1 ? 1 : CameraScreenCount > 2 ? 2 : CameraScreenCount;
}
} // namespace

Task* ShakeRadStart(const KZS_VECTOR* centre, f32 radius, f32 strength) {
    if (!centre) return nullptr;
    Task* t = TaskNewLinked(3, EsShakeRadExec, "EsShakeRad");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    if (!t->data1) {
        TaskRelease(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    d->pos = *centre;
    d->ang[1] = 0;
    d->timer = (s16)(768 + (s32)(EffectRandom() * 128.0f));
    // The scale vector holds the spring's state: x is speed, y displacement and z the radius.
    d->scale = {strength, 0.0f, radius};
    SlotSet(t->userWord, EffectRandom() * 0.05f);
    return t;
}

void EsShakeRadExec(Task* task) {
    TaskData1* d = task->data1;
    f32& v = d->scale.x;
    f32& disp = d->scale.y;
    // With strength 10 and no extra pull, speed and displacement go 9.8 and 9.8, then 4.7 and
    // 14.5, then -2.6 and 11.9. Below zero the spring bounces, keeping 0.9 of its speed.
    v = v * 0.98f - (Damping(task) + 0.5f) * disp;
    disp += v;
    if (disp < 0.0f) {
        disp = 0.0f;
        v = std::fabs(v) * 0.9f;
    }
    for (s32 i = 0; i < DrawnScreens(); i++) {
        const KZS_VECTOR& cam = CameraScreens[i].view.pos;
        const f32 dx = cam.x - d->pos.x, dy = cam.y - d->pos.y, dz = cam.z - d->pos.z;
        const f32 sq = dx * dx + dy * dy + dz * dz;
        const f32 r = sq < 0.025f ? 0.0f : std::sqrt(sq);
        // Also skips a radius of 0, which would divide by zero below.
        if (!(r < d->scale.z)) continue;
        const f32 g = 1.0f - r / d->scale.z;
        const f32 s = g * std::fabs(v) * 0.35f;
        const f32 sn = kzSin(d->ang[1]), cs = kzCos(d->ang[1]);
        const KZS_VECTOR offset = {s * cs + s * sn, disp * g, -s * sn + s * cs};
        EarthShakeAdd(&offset, i);
    }
    d->ang[1] += d->timer;
    if (std::fabs(v) < 0.1f) task->exec = TaskRelease;
}

void EarthShakeAdd(const KZS_VECTOR* offset, s32 screen) {
    if (!offset) return;
    if (!TaskManagerLive(&EarthShakeManager)) {
        Task* t = TaskNewLinked(3, EarthShakeManExec, "EarthShakeManExec");
        if (!t) return;
        t->data1 = TaskData1New();
        if (!t->data1) {
            TaskRelease(t);
            return;
        }
        t->dest = EarthShakeManDestroy;
        EarthShakeManager = t;
    }
    KZS_VECTOR& acc = screen == 0 ? EarthShakeManager->data1->pos : EarthShakeManager->data1->scale;
    acc = {acc.x + offset->x, acc.y + offset->y, acc.z + offset->z};
}

void EarthShakeManExec(Task* task) {
    KZS_VECTOR& a0 = task->data1->pos;
    KZS_VECTOR& a1 = task->data1->scale;
    const f32 l0 = a0.x * a0.x + a0.y * a0.y + a0.z * a0.z, l1 = a1.x * a1.x + a1.y * a1.y + a1.z * a1.z;
    // The limit applies to squared lengths, so it means an offset of about 0.03.
    if (l0 < 0.001f && l1 < 0.001f) {
        task->exec = TaskRelease;
        return;
    }
    CameraScreens[0].shakeOffset = a0;
    if (DrawnScreens() > 1) CameraScreens[1].shakeOffset = a1;
    a0 = a1 = {0.0f, 0.0f, 0.0f};
}

// The cameras' offsets are cleared unless a manager made after this one retired now sets them.
void EarthShakeManDestroy(Task* task) {
    if (!TaskManagerForget(task, &EarthShakeManager)) return;
    for (s32 i = 0; i < DrawnScreens(); i++) {
        CameraScreens[i].shakeOffset = {0.0f, 0.0f, 0.0f};
        CameraScreens[i].shakeState = 0;
    }
}
