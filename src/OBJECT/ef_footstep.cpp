// Footstep dust, mud and sand: one routine for the three tasks, with their differences in a table.
#include "src/OBJECT/ef_footstep.h"

#include <cmath>

#include "src/Enemy/Explosion/e_explosion.h"
#include "src/Enemy/enemy_tex.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/OBJECT/ef_spark.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/land.h"
#include "src/particlecore.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/player_motion.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/vibration.h"

// Each footstep task reads its player into a view, compares it with the record kept from the last
// frame, throws a ring if its rule matches, and then stores the new values for the next
// comparison. The slot table holds one task per kind and player and is what refuses a duplicate.
// Damage smoke uses the same slots for its watcher, which starts short-lived generators that need
// no slot. The explosion sphere draw at the end is independent of these tasks.
Task* FootstepTasks[FOOTSTEP_KINDS][2];

namespace {
// All three kinds need this floor bit, mud and sand included; the soft layer then decides between
// dust and the other two.
const u32 kDustyFloor = 0x20;
const u32 kSoftLayer = LAND_WATER_MASK;

typedef s32 (*RingRoutine)(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position, const KZS_VECTOR* base);

// The counts are the ring sizes for running and for action 12. actSpread is the share of the
// player's horizontal velocity the ring inherits in action 12; landing and running use a fixed
// 0.3.
struct FootstepRule {
    const char* name;
    RingRoutine ring;
    bool soft;         // soft ground (mud, sand) instead of dusty ground
    bool anyRunAction; // running counts in any action, not only action 1
    s32 runCount, actCount;
    f32 actSpread;
    bool action64; // action 64 of characters 0 and 1 counts as action 12
};

// Indexed by FootstepKind, so the rows must stay in the order smoke, muddy, sandy. Kinds from
// FOOTSTEP_SPLASH up have no row and must not reach Run or Create.
const FootstepRule kRules[3] = {
    {"SmokeExec", DustRingJitterA, false, true, 3, 4, 1.3f, true},
    {"MuddyExec", BlackSmokeRing, true, false, 7, 10, 0.6f, false},
    {"SandyExec", DustRingJitterB, true, false, 3, 5, 0.6f, false},
};

// The braking skid throws dust on any ground every eighth frame; on four stages it scrapes too,
// and a long skid shakes the pad.
void SkidDust(Task* task, const FootstepView& v) {
    TaskData1* d = task->data1;
    const s32 player = d->byte3;
    const PlayerWork* pw = PlayerWorkTbl[player];
    const s32 motion = pw->motion.cur;
    // The braking motion has a different number for each of these three characters; action 56
    // counts for any character.
    const bool skid = (pw->baseChar == 0 && motion == 199) || (pw->baseChar == 7 && motion == 138) ||
                      (pw->baseChar == 6 && motion == 189) || v.data1->action == 56;
    const u16 timer = (u16)d->timer;
    // The timer restarts at every ring, so a ring thrown earlier in the same frame leaves it at 0
    // and a skid passes this test at once.
    if (!skid || timer % 8 != 0) return;
    const KZS_VECTOR up = {0.0f, 0.4f, 0.0f};
    DustRingJitterA(4, pw->phys.radius, 4.0f, &v.data1->pos, &up);
    static const struct {
        s16 stage;
        SeId sound;
    } kScrape[] = {{21, 6}, {23, 7}, {64, 13}, {67, 15}};
    for (const auto& s : kScrape)
        if (StageNumber == s.stage) SeKeepOwned(s.sound, task, &v.data1->pos, 1, 127, 9);
    // Reached only on multiples of eight, so the first value that shakes the pad is 72. The timer
    // counts from its last reset, not from the start of the skid.
    if (timer > 64) {
        VibStart(player, 7, 0, 3);
        d->timer = 0;
    }
}

void Run(Task* task, s32 kind) {
    FootstepView v;
    if (!FootstepLook(task, &v)) return;
    const FootstepRule& r = kRules[kind];
    TaskData1* d = task->data1;
    const bool ground = v.floorFlags & kDustyFloor;
    const bool soft = (v.upperFlags & kSoftLayer) != 0;
    const u16 timer = (u16)d->timer;
    if (ground && soft == r.soft) {
        const bool onGround = v.data1->status & 1;
        const u8 action = v.data1->action;
        const PlayerWork* pw = PlayerWorkTbl[d->byte3];
        // Landing is tested first, so a landing that also begins a motion cycle gives one ring. In
        // all three branches the timer must read at least 13, which spaces the rings.
        if (v.landed && timer > 12) {
            // The upward push comes from the last frame's vertical speed, because the present one
            // may already have been stopped by the ground. A fall at 3 gives 0.3.
            const KZS_VECTOR base = {v.vel.x * 0.3f, v.lastAbsVy * 0.1f, v.vel.z * 0.3f};
            r.ring(7, 1.1f, 2.1f, &v.data1->pos, &base);
            d->timer = 0;
        } else if (onGround && v.speed >= 0.1f && (r.anyRunAction || action == 1) && v.newCycle &&
                   timer > 12) {
            const KZS_VECTOR base = {v.vel.x * 0.3f, v.lastAbsVy * 0.1f, v.vel.z * 0.3f};
            r.ring(r.runCount, 1.1f, 2.2f, &v.data1->pos, &base);
            d->timer = 0;
        } else if (onGround && (action == 12 || (r.action64 && action == 64 && pw && pw->baseChar <= 1)) &&
                   v.newCycle && timer > 12) {
            const KZS_VECTOR base = {v.vel.x * r.actSpread, v.lastAbsVy * 0.1f, v.vel.z * r.actSpread};
            r.ring(r.actCount, 1.1f, 2.2f, &v.data1->pos, &base);
            d->timer = 0;
        }
    }
    // Outside the floor test, so a skid raises dust on any ground; only the smoke task does it,
    // which avoids doubled rings.
    if (kind == FOOTSTEP_SMOKE) SkidDust(task, v);
    // Must run each frame, ring or not: without the stored status, landed would stay true for as
    // long as the player stood on the ground.
    FootstepKeep(task, v);
}

Task* Create(s32 kind, s32 player, TaskRoutine exec, TaskRoutine dest) {
    return FootstepTaskCreate(kind, player, kRules[kind].name, exec, dest);
}
} // namespace

