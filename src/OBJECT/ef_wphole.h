// Warp-hole vortex: 254 glowing points that spiral into a centre (inward kind) or out of it
// (outward kind), with a glow at the centre the owner fades in; and the rising mote particle.
#pragma once
#include "src/particlecore.h"
#include "src/task.h"

enum : s32 { WPHOLE_POINTS = 254 };

struct WpHoleWork {
    KZS_VECTOR* points; // WPHOLE_POINTS, relative to the centre
    u16* life;          // frames left per point
    s32 count;
    Task** ownerSlot; // cleared when the vortex ends
};

extern ParticleKind WarpMoteKind;

// Null when the centre is culled, the radius is not positive or memory runs out.
Task* WpHoleStart(s32 kind, const KZS_VECTOR* centre, f32 radius, f32 pointSize, Task** ownerSlot);
// Launches a point on the shell; returns its life in frames.
u16 WpHoleLaunch(KZS_VECTOR* point, u16* life, f32 radius, s32 flags);
void WpHoleExec(Task* task);
void WpHoleDisplay(Task* task);
void WpHoleDestroy(Task* task);
// The glow the owner sets (0 at start).
void WpHoleGlowSet(Task* task, f32 glow);
Particle* WarpMoteSpawn(const KZS_VECTOR* position, const KZS_VECTOR* velocity, f32 size);
s32 WarpMoteMove(ParticleKind* kind, Particle* p);
