// WINDMILL: a mill whose sails turn about a horizontal hub set parameter 1 along the mill's own
// x axis. Rotation z is the turn per frame (moved into the timer word; angle z becomes 0),
// rotation y the heading. The sails are solid: their land node turns with them at the hub and is
// live while a player is within 88.74 of it; a long thin box and two end spheres go with them.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_VECTOR;

void WindmillCreate(Task* task);
void WindmillExec(Task* task);
void WindmillDisplay(Task* task);
// The hub: the mill's position + parameter 1 along its heading.
KZS_VECTOR WindmillHub(const Task* task);
