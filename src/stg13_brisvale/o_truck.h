// The chasing truck of the city stage: an articulated lorry that waits unseen at its SET place
// until a player comes within its radius, then drives its own road after player 1, adapting its
// speed to his distance, drifting toward the lane he was in half a second earlier, flinging him
// ahead when it runs into him and rolling back afterwards, bouncing over the crests and crashing
// at the end of its road, where its wreck box stays. Also placed by the two-player city stage.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/rendertex.h"

struct Task;
struct RoadPath;
struct TrailRec;

// The truck's own record (kept in its TaskWork64 slot; zeroed at allocation).
struct TruckWork {
    KZS_VECTOR velocity; // only y (rise speed of the body over the road) changes
    s32 segment;
    f32 fraction;
    KZS_MATRIX body;        // body frame: translate(position) . rotate Y, X . translate(0, 0, -100)
    KZS_MATRIX bodyInverse;
    KZS_VECTOR pathOffset;  // road points map by translate(offset) . rotate Y(yaw) . translate(-centre)
    KZS_ANGLE pathYaw;
    KZS_VECTOR pathCentre;
    const RoadPath* path;
    KZS_ANGLE wobble[4][3]; // phase offsets 3, 2, 1, 0
    f32 height;             // body above the road point (below 0: suspension compressed)
    KZS_VECTOR prevPos;
    s16 texShift[2];        // u, v (wheel spin)
    f32 hitFade;
    KZS_ANGLE trailer[3];   // x and y relative to the cab
    f32 tumble;
    f32 lateralFront, lateralRear; // sideways offsets of the cab and the trailer from the road
    KZS_VECTOR swayPosA, swayPosB, swayVelA, swayVelB;
    f32 bounceVel, bouncePos;
    f32 rollLift;
    TrailRec* trails[6];  // one per light; null when none could be had
    RenderTexRec shadow;  // 64 x 64
    Task* contact; // the contact child while the truck drives, else null
};
TruckWork* TruckWorkOf(const Task* task);
// Puts the truck at its road place (distance 0): position, cab angles (heading plus the road's
// yaw); the previous position := the position and TaskData1 byte 3 := 10.
void TruckPlaceOnPath(Task* task);
// Rebuilds the body matrix from the TaskData1 position, heading and pitch, and its inverse.
void TruckMatrixUpdate(Task* task);

// The running truck, or null.
extern Task* TruckTask;
// The road the truck drives (stage data; the stage's own road unless replaced before the truck
// starts).
extern const RoadPath* TruckRoadPath;
extern RoadPath TruckRoadPathStage13;
// Fills stage 13's truck road from the data module ("pathlist_stg13_truck", one path of point form 0)
// at the stage's start and empties it at its end.
void TruckRoadLoad();
void TruckRoadFree();

// Object-list routine: waits (invisible) until a player is within parameter 2 of the SET place.
void TruckCreate(Task* task);
void TruckExec(Task* task);
void TruckDisplay(Task* task);
// Second pass: the lamp flares and light trails (first screen only, not after the crash).
void TruckDisplayLights(Task* task);
// Special pass: the truck's shadow texture and its shadow light.
void TruckDisplayShade(Task* task);
void TruckDestroy(Task* task);
// One limited step of the cab angles toward the target (written into target): on the ground
// x / 3 up to 1456, y / 3 up to 1456, z / 8 up to 364; in the air x / 20 up to 91, y / 8 up to
// 236, z / 10 up to 91 (16-bit differences).
void TruckAngleStepGround(const KZS_ANGLE* current, KZS_ANGLE* target);
void TruckAngleStepAir(const KZS_ANGLE* current, KZS_ANGLE* target);

// What a car needs of the truck to be rammed by it: the truck's body matrix and its inverse (the
// body frame: x across, y up, z ahead) and its velocity in the world. 0 while no truck with its
// contact child runs (then nothing is written).
s32 TruckContactGet(const KZS_MATRIX** body, const KZS_MATRIX** bodyInverse, KZS_VECTOR* velocity);
