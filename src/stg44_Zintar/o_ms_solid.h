// The solid fittings of stage 44 (DMK, SHUT, ASHIBA): each registers its own copy of a collision
// node in the dynamic collision list, which takes part only while its status bit 0x100 is set.
// A missing collision template (stage data; its lookup logs it) leaves the fitting without
// collision.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

enum Stage44SolidAngles : s32 {
    SOLID_ANGLES_XYZ = 0,    // the object's X, Y and Z angles; the node's links as in the model
    SOLID_ANGLES_Y = 1,      // the Y angle only; links cleared
    SOLID_ANGLES_XYZ_BARE = 2, // X, Y and Z; links cleared
};

// The node of a solid fitting (kept in its task's last word), or null.
KZS_OBJECT* Stage44SolidNode(const Task* task);
// Copies the template, places and registers it with base | the size class of its model's
// radius + 15. Without a template no node is made (1: the fitting goes on without collision);
// 0 when the node cannot be had.
s32 Stage44SolidCreate(Task* task, const KZS_OBJECT* tmpl, u32 base, s32 angles);
// Removes the registration (when the node has a model) and frees the node.
void Stage44SolidFree(Task* task);
