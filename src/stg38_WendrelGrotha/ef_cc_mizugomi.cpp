// Stage 38's water streams and under-water specks (see ef_cc_mizugomi.h).
#include "src/stg38_WendrelGrotha/ef_cc_mizugomi.h"

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/gamelog.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stg07_coalmine/suimen.h"
#include "src/stg18_Teskara/ef_ts_mizugomi.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/stg38_WendrelGrotha/stg38.h"
#include "src/stg38_WendrelGrotha/stg38_currents.h"
#include "src/task.h"
#include "src/vibration.h"

namespace {
// Runs two kinds of water current, a sideways stream and an upright column, each an object that
// pushes player 1 and sounds near the camera, and also sets up the drifting specks. A create
// routine checks the sizes from the SET scale, writes usable values back and spawns a particle
// child, which moves and draws the points. The parent's work64 holds the child, while the child's
// work64 holds its StreamParticles record.
constexpr const char* kFile = "ef_cc_mizugomi";

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}

// A SET size that must be above 0; 0 (logged once per object) when it is not.
f32 CheckedSize(const char* who, const char* what, f32 v) {
    const f32 f = SetParamFloat(v);
    // A NaN fails this test too and takes the warning path. CurrentStart reads the returned 0 as
    // unusable.
    if (f > 0.0f) return f;
    GameLogWarn("%s: %s %g is not above 0; the object does nothing", who, what, (double)v);
    return 0.0f;
}

s32 CappedCount(const char* who, f32 n) {
    // The negated test makes NaN, like zero and negative values, give 1, so the allocation has at
    // least one element. The upper limit is tested before the cast, so that a huge n is not
    // converted to s32.
    if (!(n >= 1.0f)) return 1;
    if (n > (f32)STREAM_PARTICLES_MAX) {
        GameLogWarn("%s: %g particles asked for; %d made", who, (double)n, (s32)STREAM_PARTICLES_MAX);
        return STREAM_PARTICLES_MAX;
    }
    return (s32)n;
}

// Culled only: the exec of an object whose sizes are unusable.
void InertExec(Task* task) {
    ComObjCull(task);
}

void ParticlesFree(Task* child) {
    StreamParticles* w = StreamParticlesOf(child);
    if (!w) return;
    // The slot is cleared only while it still points to this child; one already emptied or reused
    // is left alone.
    if (w->owner && *w->owner == child) *w->owner = nullptr;
    if (w->points) MemFreeG(w->points, kFile, 512);
    if (w->travelled) MemFreeG(w->travelled, kFile, 513);
    MemFreeG(w, kFile, 514);
    SlotSet(child->work64, static_cast<StreamParticles*>(nullptr));
}

// Returns a child whose record is complete, or null after giving back what was allocated. Each
// allocation is tried only if the one before it succeeded, and travelled decides whether the
// distance array is made at all.
Task* ParticlesSpawn(Task* parent, s32 count, bool travelled, TaskRoutine exec, Task** owner) {
    Task* child = TaskSpawnChild(TASK_DATA1, exec, parent);
    if (!child) return nullptr;
    auto* w = static_cast<StreamParticles*>(MemCallocG(1, sizeof(StreamParticles), kFile, 420));
    auto* pts = w ? static_cast<KZS_VECTOR*>(MemCallocG((u32)count, sizeof(KZS_VECTOR), kFile, 421)) : nullptr;
    auto* dist = pts && travelled ? static_cast<f32*>(MemCallocG((u32)count, sizeof(f32), kFile, 422)) : nullptr;
    if (!child->data1 || !pts || (travelled && !dist)) {
        if (dist) MemFreeG(dist, kFile, 423);
        if (pts) MemFreeG(pts, kFile, 424);
        if (w) MemFreeG(w, kFile, 425);
        TaskRelease(child);
        return nullptr;
    }
    w->points = pts;
    w->count = count;
    w->owner = owner;
    w->travelled = dist;
    SlotSet(child->work64, w);
    // Set after the record is in place, so a child given up above is released without this
    // routine.
    child->dest = ParticlesFree;
    child->disp = StreamParticlesDisplay;
    child->data1->pos = parent->data1->pos;
    child->data1->scale = parent->data1->scale;
    child->data1->action = 0;
    if (owner) *owner = child;
    return child;
}

Task** ChildSlot(Task* parent) {
    return reinterpret_cast<Task**>(&parent->work64);
}

