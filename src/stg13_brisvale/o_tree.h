// Street trees of the city stage: TREEST (with a trunk collider) and TREESTNB (without); the
// crown always turns to face the camera of the screen being drawn.
#pragma once
#include "src/gametypes.h"

struct Task;

void TreeCreate(Task* task);
void TreeNoColliCreate(Task* task);
void TreeDisplay(Task* task);
void TreeNoColliDisplay(Task* task);
