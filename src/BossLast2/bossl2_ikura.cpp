// The second final boss's roe bubbles (see last2.h): a launcher gathers a shell of bubbles in
// front of the boss on the active player's side and fires them, one or two at a time, along bent
// paths that home in on the active player, each leaving a short dark-red smoke trail. The slot
// table, the burst, the wobble, the flash and the smoke drawing are the first final boss's.
#include <cmath>
#include <cstring>

#include "src/BossCommon/boss_draw.h"
#include "src/BossCommon/boss_nodes.h"
#include "src/BossLast1/last1.h"
#include "src/BossLast2/last2.h"
#include "src/datalib.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/random.h"

// Runs a barrage as a small task tree: a launcher builds bubbles as its child tasks, fires them
// and waits until no child is left, while each bubble runs its own states from gathering to
// flight. The two meet in the shared RoeSlots table, where a bubble is listed until Launch takes
// it out, so a volley draws from those still waiting. With status bit 0x100 the launcher loops
// through building and firing; without it, it ends in L2R_DONE until RoeLauncherDone collects it.
// In flight each bubble leaves one smoke segment a frame.
const s16 RoeLauncherCounts[3] = {9, 40, 80};

namespace {
const char* const kFile = "bossl2_ikura";
constexpr f32 kShell = 250.0f;

// Kept in the task's work16. From the end of L2B_LAUNCH on, start, c1, c2 and target are the
// control points of a cubic curve and t is the place on it; before that, start is where the
// gathering began.
struct BubbleRec {
    u8 slot;
    s32 phase, phaseStep; // wobble phase and its step (256-511)
    KZS_VECTOR home;
    f32 scale, scaleStep;
    KZS_VECTOR axis;
    KZS_VECTOR velocity;
    KZS_VECTOR start, c1, c2, target;
    f32 t, dt, acc;
    s32 homing;
    f32 travel; // distance from the start to home while gathering
    KZS_VECTOR last;
    f32 camDist;
};


BubbleRec* Bubble(const Task* t) {
    return t && t->work16 ? reinterpret_cast<BubbleRec*>(t->work16) : nullptr;
}

using kzvec::Len;
using kzvec::Sub;

void LauncherFree(Task* t) {
    if (LastBoss2Extra* x = LastBoss2ExtraOf(LastBoss2Task))
        if (x->launcher == t) x->launcher = nullptr;
}

// Clears the entry only while it still points at this task: Launch may have emptied it, and
// RoeLauncherCreate wipes the table, so the index can by now belong to another bubble.
void BubbleFree(Task* t) {
    const BubbleRec* r = Bubble(t);
    if (r && r->slot < 128 && RoeSlots[r->slot] == t) RoeSlots[r->slot] = nullptr;
}

bool Holding() {
    return LastBoss2Holding() == 1;
}

const TaskData1* Active() {
    return PlayerData1Tbl[LastBoss2Active()];
}

s32 ISqrt(s32 v) {
    s32 r = 0;
    while ((r + 1) * (r + 1) <= v)
        r++;
    return r;
}

// Each bubble's slot is the running count, so slots 0 to total - 1 are filled without gaps, which
// Volley relies on when it draws one at random. If a creation fails, the counts shrink to what was
// made.
void Build(Task* t, RoeRainRec* r) {
    const s32 total = r->total > 128 ? 128 : r->total;
    const s32 n = ISqrt(total);
    if (n <= 0) {
        r->total = r->remaining = 0;
        return;
    }
    // Rows are the rounded-down root, columns enough to hold the rest: 9 gives 3 by 3, 40 gives 6
    // by 7 with two places unused, 80 gives 8 by 10.
    const s32 m = n + (total - n * n + n - 1) / n;
    const s32 active = LastBoss2Active();
    s32 made = 0;
    for (s32 k = 1; k <= n && made < total; k++) {
        for (s32 j = 1; j <= m && made < total; j++) {
            KZS_VECTOR home;
            RoeShellPoint(n, m, k, j, active, &home);
            if (!RoeBubbleCreate(t, &home, made)) {
                r->total = r->remaining = (s16)made;
                return;
            }
            made++;
        }
    }
    r->total = r->remaining = (s16)made;
}

// Once out of RoeSlots the bubble can't be picked by a later volley, but it stays a child of the
// launcher, which still waits for it.
void Launch(Task* bubble) {
    BubbleRec* b = Bubble(bubble);
    bubble->data1->action = L2B_LAUNCH;
    // Gathering left index at 1; back at 0, it makes RoeBubbleExec run the first-frame setup of
    // L2B_LAUNCH.
    bubble->data1->index = 0;
    if (b && b->slot < 128 && RoeSlots[b->slot] == bubble) RoeSlots[b->slot] = nullptr;
    if (RoeRainRec* r = RoeRainRecOf(bubble->parent))
        if (r->remaining > 0) r->remaining--;
}

// Fires one bubble from a shell of nine, two from other sizes. From a random slot it steps
// forward, wrapping, to the first bubble still waiting: with nine slots and a draw of 7, empty
// slots 7 and 8 lead on to 0. The budget allows one full round per shot, so an emptied table ends
// the loop.
void Volley(Task* t, RoeRainRec* r) {
    const s32 total = r->total > 128 ? 128 : r->total;
    if (total <= 0) return;
    s32 shots = r->total == 9 ? 1 : 2;
    s32 at = GameRandom() % total, budget = total;
    while (shots > 0 && budget-- > 0) {
        Task* b = RoeSlots[at];
        at = at + 1 >= total ? 0 : at + 1;
        if (!b) continue;
        Launch(b);
        shots--;
        at = GameRandom() % total;
        budget = total;
    }
    (void)t;
}

// ---- Smoke ----
struct SmokeColours {
    u32 c[15];
    // Alpha is 0xFF at index 0, 0xE0 at 1 and then falls by 0x10 a step to 0x10 at 14.
    SmokeColours() : c{} {
        for (s32 i = 0; i < 15; i++)
            c[i] = ((i == 0 ? 0xFFu : 0xE0u - 0x10u * (u32)(i - 1)) << 24) | 0x330011u;
    }
};
const SmokeColours kSmoke;

KZS_OBJECT* FlashModel() {
    static DataExportCache cache;
    return static_cast<KZS_OBJECT*>(DataExportOnce(&cache, "object_bosslast2_ikura_flash", "RoeFlash"));
}

void SmokeDisplay(Task* t) {
    const TaskData1* d = t->data1;
    if (!d || !CameraData1) return;
    if (Len(Sub(CameraData1->pos, d->pos)) > 500.0f) return;
    RoeSmokeDraw(d, kSmoke.c, 15, 0);
}
} // namespace

