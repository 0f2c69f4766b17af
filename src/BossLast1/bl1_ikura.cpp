// Roe bubbles (see last1.h): the first final boss fills the air with glowing bubbles that rise out
// of the water in four fans on four height rings, hover and wobble, and are fired one or two at a
// time along bent paths at player 1, each leaving a short smoke trail. Code 6 raises 80 bubbles
// around the body; the last rain (code 7) raises 55 on wider rings that bob in the updraft
// column and turn slowly about the centre. When half are gone the rain ends. The ring tables,
// the bubble burst, the wobble, the path flight and the smoke segment are shared with the second
// final boss's twin weapon.
#include <cmath>
#include <cstring>

#include "src/BossLast1/last1.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Camera/camera.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotiondraw.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kztexture.h"
#include "src/Kzutil/kzvec.h"
#include "src/OBJECT/ef_spark.h"
#include "src/c_colli.h"
#include "src/c_colli_one.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/datalib.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/sound.h"
#include "src/stage_frame.h"
#include "src/stage_play.h"
#include "src/stagelight.h"
#include "src/task.h"
#include "src/texture.h"
#include "src/utility.h"
#include "src/vibration.h"
#include "src/uvanim.h"

// A controller raises the bubbles in one step, waits in hover until its action is set to fire,
// then sends them off and clears away the rest once half are gone. Each bubble is a child task
// with its own states, and RoeSlots lists those that can still be picked. Firing or bursting takes
// a bubble off that list, and the controller's remaining count decides when the rain ends.
// RoeRainDone has to be polled afterwards, because it is what retires a finished controller. Smoke
// and sub-flashes are tasks of their own and outlive the bubble that made them.
const RoeRing RoeRingsNormal[4] = {{150, 220, 30, 0.2f}, {150, 220, 80, 0.3f}, {95, 180, 130, 0.3f}, {45, 130, 175, 0.1f}};
const RoeRing RoeRingsFinal[4] = {{215, 220, 30, 0.2f}, {165, 200, 80, 0.3f}, {115, 150, 130, 0.3f}, {85, 100, 170, 0.1f}};
// Indexed by the bubble's own slot number. An entry is a bare pointer, so it has to be cleared
// before its task is freed, and there is room for one rain at a time.
Task* RoeSlots[128] = {};

namespace {
constexpr const char* kFile = "bl1_ikura";
// Upper bounds, not counted in: angle 20000 is not below 16384 but is below 21504, so it lies in
// sector 2. The angle 65535 passes the whole table and gets sector 7 from the final return.
const u16 kSectorBounds[8] = {11264, 16384, 21504, 32767, 44032, 49152, 54272, 65535};
u32 g_state = 1;

enum : u8 { RAIN_RAISE = 0, RAIN_HOVER = 1, RAIN_FIRE = 2, RAIN_DONE = 4, RAIN_BURST = 5, RAIN_FADE = 6, RAIN_AWAY = 7 };
enum : u8 { DROP_RISE = 0, DROP_HOVER = 1, DROP_AIM = 2, DROP_FLY = 3, DROP_BURST = 4, DROP_FADE = 5, DROP_AWAY = 6 };

struct DropRec {
    u8 sector, slot;
    s32 wobble, spinPhase, spinStep;
    s32 final;
    // upV is the vertical speed, kept across steps for both the rise and the bobbing in the
    // updraft.
    f32 hDist, camDist, upV;
    u16 bob;
    f32 scale, prevScale, scaleStep;
    KZS_VECTOR axis;
    f32 rest;
    // End, start and the two control points of the curved flight, fixed when the aim ends.
    KZS_VECTOR T, S, C1, C2;
    // alpha runs from 0, fully shown, down towards -1.
    f32 dt, t, acc, alpha;
    KZS_VECTOR velocity, colliCentre;
};
DropRec* Drop(const Task* t) {
    return t && t->work16 ? reinterpret_cast<DropRec*>(t->work16) : nullptr;
}
// A record larger than the slot, allocated here and freed with the task as its 16-byte record.
template <class T> T* RecordInSlot(Task* t, s32 line) {
    // The record comes zeroed, so the create functions set just the fields that start at something
    // else.
    auto* r = static_cast<T*>(MemCallocG(1, sizeof(T), kFile, line));
    if (r) t->work16 = reinterpret_cast<TaskWork16*>(r);
    return r;
}

void RainFree(Task* t) {
    LastBoss1State* s = LastBoss1StateOf(t->parent);
    // Checked by identity, so a controller freed late does not wipe out the entry of its
    // successor.
    if (s && s->attackTask == t) s->attackTask = nullptr;
    SeStopOwner(t);
}

void DropFree(Task* t) {
    DropRec* r = Drop(t);
    if (r && r->slot < 128 && RoeSlots[r->slot] == t) RoeSlots[r->slot] = nullptr;
}

using kzvec::Len;
using kzvec::Sub;

// Attack goes into bits 0 and 1, defence into bits 2 and 3, and the upper four bits are kept. A
// new bubble has state 1; levels 3 and 3 make it 15.
void ShapeLevels(Task* t, s32 attack, s32 defence) {
    ColliInfo* ci = t->data1 ? t->data1->colli : nullptr;
    if (!ci || !ci->shapeCount) return;
    ci->shapes[0].state = (u8)((ci->shapes[0].state & ~0x0F) | (attack & 3) | ((defence & 3) << 2));
}


void SpinTurn(TaskData1* d, s32 s) {
    const f32 c = kzCos(s), n = kzSin(s);
    const f32 x = d->pos.x * c + d->pos.z * n;
    d->pos.z = d->pos.z * c - x * n;
    d->pos.x = x;
}

// The step comes from the controller, so the bubbles of one rain turn together.
s32 SpinStepOf(const Task* drop) {
    const RoeRainRec* r = RoeRainRecOf(drop ? drop->parent : nullptr);
    return r ? r->spinStep : 0;
}

// The bubble counts as gone from the moment it is fired, not when it lands. Index 0 makes its
// aiming step run its one-time setup.
void Fire(Task* drop) {
    DropRec* r = Drop(drop);
    drop->data1->action = DROP_AIM;
    drop->data1->index = 0;
    if (r && r->slot < 128) RoeSlots[r->slot] = nullptr;
    if (RoeRainRec* c = RoeRainRecOf(drop->parent))
        if (c->remaining > 0) c->remaining--;
}
} // namespace

