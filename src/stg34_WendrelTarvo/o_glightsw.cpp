// The global-light switch volume (see o_glightsw.h).
#include "src/stg34_WendrelTarvo/o_glightsw.h"

#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/set.h"
#include "src/stagelight.h"
#include "src/stg34_WendrelTarvo/stg34_helpers.h"
#include "src/task.h"

// Turns the touches of invisible volumes into light changes for two players. A volume's exec
// raises a player's touched flag, and a single manager task compares that flag with the one kept
// from its previous run, writes the player's light set on a change, then clears the flag. The
// first volume created spawns the manager and later ones share it through the global pointer.
Task* LightSwitchManager = nullptr;
u8 LightSwitchTouched[2] = {0, 0};
u8 LightSwitchWasTouched[2] = {0, 0};

namespace {
// tag, form, flags, state; attribute; centre; a, b, c; last word; angles.
const ColliShape kShapes[4] = {
    {0, 4, 0xF0, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 0, {0, 0, 0}},
    {0, 0, 0xF0, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 0, {0, 0, 0}},
    {0, 2, 0xF0, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 0, {0, 0, 0}},
    {0, 2, 0x70, 0, 0, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 0, {0, 0, 0}}};

void ManagerDestroy(Task* task) {
    // The pointer is cleared so that the next volume created spawns a new manager.
    if (LightSwitchManager == task) LightSwitchManager = nullptr;
}
} // namespace

void GLightSwCreate(Task* task) {
    if (!task || !task->data1 || SetObjectCullFarSet(task)) return;
    if (!LightSwitchManager) {
        Task* m = TaskSpawn(TASK_DATA1, 1, ObjectGlobalLightManager, "ObjectGlobalLightManager");
        if (!m) return;
        if (!m->data1) {
            TaskRelease(m);
            return;
        }
        m->dest = ManagerDestroy;
        LightSwitchManager = m;
        // Flags left from an earlier manager would otherwise count as an entry or a leaving.
        LightSwitchTouched[0] = LightSwitchTouched[1] = 0;
        LightSwitchWasTouched[0] = LightSwitchWasTouched[1] = 0;
    }
    TaskData1* d = task->data1;
    // Read before the low byte is cleared below: 0x4001 gives shape 1 and leaves 0x4000 as the
    // turn.
    const s32 choice = d->ang[2] & 3;
    d->timer = (s16)choice;
    d->ang[0] = 0;
    d->ang[2] &= ~0xFF;
    SetParamScaleRead(d, SET_XYZ);
    if (ColliAttach(task, &kShapes[choice], 1, 4) && d->colli && d->colli->shapes) {
        ColliShape& s = d->colli->shapes[0];
        s.a = d->scale.x;
        s.b = d->scale.y;
        s.c = d->scale.z;
        if (choice == 0) s.angle[2] = d->ang[2];
        ColliCalcRadius(task);
    }
    task->exec = GLightSwExec;
    task->disp = NullRoutine;
}

void GLightSwExec(Task* task) {
    if (SetObjectCullFarSet(task)) return;
    for (s32 p = 0; p < 2; p++)
        if (ColliTouchedByPlayer(task, p)) LightSwitchTouched[p] = 1;
    ColliEnlist(task);
}

void ObjectGlobalLightManager(Task* task) {
    task->exec = LightSwitchApply;
}

void LightSwitchApply(Task*) {
    for (s32 p = 0; p < 2; p++) {
        // The flag is shared by the volumes, so passing between two that overlap changes nothing.
        if (LightSwitchTouched[p] && !LightSwitchWasTouched[p]) StageLightPlayer[p] = GLIGHTSW_LIGHT;
        if (!LightSwitchTouched[p] && LightSwitchWasTouched[p]) StageLightPlayer[p] = StageLightPlayerDefault;
        LightSwitchWasTouched[p] = LightSwitchTouched[p];
        // Cleared after the copy, so a volume must report its touch again before the next run.
        LightSwitchTouched[p] = 0;
    }
}
