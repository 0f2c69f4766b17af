// Stage 19, the rival battle: the hero against the rival on a small round arena over water. The
// character that player 1 does not play is made player 2 (a gauge player of life 3) and driven
// by the "ControlDravik_stg19" controller; the stage exec keeps the boss camera point on it.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;

extern SetObjList Stage19Objects;
extern void* Stage19SetBlock;
extern Task* Stage19BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage19Frame;

void Stage19Prolog();
void Stage19Init();
void Stage19Free();
// Background "BgExec": the water texture animation (timer 0..13) and the sky and water draw.
void Stg19BgTexAnim(Task* task);
void Stg19BgDraw(Task* task);
