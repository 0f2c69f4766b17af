// The transport tubes of stage 22 and their path helpers (see o_cg_tube.h).
#include "src/stg22_Fennick/o_cg_tube.h"

#include <cmath>
#include <cstring>

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj.h"
#include "src/OBJECT/comobj_block.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_crash3D.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/move.h"
#include "src/particlecore.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/sound.h"
#include "src/stage_fog.h"
#include "src/stage_paths.h"
#include "src/task.h"
#include "src/utility.h"
#include "src/vibration.h"

namespace {
// ---- Path data --------------------------------------------------------------------------------
// The ride and ring paths: the data module's "pathlist_stg22_tube" (ride 0, ride 1, ring 1, ride 2
// of 53, 61, 61 and 4 points, form 0), taken when the tubes are built; without it they hold no
// points, a tube takes no rider and lays no rings.
constexpr s32 kPoints0 = 53, kPoints1 = 61, kPoints2 = 4;
// TubeTable points into this array, so the order matters: 0 serves the first tube, 1 and 2 are the
// second tube's ride and rings, 3 serves the third. The points stay null until TubeBuild takes
// them, and RideUsable tests for that.
PathData g_paths[4] = {{0, kPoints0, 0.0f, nullptr, nullptr},
                       {0, kPoints1, 0.0f, nullptr, nullptr},
                       {0, kPoints1, 0.0f, nullptr, nullptr},
                       {0, kPoints2, 0.0f, nullptr, nullptr}};

// ---- Parts ------------------------------------------------------------------------------------
// The tube parts' models, list, cap pieces and land templates come from the data module (a
// missing model is not drawn; a part without its template stands without land). The exit is a
// tree: the body at the root, its children the inner piece (the first) and the lid pieces.
enum : s32 {
    // The order must match kNames below, and T_CAP_PIECE1 must directly follow T_CAP_PIECE0
    // because CapBreak picks between them by adding 0 or 1.
    T_EXIT,
    T_ENTRY_BODY,
    T_ENTRY_GLOW0,
    T_ENTRY_GLOW1,
    T_ENTRY_CAP,
    T_ENTRY_PIECE,
    T_ENTRY_SCROLL,
    T_RING,
    T_TEX,
    T_CAP_PIECE0,
    T_CAP_PIECE1,
    T_EXIT_LAND,
    T_ENTRY_LAND,
    T_COUNT
};
const char* const kNames[T_COUNT] = {
    "meshobject_stg22_tube_exit",
    "mesh_stg22_tube_entry_body",   "mesh_stg22_tube_entry_glow0", "mesh_stg22_tube_entry_glow1",
    "mesh_stg22_tube_entry_cap",    "mesh_stg22_tube_entry_piece", "mesh_stg22_tube_entry_scroll",
    "mesh_stg22_tube_ring",         "texlist_stg22_tube",          "object_stg22_tube_cap_piece0",
    "object_stg22_tube_cap_piece1", "object_stg22_cl_tube_exit",   "object_stg22_cl_tube_entry"};
DataExportTable<T_COUNT> g_exports = {kNames, "stage 22 tube"};
void DrawMesh(s32 n) {
    if (KZS_MESH_MODEL* m = g_exports.Mesh(n)) kzDrawMeshModel(m);
}
// Used twice: TubeEntranceExec puts the cap's collision child here and TubeEntranceDraw draws the
// cap here, so what is hit and what is seen stay together.
const KZS_VECTOR kCapNode = {20.0f, 23.0f, 0.0f};
constexpr s32 kExitPartsMax = 16; // children of the exit tree read at most

const ColliShape kEntryShapes[3] = {
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 21.0f, 0.0f}, 22.0f, 21.0f, 0.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 100.0f, 0.0f}, 20.0f, 100.0f, 80.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_BOX, 0x77, 0, 0, {0.0f, 5.0f, 0.0f}, 23.0f, 5.0f, 80.0f, 0, {0, 0, 0}}};
// While a rider is under way, TubeController clears the low three push bits of these shapes, and
// TubeExitExec sets them again once the exit has rested.
const ColliShape kExitShapes[2] = {
    {0, COLLI_FORM_GRAVITY_BOX, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 25.0f, 5.0f, 25.0f, 0, {0, 0, 0}},
    {0, COLLI_FORM_CYLINDER, 0x77, 0, 0, {0.0f, 21.0f, 0.0f}, 22.0f, 21.0f, 0.0f, 0, {0, 0, 0}}};
