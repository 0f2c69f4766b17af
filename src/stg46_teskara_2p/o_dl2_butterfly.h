// Stage 46's decorations: LIGHTING, a translucent light shaft drawn at its place, and BUTTERFLY
// (also BUTTERFLY_F), a swarm of butterflies fluttering round a point with stage 18's flight.
// Both are pure decoration: no collision, nothing done to players.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_CHUNK_MODEL;
struct KZS_TEXTURE_LIST;

namespace stg46 {
// The light shaft and the three butterfly looks with three wing cells each (stage data; null
// draws nothing).
extern KZS_CHUNK_MODEL* LightingModel;
extern KZS_TEXTURE_LIST* LightingTexList;
extern KZS_CHUNK_MODEL* ButterflyModels[3][3];
extern KZS_TEXTURE_LIST* ButterflyTexLists[3];

void LightingCreate(Task* task);
void LightingDisplay(Task* task);
void ButterflyCreate(Task* task);
void ButterflyDisplay(Task* task);
} // namespace stg46
