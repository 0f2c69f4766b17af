// Stage 59, the two-player treasure-hunt race in stage 25's stone halls with stage 25's objects
// (a ring in place of its MUKKA), texts and services: the module on the stage frame (its mode
// record bears stage 25's name), stage 25's background with the central hall drawn also from the
// eastern gallery's area, and stage 25's under-water fog on the stage's own record.
#pragma once
#include "src/gametypes.h"

struct SetObjList;
struct Task;

extern SetObjList Stage59Objects;
extern void* Stage59SetBlock;

void Stage59Prolog();
void Stage59Init();
void Stage59Free();
void Stage59BgExec(Task* task);
void Stage59BgDisp(Task* task);
void Stage59FogDisp(Task* task);
