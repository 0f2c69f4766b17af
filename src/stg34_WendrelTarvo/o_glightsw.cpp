// The global-light switch volume (see o_glightsw.h).
#include "src/stg34_WendrelTarvo/o_glightsw.h"

#include "src/OBJECT/comobj.h"
#include "src/task.h"

Task* LightSwitchManager = nullptr;

namespace {
void ManagerDestroy(Task* task) {
    if (LightSwitchManager == task) LightSwitchManager = nullptr;
}
} // namespace

void GLightSwCreate(Task* task) {
    if (!task || !task->data1 || ComObjCull(task)) return;
    if (!LightSwitchManager) {
        Task* m = TaskSpawn(TASK_DATA1, 1, ObjectGlobalLightManager, "ObjectGlobalLightManager");
        if (!m) return;
        if (!m->data1) {
            TaskRelease(m);
            return;
        }
        m->dest = ManagerDestroy;
        LightSwitchManager = m;
    }
    task->exec = GLightSwExec;
    task->disp = NullRoutine;
}

void GLightSwExec(Task* task) {
    ComObjCull(task);
}

void ObjectGlobalLightManager(Task*) {}
