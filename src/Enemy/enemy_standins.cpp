// Minimal stand-ins (weak definitions): the real code's own definitions take over.
#include "src/Enemy/enemy_standins.h"

#include "src/Enemy/enemy.h"
#include "src/task.h"

__attribute__((weak)) void EnemyUncount(Task* task) {
    if (task) task->work56 = nullptr;
}
