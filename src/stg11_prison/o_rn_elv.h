// The prison stage's moving platforms: the elevator ("ELV") that rides between two points when
// the walker steps on it after it has stood free for 120 frames, the bridge ("BRIDGE") that
// slides 140 out to meet an elevator resting near its far end, and the lift ("MLIFT") that rises
// after 30 frames of standing and comes down after 90 free frames. Each is dynamic land and
// writes its movement of the frame into its carry records.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmodel.h"
#include "src/gametypes.h"

struct ColliShape;
struct KZS_MESH_MODEL;
struct KZS_TEXTURE_LIST;
struct Task;
struct TaskData1;

enum : s32 {
    PLATFORM_IDLE_FULL = 120,
    ELEVATOR_TABLE_SIZE = 5,
    BRIDGE_REACH = 140,
    SE_ELV_START = 2,
    SE_ELV_DOOR = 3,
    SE_BRIDGE_SLIDE = 4,
    SE_ELV_RIDE = 12,
    SE_ELV_ARRIVE = 13,
    SE_LIFT_MOVE = 4128,
    SE_LIFT_STOP = 4129,
};

struct ElvWork {
    KZS_OBJECT node; // registered as dynamic land
    KZS_VECTOR home;
    f32 doorA, doorB; // -9.5 lowered (open) to 0 raised (closed)
    f32 offset;       // height offset (shake and bounce)
    f32 bounceVel, bounce;
};
static_assert(offsetof(ElvWork, home) == 56);
static_assert(sizeof(ElvWork) == 88);

struct BridgeWork {
    KZS_OBJECT node;
    KZS_VECTOR farEnd;
    KZS_VECTOR home;
    f32 offset;
    f32 bounceVel, bounce;
};
static_assert(sizeof(BridgeWork) == 92);

struct LiftWork {
    KZS_OBJECT node;
    KZS_VECTOR farEnd;
    KZS_VECTOR home;
    f32 offset;
    f32 bounceVel, bounce;
    s32 rideCount;
};
static_assert(sizeof(LiftWork) == 96);

// What sets the prison stages' elevators apart; the rest of their ride is one routine.
struct ElvRide {
    f32 gateRate;          // door B's raise per frame (door A's is 0.2)
    f32 speed;             // ride speed
    f32 rimDown, gateDown; // doors A and B lowered
    s32 vibPeriod;         // riders' rumble every this many frames from frame 16 of the ride
    s32 seStart, seRide, seArrive;
    s32 seDoorsDown;    // once the doors are down again
    bool doorsDownKept; // that sound kept on the elevator (else started once)
    f32 nearExtra;      // object flag 0x100 while a player is within the car's land radius + this
    bool nearAtModelCentre; // ... of the land model's centre (else of the node's position)
    bool nearNeedsModel;    // without a land model the flag is left as it is
};
// The common elevator set-up after its routines: home, far end from the scale (SET parameters),
// the car's land node from the stage's template, the doors, its walls and the first free slot of
// the stage's table. doorA and doorB are the doors of a car at home; one placed at its far end
// (its user byte) starts with door A raised, as one that arrived there.
void ElvSetUp(Task* task, ElvWork* w, f32 doorA, f32 doorB, const ColliShape* walls, s32 wallCount,
              Task** elevators, const KZS_OBJECT* land);
// The common elevator destroy: out of the table, state saved, record and node freed.
void ElvRelease(Task* task, Task** elevators, const char* file, s32 line);
// The common bridge set-up after its routines: home, far end 140 behind, the deck's land node
// from the stage's template.
void BridgeSetUp(Task* task, BridgeWork* w, const KZS_OBJECT* land);
// One frame of an elevator's ride: doors, ride, arrival, boarding, shake and bounce, carry and
// node; the caller moves its collision shapes to the doors afterwards.
void ElvRideStep(Task* task, ElvWork* w, const ElvRide& ride);

// True when an elevator of the table (ELEVATOR_TABLE_SIZE slots) rests (is not riding) within
// 450 of the point.
bool PlatformElevatorResting(Task* const* elevators, const KZS_VECTOR& at);
// What sets the prison stages' bridges apart; the rest of their slide is one routine.
struct BridgeRide {
    f32 speed;
    bool slideSound;        // SE_BRIDGE_SLIDE while sliding out
    bool playerBehind;      // starts only while player 1 is behind it (local x above 0)
    Task* const* elevators; // the stage's elevator table
};
// One frame of a bridge: slide and arrival, the start once an elevator rests near its far end
// (or none does while it is out), shake and bounce, carry, node and near flag.
void BridgeRideStep(Task* task, BridgeWork* w, const BridgeRide& ride);

