// Stage 18's decorations: "BUTTERFLY", a swarm of n butterflies (rotation z, at most 64) fluttering
// round a point (rotation x the flight's angular amplitude, scale x its radius), and the stage's
// lens-flare source "EFLENSF0", dark in the cave, deep and pool areas; marked flares (rotation x
// bit 0) let only the one nearest the camera shine.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

struct Butterfly {
    s32 kind;
    s32 phase;
    KZS_VECTOR pos;
    s32 pitch, heading;
    u32 pad;
    f32 scale;
    s32 f1, f2, f3;
    Butterfly* next;
    Butterfly* prev;
    Task* owner;
};
static_assert(sizeof(Butterfly) == 60);

enum : s32 { BUTTERFLIES_MAX = 64 };

// One flight step of a butterfly round its swarm's centre.
void ButterflyMove(Butterfly* b);

namespace stg18 {
void ButterflyCreate(Task* task);
void ButterflyExec(Task* task);
void ButterflyDisplay(Task* task);
void ButterflyFree(Task* task);
Butterfly* ButterfliesOf(const Task* task);
void LensFlareCreate(Task* task);
void LensFlareDisplay(Task* task);
} // namespace stg18