RoeRainRec* RoeRainRecOf(const Task* controller) {
    return controller && controller->work16 ? reinterpret_cast<RoeRainRec*>(controller->work16) : nullptr;
}

// Moves its own state on and reseeds the game's generator from it, so each call also changes what
// later GameRandom calls return.
f32 RoeFraction() {
    g_state = g_state * 1103515245u + 12345u;
    GameRandomSeed(g_state);
    return (f32)GameRandom() / 32768.0f;
}

s32 RoeSector(s32 angle) {
    const s32 a = angle & 0xFFFF;
    for (s32 i = 0; i < 8; i++)
        if (kSectorBounds[i] > a) return i;
    return 7;
}

// Gives the player's sector and its two neighbours, wrapping at the ends: sector 0 yields 7, 0, 1.
// With no player it acts as for sector 0.
void RoePlayerSectors(u8* out) {
    const TaskData1* p = PlayerData1Tbl[0];
    const s32 s = p ? RoeSector(LastBoss1AngleDiff(&LastBoss1Points[5], &p->pos) & 0xFFFF) : 0;
    out[0] = (u8)(s == 0 ? 7 : s - 1);
    out[1] = (u8)s;
    out[2] = (u8)(s == 7 ? 0 : s + 1);
}

// Gives the turns that point the z axis along v, with 65536 to a full turn: (3, 0, 3) gives a
// heading of 8192. The ratio is clamped because rounding could take it past 1, where asin has no
// result. A zero vector leaves the output as it was.
void SegmentAngles(const KZS_VECTOR* v, s32* out) {
    if (!v || !out) return;
    const f32 len = Len(*v);
    if (len == 0.0f) return;
    out[1] = kzFloatToInt(std::atan2(v->x, v->z) * 65536.0f / 6.2831853f);
    f32 s = -v->y / len;
    s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
    out[0] = kzFloatToInt(std::asin(s) * 65536.0f / 6.2831853f);
    out[2] = 0;
}

// Swells fast and shrinks slowly. A step of 0.04 takes scale 1.0 to 1.12 in three calls; from
// there it loses 0.002 to 0.005 a call until it is at or below 0.9. Then a one in five chance per
// call starts the next swell, which keeps the bubbles out of step, and below 0.5 the swell is
// certain.
f32 RoeWobble(f32 scale, f32* step) {
    if (*step == 0.0f) *step = 0.04f - 0.01f * RoeFraction();
    if (scale >= 1.1f) {
        *step = 0.003f * RoeFraction() - 0.005f;
    } else if (scale <= 0.9f) {
        if (scale < 0.5f || RoeFraction() < 0.2f) *step = 0.04f - 0.01f * RoeFraction();
    }
    return scale + *step;
}

void UpdraftBuoy(f32* v, u16* bob, KZS_VECTOR* pos) {
    const TaskData1* u = UpdraftTask ? UpdraftTask->data1 : nullptr;
    if (!u || !v || !bob || !pos) return;
    const f32 h = u->pos.y;
    if (u->action == UPDRAFT_RISE && pos->y <= h) pos->y = h + RoeFraction();
    // A burst or spent column speeds the bubbles up without the cap of 2 used below, so they leave
    // the screen.
    if (u->action >= UPDRAFT_BURST) {
        *v += 0.05f;
    } else {
        if (std::fabs(*v) > 0.05f) *v *= 0.99f + 0.01f * RoeFraction();
        if (*bob != 0) {
            (*bob)--;
        } else if (pos->y <= h) {
            // Kicks a bubble that has sunk to the surface, then lets it coast for three steps.
            // With the surface at 150, a bubble at 140 gives 6 and gets the full 1.8; one at 148
            // gives -2 and ends at the least kick, 0.005.
            f32 k = (h - 4.0f) - pos->y;
            k = k > 0.0f ? 1.8f : k * 0.4f;
            k = k < 0.005f ? 0.005f : k > 1.8f ? 1.8f : k;
            *v += k;
            *bob = 3;
        }
        *v = (*v > 2.0f ? 2.0f : *v) - 0.01f;
    }
    pos->y += *v;
}

