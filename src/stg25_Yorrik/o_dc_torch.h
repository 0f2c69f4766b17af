// TORCH: a standing torch of three models (|p3| mod 3), raised by p2 at creation. A pole, a cup
// and the flame take part in the collision pass; near player 1 it crackles; a spot of light lies
// on the floor at its foot and its flame faces the camera without fog. The flame frame counter
// sits in the task's spare word (0-15).
#pragma once

struct Task;

void TorchCreate(Task* task);
void TorchExec(Task* task);
void TorchDisplay(Task* task);
void TorchFlameDisplay(Task* task);
