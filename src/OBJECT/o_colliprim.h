// Collision primitives: invisible placed colliders (sphere, cylinder, box, wall, circle) whose
// sizes come from the SET parameters. Each routine is the object-list entry and the exec.
#pragma once
#include "src/task.h"

struct ColliShape;

// The shape's three sizes := the SET parameters + 10 each; the bounding radius is recomputed.
void ColliPrimSizeSet(Task* task, ColliShape* shape);

void ColliSphereExec(Task* task);
void ColliCylinderExec(Task* task);
void ColliCubeExec(Task* task);
void ColliWallExec(Task* task);
void ColliCircleExec(Task* task);
