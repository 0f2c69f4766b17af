// Props of the prison compound: the turning roller "ROLL", the invisible sound emitter "SE",
// and the exec shared by simple placed objects of many stages (cull, then enlist).
#pragma once

#include "src/gametypes.h"

struct Task;

enum : int {
    SE_PI_ROLL = 12,
    SE_PI_EMITTER_A = 13, // rotation x bit 0 clear
    SE_PI_EMITTER_B = 9,  // rotation x bit 0 set
};

// The cull test with the SET entry's clip distance (168100 without an entry); an object that
// stays is enlisted for collision (nothing for a task without a collision record).
void SetObjExecCullEnlist(Task* task);

// The fences ("FENCES" short, "FENCEL" long) and, on stage 11, the shut gate: model and texture
// list kept as values in the 64- and 56-byte record slots; exec SetObjExecCullEnlist; the plain
// display while the action and index bytes are 0, else the wobbling one.
void FenceSCreate(Task* task);
void FenceLCreate(Task* task);
// The common part: the shapes of the kind (0 short, 1 long), the routines installed.
void FenceSetup(Task* task, s32 longFence);
void FenceDisplay(Task* task);
// Destructor: both record slots emptied (they hold no records of their own).
void FenceSlotsClear(Task* task);

void RollCreate(Task* task);
void RollExec(Task* task);
void RollDisplay(Task* task);

void SeEmitterCreate(Task* task);
void SeEmitterExec(Task* task);
