// SNEAKRAIL: a snake-shaped rail turned by rotation y; solid through its land node while a
// player is within 34.223.
#pragma once

struct Task;

void SnakeRailCreate(Task* task);
void SnakeRailExec(Task* task);
void SnakeRailDisplay(Task* task);