const ColliShape kCapShape[1] = {{0, COLLI_FORM_SPHERE, 0x77, 0, 0, {-1.0f, 0.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, {0, 0, 0}}};

// A dynamic part's record: the registered copy of the body node, one word, the world centre.
struct PartWork {
    // Registered by address in PartSetup, so the record has to stay in place until PartFree has
    // removed the node.
    KZS_OBJECT node;
    u32 word;
    KZS_VECTOR centre;
};
static_assert(sizeof(PartWork) == 72);

// Valid for exits and entrances; a controller keeps the ride fraction, a plain float, in this same
// slot.
PartWork* PartOf(const Task* task) {
    return task ? SlotAs<PartWork*>(task->work16) : nullptr;
}

f32 Rand() {
    return EffectRandom();
}

// A zero-length guard for the walk: the segment's length, 0 below 0.025 squared.
f32 SegLen(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const f32 sq = dx * dx + dy * dy + dz * dz;
    // Points closer than 0.025 count as coincident, so PathWalk steps over duplicates instead of
    // dividing by a tiny length.
    return sq < 0.025f * 0.025f ? 0.0f : std::sqrt(sq);
}

// The weights are passed separately, t for b and u for a; the caller keeps their sum at 1.
void Mix(const KZS_VECTOR& a, const KZS_VECTOR& b, f32 t, f32 u, KZS_VECTOR* out) {
    *out = {b.x * t + a.x * u, b.y * t + a.y * u, b.z * t + a.z * u};
}

// m := translate(p), rotate z, y, x.
void Place(KZS_MATRIX* m, const TaskData1* d) {
    *m = ComObjIdentity;
    kzTranslate(m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateZ(m, d->ang[2]);
    kzRotateY(m, d->ang[1]);
    kzRotateX(m, d->ang[0]);
}

// The bounding radius of the part's land model (0 without one).
f32 PartRadius(const PartWork* w) {
    // With a result of 0, the sphere tests in the exec routines shrink to their bare margins, 15
    // for the exit and 30 for the entrance.
    return w && w->node.model ? static_cast<const LandColliModel*>(w->node.model)->radius : 0.0f;
}

// Shared setup of exit and entrance, run as the task's first routine. It reads the position and
// angles from data1, so Build must have filled them by then. If the record cannot be allocated the
// task goes idle with no shapes, no land and no drawing.
bool PartSetup(Task* task, const KZS_OBJECT* tmpl, const ColliShape* shapes, s32 count, TaskRoutine exec,
               TaskRoutine disp, TaskRoutine dest) {
    auto* w = static_cast<PartWork*>(MEM_CALLOC(1, sizeof(PartWork)));
    if (!w) {
        task->exec = NullRoutine;
        return false;
    }
    SlotSet(task->work16, w);
    task->exec = exec;
    task->disp = disp;
    task->dest = dest;
    ColliAttach(task, shapes, count, 4);
    const TaskData1* d = task->data1;
    KZS_VECTOR c = {0.0f, 0.0f, 0.0f};
    // Without a template the local centre stays zero, and the world centre becomes the part's own
    // position.
    if (tmpl && tmpl->model) {
        LandNodeCopy(&w->node, tmpl);
        // The flags, angles and position are changed in the record's copy, leaving the template as
        // it was for the other tubes that share it.
        w->node.evalFlags &= ~0x3u;
        std::memcpy(w->node.ang, d->ang, sizeof(w->node.ang));
        w->node.pos[0] = d->pos.x;
        w->node.pos[1] = d->pos.y;
        w->node.pos[2] = d->pos.z;
        DynColliAdd(0x1u | LandSizeClass(PartRadius(w) + 15.0f), &w->node, task);
        if (w->node.model) c = static_cast<const LandColliModel*>(w->node.model)->centre;
    }
    // The centre is worked out once because the part never moves; the exec routines use it for
    // their player tests.
    KZS_MATRIX m;
    Place(&m, d);
    kzCalcPoint(&m, &w->centre, &c, 0);
    return true;
}

// Removes the node before freeing the memory that holds it. Emptying the slot makes a second call
// do nothing, as does a part whose allocation failed.
void PartFree(Task* task) {
    PartWork* w = PartOf(task);
    if (!w) return;
    if (w->node.model) DynColliRemove(task, &w->node);
    MemFreeG(w, __FILE__, __LINE__);
    task->work16 = nullptr;
}

void ShapesOn(Task* task, bool on) {
    ColliInfo* ci = task ? task->data1->colli : nullptr;
    if (!ci || !ci->shapes) return;
    for (s32 i = 0; i < ci->shapeCount; i++) {
        if (on)
            ci->shapes[i].attr &= ~(u32)COLLI_ATTR_DISABLED;
        else
            ci->shapes[i].attr |= COLLI_ATTR_DISABLED;
    }
}

// Build hangs the exit directly under the controller, and the entrance and rings under the exit,
// so the controller's child is the exit.
Task* ExitOf(const Task* controller) {
    return controller ? controller->child : nullptr;
}

} // namespace

// The third tube's ring step of 0 makes Build skip its rings; the other two lay one ring per 80
// and per 120 units of path.
TubeRecord TubeTable[TUBE_COUNT] = {
    {&g_paths[0], &g_paths[0], 80.0f, 0, 0, {-2081.0f, 479.0f, -400.0f}},
    {&g_paths[1], &g_paths[2], 120.0f, 0, 0, {-6035.0f, -1238.0f, -3205.0f}},
    {&g_paths[3], &g_paths[3], 0.0f, 0x4000, 0x4000, {-10950.0f, -1652.0f, -4374.0f}},
};

// ---- Path helpers -----------------------------------------------------------------------------

s32 PathPointExtended(s32 i, s32 n, const KZS_VECTOR* points, KZS_VECTOR* out) {
    if (!out) return 1;
    if (!points || n <= 0) {
        *out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    if (i >= 0 && i < n) {
        *out = points[i];
        return 0;
    }
    // Beyond either end the path goes on in a straight line, 100 units per index. With 53 points,
    // index 53 lies 100 past the last point and 54 lies 200 past it, while index -1 lies 100
    // before the first.
    const KZS_VECTOR& end = i >= n ? points[n - 1] : points[0];
    *out = end;
    if (n < 3) return 1;
    // The line's direction spans the last (or first) two segments rather than one. With fewer than
    // three points, or no distance between the two, the end point itself is returned.
    const KZS_VECTOR& other = i >= n ? points[n - 3] : points[2];
    const KZS_VECTOR d = {end.x - other.x, end.y - other.y, end.z - other.z};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len == 0.0f) return 1;
    const f32 k = 100.0f * (f32)(i >= n ? i - n + 1 : -i) / len;
    *out = {end.x + d.x * k, end.y + d.y * k, end.z + d.z * k};
    return 1;
}

// Moves the position (segment s, fraction t) by d units along the path, backward when d is
// negative, and writes both back. The result is 1 as soon as a segment loaded on the way uses a
// point outside the path, which callers take as the end. A missing argument or a nonzero form (bit
// 15 aside) returns 0 and writes nothing.
s32 PathWalk(const PathData* path, s32* s, f32* t, f32 d, KZS_VECTOR* position, KZS_VECTOR* direction) {
    if (!path || (path->form & 0x7FFF) != 0 || !s || !t) return 0;
    const auto* pts = static_cast<const KZS_VECTOR*>(path->points);
    const s32 n = path->count;
    s32 flag = 0;
    KZS_VECTOR a, b;
    auto load = [&](s32 seg) {
        flag |= PathPointExtended(seg, n, pts, &a);
        flag |= PathPointExtended(seg + 1, n, pts, &b);
        return SegLen(a, b);
    };
    // A walk never needs more steps than the path has points plus its length in extension steps.
    s32 guard = n + 64 + (s32)(std::fabs(d) / 100.0f);
    f32 l = load(*s);
    f32 u;
    if (d > 0.0f) {
        // What is left of the current segment ahead of t.
        f32 r = l - *t * l;
        if (r < 0.0f) r = 0.0f;
        // When the extension collapses onto the end point, the segments out there have length 0
        // and r never catches up with d; the guard is what ends the loop then.
        while (d > r && guard-- > 0) {
            d -= r;
            *s += 1;
            *t = 0.0f;
            l = load(*s);
            r = l;
        }
        if (l == 0.0f) {
            *t = 0.0f;
            u = 1.0f;
        } else {
            // Example with segments of 100, t 0.25 and d 120: 75 units finish the first segment,
            // 45 remain, so u is (100 - 45) / 100 = 0.55 and t becomes 0.45 on the next one.
            u = (r - d) / l;
            *t = 1.0f - u;
            if (*t < 0.0f) {
                *t = 0.0f;
                u = 1.0f;
            }
        }
    } else {
        // Backward, r is the length already covered. With segments of 100, t 0.25 and d -50, 25
        // units reach the segment's start and the other 25 leave t at 0.75 on the previous one. A
        // d of 0 also comes here and leaves the position where it is.
        f32 r = *t * l;
        while (r < -d && guard-- > 0) {
            d += r;
            *s -= 1;
            *t = 1.0f;
            l = load(*s);
            r = l;
        }
        if (l == 0.0f) {
            *t = 0.0f;
        } else {
            *t = (r + d) / l;
            if (*t < 0.0f) *t = 0.0f;
        }
        u = 1.0f - *t;
    }
    if (position) Mix(a, b, *t, u, position);
    // The raw segment vector, not a unit one; Build takes only angles from it, so the length does
    // not matter there.
    if (direction) *direction = {b.x - a.x, b.y - a.y, b.z - a.z};
    return flag;
}

// ---- Controller -------------------------------------------------------------------------------

s32 TubeSegment(const Task* controller) {
    return SlotAs<s32>(controller->work64);
}
// Segment and fraction together are the rider's place on the ride path; TubeController reads both,
// walks them on and stores both back.
f32 TubeFraction(const Task* controller) {
    return SlotAs<f32>(controller->work16);
}
const TubeRecord* TubeRecordOf(const Task* controller) {
    return SlotAs<const TubeRecord*>(controller->userWord);
}

// The controller keeps plain numbers in its slots, not allocations, so its destructor has nothing
// to free.
void WorkSlotsClear(Task* task) {
    task->work64 = nullptr;
    task->work56 = nullptr;
    task->work16 = nullptr;
}

void TubeBuild(Task* parent) {
    StagePathsTake("pathlist_stg22_tube", g_paths, 4, 0);
    for (s32 i = 0; i < TUBE_COUNT; i++) {
        // The record is attached after the spawn, which works because TubeInit does not read it. A
        // tube that fails to spawn is skipped and the others are still made.
        Task* t = TaskSpawnChild(TASK_DATA1, TubeInit, parent);
        if (t) SlotSet(t->userWord, &TubeTable[i]);
    }
}

void TubeInit(Task* task) {
    task->exec = TubeController;
    task->disp = NullRoutine;
    task->dest = WorkSlotsClear;
    SlotSet(task->work64, (s32)0);
    SlotSet(task->work16, 0.0f);
    // In a controller scale.z is the ride speed in units per frame, not a size.
    task->data1->scale.z = 0.0f;
}

namespace {
void RideBegin(Task* task, s32 player) {
    TaskData1* d = task->data1;
    d->byte3 = (u8)player;
    d->action = TUBE_RIDING;
    SlotSet(task->work64, (s32)0);
    SlotSet(task->work16, 0.0f);
    PlayerRequest(player, 10, 11);
    d->scale.z = 0.0f;
}

// Whether a tube's ride path can be ridden (two points at least).
bool RideUsable(const TubeRecord* r) {
    // Two points are the minimum because TubeController takes the exit direction from the last
    // two.
    return r && r->ridePath && r->ridePath->count >= 2 && r->ridePath->points;
}

// Spawns the exit at the path's end, then the entrance and the rings as the exit's children. If
// the exit cannot be spawned the controller still has no child, so it calls this again on its next
// frame.
void Build(Task* task, const TubeRecord* r, const KZS_VECTOR& pe, const KZS_VECTOR& de) {
    const auto* pts = static_cast<const KZS_VECTOR*>(r->ridePath->points);
    Task* exit = TaskSpawnChild(TASK_DATA1 | TASK_WORK56, TubeExitInit, task);
    if (!exit) return;
    exit->data1->pos = pe;
    // A path that ends going down gets its exit turned over by half a turn (0x8000 of 0x10000).
    exit->data1->ang[0] = de.y < 0.0f ? 0x8000 : 0;
    exit->data1->ang[1] = r->exitAngY;
    if (Task* entry = TaskSpawnChild(TASK_DATA1, TubeEntranceInit, exit)) {
        entry->data1->pos = r->entryPos;
        entry->data1->scale = pts[0];
        entry->data1->ang[0] = 0;
        entry->data1->ang[2] = 0;
        entry->data1->ang[1] = r->entryAngY;
    }
    if (r->ringStep <= 1.0f || !r->ringPath || !r->ringPath->points) return;
    // The walk starts just inside the second segment and goes one full ring step before the first
    // ring is placed, which keeps the rings clear of the entrance.
    s32 s = 1;
    f32 t = 0.01f;
    KZS_VECTOR p, dir;
    s32 end = PathWalk(r->ringPath, &s, &t, r->ringStep, &p, &dir);
    // A walk that touches the extension ends the loop before its ring is spawned, so no ring is
    // placed from a position past the path's end.
    for (s32 k = 0; !end && k < TUBE_RING_MAX; k++) {
        Task* ring = TaskSpawnChild(TASK_DATA1, TubeRingExec, exit);
        if (!ring) break;
        ring->disp = TubeRingDraw;
        TaskData1* rd = ring->data1;
        rd->pos = p;
        const f32 h = dir.x * dir.x + dir.z * dir.z;
        // The factor turns radians into 0x10000 units per turn. A direction straight down gives a
        // pitch of 0x4000, and one along +x gives a yaw of 0x4000 in the line after.
        rd->ang[0] = kzDoubleToInt(std::atan2((double)-dir.y, std::sqrt((double)(h > 0.0f ? h : 0.0f))) *
                                   10430.38043493439);
        rd->ang[1] = kzDoubleToInt(std::atan2((double)dir.x, (double)dir.z) * 10430.38043493439);
        // Each ring starts a sixteenth of a turn ahead of the one before; TubeRingExec spins them
        // all at one rate, so the stagger stays.
        rd->ang[2] = 0x1000 * k;
        // The ring's brightness, started at the floor that TubeRingExec keeps.
        rd->scale.x = 0.1f;
        end = PathWalk(r->ringPath, &s, &t, r->ringStep, &p, &dir);
    }
}
} // namespace

// Called by the entrance when player 0 has been drawn in. Returns 0 and changes nothing while a
// ride is on, the cooldown runs or the path is unusable.
s32 TubeRideStart(Task* controller) {
    if (!controller || !controller->data1) return 0;
    TaskData1* d = controller->data1;
    if (d->action != TUBE_IDLE || d->timer != 0 || !RideUsable(TubeRecordOf(controller))) return 0;
    RideBegin(controller, 0);
    return 1;
}

// Starts a ride when a player reaches the path's first point, carries the rider along the path
// frame by frame, then throws them out at the exit and starts the cooldown. The parts are built at
// the end of the first frame that has a usable path.
void TubeController(Task* task) {
    TaskData1* d = task->data1;
    const TubeRecord* r = TubeRecordOf(task);
    if (!RideUsable(r)) return; // no ride path: the tube waits
    const PathData* path = r->ridePath;
    const auto* pts = static_cast<const KZS_VECTOR*>(path->points);
    const s32 n = path->count;
    const KZS_VECTOR p0 = pts[0], pe = pts[n - 1];
    KZS_VECTOR de = {pe.x - pts[n - 2].x, pe.y - pts[n - 2].y, pe.z - pts[n - 2].z};
    kzUnitVector(&de);

    if (d->action == TUBE_IDLE) {
        // The result is the player's number plus 1, or 0 for nobody. Standing here during the
        // cooldown restarts it, so a player must move away before the tube takes them again.
        if (const s32 i = PlayerInSphere(&p0, 15.0f)) {
            if (d->timer == 0)
                RideBegin(task, i - 1);
            else
                d->timer = TUBE_COOLDOWN;
        }
        if (d->timer) d->timer--;
    } else if (d->action == TUBE_RIDING) {
        s32 s = TubeSegment(task);
        f32 t = TubeFraction(task);
        KZS_VECTOR q;
        // The walk uses the speed before it is raised, so the first frame moves nothing. Gaining
        // 0.1 a frame, the rider has covered 4.5 units after ten frames and reaches the top speed
        // of 15 after about 150.
        const s32 end = PathWalk(path, &s, &t, d->scale.z, &q, nullptr);
        SlotSet(task->work64, s);
        SlotSet(task->work16, t);
        d->scale.z += 0.1f;
        if (d->scale.z > 15.0f) d->scale.z = 15.0f;
        const s32 rider = d->byte3;
        Task* exit = ExitOf(task);
        if (!end) {
            PlayerSetPosition(rider, q.x, q.y, q.z);
        } else {
            KZS_VECTOR at, v;
            // Position and velocity are given in the exit's own frame: 10 units out along its
            // axis, leaving at 4.1 along it with a slight sideways push. For an exit turned over,
            // the same numbers throw the rider downward.
            if (exit && exit->data1) {
                KZS_MATRIX m = ComObjIdentity;
                const TaskData1* ed = exit->data1;
                kzTranslate(&m, ed->pos.x, ed->pos.y, ed->pos.z);
                kzRotateX(&m, ed->ang[0]);
                kzRotateY(&m, ed->ang[1]);
                s32 ax = 0, ay = 0, az = 0;
                MatrixEulerB(&m, &ax, &ay, &az);
                const KZS_VECTOR up = {0.0f, 10.0f, 0.0f}, push = {-0.41f, 4.1f, 0.0f};
                kzCalcPoint(&m, &at, &up, 0);
                kzCalcPoint(&m, &v, &push, 1);
                PlayerSetPosition(rider, at.x, at.y, at.z);
                // The rider number is checked before it indexes the player table.
                if (rider >= 0 && rider < PLAYER_MAX && PlayerWorkTbl[rider]) PlayerWorkTbl[rider]->noCtrl = 10;
                PlayerRequest(rider, 15, 0);
                PlayerSetAngles(rider, ax, ay - 0x4000, az);
                PlayerSetVelocity(rider, v.x, v.y, v.z);
            } else {
                // Without an exit task the rider still leaves the path: 15 units past its end,
                // along the last segment's direction.
                at = {q.x + de.x * 15.0f, q.y + de.y * 15.0f, q.z + de.z * 15.0f};
                v = {de.x * 4.1f, de.y * 4.1f, de.z * 4.1f};
                PlayerSetPosition(rider, at.x, at.y, at.z);
                PlayerRequest(rider, 15, 0);
                PlayerSetVelocity(rider, v.x, v.y, v.z);
            }
            d->action = TUBE_IDLE;
            d->timer = TUBE_COOLDOWN;
            SparkSpawn(&at, &v, 25.0f);
            if (exit && exit->data1) {
                SeStart(5, nullptr, 0, 0);
                VibStart(0, 10, 0, 5);
                exit->data1->action = TUBE_EXIT_OPENING;
            }
        }
        // Repeated on each ride frame, the last included: it keeps the exit from pushing and holds
        // its frame count at 0, so the rider can come out through it.
        if (exit && exit->data1 && exit->data1->colli && exit->data1->colli->shapes) {
            exit->data1->byte3 = 0;
            for (s32 i = 0; i < exit->data1->colli->shapeCount; i++) exit->data1->colli->shapes[i].pushMask &= (u8)~0x7u;
        }
    }
    if (!task->child) Build(task, r, pe, de);
}

// ---- Exit -------------------------------------------------------------------------------------

void TubeExitInit(Task* task) {
    PartSetup(task, g_exports.Object(T_EXIT_LAND), kExitShapes, 2, TubeExitExec, TubeExitDraw, TubeExitFree);
}

void TubeExitExec(Task* task) {
    TaskData1* d = task->data1;
    // Frames since the last ride frame. Stopping at 100 keeps the byte from wrapping and dropping
    // below the limit of 10 tested further down.
    if (d->byte3 < 100) d->byte3++;
    switch (d->action) {
    case TUBE_EXIT_OPENING:
        // ang[2] is the phase of the lid's swing, not a turn of the exit. At 768 a frame it passes
        // 0x4000 on the 22nd frame, is held there until the timer exceeds 10, and then closes.
        d->ang[2] += 768;
        if (d->ang[2] > 0x4000) {
            d->timer++;
            d->ang[2] = 0x4000;
            if (d->timer > 10) d->action = TUBE_EXIT_CLOSING;
        }
        break;
    case TUBE_EXIT_CLOSING:
        d->ang[2] -= 384;
        // At 384 a frame the phase falls below 0x2000 after 22 frames; from there the lid snaps
        // shut with its sound instead of easing down.
        if (d->ang[2] < 0x2000) {
            SeStart(22, nullptr, 0, 0);
            d->ang[2] = 0;
            d->action = TUBE_EXIT_REST;
        }
        break;
    default:
        d->timer = 0;
        d->ang[2] = 0;
        break;
    }
    if (d->colli && d->colli->shapes) {
        // Pushing comes back only when the lid is at rest and more than 10 frames have passed
        // since the last ride frame.
        if (d->action == TUBE_EXIT_REST && d->byte3 > 10)
            for (s32 i = 0; i < d->colli->shapeCount; i++) d->colli->shapes[i].pushMask |= 0x7;
        ColliEnlist(task);
    }
    const PartWork* w = PartOf(task);
    if (w && d->action == TUBE_EXIT_REST && d->byte3 > 10 &&
        PlayerInSphere(&w->centre, PartRadius(w) + 15.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
}

void TubeExitDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!ViewDepthInRange(&d->pos, 60.0f, 600.0f)) return;
    const f32 s = kzSin(d->ang[2]);
    KZS_ANGLE lid, inner;
    // The lid opens in two stages. Up to a sine of 0.3 the lid pieces turn from 0 to 110 degrees
    // (0.15 gives 55); from there to 1 they stay at 110, which is 0x4E38, while the inner piece
    // turns from 0 to 110 (0.65 gives 55).
    if (s > 0.3f) {
        lid = 0x4E38;
        inner = (KZS_ANGLE)((s - 0.3f) * 110.0f * (1.0f / 0.7f) * 182.04445f);
    } else {
        lid = (KZS_ANGLE)(s * 110.0f * (1.0f / 0.3f) * 182.04445f);
        inner = 0;
    }
    const KZS_OBJECT* exit = g_exports.Object(T_EXIT);
    const bool listed = g_exports.SetList(T_TEX);
    if (!exit || !listed || !kzPushMatrix()) return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    kzRotateX(kzMatrixStack.current, d->ang[0]);
    DrawCtrlSet(0x2400);
    if (exit->model) kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(exit->model));
    DrawCtrlClear(0x2400);
    // The body's children at their nodes, each turned about y by its node's angle: the inner
    // piece raised with the rider's push and turned about z, the lid pieces turned about x.
    s32 n = 0;
    for (const KZS_OBJECT* part = exit->child; part && n < kExitPartsMax; part = part->sibling, n++) {
        // Breaking out still reaches the pop after the loop, so the outer matrix is given back.
        if (!kzPushMatrix()) break;
        KZS_MATRIX* m = kzMatrixStack.current;
        kzTranslate(m, part->pos[0], part->pos[1] + (n == 0 ? d->scale.x + 3.0f * s : 0.0f), part->pos[2]);
        if (part->ang[1]) kzRotateY(m, part->ang[1]);
        if (n == 0)
            kzRotateZ(m, inner);
        else
            kzRotateX(m, lid);
        if (part->model) kzDrawMeshModel(static_cast<KZS_MESH_MODEL*>(part->model));
        kzPopMatrix();
    }
    kzPopMatrix();
}

