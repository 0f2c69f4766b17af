// The thrown jump (see o_gf_tarvojump.h).
#include "src/stg03_Jungle/o_gf_tarvojump.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/player_motion.h"
#include "src/player_request.h"
#include "src/stage_play.h"
#include "src/task.h"

// Carries one player along a ballistic arc worked out in advance and drives his pose and a camera
// from it. ObjectTarvoJumpCreate leaves start, landing point and rider in the task data,
// TarvoJumpFirstStep turns them into speeds and frame counts, and TarvoJumpExec then computes each
// position from the frame counter. TarvoJumpExec also writes TarvoJumpFocusTbl, which is how
// TarvoJumpCamera learns where the flight is. TarvoJumpDestroy gives back the camera level and the
// work block, and hands the rider back if the flight was cut short.
TarvoJumpFocus TarvoJumpFocusTbl[2];
const KZS_VECTOR TarvoJumpLanding = {8512.88f, -890.0f, 8610.0f};

namespace {
constexpr f32 kToAngle = 65536.0f / 6.2831853f;
constexpr f32 kDeg = 182.04445f;

enum : u32 { JUMP_WORD_ON = 1, JUMP_WORD_TIMESTOP = 2 };

// Result in 65536ths of a turn. Callers pass x first and z second, so heading 0 points along +z
// and a pure +x direction gives 0x4000.
KZS_ANGLE Atan2(f32 y, f32 x) {
    return kzFloatToInt(std::atan2(y, x) * kToAngle);
}

// The rider's motion frame towards the spin (the shorter way round, at most one a frame).
void FollowSpin(PlayerWork* pw, KZS_ANGLE spin) {
    if (!pw || pw->motion.mode == 2 || !pw->motion.entries || pw->motion.cur < 0) return;
    const s32 m = pw->motion.entries[pw->motion.cur].motion;
    if (m < 0 || m >= PLAYER_MOTION_MAX || !PlayerMotionTbl[m].motion) return;
    const f32 n = (f32)PlayerMotionTbl[m].motion->frameCount - 1.0f;
    // A motion of a single frame has no span to wrap within.
    if (n <= 0.0f) return;
    const f32 t = (f32)(spin & 0xFFFF) / 65535.0f * n;
    f32 diff = t - pw->motion.frame;
    // With 41 frames n is 40: from frame 1 to target 39 the difference 38 becomes -2, is clamped
    // to -1 and gives frame 0. The next call steps to -1, which wraps to 39.
    if (diff >= n * 0.5f) diff -= n;
    if (diff <= -n * 0.5f) diff += n;
    f32 f = pw->motion.frame + std::clamp(diff, -1.0f, 1.0f);
    if (f < 0.0f) f += n;
    if (f >= n) f -= n;
    pw->motion.frame = f;
}
} // namespace

TarvoJumpWork* TarvoJumpWorkOf(const Task* task) {
    return task ? reinterpret_cast<TarvoJumpWork*>(task->work64) : nullptr;
}

Task* ObjectTarvoJumpCreate(const KZS_VECTOR* start, s32 rider) {
    if (!start) return nullptr;
    Task* task = TaskSpawn(TASK_DATA1, 2, TarvoJumpFirstStep, "ObjectTarvoJump");
    if (!task) return nullptr;
    TaskData1* d = task->data1;
    // The work block does not exist until the first step, so the task data carries the parameters
    // until then.
    d->pos = *start;
    d->scale = TarvoJumpLanding;
    d->timer = (s16)rider;
    d->ang[1] = Atan2(TarvoJumpLanding.x - start->x, TarvoJumpLanding.z - start->z);
    task->userWord = TimeStopMask ? (JUMP_WORD_ON | JUMP_WORD_TIMESTOP) : JUMP_WORD_ON;
    return task;
}

