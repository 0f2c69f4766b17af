// The floor pieces of the vault hall ("STAGE"): dynamic land that is on only while the camera is
// on its floor and a player is near, and drawn only on the camera's floor.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct Task;

struct StageFloorWork {
    KZS_OBJECT node;
};
static_assert(sizeof(StageFloorWork) == 56);

void StageFloorCreate(Task* task);
void StageFloorExec(Task* task);
void StageFloorDisplay(Task* task);
void StageFloorDestruct(Task* task);
