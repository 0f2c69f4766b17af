// The ghost boss's camera tasks on the mode stack of screen 0: the intro camera (BOSSINIT with an
// EASYSET close-up of the minion), the camera shot (an EASYSET glide of position and target) and
// the follow camera (a USER camera looking at a moving point).
#include <cmath>

#include "src/BossBigBogy/bigbogy.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/memmgr.h"
#include "src/task.h"

namespace {
// The timer serves both waits: hold is the number of frames between close-ups, closeUp the length
// of each, and repeat how many are left.
struct IntroWork {
    u8 state, repeat;
    s16 timer, hold, closeUp;
};
// State 1 holds the start view, 2 glides and 3 rests at the end. The velocities are per frame and
// are filled in by BogyCameraShotEnd.
struct ShotWork {
    u8 state;
    s32 timer;
    KZS_VECTOR pos, target, posVel, targetVel;
    BogyShotDesc desc;
};

IntroWork* Intro(Task* t) {
    return reinterpret_cast<IntroWork*>(t->userWord);
}
ShotWork* Shot(Task* t) {
    return reinterpret_cast<ShotWork*>(t->userWord);
}

// Writes the shared record for screen 0, so the intro and the shot overwrite each other's view if
// both are in use.
void EasySet(const KZS_VECTOR& pos, const KZS_VECTOR& target) {
    CameraWorkRec& e = CameraEasySet[0];
    e.ang[0] = e.ang[1] = e.ang[2] = 0;
    e.pos = pos;
    e.target = target;
}

void IntroDestroy(Task* t) {
    // Pops only if the intro's own mode is on top, so a mode pushed over it is left alone.
    if (CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_BOSSINIT) CameraPopTop(0);
    if (IntroWork* w = Intro(t)) MemFreeG(w, __FILE__, __LINE__);
    t->userWord = 0;
}

// With one repeat, the task waits 240 frames, shows the close-up, waits for hold and then idles in
// state 4 until it is retired.
void IntroExec(Task* t) {
    IntroWork* w = Intro(t);
    if (!w) return;
    switch (w->state) {
    case 0:
        w->timer = 240;
        w->state = 2;
        break;
    case 2:
        if (--w->timer > 0) break;
        if (w->repeat > 0) {
            w->timer = w->closeUp;
            CameraSetAdjust(0, CameraGetLevel(0), CAMERA_ADJ_NONE);
            CameraPushMode(0, CAMERA_EASYSET);
            w->repeat--;
            w->state = 3;
        } else {
            w->state = 4;
        }
        break;
    case 3:
        if (--w->timer > 0) break;
        CameraSetAdjust(0, CameraGetLevel(0), CAMERA_ADJ_NONE);
        // Dropping the EASYSET level uncovers the BOSSINIT camera beneath it.
        CameraReleaseLevel(0, CameraGetLevel(0));
        w->timer = w->hold;
        w->state = 2;
        break;
    default:
        break;
    }
}

// The shot's level must still be on top here, because the release takes the current top without
// looking at its mode.
void ShotDestroy(Task* t) {
    const s32 top = CameraGetLevel(0);
    CameraSetAdjust(0, top, 5);
    if (top > 0) CameraSetAdjust(0, top - 1, 4);
    CameraReleaseLevel(0, top);
    if (ShotWork* w = Shot(t)) MemFreeG(w, __FILE__, __LINE__);
    t->userWord = 0;
}

void ShotExec(Task* t) {
    ShotWork* w = Shot(t);
    if (!w) return;
    if (w->state == 0) {
        w->state = 1;
    } else if (w->state == 2) {
        w->pos = {w->pos.x + w->posVel.x, w->pos.y + w->posVel.y, w->pos.z + w->posVel.z};
        w->target = {w->target.x + w->targetVel.x, w->target.y + w->targetVel.y, w->target.z + w->targetVel.z};
        if (--w->timer <= 0) {
            // The last step writes the exact end view, which removes the rounding error summed
            // over the glide.
            w->pos = w->desc.endPos;
            w->target = w->desc.endTarget;
            w->state = 3;
        }
        EasySet(w->pos, w->target);
        t->data1->pos = w->pos;
    }
}

// Only the address is kept, so the target must outlive the follow camera; the eye position is a
// copy.
const KZS_VECTOR* g_followTarget = nullptr;
KZS_VECTOR g_followPos;

void FollowRoutine(CameraScreen*, CameraSlot*) {
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.pos = g_followPos;
    if (g_followTarget) CameraWork.target = {g_followTarget->x, g_followTarget->y + 5.0f, g_followTarget->z};
}
} // namespace

