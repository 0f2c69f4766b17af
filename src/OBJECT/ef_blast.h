// Blast spheres: expanding explosions that destroy every enemy they reach, grown, drawn and ended
// by the "ExpManExec" manager, which offers the enemies its hit test while blasts exist.
#pragma once
#include "src/task.h"

struct BlastRecord {
    KZS_VECTOR pos;
    f32 radius;    // starts at 0, grows by 10 a frame
    f32 maxRadius; // the blast ends once the radius would pass it
    BlastRecord* next;
};

extern Task* ExplosionManager; // the manager, null when none

BlastRecord* ExplosionAdd(const KZS_VECTOR* position, f32 maxRadius);
BlastRecord* ItemBomb(const KZS_VECTOR* position);
// 1 when the point lies strictly inside the current radius of any blast, else 0.
s32 ExplosionHitTest(const KZS_VECTOR* point);
void ExplosionManagerExec(Task* task);
void ExplosionManagerDraw(Task* task);
void ExplosionManagerFree(Task* task);
