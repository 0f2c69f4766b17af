// Stage 51, the two-player arena on stage 12's weapons base: stage 12's object list, background
// exec, sky and sea, with the battle music from the shared "BgmStart" and texts of its own.
#pragma once
#include "src/gametypes.h"

struct Task;

extern void* Stage51SetBlock;

void Stage51Prolog();
void Stage51Init();
void Stage51Free();
// "BgExec"'s displays: the hide test, then stage 12's sky around the camera and its sea.
void Stage51SkyDisplay(Task* task);
void Stage51WaterDisplay(Task* task);
