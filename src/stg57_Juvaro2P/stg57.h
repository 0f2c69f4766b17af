// Stage 57, the two-player arena on stage 10's harbour: stage 10's objects and motions on a ground
// of its own with its attribute picture, the battle music from the shared "BgmStart" (by the start
// countdown), and "BgExec" with stage 10's background step, sky and sea.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;

namespace stg57 {
enum : u16 { TYPE_COUNT = 93 };
} // namespace stg57

extern SetObjList Stage57Objects;
extern void* Stage57SetBlock;
// The stage's set-up record.
extern const StageFrame* const Stage57Frame;

void Stage57Prolog();
void Stage57Init();
void Stage57Free();
void Stage57BgExec(Task* task);
// "BgExec"'s displays, each after the hide test. The sky: nothing while the launch hides the
// background (bit 0 of the task's index byte); else stage 10's sky tree at the camera's x and z
// (y -0.1) without fog, and the fog manager back on fog record A. The water: stage 10's sea at the
// camera's x and z (y -0.6, then the sea node's own place), whatever the launch does; it never
// stays behind (stage 10 freezes it, this arena does not).
void Stage57SkyDisplay(Task* task);
void Stage57WaterDisplay(Task* task);