const RoeFlashLook RoeFlashLookLast2 = {FlashModel, &LastBoss2EffTex};

// Puts grid point (k, j) on a sphere of radius kShell about the origin, with 0x10000 to a full
// turn. Dividing by n + 1 and m + 1 keeps points off the edges: three columns for active 0 get
// yaws -0x5800, -0x4000 and -0x2800, centred on positive z; otherwise 0x2800, 0x4000 and 0x5800
// centre on negative z.
void RoeShellPoint(s32 n, s32 m, s32 k, s32 j, s32 active, KZS_VECTOR* out) {
    if (!out || n <= 0 || m <= 0) return;
    const s32 pitch = -0x3000 + k * (0x6000 / (n + 1));
    const s32 yaw = (active == 0 ? -0x7000 : 0x1000) + j * (0x6000 / (m + 1));
    *out = {kzCos(yaw) * kzCos(pitch) * kShell, -kzSin(pitch) * kShell, -kzSin(yaw) * kzCos(pitch) * kShell};
}

Task* RoeLauncherCreate(Task* boss, s32 kind) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, RoeLauncherExec, boss);
    if (!t) return nullptr;
    auto* r = static_cast<RoeRainRec*>(MemCallocG(1, sizeof(RoeRainRec), kFile, 170));
    if (!r) {
        TaskRetire(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(r);
    kind = kind < 0 ? 0 : kind > 2 ? 2 : kind;
    r->total = r->remaining = RoeLauncherCounts[kind];
    t->data1->byte3 = (u8)kind;
    // One table serves every launcher, so bubbles left from an earlier one can no longer be fired
    // after this.
    std::memset(RoeSlots, 0, sizeof RoeSlots);
    t->dest = LauncherFree;
    return t;
}

// A finished launcher is retired here, so its pointer must not be used after a result of 1. A
// missing launcher also counts as done.
s32 RoeLauncherDone(Task* launcher) {
    if (!launcher || !launcher->data1) return 1;
    if (launcher->data1->action != L2R_DONE) return 0;
    TaskRetire(launcher);
    return 1;
}

// Timers stand still during a time stop or hold, since those return first. With the repeat bit the
// first volley comes 90 frames after the build, 60 in L2R_READY and 30 in L2R_FIRE; without it,
// L2R_READY lasts until the action is changed from outside this function.
void RoeLauncherExec(Task* t) {
    TaskData1* d = t->data1;
    RoeRainRec* r = RoeRainRecOf(t);
    if (!d || !r || TimeStopMask || GameHoldFlag || Holding()) return;
    if (LastBoss2Switching()) {
        TaskRetire(t);
        return;
    }
    const bool repeat = (d->status & 0x100) != 0;
    switch (d->action) {
    case L2R_BUILD:
        Build(t, r);
        if (repeat) d->timer = 60;
        d->action = L2R_READY;
        break;
    case L2R_READY:
        if (repeat && --d->timer <= 0) {
            d->timer = 30;
            d->action = L2R_FIRE;
        }
        break;
    case L2R_FIRE:
        // Bubbles in flight are children too, so this waits for the last one to be gone, not just
        // fired.
        if (!t->child) {
            if (repeat) {
                d->timer = 120;
                d->action = L2R_REBUILD;
            } else {
                d->action = L2R_DONE;
            }
            break;
        }
        if (--d->timer > 0) break;
        Volley(t, r);
        d->timer = 30;
        break;
    case L2R_REBUILD:
        if (--d->timer > 0) break;
        // Build may have cut the counts, so they are taken afresh from the kind.
        r->total = r->remaining = RoeLauncherCounts[d->byte3 <= 2 ? d->byte3 : 2];
        d->action = L2R_BUILD;
        break;
    default:
        break;
    }
}

Task* RoeBubbleCreate(Task* launcher, const KZS_VECTOR* home, s32 slot) {
    if (!launcher || !home || slot < 0 || slot >= 128) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, RoeBubbleExec, launcher);
    if (!t) return nullptr;
    auto* b = static_cast<BubbleRec*>(MemCallocG(1, sizeof(BubbleRec), kFile, 290));
    if (!b) {
        TaskRetire(t);
        return nullptr;
    }
    t->work16 = reinterpret_cast<TaskWork16*>(b);
    b->slot = (u8)slot;
    b->home = *home;
    b->scale = 1.0f;
    b->axis = {1.0f, 1.0f, 1.0f};
    b->phaseStep = 256 + (GameRandom() & 0xFF);
    t->dest = BubbleFree;
    if (!ColliAttachOne(t, {.form = COLLI_FORM_SPHERE, .state = 1, .attr = COLLI_ATTR_WORLD, .a = 5.0f}, 3)) {
        TaskRetire(t);
        return nullptr;
    }
    // Entered only once the record and collision exist, so a bubble that failed above is never
    // listed.
    RoeSlots[slot] = t;
    t->disp = RoeBubbleDisplay;
    return t;
}

