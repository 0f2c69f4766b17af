// The first final boss's camera director (see last1.h): a child of the boss that decides from
// the boss's phase and from the phase machine's calls which body point the camera frames (head,
// tail, arena centre, weak point or head reference point), optionally raised, pinned to a height
// or pushed to the far side from the player, and starts the scripted camera motions (appearance,
// bubble attack, defeat). The output point feeds the BOSSPOINT camera of screen 0, which places
// the eye behind player 1 on the line from that point through the player.
#include <cmath>

#include "src/BossLast1/last1.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmotion.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/task.h"

namespace {
enum : u8 { FIXED = 0x1, FOLLOW = 0x4, FAR = 0x8 };
enum : s32 { RELATIVE2 = 9, RELATIVE3 = 10, RELATIVE5 = 12 };

struct Preset {
    const KZS_VECTOR* base;
    KZS_VECTOR offset;
};
const Preset kPresets[6] = {
    {&LastBoss1Centre, {0.0f, 0.0f, 0.0f}},      {&LastBoss1Points[0], {0.0f, 40.0f, 0.0f}},
    {&LastBoss1Points[1], {0.0f, 40.0f, 0.0f}},  {&LastBoss1Centre, {0.0f, 0.0f, 0.0f}},
    {&LastBoss1Points[2], {0.0f, 0.0f, 0.0f}},   {&LastBoss1Points[5], {0.0f, 40.0f, 0.0f}},
};

void Row(LastBoss1CameraRec* r, s32 row) {
    r->base = kPresets[row].base;
    r->offset = kPresets[row].offset;
}
void Adjust(s32 adjust) {
    CameraSetAdjust(0, CameraGetLevel(0), adjust);
}
// The common step of the routines that set a mode.
void Mode(LastBoss1CameraRec* r, s32 row, u8 mode, s32 adjust, u8 flags, f32 height) {
    Row(r, row);
    Adjust(adjust);
    r->flags |= flags;
    if (flags & FIXED) r->height = height;
    r->mode = mode;
}
void PointNow(LastBoss1CameraRec* r) {
    if (r->point && r->base)
        *r->point = {r->base->x + r->offset.x, r->base->y + r->offset.y, r->base->z + r->offset.z};
}

const char* const kMotionNames[3] = {"camera_bosslast1_intro", "camera_bosslast1_bubble", "camera_bosslast1_defeat"};
const f32 kMotionRates[3] = {0.55f, 0.42f, 0.35f};

void StartMotion(LastBoss1CameraRec* r, s32 which) {
    Row(r, 3);
    PointNow(r);
    r->flags &= (u8)~(FOLLOW | FIXED);
    const auto* motion = static_cast<const KZS_MOTION*>(StageExportNamed(kMotionNames[which]));
    if (!motion) return; // no camera motion: the framing stays
    CameraMotionRequest q = {kMotionRates[which], (LastBoss1HeadAngle() & 0xFFFF) + 0x4000, motion, r->point, 0x49, nullptr};
    CameraStartMotion(0, &q);
}
void ReleaseMotion() {
    if (CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_MOTION) CameraReleaseLevel(0, CameraGetLevel(0));
}
const TaskData1* Player() {
    return PlayerData1Tbl[0];
}
u8 BossCode() {
    const LastBoss1State* s = LastBoss1StateOf(LastBoss1Task);
    return s ? s->code : 0;
}

void Request(LastBoss1CameraRec* r) {
    const u8 a = *r->request, p = r->prevRequest;
    if (a == p || a == L1_BUMP || p == L1_BUMP) return;
    if (p == L1_APPEAR) {
        ReleaseMotion();
        Row(r, 1);
        Adjust(RELATIVE3);
        r->flags |= FOLLOW | FIXED;
        r->mode = 2;
        return;
    }
    if (p == L1_BUBBLE) CameraBossPointParams(0, 15.0f, 40.0f, 0.4f);
    switch (a) {
    case 0: r->mode = 0; break;
    case L1_APPEAR:
        r->mode = 1;
        StartMotion(r, 0);
        break;
    case L1_WALK: {
        const TaskData1* pl = Player();
        if (pl && LastBoss1AngleGap(&LastBoss1Points[0], &pl->pos) <= 0x4000)
            Mode(r, 1, 2, RELATIVE2, FIXED | FOLLOW, 20.0f);
        else
            Mode(r, 2, 3, RELATIVE2, FIXED | FOLLOW, 20.0f);
        break;
    }
    case L1_ENERGY: Mode(r, 1, 4, RELATIVE2, FIXED | FOLLOW, 20.0f); break;
    case L1_INHALE: Mode(r, 5, 8, RELATIVE2, FIXED | FOLLOW, 20.0f); break;
    case L1_HURT:
        r->mode = 10;
        r->countdown = 30;
        break;
    default: break;
    }
}
} // namespace