// The water sound for a camera within 75 of the column's surface.
void WaterSound(Task* task, const KZS_VECTOR& start, const KZS_VECTOR& dir, f32 radius) {
    const s32 s = CameraCurScreen >= 0 && CameraCurScreen < 4 ? CameraCurScreen : 0;
    const CameraView* v = CameraViewPtr[s];
    if (!v) return;
    const MoveSegment seg = {start, dir};
    const f32 sq = PointSegmentDistSq(&seg, &v->pos);
    const f32 d = std::sqrt(sq > 0.0f ? sq : 0.0f) - radius;
    if (d > 75.0f) return;
    // At the surface d is 0 and the figure is about 20; at d = 75 it is about -75. Inside the
    // column d is negative, so on the axis of one with radius 30 it is about 58.
    const s8 vol = SeVolumeLevel((75.0f - d) * 1.26667f - 75.0f);
    SeKeep(5, task, 1, 0, 10);
    SeSetVolume(task, 5, vol);
}

// A fall loop just started for player 1: the slight rumble.
bool FallLoopStarted() {
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    // True on the step where the motion leaves its start: going from 0 to 1 counts, from 1 to 2
    // does not.
    return p && pw && p->action == 10 && pw->motion.frame > 0.0f && pw->motion.prevFrame <= 0.0f;
}

f32& KeptHeight(Task* task) {
    return *reinterpret_cast<f32*>(&task->userWord);
}
} // namespace

StreamParticles* StreamParticlesOf(const Task* child) {
    return child ? SlotAs<StreamParticles*>(child->work64) : nullptr;
}

Task* StreamChildOf(const Task* stream) {
    return stream ? SlotAs<Task*>(stream->work64) : nullptr;
}

s32 StreamParticleCount(f32 radius, f32 length) {
    // Grows with the square of the radius: 50 by 200 gives 5 x 5 x 20 x 0.9 = 450 before the cap.
    return CappedCount("STREAM", (radius / 10.0f) * (radius / 10.0f) * (length / 10.0f) * 0.9f);
}

s32 UpstreamParticleCount(f32 topRadius, f32 height) {
    return CappedCount("UPSTREAM", (topRadius / 10.0f) * (topRadius / 10.0f) * (height / 10.0f) * 0.5f);
}

void StreamParticlesStep(KZS_VECTOR* points, f32* travelled, s32 count, KZS_ANGLE heading, f32 length) {
    const f32 sx = kzSin(heading), cz = kzCos(heading);
    for (s32 i = 0; i < count; i++) {
        // Negative because the water runs against the heading; travelled therefore counts
        // downward, and the length test below needs fabs.
        const f32 s = -(1.0f + Rand());
        points[i].x += s * sx;
        points[i].z += s * cz;
        travelled[i] += s;
        const f32 t = std::fabs(travelled[i]);
        // Past the length a point has about a 5 percent chance per step to restart, and more than
        // 25 beyond it the restart is certain. That spreads the restarts, so the far end is not a
        // sharp edge.
        if ((t > length && Rand() < 0.05f) || t > length + 25.0f) {
            // Taking back the whole distance returns the point to its start: at heading 0 a
            // travelled of -126 put z 126 below it, and subtracting -126 restores it. The place
            // across the stream is kept.
            points[i].x -= travelled[i] * sx;
            points[i].z -= travelled[i] * cz;
            travelled[i] = 0.0f;
        }
    }
}

void ColumnParticlesStep(KZS_VECTOR* points, s32 count, f32 height) {
    for (s32 i = 0; i < count; i++) {
        KZS_VECTOR& p = points[i];
        p.y += 0.6f + 0.6f * Rand();
        if ((p.y > height && Rand() < 0.05f) || p.y > height + 25.0f) p.y = 0.0f;
    }
}

// ---- STREAM -----------------------------------------------------------------------------------

namespace {
// The common start of a stream and a column: no display, no particle child yet, and the two sizes
// of the SET scale's x and y (named by whatX and whatY in the warnings) checked; false, and the
// task inert, when either is unusable.
bool CurrentStart(Task* task, const char* who, const char* whatX, const char* whatY, f32* x, f32* y) {
    const TaskData1* d = task->data1;
    task->disp = NullRoutine;
    task->dest = StreamFree;
    // Emptied before the size check, because StreamFree is already set and reads this slot even
    // for an inert object.
    SlotSet(task->work64, static_cast<Task*>(nullptr));
    *x = CheckedSize(who, whatX, d->scale.x);
    *y = CheckedSize(who, whatY, d->scale.y);
    if (*x > 0.0f && *y > 0.0f) return true;
    task->exec = InertExec;
    return false;
}
} // namespace

