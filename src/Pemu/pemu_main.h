// Garden module ("PEMUMAIN", stage 90).
#pragma once
#include "src/gametypes.h"

extern s32 GardenIdNoiseState; // state of the garden id generator, reset by the module's begin
extern s32 GardenMotionLoaded; // 1 once the garden's motion sub-module is loaded
