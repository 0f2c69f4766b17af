// Race activity module ("pemu_race"). Minimal stand-in until the race is built: its begin
// routine creates the master task and the second garden task, both idle.
#include "src/module_table.h"
#include "src/task.h"

void PemuRaceModuleProlog() {
    TaskSpawn(TASK_DATA1, 3, NullRoutine, "AL_RaceMaster");
    TaskSpawn(TASK_DATA1, 2, NullRoutine, "AL_ShadowTask");
}

void PemuRaceModuleEnd() {}
