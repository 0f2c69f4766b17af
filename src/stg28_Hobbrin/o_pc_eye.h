// EYE: a carved eye in the wall, turned by rotations y, x, z, with a glow facing the screen 20
// before it; solid through its land node while a player is within 210.
#pragma once

struct Task;

void EyeCreate(Task* task);
void EyeExec(Task* task);
void EyeDisplay(Task* task);
