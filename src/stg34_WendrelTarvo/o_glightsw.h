// "G LIGHT SW": the global-light switch volume that many stages place.
// MINIMAL STAND-IN: only the creation of the one "ObjectGlobalLightManager" task that serves all
// switches of a stage (and the switch's cull) is built here; the volume's shapes, its touch test
// and the manager's change of the players' light set come with the stage that owns this folder.
#pragma once
#include "src/gametypes.h"

struct Task;

extern Task* LightSwitchManager; // the manager while it lives, else null

void GLightSwCreate(Task* task);
void GLightSwExec(Task* task);
void ObjectGlobalLightManager(Task* task);