// ---- Controller ----
Task* RoeRainCreate(Task* boss, s32 anchorCount, s32 final, LastBoss1ShapeAnchor* anchors) {
    if (!boss) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, RoeRainExec, boss);
    if (!t) return nullptr;
    RoeRainRec* r = RecordInSlot<RoeRainRec>(t, 260);
    if (!r) {
        TaskRetire(t);
        return nullptr;
    }
    r->total = r->remaining = final ? 55 : 80;
    r->anchorCount = (s16)(anchors ? anchorCount : 0);
    r->anchors = anchors;
    r->final = final ? 1 : 0;
    std::memset(RoeSlots, 0, sizeof RoeSlots);
    t->dest = RainFree;
    return t;
}

// Returns 1 when there is nothing left to wait for, including a missing controller. The finished
// controller is retired here, so the caller must drop its pointer after a 1.
s32 RoeRainDone(Task* controller) {
    if (!controller || !controller->data1) return 1;
    if (controller->data1->action != RAIN_DONE) return 0;
    const RoeRainRec* r = RoeRainRecOf(controller);
    TaskRetire(controller);
    if (r && r->final && UpdraftTask && UpdraftTask->data1) UpdraftTask->data1->action = UPDRAFT_END;
    return 1;
}

Task* RoeRandomDrop(Task* controller) {
    const RoeRainRec* r = RoeRainRecOf(controller);
    if (!r || r->total <= 0) return nullptr;
    const s32 total = r->total > 128 ? 128 : r->total;
    const s32 start = kzFloatToInt(RoeFraction() * (f32)total) % total;
    // Searches the full table from a random start, so null means that it is empty.
    for (s32 i = 0; i < 128; i++) {
        Task* d = RoeSlots[(start + i) % 128];
        if (d) return d;
    }
    return nullptr;
}

namespace {
void Raise(Task* t, RoeRainRec* r) {
    const RoeRing* rings = r->final ? RoeRingsFinal : RoeRingsNormal;
    s32 counts[4];
    // The share is read for the lowest and highest ring, and the middle two split what is left. Of
    // 80 bubbles the rings get 16, 28, 28 and 8.
    counts[0] = kzFloatToInt((f32)r->total * rings[0].share);
    counts[3] = kzFloatToInt((f32)r->total * rings[3].share);
    counts[1] = counts[2] = kzFloatToInt((f32)(r->total - counts[0] - counts[3]) * 0.5f);
    const s32 head = LastBoss1HeadAngle();
    s32 slot = 0;
    for (s32 ring = 0; ring < 4; ring++) {
        for (s32 q = 0; q < 4; q++) {
            const s32 n = counts[ring] / 4 + (q < counts[ring] % 4 ? 1 : 0);
            if (n <= 0) continue;
            // A fan is 0x2800 wide, or 0x3C00 in the final rain, and two mirrored fans open from
            // the head's angle and two from the opposite side. Half a step of offset keeps them
            // from meeting on one line: four bubbles in 0x2800 stand at 1280, 3840, 6400 and 8960
            // from the base.
            s32 step = (r->final ? 0x3C00 : 0x2800) / n;
            if (q == 1 || q == 3) step = -step;
            const s32 base = head + (q < 2 ? 0x8000 : 0);
            for (s32 i = 0; i < n && slot < r->total && slot < 128; i++) {
                const s32 a = (base + step / 2 + step * i) & 0xFFFF;
                f32 radius = rings[ring].inner + RoeFraction() * (rings[ring].outer - rings[ring].inner);
                KZS_VECTOR pos = {radius * kzCos(a), rings[ring].height, -radius * kzSin(a)};
                for (s32 k = 0; k < r->anchorCount && r->anchors; k++) {
                    const LastBoss1ShapeAnchor& row = r->anchors[k];
                    const f32 dist = Len(Sub(pos, row.result));
                    if (dist < row.radius) {
                        // Moves the bubble outward along its own angle by the depth of the
                        // overlap. Later anchors see the new place; earlier ones are not tested
                        // again.
                        radius += row.radius - dist;
                        pos = {radius * kzCos(a), rings[ring].height, -radius * kzSin(a)};
                    }
                }
                if (!RoeDropCreate(t, &pos, RoeSector(a), slot)) {
                    // Cut short: the rain counts the bubbles it has, so half of them still ends it.
                    r->total = r->remaining = (s16)slot;
                    return;
                }
                slot++;
            }
        }
    }
}

void Rain(Task* t, RoeRainRec* r) {
    TaskData1* d = t->data1;
    // With 80 bubbles this holds at 40 left, with 55 at 27. It also holds for a rain that raised
    // none, and so keeps the modulo by total below from dividing by zero.
    if ((f32)r->remaining <= (f32)r->total * 0.5f) {
        d->index = 0;
        if (r->final) {
            d->action = RAIN_AWAY;
            if (UpdraftTask && UpdraftTask->data1) {
                UpdraftTask->data1->action = UPDRAFT_BURST;
                UpdraftTask->data1->timer = 20;
            }
            VibStart(0, 10, 1, 2);
        } else {
            d->action = RAIN_FADE;
        }
        return;
    }
    // Reaches its limit of 64 after 16 steps. It stands before the early returns, so the ring
    // keeps turning while no shots are fired.
    if (r->final) r->spinStep = r->spinStep + 4 > 64 ? 64 : r->spinStep + 4;
    if (r->final) {
        const LastBoss1State* s = LastBoss1StateOf(LastBoss1Task);
        const TaskData1* p = PlayerData1Tbl[0];
        if (s && s->weakPoint && s->weakPoint->data1 && p) {
            const f32 dx = p->pos.x - s->weakPoint->data1->pos.x, dz = p->pos.z - s->weakPoint->data1->pos.z;
            // A player within 80 units of the weak point, measured flat, is not shot at, and the
            // countdown waits as well.
            if (std::sqrt(dx * dx + dz * dz) < 80.0f) return;
        }
    }
    if (d->timer != 0) {
        d->timer--;
        return;
    }
    u8 sectors[3];
    RoePlayerSectors(sectors);
    s32 shots = r->final ? 2 : 1;
    const s32 total = r->total > 128 ? 128 : r->total;
    s32 start = kzFloatToInt(RoeFraction() * (f32)total) % total;
    Task* firstMet = nullptr;
    bool fired = false;
    for (s32 i = 0; i < total && shots > 0; i++) {
        Task* drop = RoeSlots[(start + i) % total];
        if (!drop) continue;
        if (!firstMet) firstMet = drop;
        const DropRec* dr = Drop(drop);
        const bool inside = dr && (dr->sector == sectors[0] || dr->sector == sectors[1] || dr->sector == sectors[2]);
        if (r->final || inside) {
            Fire(drop);
            fired = true;
            shots--;
            // A restart follows a spent shot, so the loop cannot run on without end.
            start = kzFloatToInt(RoeFraction() * (f32)total) % total;
            i = -1; // the next shot scans from its own start
            if (shots > 0 && !RoeRandomDrop(t)) break;
        }
    }
    // With no bubble in the player's three sectors, the first one found is fired instead.
    // Otherwise the count would stand still and the rain could not reach its end.
    if (!fired && !r->final && firstMet) Fire(firstMet);
    d->timer = 60;
}
// Up to two random bubbles leave their slots into the action; none left: the rain is done.
void TakeTwo(Task* t, u8 action) {
    // Picked bubbles leave the table at once, so the second pick cannot return the first. With 40
    // left, twenty calls empty the table and the next one reports the rain done.
    for (s32 k = 0; k < 2; k++) {
        Task* drop = RoeRandomDrop(t);
        if (!drop) {
            t->data1->action = RAIN_DONE;
            return;
        }
        if (DropRec* dr = Drop(drop)) RoeSlots[dr->slot] = nullptr;
        drop->data1->action = action;
        drop->data1->index = 0;
    }
}
} // namespace