void StreamCreate(Task* task) {
    f32 r, len;
    if (ComObjCull(task) || !CurrentStart(task, "STREAM", "radius", "length", &r, &len)) return;
    TaskData1* d = task->data1;
    // The checked sizes replace the SET values, since the particles and the sound read them from
    // the scale. This has to precede the spawn, which copies the scale into the child.
    d->scale.x = r;
    d->scale.y = len;
    task->exec = StreamExec;
    if (PlayerData1Tbl[0]) StreamParticlesCreate(task, StreamParticleCount(r, len), ChildSlot(task));
}

Task* StreamParticlesCreate(Task* parent, s32 count, Task** owner) {
    Task* child = ParticlesSpawn(parent, count, true, StreamParticlesExec, owner);
    if (!child) return nullptr;
    const TaskData1* d = parent->data1;
    // ParticlesSpawn copies position and scale but not the heading, which StreamParticlesExec
    // reads from the child.
    child->data1->ang[1] = d->ang[1];
    StreamParticles* w = StreamParticlesOf(child);
    for (s32 i = 0; i < w->count; i++)
        RandomPointInSideCurrent(&w->points[i], d->ang[1], d->scale.y, d->scale.x, &w->travelled[i]);
    return child;
}

void StreamExec(Task* task) {
    if (ComObjCull(task) || TimeStopMask) return;
    TaskData1* d = task->data1;
    const f32 sa = kzSin(d->ang[1]), ca = kzCos(d->ang[1]);
    if (TaskData1* p = PlayerData1Tbl[0]; p && PlayerInStream(task)) {
        const f32 s = StreamPushStrength(task);
        p->status |= 0x1000;
        p->index = 8;
        if (PlayerWork64Tbl[0]) {
            PlayerWork64* mv = PlayerMove(PlayerWork64Tbl[0]);
            // Added against the heading, the way the particles run, so at heading 0 the push is
            // along -z. Adding keeps a push that is already there.
            mv->push.x += -s * sa;
            mv->push.y += 0.067f;
            mv->push.z += -s * ca;
        }
        if (PlayerWorkTbl[0]) PlayerWorkTbl[0]->spd.y = 0.0f;
        if (FallLoopStarted()) VibSlightCreate();
    }
    WaterSound(task, d->pos, {-d->scale.y * sa, 0.0f, -d->scale.y * ca}, d->scale.x);
}

void StreamFree(Task* task) {
    // The child is not released on the spot; its next run does it.
    if (Task* child = StreamChildOf(task)) child->exec = TaskRelease;
    SlotSet(task->work64, static_cast<Task*>(nullptr));
}

void StreamParticlesExec(Task* task) {
    StreamParticles* w = StreamParticlesOf(task);
    if (!w || TimeStopMask) return;
    const TaskData1* d = task->data1;
    StreamParticlesStep(w->points, w->travelled, w->count, d->ang[1], d->scale.y);
}

void StreamParticlesDisplay(Task* task) {
    const TaskData1* d = task->data1;
    const StreamParticles* w = StreamParticlesOf(task);
    if (!w || !d || d->action != 0) return;
    SpecksDraw(&d->pos, w->points, w->count, &Stage38WaterTex, 0.15f);
}

// ---- UPSTREAM ---------------------------------------------------------------------------------

void UpstreamCreate(Task* task) {
    f32 rb, h;
    if (ComObjCull(task) || !CurrentStart(task, "UPSTREAM", "base radius", "height", &rb, &h)) return;
    TaskData1* d = task->data1;
    f32 rt = SetParamFloat(d->scale.z);
    // A top radius of 0 passes and gives a cone; the particle formula then yields 0, which
    // CappedCount turns into 1.
    if (rt < 0.0f) {
        GameLogWarn("UPSTREAM: top radius %g below 0; the column is straight", (double)rt);
        rt = rb;
    }
    d->scale = {rb, h, rt};
    // Here ang[2] serves as the inside flag of UpstreamExec, not as an angle.
    d->ang[2] = 0;
    KeptHeight(task) = PlayerData1Tbl[0] ? PlayerData1Tbl[0]->pos.y : 0.0f;
    task->exec = UpstreamExec;
    if (PlayerData1Tbl[0]) UpstreamParticlesCreate(UpstreamParticleCount(rt, h), task, ChildSlot(task));
}

