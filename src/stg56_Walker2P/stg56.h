// Stage 56, the two-player arena on stage 29's land: stage 29's object list, textures, light and
// fog, its music by the music rule, and "BgExec", whose display draws stage 29's background from the stage's own copies of its models
// ("object_stg56_sky", "object_stg56_piece0", "_piece1").
#pragma once
#include "src/gametypes.h"

struct Task;

extern void* Stage56SetBlock;

void Stage56Prolog();
void Stage56Init();
void Stage56Free();
void Stage56BgDisplay(Task* task);
