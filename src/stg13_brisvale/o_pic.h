// The picture PIC of the city stage: a liftable object with the common holdable behaviour.
#pragma once
#include "src/gametypes.h"

struct Task;

void PictureCreate(Task* task);