Task* FootstepTaskCreate(s32 kind, s32 player, const char* name, TaskRoutine exec, TaskRoutine dest) {
    // One watcher of a kind per player; one that has marked itself for release is forgotten, so
    // that it does not refuse the next.
    if (kind < 0 || kind >= FOOTSTEP_KINDS || player < 0 || player > 1 ||
        TaskManagerLive(&FootstepTasks[kind][player]))
        return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 1, exec, name);
    if (!t) return nullptr;
    // The player number lives only here in the task; the routines use it to find their player and
    // their slot.
    t->data1->byte3 = (u8)player;
    t->dest = dest;
    FootstepTasks[kind][player] = t;
    return t;
}

void FootstepTaskForget(Task* task, s32 kind) {
    if (!task->data1 || kind < 0 || kind >= FOOTSTEP_KINDS) return;
    const s32 player = task->data1->byte3;
    // The slot may already belong to a successor, made while this task was waiting for release, so
    // it is emptied only if it still names this task.
    if (player < 2 && FootstepTasks[kind][player] == task) FootstepTasks[kind][player] = nullptr;
}

bool FootstepLook(Task* task, FootstepView* view) {
    TaskData1* d = task->data1;
    const s32 player = d ? d->byte3 : 0;
    TaskData1* pd = d && player < PLAYER_MAX ? PlayerData1Tbl[player] : nullptr;
    PlayerWork* pw = d && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    if (!pd || !pw) {
        task->exec = TaskRelease;
        return false;
    }
    view->data1 = pd;
    // A player without this work record counts as standing still rather than as gone.
    view->vel = PlayerWork64Tbl[player] ? PlayerMove(PlayerWork64Tbl[player])->velocity : KZS_VECTOR{0, 0, 0};
    view->speed = pw->spd.x;
    view->frame = pw->motion.frame;
    view->upperFlags = pw->probe.upperFlags;
    view->floorFlags = pw->probe.floorFlags;
    view->landed = (pd->status & 1) && !(d->status & 1);
    // Going from frame 28.5 to 1.2 is a new cycle; a held frame or a negative one is not.
    view->newCycle = view->frame >= 0.0f && view->frame < d->scale.x;
    view->passed15 = view->frame >= 15.0f && d->scale.x < 15.0f;
    view->lastAbsVy = d->scale.y;
    return true;
}

void FootstepKeep(Task* task, const FootstepView& view) {
    TaskData1* d = task->data1;
    d->status = view.data1->status;
    d->scale.x = view.frame;
    d->scale.y = std::fabs(view.vel.y);
    // Counted as an unsigned word, so it passes 32767 without turning negative for readers that
    // cast it to u16.
    d->timer = (s16)(u16)((u16)d->timer + 1);
}

Task* SmokeTaskCreate(s32 player) {
    return Create(FOOTSTEP_SMOKE, player, SmokeExec, SmokeFree);
}
Task* MuddyTaskCreate(s32 player) {
    return Create(FOOTSTEP_MUDDY, player, MuddyExec, MuddyFree);
}
Task* SandyTaskCreate(s32 player) {
    return Create(FOOTSTEP_SANDY, player, SandyExec, SandyFree);
}
void SmokeExec(Task* task) {
    Run(task, FOOTSTEP_SMOKE);
}
void MuddyExec(Task* task) {
    Run(task, FOOTSTEP_MUDDY);
}
void SandyExec(Task* task) {
    Run(task, FOOTSTEP_SANDY);
}
void SmokeFree(Task* task) {
    FootstepTaskForget(task, FOOTSTEP_SMOKE);
}
void MuddyFree(Task* task) {
    FootstepTaskForget(task, FOOTSTEP_MUDDY);
}
void SandyFree(Task* task) {
    FootstepTaskForget(task, FOOTSTEP_SANDY);
}

