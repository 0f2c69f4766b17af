// TORCH2: a wall torch of three models (|p3| mod 3), size p1 + 1. Its flame and base cylinders
// take part in the collision pass; near player 1 it crackles; its flame faces the camera and is
// drawn without fog. The flame frame counter sits in the task's spare word (0-15).
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"

struct Task;
struct TaskData1;

// The torches' flame: at the offset from the object (after its y turn), facing the screen's
// camera, additive and without fog (unless the fog is locked), with the list the caller made
// current.
void Stage25FacingFlameDraw(const TaskData1* d, const KZS_VECTOR* offset, KZS_CHUNK_MODEL* flame);

void Torch2Create(Task* task);
void Torch2Exec(Task* task);
void Torch2Display(Task* task);
void Torch2FlameDisplay(Task* task);
