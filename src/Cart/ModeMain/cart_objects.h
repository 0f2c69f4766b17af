// The objects of the kart courses' SET layouts: the object list and the race starter.
#pragma once
#include "src/gametypes.h"

struct Task;
struct SetObjList;

extern SetObjList KartObjectList;
extern s32 KartRaceStartFlag; // set at program start; the race starter makes the race tasks once

void KartRestartExec(Task* task);
void CartRingExec(Task* task);
void KartRingLineExec(Task* task);
void KartDashPanelExec(Task* task);
struct KZS_VECTOR;
Task* KartRingCreate(const KZS_VECTOR& pos);
