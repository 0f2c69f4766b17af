// Stage 3's DFLY, a dragonfly that flies a fixed loop around its placement: it turns on the
// spot through a quarter turn, darts out to the reach P2 at P3 a frame, sweeps half a circle of
// radius P1 and starts again from the centre; it stands still in a time stop. And PIC, a small
// fruit that players pick up and throw (the common holdable object).
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

struct DragonflyWork {
    KZS_VECTOR centre;
    f32 reach;
};
static_assert(sizeof(DragonflyWork) == 16);

void DragonflyCreate(Task* task); // "DFLY"
void DragonflyExec(Task* task);
void DragonflyDisplay(Task* task);
void DragonflyWingDisplay(Task* task);
void DragonflyDestroy(Task* task);
DragonflyWork* DragonflyWorkOf(const Task* task);
void FruitCreate(Task* task); // "PIC"