void RoeRainExec(Task* t) {
    TaskData1* d = t->data1;
    RoeRainRec* r = RoeRainRecOf(t);
    if (!d || !r || TimeStopMask || GameHoldFlag) return;
    switch (d->action) {
    case RAIN_RAISE:
        Raise(t, r);
        d->action = RAIN_HOVER;
        break;
    case RAIN_FIRE:
        // A stun holds back the countdown and the test for the end of the rain along with the
        // shots.
        if (LastBoss1StunRequest == 1) break;
        Rain(t, r);
        break;
    case RAIN_BURST: TakeTwo(t, DROP_BURST); break;
    case RAIN_FADE:
        if (GameFrameCount % 5 == 0) TakeTwo(t, DROP_FADE);
        break;
    case RAIN_AWAY:
        if (d->index == 0) {
            for (Task*& slot : RoeSlots)
                if (slot) {
                    slot->data1->action = DROP_AWAY;
                    slot = nullptr;
                }
            // From here the controller waits for its last child, which includes bubbles fired
            // earlier and still in flight.
            d->index = 1;
        } else if (!t->child) {
            d->action = RAIN_DONE;
        }
        break;
    default: break;
    }
}

// ---- Bubbles ----
Task* RoeDropCreate(Task* controller, const KZS_VECTOR* position, s32 sector, s32 slot) {
    if (!controller || !position || slot < 0 || slot >= 128) return nullptr;
    Task* t = TaskSpawnChild(TASK_DATA1, RoeDropExec, controller);
    if (!t) return nullptr;
    DropRec* r = RecordInSlot<DropRec>(t, 330);
    if (!r) {
        TaskRetire(t);
        return nullptr;
    }
    TaskData1* d = t->data1;
    // The bubble starts below the water; the ring's height is kept in rest as the goal of the
    // rise.
    d->pos = {position->x, -10.0f, position->z};
    r->rest = position->y;
    r->scale = r->prevScale = 1.0f;
    r->axis = {1.0f, 1.0f, 1.0f};
    r->sector = (u8)sector;
    r->slot = (u8)slot;
    const RoeRainRec* c = RoeRainRecOf(controller);
    r->final = c ? c->final : 0;
    r->spinPhase = GameRandom();
    // One bob takes between about 51 and 256 steps, and the random phase keeps neighbours from
    // moving alike.
    r->spinStep = 0x100 + (GameRandom() & 0x3FF);
    t->dest = DropFree;
    if (!ColliAttachOne(
            t, {.form = COLLI_FORM_SPHERE, .state = 1, .attr = COLLI_ATTR_WORLD, .centre = d->pos, .a = 5.0f},
            3)) {
        TaskRetire(t);
        return nullptr;
    }
    // Entered last, so the table holds bubbles that are complete.
    RoeSlots[slot] = t;
    t->disp = RoeDropDisplay;
    return t;
}