Task* BogyCameraIntroCreate(Task* boss, const BogyIntroDesc* desc) {
    if (!boss || !desc) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, IntroExec, boss);
    if (!t) return nullptr;
    auto* w = static_cast<IntroWork*>(MEM_CALLOC(1, sizeof(IntroWork)));
    if (!w) {
        // The destroy function is not attached yet, so retiring here does not run IntroDestroy
        // without a work block.
        TaskRetire(t);
        return nullptr;
    }
    t->userWord = reinterpret_cast<u32>(w);
    t->dest = IntroDestroy;
    const CameraBossInitRequest r = {desc->speed, desc->yaw, desc->centre, desc->startDistance, desc->endDistance,
                                     desc->sweep};
    CameraPushBossInit(0, &r);
    const KZS_VECTOR target = desc->target ? *desc->target : KZS_VECTOR{0.0f, 0.0f, 0.0f};
    // Prepares the close-up that IntroExec pushes later: 150 units from the target at a fixed
    // height. An angle of 0 puts the eye on the positive z side.
    EasySet({target.x + 150.0f * kzSin(desc->angle), -10.0f, target.z + 150.0f * kzCos(desc->angle)}, target);
    w->repeat = desc->repeat;
    w->hold = desc->hold;
    w->closeUp = desc->closeUp;
    return t;
}

Task* BogyCameraShotCreate(Task* boss, const BogyShotDesc* desc) {
    if (!boss || !desc) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, ShotExec, boss);
    if (!t) return nullptr;
    auto* w = static_cast<ShotWork*>(MEM_CALLOC(1, sizeof(ShotWork)));
    if (!w) {
        TaskRetire(t);
        return nullptr;
    }
    t->userWord = reinterpret_cast<u32>(w);
    t->dest = ShotDestroy;
    w->desc = *desc;
    // The start view is written before the mode is pushed, so EASYSET does not begin with an older
    // view.
    EasySet(desc->startPos, desc->startTarget);
    CameraSetAdjust(0, CameraGetLevel(0), CAMERA_ADJ_NONE);
    CameraPushMode(0, CAMERA_EASYSET);
    w->pos = desc->startPos;
    w->target = desc->startTarget;
    t->data1->pos = w->pos;
    return t;
}

// Starts the glide rather than ending the task. The exec test rejects tasks that are not shots,
// and the frame test avoids dividing by zero. Moving 120 units in 60 frames gives 2 per frame.
void BogyCameraShotEnd(Task* shot, s32 frames) {
    ShotWork* w = shot && shot->exec == ShotExec ? Shot(shot) : nullptr;
    if (!w || frames <= 0) return;
    const f32 n = (f32)frames;
    const BogyShotDesc& d = w->desc;
    w->posVel = {(d.endPos.x - d.startPos.x) / n, (d.endPos.y - d.startPos.y) / n, (d.endPos.z - d.startPos.z) / n};
    w->targetVel = {(d.endTarget.x - d.startTarget.x) / n, (d.endTarget.y - d.startTarget.y) / n,
                    (d.endTarget.z - d.startTarget.z) / n};
    w->timer = frames;
    w->state = 2;
}

void BogyCameraFollow(const KZS_VECTOR* target, const KZS_VECTOR* position, s32 adjust) {
    g_followTarget = target;
    // A null position keeps the eye from the previous call.
    if (position) g_followPos = *position;
    // The adjust goes to the level below first; the USER level above it takes it over.
    CameraSetAdjust(0, CameraGetLevel(0), adjust);
    CameraPushUserTop(0, FollowRoutine);
}

void BogyCameraRelease(s32 adjust) {
    const s32 top = CameraGetLevel(0);
    CameraSetAdjust(0, top, adjust);
    CameraReleaseLevel(0, top);
}

// Turns the point's offset about the arena centre in equal steps; 8 points are 8192 apart, or 45
// degrees. An offset of 100 in x becomes -100 in z at the third point. A count of 0 writes
// nothing.
void BogyCirclePoints(const KZS_VECTOR& point, s32 count, KZS_VECTOR* out) {
    const KZS_VECTOR c = {BOGY_CENTRE_X, BOGY_FLOOR, BOGY_CENTRE_Z};
    const f32 dx = point.x - c.x, dz = point.z - c.z;
    for (s32 i = 0; i < count; i++) {
        const s32 a = (s32)(65536 / count) * i;
        const f32 sn = kzSin(a), cs = kzCos(a);
        out[i] = {c.x + dx * cs + dz * sn, 140.0f, c.z - dx * sn + dz * cs};
    }
}

void BogyCameraRetire(BogyWork* w) {
    if (w && w->camera) {
        TaskRetire(w->camera);
        // Clearing the pointer makes a second call do nothing, so states can call this without
        // knowing whether a camera is active.
        w->camera = nullptr;
    }
}
