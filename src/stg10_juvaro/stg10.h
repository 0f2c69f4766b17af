// Stage 10, the harbour run: a high-speed running stage of the hero side through container
// yards at sea with a truck and sliding containers, ending at a rocket that the player rides
// into the sky. Its module on the stage frame: mode record, init and free, the background task
// "BgExec" (sky, sea and waves, mh_sea.h) with its footstep-sound child, and the 93-entry object
// list.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct StageFrame;

extern SetObjList Stage10Objects;
extern void* Stage10SetBlock;
// The stage's set-up record.
extern const StageFrame* const Stage10Frame;

void Stg10Prolog();
void Stg10Init();
void Stg10Free();