void RoeBubbleBurst(Task* drop) {
    TaskData1* d = drop ? drop->data1 : nullptr;
    if (!d) return;
    // Fired bubbles were already taken off the count by Fire, so just those still rising or
    // hovering are counted here.
    if (d->action == DROP_RISE || d->action == DROP_HOVER)
        if (RoeRainRec* c = RoeRainRecOf(drop->parent))
            if (c->remaining > 0) c->remaining--;
    // A burst bubble leaves the slot table at once: it is freed only on its next step, after the
    // controller's, which would otherwise fire or pick it again and count it a second time.
    for (Task*& slot : RoeSlots)
        if (slot == drop) slot = nullptr;
    const KZS_VECTOR up = {0.0f, 0.2f, 0.0f};
    SparkSpawn(&d->pos, &up, 5.0f);
    TaskRetire(drop);
}

void RoeDropExec(Task* t) {
    TaskData1* d = t->data1;
    DropRec* r = Drop(t);
    if (!d || !r || TimeStopMask) return;
    switch (d->action) {
    case DROP_RISE:
        if (d->index == 0) {
            // Higher rings start much faster: a rest height of 175 gives 32 to 46 units a step,
            // one of 30 about 1. The speed then falls by a fifth per step but not below 1.5, so
            // the bubble does arrive.
            r->upV = r->rest * r->rest * (3.0f * RoeFraction() + 7.0f) * 0.00015f;
            d->index = 1;
        }
        d->pos.y += r->upV;
        r->upV = r->upV * 0.8f < 1.5f ? 1.5f : r->upV * 0.8f;
        if (d->pos.y >= r->rest) {
            d->pos.y = r->rest;
            r->upV = 0.0f;
            RoeFlashCreate(t, 0);
            d->action = DROP_HOVER;
        }
        break;
    case DROP_HOVER: {
        r->prevScale = r->scale;
        r->scale = RoeWobble(r->scale, &r->scaleStep);
        // A bubble of scale 1.0 adds 4096 and wobbles once in 16 steps; at 1.1 it adds 6144, at
        // 0.9 only 2048. The height runs in opposite phase to the width, by 2 percent either way.
        r->wobble = (r->wobble + kzFloatToInt((r->prevScale - 1.0f) * 2048.0f * 10.0f + 4096.0f)) & 0xFFFF;
        const f32 a = 0.02f * kzSin(r->wobble), b = 0.02f * kzSin(r->wobble + 0x8000);
        r->axis = {1.0f + a, 1.0f + b, 1.0f + a};
        if (r->final) {
            UpdraftBuoy(&r->upV, &r->bob, &d->pos);
            SpinTurn(d, SpinStepOf(t));
        } else {
            r->spinPhase = (r->spinPhase + r->spinStep) & 0xFFFF;
        }
        break;
    }
    case DROP_AIM:
        if (d->index == 0) {
            d->timer = 30;
            if (d->colli) d->colli->flags &= (u16)~COLLI_NEAR_LIST;
            RoeFlashCreate(t, 0);
            SeStartAt(0, &d->pos, nullptr, 0, 0);
            d->index = 1;
        }
        // The target is read after the 30 steps of warning, and it stays where the player stood at
        // that moment.
        if (d->timer > 0) {
            d->timer--;
            break;
        }
        if (const TaskData1* p = PlayerData1Tbl[0]) {
            r->T = p->pos;
            r->S = d->pos;
            // Both control points are pushed out to the larger of the two distances from the
            // origin, so the path bends around the centre instead of cutting through it. From
            // (100, 0, 0) to (0, 0, 100) the midpoint (50, 0, 50) moves out to about (70.7, 0,
            // 70.7).
            const f32 l = Len(r->T) > Len(r->S) ? Len(r->T) : Len(r->S);
            KZS_VECTOR c1 = {r->S.x + (r->T.x - r->S.x) * 0.5f, r->S.y + (r->T.y - r->S.y) * 0.5f, r->S.z + (r->T.z - r->S.z) * 0.5f};
            KZS_VECTOR c2 = {r->S.x + (r->T.x - r->S.x) * 0.75f, r->S.y + (r->T.y - r->S.y) * 0.75f,
                             r->S.z + (r->T.z - r->S.z) * 0.75f};
            kzUnitVector(&c1);
            kzUnitVector(&c2);
            r->C1 = {c1.x * l, c1.y * l, c1.z * l};
            r->C2 = {c2.x * l, c2.y * l, c2.z * l};
            const f32 st = Len(Sub(r->T, r->S));
            // Over 90 units dt is 0.05, about 20 steps for the curve. The acc term is added on top
            // and grows to about 0.01, which shortens the flight.
            r->dt = st > 0.0f ? 4.5f / st : 1.0f;
            r->t = 0.0f;
            r->acc = 0.0005f;
            ShapeLevels(t, 3, 3);
            d->action = DROP_FLY;
        }
        break;
    case DROP_FLY: {
        SeRepeatAt(11, t, &d->pos, 1, 0, 6);
        const f32 dist = Len(Sub(r->T, d->pos));
        if (dist < 10.0f) {
            SeStartAt(10, &d->pos, nullptr, 0, 10);
            SeStartAt(0x8015, &d->pos, nullptr, 0, 0);
            RoeBubbleBurst(t);
            return;
        }
        if (dist > 500.0f) {
            SeStartAt(10, &d->pos, nullptr, 0, -10);
            RoeBubbleBurst(t);
            return;
        }
        const KZS_VECTOR old = d->pos;
        if (r->t <= 1.0f) {
            const f32 u = r->t, v = 1.0f - u;
            const f32 b0 = v * v * v, b1 = 3.0f * v * v * u, b2 = 3.0f * v * u * u, b3 = u * u * u;
            d->pos = {b0 * r->S.x + b1 * r->C1.x + b2 * r->C2.x + b3 * r->T.x,
                      b0 * r->S.y + b1 * r->C1.y + b2 * r->C2.y + b3 * r->T.y,
                      b0 * r->S.z + b1 * r->C1.z + b2 * r->C2.z + b3 * r->T.z};
        } else {
            // The curve is used up but the bubble did not come within 10 units of the target: it
            // goes on in a straight line at the length of its last step.
            KZS_VECTOR to = Sub(r->T, d->pos);
            kzUnitVector(&to);
            const f32 step = Len(r->velocity);
            d->pos = {d->pos.x + to.x * step, d->pos.y + to.y * step, d->pos.z + to.z * step};
        }
        r->t += r->dt + r->acc;
        if (r->acc < 0.01f) r->acc += 0.001f;
        r->velocity = Sub(d->pos, old);
        // No parent is given, so the trail stays when the bubble bursts.
        BL1IkuraSmokeCreate(nullptr, &old, &d->pos);
        break;
    }
    case DROP_BURST:
        SeStartAt(10, &d->pos, nullptr, 0, -10);
        RoeBubbleBurst(t);
        return;
    case DROP_FADE:
        if (d->index == 0) {
            RoeFlashCreate(t, 0);
            d->timer = 60;
            d->index = 1;
        }
        if (d->timer == 30) RoeFlashCreate(t, 0);
        // The timer ends the fade: after 60 steps alpha stands at about -0.96, short of the -1
        // limit.
        if (d->timer-- <= 0) {
            TaskRetire(t);
            return;
        }
        r->alpha -= 0.016f;
        if (r->alpha < -1.0f) {
            TaskRetire(t);
            return;
        }
        break;
    default:
        if (UpdraftTask && UpdraftTask->data1) {
            UpdraftBuoy(&r->upV, &r->bob, &d->pos);
        } else {
            // No updraft to carry it (it could not be made): the bubble rises as if the column
            // were ending, so it still leaves and the rain can end.
            r->upV += 0.05f;
            d->pos.y += r->upV;
        }
        SpinTurn(d, SpinStepOf(t));
        if (d->pos.y > 400.0f) {
            TaskRetire(t);
            return;
        }
        break;
    }
    if (CameraData1) r->camDist = Len(Sub(CameraData1->pos, d->pos));
    // The same offset is used for drawing, so the sphere stays on the visible bubble while d->pos
    // itself does not bob.
    r->colliCentre = {d->pos.x, d->pos.y + 10.0f * kzSin(r->spinPhase), d->pos.z};
    if (const TaskData1* p = PlayerData1Tbl[0]) {
        const f32 hx = p->pos.x - d->pos.x, hz = p->pos.z - d->pos.z;
        r->hDist = std::sqrt(hx * hx + hz * hz);
        ColliHit* hit = r->hDist <= 100.0f ? ColliHitByPlayer(t) : nullptr;
        if (hit) {
            if (LastBoss1GuardBlocks(hit, t) == 1) {
                // A blocked hit drives the player on along the present flat heading at speed 5.
                // One standing still gets just the small lift, because a zero length cannot be
                // scaled.
                KZS_VECTOR v = PlayerWork64Tbl[0] ? PlayerMove(PlayerWork64Tbl[0])->velocity : KZS_VECTOR{0, 0, 0};
                v.y = 0.0f;
                const f32 l = Len(v);
                if (l > 0.0f) v = {v.x * 5.0f / l, 0.0f, v.z * 5.0f / l};
                PlayerSetVelocity(0, v.x, 1.0f, v.z);
                SeStartAt(10, &d->pos, nullptr, 0, 30);
                LastBoss1StunRequest = 1;
            } else {
                PlayerSetVelocity(0, 0.0f, 3.5f, 0.0f);
                SeStartAt(10, &d->pos, nullptr, 0, -10);
            }
            VibStart(0, 10, 1, 1);
            RoeBubbleBurst(t);
            return;
        }
    }
    // The shape follows the bubble before it is entered for this step. Bubbles that burst above
    // have returned and are not entered again.
    if (d->colli && d->colli->shapeCount) d->colli->shapes[0].centre = r->colliCentre;
    ColliEnlist(t);
}

void RoeDropDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const DropRec* r = Drop(t);
    static DataExportCache modelCache;
    KZS_CHUNK_MODEL* model = DataChunkModelOnce(&modelCache, "object_bl1_ikura", "RoeDropDisplay");
    if (!d || !r || !model || !TexListHoldsTexture(&LastBoss1EffTex)) return; // only with its pictures
    // Filled with the present state because LastBoss1FadeEnd runs even when no fade was begun.
    LastBoss1Fade kept = {DrawCtrlFlags, kzCurrentTexState ? kzCurrentTexState->attribute : 0u};
    if (r->alpha < 0.0f) {
        ConstMaterialColour = {r->alpha, r->alpha, r->alpha, r->alpha};
        kept = LastBoss1FadeBegin();
    }
    DrawCtrlSet(0x2400);
    kzSetTextureList(&LastBoss1EffTex);
    StageLightSet(9);
    if (kzPushMatrix()) {
        kzTranslateOpt(nullptr, d->pos.x, d->pos.y + 10.0f * kzSin(r->spinPhase), d->pos.z);
        kzRotateYOpt(0x4000, nullptr);
        const KZS_VECTOR s = {r->scale * r->axis.x, r->scale * r->axis.y, r->scale * r->axis.z};
        DrawModelScaled(&s, model);
        kzPopMatrix();
    }
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    LastBoss1FadeEnd(kept);
    StageLightSet(StageLightObjIndex);
}

