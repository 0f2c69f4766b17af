// The dark base's capsule bomb (see o_lc_capsulebomb.h).
#include "src/stg27_Nimbrel/o_lc_capsulebomb.h"

#include "src/stg24_Quessar/o_ee_capsulebomb.h"

namespace stg27 {
void CapsuleBombCreate(Task* task) {
    CapsuleBombSetup(task, &CapsuleRules27, CapsuleBombExec);
}
void CapsuleBombExec(Task* task) {
    CapsuleBombStep(task, &CapsuleRules27);
}
} // namespace stg27
