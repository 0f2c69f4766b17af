// The canyon's smaller objects: the breakable wooden box ("BOX", broken by a treasure hunter's
// attack and remembered broken), the liftable bone ("BONE", its first lift may free an animal),
// the walkable board and pole ("BOARD2", "POLE"), the turning fans, the signboards, the flags
// ("FAN", "BOARD", "FLAG", "FLAGLOW") and the stage's lens-flare source ("EFLENSF0", dark down in
// the canyon away from its axis). All but the flags and the flare delete themselves while no
// player is on their level; all cull by their SET clip distance.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { WCBOX_INTACT = 0, WCBOX_BROKEN = 1 };

void BoxCreate(Task* task);
void BoxExec(Task* task);
void BoxDraw(Task* task);
void BoneCreate(Task* task);
void BoneExec(Task* task);
void BoneDraw(Task* task);
void Board2Create(Task* task);
void Board2Exec(Task* task);
void Board2Draw(Task* task);
void PoleCreate(Task* task);
void PoleExec(Task* task);
void PoleDraw(Task* task);
void Stg16FanCreate(Task* task);
void Stg16FanExec(Task* task);
void FanDraw(Task* task);
void FanBladesDraw(Task* task);
void Stg16BoardCreate(Task* task);
void Stg16BoardDraw(Task* task);
void FlagCreate(Task* task);
void FlagLowCreate(Task* task);
void FlagDraw(Task* task);
void FlagLowDraw(Task* task);
void Stg16LensFlareCreate(Task* task);
void LensFlareSourceDraw(Task* task);