// ---- Smoke segments and flashes ----
Task* BL1IkuraSmokeCreate(Task* parent, const KZS_VECTOR* from, const KZS_VECTOR* to) {
    if (!from || !to) return nullptr;
    Task* t = parent ? TaskSpawnChild(TASK_DATA1, BL1IkuraSmokeExec, parent)
                     : TaskSpawn(TASK_DATA1, 3, BL1IkuraSmokeExec, "BL1IkuraSmokeExec");
    if (!t) return nullptr;
    const KZS_VECTOR v = Sub(*to, *from);
    t->data1->pos = *from;
    // Start, direction and length describe the whole segment; the display stretches a shape of
    // length 1 along z to scale.x.
    SegmentAngles(&v, t->data1->ang);
    t->data1->scale.x = Len(v);
    t->disp3 = BL1IkuraSmokeDisplay;
    return t;
}

namespace {
// Red 0x33, green 0, blue 0x11; alpha 0xFF, then 0xE0 for ages 1-6, then 0x10 less per age.
struct SmokeColours {
    u32 c[20];
    SmokeColours() : c{} {
        for (s32 age = 0; age < 20; age++) {
            // The last age, 19, still has 0x10, so the subtraction does not run below zero.
            const u32 a = age == 0 ? 0xFFu : age <= 6 ? 0xE0u : 0xD0u - 0x10u * (u32)(age - 7);
            c[age] = (a << 24) | 0x330011u;
        }
    }
};
const SmokeColours kSmoke;
} // namespace

void RoeSmokeDraw(const TaskData1* d, const u32* colours, s32 count, s32 turned) {
    if (!d || !colours || count <= 0) return;
    const s32 age = d->timer < 0 ? 0 : d->timer;
    const u32 newer = colours[age < count ? age : count - 1];
    // The far end takes the colour of the next age. A flying bubble leaves one segment a step, so
    // this matches the near end of the segment behind and the trail shows no joints.
    const u32 older = colours[age + 1 < count ? age + 1 : count - 1];
    // Three corners with the first repeated, so the strip closes around the segment.
    static const f32 kXY[4][2] = {{0.0f, 0.5f}, {1.0f, -0.25f}, {-1.0f, -0.25f}, {0.0f, 0.5f}};
    KzWorldColVertex v[8];
    for (s32 i = 0; i < 4; i++) {
        v[i * 2] = {kXY[i][0], kXY[i][1], 1.0f, newer};
        v[i * 2 + 1] = {kXY[i][0], kXY[i][1], 0.0f, older};
    }
    if (!kzPushMatrix()) return;
    kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
    kzRotateYOpt(d->ang[1], nullptr);
    kzRotateXOpt(d->ang[0], nullptr);
    kzScale(1.0f, 1.0f, d->scale.x);
    // Added to what lies behind: source alpha and one, the texture state's blend given back after.
    const u32 blend = kzCurrentTexState ? kzCurrentTexState->attribute : 0u;
    for (s32 pass = 0; pass < (turned ? 2 : 1); pass++) {
        if (pass) kzRotateXOpt(0x4000, nullptr);
        if (kzCurrentTexState) {
            kzSetBlend(8, 0);
            kzSetBlend(10, 1);
        }
        kzBeginPolygon3D(1);
        kzDrawColorStrip3D(v, 8);
    }
    if (kzCurrentTexState) kzCurrentTexState->attribute = blend;
    kzPopMatrix();
}

void BL1IkuraSmokeDisplay(Task* t) {
    RoeSmokeDraw(t->data1, kSmoke.c, 20, 1);
}

void BL1IkuraSmokeExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask || GameHoldFlag) return;
    // Retired at 20, so the ages drawn stay within the 20 colours.
    if (++d->timer > 19) TaskRetire(t);
}

