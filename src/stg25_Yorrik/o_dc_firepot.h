// FIREPOT: a pot of blue, green or red fire (|p3| mod 3). The pot is p1 + 1 wide and p2 + 1 high;
// it is not solid but its flame and pot cylinders take part in the collision pass. Near player 1
// the fire crackles. The flame frame counter sits in the task's spare word (0-15).
#pragma once

struct Task;

void FirepotCreate(Task* task);
void FirepotExec(Task* task);
void FirepotDisplay(Task* task);
void FirepotFlameDisplay(Task* task);
