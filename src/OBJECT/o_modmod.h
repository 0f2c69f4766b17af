// MODMOD: the invisible placeholder object that nearly every object list carries. It holds a SET
// placement while a player or the camera is near and changes nothing: no collision, no drawing,
// no sound. Also the out-of-range delete exec it runs, which objects of many stages share.
#pragma once

struct Task;

// The object-list routine (the task's first exec). Its display routine is ModModMatrix
// (src/OBJECT/ef_lensflare.h), which builds the placed transform and draws nothing.
void ModModCreate(Task* task);

// The exec of objects that only need to be drawn: deletes the object (its SET entry stays
// spawnable) once it lies farther than its clip distance (its SET status entry's, or 410 without
// one) from the camera and both players; otherwise nothing happens.
void ObjectDeleteOutOfRange(Task* task);
