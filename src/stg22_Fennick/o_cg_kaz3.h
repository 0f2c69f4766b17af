// Stage 22's table decoration KAZ3. Minimal stand-in: only its destructor, which the engine
// stage's decorations share; the decoration itself comes with the rest of stage 22's objects.
#pragma once

struct Task;

// Destructor of table decorations: the three sub-record slots (holding the table) cleared; with
// a SET status, the index byte kept in its user byte across respawns.
void DecoTableFree(Task* task);
