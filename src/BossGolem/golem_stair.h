// The six stone steps that slide out of the golem's body (three on the body, source golem_stair)
// and head (three with a glowing target each, source golem_head), the player's way up to the
// weak point. A step is out, retracts while the player stands on it near the golem (faster the
// weaker the golem), and slides out again 180 frames after he has left. A struck head target
// hides for 180 frames. The head also carries the glowing crest.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;

struct StairWork {
    s32 state;     // 0 extending, 1 out, 2 retracting, 3 in
    s32 nextState; // -1 none
    s32 stateFrames;
    s32 index;  // 0-2 within its group
    s32 piece;  // body piece it sits on: 0 body, 1 head
    s32 landId; // 27-29 body steps, 30-32 head steps (also its data1 kind byte)
    f32 speedPerHealth, speedBase; // retract rate = speedPerHealth x health + speedBase
    f32 extendRate;
    f32 offset, outOffset, inOffset; // slide along the piece's z axis
    f32 side, outSide;               // slide along its x axis
    KZS_VECTOR targetPoint;          // the head step's target, relative to the step
    s32 hasTarget;
    s32 targetHit;
    s32 targetFrames;
    void* model;
    void* frontModel;
    void* texList;
};
static_assert(sizeof(StairWork) == 92);

enum : s32 { STAIR_EXTENDING = 0, STAIR_OUT = 1, STAIR_RETRACTING = 2, STAIR_IN = 3 };

// The six steps (body 0-2, head 3-5), null when not made.
extern Task* GolemStairs[6];
// The crest on the head, with its land slot; null when not made.
extern Task* GolemCrest;
// The matrices each step (as GolemStairs) and the crest were placed at in this frame ([0]) and
// the previous one ([1]): their movement carries a player standing on them.
extern KZS_MATRIX GolemStairMatrix[6][2];
extern KZS_MATRIX GolemCrestMatrix[2];

void StairsCreate(Task* golem);
void HeadCreate(Task* golem);
void StairExec(Task* task);
void StairDisplay(Task* task);
void StairFree(Task* task);
void TargetExec(Task* task);
// The target's destructor: the enemies' own (lock-on mark, live count, sounds).
void TargetFree(Task* task);
void CrestExec(Task* task);
void CrestDisplay(Task* task);
// The crest's destructor: its land slot removed and freed.
void CrestFree(Task* task);
// Places the steps of a group at the piece's world matrix this frame.
void StairsPlace(const KZS_MATRIX* piece);
void HeadStairsPlace(const KZS_MATRIX* piece);
// 1 while player 1 stands on the ground on body step 28 or 29.
s32 StairPlayerOnBodyStep();
StairWork* StairWorkOf(const Task* task);
