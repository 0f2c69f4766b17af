// Golem E (stage 67, "boss_golemE"): the second fight against the golem in the same arena, fought
// with shots from a distance. It shares the golem's record, frame step, decisions, camera
// director, platforms and lifts (src/BossGolem/golem.h) and differs in what golem.h's
// `quickMode` marks and in what this file lists: its own resources and object list, no stairs,
// head or crown weak point, body pieces that are targets for shots (every counted hit chips a
// little health off, golem_e_weak.cpp), three weak plates that open at 20, 40 and 60 counted hits
// and explode when their three cubes are shot, stomps without head rings, a blow without the
// long hold and a collapse without the fireball.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;
struct SetObjList;

extern SetObjList GolemEObjects;
extern void* GolemESetBlock;

void GolemEStageInit();
void GolemEStageFree();
Task* GolemECreate(const KZS_VECTOR* position);
void GolemEExec(Task* task);
void GolemEDestroy(Task* task);
void GolemEStompLeft(Task* task);
void GolemEStompRight(Task* task);
void GolemEHandExec(Task* task);
void GolemEHeadExec(Task* task);

// ---- Weak plates and chip damage (golem_e_weak.cpp) ----
struct GolemWeakWork {
    s32 state; // 0 closed, 1 open, 2 destroyed
    s32 nextState;
    s32 stateFrames;
    s32 piece; // the body piece whose matrix carries the plate: 0
    s32 index;
    KZS_VECTOR offset;
    s32 angles[3];
    s32 flashFrames;
    s32 openAt; // golem hitCount at which it opens: 20, 40, 60
    void* model;
    void* texList;
    s32 cubeDown[3];
    s32 hittable; // cleared every frame, set by the closed state
    s32 spare;
};
static_assert(sizeof(GolemWeakWork) == 80);
enum : s32 { GOLEM_WEAK_CLOSED = 0, GOLEM_WEAK_OPEN = 1, GOLEM_WEAK_DESTROYED = 2, GOLEM_WEAK_COUNT = 3 };

extern Task* GolemWeakTable[GOLEM_WEAK_COUNT];
void GolemWeakCreate();
void GolemWeakExec(Task* task);
void GolemWeakDisplay(Task* task);
void GolemWeakFree(Task* task);
GolemWeakWork* GolemWeakWorkOf(const Task* task);
// The chip-damage test of a body piece (run for the nine pieces every frame once the camera has
// left its intro).
void GolemEPieceExec(Task* piece);
Task* GolemEPieceCreate(Task* golem, s32 index);
// The attack object (data1 kind 6) that touched the task this frame, or null.
Task* GolemEStruckBy(Task* task);
