// Stage 38's water: STREAM, a level current that pushes player 1 along a horizontal column, and
// UPSTREAM, a rising column (straight, or narrowing to an apex) that lifts player 1; each owns a
// child of drifting particles and plays a water sound near the camera. And "MizugomiExec", the
// specks that float around the point between player 1 and the camera while it is under water
// (stage 7's debris field with the stage's own sprites).
// SET parameters: STREAM radius R (x) and length L (y), running from its position along
// (-sin a, 0, -cos a) for its y angle a; UPSTREAM base radius Rb (x), height H (y) and top
// radius Rt (z); its z angle word is the "inside" flag, bit 0 of its x angle switches its sound on.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_TEXTURE_LIST;

enum : s32 {
    STREAM_PARTICLES_MAX = 8192, // larger counts are logged and capped
    MIZUGOMI_SHOWN = 0,
    MIZUGOMI_HIDDEN = 1,
};

// The particle child's record (in its 64-byte slot).
struct StreamParticles {
    KZS_VECTOR* points; // offsets from the child's position
    s32 count;
    Task** owner;    // the parent's slot, cleared when the child dies
    f32* travelled;  // STREAM only: distance along the current per point (0 to -L)
};

extern KZS_TEXTURE_LIST Stage38WaterTex; // the stage's water sprites ("stg38_water")

void StreamCreate(Task* task);
void UpstreamCreate(Task* task);
void StreamExec(Task* task);
void UpstreamExec(Task* task);
void StreamFree(Task* task);
Task* StreamParticlesCreate(Task* parent, s32 count, Task** owner);
Task* UpstreamParticlesCreate(s32 count, Task* parent, Task** owner);
void StreamParticlesExec(Task* task);
void UpstreamParticlesExec(Task* task);
void StreamParticlesDisplay(Task* task);
StreamParticles* StreamParticlesOf(const Task* child);
// The particle child of a stream object, or null.
Task* StreamChildOf(const Task* stream);
// Particle counts: STREAM max(1, trunc((R/10)^2 (L/10) 0.9)), UPSTREAM max(1, trunc((Rt/10)^2
// (H/10) 0.5)), both capped at STREAM_PARTICLES_MAX.
s32 StreamParticleCount(f32 radius, f32 length);
s32 UpstreamParticleCount(f32 topRadius, f32 height);
// ((cos(frame x 1024) + 1) x 0.25 + 0.5) x ((1.5 - (player 1's y - the object's y) / H) x 0.175).
f32 UpstreamPushStrength(const Task* task);
// 1 when the point lies in the column: Y - 2 <= y <= Y + H + 2 and its horizontal distance below
// the radius at its height (Rb for a straight column; Rb (Y + A - y) / A for a cone whose apex
// lies A = Rb H / (Rb - Rt) above the base). *push (when given) := the push of strength s.
s32 UpstreamContains(const Task* task, const KZS_VECTOR* p, f32 s, KZS_VECTOR* push);

// One drift step of side-current particles running along (-sin a, 0, -cos a), and of rising
// column particles (stage 18's currents take the same steps).
void StreamParticlesStep(KZS_VECTOR* points, f32* travelled, s32 count, KZS_ANGLE heading, f32 length);
void ColumnParticlesStep(KZS_VECTOR* points, s32 count, f32 height);

// The specks: created only when player 1 exists; Stage38MizugomiTask keeps it.
Task* Stage38MizugomiCreate();
void Stage38MizugomiDisplay(Task* task);
f32 Stage38MizugomiDrift(s32 frame);
