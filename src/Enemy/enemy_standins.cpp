// Minimal stand-ins (weak definitions): the real code's own definitions take over.
#include "src/Enemy/enemy_standins.h"

#include "src/Enemy/enemy.h"
#include "src/task.h"

namespace {
Task* BareTaskAt(const KZS_VECTOR* position, const char* name) {
    Task* t = TaskSpawn(TASK_DATA1, 3, nullptr, name);
    if (t && t->data1 && position) t->data1->pos = *position;
    return t;
}
} // namespace

__attribute__((weak)) void EnemyUncount(Task* task) {
    if (task) task->work56 = nullptr;
}

__attribute__((weak)) Task* MinimalSpawnFlyingUncounted(const KZS_VECTOR* position) {
    return BareTaskAt(position, "MinimalFlying");
}

__attribute__((weak)) void LockOnHitCredit(TaskData1*) {}

__attribute__((weak)) void TargetMarkClear(EnemyWork* work) {
    if (work) work->lockOn = nullptr;
}
