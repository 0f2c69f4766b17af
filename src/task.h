// Task system: every game object is a task linked into one of eight level rings or into the
// child ring of a parent. The logic step runs levels 0-5, each task's children right after it.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct ColliInfo;
struct SetStatus;

// Common record of an object (48 bytes, zeroed).
struct TaskData1 {
    u8 action;        // the object's state number
    u8 index;         // player number, sub-mode or posted request code
    u8 kind;          // 1-4 player tasks; 5 object of player [index]; 6 counts as an attack
    u8 byte3;         // owner's use
    u16 status;       // status bits (bit 0 on ground, bit 2 hit, 0x800 holding, 0x1000 request pending ...)
    s16 timer;        // owner's timer
    KZS_ANGLE ang[3]; // rotation x, y, z
    KZS_VECTOR pos;
    KZS_VECTOR scale; // placed objects receive their three SET parameters here
    ColliInfo* colli; // collision record, null when none
};
static_assert(sizeof(TaskData1) == 48);
static_assert(offsetof(TaskData1, status) == 4);
static_assert(offsetof(TaskData1, ang) == 8);
static_assert(offsetof(TaskData1, pos) == 20);
static_assert(offsetof(TaskData1, scale) == 32);
static_assert(offsetof(TaskData1, colli) == 44);

// Zeroed records whose layout belongs to the owner.
struct TaskWork64 {
    u32 word[16];
};
struct TaskWork56 {
    u32 word[14];
};
struct TaskWork16 {
    u32 word[4]; // players keep their PlayerWork pointer in word 0
};
static_assert(sizeof(TaskWork64) == 64 && sizeof(TaskWork56) == 56 && sizeof(TaskWork16) == 16);

struct Task {
    Task* next;            // next task in the ring (level ring or sibling ring)
    Task* prev;            // previous task in the ring
    Task* parent;          // null for a task of a level list
    Task* child;           // first task of the child ring
    TaskRoutine exec;      // run once per logic step
    TaskRoutine disp;      // main display routine
    TaskRoutine dest;      // destructor, run first by TaskRelease
    TaskRoutine disp2;     // second display routine
    TaskRoutine disp3;     // third display routine (depth-sorted pass)
    TaskRoutine disp4;     // fourth display routine
    TaskRoutine disp5;     // fifth display routine
    TaskRoutine dispExtra; // special pass run before all other display passes
    SetStatus* setStatus;  // SET status entry of a placed object
    TaskData1* data1;
    TaskWork64* work64;
    TaskWork56* work56;
    TaskWork16* work16;
    const char* name; // task name given at creation (null for children)
    u32 spare;
    u32 userWord; // free for the owner's use
};
static_assert(sizeof(Task) == 80);
static_assert(offsetof(Task, exec) == 16);
static_assert(offsetof(Task, setStatus) == 48);
static_assert(offsetof(Task, data1) == 52);
static_assert(offsetof(Task, work16) == 64);
static_assert(offsetof(Task, name) == 68);
static_assert(offsetof(Task, userWord) == 76);

// Sub-record flag byte of task creation and of object-list entries.
enum TaskSpawnFlags : u8 {
    TASK_WORK64 = 0x01,
    TASK_DATA1 = 0x02,
    TASK_WORK56 = 0x04,
    TASK_WORK16 = 0x08,
};

enum { TASK_LEVEL_COUNT = 8, TASK_LEVEL_UNLINKED = 7 };

extern Task* TaskLevelHeads[TASK_LEVEL_COUNT];
extern TaskRoutine TaskCurrentRoutine; // routine being called by a pass or a release, else null

Task* TaskNewLinked(s32 level, TaskRoutine exec, const char* name);
Task* TaskSpawn(u8 flags, s32 level, TaskRoutine exec, const char* name);
Task* TaskSpawnChild(u8 flags, TaskRoutine exec, Task* parent);
TaskData1* TaskData1New();
TaskWork64* TaskWork64New();
TaskWork56* TaskWork56New();
TaskWork16* TaskWork16New();

void TaskRelease(Task* task);
Task* TaskRetire(Task* task);
// Managers: a task that a global names, that adders fill and that marks itself for release
// (exec TaskRelease) when it has nothing left. Adders take it through TaskManagerLive, which gives
// the global's task while it still runs; one marked for release is forgotten there (the global
// cleared, its display routines taken away, its release left as it was), so the adder makes a new
// manager instead of filling the one about to be freed. A manager whose global need not name it
// until it is freed retires through TaskManagerRetire, which forgets it at once. The manager's
// destructor calls TaskManagerForget: it clears the global when that still names the task, and
// says whether what the manager shares through other globals is still its own to free (false
// once a manager made after it holds the global).
Task* TaskManagerLive(Task** global);
void TaskManagerRetire(Task* task, Task** global);
bool TaskManagerForget(Task* task, Task** global);
void TaskReleaseChildren(Task* task);
void TaskRunLevel(s32 level);
void TaskRunLevels();
void TaskRunChildren(Task* task);
void TaskReleaseStageLevels();
void TaskReleaseAll();