void TarvoJumpFirstStep(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    // Returning here or on a failed allocation leaves exec unchanged, so the first step is tried
    // again on the next run.
    if (!d || StageCleared == 1) return;
    auto* w = static_cast<TarvoJumpWork*>(MEM_ALLOC(sizeof(TarvoJumpWork)));
    if (!w) return;
    std::memset(w, 0, sizeof(TarvoJumpWork));
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->exec = TarvoJumpExec;
    task->dest = TarvoJumpDestroy;
    const s32 rider = d->timer;
    const KZS_VECTOR S = d->pos, L = d->scale;
    const PlayerWork* pw = rider >= 0 && rider < PLAYER_MAX ? PlayerWorkTbl[rider] : nullptr;
    const f32 g = pw ? pw->phys.gravity : 0.0f;
    const f32 hx = L.x - S.x, hz = L.z - S.z;
    // The peak lies above the higher end by 0.3 of the horizontal distance plus 20. For a level
    // jump of 600 that is 200; with gravity 0.25 the rise takes sqrt(400 / 0.25) = 40 frames at a
    // starting speed of 40 * 0.25 = 10.
    const f32 H = std::max(S.y, L.y) + 0.3f * std::sqrt(hx * hx + hz * hz) + 20.0f;
    const f32 rise = g != 0.0f ? std::sqrt(std::fabs(2.0f * (H - S.y) / g)) : 0.0f;
    const f32 fall = g != 0.0f ? std::sqrt(std::fabs(2.0f * (H - L.y) / g)) : 0.0f;
    const f32 total = rise + fall;
    // Without gravity both times are 0, and the tests on total avoid a division by zero.
    w->velocity = {total > 0.0f ? hx / total : 0.0f, rise * g, total > 0.0f ? hz / total : 0.0f};
    w->riseFrames = kzFloatToInt(rise);
    w->fallFrames = kzFloatToInt(fall);
    w->totalFrames = kzFloatToInt(total);
    w->heading = Atan2(hx, hz);
    // The cast wraps the difference into half a turn either way, so the test for more than a
    // quarter turn also works across angle 0.
    const s16 off = (s16)(w->heading - d->ang[1]);
    if (off > 0x4000 || off < -0x4000) d->ang[1] += 0x8000;
    w->cameraLevel = -1;
    w->rider = rider;
    d->action = 2;
    d->index = 0;
    PlayerRequest(rider, 9, 194);
    if (PlayerWorkTbl[rider]) PlayerWorkTbl[rider]->motion.frame = 0.0f;
}

void TarvoJumpExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    TarvoJumpWork* w = TarvoJumpWorkOf(task);
    if (!d || !w) return;
    const s32 rider = w->rider;
    TaskData1* p = rider >= 0 && rider < PLAYER_MAX ? PlayerData1Tbl[rider] : nullptr;
    PlayerWork* pw = p ? PlayerWorkTbl[rider] : nullptr;
    // Action 0 was set by the landing branch on the run before. The other cases break off a flight
    // with action still 2, which TarvoJumpDestroy uses to tell the two apart.
    if (StageCleared == 1 || d->action == 0 || !p || p->action == 15 || (pw && (pw->status & PLWS_MISSED))) {
        task->exec = TaskRelease;
        return;
    }
    // A jump begun during a time stop keeps moving until that stop ends. The bit is then dropped,
    // so a later stop freezes it like any other.
    if (task->userWord & JUMP_WORD_TIMESTOP) {
        if (TimeStopMask == 0) task->userWord &= ~JUMP_WORD_TIMESTOP;
    } else if (TimeStopMask) {
        return;
    }
    // The level stays -1 when the push fails or no level is left, so it is tried again each frame.
    if (w->cameraLevel == -1 && rider < CAMERA_SCREEN_MAX) {
        const s32 level = std::max(CameraScreens[rider].top + 1, 15);
        if (level < CAMERA_LEVELS && CameraPushUser(rider, level, TarvoJumpCamera)) w->cameraLevel = level;
    }
    const f32 g = pw ? pw->phys.gravity : 0.0f;
    const f32 t = (f32)w->frame;
    // The arc is posed for frames 0 to totalFrames inclusive; the rider is released on the run
    // after that, with the vertical speed the arc has reached by then.
    if (w->frame > w->totalFrames) {
        PlayerRequest(rider, 15, 0);
        PlayerSetVelocity(rider, w->velocity.x, w->velocity.y - g * t, w->velocity.z);
        if (pw) pw->noCtrl = 2;
        d->action = 0;
        return;
    }
    const f32 f = w->totalFrames > 0 ? t / (f32)w->totalFrames : 1.0f;
    const KZS_VECTOR P = {d->pos.x + w->velocity.x * t, d->pos.y + w->velocity.y * t - 0.5f * g * t * t,
                          d->pos.z + w->velocity.z * t};
    if (rider < 2) TarvoJumpFocusTbl[rider] = {P, f};
    KZS_MATRIX m = kzUnitMatrix;
    kzTranslate(&m, P.x, P.y, P.z);
    kzRotateY(&m, w->heading + 0x4000);
    KZS_VECTOR at = P;
    // In the first two phases the rider hangs 5 units from the arc point and circles it. At spin 0
    // the half turn about Z puts him 5 above it. In the last phase he sits on the arc point
    // itself.
    if (d->index < 2) {
        kzRotateZ(&m, 0x8000 - w->spin);
        const KZS_VECTOR hand = {0.0f, -5.0f, 0.0f};
        kzCalcPoint(&m, &at, &hand, 0);
    }
    PlayerAnglesFromMatrix(p, m);
    PlayerSetPosition(rider, at.x, at.y, at.z);
    if (d->index < 2) {
        // The spin turns by k, while spinSpeed trails behind it. From rest k is 0.8 and spinSpeed
        // becomes 0.24, then 1.04 and 0.48, until k reaches the phase's cap of 3.6 or 36 degrees.
        const f32 k = std::min(std::fabs(w->spinSpeed) + 0.8f, d->index == 0 ? 3.6f : 36.0f);
        w->spinSpeed += (k - w->spinSpeed) * 0.3f;
        w->spin -= kzFloatToInt(k * kDeg);
        FollowSpin(pw, w->spin);
    }
    const s32 third = w->totalFrames / 3;
    // Phase 1 is tested before phase 0, so one run advances by one phase at most. With 80 frames a
    // third is 26, and the changes fall on frames 26 and 52.
    if (d->index == 1 && w->frame >= third * 2) {
        PlayerRequest(rider, 9, 198);
        d->index = 2;
    }
    if (d->index == 0 && w->frame >= third) {
        d->index = 1;
        PlayerRequest(rider, 9, 196);
    }
    w->frame++;
}

