// Stage 31's spike block TOGE: solid always, and it hurts a touching player while player 1 is
// more than 15 above it (so only from above). A touch while player 1 has no rings sounds, at most
// once per 30 frames of touching.
#pragma once
#include "src/gametypes.h"

struct Task;

void TogeCreate(Task* task);
void TogeExec(Task* task);
void TogeDraw(Task* task);

// The object's named texture lists (null-ended), for the stage's object-archive binding.
extern struct KZS_TEXTURE_LIST* Stg31TogeTextureLists[];
