// TORCH2: a wall torch of three models (|p3| mod 3), size p1 + 1. Its flame and base cylinders
// take part in the collision pass; near player 1 it crackles; its flame faces the camera and is
// drawn without fog. The flame frame counter sits in the task's spare word (0-15).
#pragma once

struct Task;

void Torch2Create(Task* task);
void Torch2Exec(Task* task);
void Torch2Display(Task* task);
void Torch2FlameDisplay(Task* task);
