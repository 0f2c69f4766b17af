// The fake enemy of scenario tests (see fake_enemy.h).
#include "tests/support/fake_enemy.h"

#include "src/Enemy/enemy.h"
#include "src/c_colli.h"
#include "src/figure/ewalker/ewalker.h"
#include "src/task.h"

namespace {

// Nothing here sets this back to zero, so a test counts its own defeats as the difference between
// two readings.
int g_defeats = 0;

void FakeEnemyExec(Task* task) {
    EnemyWork* work = EnemyWorkOf(task);
    if (!work) return;
    // Resetting the hit cursor on both sides of the query keeps it from starting at, or leaving
    // behind, a position within the hits.
    ColliHitCursorReset();
    const bool hit = ColliHitByAttack(task) != nullptr;
    ColliHitCursorReset();
    if (hit) {
        work->flags |= 0x800;
        EnemyDefeat(task->data1, work); // as the real enemies: the destructor clears the mark
        if (work->lockOn) TargetMarkClear(work);
        g_defeats++;
        TaskRetire(task);
        return;
    }
    // Reached only without a hit: a defeated enemy returns above and is not enlisted again.
    ColliEnlist(task);
}

} // namespace

Task* FakeEnemyCreate(const KZS_VECTOR& pos, f32 radius) {
    Task* task = TaskSpawn(TASK_DATA1, 3, FakeEnemyExec, "FakeEnemy");
    if (!task) return nullptr;
    task->data1->pos = pos;
    if (!EnemyWorkNew(task)) return nullptr;
    const ColliShape sphere = {
        0, COLLI_FORM_SPHERE, 0, 0, COLLI_ATTR_VULNERABLE, {0.0f, 0.0f, 0.0f}, radius, 0.0f, 0.0f,
        0, {0, 0, 0}};
    // The task already exists here, so a failed attach releases it before returning null.
    if (!ColliAttach(task, &sphere, 1, 3)) {
        TaskRelease(task);
        return nullptr;
    }
    ColliSetRadius(task, nullptr, radius);
    return task;
}

int FakeEnemyDefeats() {
    return g_defeats;
}
