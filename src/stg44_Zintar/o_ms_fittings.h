// Stage 44's fittings: POLE (a solid lamp pole whose light climbs up and down it), PLANTER (a
// turning ornament), DMK (a solid marker in four variants, solid within 22), SHUT (a shutter that
// only a rocket missile opens, for 20 points once, staying open across respawns; solid within 120
// while closed), ASHIBA (a solid footing in two variants, solid within 80) and SL (a small lamp in
// three variants). Variants wrap: DMK trunc(scale x) & 3, SL trunc(scale x) mod 3, ASHIBA scale x
// >= 1. Each look is the data module's tree of mesh models ("meshobject_stg44_<name><variant>": the
// body at the root, its light in the first child, the shutter's second light in that child's
// sibling) with its list ("texlist_stg44_<name><variant>"); the solid ones stand on their
// collision models ("object_stg44_cl_dmk", "_cl_shut", "_cl_ashiba"). A missing one draws nothing.
#pragma once
#include "src/gametypes.h"

struct Task;

// (Other stages have routines of the same names.)
namespace stg44 {
enum : s32 {
    DMK_NEAR = 22,
    SHUT_NEAR = 120,
    SHUT_TAG = 19, // the rocket missile's shape
    SHUT_POINTS = 20,
    SHUT_OPEN = 1,
    ASHIBA_NEAR = 80,
};

s32 DmkVariant(f32 scaleX);
s32 AshibaVariant(f32 scaleX);
s32 SlVariant(f32 scaleX);
// The pole light's step (0, 1, 2, 1) at a frame.
s32 PoleLightStep(s32 frame);

void PoleInit(Task* task);
void PoleDisplay(Task* task);
void PlanterInit(Task* task);
void PlanterDisplay(Task* task);
void DmkInit(Task* task);
void DmkExec(Task* task);
void DmkDisplay(Task* task);
void DmkFree(Task* task);
void ShutInit(Task* task);
void ShutExec(Task* task);
void ShutDisplay(Task* task);
void ShutFree(Task* task);
void AshibaInit(Task* task);
void AshibaDisplay(Task* task);
void AshibaFree(Task* task);
void SlInit(Task* task);
void SlDisplay(Task* task);
} // namespace stg44