namespace {
struct FlashKind {
    s16 life, blink, generations;
    f32 startSize, endSize, growth, fade, flashFade;
};
const FlashKind kFlashKinds[2] = {{30, 10, 1, 0.25f, 0.625f, 0.05f, 0.06f, 0.0f},
                                  {60, 6, 2, 0.1f, 0.42f, 0.02f, 0.1f, 0.008f}};

void SubFlashDisplay(Task* t);

const RoeFlashLook* LookOf(const Task* t) {
    const RoeFlashLook* look = SlotAs<const RoeFlashLook*>(t->userWord);
    return look ? look : &RoeFlashLookLast1;
}

void SubFlashExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask) return;
    const FlashKind& k = kFlashKinds[d->byte3 & 1];
    // Grows first, then fades. Kind 0 goes from 0.25 past 0.625 in 8 steps and then takes 16 steps
    // to fall below 0.05.
    if (d->scale.x < k.endSize) {
        d->scale.x += k.growth;
        return;
    }
    d->scale.z -= k.fade;
    if (d->scale.z >= 0.05f) return;
    // Index holds the generations still to come: kind 1 starts with one and so flares up a second
    // time in the same place.
    if (d->index > 0) {
        if (Task* n = TaskSpawn(TASK_DATA1, 3, SubFlashExec, "BL1IkuraSubFlash")) {
            *n->data1 = *d;
            n->disp3 = SubFlashDisplay;
            SlotSet(n->userWord, LookOf(t));
            n->data1->index = (u8)(d->index - 1);
            n->data1->scale = {k.startSize, 0.0f, 1.0f};
        }
    }
    TaskRetire(t);
}

void FlashExec(Task* t) {
    TaskData1* d = t->data1;
    if (!d || TimeStopMask) return;
    const FlashKind& k = kFlashKinds[d->byte3 & 1];
    // The cast to a bubble record holds for this kind of parent alone. Its collision centre
    // includes the bob, so the flash stays on the drawn bubble.
    if (t->parent && t->parent->exec == RoeDropExec) {
        if (const DropRec* r = Drop(t->parent)) d->pos = r->colliCentre;
    } else if (t->parent && t->parent->data1) {
        d->pos = t->parent->data1->pos;
    }
    // Kind 0 keeps its value of 1, and kind 1 sinks to about 0.52 in its 60 steps. In both cases
    // the timer ends the flash before the -1 limit is reached.
    d->scale.z -= k.flashFade;
    if (--d->timer <= 0 || d->scale.z <= -1.0f) TaskRetire(t);
}

void FlashDisplay(Task* t) {
    const TaskData1* d = t->data1;
    const RoeFlashLook* look = LookOf(t);
    const FlashKind& k = kFlashKinds[d->byte3 & 1];
    // Blinks by the timer: kind 0 shows on remainders 0 to 5 out of 10, kind 1 on 0 to 3 out of 6.
    if ((d->timer % k.blink) > k.blink / 2) return;
    KZS_OBJECT* model = look->model ? look->model() : nullptr;
    // The flash draws only with its fight's effects archive.
    if (!model || !TexListSetIfLoaded(look->texlist)) return;
    ConstMaterialColour = {d->scale.z, d->scale.z, d->scale.z, d->scale.z};
    const LastBoss1Fade kept = LastBoss1FadeBegin();
    if (kzPushMatrix()) {
        kzTranslateOpt(nullptr, d->pos.x, d->pos.y, d->pos.z);
        kzSetDrawMatrices();
        kzDrawObjectCallback(model, kzNodeDrawModel);
        kzPopMatrix();
    }
    ConstMaterialColour = {0.0f, 0.0f, 0.0f, 0.0f};
    LastBoss1FadeEnd(kept);
}

void SubFlashDisplay(Task* t) {
    const TaskData1* d = t->data1;
    LastBoss1SpriteDraw(LookOf(t)->texlist, 7, &d->pos, d->scale.x, d->scale.z);
}

KZS_OBJECT* Last1FlashModel() {
    return LastBoss1Exports.ikuraFlash;
}
} // namespace

const RoeFlashLook RoeFlashLookLast1 = {Last1FlashModel, &LastBoss1EffTex};

// Makes two tasks: a blinking flash that follows the drop as its child, and a free sprite that
// stays where it was made. The look is kept as a pointer, so it must outlive both; null falls back
// to the first boss's look.
void RoeFlashCreate(Task* drop, s32 kind, const RoeFlashLook* look) {
    if (!drop || !drop->data1) return;
    Task* t = TaskSpawnChild(TASK_DATA1, FlashExec, drop);
    if (!t) return;
    t->disp = FlashDisplay;
    SlotSet(t->userWord, look);
    const FlashKind& k = kFlashKinds[kind & 1];
    t->data1->byte3 = (u8)(kind & 1);
    t->data1->timer = k.life;
    t->data1->pos = drop->data1->pos;
    t->data1->scale = {0.0f, 0.0f, 1.0f};
    if (Task* s = TaskSpawn(TASK_DATA1, 3, SubFlashExec, "BL1IkuraSubFlash")) {
        s->disp3 = SubFlashDisplay;
        SlotSet(s->userWord, look);
        s->data1->byte3 = (u8)(kind & 1);
        s->data1->index = (u8)(k.generations - 1);
        s->data1->pos = drop->data1->pos;
        s->data1->scale = {k.startSize, 0.0f, 1.0f};
    }
}

