// Drawing, particle, shake and land-slot helpers that the bosses share with the objects of many
// stages: a mesh model drawn under a scale and lit by the point lights near where it stands (the
// scaled chunk-model draw is DrawModelScaled, src/uvanim.h), dust in a random direction behind
// the current facing, a bounded turn step, the impact shake of camera and pad, and the dynamic
// land slot of an object (taken from a template, registered, and released by the destructor).
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/gametypes.h"

struct Task;

// The mesh model under the scale s (culling radius x the largest component), lit by the point
// lights that reach a sphere of radius lightRadius x that component around position; the world
// matrix of the lights is translate(position) x Rz Ry Rx (angles x, y, z) x scale. The current
// matrix keeps the scale.
void DrawMeshModelPlaced(const KZS_VECTOR* s, const KZS_VECTOR* position, const KZS_ANGLE* angles,
                         KZS_MESH_MODEL* model, f32 lightRadius);

// angle moves to target when |target - angle| (signed 16-bit) <= 256, else by 256 toward it.
void AngleStepToward(s32* angle, s32 target);
// Screen 0's camera shakes (3 frames of amplitude k / d, k within 1 of the point) and player
// 1's pad vibrates by player 1's distance d from q.
void ImpactShake(const KZS_VECTOR* q, f32 k);
// One dust particle (ParticleSpawnRandomDir: DustSpawn; the Alt form: DustSpawnA) at distance
// length from p in a random direction 120-240 degrees of yaw and 0-60 of pitch from the current
// matrix's facing.
void ParticleSpawnRandomDir(const KZS_VECTOR* p, const KZS_VECTOR* v, f32 length, f32 scale);
void ParticleSpawnRandomDirAlt(const KZS_VECTOR* p, const KZS_VECTOR* v, f32 length, f32 scale);
// The common explosion's core sphere under a uniform scale k (its culling radius x k for the draw).
void ExplosionSphereDraw(f32 k);
// A shape-motion object under the scale s (the object's model radius x the largest component for
// the draw) at motion frame f, each node drawn by kzDrawModelNode; without a shape motion the
// tree is drawn posed by the motion alone.
void DrawShapeMotionScaled(KZS_OBJECT* object, const KZS_VECTOR* s, const KZS_MOTION* shape,
                           const KZS_MOTION* motion, f32 f);
// The chunk model under the scale s (its culling radius x the largest component for the draw,
// restored after), its material colours modulated by tint through a copy of the list (tint
// 0xFFFFFFFF, or a model whose list does not begin with a material chunk: the plain draw). The
// current matrix keeps the scale.
void DrawModelScaledTinted(const KZS_VECTOR* s, u32 tint, KZS_CHUNK_MODEL* model);
// r in [0, 1) from the game's random generator.
f32 BossRandom();

// A land slot filled from tmpl with clearBits cleared from its evaluation flags, at the object's
// position with the given scale and angles, held in the task's private-work slot and registered
// with flags. Null (logged once) when no slot is left or the template has no land model: the
// object then stands without land collision.
KZS_OBJECT* DynLandTake(Task* task, const KZS_OBJECT* tmpl, u32 clearBits, const KZS_VECTOR* scale,
                        const KZS_ANGLE* angles, u32 flags);
// The task's land slot, or null.
KZS_OBJECT* DynLandSlot(const Task* task);
// Destructor of objects with a dynamic land slot: the registration removed, the slot freed and
// the private-work slot cleared.
void DynLandRelease(Task* task);