void TubeExitFree(Task* task) {
    PartFree(task);
}

// ---- Entrance ---------------------------------------------------------------------------------

void TubeEntranceInit(Task* task) {
    PartSetup(task, g_exports.Object(T_ENTRY_LAND), kEntryShapes, 3, TubeEntranceExec, TubeEntranceDraw,
              TubeEntranceFree);
}

namespace {
// Opens the entrance and replaces the cap with 36 pieces, six columns of six rows. The rows start
// 15 to 30.5 above the origin, and the j - 2 term sends the lowest ones down and the upper ones
// up. The two piece models alternate like a checkerboard.
void CapBreak(Task* task) {
    TaskData1* d = task->data1;
    ScoreAdd(20);
    SeStart(3, nullptr, 0, 0);
    d->action = TUBE_CAP_OPEN;
    d->timer = 0;
    KZS_MATRIX m = ComObjIdentity;
    kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(&m, d->ang[1]);
    for (s32 k = 0; k < 6; k++) {
        const KZS_ANGLE a = -2048 + 1365 * k;
        for (s32 j = 0; j < 6; j++) {
            const KZS_VECTOR lp = {2.0f * kzCos(a) + 5.0f, 3.1f * (f32)j + 15.0f, 2.0f * kzSin(a) + 5.0f * (f32)k - 15.0f};
            const KZS_VECTOR lv = {kzCos(a), 0.3f * Rand() + 0.5f * (f32)(j - 2), kzSin(a)};
            KZS_VECTOR p, v;
            kzCalcPoint(&m, &p, &lp, 0);
            kzCalcPoint(&m, &v, &lv, 1);
            v.x *= 0.8f + 1.5f * Rand();
            v.y *= 0.8f + 1.5f * Rand();
            v.z *= 0.8f + 1.5f * Rand();
            const KZS_ANGLE ang[3] = {0, a + d->ang[1], 0};
            CrashPieceAdd(&p, ang, g_exports.RootModel(T_CAP_PIECE0 + ((j + k) & 1)),
                          g_exports.ListLoaded(T_TEX), -1000000.0f, nullptr, &v, 0x12000);
        }
    }
    PlayerReboundFromEnemy(0);
}

// Switches the cap child's flag and its shapes together. It may be called on every frame, and with
// no cap at all, as when the child could not be created.
void CapSwitch(Task* cap, bool on) {
    if (!cap || !cap->data1 || !cap->data1->colli) return;
    ColliInfo* ci = cap->data1->colli;
    if (on)
        ci->flags |= 0x40;
    else
        ci->flags &= (u16)~0x40;
    ShapesOn(cap, on);
}
} // namespace