void RoeBubbleExec(Task* t) {
    TaskData1* d = t->data1;
    BubbleRec* b = Bubble(t);
    if (!d || !b || TimeStopMask) return;
    switch (d->action) {
    case L2B_GATHER:
        if (d->index == 0) {
            b->start = d->pos;
            KZS_VECTOR v = Sub(b->home, d->pos);
            b->travel = kzUnitVector(&v);
            const f32 speed = 0.2f + 0.3f * BossRandom();
            b->velocity = {v.x * speed, v.y * speed, v.z * speed};
            d->index = 1;
        }
        d->pos = {d->pos.x + b->velocity.x, d->pos.y + b->velocity.y, d->pos.z + b->velocity.z};
        // Speed grows by a fifth a frame until it reaches 10; from a start of 0.2 that takes 22
        // frames.
        if (Len(b->velocity) < 10.0f) b->velocity = {b->velocity.x * 1.2f, b->velocity.y * 1.2f, b->velocity.z * 1.2f};
        // Compares the distance covered, not the distance left, because the last step can
        // overshoot; the bubble is then set exactly on home.
        if (Len(Sub(d->pos, b->start)) >= b->travel) {
            d->pos = b->home;
            b->velocity = {0.0f, 0.0f, 0.0f};
            d->action = L2B_HOVER;
        }
        break;
    case L2B_HOVER: {
        b->scale = RoeWobble(b->scale, &b->scaleStep);
        b->phase = (b->phase + b->phaseStep) & 0xFFFF;
        const f32 a = 0.02f * kzSin(b->phase);
        b->axis = {1.0f + a, 1.0f - a, 1.0f + a};
        break;
    }
    case L2B_LAUNCH: {
        if (d->index == 0) {
            d->timer = 30;
            if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
            RoeFlashCreate(t, 0, &RoeFlashLookLast2);
            SeStartAt(12, &d->pos, t, 0, 0);
            d->index = 1;
        }
        if (--d->timer > 0) break;
        const TaskData1* p = Active();
        b->target = p ? p->pos : KZS_VECTOR{0.0f, 0.0f, 0.0f};
        b->start = d->pos;
        const KZS_VECTOR span = Sub(b->target, b->start);
        const s32 bend = (1024 + (s32)(1024.0f * BossRandom())) * (GameRandom() & 1 ? 1 : -1);
        const f32 cs = kzCos(bend), sn = kzSin(bend);
        // The inner control points lie a quarter and three quarters along the span, turned by the
        // bend in the x-y plane; z passes through, so a shot purely along z stays straight. For a
        // span of (400, 0, 0) and a bend of 1024 (5.6 degrees), c1 is about (99.5, 9.8, 0) from
        // the start.
        for (s32 i = 0; i < 2; i++) {
            const f32 f = i == 0 ? 0.25f : 0.75f;
            const KZS_VECTOR o = {span.x * f, span.y * f, span.z * f};
            KZS_VECTOR& c = i == 0 ? b->c1 : b->c2;
            c = {b->start.x + o.x * cs - o.y * sn, b->start.y + o.x * sn + o.y * cs, b->start.z + o.z};
        }
        const f32 dist = Len(span);
        b->dt = dist > 0.0f ? 2.5f / dist : 1.0f;
        b->t = 0.0f;
        b->acc = 0.0f;
        b->homing = 10;
        d->action = L2B_FLIGHT;
        break;
    }
    case L2B_FLIGHT: {
        SeRepeatAt(11, t, &d->pos, 1, 0, 6);
        const f32 dist = Len(Sub(b->target, d->pos));
        if (dist < 10.0f) {
            SeStartAt(10, &d->pos, nullptr, 0, 0);
            SeSetVolume(nullptr, 10, 30);
            RoeBubbleBurst(t);
            SeStartAt(0x8015, &d->pos, nullptr, 0, 0);
            return;
        }
        if (dist > 2000.0f || (Holding() && std::fabs(d->pos.z) > 1450.0f)) {
            RoeBubbleBurst(t);
            return;
        }
        const KZS_VECTOR old = d->pos;
        if (dist > 50.0f && b->t <= 1.0f) {
            // The target follows the player for at most ten flight frames and then stays put. c1
            // and c2 are not recomputed, so only the curve's end swings.
            if (b->homing > 0) {
                b->homing--;
                if (!Holding())
                    if (const TaskData1* p = Active()) b->target = p->pos;
            }
            const f32 u = b->t, v = 1.0f - u;
            const f32 k0 = v * v * v, k1 = 3.0f * v * v * u, k2 = 3.0f * v * u * u, k3 = u * u * u;
            d->pos = {k0 * b->start.x + k1 * b->c1.x + k2 * b->c2.x + k3 * b->target.x,
                      k0 * b->start.y + k1 * b->c1.y + k2 * b->c2.y + k3 * b->target.y,
                      k0 * b->start.z + k1 * b->c1.z + k2 * b->c2.z + k3 * b->target.z};
        } else {
            // Within 50 units, or once t has passed 1 and the curve would run on beyond its end,
            // the bubble heads straight for the target.
            KZS_VECTOR to = Sub(b->target, d->pos);
            const f32 l = kzUnitVector(&to);
            f32 step = Len(Sub(d->pos, b->last));
            // Keeps the last frame's speed without passing the target; a bubble that had not moved
            // covers the whole rest at once.
            if (step <= 0.0f || step > l) step = l;
            d->pos = {d->pos.x + to.x * step, d->pos.y + to.y * step, d->pos.z + to.z * step};
        }
        // A start 500 units away gives a dt of 0.005, or 200 frames; acc climbs to about 0.01 in
        // the first ten frames or so, which cuts the flight to roughly 70.
        b->t += b->dt + b->acc;
        if (b->acc < 0.01f) b->acc += 0.001f;
        BL2IkuraSmokeCreate(&old, &d->pos);
        b->last = old;
        break;
    }
    default:
        break;
    }
    if (CameraData1) b->camDist = Len(Sub(CameraData1->pos, d->pos));
    if (d->action != L2B_FLIGHT) b->last = d->pos;
    const TaskData1* p = Active();
    if (!p) return;
    const f32 hx = p->pos.x - d->pos.x, hz = p->pos.z - d->pos.z;
    // Height is ignored. Farther out than this the bubble neither tests for a hit nor enlists its
    // sphere.
    if (std::sqrt(hx * hx + hz * hz) > 100.0f) return;
    if (ColliHit* hit = ColliHitByPlayer(t)) {
        const bool blocked = LastBoss1GuardBlocks(hit, t) == 1;
        if (blocked) {
            SeStartAt(10, &d->pos, nullptr, 0, 0);
            SeSetVolume(nullptr, 10, 30);
            LastBoss2PushPlayer(nullptr, 5.0f);
        }
        RoeBubbleBurst(t);
        if (blocked) LastBoss2Hold();
        return;
    }
    if (d->colli && d->colli->shapeCount) d->colli->shapes[0].centre = d->pos;
    ColliEnlist(t);
}

void RoeBubbleDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const BubbleRec* b = Bubble(t);
    if (!d || !b) return;
    static DataExportCache nearCache, farCache;
    const bool near = b->camDist <= 400.0f;
    auto* model = static_cast<KZS_OBJECT*>(near ? DataExportOnce(&nearCache, "object_bosslast2_ikura", "RoeBubble")
                                                : DataExportOnce(&farCache, "object_bosslast2_ikura_far", "RoeBubble"));
    // The bubble draws only with the fight's effects archive.
    if (!model || !TexListSetIfLoaded(&LastBoss2EffTex) || !kzPushMatrix()) return;
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    if (near) {
        kzRotateYOpt(0x4000, nullptr);
    } else if (CameraData1) {
        const KZS_VECTOR c = CameraData1->pos;
        // 10430.38 is 65536 / (2 * pi), so a quarter turn in radians becomes 0x4000.
        kzRotateYOpt(kzFloatToInt(std::atan2(c.x - d->pos.x, c.z - d->pos.z) * 10430.38f) & 0xFFFF, nullptr);
        kzRotateXOpt(AimPitch(t, &c) & 0xFFFF, nullptr);
    }
    kzScale(b->scale * b->axis.x, b->scale * b->axis.y, b->scale * b->axis.z);
    kzSetDrawMatrices();
    kzDrawObjectCallback(model, kzNodeDrawModel);
    kzPopMatrix();
    StageLightSet(StageLightObjIndex);
}

