// Debris of the breakable goal door: a burst is a child task of the door throwing up to 32
// fragments that fly, spin, slow down and fall for 60 frames, then frees itself. Panel bursts
// come from the child nodes of an object tree (fading), the collapse burst from the door body's
// tree (solid), rubble bursts are ten loose copies of one model of random size.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;
struct KZS_OBJECT;

enum : s32 {
    DEBRIS_MAX = 32,
    DEBRIS_LIFE = 60,
    DEBRIS_RUBBLE = 10,
};

struct DebrisFragment {
    void* model;
    KZS_TEXTURE_LIST* texlist;
    s32 alive;
    s32 scaled;
    KZS_VECTOR pos;
    s32 ang[3];
    KZS_VECTOR scale;
    KZS_VECTOR velocity;
    s32 spin[3];
    s32 age;
    s32 life;
    s32 solid;
    u32 tint;
    s32 smoke;
};
static_assert(sizeof(DebrisFragment) == 96);

// The bursts (null: nothing made). A tree burst throws one fragment per child node of the tree
// (none: the burst frees itself at its first exec); the collapse takes the door body's tree from
// the data module. `hitSet` marks the panel sets of single hits (red tint, a particle always);
// the other fragments throw a dust particle with even chance.
Task* DebrisBurstPanels(Task* door, const KZS_OBJECT* tree, KZS_TEXTURE_LIST* texlist, bool hitSet = false);
Task* DebrisBurstCollapse(Task* door);
Task* DebrisBurstRubble(Task* door, void* model, KZS_TEXTURE_LIST* texlist);
void DebrisExec(Task* task);
void DebrisDisplay(Task* task);
void DebrisFree(Task* task);
// The colour of a fading fragment of that age: the tint's colour and full alpha, x (1 - age / life).
u32 DebrisFadeColour(u32 tint, s32 age, s32 life);
// The burst's fragments (DEBRIS_MAX; the task's user word counts those alive).
DebrisFragment* DebrisFragments(const Task* task);
