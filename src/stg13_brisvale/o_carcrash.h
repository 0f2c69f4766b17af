// The knocked-away car "ObjectCarCrashExec": a rigid body that flies on a precomputed tumble,
// bounces off the ground and walls, comes to rest on its roof, fades out and spends its SET
// entry for good. It casts a projected shadow and keeps its collision while it flies.
//
// Task (level 3): TaskData1 action = kind of hit (0 light, 1, 2 strong); index = fade limit (55
// knocked by a player, 15 rammed by the truck); timer = fade timer (0 while flying); angles and
// position (the centre of the detailed model). TaskWork64 slot: the CarCrashWork; TaskWork56
// slot: the car kind; userWord: the life counter.
#pragma once
#include "src/OBJECT/rendertex.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"
#include "src/land.h"

struct Task;
struct TaskData1;
struct KZS_MATRIX;
struct CarKind;
struct KZS_CHUNK_MODEL;
struct KZS_MESH_MODEL;

struct CarCrashWork {
    KZS_VECTOR velocity;
    KZS_VECTOR groundPoint;   // the floor under the car
    KZS_ANGLE groundAngles[3]; // tilt x, direction y, 0
    KZS_ANGLE spin[3];         // per-frame steps of the angles
    s32 age;
    LandAxesQuery probe;
    s32 unseen;      // frames in a row no screen drew the car
    s32 timeStopOwn; // the time-stop mask at creation
    RenderTexRec shadow;
};
CarCrashWork* CarCrashWorkOf(const Task* task);

// Shared with the wreck pieces: the walls of the four side probes that stop a flying body (a
// side hit whose normal along its axis exceeds 0.9 toward the body, without attribute 0x1000,
// once the position has passed it: the position is set on it and that velocity component turns
// away from it at 0.7 of its size), giving the number of walls that stopped it; and the floor's
// tilt (x) and direction (y) from its angles.
s32 CrashWallsApply(const LandAxesQuery& probe, KZS_VECTOR* position, KZS_VECTOR* velocity);
void CrashFloorAngles(const LandRayResult& floor, KZS_ANGLE* out);
// One frame of flight: gravity 0.1, the move, the walls, the spin.
void CrashFly(TaskData1* d, KZS_VECTOR* velocity, const KZS_ANGLE* spin, const LandAxesQuery& probe);
// A puff of smoke (velocity sv) within 5.5 of a falling body's centre: three draws for the offset.
void CrashDustPuff(const KZS_VECTOR& sv, const KZS_VECTOR& centre);
// One frame of a body's life counter (userWord): its end starts the fade (timer 1) unless fading.
void CrashLifeTick(Task* task);
// The frame of the floor under a body: translate(point) . rotate Y(angles y) . rotate X(angles x),
// and its inverse.
void CrashGroundFrame(const KZS_VECTOR& point, const KZS_ANGLE* angles, KZS_MATRIX* frame, KZS_MATRIX* inverse);
// A body's turn seen from that floor's frame: rotate X(-ground x) . rotate Y(-ground y) . the body's
// own Y, X, Z turn.
KZS_MATRIX CrashBodyInGround(const KZS_ANGLE* groundAngles, const KZS_ANGLE* bodyAngles);

Task* CarCrashStart(const CarKind* kind, const KZS_VECTOR* position, const KZS_ANGLE* angles, const KZS_VECTOR* launch,
                    const KZS_VECTOR* groundPoint, const KZS_ANGLE* groundAngles, s8 hitKind, s32 truckLife);
// The tumble: half-turn counts spread over the frames until the car is back at its launch height.
void CarSpinSetup(Task* task, s16 hitKind, u32 kindFlags);
void CarCrashGroundProbe(Task* task);
void CarCrashExec(Task* task);
void CarCrashDisplay(Task* task);
void CarCrashDisplayShade(Task* task);
// How a crashed car draws: its model while flying (also its visibility radius), a shadow volume
// built under it while flying (null: none) and the routine that draws that volume, and whether
// the fading near object's child node spins. CarCrashDisplay is the traffic car's look.
struct CarCrashLook {
    const KZS_MESH_MODEL* (*flying)(const CarKind* kind);
    KZS_CHUNK_MODEL* (*shadow)(const CarKind* kind, const KZS_ANGLE rot[3]);
    void (*shadowDraw)(KZS_CHUNK_MODEL* volume);
    bool spinningChild;
};
void CarCrashDisplayWith(Task* task, const CarCrashLook& look);
// The special pass: the model rendered into the car's shadow texture (nothing drawn without one)
// and the point light that projects it.
void CarCrashShadeWith(Task* task, KZS_MESH_MODEL* model);
// The car kind a crashed car was started with.
const CarKind* CarCrashKindOf(const Task* task);
void CarCrashFree(Task* task);
