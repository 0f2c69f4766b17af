// Stage 49, the two-player treasure-hunt race on stage 7's flooded ground with stage 7's objects,
// water levels and floating specks: the module on the stage frame, the fog decided at every
// screen's draw by whether that screen's camera is under the water ("FogExec"), and stage 7's
// background task, whose drips sound only while the last decision found the camera above water.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct Task;

extern SetObjList Stage49Objects;
extern void* Stage49SetBlock;
// 1 while the last fog decision found the camera under water, else 0.
extern u8 Stage49UnderWater;
extern Task* Stage49BgTask; // stage 7's background task ("BgExec") on this stage, or null

void Stage49Prolog();
void Stage49Init();
void Stage49Free();
void Stage49FogDisplay(Task* task);
