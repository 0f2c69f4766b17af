// MODMOD: the invisible placeholder object that nearly every object list carries. It holds a SET
// placement while a player or the camera is near and changes nothing: no collision, no drawing,
// no sound.
#pragma once

struct Task;

// The object-list routine (the task's first exec).
void ModModCreate(Task* task);
// Builds the placed transform and draws nothing.
void ModModDisplay(Task* task);
