// Stage 57, the two-player arena on stage 10's harbour: stage 10's objects and motions on a ground
// of its own with its attribute picture, the battle music from the shared "BgmStart" (by the start
// countdown), and "BgExec" with stage 10's background step, sky and sea.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;

namespace stg57 {
enum : u16 { TYPE_COUNT = 93 };
} // namespace stg57

extern SetObjList Stage57Objects;
extern void* Stage57SetBlock;

void Stage57Prolog();
void Stage57Init();
void Stage57Free();
void Stage57BgExec(Task* task);
// "BgExec"'s displays: the hide test, then stage 10's sky and sea.
void Stage57SkyDisplay(Task* task);
void Stage57WaterDisplay(Task* task);
