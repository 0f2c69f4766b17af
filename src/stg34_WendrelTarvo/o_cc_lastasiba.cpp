// The Wendrel stages' last-step platform (see o_cc_lastasiba.h).
#include "src/stg34_WendrelTarvo/o_cc_lastasiba.h"

#include "src/stg27_Nimbrel/o_lc_lastasiba.h"

void LastStep34Create(Task* task) {
    LastStepSetup(task, &LastStepStyle34, stg34::LastStepExec, stg34::LastStepDisp);
}

namespace stg34 {
void LastStepExec(Task* task) {
    LastStepStep(task, &LastStepStyle34);
}
void LastStepDisp(Task* task) {
    LastStepDrawStyled(task, &LastStepStyle34);
}
} // namespace stg34
