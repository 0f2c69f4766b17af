// Stage 22's shutter door (see o_cg_shutter.h).
#include "src/stg22_Fennick/o_cg_shutter.h"

#include "src/stg34_WendrelTarvo/o_wd_shutter.h"

// Passes stage 34's shared door code this stage's style record on every call; setup also installs
// the exec and draw wrappers below, so later frames keep that style.
bool Stg22ShutterCanOpen(Task* task) {
    return stg34::ShutterCanOpen(task, &ShutterStyle22);
}

void Stg22ShutterCreate(Task* task) {
    stg34::ShutterSetup(task, &ShutterStyle22, Stg22ShutterExec, Stg22ShutterDraw);
}

void Stg22ShutterExec(Task* task) {
    stg34::ShutterStep(task, &ShutterStyle22);
}

void Stg22ShutterDraw(Task* task) {
    stg34::ShutterDrawStyled(task, &ShutterStyle22);
}
