// EYE: a carved eye in the wall, turned by rotations y, x, z, with a glow facing the screen 20
// before it; solid through its land node while a player is within 210.
#pragma once

struct Task;
struct TaskData1;

// The matrix pushed at the object turned Y, X, Z (the eye's and the spider web's placement);
// false without data or room on the stack.
bool Stg28PushTurnedYXZ(const TaskData1* d);

void EyeCreate(Task* task);
void EyeExec(Task* task);
void EyeDisplay(Task* task);
