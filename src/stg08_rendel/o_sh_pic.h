// The vault hall's picture ("PIC"): the common holdable object with the stage's picture model.
#pragma once

struct Task;

void Stg08PicCreate(Task* task);
