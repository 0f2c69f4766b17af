// Collision primitives: "SPHERE", "CCYL", "CCUBE", "CWALL", "CCIRCLE" and their "C_" twins.
#include "src/OBJECT/o_colliprim.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/set.h"

namespace {
enum : u8 { PRIM_NEW = 0, PRIM_ACTIVE = 1 };

// The first call that passes the cull attaches a collider and sizes it, and each later one only
// enlists it. The attaching call returns before ColliEnlist, so the collider is first enlisted one
// call later.
void PrimExec(Task* task, u8 form, u32 attr, s32 listKind, f32 cullDistance) {
    TaskData1* d = task->data1;
    if (!d) return;
    // A positive distance from the caller wins over the SET entry's clip; the constant serves
    // tasks without an entry.
    const f32 clip = cullDistance > 0.0f ? cullDistance : task->setStatus ? task->setStatus->clip : 168100.0f;
    if (SetObjectCullFar(task, clip)) return;
    if (d->action == PRIM_NEW) {
        const ColliShape shape = {0,    form, 0x77, 0xE0, attr,     {0.0f, 0.0f, 0.0f},
                                  0.0f, 0.0f, 0.0f, 0,    {0, 0, 0}};
        // A failed attach leaves the action at PRIM_NEW, so the next call tries again.
        if (!ColliAttach(task, &shape, 1, listKind) || !d->colli || !d->colli->shapes) return;
        ColliPrimSizeSet(task, &d->colli->shapes[0]);
        d->action = PRIM_ACTIVE;
        return;
    }
    ColliEnlist(task);
}
} // namespace

void ColliPrimSizeSet(Task* task, ColliShape* shape) {
    if (!task || !task->data1 || !shape) return;
    // The read must come first, since the sizes are taken from scale; a scale of 5 gives 15.
    SetParamScaleRead(task->data1, SET_XYZ);
    shape->a = task->data1->scale.x + 10.0f;
    shape->b = task->data1->scale.y + 10.0f;
    shape->c = task->data1->scale.z + 10.0f;
    ColliCalcRadius(task);
}

void ColliSphereExec(Task* task) {
    PrimExec(task, COLLI_FORM_SPHERE, 0, 4, 0.0f);
}
void ColliCylinderExec(Task* task) {
    PrimExec(task, COLLI_FORM_CYLINDER, 0, 4, 0.0f);
}
void ColliCubeExec(Task* task) {
    PrimExec(task, COLLI_FORM_BOX, 0x2000, 4, 0.0f);
}
void ColliWallExec(Task* task) {
    PrimExec(task, COLLI_FORM_WALL, 0, 8, 0.0f);
}
void ColliCircleExec(Task* task) {
    // The positive distance here overrides the SET entry's clip, unlike in the other four.
    PrimExec(task, 10, 0, 8, 9000000.0f);
}