// While closed it waits for player 0 to break the cap; while open it draws the player in and hands
// the ride to the controller. After 180 frames, or once the ride is handed over, it closes again.
void TubeEntranceExec(Task* task) {
    TaskData1* d = task->data1;
    PartWork* w = PartOf(task);
    Task* cap = task->child;
    if (d->action == TUBE_CAP_CLOSED) {
        // For the first 100 closed frames the cap is drawn but cannot be hit, and after a ride the
        // entrance's own shapes stay off as well, since they are switched on only in the branch
        // below.
        if ((u16)d->timer < 100) {
            d->timer++;
        } else {
            if (cap) {
                CapSwitch(cap, true);
            } else if ((cap = ComObjColliChildCreate(task, kCapShape, 1, 0)) != nullptr) {
                // The child is created once and then switched on and off, so its position needs
                // working out only here.
                KZS_MATRIX m = ComObjIdentity;
                kzTranslate(&m, d->pos.x, d->pos.y, d->pos.z);
                kzRotateY(&m, d->ang[1]);
                kzCalcPoint(&m, &cap->data1->pos, &kCapNode, 0);
            }
            ShapesOn(task, true);
            const TaskData1* p1 = PlayerData1Tbl[0];
            const TaskWork64* w64 = PlayerWork64Tbl[0];
            if (cap && p1 && w64) {
                const ColliHit* hit = ColliHitByPlayer(cap);
                const KZS_VECTOR& v = PlayerMove(const_cast<TaskWork64*>(w64))->velocity;
                const f32 speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // A touch alone is not enough: the player must also be in action 13 and moving
                // faster than 0.5 a frame.
                if (hit && hit->other && speed > 0.5f && p1->action == 13) CapBreak(task);
            }
        }
    } else if (d->action == TUBE_CAP_OPEN) {
        CapSwitch(cap, false);
        ShapesOn(task, false);
        const s16 was = d->timer++;
        if (was > 180) {
            d->action = TUBE_CAP_CLOSED;
            d->timer = 0;
        }
        const TaskData1* p1 = PlayerData1Tbl[0];
        // The action is tested again because the timer above may just have closed the cap.
        if (p1 && d->action == TUBE_CAP_OPEN) {
            // From the player to a point 15 above the entrance's origin; within 5 units of it the
            // ride begins.
            KZS_VECTOR v = {d->pos.x - p1->pos.x, d->pos.y - p1->pos.y + 15.0f, d->pos.z - p1->pos.z};
            const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (l < 5.0f) {
                // The controller is two levels up, past the exit. TubeRideStart accepts null, and
                // the cap closes whether or not a ride began.
                Task* controller = task->parent ? task->parent->parent : nullptr;
                TubeRideStart(controller);
                d->action = TUBE_CAP_CLOSED;
                d->timer = 0;
                d->status &= (u16)~0x100;
                ColliEnlist(task);
                return;
            }
            if (d->timer == 35) {
                SeStart(4, nullptr, 0, 0);
                VibStart(0, 10, 0, 5);
            }
            // A steady pull of 0.8 toward that point, from the frame after the sound. l cannot be
            // 0 here because distances under 5 have already returned.
            if (d->timer >= 36) PlayerRequestWithPush(0, v.x * 0.8f / l, v.y * 0.8f / l, v.z * 0.8f / l);
        }
    }
    if (w && d->action == TUBE_CAP_OPEN && PlayerInSphere(&w->centre, PartRadius(w) + 30.0f))
        d->status |= 0x100;
    else
        d->status &= (u16)~0x100;
    ColliEnlist(task);
}

void TubeEntranceDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!ViewDepthInRange(&d->pos, 60.0f, 600.0f)) return;
    if (!g_exports.SetListFor(T_TEX, {T_ENTRY_BODY, T_ENTRY_GLOW0, T_ENTRY_GLOW1, T_ENTRY_PIECE, T_ENTRY_SCROLL}) ||
        !kzPushMatrix())
        return;
    kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
    kzRotateY(kzMatrixStack.current, d->ang[1]);
    DrawMesh(T_ENTRY_BODY);
    // The sine takes about 171 frames for a full turn, and its absolute value makes the glow swell
    // twice in that time.
    const f32 pulse = std::fabs(kzSin((KZS_ANGLE)(((u32)GameFrameCount * 384u) & 0xFFFFu)));
    if (KZS_MESH_MODEL* glow = g_exports.Mesh(T_ENTRY_GLOW0))
        LateDrawModelParam(glow, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, pulse));
    if (KZS_MESH_MODEL* glow = g_exports.Mesh(T_ENTRY_GLOW1))
        LateDrawModelParam(glow, ArgbLerp(0xFF101010u, 0xFFFFFFFFu, FrameBlinkFactor(20, 35, 3)));
    // The cap at its node, queued with that matrix; the late list takes the point the sphere test
    // and the depth sort use in the current matrix's own frame (the node's origin here).
    if (!(d->action == TUBE_CAP_OPEN && (u16)d->timer >= 2) && kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, kCapNode.x, kCapNode.y, kCapNode.z);
        const KZS_VECTOR origin = {0.0f, 0.0f, 0.0f};
        LateDrawAddTask(&origin, task, TubeEntranceCapDraw, 10.0f);
        kzPopMatrix();
    }
    const KZS_VECTOR pieces[3] = {{-0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 51.5f}, {-0.5f, 0.0f, -51.5f}};
    for (const KZS_VECTOR& p : pieces) {
        if (!kzPushMatrix()) break;
        kzTranslate(kzMatrixStack.current, p.x, p.y, p.z);
        DrawMesh(T_ENTRY_PIECE);
        kzPopMatrix();
    }
    // The texture shift advances by 16 every 18 frames and wraps at 512, so frame 180 gives 160
    // and the cycle repeats after 576 frames.
    if (KZS_MESH_MODEL* scroll = g_exports.Mesh(T_ENTRY_SCROLL))
        LateDrawModelParam2(scroll, 0, (u16)(((GameFrameCount / 18) * 16) & 0x1FF));
    kzPopMatrix();
}

