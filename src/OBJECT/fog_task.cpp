// Stage fog manager task. Minimal stand-in until the fog files are built: the manager exists and
// does nothing; its destructor forgets it.
#include "src/OBJECT/fog_task.h"

Task* FogTaskMan = nullptr;

namespace {
void FogtaskManExec(Task*) {}
void FogtaskManDestruct(Task*) {
    FogTaskMan = nullptr;
}
} // namespace

void FogTaskManCreateEmpty() {
    if (FogTaskMan) return;
    FogTaskMan = TaskSpawn(0, 1, FogtaskManExec, "FogtaskManExec");
    if (FogTaskMan) FogTaskMan->dest = FogtaskManDestruct;
}

void StageExecFogStart(Task*) {
    FogTaskManCreateEmpty();
}
