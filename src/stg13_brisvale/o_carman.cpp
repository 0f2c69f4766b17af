// Traffic managers and parked cars (see o_carman.h).
#include "src/stg13_brisvale/o_carman.h"

#include <cmath>
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/memmgr.h"
#include "src/player_request.h"
#include "src/random.h"
#include "src/set.h"
#include "src/stg13_brisvale/o_car.h"
#include "src/stg13_brisvale/road_path.h"
#include "src/task.h"

namespace {
// The cars still on the road: one knocked away (or failed) already ends at its next step, which
// comes after the manager's, so it is not among those that come back.
void CountChildren(Task* task) {
    s32 n = 0;
    if (Task* first = task->child) {
        Task* t = first;
        s32 seen = 0;
        do {
            if (t->exec != TaskRelease) n++;
            // The sibling list may end in null or lead back to the first child, so both stop the
            // walk. The limit of 255 keeps n within the 8-bit userByte.
            t = t->next;
        } while (t && t != first && ++seen < 0x10000 && n < 255);
    }
    if (task->setStatus) task->setStatus->userByte = (u8)n;
    if (task->work64) MEM_FREE(task->work64);
    task->work64 = nullptr;
}

// Carries a float unchanged through an integer field: 1.0f becomes 0x3F800000, not 1.
u32 FloatBits(f32 f) {
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// Both managers: the cars along the road; even: evenly spaced, waiting, road used in place.
void Create(Task* task, bool even) {
    TaskData1* d = task->data1;
    if (!d || SetObjectCullFarSet(task)) return;
    const RoadPath* road = CarRoadFor(d->scale.z);
    if (!road) {
        task->exec = TaskRelease;
        return;
    }
    auto* w = static_cast<CarWork*>(MEM_CALLOC(1, sizeof(CarWork)));
    if (!w) {
        task->exec = TaskRelease;
        return;
    }
    task->work64 = reinterpret_cast<TaskWork64*>(w);
    task->disp = NullRoutine;
    task->exec = even ? CarManagerEvenExec : CarManagerExec;
    // The destructor is set only once the work record exists, so the failure exits above do not
    // install one that would store a count of 0.
    task->dest = even ? CarManagerEvenFree : CarManagerFree;
    if (even) d->action = 1;
    w->road = road;
    const f32 length = RoadPathLength(road);
    task->userWord = FloatBits(length);
    RoadPathCentre(road, &w->pathCentre);
    w->segment = 0;
    w->fraction = 0.0f;
    const u8 saved = SetObjectUserByte(task);
    // A saved count wins over the SET number, and 0 counts as nothing saved. The 0.1 absorbs float
    // error: 4.95 gives 5, 4.5 gives 4.
    s32 n = saved != 0 ? saved : kzFloatToInt(std::floor(d->scale.y + 0.1f));
    if (n <= 0) return;
    if (n > 255) n = 255;
    const s32 kind = even ? (d->ang[0] & 0xFF) : CarKindIndex((f32)(d->ang[0] & 0xFF));
    const CarKind* rec = &CarKinds[CarKindIndex((f32)kind)];
    // For length 480 and n = 4, even spacing is 120 and random spacing 100; the spare 0.8 keeps
    // the last car clear of the first where the road closes.
    const f32 spacing = even ? length / (f32)n : length / ((f32)n + 0.8f);
    f32 previous = 0.0f;
    KZS_VECTOR pos;
    KZS_ANGLE ang[3];
    for (s32 step = 0; step < n; step++) {
        const s32 k = even ? step : n - 1 - step;
        f32 move;
        if (even) {
            move = spacing;
        } else {
            // Cars are placed from the far end back, so move is a signed difference: distances 310
            // then 215 give moves of 310 and -95.
            const f32 dist = spacing * (f32)k + (f32)GameRandom() / 32768.0f * 0.3f * spacing;
            move = dist - previous;
            previous = dist;
        }
        // Moves the shared segment and fraction on from the previous car. It comes before the
        // spawn, so a failed spawn leaves a gap without shifting later cars.
        CarRoadPose(&w->fraction, road, &w->segment, rec, move, &pos, ang);
        Task* car = TaskSpawnChild(TASK_DATA1, TrafficCarStart, task);
        if (!car || !car->data1) continue;
        TaskData1* cd = car->data1;
        cd->scale = d->scale;
        // Must follow the scale copy, which put the number of cars in y.
        cd->scale.y = (f32)kind;
        cd->timer = (s16)w->segment;
        car->userWord = FloatBits(w->fraction);
        cd->index = (u8)(CAR_MANAGED | (even ? CAR_EVEN : 0));
        cd->pos = d->pos;
    }
}
} // namespace

void CarManagerCreate(Task* task) {
    Create(task, false);
}

void CarManagerEvenCreate(Task* task) {
    Create(task, true);
}

void CarManagerExec(Task* task) {
    SetObjectCullFarSet(task);
}

void CarManagerEvenExec(Task* task) {
    if (SetObjectCullFarSet(task) || !task->data1) return;
    TaskData1* d = task->data1;
    // The low 16 bits are read unsigned, so 0xFFFF is a radius of 65535, not -1.
    const f32 radius = (f32)(u16)(u32)d->ang[2];
    d->action = PlayerInSphere(&d->pos, radius) ? 0 : 1;
}

void CarManagerFree(Task* task) {
    CountChildren(task);
}

void CarManagerEvenFree(Task* task) {
    CountChildren(task);
}

void ParkedCarCreate(Task* task) {
    if (!task->data1) {
        task->exec = TaskRelease;
        return;
    }
    // This task becomes the car itself on its next step, with no manager or child.
    task->data1->index = CAR_PARKED;
    task->exec = TrafficCarStart;
}
