// The slide tubes of stage 31 (see o_lu_tube.h).
#include "src/stg31_Lumora/o_lu_tube.h"

#include <cmath>

#include "src/gamelog.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_object_start.h"
#include "src/stage_paths.h"
#include "src/stg22_Fennick/o_cg_tube.h"
#include "src/task.h"

// Carries players along fixed paths from the last point to the first. The stage exec calls
// Stg31TubeStart, which makes one manager and loads the paths; the manager spawns a controller for
// each usable path, and each controller switches between idle and carrying a single rider. A
// controller keeps its path in userWord and its place and speed in the work slots.
Task* Stg31TubeManager = nullptr;

namespace {
// The tube paths: the data module's "pathlist_stg31_tube" (three paths of 25 points, form 0),
// taken when the tube manager starts. Without it the records hold no points and no tube is built.
PathData g_paths[LU_TUBE_COUNT] = {{0, LU_TUBE_POINTS, 0.0f, nullptr, nullptr},
                                   {0, LU_TUBE_POINTS, 0.0f, nullptr, nullptr},
                                   {0, LU_TUBE_POINTS, 0.0f, nullptr, nullptr}};

// The controller's plain values in its three sub-record slots.
s32 Segment(const Task* t) {
    return SlotAs<s32>(t->work64);
}
void SetSegment(Task* t, s32 s) {
    SlotSet(t->work64, s);
}
f32 Speed(const Task* t) {
    return SlotAs<f32>(t->work56);
}
void SetSpeed(Task* t, f32 v) {
    SlotSet(t->work56, v);
}
f32 Fraction(const Task* t) {
    return SlotAs<f32>(t->work16);
}
void SetFraction(Task* t, f32 v) {
    SlotSet(t->work16, v);
}

// The tubes whose missing path has been said since the manager was made: the manager asks every
// frame while it has no child, and each tube is said once.
u32 g_pathMissingSaid = 0;

// At least two points are needed because the controller starts on segment count - 2 and takes the
// exit direction from points 1 and 0.
bool PathUsable(const PathData* p) {
    return p && (p->form & 0x7FFF) == 0 && p->count >= 2 && p->points;
}

// Clears the global only if it still names this task; once it is null, Stg31TubeStart can make a
// new manager.
void ManagerFree(Task* task) {
    if (Stg31TubeManager == task) Stg31TubeManager = nullptr;
}

// The cast holds for form 0 points only, so check the path with PathUsable first.
const KZS_VECTOR& Point(const PathData* p, s32 i) {
    return static_cast<const PathPoint0*>(p->points)[i].pos;
}
} // namespace

PathData* Stg31TubePaths[LU_TUBE_COUNT] = {&g_paths[0], &g_paths[1], &g_paths[2]};

const PathData* Stg31TubePathOf(const Task* task) {
    return task ? SlotAs<PathData*>(task->userWord) : nullptr;
}
void Stg31TubeStart(Task*) {
    if (Stg31TubeManager) return;
    Task* m = TaskNewLinked(2, Stg31TubeBuild, "ObjSetManExec");
    if (!m) return;
    m->data1 = TaskData1New();
    if (!m->data1) {
        // The global is still null here, so the next call of Stg31TubeStart tries again.
        TaskRelease(m);
        return;
    }
    m->dest = ManagerFree;
    Stg31TubeManager = m;
    g_pathMissingSaid = 0;
    // The paths must be taken before the build below, which would otherwise find no points and
    // report each tube as missing.
    StagePathsTake("pathlist_stg31_tube", g_paths, LU_TUBE_COUNT, 0);
    Stg31TubeBuild(m);
}

void Stg31TubeBuild(Task* manager) {
    // One living child is enough to stop a rebuild, so a single lost controller is not replaced
    // until all are gone.
    if (!manager || manager->child) return;
    for (s32 i = 0; i < LU_TUBE_COUNT; i++) {
        PathData* p = Stg31TubePaths[i];
        if (!PathUsable(p)) {
            if (!(g_pathMissingSaid & (1u << i)))
                GameLogWarn("stg31: tube %d has no usable path (form 0, at least 2 points); no tube", (int)i);
            g_pathMissingSaid |= 1u << i;
            continue;
        }
        Task* t = TaskSpawnChild(TASK_DATA1, Stg31TubeInit, manager);
        // Until the path is stored here, the controller finds none and returns at once.
        if (t) SlotSet(t->userWord, p);
    }
}

void Stg31TubeInit(Task* task) {
    StageObjectStart(task, Stg31TubeController, NullRoutine, WorkSlotsClear);
    SetSegment(task, 0);
    SetSpeed(task, 0.0f);
    SetFraction(task, 0.0f);
}

void Stg31TubeController(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    const PathData* p = Stg31TubePathOf(task);
    if (!d || !PathUsable(p)) return;
    const s32 n = p->count;
    if (d->action == LU_TUBE_IDLE) {
        // PlayerInSphere counts players from 1 and gives 0 for nobody, so -1 here means an empty
        // mouth.
        const s32 player = PlayerInSphere(&Point(p, n - 1), kLuTubeMouth) - 1;
        if (player >= 0) {
            if (d->timer > 0) {
                // Waiting at the mouth resets the cool-down to 50 even from 80, and the decrement
                // below makes it 49; the mouth must then stay empty for 49 frames before a player
                // is taken.
                d->timer = LU_TUBE_WAIT;
            } else {
                d->byte3 = (u8)player;
                d->action = LU_TUBE_CARRYING;
                // Fraction 1 of segment n - 2 is the last point itself: with 25 points, the end of
                // segment 23 is point 24.
                SetFraction(task, 1.0f);
                SetSegment(task, n - 2);
                PlayerRequest(player, 10, 11);
                SetSpeed(task, 0.0f);
            }
        }
        if (d->timer > 0) d->timer--;
        return;
    }
    if (d->action != LU_TUBE_CARRYING) return;
    s32 s = Segment(task);
    f32 t = Fraction(task);
    KZS_VECTOR at;
    // The negative distance walks towards point 0. Speed is raised only after the walk, so the
    // first carrying frames move 0, 0.2 and 0.4.
    const s32 off = PathWalk(p, &s, &t, -Speed(task), &at, nullptr);
    SetSegment(task, s);
    SetFraction(task, t);
    const f32 v = Speed(task) + kLuTubeAccel;
    SetSpeed(task, v > kLuTubeTopSpeed ? kLuTubeTopSpeed : v);
    const s32 rider = d->byte3;
    if (!off && s >= 0) {
        PlayerSetPosition(rider, at.x, at.y, at.z);
        return;
    }
    PlayerRequest(rider, 15, 0);
    const KZS_VECTOR& a = Point(p, 1);
    const KZS_VECTOR& b = Point(p, 0);
    KZS_VECTOR dir = {b.x - a.x, b.y - a.y, b.z - a.z};
    const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The exit speed is 3 whatever the ride's speed: a last stretch of (0, -4, 3) has length 5 and
    // gives (0, -2.4, 1.8). If the two points coincide, the division is skipped and the velocity
    // is zero.
    if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
    PlayerSetVelocity(rider, 3.0f * dir.x, 3.0f * dir.y, 3.0f * dir.z);
    d->action = LU_TUBE_IDLE;
    d->timer = LU_TUBE_COOLDOWN;
}
