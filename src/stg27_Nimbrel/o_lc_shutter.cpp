// The dark base's shutter (see o_lc_shutter.h).
#include "src/stg27_Nimbrel/o_lc_shutter.h"

#include "src/stg24_Quessar/o_ee_shutter.h"
#include "src/task.h"

namespace stg27 {
// Runs the shared shutter with this stage's style on each step and draw; ShutterEnd goes in only
// where the setup left EeShutterFree, so another destructor stays.
void ShutterCreate(Task* task) {
    EeShutterSetup(task, ShutterExec, ShutterDisp);
    if (task && task->dest == EeShutterFree) task->dest = ShutterEnd;
}
void ShutterExec(Task* task) {
    EeShutterStep(task, &EeShutterStyle27);
}
void ShutterDisp(Task* task) {
    EeShutterDrawStyled(task, &EeShutterStyle27);
}
void ShutterEnd(Task* task) {
    EeShutterFree(task);
}
} // namespace stg27
