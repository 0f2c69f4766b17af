// The chasing truck: minimal stand-in (see o_truck.h).
#include "src/stg13_brisvale/o_truck.h"

#include "src/task.h"

Task* TruckTask = nullptr;

s32 TruckContactGet(const KZS_MATRIX**, const KZS_MATRIX**, KZS_VECTOR*) {
    if (!TruckTask || !TruckTask->child) return 0;
    return 0; // the truck keeps no body matrices yet
}
