// Stage 44's fittings: POLE (a solid lamp pole whose light climbs up and down it), PLANTER (a
// turning ornament), DMK (a solid marker in four variants, solid within 22), SHUT (a shutter that
// only a rocket missile opens, for 20 points once, staying open across respawns; solid within 120
// while closed), ASHIBA (a solid footing in two variants, solid within 80) and SL (a small lamp in
// three variants). Variants wrap: DMK trunc(scale x) & 3, SL trunc(scale x) mod 3, ASHIBA scale x
// >= 1. Models, model trees and templates are stage data (a missing model draws nothing).
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;
struct KZS_MESH_MODEL;
struct KZS_TEXTURE_LIST;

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

// A variant's body and light models with their texture list.
struct FittingLook {
    KZS_MESH_MODEL* body;
    KZS_MESH_MODEL* light;
    KZS_TEXTURE_LIST* textures;
};
extern FittingLook DmkLooks[4];
extern FittingLook AshibaLooks[2];
extern FittingLook SlLooks[3];
extern FittingLook PoleLook;
extern FittingLook PlanterLook;
extern FittingLook ShutLook;
extern KZS_MESH_MODEL* ShutSecondLight;
extern KZS_OBJECT* DmkTemplate;
extern KZS_OBJECT* ShutTemplate;
extern KZS_OBJECT* AshibaTemplate;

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
