// The highway's liftable picture "PIC": the common holdable object with the stage's picture.
#pragma once

struct Task;

void Stg14PictureCreate(Task* task);
