// Stage 13, the city run: the first stage of the hero story, a high-speed run down the streets of
// a hilly city with traffic, a chasing truck, a board-riding stretch and a music change. Its
// module on the stage frame: mode record, init and free, the per-frame rules (the start voice and
// the fall below the city), the two-player music holder "BgmStart", the background task "BgExec"
// (sky and five far props), the stage motions (also used by stage 52) and the 102-entry object
// list.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;

extern SetObjList Stage13Objects;
// The SET data block of the running stage, or null.
extern void* Stage13SetBlock;
// Play frames counted by BgmStart since the last fade-in.
extern s32 Stage13BgmCount;
// The BgExec task while the stage runs, or null.
extern Task* Stage13BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage13Frame;

void Stage13Prolog();
void Stage13Init();
void Stage13Free();
void Stage13Exec(Task* task);
void BgmStart(Task* task);
// The two display passes of BgExec.
void Stage13BgDisplay(Task* task);
void Stage13BgDisplay3(Task* task);
// The "header_stg13" motions into the free slots of the shared motion table, and out again (the
// players first stood out of them).
void Stage13MotionsRegister();
void Stage13MotionsRelease();
// The traffic's 13 roads and the truck's road from the data module, for stage 13 and its two-player
// twin: filled at the stage's start, emptied at its end.
void Stage13RoadsLoad();
void Stage13RoadsFree();
