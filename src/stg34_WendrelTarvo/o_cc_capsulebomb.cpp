// The Wendrel stages' capsule bomb (see o_cc_capsulebomb.h).
#include "src/stg34_WendrelTarvo/o_cc_capsulebomb.h"

#include "src/stg24_Quessar/o_ee_capsulebomb.h"

void CapsuleBomb34Create(Task* task) {
    CapsuleBombSetup(task, &CapsuleRules34, CapsuleBomb34Exec);
}
void CapsuleBomb34Exec(Task* task) {
    CapsuleBombStep(task, &CapsuleRules34);
}
