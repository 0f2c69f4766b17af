// The garden camera and its manager.
#include "src/Pemu/al_camera.h"

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/task.h"

// Moves a follow camera one step per call and passes its view to the camera system.
// AlNormalCameraExec takes the offset of the last desired position from player 1, turns it,
// chooses a look-at point and a new desired position, then eases the real position toward it. The
// manager only pushes UserStep, which copies the result into CameraWork, or AlFixedCamera when
// there is no camera task. Both create functions leave an existing task alone, and the destructors
// clear the globals so a new one can be made.
AlFixedCameraRecord AlFixedCamera = {};
Task* AlNormalCamera = nullptr;
Task* AlCameraManager = nullptr;
s32 GardenCameraDistance = 0;
s32 GardenCameraAngle = 0;

namespace {
const char kFile[] = "al_camera.cpp";
constexpr f32 kOffset = 25.0f;
constexpr f32 kMaxStep = 3.0f;

const ColliShape kCameraShapes[2] = {
    {0, COLLI_FORM_SPHERE, 0x0E, 0x0C, 0, {0.0f, 0.0f, 0.0f}, 3.0f, 1.5f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_SPHERE, 0x70, 0x0C, 0x6C0000, {0.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
};

// The camera level that UserStep was pushed on, or -1 when none is held, so ManagerDestruct
// releases only what was really taken.
s32 g_managerLevel = -1;

void CameraDestruct(Task* task) {
    if (task == AlNormalCamera) AlNormalCamera = nullptr;
    // The camera's own work block lives in the 56-byte record slot.
    if (AlNormalCameraWork* w = AlNormalCameraWorkOf(task)) MemFreeG(w, kFile, 110);
    task->work56 = nullptr;
}

void ManagerExec(Task* task) {
    if (task->data1) task->data1->timer++;
}

void ManagerDestruct(Task* task) {
    if (task == AlCameraManager) AlCameraManager = nullptr;
    if (g_managerLevel >= 0) CameraReleaseLevel(0, g_managerLevel);
    g_managerLevel = -1;
}

void UserStep(CameraScreen*, CameraSlot*) {
    if (AlNormalCamera) {
        const AlNormalCameraWork* w = AlNormalCameraWorkOf(AlNormalCamera);
        // A camera without its work block leaves CameraWork's position and target as they were.
        if (w) {
            CameraWork.pos = w->pos;
            CameraWork.target = w->lookAt;
        }
    } else {
        CameraWork.pos = AlFixedCamera.pos;
        CameraWork.target = AlFixedCamera.target;
    }
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.ang[2] = 0;
}

// Moves by a share of the remaining distance, so it slows as it nears: 10 away at rate 0.04 moves
// 0.4, then 0.384.
void Approach(KZS_VECTOR* v, const KZS_VECTOR& to, f32 rate) {
    v->x += (to.x - v->x) * rate;
    v->y += (to.y - v->y) * rate;
    v->z += (to.z - v->z) * rate;
}
} // namespace

AlNormalCameraWork* AlNormalCameraWorkOf(Task* task) {
    return task ? reinterpret_cast<AlNormalCameraWork*>(task->work56) : nullptr;
}

void AlNormalCameraCreate() {
    if (AlNormalCamera) return;
    Task* t = StageTaskCreate(2, AlNormalCameraExec, "AL_NormalCameraExecutor");
    if (!t) return;
    void* block = MemAllocG(sizeof(AlNormalCameraWork), kFile, 110);
    if (!block) {
        TaskRelease(t);
        return;
    }
    // Zeroed memory matters: placed 0 makes the first exec position the camera, and rate 0 makes
    // the follow start gently.
    std::memset(block, 0, sizeof(AlNormalCameraWork));
    //! The 56-byte record slot holds the camera's larger work block; the destructor frees it.
    t->work56 = static_cast<TaskWork56*>(block);
    t->dest = CameraDestruct;
    AlNormalCamera = t;
    ColliAttach(t, kCameraShapes, 2, 5);
    if (MoveWork* m = MoveWorkCreate(t)) {
        m->gravity = 0.0f;
        m->probeHeight = 1.0f;
        m->sideRadius = 5.0f;
        m->footOffset = -3.0f;
    }
    AlNormalCameraWork* w = AlNormalCameraWorkOf(t);
    // Read once, at creation; with no player 1 work the smaller heights are used.
    const bool big = PlayerWorkTbl[0] && PlayerWorkTbl[0]->charId == 3;
    w->lookRaise = big ? 10.0f : 4.5f;
    w->heldLookRaise = big ? 24.0f : 22.0f;
    w->height = big ? 11.5f : 5.0f;
}

void AlNormalCameraExec(Task* task) {
    AlNormalCameraWork* w = AlNormalCameraWorkOf(task);
    TaskData1* d = task->data1;
    TaskData1* p = PlayerData1Tbl[0];
    if (!w || !d || !p) return;
    MoveWork* m = MoveWorkOf(task);
    // Flags as they stood on entry; they are read again after the land step, which works on the
    // same record.
    const u16 mflags = m ? m->flags : 0;
    const KZS_VECTOR& pp = p->pos;
    if (!w->placed) {
        // Yaw 0 gives h = 0x4000, a quarter turn, so the camera starts 10 units toward negative x
        // from the player.
        const s32 h = 0x4000 - p->ang[1];
        w->pos = {pp.x - 10.0f * kzSin(h), pp.y + w->height, pp.z - 10.0f * kzCos(h)};
        w->desired = w->pos;
        w->lookAt = {pp.x, pp.y + w->lookRaise, pp.z};
        w->placed = 1;
    }
    // The offset from player 1 to the camera, 25 long, turned by the shoulder buttons.
    f32 ox = w->desired.x - pp.x, oz = w->desired.z - pp.z;
    // Measured from the last desired position to where the player is now, on the ground plane
    // only. Walking straight away stretches 25 to 30 and is pulled back to 25 on the same bearing,
    // while walking sideways swings the bearing.
    const f32 len = std::sqrt(ox * ox + oz * oz);
    if (len > 0.0001f) {
        ox = ox / len * kOffset;
        oz = oz / len * kOffset;
    } else {
        ox = 0.0f;
        oz = -kOffset;
    }
    // Player 1's own held buttons: idle while its controller does not drive it (a window, an
    // event), where the port's word would still hold what the controller has pressed.
    const u32 held = PlayerPad[0].on;
    s32 turn = 0;
    // Left wins when both are held. 512 of 65536 units is about 2.8 degrees, so a full turn takes
    // 128 frames.
    if (held & AL_CAMERA_TURN_LEFT) turn = -512;
    else if (held & AL_CAMERA_TURN_RIGHT) turn = 512;
    if (turn) {
        const f32 c = kzCos(turn), s = kzSin(turn);
        const f32 nx = ox * c + oz * s, nz = -ox * s + oz * c;
        ox = nx;
        oz = nz;
    }
    // The look-at point.
    const bool carrying = p->action == 23 || p->action == 34;
    // Carrying overrides the focus for the look-at point only; the desired position below still
    // frames the focus.
    Task* focus = w->focusOn && w->focus && w->focus->data1 ? w->focus : nullptr;
    if (carrying) {
        Task* held = PlayerWorkTbl[0] ? PlayerWorkTbl[0]->held : nullptr;
        KZS_VECTOR at = held && held->data1 ? held->data1->pos : pp;
        at.y += w->heldLookRaise;
        Approach(&w->lookAt, at, 0.04f);
    } else if (focus) {
        KZS_VECTOR at = focus->data1->pos;
        at.y += 10.0f;
        if (w->snap) w->lookAt = at;
        else Approach(&w->lookAt, at, 0.04f);
    } else {
        // Height eases at half the sideways rate, which softens hops: a rise of 5 lifts the
        // look-at point by 1 at first.
        w->lookAt.x += (pp.x - w->lookAt.x) * 0.4f;
        w->lookAt.z += (pp.z - w->lookAt.z) * 0.4f;
        w->lookAt.y += (pp.y + w->lookRaise - w->lookAt.y) * 0.2f;
    }
    // The desired position.
    if (!focus) {
        w->desired = {pp.x + ox, pp.y + w->height, pp.z + oz};
    } else {
        const KZS_VECTOR& fp = focus->data1->pos;
        const s32 a = focus->data1->ang[1] + 0x5800;
        const f32 dist = w->snap ? 45.0f : 37.0f;
        w->desired = {fp.x + dist * kzCos(a), fp.y + (w->snap ? 16.0f : 12.0f), fp.z - dist * kzSin(a)};
        // Repeats on each call while snap and the focus hold, since nothing here clears snap.
        if (w->snap) w->pos = w->desired;
    }
    if (m && m->probe.yBelow.hit && w->desired.y < m->probe.yBelow.height + 2.5f)
        w->desired.y = m->probe.yBelow.height + 2.5f;
    // The follow rate.
    if (mflags & MOVE_AT_WALL) {
        w->rate = 0.02f;
    } else if (focus) {
        w->rate = 0.05f;
    } else {
        // Climbs from whatever the wall or focus case left: from 0.02 it takes about 11 frames to
        // reach 0.13.
        w->rate += 0.01f;
        if (w->rate > 0.13f) w->rate = 0.13f;
    }
    // The step, at most 3 long.
    KZS_VECTOR step = {(w->desired.x - w->pos.x) * w->rate, 0.0f, (w->desired.z - w->pos.z) * w->rate};
    const f32 dy = w->desired.y - w->pos.y;
    // Height ignores the follow rate: on the ground a gap of 20 gives 0.2, but a gap of 40 gives 4
    // before the cap.
    step.y = dy * ((mflags & MOVE_ON_GROUND) && std::fabs(dy) < 30.0f ? 0.01f : 0.1f);
    f32 slen = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
    if (slen > kMaxStep) {
        // Scaling all three parts keeps the direction: (4, 0, 3) is 5 long and becomes (2.4, 0,
        // 1.8).
        const f32 k = kMaxStep / slen;
        step.x *= k;
        step.y *= k;
        step.z *= k;
        slen = kMaxStep;
    }
    w->pos.x += step.x;
    w->pos.y += step.y;
    w->pos.z += step.z;
    w->lastStep = slen;
    d->pos = w->pos;
    if (!w->settled) {
        // The land step works on the task's common record, so the position goes in through d->pos
        // and comes back out afterwards.
        MoveWorkLandStep(task);
        w->pos = d->pos;
        const u16 after = m ? m->flags : 0;
        // Rest begins below 0.005 but ends only above 0.01 or at a wall; the gap stops the camera
        // flickering between the two states.
        if (!(after & MOVE_AT_WALL) && slen < 0.005f) w->settled = 1;
    } else if (slen > 0.01f || (mflags & MOVE_AT_WALL)) {
        w->settled = 0;
    }
    ColliEnlist(task);
}

void AlCameraManagerCreate() {
    if (AlCameraManager) return;
    Task* t = StageTaskCreate(2, ManagerExec, "ALCAM_CameraManagerExecutor");
    if (!t) return;
    t->dest = ManagerDestruct;
    AlCameraManager = t;
    const s32 level = CameraGetLevel(0) + 1;
    // If no level is free or the push fails, the manager task stays but holds no level.
    if (level < CAMERA_LEVELS && CameraPushUser(0, level, UserStep)) g_managerLevel = level;
}
