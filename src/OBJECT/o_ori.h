// The cage ("ORI"): a stackable box that opens when the body of a flying rocket missile (shape
// tag 19) hits it, or, after a delay that grows with the distance, when a rocket missile of its
// key number blows up at its target; it then flies apart and never comes back.
#pragma once
#include "src/gametypes.h"

struct Task;

// The global count of opened cages; its value mod 5 picks one of five sound owners.
extern s32 OriOpenCount;

void OriCreate(Task* task);
void OriExec(Task* task);
void OriDisplay(Task* task);
void OriDestroy(Task* task);
