// The objects of the kart courses' SET layouts: the object list and the race starter.
#pragma once
#include "src/gametypes.h"

struct Task;
struct SetObjList;
struct DataExportCache;
struct KZS_OBJECT;

extern SetObjList KartObjectList;
extern s32 KartRaceStartFlag; // set at program start; the race starter makes the race tasks once

void KartRestartExec(Task* task);
void CartRingExec(Task* task);
void KartRingDraw(Task* task);
void KartRingLineExec(Task* task);
void KartDashPanelExec(Task* task);
void KartJumpPanelExec(Task* task);
void KartDashPanelDraw(Task* task);
void KartJumpPanelDraw(Task* task);
// Item balloon ("BALOON"): angle x is the item type (1-3 rings, 4 invincibility, any other a
// random one of the four); it grows, waits for a kart, pops and grows back after 3600 steps.
void KartBalloonExec(Task* task);
void KartBalloonDraw(Task* task);
// The decorations: a balloon ("HIKOUSEN"), a road line ("KAKUSI") and a poster ("KANBAN").
void KartAirshipExec(Task* task);
void KartRoadLineExec(Task* task);
void KartPosterExec(Task* task);
extern const s32 KartBalloonRings[3];
// A course object's model from the data module by its name (null without it; said once).
KZS_OBJECT* KartObjectModel(DataExportCache* cache, const char* name);
// The invincibility effect "Muteki" of the kart in the slot: it lives while the kart is invincible
// and throws one or two sparkles a step, each gone after 16 steps.
Task* KartMutekiCreate(s32 slot);
// The effect's displays: the aura (scaled by 3) and each sparkle (its picture one of eight by its
// age) at the kart's place without fog.
void KartMutekiDraw(Task* task);
void KartMutekiSparkDraw(Task* task);
struct KZS_VECTOR;
Task* KartRingCreate(const KZS_VECTOR& pos);
