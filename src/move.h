// Object movement: the movement record of objects that roll, bounce, slide along walls and turn
// toward a goal or a player, with its fixed per-step order (apply the velocity, probe the land,
// answer the floor, answer the walls). Also angle routines (Euler angles of a matrix, angles of
// a direction, angle interpolation), point-segment and point-plane distances and a few small
// helpers that objects and menus share.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzgeom.h"
#include "src/land.h"

struct Task;

// MoveWork flag bits.
enum : u16 {
    MOVE_REFLECT_NEXT = 0x4,  // reflect off the next floor instead of a straight bounce
    MOVE_MAY_REST = 0x8,      // the object may come to rest
    MOVE_RESTING = 0x10,      // resting: no move, no land step
    MOVE_ON_GROUND = 0x400,   // set at a landing, cleared by every ground response
    MOVE_AT_WALL = 0x800,     // touching a wall; keeps the object from resting
    MOVE_OVER_WATER = 0x2000, // cleared by every probe
    MOVE_FACING_WALL = 0x4000,
};

constexpr f32 MOVE_NO_WATER = -2000000.0f;

// One zeroed 620-byte block per object, kept in the task's 64-byte motion-record slot.
// The unnamed words are the owner's.
struct MoveWork {
    KZS_VECTOR velocity; // units per step
    KZS_VECTOR push;     // one-step push, added to velocity and cleared by MoveWorkApply
    u32 owner24;
    s32 goalAngle; // last goal y angle of the turn routines
    u32 owner32[2];
    s32 turnSpeed; // largest y turn per step of MoveWorkTurnToPlayer1
    u32 owner44[5];
    u16 flags;
    u16 landStepWord; // cleared by every land step
    u32 owner68;
    f32 gravity; // added to push y every step
    u32 owner76[2];
    KZS_VECTOR goal;
    u32 owner96[12];
    KZS_VECTOR wallPoint; // plane of the last wall faced
    KZS_VECTOR wallNormal;
    u32 owner168;
    f32 probeHeight; // probe point height above the position
    u32 owner176;
    f32 ownerParam180;
    f32 sideRadius; // wall contact radius
    f32 footOffset; // feet level relative to the probe point
    f32 ownerParam192;
    f32 wallBounce;
    f32 groundBounce;
    f32 ownerParam204;
    f32 groundFriction; // factor on x and z speed at a landing
    u32 owner212[2];
    f32 waterHeight; // water surface found by the probe, MOVE_NO_WATER when none
    LandAxesQuery probe;
    LandRayResult probeReset[6]; // copied over the six results before each probe
};
static_assert(sizeof(MoveWork) == 620);
static_assert(offsetof(MoveWork, turnSpeed) == 40);
static_assert(offsetof(MoveWork, flags) == 64 && offsetof(MoveWork, gravity) == 72);
static_assert(offsetof(MoveWork, goal) == 84 && offsetof(MoveWork, wallPoint) == 144);
static_assert(offsetof(MoveWork, probeHeight) == 172 && offsetof(MoveWork, groundFriction) == 208);
static_assert(offsetof(MoveWork, waterHeight) == 220 && offsetof(MoveWork, probe) == 224);
static_assert(offsetof(MoveWork, probeReset) == 428);

// The record of a task (null when it has none).
MoveWork* MoveWorkOf(Task* task);
MoveWork* MoveWorkCreate(Task* task);
void MoveWorkSetGravity(Task* task, f32 gravity);
void MoveWorkApply(Task* task);
void MoveWorkLandStep(Task* task);
void MoveWorkProbeLand(Task* task);
void MoveWorkGroundResponse(Task* task);
void MoveWorkWallResponse(Task* task);
f32 MoveWorkGoalDistance(Task* task);
s32 MoveWorkTurnToGoal(Task* task, s32 step);
s32 MoveWorkTurnToPlayer1(Task* task);
s32 MoveWorkTurnToPlayer(Task* task, s32 player, s32 step);
s32 AngleToPlayer(Task* task, s32 player);

// Euler angles of a 3x4 matrix in three orders; the Top variants read the current matrix.
void MatrixEulerA(const KZS_MATRIX* m, s32* outX, s32* outY, s32* outZ);
void TopMatrixEulerA(s32* outX, s32* outY, s32* outZ);
void MatrixEulerB(const KZS_MATRIX* m, s32* outX, s32* outY, s32* outZ);
void TopMatrixEulerB(s32* outX, s32* outY, s32* outZ);
void MatrixEulerC(const KZS_MATRIX* m, s32* outX, s32* outY, s32* outZ);
// Heading (y) and pitch (x) of a direction; the B variant about z and x.
void DirToAngles(s32* outX, f32 x, f32 y, f32 z, s32* outY);
void DirToAnglesB(s32* outA, f32 x, f32 y, f32 z, s32* outB);
// From b toward a the shorter way by c / (c + d).
s32 AngleLerpRatio(s32 a, s32 b, s32 c, s32 d);

struct MoveSegment {
    KZS_VECTOR start;
    KZS_VECTOR dir;
};
f32 PointSegmentDistSq(const MoveSegment* segment, const KZS_VECTOR* p);
// Signed distance of p from the plane; out (may be null) receives the foot.
f32 PlaneDistanceSigned(const KZS_PLANE* plane, KZS_VECTOR* out, const KZS_VECTOR* p);

void PointTowards(const KZS_VECTOR* target, KZS_VECTOR* out, const KZS_VECTOR* from, f32 distance);
s32 PointOutOfCameraView(const KZS_VECTOR* point, f32 radius);
s32 FloatStepToward(f32* value, f32 target, f32 step);
