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
struct CarKind;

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

Task* CarCrashStart(const CarKind* kind, const KZS_VECTOR* position, const KZS_ANGLE* angles, const KZS_VECTOR* launch,
                    const KZS_VECTOR* groundPoint, const KZS_ANGLE* groundAngles, s8 hitKind, s32 truckLife);
// The tumble: half-turn counts spread over the frames until the car is back at its launch height.
void CarSpinSetup(Task* task, s16 hitKind, u32 kindFlags);
void CarCrashGroundProbe(Task* task);
void CarCrashExec(Task* task);
void CarCrashDisplay(Task* task);
void CarCrashDisplayShade(Task* task);
void CarCrashFree(Task* task);
