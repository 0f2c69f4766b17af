// Task system: creation, the level-by-level exec pass and release.
#include "src/task.h"

#include "src/Kzutil/kzlatedraw.h"
#include "src/c_colli.h"
#include "src/gamelog.h"
#include "src/land.h"
#include "src/memmgr.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"

Task* TaskLevelHeads[TASK_LEVEL_COUNT];
TaskRoutine TaskCurrentRoutine;

void NullRoutine(Task*) {}

namespace {
const char* const kTaskFile = "..\\..\\src\\task.c";

// A running exec pass over one ring. The pass reads each task's successor before the exec runs;
// when an exec releases that successor, TaskRelease moves the cursor on, so the pass never
// continues from a freed task.
struct PassCursor {
    Task* next;      // the task the pass continues with
    Task* start;     // the ring start remembered for this round
    Task** headSlot; // the ring's head (level head or parent's child slot)
    bool stop;       // the ring was finished by a release
    PassCursor* outer;
};
PassCursor* g_passes = nullptr;

void CursorsForget(Task* task) {
    for (PassCursor* c = g_passes; c; c = c->outer) {
        if (c->next != task) continue;
        // The released task was the ring's last one when it is the head or precedes the head.
        Task* head = *c->headSlot;
        if (task == head || task->next == head) {
            c->stop = true;
        } else {
            c->next = task->next;
        }
    }
}

template <class T> T* NewRecord(s32 line) {
    return static_cast<T*>(MemCallocG(1, sizeof(T), kTaskFile, line));
}

void FreeRecord(void* record, s32 line) {
    if (record) MemFreeG(record, kTaskFile, line);
}

// One exec pass over a ring whose first task is read through *headSlot.
// Puts a task at the end of the ring whose first task *headSlot holds (a ring of its own when empty).
void RingAppend(Task** headSlot, Task* task) {
    Task* head = *headSlot;
    if (!head) {
        task->next = task->prev = task;
        *headSlot = task;
        return;
    }
    Task* tail = head->prev;
    task->next = head;
    task->prev = tail;
    tail->next = task;
    head->prev = task;
}

void RunRing(Task** headSlot) {
    Task* head = *headSlot;
    if (!head) return;
    PassCursor cursor{nullptr, head, headSlot, false, g_passes};
    g_passes = &cursor;
    Task* cur = head;
    for (;;) {
        cursor.next = cur->next;
        TaskCurrentRoutine = cur->exec;
        if (cur->exec) cur->exec(cur);
        // A task that released itself has a zeroed child slot; its block stays valid ten frames.
        Task* children = cur->child;
        TaskCurrentRoutine = nullptr;
        if (children) TaskRunChildren(cur);
        if (cursor.stop || cursor.next == cursor.start) break;
        Task* newHead = *headSlot;
        if (!newHead) break;
        cursor.start = newHead;
        cur = cursor.next;
    }
    g_passes = cursor.outer;
}
} // namespace

Task* TaskNewLinked(s32 level, TaskRoutine exec, const char* name) {
    Task* task = static_cast<Task*>(MemAllocG(sizeof(Task), kTaskFile, 179));
    if (!task) return nullptr;
    std::memset(task, 0, sizeof(Task));
    task->exec = exec ? exec : NullRoutine;
    task->name = name;
    if (level >= 0 && level < TASK_LEVEL_UNLINKED) {
        RingAppend(&TaskLevelHeads[level], task);
    } else {
        // Not in any ring yet: a ring of its own, so that a release unlinks it harmlessly.
        task->next = task->prev = task;
    }
    return task;
}

TaskData1* TaskData1New() {
    return NewRecord<TaskData1>(1315);
}
TaskWork64* TaskWork64New() {
    return NewRecord<TaskWork64>(1328);
}
TaskWork56* TaskWork56New() {
    return NewRecord<TaskWork56>(1341);
}
TaskWork16* TaskWork16New() {
    return NewRecord<TaskWork16>(1354);
}

Task* TaskSpawn(u8 flags, s32 level, TaskRoutine exec, const char* name) {
    Task* task = TaskNewLinked(level, exec, name);
    if (!task) return nullptr;
    bool ok = true;
    if (ok && (flags & TASK_DATA1)) ok = (task->data1 = TaskData1New()) != nullptr;
    if (ok && (flags & TASK_WORK56)) ok = (task->work56 = TaskWork56New()) != nullptr;
    if (ok && (flags & TASK_WORK64)) ok = (task->work64 = TaskWork64New()) != nullptr;
    if (ok && (flags & TASK_WORK16)) ok = (task->work16 = TaskWork16New()) != nullptr;
    if (!ok) {
        TaskRelease(task);
        return nullptr;
    }
    return task;
}

