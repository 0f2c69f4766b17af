// Task look-up by name (see task_find.h).
#include "tests/support/task_find.h"

#include <algorithm>
#include <cstring>

#include "src/task.h"

// Searches circular task rings, by name across the level heads or by exec routine within one ring.
// A null head is an empty ring, and each walk ends on coming back to its first task. A task whose
// exec is TaskRelease is about to be freed; the live look-ups skip it, and the two exec-based
// functions build on TaskRingLive for that.
Task* TaskFindByName(const char* name) {
    for (Task* head : TaskLevelHeads) {
        if (!head) continue;
        Task* t = head;
        do {
            if (t->name && std::strcmp(t->name, name) == 0 && t->exec != TaskRelease) return t;
            t = t->next;
        } while (t != head);
    }
    return nullptr;
}

// Counts tasks awaiting release too, so it can return 1 while TaskFindByName returns null.
int TaskCountByName(const char* name) {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (!head) continue;
        Task* t = head;
        do {
            if (t->name && std::strcmp(t->name, name) == 0) n++;
            t = t->next;
        } while (t != head);
    }
    return n;
}

std::vector<Task*> TaskRingLive(Task* first, const char* name) {
    std::vector<Task*> out;
    // Turns the step back to first into null, which ends the loop; a null first gives an empty
    // result.
    for (Task* t = first; t; t = t->next == first ? nullptr : t->next)
        if (t->exec != TaskRelease && (!name || (t->name && std::strcmp(t->name, name) == 0)))
            out.push_back(t);
    return out;
}

int TaskRingCountByExec(Task* first, void (*exec)(Task*)) {
    int n = 0;
    for (Task* t : TaskRingLive(first))
        n += t->exec == exec;
    return n;
}

std::vector<Task*> TaskRingNewByExec(Task* first, void (*exec)(Task*), std::vector<Task*>* alive) {
    std::vector<Task*> now, fresh;
    for (Task* t : TaskRingLive(first)) {
        if (t->exec != exec) continue;
        now.push_back(t);
        // Compares against the previous call's tasks; *alive is replaced only after the loop.
        if (std::find(alive->begin(), alive->end(), t) == alive->end()) fresh.push_back(t);
    }
    *alive = now;
    return fresh;
}
