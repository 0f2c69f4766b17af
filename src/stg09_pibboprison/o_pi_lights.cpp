// Lighting props of the prison compound (see o_pi_lights.h).
#include "src/stg09_pibboprison/o_pi_lights.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/stg09_pibboprison/o_pi_props.h"
#include "src/stg11_prison/o_rn_props.h"
#include "src/task.h"

namespace {
ColliShape Shape(u8 form, KZS_VECTOR c, f32 a, f32 b, f32 cc) {
    ColliShape s{};
    s.form = form;
    s.pushMask = 0x77;
    s.centre = c;
    s.a = a;
    s.b = b;
    s.c = cc;
    return s;
}
const ColliShape kFluo = Shape(COLLI_FORM_SPHERE, {0, 0, 0}, 5.0f, 0, 0);
const ColliShape kMecha = Shape(COLLI_FORM_BOX, {0, 0, 2}, 10.0f, 10.0f, 5.0f);
} // namespace

void SearchlightCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = SearchlightExec;
    task->disp = RnPropDisplay;
    task->dest = NullRoutine;
}

void SearchlightExec(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->data1->timer = (s16)(task->data1->timer + (u16)task->data1->ang[0]);
}

void PiFluoCreate(Task* task) {
    FluoCreate(task);
    // The lamp carries a sphere but is never enlisted.
    if (task->exec == FluoExec) ColliAttach(task, &kFluo, 1, 4);
}

void PiMechaCreate(Task* task) {
    if (!task->data1 || ComObjCull(task)) return;
    task->exec = SetObjExecCullEnlist;
    task->disp = RnPropDisplay;
    task->dest = NullRoutine;
    ColliAttach(task, &kMecha, 1, 4);
}