Task* TaskSpawnChild(u8 flags, TaskRoutine exec, Task* parent) {
    Task* task = TaskSpawn(flags, TASK_LEVEL_UNLINKED, exec, nullptr);
    if (!task) return nullptr;
    RingAppend(&parent->child, task);
    task->parent = parent;
    if (task->data1 && parent->data1) {
        std::memcpy(task->data1->ang, parent->data1->ang, sizeof task->data1->ang);
        task->data1->pos = parent->data1->pos;
    }
    return task;
}

void TaskRelease(Task* task) {
    if (!task || !task->next) {
        GameLogWarn("task: release of a task that is already released (%s) ignored",
                    task && task->name ? task->name : "unnamed");
        return;
    }
    WalkerTargetForget(task);
    // The routine that asked for the release (an exec, a display, another destructor) is running
    // again once the release is over.
    const TaskRoutine caller = TaskCurrentRoutine;
    TaskCurrentRoutine = task->dest;
    if (task->dest) task->dest(task);

    Task* next = task->next;
    Task* prev = task->prev;
    task->exec = task->disp = task->dest = nullptr;
    task->disp2 = task->disp3 = task->disp4 = task->disp5 = task->dispExtra = nullptr;

    if (task->child) TaskReleaseChildren(task);

    // The destructor or the children's release may have relinked the ring: read it again.
    next = task->next;
    prev = task->prev;
    CursorsForget(task);
    next->prev = prev;
    prev->next = next;
    bool alone = next == task;
    if (task->parent) {
        if (task->parent->child == task) task->parent->child = alone ? nullptr : next;
    } else {
        for (Task*& head : TaskLevelHeads) {
            if (head == task) {
                head = alone ? nullptr : next;
                break;
            }
        }
    }

    if (task->data1) {
        if (task->data1->colli) ColliRelease(task);
        FreeRecord(task->data1, 1369);
        task->data1 = nullptr;
    }
    FreeRecord(task->work56, 1389);
    task->work56 = nullptr;
    FreeRecord(task->work64, 1379);
    task->work64 = nullptr;
    FreeRecord(task->work16, 1399);
    task->work16 = nullptr;
    LateDrawForgetTask(task);
    DynColliForgetOwner(task);
    PlayersForgetTask(task);
    SeForgetTask(task);
    if (task->setStatus) {
        SetStatusMarkDead(task->setStatus);
        task->setStatus = nullptr;
    }
    task->child = task->parent = task->prev = task->next = nullptr;
    FreeRecord(task, 309);
    TaskCurrentRoutine = caller;
}

Task* TaskRetire(Task* task) {
    task->exec = TaskRelease;
    return task;
}

Task* TaskManagerLive(Task** global) {
    if (!global) return nullptr;
    Task* task = *global;
    if (task && task->exec == TaskRelease) {
        task->disp = task->disp2 = task->disp3 = task->disp4 = task->disp5 = task->dispExtra = nullptr;
        *global = nullptr;
    }
    return *global;
}

void TaskManagerRetire(Task* task, Task** global) {
    if (!task) return;
    task->exec = TaskRelease;
    if (global && *global == task) TaskManagerLive(global);
}

bool TaskManagerForget(Task* task, Task** global) {
    if (!global) return true;
    if (*global == task) {
        *global = nullptr;
        return true;
    }
    return *global == nullptr;
}

void TaskReleaseChildren(Task* task) {
    if (TaskCurrentRoutine == TaskReleaseChildren && task->exec == TaskReleaseChildren) {
        // Stored as the exec: wait until the children have ended themselves, then retire.
        if (!task->child) task->exec = TaskRelease;
        return;
    }
    while (task->child)
        TaskRelease(task->child);
}

void TaskRunLevel(s32 level) {
    if (level < 0 || level >= TASK_LEVEL_COUNT) return;
    RunRing(&TaskLevelHeads[level]);
}

void TaskRunLevels() {
    for (s32 level = 0; level <= 5; ++level)
        TaskRunLevel(level);
}

void TaskRunChildren(Task* task) {
    RunRing(&task->child);
}

void TaskReleaseStageLevels() {
    for (s32 level = 2; level <= 5; ++level) {
        while (TaskLevelHeads[level])
            TaskRelease(TaskLevelHeads[level]);
    }
}

void TaskReleaseAll() {
    for (Task*& head : TaskLevelHeads) {
        while (head)
            TaskRelease(head);
    }
}
