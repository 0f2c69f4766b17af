// Stage 3, the jungle run: the hero's high-speed run through a jungle with vines, a river and
// updrafts. Its module runs the stage frame (src/stage_frame.h) with the values below and adds
// its own pieces: the two-player music holder, the sky and river background task, the eleven
// motions it lends to the shared motion table, the splash tasks and the floating lights of each
// player, and the fog manager made last of all.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;
struct Task;

// The 89-entry object list.
extern SetObjList Stage3Objects;
extern void* Stage3SetBlock;
// The floating-light task of each player, null when absent.
extern Task* Stage3HosiTask[2];
extern Task* Stage3BgTask;
// The stage's set-up record.
extern const StageFrame* const Stage3Frame;

void Stage03Prolog();
void Stage3Init();
void Stage3Free();
// The background: per screen, the low-sky bit (action bit s) and the no-river bit (bit s + 2),
// and the river's texture counter 0..13 (timer); the sky in the main pass, the river in the
// third.
void Stage3BgExec(Task* task);
void Stage3SkyDisplay(Task* task);
void Stage3RiverDisplay(Task* task);
void Stage3MotionsRegister();
void Stage3MotionsRelease();
