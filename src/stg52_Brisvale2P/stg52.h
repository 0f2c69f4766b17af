// Stage 52, the two-player arena in the city of stage 13: stage 13's objects and motions on a
// ground of its own with its attribute picture; the battle music from the shared "BgmStart" (in
// demo playback the init plays the hero's theme instead and no "BgmStart" is made), and "BgExec",
// whose display draws the sky mesh at the camera.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;

namespace stg52 {
enum : u16 { TYPE_COUNT = 102 };
} // namespace stg52

extern SetObjList Stage52Objects;
extern void* Stage52SetBlock;
// The stage's set-up record.
extern const StageFrame* const Stage52Frame;
// The "BgExec" task while it lives.
extern Task* Stage52BgTask;

void Stage52Prolog();
void Stage52Init();
void Stage52Free();
void Stage52SkyDisplay(Task* task);
void Stage52BgFree(Task* task);
