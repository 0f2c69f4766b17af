// The first final boss's glide paths (see last1.h): the inhale carries player 1 along a long
// rising path from the water's edge to the mouth; the last bubble rain lays four short paths on
// top of the body beside an updraft column that lifts the player to the weak point. Each use
// makes turned copies of the stored paths, a chain of path-control tasks that let players ride
// them, and a tube of glowing particles travelling along each.
#include <cmath>
#include <cstring>

#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/stage_play.h"
#include "src/task.h"
#include "src/vibration.h"

// Stored path points get their lengths and angles at startup. GlideChainCreate then makes turned
// copies, hands each copy to a path-control task and links those tasks through the ChainLink in
// work64. A link owns its copy, while the emitter under it and the emitter's particles borrow the
// points. GlideChainFree runs down the chain and clears the two globals at the last link, so a new
// chain has to wait until the old one is gone. The updraft stands apart: it follows the boss's
// phase, but the bubble rain also sets its action to burst or end it.
Task* GlideChainFirst = nullptr;
PathData* GlidePathFirst = nullptr;
Task* UpdraftTask = nullptr;


namespace {
constexpr const char* kFile = "glidepath";

// The last point repeats the seventeenth, so the path runs on to x -48.74 and then backs to
// -63.34.
const KZS_VECTOR kInhaleL[19] = {
    {-195.71f, 28.91f, 207.67f}, {-214.21f, 26.54f, 198.64f}, {-231.77f, 25.79f, 184.55f}, {-244.73f, 28.87f, 169.37f},
    {-255.21f, 35.77f, 150.27f}, {-259.84f, 45.54f, 130.49f}, {-259.78f, 58.59f, 103.33f}, {-253.61f, 71.77f, 87.78f},
    {-243.13f, 85.07f, 68.49f},  {-227.17f, 94.44f, 53.44f},  {-208.32f, 100.44f, 43.36f}, {-190.1f, 104.87f, 36.45f},
    {-160.73f, 114.14f, 26.19f}, {-138.64f, 121.62f, 18.11f}, {-110.57f, 133.57f, 9.32f},  {-85.42f, 143.23f, 2.77f},
    {-63.34f, 152.47f, 0.31f},   {-48.74f, 157.53f, 0.31f},   {-63.34f, 152.47f, 0.31f}};
const KZS_VECTOR kInhaleR[19] = {
    {-195.53f, 28.91f, -207.37f}, {-214.04f, 26.54f, -198.44f}, {-231.6f, 25.79f, -184.45f}, {-244.46f, 28.87f, -169.27f},
    {-254.94f, 35.77f, -150.27f}, {-259.58f, 45.54f, -130.49f}, {-259.57f, 58.59f, -103.43f}, {-253.45f, 71.77f, -87.88f},
    {-242.97f, 85.07f, -68.59f},  {-227.06f, 94.44f, -53.64f},  {-208.2f, 100.44f, -43.56f},  {-190.08f, 104.87f, -36.65f},
    {-160.62f, 114.14f, -26.38f}, {-138.5f, 121.62f, -18.31f},  {-110.48f, 133.57f, -9.52f},  {-85.37f, 143.23f, -2.97f},
    {-63.34f, 152.47f, -0.51f},   {-48.74f, 157.53f, -0.51f},   {-63.34f, 152.47f, -0.51f}};
// The second and fourth path end on their own second point: they run inward to the third point and
// turn back. The other two go straight through.
const KZS_VECTOR kTop[4][4] = {
    {{-40.59f, 168.23f, 47.62f}, {-27.94f, 171.49f, 34.46f}, {-15.78f, 172.97f, 21.82f}, {-7.75f, 172.95f, 13.46f}},
    {{39.98f, 165.29f, 35.56f}, {27.83f, 168.57f, 22.92f}, {19.79f, 169.25f, 14.56f}, {27.83f, 168.57f, 22.92f}},
    {{-41.07f, 168.23f, -47.41f}, {-28.41f, 171.49f, -34.25f}, {-16.25f, 172.97f, -21.61f}, {-8.22f, 172.95f, -13.25f}},
    {{39.89f, 165.29f, -34.25f}, {27.73f, 168.57f, -21.61f}, {19.7f, 169.25f, -13.25f}, {27.73f, 168.57f, -21.61f}},
};

struct Points {
    PathPoint1 inhaleL[19], inhaleR[19], top[4][4];
    Points() {
        for (s32 i = 0; i < 19; i++) {
            inhaleL[i] = {0, 0, 0.0f, kInhaleL[i]};
            inhaleR[i] = {0, 0, 0.0f, kInhaleR[i]};
        }
        for (s32 k = 0; k < 4; k++)
            for (s32 i = 0; i < 4; i++)
                top[k][i] = {0, 0, 0.0f, kTop[k][i]};
    }
};
// Must stay above g_filler: objects in one source file are constructed in the order of their
// definitions, and g_filler works on these points.
Points g_points;

// The link record in a chain task's 64-byte slot.
struct ChainLink {
    Task* next;
    PathData* copy;
};

ChainLink* Link(Task* t) {
    return t ? reinterpret_cast<ChainLink*>(t->work64) : nullptr;
}

// An unknown form gives 0, which makes GlidePathCopy return a copy with null points instead of
// reading records of unknown size.
u32 PointSize(s16 form) {
    switch (form) {
    case 0: return sizeof(PathPoint0);
    case 1: return sizeof(PathPoint1);
    case 2: return sizeof(PathPoint2);
    default: return 0;
    }
}

// The tube particle's record (memory manager, in its 64-byte slot).
struct TubeRec {
    f32 speed;
    f32 dist;
    // Segments finished so far. The points pointer moves on with it, so points[0] starts the
    // current segment and dist is measured from there.
    u16 segment;
    u16 count;
    s32 spinX, spinY;
    KZS_VECTOR dir;
    PathPoint1* points;
};
struct EmitterRec {
    f32 speed;
    u16 count;
    PathData* copy;
};
} // namespace

