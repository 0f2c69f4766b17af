// The land slot kept in an object's 64-byte record slot (objects whose 16-byte record holds
// something else): its release destructor.
#pragma once

struct Task;
struct KZS_OBJECT;

// The slot kept in the task's 64-byte record slot, or null.
KZS_OBJECT* LandSlotOf(const Task* task);
void LandSlotKeep(Task* task, KZS_OBJECT* slot);
// Destructor: the slot removed from the dynamic collision list and freed, the record slot cleared.
void LandSlotDestroy(Task* task);
// The bounding radius of a land node's collision model (0 without a node or model).
float LandTemplateRadius(const KZS_OBJECT* land);
// node := a copy of the land template with its translate and rotate bits cleared, at the
// position (x, y, z) turned by the heading only; false (node untouched) without a template model,
// and false too when the copy keeps no model (the template's names a place outside the data).
bool LandNodeFromTemplate(KZS_OBJECT* node, const KZS_OBJECT* land, float x, float y, float z, int heading);
