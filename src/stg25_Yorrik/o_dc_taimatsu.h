// TAIMATSU: an invisible torch light. Within p1 of it (its cull distance too: p1 = 0 culls it at
// once) each of players 0 and 1 gets a flickering object light of one of three colours
// (|p3| mod 3).
#pragma once
#include "src/OBJECT/ef_objlight.h"
#include "src/gametypes.h"

struct Task;

void TaimatsuCreate(Task* task);
void TaimatsuExec(Task* task);

// The torch lights of the stages that place one: culled (or, without a range, gone at once) and
// then exec installed.
void TorchLightCreate(Task* task, void (*exec)(Task*));
// Their frame: the same cull, then a flickering light of colours[|p3| mod 3] within p1 for each
// of players 0 and 1 that dark (may be null) does not keep in the dark.
void TorchLightStep(Task* task, const ObjLight* colours, bool (*dark)(s32 player));
