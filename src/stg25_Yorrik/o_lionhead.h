// The lion-head statue ("LIONHEAD"): a movable object a player lifts, carries and throws; its
// first lift may free a small animal. Its exec serves the other liftable objects that may free
// an animal (stage 5's pumpkin): the cull test, facing with the holder, the first-lift animal
// and the physics step.
#pragma once
#include "src/gametypes.h"

struct ColliShape;
struct Task;

// Liftable-animal exec: common record byte 3 = chance (high four bits, 0.1 each plus 0.05) and
// animal kind (low four bits, taken mod 3); the SET status user byte marks the first lift.
void LionHeadExec(Task* task);
void LionHeadCreate(Task* task);
// The set-up the liftable-animal objects share: the chance and kind byte from the third angle, the
// three collision shapes given (lifted, carried, body), the movable-object attribute, the
// physics record (bounce 0.39, may rest) and action 0. The caller sets its routines.
void HoldableAnimalSetUp(Task* task, const ColliShape* shapes);
// The whole start of such an object: its exec and display (the physics record freed with it),
// HoldableAnimalSetUp with the shapes, and its lift weight (word 12 of the 64-byte record).
void HoldableAnimalStart(Task* task, void (*exec)(Task*), void (*disp)(Task*), const ColliShape* shapes,
                         u32 weight);
// The shapes of the small liftable objects (a bone, a small pot, a picture): lifted, carried and a
// body sphere of radius 3.8 at their place.
extern const ColliShape HoldableSmallShapes[3];
void LionHeadDisplay(Task* task);
// The name the stages use for it.
inline void HoldableAnimalExec(Task* task) {
    LionHeadExec(task);
}
