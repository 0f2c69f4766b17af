// Stage 15, the two-player harbour arena: a battle arena laid out on stage 12's harbour, with
// stage 12's objects, sky and sea. Its own task is "BgmStart", which starts the battle music
// during player 2's start pose.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;

extern SetObjList Stage15Objects;
extern void* Stage15SetBlock;

void Stage15Prolog();
void Stage15Init();
void Stage15Free();
