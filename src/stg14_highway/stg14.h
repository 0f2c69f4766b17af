// Stage 14, the rival's highway: a long road course with shaking lanes, swing bars, presses,
// updrafts and road furniture. The stage's own tasks are the background "BgExec" (ambient traffic
// sounds around a player, the sky around the camera) and, in two-player play, "BgmStart", which
// starts the battle music during player 1's start pose.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;
struct KZS_TEXTURE_LIST;

extern SetObjList Stage14Objects;
extern void* Stage14SetBlock;
extern Task* Stage14BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage14Frame;

// The stage's object texture list ("objtex_stg14").
KZS_TEXTURE_LIST* Stage14ObjectTextures();

void Stage14Prolog();
void Stage14Init();
void Stage14Free();
void Stage14BgExec(Task* task);
void Stage14SkyDisplay(Task* task);
void Stage14BgFree(Task* task);
