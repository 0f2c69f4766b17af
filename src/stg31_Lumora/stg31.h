// Stage 31, a hero stage with effect lands, an animated land texture, a turning sky, a scrolling
// water land and three slide tubes (o_lu_tube.h) that carry a player down from their top ends;
// its scenery and platforms are its own objects (o_lu_*).
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct StageFrame;
struct Task;
struct SeParamTable;

extern SetObjList Stage31Objects;
extern void* Stage31SetBlock;
// The "BgExec" task, or null.
extern Task* Stage31BgTask;
// The sound-effect table of "se_ac_lu.mlt" (0 the spike block, 1 the crumbling platform).
extern const SeParamTable Stage31SeTable;

void Stage31Prolog();
void Stage31Init();
void Stage31Free();
void Stg31BgDisplay(Task* task);

// The stage's set-up record (its texture tables and model lists among it).
extern const StageFrame* const Stage31Frame;
