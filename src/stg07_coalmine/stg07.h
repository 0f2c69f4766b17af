// Stage 7, the flooded mine: a treasure-hunt stage whose water stands at one of three levels that
// switches choose. Its module on the stage frame: mode record, init and free, the stage motions,
// the hunt tables it hands to the hunt rules and the 111-entry object list; the water manager,
// debris field and background task are in suimen.h.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;
struct HuntHintEntry;
struct PathData;
struct StageNamedMotions;

extern SetObjList Stage07Objects;
extern void* Stage07SetBlock;
extern Task* Stage07BgTask;
extern const HuntHintEntry* const Stage07HuntHints;
extern PathData* Stage07HuntRoutes[8];
extern StageNamedMotions Stage7Motions;
// The stage's set-up record.
extern const StageFrame* const Stage07Frame;

void Stage07Prolog();
void Stage07Init();
void Stage07Free();
void Stg07MotionsRegister();
// The extras of the coal mine, shared with stage 49 that plays on its land: first the water
// tasks (mud, the water surface manager, the floating specks once), then, after the stage's
// hunt set-up, the smoke and splash of player 1 (and of player 2 in two-player play) and the
// switch flags cleared.
void CoalmineWaterTasksCreate();
void CoalminePlayerTasksCreate();
// The free's part of both: the floating specks and the water surface manager released (released
// before its first frames the manager has no destructor yet to forget itself).
void CoalmineWaterTasksRelease();