// Ridden underfoot: the controller lays the box of the copy's points on its first frame.
PathData LastBoss1InhaleL = {1, 19, 0.0f, g_points.inhaleL, PathCtrlInitFeet};
PathData LastBoss1InhaleR = {1, 19, 0.0f, g_points.inhaleR, PathCtrlInitFeet};
PathData LastBoss1Top[4] = {{1, 4, 0.0f, g_points.top[0], PathCtrlInitFeet},
                            {1, 4, 0.0f, g_points.top[1], PathCtrlInitFeet},
                            {1, 4, 0.0f, g_points.top[2], PathCtrlInitFeet},
                            {1, 4, 0.0f, g_points.top[3], PathCtrlInitFeet}};
PathData* LastBoss1InhaleListL[1] = {&LastBoss1InhaleL};
PathData* LastBoss1InhaleListR[1] = {&LastBoss1InhaleR};
PathData* LastBoss1TopList[4] = {&LastBoss1Top[0], &LastBoss1Top[1], &LastBoss1Top[2], &LastBoss1Top[3]};

// Each point describes the segment that leaves it: its length and its direction as two angles. The
// last point has no segment, so it gets length 0 and the angles of the point before, which must
// already be filled. The length is taken before kzUnitVector, which overwrites d. On the first top
// path the segments measure about 18.5, 17.6 and 11.6, and 47.7 is returned.
f32 GlidePathPointsFill(PathPoint1* p, s32 count) {
    f32 total = 0.0f;
    for (s32 i = 0; i < count; i++) {
        if (i + 1 < count) {
            KZS_VECTOR d = {p[i + 1].pos.x - p[i].pos.x, p[i + 1].pos.y - p[i].pos.y, p[i + 1].pos.z - p[i].pos.z};
            p[i].segLen = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            total += p[i].segLen;
            kzUnitVector(&d);
            s32 ax = 0, ay = 0;
            PathUpToAngles(&d, &ax, &ay);
            p[i].angX = (s16)ax;
            p[i].angY = (s16)ay;
        } else {
            p[i].segLen = 0.0f;
            if (i > 0) {
                p[i].angX = p[i - 1].angX;
                p[i].angY = p[i - 1].angY;
            }
        }
    }
    return total;
}

namespace {
struct Filler {
    Filler() {
        LastBoss1InhaleL.length = GlidePathPointsFill(g_points.inhaleL, 19);
        LastBoss1InhaleR.length = GlidePathPointsFill(g_points.inhaleR, 19);
        for (s32 k = 0; k < 4; k++)
            LastBoss1Top[k].length = GlidePathPointsFill(g_points.top[k], 4);
    }
};
const Filler g_filler;
} // namespace

