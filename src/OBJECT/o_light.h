// Light switch zone ("LIGHT SW", "LIGHT SW F"): an invisible box, sphere or upright cylinder that
// sets the stage light of a player inside it; mode 0 gives the player's own light back on exit,
// mode 1 keeps the zone's light, mode 2 gives the stage's base light back.
#pragma once
#include "src/task.h"

struct LightZoneRecord {
    u8 inside[2]; // per player
    u8 saved[2];  // the light a player had on entry
};
static_assert(sizeof(LightZoneRecord) == 4);

enum : s32 { LIGHTZONE_BOX = 0, LIGHTZONE_SPHERE = 1, LIGHTZONE_CYLINDER = 2 };

void LightZoneCreate(Task* task);
void LightZoneExec(Task* task);
// 1 when the player's first collision shape lies in the zone.
s32 LightZoneContains(const TaskData1* player, const TaskData1* zone);
