// Stage 20, the walker battle: the fox's walker against the villain's walker on a harbour arena
// built from stage 12's objects, sky and sea. The walker player 1 does not pilot is player 2 (a
// gauge player) driven by the "ControlTWalker" controller; the stage exec keeps the boss camera
// point 18 above it.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;
struct SeParamTable;

extern SetObjList Stage20Objects;
extern void* Stage20SetBlock;
// The sound-effect table of "se_ac_wb.mlt" (also the harbour arena's).
extern const SeParamTable Stage20SeTable;
// The stage's set-up record.
extern const StageFrame* const Stage20Frame;

void Stage20Prolog();
void Stage20Init();
void Stage20Free();
// The background task's displays: stage 12's sky with this stage's sky list ("bgtex12") around the
// camera, and stage 12's sea 329.058 below the camera's (x, 0, z).
void Stg20BgSkyDraw(Task* task);
void Stg20BgWaterDraw(Task* task);
