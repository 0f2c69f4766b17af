// What the guard robot tests read of an energy gun: the ball it holds.
#pragma once
#include "src/task.h"

// The charging ball of the gun (null when none): the third word of the record its 16-byte slot
// points to (the gun point, the angles, the ball).
inline Task* GroboEGunBall(const Task* gun) {
    Task* const* record = gun ? SlotAs<Task* const*>(gun->work16) : nullptr;
    return record ? record[2] : nullptr;
}
