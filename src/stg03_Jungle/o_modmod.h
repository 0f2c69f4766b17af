// MODMOD: the invisible placeholder object that nearly every object list carries. It holds a SET
// placement while a player or the camera is near and changes nothing: no collision, no drawing,
// no sound.
#pragma once

struct Task;

// The object-list routine (the task's first exec). Its display routine is ModModMatrix
// (src/OBJECT/ef_lensflare.h), which builds the placed transform and draws nothing.
void ModModCreate(Task* task);
