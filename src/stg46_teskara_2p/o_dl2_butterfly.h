// Stage 46's decorations: LIGHTING, a translucent light shaft drawn at its place, and BUTTERFLY
// (also BUTTERFLY_F), a swarm of butterflies fluttering round a point with stage 18's flight.
// Both are pure decoration: no collision, nothing done to players.
#pragma once
#include "src/gametypes.h"

struct Task;

namespace stg46 {
// The light shaft ("object_stg46_lighting") and the three butterfly looks, each with three wing
// cells ("object_stg46_butterfly<look>_<cell>") and a texture list of its own, are the data
// module's; a missing one draws nothing after one log line.
void LightingCreate(Task* task);
void LightingDisplay(Task* task);
void ButterflyCreate(Task* task);
void ButterflyDisplay(Task* task);
void ButterflyFree(Task* task);
} // namespace stg46
