// Object point lights: torches, lamps and glowing objects add, each frame, a light per player in
// their range that points from the object to the player and fades with distance; once a frame
// the "EfObjLightExec" task blends a player's lights with that player's stage light into stage
// light 6 (player 0) or 7 (player 1) and makes the player lit by it.
#pragma once
#include <cstddef>

#include "src/stagelight.h"
#include "src/task.h"

typedef StageLightRecord ObjLight; // direction, intensity, ambient level, colour

enum : s32 {
    OBJLIGHT_PER_PLAYER = 16,
    OBJLIGHT_SLOT = 6, // stage light of player 0; player 1 uses the next
};

struct ObjLightWork {
    s16 count[2];
    ObjLight lights[2][OBJLIGHT_PER_PLAYER];
};
static_assert(sizeof(ObjLightWork) == 4 + 2 * 16 * 32);
static_assert(offsetof(ObjLightWork, lights) == 4);

extern Task* ObjLightCurrent; // the "EfObjLightExec" task, or null

// Creates the task (replacing an earlier one); null when it or its record cannot be had.
Task* ObjLightInit();
// Adds a light for a player from the template at a position; null when refused (no task, no
// such player, 16 lights already, out of range).
ObjLight* ObjLightAdd(s32 player, const KZS_VECTOR* position, const ObjLight* light, f32 range);
// Turns the light's direction by a random angle about y and x and scales its colour randomly.
void ObjLightFlicker(ObjLight* light);
// The blend of a player's lights with a stage record or a stage table entry.
void ObjLightMix(const ObjLight* lights, s32 count, const StageLightRecord* source, StageLightRecord* out);
void ObjLightMixEntry(const ObjLight* lights, s32 count, const StageLightEntry* source, StageLightEntry* out);
void ObjLightExec(Task* task);
void ObjLightDestroy(Task* task);