// The stage's elevators (a sixth finds no slot and is not listed).
extern Task* Stage11ElevatorTable[ELEVATOR_TABLE_SIZE];

void ElvCreate(Task* task);
void ElvExec(Task* task);
void ElvDestroy(Task* task);
void BridgeCreate(Task* task);
void BridgeExec(Task* task);
void BridgeDestroy(Task* task);
void MLiftCreate(Task* task);
// The lift's create on a stage's land template (the pad's node).
void MLiftSetUp(Task* task, const KZS_OBJECT* land);
void MLiftExec(Task* task);
// One frame of a lift: rise, arrival, riders' count, start, shake and bounce, carry, node, near
// flag and its box (when it has one). The idle count stops at 255, or wraps with countWraps.
void MLiftRideStep(Task* task, LiftWork* w, bool countWraps);
void MLiftDestroy(Task* task);
// The displays of this stage's platforms.
void ElvDisplay(Task* task);
void BridgeDisplay(Task* task);
void MLiftDisplay(Task* task);
// The platforms' draws, shared by both prison stages (each looks its own models up), with render
// flags 0x2400 set around them; a missing model is not drawn. The elevator: the car at its
// position raised by its offset and yawed, its rim (door A) and gate (door B) nodes at their node
// places raised by their door offsets. The bridge: the deck at its position raised by its offset.
// The lift: the base at home and the pad at its position raised by the offset plus 3.
void ElvDraw(const Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* car, const KZS_OBJECT* doorA,
             const KZS_OBJECT* doorB);
void BridgeDraw(const Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* deck);
void MLiftDraw(const Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* base, KZS_MESH_MODEL* pad);

// Shared by the platforms of both prison stages.
enum PlatformShakeKind : s32 { SHAKE_ELV = 0, SHAKE_BRIDGE = 1, SHAKE_LIFT = 2 };
f32 PlatformShake(s32 kind, s32 t);
// Moves p toward target by step; true on arrival (snapped onto it).
bool PlatformMoveToward(KZS_VECTOR* p, const KZS_VECTOR& target, f32 step);
// The movement of the frame into both carry records of the task's 56-byte record.
void PlatformCarry(Task* task, const KZS_VECTOR& move);
// bounceVel := bounceVel x 0.94 - bounce x 0.5; bounce += bounceVel; offset += bounce.
void PlatformBounce(f32* offset, f32* bounceVel, f32* bounce);
// The user byte: bit 0 at the far end (action 2), bit 1 locked (index 2).
void PlatformSaveState(Task* task);
// The stage's land template (a car floor 40 below the car, a deck, a pad) copied into the object's
// node at (x, nodeY, z) turned by the yaw and added to the dynamic land with the size class of its
// radius + 15. Without a template the node stays empty and the platform has no land.
void PlatformRegister(Task* task, KZS_OBJECT* node, const KZS_OBJECT* land, f32 nodeY);
// The point v of the frame (at, yaw of d).
KZS_VECTOR PlatformLocal(const TaskData1* d, KZS_VECTOR at, KZS_VECTOR v);
// The common create: a zeroed record of size bytes in the task's 64-byte slot (file and line name
// the allocation), action and index from the user byte (bit 0: at the far end, action 2; bit 1:
// locked, index 2); null when culled or out of memory (logged; it tries again next frame).
void* PlatformAllocate(Task* task, u32 size, const char* file, s32 line);
// Object flag 0x100 while a player is within reach of the node.
// The point a platform's near test measures from: the node's position, or its land model's
// centre placed by the node (position, yaw).
KZS_VECTOR PlatformNearPoint(const KZS_OBJECT& node, bool atModelCentre);
void PlatformNearFlag(TaskData1* d, const KZS_OBJECT& node, f32 reach, bool atModelCentre);
// The end of a frame: the movement since before (the position with its offset at the frame's
// start) into the carry records, and the node to the position, drop below it plus the offset.
void PlatformFollow(Task* task, KZS_OBJECT* node, const KZS_VECTOR& before, f32 offset, f32 drop);
// The common destroy of a platform's record w (null: nothing to free) with its land node.
void PlatformFree(Task* task, KZS_OBJECT* node, void* w, const char* file, s32 line);
