// Stage 56, the two-player arena on stage 29's land: stage 29's object list, textures, light and
// fog, its music by the music rule, and "BgExec", whose display draws the sky above the camera.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

extern void* Stage56SetBlock;
// The sky model tree is stage data (null: not drawn, logged once).
extern KZS_OBJECT* Stage56SkyModel;

void Stage56Prolog();
void Stage56Init();
void Stage56Free();
void Stage56BgDisplay(Task* task);
