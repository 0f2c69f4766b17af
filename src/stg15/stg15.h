// Stage 15, the two-player harbour arena: a battle arena laid out on stage 12's harbour, with
// stage 12's objects, sky and sea. Its own task is "BgmStart", which starts the battle music
// during player 2's start pose.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct StageFrame;

extern SetObjList Stage15Objects;
extern void* Stage15SetBlock;
// The stage's set-up record.
extern const StageFrame* const Stage15Frame;

void Stage15Prolog();
void Stage15Init();
void Stage15Free();
// The background task's displays: the sky, and the sea (third pass), each skipped on a screen the
// two-player screen skip leaves out.
void Stg15BgSkyDraw(Task* task);
void Stg15BgWaterDraw(Task* task);