LastBoss1CameraRec* LastBoss1CameraRecOf(const Task* director) {
    return director ? reinterpret_cast<LastBoss1CameraRec*>(director->work64) : nullptr;
}

Task* LastBoss1CameraCreate(Task* boss, KZS_VECTOR* point, u8* request) {
    if (!boss || !point || !request) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, LastBoss1CameraExec, boss);
    if (!t) return nullptr;
    auto* r = static_cast<LastBoss1CameraRec*>(MemCallocG(1, sizeof(LastBoss1CameraRec), "bl1_camera", 815));
    if (!r) {
        TaskRetire(t);
        return nullptr;
    }
    static_assert(sizeof(LastBoss1CameraRec) <= sizeof(TaskWork64));
    t->work64 = reinterpret_cast<TaskWork64*>(r); // freed with the task
    t->dest = NullRoutine;
    r->request = request;
    r->presets = kPresets;
    r->point = point;
    Row(r, 0);
    PointNow(r);
    if (CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_BOSSINIT) CameraReleaseLevel(0, CameraGetLevel(0));
    CameraBossPointRequest q = {};
    q.point = point;
    q.distance = 40.0f;
    q.height = 15.0f;
    q.adjust = RELATIVE3;
    q.colli = 1;
    q.look = 0;
    q.aim = 0.4f;
    q.targetHeight = 30.0f;
    CameraPushBossPoint(0, &q);
    return t;
}

void LastBoss1CameraWalkA(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) Mode(r, 1, 2, RELATIVE2, FIXED | FOLLOW, 20.0f);
}
void LastBoss1CameraWalkB(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) Mode(r, 2, 3, RELATIVE2, FIXED | FOLLOW, 20.0f);
}
void LastBoss1CameraBubbleMotion(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) {
        StartMotion(r, 1);
        r->mode = 5;
    }
}
void LastBoss1CameraBubble(Task* director, s32 code) {
    LastBoss1CameraRec* r = LastBoss1CameraRecOf(director);
    if (!r) return;
    ReleaseMotion();
    PointNow(r);
    if (code == 7) {
        Row(r, 4);
        PointNow(r);
        r->height = 150.0f;
    } else {
        r->height = 20.0f;
    }
    CameraBossPointParams(0, 20.0f, 40.0f, 0.5f);
    Adjust(RELATIVE2);
    r->flags |= FIXED | FOLLOW | FAR;
    r->mode = 6;
}
void LastBoss1CameraDefeat(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) {
        StartMotion(r, 2);
        r->mode = 11;
    }
}

void LastBoss1CameraExec(Task* task) {
    LastBoss1CameraRec* r = LastBoss1CameraRecOf(task);
    if (!r) return;
    Request(r);
    const TaskData1* p = Player();
    switch (r->mode) {
    case 6:
        if (BossCode() != 7 && p && p->pos.y > 130.0f) Mode(r, 4, 7, RELATIVE2, FIXED, 130.0f);
        break;
    case 7:
        if (BossCode() == 7)
            r->flags |= FAR;
        else if (p && p->pos.y < 110.0f)
            Mode(r, 4, 6, RELATIVE2, FIXED, 20.0f);
        break;
    case 8:
        if (p && (p->action == 71 || p->pos.y > 60.0f)) Mode(r, 4, 9, RELATIVE2, FIXED | FOLLOW, 160.0f);
        break;
    case 9:
        r->flags |= FAR;
        if (p && p->action != 71 && p->pos.y < 50.0f) Mode(r, 5, 8, RELATIVE2, FIXED | FOLLOW, 20.0f);
        break;
    case 10:
        if (r->countdown > 0 && --r->countdown == 0) {
            Row(r, 1);
            Adjust(RELATIVE5);
            r->flags &= (u8)~FIXED;
            r->flags |= FOLLOW;
        }
        break;
    default: break;
    }
    if ((r->flags & FOLLOW) && r->base && r->point) {
        const KZS_VECTOR b = {r->base->x + r->offset.x, r->base->y + r->offset.y, r->base->z + r->offset.z};
        if (r->flags & FAR) {
            r->flags &= (u8)~FAR;
            if (p) {
                const f32 vx = b.x - p->pos.x, vz = b.z - p->pos.z;
                const f32 len = std::sqrt(vx * vx + vz * vz);
                if (len >= 30.0f) *r->point = {b.x + 30.0f * vx / len, b.y, b.z + 30.0f * vz / len};
            }
        } else {
            *r->point = b;
        }
    }
    if ((r->flags & FIXED) && r->point) r->point->y = r->height;
    r->prevRequest = *r->request;
}
