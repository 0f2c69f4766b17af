// Footstep dust, mud and sand: one routine for the three tasks, with their differences in a table.
#include "src/OBJECT/ef_footstep.h"

#include <cmath>

#include "src/OBJECT/ef_spark.h"
#include "src/land.h"
#include "src/player.h"

Task* FootstepTasks[FOOTSTEP_KINDS][2];

namespace {
const u32 kDustyFloor = 0x20;
const u32 kSoftLayer = LAND_WATER_MASK;

typedef s32 (*RingRoutine)(s32 n, f32 radius, f32 speed, const KZS_VECTOR* position, const KZS_VECTOR* base);

struct FootstepRule {
    const char* name;
    RingRoutine ring;
    bool soft;         // soft ground (mud, sand) instead of dusty ground
    bool anyRunAction; // running counts in any action, not only action 1
    s32 runCount, actCount;
    f32 actSpread;
    bool action64; // action 64 of characters 0 and 1 counts as action 12
};

const FootstepRule kRules[3] = {
    {"SmokeExec", DustRingJitterA, false, true, 3, 4, 1.3f, true},
    {"MuddyExec", BlackSmokeRing, true, false, 7, 10, 0.6f, false},
    {"SandyExec", DustRingJitterB, true, false, 3, 5, 0.6f, false},
};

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
        if (v.landed && timer > 12) {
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
    FootstepKeep(task, v);
}

Task* Create(s32 kind, s32 player, TaskRoutine exec, TaskRoutine dest) {
    return FootstepTaskCreate(kind, player, kRules[kind].name, exec, dest);
}
} // namespace

Task* FootstepTaskCreate(s32 kind, s32 player, const char* name, TaskRoutine exec, TaskRoutine dest) {
    if (kind < 0 || kind >= FOOTSTEP_KINDS || player < 0 || player > 1 || FootstepTasks[kind][player])
        return nullptr;
    Task* t = TaskSpawn(TASK_DATA1, 1, exec, name);
    if (!t) return nullptr;
    t->data1->byte3 = (u8)player;
    t->dest = dest;
    FootstepTasks[kind][player] = t;
    return t;
}

void FootstepTaskForget(Task* task, s32 kind) {
    if (!task->data1 || kind < 0 || kind >= FOOTSTEP_KINDS) return;
    const s32 player = task->data1->byte3;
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
    view->vel = PlayerWork64Tbl[player] ? PlayerMove(PlayerWork64Tbl[player])->velocity : KZS_VECTOR{0, 0, 0};
    view->speed = pw->spd.x;
    view->frame = pw->motion.frame;
    view->upperFlags = pw->probe.upperFlags;
    view->floorFlags = pw->probe.floorFlags;
    view->landed = (pd->status & 1) && !(d->status & 1);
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
