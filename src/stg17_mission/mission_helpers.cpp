// Shared object helpers of the Mission stage's folder (see mission_helpers.h).
#include "src/stg17_mission/mission_helpers.h"

#include "src/set.h"

void ObjectDeleteOutOfRange(Task* task) {
    SetObjectCullFarSet(task);
}