void TarvoJumpDestroy(Task* task) {
    TarvoJumpWork* w = TarvoJumpWorkOf(task);
    if (!w) return;
    const TaskData1* d = task->data1;
    if (d && d->action == 2 && w->rider >= 0 && w->rider < PLAYER_MAX && PlayerData1Tbl[w->rider])
        PlayerRequest(w->rider, 15, 0);
    if (w->cameraLevel != -1) CameraReleaseLevel(w->rider, w->cameraLevel);
    MEM_FREE(w);
    task->work64 = nullptr;
}

void TarvoJumpCamera(CameraScreen* screen, CameraSlot*) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 2 ? CameraCurScreen : 0;
    const KZS_VECTOR F = TarvoJumpFocusTbl[s].point;
    const KZS_VECTOR from = screen ? screen->view.pos : F;
    f32 hx = from.x - F.x, hz = from.z - F.z;
    const f32 h = std::sqrt(hx * hx + hz * hz);
    // Keeps the camera on its present side of the rider but at most 50 away horizontally: an
    // offset of 200 is scaled by 0.25, a shorter one stays as it is.
    if (h > 50.0f) {
        hx *= 50.0f / h;
        hz *= 50.0f / h;
    }
    // The height swings with the flight: 30 below the rider at fraction 0, level at 0.5 and 30
    // above at 1.
    CameraWork.pos = {F.x + hx, F.y - 30.0f * kzCos(kzFloatToInt(TarvoJumpFocusTbl[s].fraction * 32768.0f)), F.z + hz};
    CameraWork.target = F;
    CameraWork.resolve = 0;
    CameraWork.colli = 1;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

void PlayerAnglesFromMatrix(TaskData1* p, const KZS_MATRIX& m) {
    // MatrixToAngles takes no matrix argument and works on the current one, so m is put on top of
    // the stack for the call and popped afterwards.
    if (!kzPushMatrix()) return;
    *kzMatrixStack.current = m;
    KZS_ANGLE a[3];
    MatrixToAngles(a);
    kzPopMatrix();
    p->ang[0] = a[0];
    p->ang[1] = 0x8000 - a[1];
    p->ang[2] = a[2];
}