// The caller gets two blocks, the record and its points, and has to free both. When the points
// cannot be had the record is given back too, so null means that nothing is left allocated.
PathData* GlidePathCopy(const PathData* path) {
    if (!path) return nullptr;
    auto* copy = static_cast<PathData*>(MemAllocG(sizeof(PathData), kFile, 90));
    if (!copy) return nullptr;
    *copy = *path;
    const u32 bytes = (u32)(path->count > 0 ? path->count : 0) * PointSize(path->form);
    void* points = bytes ? MemAllocG(bytes, kFile, 110) : nullptr;
    if (bytes && !points) {
        MemFreeG(copy, kFile, 112);
        return nullptr;
    }
    if (bytes && path->points) std::memcpy(points, path->points, bytes);
    copy->points = points;
    return copy;
}

// Turns about the vertical axis through the world origin and writes in place, so it must be given
// a copy: turning a stored path would add up from use to use. The angles cannot be turned
// directly, so they go through a vector and back. Lengths do not change under a turn and are kept.
void GlidePathTurn(PathData* copy, s32 angle) {
    if (!copy || !copy->points || copy->form != 1) return;
    KZS_MATRIX m = kzUnitMatrix;
    kzRotateY(&m, angle);
    auto* p = static_cast<PathPoint1*>(copy->points);
    for (s32 i = 0; i < copy->count; i++) {
        KZS_VECTOR up;
        PathAnglesToUp(p[i].angX, p[i].angY, &up);
        kzCalcVector(&p[i].pos, &p[i].pos, &m);
        KZS_VECTOR turned;
        kzCalcVector(&up, &turned, &m);
        s32 ax = 0, ay = 0;
        PathUpToAngles(&turned, &ax, &ay);
        p[i].angX = (s16)ax;
        p[i].angY = (s16)ay;
    }
}

Task* GlideChainCreate(PathData** list, s32 count, s32 angle) {
    if (GlideChainFirst || !list) return nullptr;
    // Decided from the stored records, because the copies have other addresses.
    const bool marker = list[0] == &LastBoss1InhaleL || list[0] == &LastBoss1InhaleR;
    Task* last = nullptr;
    for (s32 i = 0; i < count; i++) {
        PathData* copy = GlidePathCopy(list[i]);
        if (!copy) continue;
        GlidePathTurn(copy, angle);
        if (!copy->control) {
            PathRecordFree(copy, kFile, 202, 205);
            continue;
        }
        Task* t = PathCtrlCreate(copy->control);
        if (!t) {
            PathRecordFree(copy, kFile, 202, 205);
            continue;
        }
        PathCtrlWorkOf(t)->path = copy;
        auto* link = static_cast<ChainLink*>(MemCallocG(1, sizeof(TaskWork64), kFile, 265));
        t->work64 = reinterpret_cast<TaskWork64*>(link);
        // Set before the link is checked: a task retired for want of a link still passes through
        // GlideChainFree, which then finds the copy in the path work and frees it.
        t->dest = GlideChainFree;
        if (!link) {
            TaskRetire(t);
            continue;
        }
        link->copy = copy;
        if (!GlideChainFirst) {
            GlideChainFirst = t;
            GlidePathFirst = copy;
        } else if (ChainLink* prev = Link(last)) {
            prev->next = t;
        }
        last = t;
        // The emitter is only for show; if it cannot be made, the path still works.
        TubeEmitterCreate(t, copy);
    }
    if (marker && GlideChainFirst) {
        Task* m = TaskSpawnChild(TASK_DATA1, PerchExec, GlideChainFirst);
        if (m) {
            PathGetPoint(GlidePathFirst, 3, &m->data1->pos);
            // The value 3 << 2 fills the defence bits and leaves the two attack bits at 0. The
            // sphere sits on a point of the turned copy, and without a collision shape the marker
            // is retired at once.
            if (!ColliAttachOne(m, {.form = COLLI_FORM_SPHERE, .state = 3 << 2, .a = 7.0f}, 3)) TaskRetire(m);
        }
    }
    return GlideChainFirst;
}

