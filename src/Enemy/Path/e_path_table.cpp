// The twelve flight paths of the path fliers and the steps they share: reading a flier's SET
// record, the trigger test, one step along the path (or straight on after it) and the hover at
// the path end.
//
// The paths are program data: path 6 is a straight run laid out point for point; the others
// are built once, on first use, as bending and gently climbing runs of equal segments with the
// point counts and lengths the fliers were placed for. Point coordinates are offsets from the
// flier's placement in the frame of its path heading.
#include <cmath>

#include "src/Enemy/Path/e_path.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/set.h"
#include "src/task.h"
#include "src/utility.h"

namespace {

// Path 6: four points; the run ends on reaching 1000 (the last segment is never flown).
PathPoint1 g_path6[4] = {{0, 0, 200.0f, {600.0f, 0.0f, -298.0f}},
                         {0, 0, 800.0f, {400.0f, 0.0f, -298.0f}},
                         {0, 0, 200.0f, {-400.0f, 0.0f, -298.0f}},
                         {0, 0, 0.0f, {-600.0f, 0.0f, -298.0f}}};

// How a built path bends: point count, length, turn per segment (the second half of the
// segments turns back), climb amplitude (pitch over one sine period along the path) and bank
// (the first point angle while turning).
struct PathShape {
    s16 count;
    f32 length;
    s32 turn;
    s32 climb;
    s16 bank;
};
const PathShape kShapes[EPATH_PATH_COUNT] = {
    {17, 1762.01f, 0x500, 0x100, 0x800},
    {13, 1813.06f, -0x600, 0, -0x800},
    {27, 2553.73f, 0x300, 0x80, 0x600},
    {16, 1070.64f, 0x700, -0x100, 0xa00},
    {67, 1793.55f, 0x200, 0x80, 0x400},
    {32, 1922.81f, -0x300, 0x100, -0x600},
    {4, 1200.0f, 0, 0, 0},
    {11, 1375.92f, 0x800, 0, 0x800},
    {25, 521.99f, 0xa00, 0x100, 0xc00},
    {17, 1754.77f, -0x500, -0x80, -0x800},
    {11, 1371.66f, -0x800, 0, -0x800},
    {27, 2563.63f, -0x300, 0x80, -0x600},
};
constexpr s32 kPointTotal = 17 + 13 + 27 + 16 + 67 + 32 + 11 + 25 + 17 + 11 + 27;

PathPoint1 g_points[kPointTotal];
PathData g_paths[EPATH_PATH_COUNT];
bool g_built = false;

f32 Distance(const KZS_VECTOR& a, const KZS_VECTOR& b) {
    const f32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Fills count points of equal segments; returns the sum of the segment lengths.
f32 BuildPath(const PathShape& s, PathPoint1* pts) {
    const s32 segs = s.count - 1;
    const f32 step = s.length / (f32)segs;
    f32 heading = (f32)M_PI; // the runs start toward -x, as path 6
    KZS_VECTOR p = {0.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < s.count; i++) {
        const s32 turn = i < segs / 2 ? s.turn : -s.turn;
        pts[i].pos = p;
        pts[i].angX = (s16)(i < segs ? (turn > 0 ? s.bank : -s.bank) : 0);
        pts[i].angY = 0;
        const f32 pitch = kzAngleToRadians(s.climb) * (f32)std::sin(2.0 * M_PI * i / segs);
        heading += kzAngleToRadians(turn);
        p = {p.x + step * std::cos(pitch) * std::cos(heading), p.y + step * std::sin(pitch),
             p.z - step * std::cos(pitch) * std::sin(heading)};
    }
    f32 sum = 0.0f;
    for (s32 i = 0; i < s.count; i++) {
        pts[i].segLen = i + 1 < s.count ? Distance(pts[i].pos, pts[i + 1].pos) : 0.0f;
        sum += pts[i].segLen;
    }
    return sum;
}

void BuildTable() {
    PathPoint1* next = g_points;
    for (s32 n = 0; n < EPATH_PATH_COUNT; n++) {
        PathData& path = g_paths[n];
        path.form = 1;
        path.count = kShapes[n].count;
        path.control = nullptr;
        if (n == 6) {
            path.points = g_path6;
            path.length = kShapes[n].length;
            continue;
        }
        path.points = next;
        path.length = BuildPath(kShapes[n], next);
        next += kShapes[n].count;
    }
    g_built = true;
}

// The path distance of point n, 0 for a point beyond the path.
f32 PointDistance(const PathData* path, s32 n) {
    f32 d = 0.0f;
    if (!path || n >= path->count || !PathLengthTo(path, n, &d)) return 0.0f;
    return d;
}

f32 Fraction(f32 v) {
    return v - std::trunc(v);
}

// The nearest player's position minus the flier's, or the last movement without a player.
KZS_VECTOR TowardPlayer(const TaskData1* d, const EnemyWork* w) {
    const TaskData1* p = PlayerData1Tbl[NearestPlayer(&d->pos)];
    if (!p) return w->vel;
    return {p->pos.x - d->pos.x, p->pos.y - d->pos.y, p->pos.z - d->pos.z};
}

// x and z angles from the path's point angles: the up vector turned about x by the first,
// about z by the second and about y by the path heading.
void Bank(TaskData1* d, s32 first, s32 second, s32 heading) {
    const KZS_VECTOR u = EnemyTurnY(EnemyTurnZ(EnemyTurnX({0.0f, 1.0f, 0.0f}, first), second), heading);
    const f32 s = u.z > 1.0f ? 1.0f : u.z < -1.0f ? -1.0f : u.z;
    d->ang[0] = kzAngleFromRadians(std::asin(s));
    d->ang[2] = kzAngleFromRadians(-std::atan2(u.x, u.y));
}

} // namespace

void EPathFace(TaskData1* d, const KZS_VECTOR& dir) {
    const KZS_VECTOR t = EnemyTurnX(EnemyTurnZ(dir, -d->ang[2]), -d->ang[0]);
    if (t.x == 0.0f && t.z == 0.0f) return; // no horizontal direction: keep the heading
    d->ang[1] = kzAngleFromRadians(-std::atan2(t.z, t.x));
}

PathData* EPathGet(s32 n) {
    if (!g_built) BuildTable();
    if (n < 0 || n >= EPATH_PATH_COUNT) n = 0;
    return &g_paths[n];
}

PathCtrlWork* EPathWorkNew(Task* task, TaskData1* d, EnemyWork* w, const char* file, s32 line) {
    auto* pw = static_cast<PathCtrlWork*>(MemCallocG(1, sizeof(PathCtrlWork), file, line));
    if (!pw) {
        TaskRetire(task);
        return nullptr;
    }
    SlotSet(task->work16, pw);
    EPathSelect(d, pw, w);
    return pw;
}

void EPathSelect(TaskData1* d, PathCtrlWork* pw, EnemyWork* w) {
    if (!d || !w) return;
    // The three parameters are read as numbers from here on (the trigger offset and radius, the
    // start point, and each flier's own fraction): one that is not (NaN, infinite) is 0.
    d->scale = {SetParamFloat(d->scale.x), SetParamFloat(d->scale.y), SetParamFloat(d->scale.z)};
    const u16 rx = (u16)d->ang[0], rz = (u16)d->ang[2];
    PathData* path = EPathGet((rx >> 12) & 0xf);
    if (pw) pw->path = path;
    d->byte3 = (u8)((rx >> 4) & 0xff);
    w->accel.x = PointDistance(path, (rz >> 8) & 0xff);
    w->accel.y = PointDistance(path, rz & 0xff);
    const f32 startPoint = std::fabs(Fraction(d->scale.y)) * 100.0f; // rounded to single first
    EPathFlown(w) = PointDistance(path, kzFloatToInt(startPoint));
    w->zoneOffset = d->scale;
    w->leash = std::fabs(Fraction(d->scale.x)) * 400.0f + 10.0f;
    EPathHeading(w) = d->ang[1] & 0xff00;
    w->home = d->pos;
    d->ang[0] = d->ang[2] = 0;
}

s32 EPathTrigger(Task* task, TaskData1* d, EnemyWork* w) {
    if (!task || !d || !w) return 0;
    const KZS_VECTOR c = {w->home.x + w->zoneOffset.x, w->home.y + w->zoneOffset.y,
                          w->home.z + w->zoneOffset.z};
    for (s32 i = 0; i < 2; i++) {
        const TaskData1* p = PlayerData1Tbl[i];
        if (!p || Distance(p->pos, c) >= w->leash) continue;
        d->action = EPATH_FLY;
        // Started, the flier has spent its SET entry.
        if (task->setStatus) task->setStatus->flags &= (u16) ~(SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE);
        return 1;
    }
    return 0;
}

void EPathStep(TaskData1* d, EnemyWork* w, PathCtrlWork* pw, const EPathStepKind* kind) {
    if (TimeStopMask || !d || !w || !kind) return;
    const PathData* path = pw ? pw->path : nullptr;
    if (d->action == EPATH_FLY && path) {
        f32 speed = kind->speed;
        const f32 left = path->length - EPathFlown(w);
        if ((d->byte3 & EPATH_FLAG_HOVER) && left <= 50.0f) {
            speed = left * speed * 0.2f;
            if (speed < 0.3f) speed = 0.3f;
        }
        EPathFlown(w) += speed;
        s32 seg = 0;
        PathPos pp{};
        pp.dist = EPathFlown(w);
        if (PathFindSegment(path, pp.dist, &seg) && seg < path->count - 2 && PathEval(path, &pp)) {
            KZS_VECTOR p = pp.pos;
            if (d->byte3 & EPATH_FLAG_MIRROR) p.x = -p.x;
            p = EnemyTurnY(p, EPathHeading(w));
            d->pos = {w->home.x + p.x, w->home.y + p.y, w->home.z + p.z};
            if (kind->bob) {
                d->pos.y += 3.0f * kzSin(EPathPhase(w));
                EPathPhase(w) += 1024;
            }
            if (pw->state != EPATH_PLACED) {
                w->lastPos = d->pos; // put on the path: no movement yet
                pw->state = EPATH_PLACED;
            }
            w->vel = {d->pos.x - w->lastPos.x, d->pos.y - w->lastPos.y, d->pos.z - w->lastPos.z};
            if (kind->upright || path == &g_paths[4])
                d->ang[0] = d->ang[2] = 0;
            else
                Bank(d, pp.angX, pp.angY, EPathHeading(w));
            const KZS_VECTOR back = {-w->vel.x, -w->vel.y, -w->vel.z};
            EPathFace(d, kind->face == EPATH_FACE_PLAYER ? TowardPlayer(d, w)
                         : kind->face == EPATH_FACE_BACK ? back
                                                         : w->vel);
            return;
        }
        d->action = (d->byte3 & EPATH_FLAG_HOVER) ? EPATH_HOVER : EPATH_STRAIGHT;
    }
    d->pos = {d->pos.x + w->vel.x, d->pos.y + w->vel.y, d->pos.z + w->vel.z};
}

void EPathHover(TaskData1* d, EnemyWork* w) {
    if (TimeStopMask || !d || !w) return;
    d->pos.y += kzCos(EPathPhase(w)) * 0.2f;
    EPathPhase(w) += 1024;
    for (s32 i : {0, 2}) {
        const s32 a = (s16)d->ang[i];
        d->ang[i] = a > 256 ? a - 256 : a < -256 ? a + 256 : 0;
    }
    EPathFace(d, TowardPlayer(d, w));
}
