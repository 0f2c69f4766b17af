// The sliding containers of the vault hall ("CONT"): a container slides p1 either side of its
// place along its own x at speed p2, settles with a bounce at each end and carries the players
// standing on it; p2 < 0 keeps it still and without its collision box. Rotation x bit 0 shifts
// its phase by one travel. It is land only while the camera is on its floor.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

struct ContWork {
    KZS_OBJECT node;  // its land node
    KZS_VECTOR slide; // x = slide offset
};
static_assert(sizeof(ContWork) == 68);

void ContCreate(Task* task);
void ContExec(Task* task);
void ContDisplay(Task* task);
void ContDestruct(Task* task);
ContWork* ContWorkOf(const Task* task);
// The floor rule of the hall: 1 when the object and the screen-0 camera are on the same storey.
s32 Stg08OnCameraFloor(const TaskData1* d);
