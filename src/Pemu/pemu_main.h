// Garden module ("PEMUMAIN", stage 90).
#pragma once
#include "src/gametypes.h"

extern s32 GardenIdNoiseState; // state of the garden id generator, kept across visits
extern s32 GardenMotionLoaded; // 1 once the garden's motion sub-module is loaded
// The current and the requested garden area (also called the garden area words); -1 while no
// area is loaded, an area change is under way while they differ. Minimal stand-in until the
// garden's areas are built: nothing changes them yet.
extern s32 GardenArea;
extern s32 GardenAreaRequested;
