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
// The swarm of a butterfly object: rotation z butterflies (none below 1, at most 64, fewer when
// an allocation fails: those made so far stay), each of a random look, phase, size sizeBase to
// sizeBase + sizeSpan and rates, linked in the task's 16-byte slot. The number made.
s32 ButterfliesMake(Task* task, f32 sizeBase, f32 sizeSpan, const char* file, s32 line);
// Unlinks and frees every butterfly of a swarm (the frees are booked to file and line).
void ButterfliesFree(Task* task, const char* file, s32 line);
// The wing cell (0-2) of a butterfly: it advances every second frame.
s32 ButterflyWingCell(s32 frame, s32 phase);

namespace stg18 {
void ButterflyCreate(Task* task);
void ButterflyExec(Task* task);
void ButterflyDisplay(Task* task);
void ButterflyFree(Task* task);
Butterfly* ButterfliesOf(const Task* task);
void LensFlareCreate(Task* task);
void LensFlareDisplay(Task* task);
} // namespace stg18
