// The dark base's moving step STEP: a railed platform that hums while it exists and moves by the
// travel types of the last step (src/stg27_Nimbrel/o_lc_lastasiba.h: 1 lift, 2 slider, 3 quarter
// swing on the game clock; 4 and 5 one-shot lifts up and down) without ever holding the player.
// It carries standing players, is solid through its dynamic land node and owns a light zone 5
// above it, under which hangs its collision (two rails and the floor). Only a step 50 or more
// from the y axis bobs, and only such a type-4 step is called back from its far end by being
// stood on (any step by a player within 2 x (10 k + 10) of its start).
// Uses StepWork (src/stg24_Quessar/o_ee_asiba.h); byte 3 counts the frames since a player stood
// on it (types 4 and 5; 120 at creation, at most 125).
#pragma once

struct Task;

namespace stg27 {
void StepCreate(Task* task);
void StepExec(Task* task);
void StepDisp(Task* task);
void StepEnd(Task* task);
} // namespace stg27
