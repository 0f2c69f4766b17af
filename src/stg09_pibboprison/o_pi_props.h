// Props of the prison compound: the turning roller "ROLL", the invisible sound emitter "SE",
// and the exec shared by simple placed objects of many stages (cull, then enlist).
#pragma once

struct Task;

enum : int {
    SE_PI_ROLL = 12,
    SE_PI_EMITTER_A = 13, // rotation x bit 0 clear
    SE_PI_EMITTER_B = 9,  // rotation x bit 0 set
};

// The cull test with the SET entry's clip distance (168100 without an entry); an object that
// stays is enlisted for collision (nothing for a task without a collision record).
void SetObjExecCullEnlist(Task* task);

void RollCreate(Task* task);
void RollExec(Task* task);
void RollDisplay(Task* task);

void SeEmitterCreate(Task* task);
void SeEmitterExec(Task* task);