// ---- damage smoke ----

Task* BrokenDownSmokeCreate() {
    return FootstepTaskCreate(FOOTSTEP_BLACKSMOKE, 0, "BrokenDownSmokeExec", BlackSmokeWatchExec, BlackSmokeWatchFree);
}

void BlackSmokeWatchFree(Task* task) {
    FootstepTaskForget(task, FOOTSTEP_BLACKSMOKE);
}

void BlackSmokeWatchExec(Task* task) {
    const s32 player = task->data1 ? task->data1->byte3 : 0;
    const PlayerWork* pw = task->data1 && player < PLAYER_MAX ? PlayerWorkTbl[player] : nullptr;
    if (!pw) {
        task->exec = TaskRelease;
        return;
    }
    if (TimeStopMask) return;
    // Up to sixteen slots of every 256 frames start a generator: none at full life, all at 0.
    const s32 slots = (s32)((10.0f - pw->life) * 1.6f);
    const s32 b = (s32)((u32)GameFrameCount % 256u);
    // The used slots lie together at the start of the span: with 8 slots a generator starts on
    // frames 0, 16 and so on to 112, then none until 256.
    if (slots >= 1 && b % 16 == 0 && b / 16 < slots) BlackSmokeGeneratorCreate(player);
}

namespace {
// Generator record: index the player, byte3 the puffs left, timer the delay, scale x and z the
// offset from the walker's body point.
KZS_VECTOR BlackSmokePoint(const TaskData1* d) {
    KZS_VECTOR at;
    PlayerEffectPoint(d->index, &at);
    at.x += d->scale.x;
    at.z += d->scale.z;
    return at;
}
} // namespace

// Starts after a random delay of up to 15 frames. No slot is kept, so several generators can smoke
// on one player at once.
Task* BlackSmokeGeneratorCreate(s32 player) {
    if (player < 0 || player >= PLAYER_MAX || !PlayerWorkTbl[player]) return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 5, BlackSmokeGeneratorExec, "BlackSmokeGeneratorExec");
    if (!t) return nullptr;
    TaskData1* d = t->data1;
    d->index = (u8)player;
    d->byte3 = 2;
    d->timer = (s16)(EffectRandom() * 16.0f);
    // Drawn once, so both puffs leave from the same offset while the body point is read afresh and
    // follows the player.
    d->scale.x = EffectRandom() * 2.0f;
    d->scale.z = EffectRandom() * 2.0f;
    const KZS_VECTOR at = BlackSmokePoint(d);
    // About one generator in ten also throws powder at once, without waiting for the delay.
    if (EffectRandom() >= 0.9f) {
        const KZS_VECTOR rise = {0.0f, 0.5f, 0.0f};
        PowderSpawn(&rise, 8, &at, player);
    }
    return t;
}

void BlackSmokeGeneratorExec(Task* task) {
    TaskData1* d = task->data1;
    if (d->index >= PLAYER_MAX || !PlayerWorkTbl[d->index]) {
        task->exec = TaskRelease;
        return;
    }
    if (TimeStopMask) return;
    if (d->timer > 0) {
        d->timer--;
        return;
    }
    const KZS_VECTOR at = BlackSmokePoint(d);
    const KZS_VECTOR rise = {0.0f, 0.45f, 0.0f};
    BlackSmokeSpawn(&at, &rise, 0.2f);
    // The count starts at 2: the first puff lowers it to 1 and sets a pause of 8 to 31 frames, and
    // the second finds it below 2 and retires the task.
    if (d->byte3 < 2) {
        task->exec = TaskRelease;
        return;
    }
    d->byte3--;
    d->timer = (s16)(8 + (s32)(EffectRandom() * 24.0f));
}

void ExplosionSphereDraw(f32 radius, f32 t) {
    KZS_CHUNK_MODEL* m = ExplosionSphereModel();
    // The radius is a divisor below, so a zero one is refused before anything is changed.
    if (!m || !(m->radius > 0.0f) || !EnemyTexReady(&ExplosionTexList)) return;
    const f32 stored = m->radius;
    m->radius = radius + 10.0f;
    kzSetTextureList(&ExplosionTexList);
    // Uses the stored radius, since the field now holds the culling value: a model of radius 5
    // drawn at 20 is scaled by 4. The scale changes the current matrix and is not undone here, so
    // the caller must save and restore it.
    const f32 k = radius / stored;
    kzScale(k, k, k);
    ModelDrawSolid(ArgbLerp(0xFFFFFFFFu, 0x10FFFF80u, t), m);
    // The model is shared, so its own radius goes back; otherwise the next draw would compute its
    // scale from the enlarged one.
    m->radius = stored;
}
