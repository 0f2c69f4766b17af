// Path robots' frame helpers: points and vectors given in a robot's own frame turned by all
// three of its angles (y first, then x, then z) into the world.
#pragma once
#include "src/Kzutil/kztypes.h"

struct TaskData1;

// point := position + point turned by the y, x and z angles.
void EnemyLocalToWorldFull(const TaskData1* data1, KZS_VECTOR* point);
// vector := vector turned by the y, x and z angles.
void EnemyLocalVectorToWorldFull(KZS_VECTOR* vector, const TaskData1* data1);
