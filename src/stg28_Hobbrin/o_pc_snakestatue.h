// SNAKESTATUE: one of two snake statues (parameter 3 mod 2), turned by rotation y; solid through
// its land node while a player is within 113.56.
#pragma once

struct Task;

void SnakeStatueCreate(Task* task);
void SnakeStatueExec(Task* task);
void SnakeStatueDisplay(Task* task);
