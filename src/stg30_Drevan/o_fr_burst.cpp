// Burning debris of stage 30 (see o_fr_burst.h).
//
// MINIMAL STAND-IN for the ground and walls: the land probes (rolling on the floor, bouncing off
// the side walls), the fragments thrown by big pieces, the collision shapes, the light pass and the
// model drawing are not made yet; the waiting, start delay, fall, damping, lifetime, blinking and
// the undrawn count of small pieces run as the stage expects.
#include "src/stg30_Drevan/o_fr_burst.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj_draw.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/memmgr.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/random.h"
#include "src/task.h"

namespace stg30 {
s32 BurstCount = 0;

namespace {
struct KindRow {
    KZS_VECTOR half;
    f32 keep;
};
const KindRow kKinds[4] = {{{80.0f, 80.0f, 35.0f}, 0.993f},
                           {{25.0f, 5.0f, 25.0f}, 0.996f},
                           {{11.0f, 3.0f, 20.0f}, 0.997f},
                           {{10.0f, 20.0f, 5.0f}, 0.998f}};

s32 KindOf(const TaskData1* d) {
    return (s32)d->scale.x & 3;
}

bool PlayerNear(const KZS_VECTOR& p, f32 radius) {
    for (s32 i = 0; i < PLAYER_MAX; i++) {
        const TaskData1* pd = PlayerData1Tbl[i];
        if (!pd) continue;
        const f32 dx = pd->pos.x - p.x, dy = pd->pos.y - p.y, dz = pd->pos.z - p.z;
        if (dx * dx + dy * dy + dz * dz < radius * radius) return true;
    }
    return false;
}

f32 Rand() {
    return (f32)GameRandom() / 32768.0f;
}
} // namespace

BurstWork* BurstWorkOf(const Task* task) {
    return task ? reinterpret_cast<BurstWork*>(task->work64) : nullptr;
}

void ObjectBurst(Task* task) {
    if (!task || !task->data1) return;
    BurstSetup(task);
}

s32 BurstSetup(Task* task) {
    if (!task || !task->data1) return 0;
    auto* w = static_cast<BurstWork*>(MEM_ALLOC(sizeof(BurstWork)));
    if (!w) return 0;
    std::memset(w, 0, sizeof *w);
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->disp = BurstDisplay;
    task->exec = BurstExec;
    task->dest = BurstDestroy;
    BurstCount++;
    const s32 k = KindOf(task->data1);
    w->half = kKinds[k].half;
    w->speedFactor = kKinds[k].keep;
    return 1;
}

bool BurstHidden(const Task* task) {
    const TaskData1* d = task ? task->data1 : nullptr;
    if (!d) return true;
    const s32 left = (u16)d->timer;
    return left >= 1 && left <= BURST_BLINK_FRAMES && (GameFrameCount & 2) != 0;
}

void BurstExec(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BurstWork* w = BurstWorkOf(task);
    if (!d || !w || TimeStopMask) return;
    // The end of the course clears all debris.
    if (PlayerData1Tbl[0] && PlayerData1Tbl[0]->pos.z < 7500.0f) {
        task->exec = TaskRelease;
        return;
    }
    if (d->action == BURST_WAITING) {
        if (!PlayerNear(d->pos, d->scale.y + 10.0f)) return;
        d->action = BURST_ACTIVE;
    }
    if (d->action != BURST_ACTIVE) return;
    if (w->delay < (s32)d->scale.z) {
        w->delay++;
        return;
    }
    const s32 k = KindOf(d);
    const f32 halfLen = std::sqrt(w->half.x * w->half.x + w->half.y * w->half.y + w->half.z * w->half.z);
    if (PlayerNear(d->pos, halfLen + 150.0f))
        w->nearTimer = k == 0 ? 50 + (s32)(30.0f * Rand()) : (s32)(10.0f * Rand());
    w->velocity.y -= 0.12f;
    w->velocity.x *= w->speedFactor;
    w->velocity.y *= w->speedFactor;
    w->velocity.z *= w->speedFactor;
    const s32 left = (u16)d->timer;
    if (left >= 1 && left <= BURST_BLINK_FRAMES) {
        w->velocity.x *= 0.98f;
        w->velocity.y *= 0.98f;
        w->velocity.z *= 0.98f;
    }
    if (w->nearTimer > 0) {
        w->velocity.z *= 0.9f;
        w->nearTimer--;
    }
    for (s32& s : w->spin) s = (s16)(s32)((f32)s * 0.99f);
    d->pos.x += w->velocity.x;
    d->pos.y += w->velocity.y;
    d->pos.z += w->velocity.z;
    if (left == 0) return;
    d->timer = (s16)(left - 1);
    if (left - 1 == 0 || w->undrawn >= BURST_UNDRAWN_MAX) task->exec = TaskRelease;
}

void BurstDisplay(Task* task) {
    TaskData1* d = task ? task->data1 : nullptr;
    BurstWork* w = BurstWorkOf(task);
    if (!d || !w || BurstHidden(task)) return;
    // Small pieces are drawn only near the view; the models themselves are stage data still to
    // come (the half size stands for the model's radius).
    if (KindOf(d) != 0) {
        const f32 r = std::sqrt(w->half.x * w->half.x + w->half.y * w->half.y + w->half.z * w->half.z);
        if (!ViewDepthInRange(&d->pos, -(r + 30.0f), 800.0f)) {
            w->undrawn++;
            return;
        }
    }
    w->undrawn = 0;
}

void BurstDestroy(Task* task) {
    BurstWork* w = BurstWorkOf(task);
    if (!w) return;
    MEM_FREE(w);
    task->work64 = nullptr;
    BurstCount--;
}
} // namespace stg30