Task* BL2IkuraSmokeCreate(const KZS_VECTOR* from, const KZS_VECTOR* to) {
    if (!from || !to) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 2, BL2IkuraSmokeExec, "BL2IkuraSmokeExec");
    if (!t) return nullptr;
    const KZS_VECTOR v = Sub(*to, *from);
    t->data1->pos = *from;
    SegmentAngles(&v, t->data1->ang);
    t->data1->scale.x = Len(v);
    t->disp3 = SmokeDisplay;
    return t;
}

void BL2IkuraSmokeExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask) return;
    // Counting from zero, a segment goes on its twelfth frame, so a flying bubble trails about a
    // dozen.
    if (++d->timer > 11) TaskRetire(t);
}

// ---- The boss drawing's per-node hook ----
// The tracked nodes of the boss model by preorder number, each with its offset in the node's
// space. The model's own numbering is not at hand: tracked node i is preorder node i + 1 (the
// root, 0, is the body's frame), recorded at its origin.
void LastBoss2NodeHookBegin(KZS_OBJECT* model) {
    // Static, so the rows outlast this call: the capture begun here runs on until
    // LastBoss2NodeHookEnd.
    static BossNodeTrack rows[L2_NODES];
    // Nodes from L2_NODE_MATRICES up get no matrix, so a weak point mount must name a node below
    // that count.
    for (s32 i = 0; i < L2_NODES; ++i)
        rows[i] = {BossModelNode(model, i + 1), {0.0f, 0.0f, 0.0f}, &LastBoss2Nodes[i],
                   i < L2_NODE_MATRICES ? &LastBoss2NodeMatrices[i] : nullptr};
    BossNodeCaptureBegin(rows, L2_NODES);
}

void LastBoss2NodeHookEnd() {
    BossNodeCaptureEnd();
}
