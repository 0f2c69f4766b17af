// Path robots' frame helpers.
#include "src/Enemy/Path/e_path.h"

#include "src/land.h"
#include "src/task.h"

void EnemyLocalVectorToWorldFull(KZS_VECTOR* vector, const TaskData1* data1) {
    if (!vector || !data1) return;
    VectorRotateByObject(vector, data1);
}

void EnemyLocalToWorldFull(const TaskData1* data1, KZS_VECTOR* point) {
    if (!point || !data1) return;
    VectorRotateByObject(point, data1);
    point->x += data1->pos.x;
    point->y += data1->pos.y;
    point->z += data1->pos.z;
}