// Called from the late list with the matrix TubeEntranceDraw queued, so it places nothing itself.
void TubeEntranceCapDraw(Task*) {
    DrawMesh(T_ENTRY_CAP);
}

void TubeEntranceFree(Task* task) {
    PartFree(task);
}

// ---- Rings ------------------------------------------------------------------------------------

void TubeRingExec(Task* task) {
    TaskData1* d = task->data1;
    // One full turn in 128 frames; the mask keeps the angle within a turn.
    d->ang[2] = (d->ang[2] + 512) & 0xFFFF;
    // A player within 35 units lifts the brightness halfway to 1 each frame, before the decay
    // below: 0.1 becomes 0.55, then about 0.54. Left alone, a fully lit ring fades back to 0.1 in
    // roughly 130 frames.
    if (PlayerInSphere(&d->pos, 35.0f)) d->scale.x += (1.0f - d->scale.x) * 0.5f;
    d->scale.x *= 0.983f;
    if (d->scale.x < 0.1f) d->scale.x = 0.1f;
}

void TubeRingDraw(Task* task) {
    const TaskData1* d = task->data1;
    if (!ViewDepthInRange(&d->pos, 50.0f, 800.0f)) return;
    // The ring is one of the tube's models: it draws with the tube's list, and not at all without
    // it (the exit and the entrance, which may have bound it, often lie beyond their own range).
    if (!g_exports.SetListFor(T_TEX, {T_RING})) return;
    const u8 fog = KzFogEnable; // given back as found after the ring
    // Past this point the function must run on to its last line, or the fog would stay off for
    // whatever is drawn next.
    StageDrawFog(0);
    if (kzPushMatrix()) {
        kzTranslate(kzMatrixStack.current, d->pos.x, d->pos.y, d->pos.z);
        kzRotateY(kzMatrixStack.current, d->ang[1]);
        kzRotateX(kzMatrixStack.current, d->ang[0]);
        kzRotateZ(kzMatrixStack.current, d->ang[2]);
        // The brightness becomes one grey level copied into red, green and blue: 0.1 gives 25 and
        // the colour 0xFF191919.
        s32 g = (s32)(d->scale.x * 255.0f);
        if (g > 255) g = 255;
        if (KZS_MESH_MODEL* ring = g_exports.Mesh(T_RING))
            LateDrawModelParam(ring, 0xFF000000u + (u32)g * 0x10101u);
        kzPopMatrix();
    }
    StageDrawFog(fog);
}
