// Stage 4, the rainy jungle: the rival's high-speed run through a wet, foggy jungle with vines.
// Its module runs the stage frame (src/stage_frame.h) with the values below and adds its own
// pieces: the two-player music holder ("btl_wj.adx" at step 1, frame 10 of the start poses), the
// rain ambience refreshed every logic step by the per-frame routine, the sky, middle and rain-
// curtain background, the six vine motions it lends to the shared motion table, and the rain of
// each player (3000 drops, 300 each in two-player play).
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;

// The 83-entry object list.
extern SetObjList Stage4Objects;
extern void* Stage4SetBlock;
extern Task* Stage4BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage4Frame;

void Stage04Prolog();
void Stage4Init();
void Stage4Free();
// The per-frame routine: the rain ambience (sound 5) kept sounding.
void Stage4Exec(Task* task);
// The background: per screen, the low-sky bit (action bit s) while that camera is in the low
// basin (x > 6530.394, y < -1827); two turning angles for the middle layer and the rain curtain.
void Stage4BgExec(Task* task);
void Stage4SkyDisplay(Task* task);
void Stage4MiddleDisplay(Task* task);
// The rain of each present player (init), when neither exists yet.
void Stage4RainCreate();
