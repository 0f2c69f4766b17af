// The scenery of the three gardens placed from their SET files: fences, graves, stumps, a hoe,
// grass tufts, flowers, pillars, a tower, a skull and potted plants. The solid ones carry one
// collision shape and leave with it when they fall out of range.
#include <cmath>

#include "src/Pemu/al_stage.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/set.h"
#include "src/stg17_mission/mission_helpers.h"
#include "src/task.h"

namespace {
// Out of range of the SET clip distance the object is removed (its collision goes with it);
// otherwise its collision is enlisted.
void ClipColliStep(Task* task) {
    const f32 clip = task->setStatus ? task->setStatus->clip : 168100.0f;
    if (SetObjectCullFar(task, clip)) return;
    ColliEnlist(task);
}

void SetObjectDestruct(Task* task) {
    // The models belong to the program's data: the record slots only point at them.
    task->work56 = nullptr;
    task->work16 = nullptr;
}

void Display(Task*) {
    // The scenery models are data of the program that this build does not hold: nothing drawn.
}

void Solid(Task* task, const ColliShape& shape) {
    if (!task->data1 || !ColliAttach(task, &shape, 1, 4)) {
        task->exec = ObjectDeleteOutOfRange;
    } else {
        task->exec = ClipColliStep;
    }
    task->disp = Display;
    task->dest = SetObjectDestruct;
}

void Plain(Task* task) {
    task->exec = ObjectDeleteOutOfRange;
    task->disp = Display;
    task->dest = SetObjectDestruct;
}

ColliShape Box(u8 tag, f32 cy, f32 ax, f32 ay, f32 az) {
    return {tag, COLLI_FORM_BOX, 0x77, 0xE0, 0, {0.0f, cy, 0.0f}, ax, ay, az, 0, {0, 0, 0}};
}
} // namespace

f32 GardenSetObjectScale(const Task* task) {
    if (!task || !task->data1) return 1.0f;
    const f32 p = task->data1->scale.x;
    //! The first SET parameter grows the model by up to its own size; other values are refused.
    if (!(p >= 0.0f && p <= 1.0f)) {
        GameLogWarn("garden scenery: SET parameter %g out of range, drawn at model size", static_cast<double>(p));
        return 1.0f;
    }
    return 1.0f + p;
}

void FenceL(Task* t) {
    Solid(t, Box(204, 10.0f, 14.25f, 10.0f, 0.8f));
}
void FenceM(Task* t) {
    Solid(t, Box(204, 5.0f, 5.26f, 15.0f, 0.8f));
}
void FenceS(Task* t) {
    Solid(t, Box(204, 7.0f, 8.0f, 7.0f, 0.3f));
}
void HakaA(Task* t) {
    Solid(t, Box(204, 5.8f, 4.5f, 5.8f, 1.5f));
}
void HakaB(Task* t) {
    Solid(t, Box(204, 7.0f, 4.0f, 7.0f, 1.5f));
}
void Skull(Task* t) {
    Solid(t, {0, COLLI_FORM_SPHERE, 0x77, 0xE0, 0, {0.0f, 1.4f, 0.0f}, 3.4f, 0.0f, 0.0f, 0, {0, 0, 0}});
}
void Hasira(Task* t) {
    Solid(t, {204, COLLI_FORM_CAPSULE, 0x77, 0xE0, 0, {0.0f, 20.0f, 0.0f}, 5.0f, 20.0f, 0.0f, 0, {0, 0, 0}});
}
void Hasirakake(Task* t) {
    Solid(t, {204, COLLI_FORM_CAPSULE, 0x77, 0xE0, COLLI_ATTR_ORDER_YZX, {0.0f, 14.0f, 0.0f}, 5.0f, 10.0f, 0.0f, 0,
              {0, 0, 0}});
}
void Kirikabu(Task* t) {
    Plain(t);
}
void KuwaA(Task* t) {
    Plain(t);
}
void KusaB(Task* t) {
    Plain(t);
}
void KusaC(Task* t) {
    Plain(t);
}
void KusaD(Task* t) {
    Plain(t);
}
void Hanaaka(Task* t) {
    Plain(t);
}
void Hanamura(Task* t) {
    Plain(t);
}
void KusaA(Task* t) {
    Plain(t);
}
void KusaBHero(Task* t) {
    Plain(t);
}
void KusaCHero(Task* t) {
    Plain(t);
}
void Tower(Task* t) {
    Plain(t);
}
void PlantA(Task* t) {
    Plain(t);
}
void PlantB(Task* t) {
    Plain(t);
}
void PlantC00(Task* t) {
    Plain(t);
}
void PlantC01(Task* t) {
    Plain(t);
}
void PlantC02(Task* t) {
    Plain(t);
}