// Each link retires the next one, and the last clears the globals and player 1's path bit. Until
// then GlideChainFirst stays set and GlideChainCreate refuses to start a second chain over the
// remains of the first.
void GlideChainFree(Task* task) {
    ChainLink* link = Link(task);
    PathCtrlWork* w = PathCtrlWorkOf(task);
    PathData* copy = link ? link->copy : (w ? w->path : nullptr);
    // A task whose link could not be had never joined the chain: the chain and the rider's
    // path bit stay as they are.
    if (link && link->next) {
        TaskRetire(link->next);
    } else if (link) {
        if (TaskData1* p = PlayerData1Tbl[0]) p->status &= (u16)~PLST_PATH;
        GlideChainFirst = nullptr;
        GlidePathFirst = nullptr;
    }
    // Cleared before the copy is freed, so the path work does not keep a pointer to it.
    if (w) w->path = nullptr;
    // Whoever rides this link's copy (or was handed it) lets go before it goes, whichever link
    // of the chain it is.
    PathRecordFree(copy, kFile, 202, 205);
    if (link) MemFreeG(link, kFile, 208);
    task->work64 = nullptr;
}

// ---- Tube effect ----
Task* TubeEmitterCreate(Task* chain, PathData* copy) {
    if (!chain || !copy) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, TubeEmitterExec, chain);
    if (!t) return nullptr;
    t->data1->timer = 10;
    auto* r = reinterpret_cast<EmitterRec*>(t->work64);
    *r = {3.0f, (u16)copy->count, copy};
    return t;
}

void TubeEmitterExec(Task* t) {
    // The emitter also stops on GameHoldFlag while its particles do not: during a hold those under
    // way run on to the end of the path and no new ones follow.
    if (TimeStopMask || GameHoldFlag || !t->data1 || !t->work64) return;
    TaskData1* d = t->data1;
    // The test comes before the decrement, so a timer of 10 fires on the eleventh step. At 3 units
    // a step the particles follow each other 33 units apart.
    if (d->timer-- == 0) {
        const auto* r = reinterpret_cast<EmitterRec*>(t->work64);
        TubeParticleCreate(t, r->count, r->copy->points);
        d->timer = 10;
    }
}

Task* TubeParticleCreate(Task* emitter, s32 count, void* points) {
    if (!emitter || count < 2 || !points) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK64, TubeParticleExec, emitter);
    if (!t) return nullptr;
    static_assert(sizeof(TubeRec) <= sizeof(TaskWork64));
    auto* r = reinterpret_cast<TubeRec*>(t->work64);
    auto* p = static_cast<PathPoint1*>(points);
    KZS_VECTOR dir = {p[1].pos.x - p[0].pos.x, p[1].pos.y - p[0].pos.y, p[1].pos.z - p[0].pos.z};
    kzUnitVector(&dir);
    *r = {3.0f, 0.0f, 0, (u16)count, 0x1000, 0x1000, dir, p};
    t->data1->pos = p[0].pos;
    // The second pass: the depth-sorted one reaches no child of the chain's link (it has no
    // display and no TaskData1 of its own).
    t->disp2 = TubeParticleDisplay;
    return t;
}

void TubeParticleExec(Task* t) {
    if (TimeStopMask || !t->data1 || !t->work64) return;
    TaskData1* d = t->data1;
    auto* r = reinterpret_cast<TubeRec*>(t->work64);
    r->dist += r->speed;
    // The overshoot is carried into the next segment: with a first segment of 18.5, the seventh
    // step reaches 21 and starts the second at about 2.5. One segment at most is passed in a step,
    // which is enough while segments are longer than the speed.
    if (r->dist > r->points->segLen) {
        r->segment++;
        // Four points make three segments, so the particle ends when segment reaches 3. This keeps
        // the read of points + 1 below inside the copy.
        if (r->segment >= r->count - 1) {
            TaskRetire(t);
            return;
        }
        r->dist -= r->points->segLen;
        r->points++;
        const PathPoint1* n = r->points + 1;
        KZS_VECTOR dir = {n->pos.x - r->points->pos.x, n->pos.y - r->points->pos.y, n->pos.z - r->points->pos.z};
        kzUnitVector(&dir);
        r->dir = dir;
    }
    d->ang[0] = (d->ang[0] + r->spinX) & 0xFFFF;
    d->ang[1] = (d->ang[1] + r->spinY) & 0xFFFF;
    d->pos = {r->points->pos.x + r->dir.x * r->dist, r->points->pos.y + r->dir.y * r->dist,
              r->points->pos.z + r->dir.z * r->dist};
}

void TubeParticleDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (!d) return;
    const KZS_VECTOR at = {d->pos.x, d->pos.y - 2.0f, d->pos.z};
    // The angle gains 0x1000 a step, so the size swings between 0.15 and 0.25 once in 16 steps.
    LastBoss1SpriteDraw(&LastBoss1EffTex, 5, &at, kzSin(d->ang[0]) * 0.05f + 0.2f, 1.0f, 64);
}

// ---- Updraft ----
namespace {
// A spent updraft stays until the boss goes, so an older one's destructor must not forget a
// newer one.
void UpdraftFree(Task* task) {
    TaskManagerForget(task, &UpdraftTask);
}
// True also promises that player 1's TaskData1 exists, which UPDRAFT_HOLD relies on. A player on a
// path or within 40 units of the centre, measured flat, is left alone.
bool Liftable() {
    const TaskData1* p = PlayerData1Tbl[0];
    const PlayerWork* pw = PlayerWorkTbl[0];
    if (!p) return false;
    if (p->status & PLST_PATH) return false;
    if (std::sqrt(p->pos.x * p->pos.x + p->pos.z * p->pos.z) < 40.0f) return false;
    return !(p->action == 57 && pw && pw->motion.cur == 202);
}
f32 UpwardVelocity() {
    return PlayerWork64Tbl[0] ? PlayerMove(PlayerWork64Tbl[0])->velocity.y : 0.0f;
}
u8 BossPhase(const Task* t) {
    const auto* bd = t->work16 ? SlotAs<const TaskData1*>(t->work16->word[0]) : nullptr;
    return bd ? bd->action : 0;
}
} // namespace

Task* UpdraftCreate(Task* boss) {
    if (!boss || !boss->data1) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1 | TASK_WORK16, UpdraftExec, boss);
    if (!t) return nullptr;
    SlotSet(t->work16->word[0], boss->data1);
    t->dest = UpdraftFree;
    UpdraftTask = t;
    return t;
}

void UpdraftExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask) return;
    const u8 phase = BossPhase(t);
    const bool live = phase == L1_BUBBLE || phase == L1_BUMP;
    switch (d->action) {
    case UPDRAFT_RISE:
        if (d->pos.y < 150.0f) d->pos.y += 2.0f;
        if (d->pos.y >= 150.0f) {
            d->pos.y = 150.0f;
            d->action = UPDRAFT_HOLD;
        }
        // Comes after the height test, so a boss that has left its bubble phases overrides a
        // change to UPDRAFT_HOLD made in the same step.
        if (!live) d->action = UPDRAFT_END;
        if (Liftable() && UpwardVelocity() <= 0.0f) PlayerRequestWithPush(0, 0.0f, 4.0f, 0.0f);
        break;
    case UPDRAFT_HOLD:
        if (!live) d->action = UPDRAFT_END;
        if (Liftable()) {
            const TaskData1* p = PlayerData1Tbl[0];
            // While the player is below the top and rising no faster than 1, the timer is set back
            // to 3 on each step, so the pushes go on. Once that no longer holds, the pushes left
            // in the timer run out.
            if (p->pos.y < d->pos.y && UpwardVelocity() <= 1.0f) {
                VibStart(0, 5, 0, 1);
                d->timer = 3;
            }
            if (d->timer > 0) {
                PlayerRequestWithPush(0, 0.0f, 0.22f, 0.0f);
                d->timer--;
            }
        }
        break;
    case UPDRAFT_END: TaskRetire(t); break;
    // The rain enters this state with the timer at 20. The decrement comes first, so the push is
    // given at 19 down to 11, nine steps in all. The boss's phase is not looked at here, and at 0
    // the column turns spent without being retired.
    case UPDRAFT_BURST:
        if (d->timer == 0)
            d->action = UPDRAFT_SPENT;
        else
            d->timer--;
        if (Liftable() && d->timer > 10) PlayerRequestWithPush(0, 0.0f, 0.65f, 0.0f);
        break;
    default: break;
    }
}
