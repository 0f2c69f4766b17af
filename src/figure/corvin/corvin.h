// Fox on foot: the playable body of base character 2. It walks, carries and throws like the
// villain on foot (whose action machine and carrying handlers it shares), and in addition flies
// by spinning its tail pair (action 59), attacks with a tail spin (action 60) and wags two
// deformable tail copies that are drawn after the body.
#pragma once
#include "src/land.h"
#include "src/player.h"

struct KZS_TEXTURE_LIST;
struct KZS_OBJECT;
struct ModelDeform;
struct Task;
struct FootModule;

// foxFlags bits.
enum : u8 { FOX_FLYING = 0x1, FOX_SPINNING = 0x2 };

// The fox's character record: the common head followed by the fox fields.
struct CorvinWork {
    PlayerWork head;
    u8 flightSound;            // 1 while the looping flight sound plays
    u8 foxFlags;               // FOX_FLYING, FOX_SPINNING
    s16 lockedFrames;          // frames with TaskData1 status 0x100 (free orientation) set
    s16 struggleTimer;         // struggle counter of action 38: 180 on entry, -20 per press
    s32 spinRate;              // spin rate of the tail pair, angle units per frame (up to 4096)
    s32 spinAngle;             // spin angle of the tail pair
    s32 tailTilt;              // swing of both tail copies about the body's z axis
    s32 flightRoll;            // body roll in flight
    s32 flightPitch;           // body pitch in flight
    KZS_VECTOR prevPos;        // position at the end of the last tail step
    KZS_VECTOR tailTipA;       // world points of the two tail tips during the tail spin
    KZS_VECTOR tailTipB;       //
    s32 prevHeading;           // heading at the end of the last tail step
    ModelDeform* tailA;        // the two deformable copies of the tail model, or null
    ModelDeform* tailB;        //
    KZS_TEXTURE_LIST* texList; // the body textures
    void* modelFile;           // the model file block
    void* motionFile;          // the motion file block
    LandFloorRecord tailProbe; // ground below the tail pair
    u8 spare[12];              // the rest of the record
};
static_assert(offsetof(CorvinWork, flightSound) == sizeof(PlayerWork));
static_assert(offsetof(CorvinWork, spinRate) == 868);
static_assert(offsetof(CorvinWork, prevPos) == 888);
static_assert(offsetof(CorvinWork, tailA) == 928);
static_assert(offsetof(CorvinWork, tailProbe) == 948);
static_assert(sizeof(CorvinWork) == 992);

enum { CORVIN_MOTION_COUNT = 118 };
extern const PlayerMotionEntry* const CorvinMotionTable; // 118 entries

// Creation for player 0 or 1; on failure no player is registered.
void CreateCorvin(s32 player);
void CorvinDestroy(Task* task);
void CorvinExec(Task* task);
s32 CorvinCheckAction(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// The body shape at the centre height; in the tail spin the two tail tips.
void CorvinShapesPlace(TaskData1* data1, PlayerWork* pw);

// The on-foot action machine's values for the fox.
const FootModule& CorvinModule();

// Handlers; each returns 1 when it changed the action.
s32 CorvinRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 CorvinHeldRequest(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 CorvinOfferAct(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
s32 CorvinJumpStart(TaskData1* data1, PlayerWork* pw);
void CorvinFlightStart(TaskData1* data1, PlayerWork* pw);
void CorvinSpinStart(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// The acceleration of one flight frame, written to accel.
void CorvinFlightAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void CorvinAttackShapes(TaskData1* data1, PlayerWork* pw);
s32 CorvinLiftStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
s32 CorvinSitStep(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
s32 CorvinThrowRelease(TaskData1* data1, PlayerWork* pw);
s32 CorvinHeldThrow(TaskData1* data1, PlayerWork* pw, Task* task);
void CorvinFreeMove(PlayerWork* pw, TaskData1* data1);

// Tail animation, each frame after the motion step.
void CorvinTailUpdate(TaskData1* data1, PlayerWork* pw);

// Drawing.
void CorvinDisplay(Task* task);
void CorvinSilhouetteDraw(Task* task);
void CorvinNodeCallback(KZS_OBJECT* object);
void CorvinSilhouetteNodeCallback(KZS_OBJECT* object);
