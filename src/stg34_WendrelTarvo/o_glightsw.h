// "G LIGHT SW": an invisible volume that lights a player with light set 5 of the stage's light
// file while the player is inside it and gives the stage's default light set back on leaving.
// Many stages place it; one "ObjectGlobalLightManager" task serves all volumes of a stage and
// applies the changes once a frame, for both players apart.
// SET: rotation z low two bits = shape (0 turned slope box, 1 sphere, 2 and 3 segment cylinder),
// rotation z bits 8 and up = the turn of shape 0; parameters 1-3 = the shape's sizes.
#pragma once
#include "src/gametypes.h"

struct Task;

extern Task* LightSwitchManager;     // the manager while it lives, else null
extern u8 LightSwitchTouched[2];     // set by any volume a player touches this frame
extern u8 LightSwitchWasTouched[2];  // the touched flags of the frame before

enum : u8 { GLIGHTSW_LIGHT = 5 };

void GLightSwCreate(Task* task);
void GLightSwExec(Task* task);
// The manager's exec: its first run installs LightSwitchApply.
void ObjectGlobalLightManager(Task* task);
void LightSwitchApply(Task* task);
