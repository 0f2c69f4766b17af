// Shared object helpers of the Mission stage's folder that objects of many stages use.
#pragma once

struct Task;

// The exec of objects that only need to be drawn: deletes the object (its SET entry stays
// spawnable) once it lies farther than its clip distance (its SET status entry's, or 410 without
// one) from the camera and both players; otherwise nothing happens.
void ObjectDeleteOutOfRange(Task* task);
