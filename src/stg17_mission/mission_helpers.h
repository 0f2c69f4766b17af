// Shared object helpers of the Mission stage's folder that objects of many stages use: the
// four-term wave sum of the shakes, the view-facing fade, and the pieces the road slabs of the
// highway and the Mission stage share.
#pragma once
#include "src/gametypes.h"

struct Task;

struct ColliShape;
struct KZS_MATRIX;
struct KZS_OBJECT;
struct KZS_VECTOR;

// One term of a wave table: amplitude x sin(angle x multiplier).
struct WaveTerm {
    s32 multiplier;
    f32 amplitude;
};
static_assert(sizeof(WaveTerm) == 8);
// The sum of the four terms, the angle taken as an unsigned 16-bit value (only the low 16 bits
// of each product count). A frame counter as the angle gives four sines of periods
// 65536 / multiplier frames.
f32 WaveSum(s32 angle, const WaveTerm (&table)[4]);
// The wave tables of the street: the camera shake of a shake column (x, y, z) and the
// up-and-down shake of a road slab.
extern const WaveTerm WaveShakeX[4];
extern const WaveTerm WaveShakeY[4];
extern const WaveTerm WaveShakeZ[4];
extern const WaveTerm WaveLane[4];

// The direction turned by the rotation of the current matrix; its view z clamped below at 0 is
// the factor (kept in *factor) and the result is white with alpha = factor x 255 clamped to
// 0..255 (also kept in *colour; either pointer may be null).
u32 ViewFacingAlpha(const KZS_VECTOR* direction, f32* factor, u32* colour);
// The same with |view z|: a surface fades alike seen from either side.
u32 ViewFacingAlphaAbs(const KZS_VECTOR* direction, f32* factor, u32* colour);

// The moves a floor's turn m (a matrix about the floor's place) gives the players on it: the
// entry of each player present is m applied to his position less that position; an absent
// player's entry is left as it is.
void FloorTurnMoves(const KZS_MATRIX& m, KZS_VECTOR* moves);
// A road slab's land entry put at the slab's place and listed as dynamic land when it has a
// model (reach: the template's radius + 15), and the slab's two collision shapes attached.
void SlabLandStart(Task* task, KZS_OBJECT* node, const KZS_OBJECT* land, const ColliShape* shapes);
// A road slab's carry blocks (its 56-byte record) cleared for each player present, at the start
// of its exec: a slab at rest moves nobody, whatever its last move wrote.
void SlabCarryClear(Task* task);
// A road slab's tremble delay: a tenth of its distance to its trigger, as a 16-bit word. A
// trigger farther than the word holds, or a place that is not a number, delays nothing.
s16 SlabTrembleDelay(const KZS_VECTOR& slab, const KZS_VECTOR& trigger);
