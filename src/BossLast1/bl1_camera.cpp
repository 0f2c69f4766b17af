// The first final boss's camera director (see last1.h): a child of the boss that decides from
// the boss's phase and from the phase machine's calls which body point the camera frames (head,
// tail, arena centre, weak point or head reference point), optionally raised, pinned to a height
// or pushed to the far side from the player, and starts the scripted camera motions (appearance,
// bubble attack, defeat). The output point feeds the boss-point camera task, which places the
// eye behind player 1 on the line from that point through the player and hands it to screen 0
// through a USER level.
#include <cmath>

#include "src/BossLast1/last1.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_colli.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/Kzutil/kzmotion.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/stage_frame.h"
#include "src/task.h"

namespace {
// Two tasks work together through one shared point. LastBoss1CameraExec turns changes of the
// boss's request byte and the player's position into a mode, a preset row and flags, and writes
// the point from them. BL2BossPointCameraExec reads that point, eases its distances and leaves eye
// and look-at for BossPointCamPublish, which fills CameraWork. The point must be in
// BossPointCamRecord before the camera task is created, because setup copies the record.
enum : u8 { FIXED = 0x1, FOLLOW = 0x4, FAR = 0x8 };
enum : s32 { RELATIVE2 = 9, RELATIVE3 = 10, RELATIVE5 = 12 };

// The base is kept as a pointer, so a moving body point is read afresh each time; the offset is
// added only when the output point is written.
struct Preset {
    const KZS_VECTOR* base;
    KZS_VECTOR offset;
};
const Preset kPresets[6] = {
    {&LastBoss1Centre, {0.0f, 0.0f, 0.0f}},      {&LastBoss1Points[0], {0.0f, 40.0f, 0.0f}},
    {&LastBoss1Points[1], {0.0f, 40.0f, 0.0f}},  {&LastBoss1Centre, {0.0f, 0.0f, 0.0f}},
    {&LastBoss1Points[2], {0.0f, 0.0f, 0.0f}},   {&LastBoss1Points[5], {0.0f, 40.0f, 0.0f}},
};

// Changes only the source of the framing. The output point moves later, through PointNow or
// through the FOLLOW step of LastBoss1CameraExec.
void Row(LastBoss1CameraRec* r, s32 row) {
    r->base = kPresets[row].base;
    r->offset = kPresets[row].offset;
}
// Acts on whichever level is current, so a running motion has to be released first or the motion's
// level would receive the setting.
void Adjust(s32 adjust) {
    CameraSetAdjust(0, CameraGetLevel(0), adjust);
}
// The common step of the routines that set a mode.
void Mode(LastBoss1CameraRec* r, s32 row, u8 mode, s32 adjust, u8 flags, f32 height) {
    // Flags are only added here, never cleared: a call with FIXED alone keeps a FOLLOW set
    // earlier. The height changes only together with FIXED.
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
    // With both flags off, LastBoss1CameraExec no longer writes the point, so it rests on the
    // centre while the motion plays relative to it.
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

// Acts on a change of the request, not on its value. Steps into and out of L1_BUMP are skipped,
// yet the caller still records them, so walk, bump, walk keeps the framing untouched.
void Request(LastBoss1CameraRec* r) {
    const u8 a = *r->request, p = r->prevRequest;
    if (a == p || a == L1_BUMP || p == L1_BUMP) return;
    // Leaving the appearance has one fixed outcome whatever the new request is; the early return
    // keeps the switch below from replacing it.
    if (p == L1_APPEAR) {
        ReleaseMotion();
        Row(r, 1);
        Adjust(RELATIVE3);
        r->flags |= FOLLOW | FIXED;
        r->mode = 2;
        return;
    }
    // Takes back the goals that LastBoss1CameraBubble set; these values equal the starting ones in
    // BossPointCamRecord.
    if (p == L1_BUBBLE) BossPointCamGoals(15.0f, 40.0f, 0.4f);
    switch (a) {
    case 0: r->mode = 0; break;
    case L1_APPEAR:
        r->mode = 1;
        StartMotion(r, 0);
        break;
    case L1_WALK: {
        const TaskData1* pl = Player();
        // A gap of up to a quarter turn (0x4000) frames the first body point, a wider one the
        // second. The choice is made once, when the walk request arrives.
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

BossPointCamRec BossPointCamRecord = {nullptr, 40.0f, 15.0f, RELATIVE3, {1, 0}, {0, 0}, 0.4f, {30.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
Task* BossPointCamTask = nullptr;
CameraSlot* BossPointCamSlot = nullptr;
BossPointCamWork* BossPointCamWorkPtr = nullptr;

// Returns the work block only while the remembered slot still runs this publish routine. Callers
// must go through it before writing, since another level in that slot would use the same bytes for
// its own data.
BossPointCamWork* BossPointCamLive() {
    const CameraSlot* slot = BossPointCamSlot;
    if (!slot || slot->id != CAMERA_USER || slot->routine != BossPointCamPublish) return nullptr;
    return reinterpret_cast<const void*>(slot->work) == BossPointCamWorkPtr ? BossPointCamWorkPtr : nullptr;
}

s32 BossPointCamSetup(Task* task) {
    if (!task || !task->data1) return 0;
    if (CameraGetModeAt(0, CameraGetLevel(0)) == CAMERA_INIT) CameraReleaseLevel(0, CameraGetLevel(0));
    CameraSlot* slot = CameraPushUser(0, CameraGetLevel(0) + 1, BossPointCamPublish);
    if (!slot) return 0;
    CameraSetAdjust(0, CameraGetLevel(0), BossPointCamRecord.adjust);
    auto* w = reinterpret_cast<BossPointCamWork*>(slot->work);
    static_assert(sizeof(BossPointCamWork) <= CAMERA_SLOT_WORK_BYTES);
    *w = {};
    w->player = 0;
    w->rec = BossPointCamRecord;
    // Current values and goals start equal, so nothing eases until BossPointCamGoals changes a
    // goal.
    w->d = w->dGoal = w->rec.distance;
    w->h = w->hGoal = w->rec.height;
    w->b = w->bGoal = w->rec.look;
    w->eye = &task->data1->pos;
    BossPointCamSlot = slot;
    BossPointCamWorkPtr = w;
    return 1;
}

Task* BossPointCamCreate() {
    if (BossPointCamTask) return BossPointCamTask;
    Task* t = TaskNewLinked(2, BL2BossPointCameraExec, "BL2BossPointCameraExec");
    if (!t) return nullptr;
    t->data1 = TaskData1New();
    t->work64 = TaskWork64New();
    // Setup comes last in the chain because it pushes a camera level; a failed allocation before
    // it leaves no level behind.
    if (!t->data1 || !t->work64 || !BossPointCamSetup(t)) {
        TaskRelease(t);
        return nullptr;
    }
    t->dest = BossPointCamFree;
    ColliAttachOne(t, {.form = COLLI_FORM_SPHERE, .state = 3 << 2, .a = 10.0f}, 5); // defence 3
    BossPointCamTask = t;
    return t;
}

void BossPointCamFree(Task* task) {
    if (BossPointCamTask == task) BossPointCamTask = nullptr;
    // The USER level outlives the task: it no longer reads the task's position.
    if (BossPointCamWork* w = BossPointCamLive())
        if (task && task->data1 && w->eye == &task->data1->pos) w->eye = nullptr;
}

// Sets goals only; the camera task closes the gap over the following ticks. Without a live level
// the call does nothing.
void BossPointCamGoals(f32 height, f32 distance, f32 look) {
    if (BossPointCamWork* w = BossPointCamLive()) {
        w->hGoal = height;
        w->dGoal = distance;
        w->bGoal = look;
    }
}

void BL2BossPointCameraExec(Task* task) {
    if (TimeStopMask) return;
    BossPointCamWork* w = BossPointCamLive();
    TaskData1* td = task->data1;
    const TaskData1* pl = w && w->player >= 0 && w->player < PLAYER_MAX ? PlayerData1Tbl[w->player] : nullptr;
    if (!td || !pl || !w->rec.point) return;
    // Each tick covers a tenth of the remaining gap: a height of 15 with a goal of 20 becomes
    // 15.5, then 15.95.
    w->h += (w->hGoal - w->h) * 0.1f;
    w->d += (w->dGoal - w->d) * 0.1f;
    w->b += (w->bGoal - w->b) * 0.1f;
    const KZS_VECTOR P = pl->pos, R = *w->rec.point;
    const KZS_VECTOR away = {P.x - R.x, P.y - R.y, P.z - R.z};
    const f32 apart = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
    // Scales the point-to-player vector to the wanted distance beyond the player: 80 apart with
    // distance 40 gives k = 0.5. Zero separation gives k = 0 instead of a division by zero.
    const f32 k = apart > 0.0f ? w->d / apart : 0.0f;
    KZS_VECTOR eye = {P.x + away.x * k, P.y + away.y * k + w->h, P.z + away.z * k};
    KZS_VECTOR look;
    if (apart >= 20.0f) {
        // A larger look value aims nearer the boss point: 0.4 gives t = 0.6, a spot 60% of the way
        // from the point to the player.
        const f32 t = 1.0f - w->b;
        look = {R.x + away.x * t, R.y + away.y * t, R.z + away.z * t};
        w->lookOffset = {-away.x, -away.y, -away.z};
    } else {
        // Closer than 20 the direction to the point would swing wildly, so the last offset stored
        // at 20 or more is reused from the player's position.
        look = {P.x + w->lookOffset.x, P.y + w->lookOffset.y, P.z + w->lookOffset.z};
    }
    // The ground a step ahead of the player keeps the eye above his head height over it.
    KZS_MATRIX turn = kzUnitMatrix;
    kzRotateY(&turn, (KZS_ANGLE)(0x4000 - pl->ang[1]));
    const KZS_VECTOR ahead0 = {0.0f, 0.0f, -1.0f};
    KZS_VECTOR ahead;
    kzCalcVector(&ahead0, &ahead, &turn);
    CameraColliRequest ray = {};
    ray.from = {P.x + ahead.x, P.y + 10.0f, P.z + ahead.z};
    ray.to = {P.x + ahead.x, P.y - 10.0f, P.z + ahead.z};
    ray.lastHit = -1;
    if (CameraRayHit(&ray)) {
        // The ground can only raise the eye, never lower it; with no hit in the 20-unit span the
        // eye stays as computed.
        const f32 floor = ray.result.y + CameraHeadHeight(w->player);
        if (eye.y < floor) eye.y = floor;
    }
    // Early in the level's life the look-at is taken at once; later it covers a fifth of the way
    // from the current view target, so 0 towards 50 gives 10.
    if (BossPointCamSlot->counter > 10) {
        const KZS_VECTOR c = CameraScreens[0].view.target;
        w->lookAt = {c.x + (look.x - c.x) * 0.2f, c.y + (look.y - c.y) * 0.2f, c.z + (look.z - c.z) * 0.2f};
    } else {
        w->lookAt = look;
    }
    // The work's eye pointer refers to this position, so this store is what hands the new eye to
    // BossPointCamPublish.
    td->pos = eye;
    ColliEnlist(task);
}

void BossPointCamPublish(CameraScreen*, CameraSlot* slot) {
    const auto* w = reinterpret_cast<const BossPointCamWork*>(slot->work);
    CameraWork.resolve = 0;
    if (!w->eye) { // the task is gone: the camera keeps its view
        CameraWork.colli = 0;
        CameraWork.look = 0;
        return;
    }
    CameraWork.pos = *w->eye;
    CameraWork.target = w->lookAt;
    CameraWork.ang[2] = 0;
    CameraWork.colli = w->rec.control[0];
    CameraWork.look = w->rec.control[1];
}

LastBoss1CameraRec* LastBoss1CameraRecOf(const Task* director) {
    return director ? reinterpret_cast<LastBoss1CameraRec*>(director->work64) : nullptr;
}

Task* LastBoss1CameraCreate(Task* boss, KZS_VECTOR* point, u8* request) {
    if (!boss || !point || !request) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, LastBoss1CameraExec, boss);
    if (!t) return nullptr;
    // The zeroed block means mode 0, no flags and a previous request of 0, so a first nonzero
    // request counts as a change.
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
    BossPointCamRecord.point = point;
    BossPointCamCreate();
    return t;
}

void LastBoss1CameraWalkA(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) Mode(r, 1, 2, RELATIVE2, FIXED | FOLLOW, 20.0f);
}
void LastBoss1CameraWalkB(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) Mode(r, 2, 3, RELATIVE2, FIXED | FOLLOW, 20.0f);
}
// Mode 5 has no case in LastBoss1CameraExec, so no position test there interrupts the motion.
void LastBoss1CameraBubbleMotion(Task* director) {
    if (LastBoss1CameraRec* r = LastBoss1CameraRecOf(director)) {
        StartMotion(r, 1);
        r->mode = 5;
    }
}
// Releases the motion before Adjust so that the setting reaches the level beneath. Code 7 switches
// to row 4 at height 150; other codes keep the current row at height 20.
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
    BossPointCamGoals(20.0f, 40.0f, 0.5f);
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

// Requests are handled before the mode switch, so a new mode already takes its step in the same
// call.
void LastBoss1CameraExec(Task* task) {
    LastBoss1CameraRec* r = LastBoss1CameraRecOf(task);
    if (!r) return;
    Request(r);
    const TaskData1* p = Player();
    switch (r->mode) {
    case 6:
        // Mode 7 starts above 130 but ends only below 110, so a player hovering around one height
        // does not flip the framing back and forth.
        if (BossCode() != 7 && p && p->pos.y > 130.0f) Mode(r, 4, 7, RELATIVE2, FIXED, 130.0f);
        break;
    case 7:
        if (BossCode() == 7)
            r->flags |= FAR;
        else if (p && p->pos.y < 110.0f)
            Mode(r, 4, 6, RELATIVE2, FIXED, 20.0f);
        break;
    case 8:
        // Entry at 60 and return below 50 leave a similar gap, and action 71 holds mode 9 at any
        // height.
        if (p && (p->action == 71 || p->pos.y > 60.0f)) Mode(r, 4, 9, RELATIVE2, FIXED | FOLLOW, 160.0f);
        break;
    case 9:
        r->flags |= FAR;
        if (p && p->action != 71 && p->pos.y < 50.0f) Mode(r, 5, 8, RELATIVE2, FIXED | FOLLOW, 20.0f);
        break;
    case 10:
        // The request handler sets 30 and this step already counts in that call, so the hurt
        // framing changes on the thirtieth call.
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
            // FAR lasts for one pass, which is why modes 7 and 9 set it again each tick.
            r->flags &= (u8)~FAR;
            if (p) {
                const f32 vx = b.x - p->pos.x, vz = b.z - p->pos.z;
                const f32 len = std::sqrt(vx * vx + vz * vz);
                // Pushes the point 30 units further from the player: base x 0 and player x -100
                // give 30. Nearer than 30 horizontally the point keeps its last value, avoiding a
                // division by a tiny length.
                if (len >= 30.0f) *r->point = {b.x + 30.0f * vx / len, b.y, b.z + 30.0f * vz / len};
            }
        } else {
            *r->point = b;
        }
    }
    // Must follow the FOLLOW step, which would otherwise overwrite the pinned height with the
    // base's own.
    if ((r->flags & FIXED) && r->point) r->point->y = r->height;
    r->prevRequest = *r->request;
}