Task* UpstreamParticlesCreate(s32 count, Task* parent, Task** owner) {
    Task* child = ParticlesSpawn(parent, count, false, UpstreamParticlesExec, owner);
    if (!child) return nullptr;
    const TaskData1* d = parent->data1;
    StreamParticles* w = StreamParticlesOf(child);
    for (s32 i = 0; i < w->count; i++) StreamPointInCylinder(&w->points[i], d->scale.y, d->scale.x);
    return child;
}

f32 UpstreamPushStrength(const Task* task) {
    const TaskData1* d = task->data1;
    const TaskData1* p = PlayerData1Tbl[0];
    if (!d || !p || d->scale.y == 0.0f) return 0.0f;
    // The angle moves 1024 a frame, a full turn in 64 frames, and the wave swings between 0.5 and
    // 1.
    const f32 wave = (kzCos((KZS_ANGLE)((GameFrameCount * 1024) & 0xFFFF)) + 1.0f) * 0.25f + 0.5f;
    // Weaker with height: 1.5 x 0.175 = 0.2625 at the base and 0.5 x 0.175 = 0.0875 at the top,
    // before the wave.
    return wave * ((1.5f - (p->pos.y - d->pos.y) / d->scale.y) * 0.175f);
}

s32 UpstreamContains(const Task* task, const KZS_VECTOR* p, f32 s, KZS_VECTOR* push) {
    const TaskData1* d = task->data1;
    const f32 rb = d->scale.x, h = d->scale.y, rt = d->scale.z, y0 = d->pos.y;
    if (h <= 0.0f || rb <= 0.0f || p->y < y0 - 2.0f || p->y > y0 + h + 2.0f) return 0;
    const f32 dx = p->x - d->pos.x, dz = p->z - d->pos.z;
    const f32 dist = std::sqrt(dx * dx + dz * dz);
    if (rb == rt) {
        if (!(dist < rb)) return 0;
        if (push) *push = {0.0f, s, 0.0f};
        return 1;
    }
    // The apex's height above the base; the radius shrinks linearly from Rb at the base to Rt at
    // the top wherever the column stands.
    const f32 a = rb * h / (rb - rt);
    if (!(dist < rb * (y0 + a - p->y) / a)) return 0;
    if (push) {
        KZS_VECTOR n = {d->pos.x - p->x, y0 + a - p->y, d->pos.z - p->z};
        kzUnitVector(&n);
        *push = {0.0f, s, 0.0f};
        if (n.y != 0.0f) {
            // The side push follows the slope to the apex. At x 15 out and 50 up in a cone whose
            // apex is at 200, the slope is -0.1 and push.x is -0.25 s, toward the axis; in a
            // widening column it points outward.
            push->x = s / n.y * n.x * 2.5f;
            push->z = s / n.y * n.z * 2.5f;
        }
    }
    return 1;
}

void UpstreamExec(Task* task) {
    if (ComObjCull(task)) return;
    TaskData1* d = task->data1;
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        KZS_VECTOR push;
        if (UpstreamContains(task, &p->pos, UpstreamPushStrength(task), &push)) {
            // Rumbles on entry alone: the flag stays 1 while the player is inside and drops to 0
            // on leaving.
            if (d->ang[2] == 0) VibStart(0, 10, 0, 6); // the length taken from the strength
            d->ang[2] = 1;
            PlayerRequestWithPush(0, push.x, push.y, push.z);
            if (FallLoopStarted() && p->pos.y - KeptHeight(task) < 2.0f) VibSlightCreate();
        } else {
            d->ang[2] = 0;
        }
    }
    if (!TimeStopMask && (d->ang[0] & 1)) WaterSound(task, d->pos, {0.0f, d->scale.y, 0.0f}, d->scale.z);
}

void UpstreamParticlesExec(Task* task) {
    StreamParticles* w = StreamParticlesOf(task);
    if (!w || TimeStopMask) return;
    ColumnParticlesStep(w->points, w->count, task->data1->scale.y);
}

// ---- The specks -------------------------------------------------------------------------------

Task* Stage38MizugomiCreate() {
    Task* t = MizugomiCreate(&Stage38MizugomiTask);
    if (!t) return nullptr;
    // The first display slot is emptied because the specks are drawn from the second one here.
    t->disp = nullptr;
    t->disp2 = Stage38MizugomiDisplay;
    return t;
}

f32 Stage38MizugomiDrift(s32 frame) {
    // The mask wraps the frame at 65536, so 65537 gives the same drift as 1.
    return MizugomiWave(frame & 0xFFFF);
}

void Stage38MizugomiDisplay(Task* task) {
    MizugomiSpecksDraw(task, &Stage38WaterTex);
}
