// Stage 32's container platform "MDCONTBOX" (solid land that only a blast of the enemy bomb,
// collision tag 19, breaks) and its tank "TANK" (a player's breaking attack bursts it; it stays
// broken when it is made again, the state kept in its SET status).
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg32 {
enum : u8 { BLAST_TAG = 19 };
void ContBoxCreate(Task* task);
void ContBoxExec(Task* task);
void ContBoxDisplay(Task* task);
void ContBoxDestroy(Task* task);
void Tank32Create(Task* task);
void Tank32Exec(Task* task);
void Tank32Display(Task* task);
// Destructor of objects that keep their index byte across respawns: it goes to the SET status.
void SetStatusSaveIndex(Task* task);
} // namespace stg32
