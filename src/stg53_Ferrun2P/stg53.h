// Stage 53, the two-player arena among stage 43's space structures: stage 43's objects and motion
// on a ground of its own, the battle music from the shared "BgmStart", and "BgExec", which throws
// sparks off a player while that player's miss plays and draws stage 43's kind of space sky from
// the stage's own models. Stage 43's object-set manager and path carts are not made.
#pragma once
#include "src/gametypes.h"
#include "src/set.h"

struct Task;
struct SpaceSky;

namespace stg53 {
enum : u16 { TYPE_COUNT = 78 };
} // namespace stg53

extern SetObjList Stage53Objects;
extern void* Stage53SetBlock;
// The "BgExec" task while it lives.
extern Task* Stage53BgTask;
// The stage's own sky, its models and lists by export name.
extern SpaceSky Stage53Sky;

void Stage53Prolog();
void Stage53Init();
void Stage53Free();
void Stage53BgExec(Task* task);
void Stage53BgDisplay(Task* task);
void Stage53BgDisplay3(Task* task);
void Stage53BgFree(Task* task);
// The planet, the backdrop, the faster and the slower star shell around the current camera.
void Stage53SkyDraw();
