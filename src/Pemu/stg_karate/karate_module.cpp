// Karate activity module ("pemu_karate"). Minimal stand-in until the karate hall is built: its
// begin routine creates the master task and the second garden task, both idle.
#include "src/module_table.h"
#include "src/task.h"

void PemuKarateModuleProlog() {
    TaskSpawn(TASK_DATA1, 3, NullRoutine, "AL_KarateMaster");
    TaskSpawn(TASK_DATA1, 2, NullRoutine, "AL_ShadowTask");
}

void PemuKarateModuleEnd() {}
