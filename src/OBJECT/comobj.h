// Common object framework: the physics block of movable stage objects and its per-frame step,
// the ready-made set-ups, execs and displays of simple and liftable objects, the stacking
// registry, the common object sounds, dynamic-collision objects and their children, box
// colliders and hittable parts, and the one conversion of SET floats into integers.
#pragma once
#include <cstddef>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land.h"
#include "src/task.h"

struct ColliShape;
struct KZS_TEXTURE_LIST;

// The identity matrix the objects build their own matrices from.
inline constexpr KZS_MATRIX ComObjIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};

// ---------------------------------------------------------------------------------------------
// SET parameters

// A SET float as an integer: truncated toward zero; NaN gives 0, values beyond the s32 range
// clamp to its ends. Every object that reads an integer from a SET float uses it.
s32 SetParamInt(f32 value);
// A SET float as a number: a value that is not finite (NaN, infinities) reads as 0.
f32 SetParamFloat(f32 value);
// A speed or step a frame from a SET float: SetParamFloat(value) + add, at least 0.01. An object
// that arrives only by crossing an end (a lift, a sliding platform, a closing shutter, an opening
// gate) reads its speed through this, so that no SET value leaves it standing or moving away.
f32 SetParamSpeed(f32 value, f32 add);
// A kind or look chosen by a SET float: the integer part of |value| mod m (m > 0; 0 otherwise).
s32 SetParamMod(f32 value, s32 m);
// Reads an object's SET floats once, at its creation: each of scale.x, .y and .z named in `axes`
// (SET_X, SET_Y, SET_Z) that is no number or infinite is made 0, so that every later read of it,
// in the collision, the land, the moves and the draws, takes a number.
enum : u32 { SET_X = 1, SET_Y = 2, SET_Z = 4, SET_XYZ = 7 };
void SetParamScaleRead(TaskData1* d, u32 axes);

// The cull test of objects: SetObjectCullFarSet (the SET entry's clip distance, 168100 without
// an entry); 1 when the object was culled.
s32 ComObjCull(Task* task);

// Set to 1 by the dark stages' inits (stages 27 and 55) and never cleared: while it is set the
// common objects draw their glowing parts with the fog off.
extern s32 DarkStageFlag;

// The near bit (0x100) of an object's status: set while a player is within r of the point.
void ComObjNearBit(TaskData1* d, const KZS_VECTOR* at, f32 r);

// The first of players 0 and 1 with a collision record and its sight bit whose first shape's
// centre lies within r of the point; -1 when none.
s32 SightPlayerNear(const KZS_VECTOR* point, f32 r);

// The generic object exec: the cull test, then enlisting for collision.
void ObjCullEnlistExec(Task* task);
// An exec that only enlists the task's collision every frame.
void EnlistExec(Task* task);
// The shared destructor that keeps an object's index byte across respawns: copied into the user
// byte of its SET status entry (nothing without one).
void SetStatusKeepIndex(Task* task);

// The first child of `parent` running `exec`, or null: an object whose children are of several
// kinds (a hit part beside shots it fired, targets before a wall) finds the one it means by this,
// not by taking the first child.
Task* ComObjChildWithExec(Task* parent, TaskRoutine exec);

// The task of the first hit from a player body this step (the hit cursor starts afresh), or null.
Task* ComObjFirstPlayerHit(Task* task);

// ---------------------------------------------------------------------------------------------
// Physics

enum ComObjPhysFlags : u32 {
    COMOBJ_LEDGE_GUARD = 0x1,
    COMOBJ_ROLLING = 0x2,
    COMOBJ_FLOOR_ALIGN = 0x4,
    COMOBJ_ANY_WALL = 0x8,
    COMOBJ_MAY_REST = 0x10,
    COMOBJ_CEILING = 0x20,
    COMOBJ_ON_FLOOR = 0x40,
    COMOBJ_WALL = 0x80,
    COMOBJ_GUARD_OFF = 0x100,
    COMOBJ_CREATED = 0x400,
    COMOBJ_PROBE_WATER = 0x2000,
    COMOBJ_PROBE_WATER_HIT = 0x4000,
    COMOBJ_NO_GRAVITY = 0x8000,
    COMOBJ_HALF_SPEED = 0x10000,
    COMOBJ_RUN_IN_TIMESTOP = 0x80000000u,
};

// The physics block of a movable object (kept in its 56-byte record slot).
struct ComObjPhys {
    KZS_MATRIX rollMatrix;    // accumulated roll orientation of the body
    KZS_MATRIX rollStep;      // roll rotation of the current step
    u32 physFlags;            // ComObjPhysFlags
    KZS_VECTOR probeOffset;   // probe point in object space
    f32 headHeight;           // ceiling test height above the probe point
    f32 wallRadius;           // reach of the wall test from the probe point
    f32 footOffset;           // floor test offset from the probe point
    f32 ledgeDrop;            // greatest drop the ledge guard accepts
    f32 wallBounce;           // wall restitution e: the normal speed becomes -(2e - 1) times itself
    f32 floorBounce;          // factor of the y speed on floor contact
    f32 floorFriction;        // horizontal speed factor on floor contact
    f32 extraCoef;            // the owner's; the step does not read it
    s32 wallSpin;             // yaw change per wall bounce
    KZS_VECTOR lastPos;       // position after the last land response
    KZS_VECTOR contactNormal; // floor normal of the last floor contact, else straight up
    LandAxesQuery sideQuery;  // the land probe
    KZS_VECTOR probeTurned;   // probeOffset turned by the object's angles
    u16 prevStatus;           // the status word of the last step; bit 15: that step had no contact
};
static_assert(offsetof(ComObjPhys, physFlags) == 96);
static_assert(offsetof(ComObjPhys, wallSpin) == 144);
static_assert(offsetof(ComObjPhys, sideQuery) == 172);
static_assert(offsetof(ComObjPhys, prevStatus) == 388);

ComObjPhys* ComObjPhysCreate(const KZS_VECTOR* position);
// Collision attribute kind 10 and a block at the task's position in its 56-byte record slot.
ComObjPhys* ComObjPhysAttach(Task* task);
ComObjPhys* ComObjPhysOf(const Task* task);
void ComObjPhysFree(Task* task);
// One frame of physics of a task with a common record, a 64-byte record (velocity in its first
// three words) and a block. Without a block the object stays where it is and, while not carried,
// on the collision lists.
void ComObjPhysStep(Task* task);
// The land response: probe, ceiling, floor and walls, then lastPos := position.
void ComObjPhysRespond(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_ANGLE* angles, KZS_VECTOR* position);
void ComObjPhysProbe(ComObjPhys* phys, const KZS_ANGLE* angles, const KZS_VECTOR* position);
void ComObjPhysCeiling(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_VECTOR* position);
void ComObjPhysFloor(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_ANGLE* angles, KZS_VECTOR* position);
void ComObjPhysWalls(ComObjPhys* phys, KZS_VECTOR* velocity, KZS_ANGLE* angles, KZS_VECTOR* position);

// ---------------------------------------------------------------------------------------------
// Simple and liftable objects

// Set-up flags kept in the common record's action byte.
enum ComObjSetupFlags : u8 {
    COMOBJ_FULL_ROTATION = 0x01,
    COMOBJ_EFFECT_DRAW = 0x02,
    COMOBJ_CULL = 0x04,
    COMOBJ_SECOND_SHAPES = 0x08,
    COMOBJ_SETUP_ROLLING = 0x10,
    COMOBJ_HIGH_BOUNCE = 0x20,
    COMOBJ_NOT_HOLDABLE = 0x40,
    COMOBJ_PROXIMITY = 0x80,
};

enum : s32 { HOLDABLE_POS_MAX = 16, COMOBJ_REGISTRY_MAX = 256 };
extern KZS_VECTOR* HoldablePosTable[HOLDABLE_POS_MAX]; // positions of liftable objects; null: empty
extern Task* ComObjRegistry[COMOBJ_REGISTRY_MAX];      // stacked objects; null: empty

s32 ComObjSimpleSetup(u8 flags, Task* task, KZS_TEXTURE_LIST* texList, KZS_CHUNK_MODEL* model,
                      const ColliShape* shapes, s32 shapeCount);
void ComObjSimpleExec(Task* task);
void ComObjSimpleDraw(Task* task);
void ComObjSimpleDrawYaw(Task* task);
void ComObjMeshDraw(Task* task);
void ComObjMeshDrawYaw(Task* task);
// Destructors of objects that keep plain values, not records, in their task's record slots: the
// 64- and 56-byte slots emptied (ComObjSlotsClear) or all three (TaskWorkSlotsClear), nothing freed.
void ComObjSlotsClear(Task* task);
void TaskWorkSlotsClear(Task* task);

s32 ComObjHoldableSetup(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* model, u32 value, u8 flags);
// The two upright cylinders of a liftable object (collision kind 9) that the set-up flags choose.
const ColliShape* ComObjHoldableShapes(u8 flags);
enum : s32 { HOLDABLE_SHAPE_COUNT = 2, HOLDABLE_COLLI_KIND = 9 };
void HoldableExec(Task* task);
void HoldableDraw(Task* task);
// The destructor of liftable objects (also stage 44's PIC): its position's slot of HoldablePosTable
// emptied unless it is not holdable, the physics block freed, the model and block slots cleared.
void ComObjHoldableFree(Task* task);
void ComObjChildExec(Task* task);
s32 PlayerHoldingIndex(const Task* task);

s32 ComObjRegister(Task* task);
// Destructor side of the registry: empties the task's slot and its 16-byte record slot word.
void ComObjUnregister(Task* task);
s32 ComObjStackDrop(const KZS_VECTOR* point);
void ComObjSePlay(s32 kind, const KZS_VECTOR* position);

// ---------------------------------------------------------------------------------------------
// Dynamic-collision objects, collision children, box colliders and hittable parts

// The record of a dynamic-collision object (kept in its 16-byte record slot).
struct ComObjDynColli {
    KZS_OBJECT dynNode;           // the registered copy of the caller's node template
    KZS_VECTOR dynCentre;         // world position of the model's bounding centre
    KZS_TEXTURE_LIST* dynTexList; // for the display routine
    KZS_MESH_MODEL* dynModel;     // for the display routine
    u32 dynLandFlags;             // flags handed to DynColliAdd (candidate bit and size class)
    u8 registered;                // 1 while the node is in the dynamic collision list
    u8 pad[3];
};

// The size class of a model's bounding radius for the dynamic collision list.
u32 ComObjSizeClass(f32 boundingRadius);
ComObjDynColli* ComObjDynColliOf(const Task* task);

s32 ComObjDynColliSetup(Task* task, KZS_TEXTURE_LIST* texList, KZS_MESH_MODEL* drawModel,
                        const ColliShape* shapes, s32 shapeCount, const KZS_OBJECT* node, u8 flags);
s32 ComObjDynColliSetupT(Task* task, const KZS_OBJECT* node, u8 flags);
s32 ComObjDynColliSetupS(Task* task, const KZS_OBJECT* node, u8 flags, u32 extraLandFlags);
Task* ComObjDynColliChildCreate(u8 flags, Task* parent, const KZS_OBJECT* node);
// The same child turned to its own heading (the platform's plus its part's) before its set-up, so
// that the sphere that tells it a player is near, and with it whether it is solid, turns with it.
Task* ComObjDynColliChildTurned(u8 flags, Task* parent, const KZS_OBJECT* node, KZS_ANGLE yaw);
Task* ComObjDynColliChildCreateS(Task* parent, const KZS_OBJECT* node, u32 extraLandFlags);
// A fixed stage object: the data module's collision template and texture list, flags 6 (effect
// draw, cull), yaw-only collision; drawn with ComObjDynColliDraw when a model is given.
s32 ComObjDynColliSetupFixed(Task* task, KZS_MESH_MODEL* drawModel);
// A solid child at a given position and angles (fully turned), with the parent's scale; the
// caller names the collision template the data module gives it.
Task* ComObjDynColliChildAt(const KZS_VECTOR* position, const KZS_ANGLE* angles, Task* parent,
                            const KZS_OBJECT* node);
void ComObjDynColliExec(Task* task);
void ComObjDynColliFree(Task* task);
void ComObjDynColliDraw(Task* task);
void ComObjDynColliDrawYaw(Task* task);

Task* ComObjColliChildCreate(Task* parent, const ColliShape* shapes, s32 count, u8 flags);
Task* ComObjBoxColliChildCreate(Task* parent, const KZS_ANGLE* angles, const KZS_VECTOR* size);
void BoxColliSetup(Task* task, f32 halfX, f32 halfY, f32 halfZ);

Task* HitPartCreate(Task* parent, const KZS_VECTOR* position);
Task* HitPartCreateDual(Task* parent, const KZS_VECTOR* position);
Task* HitPartCreateEx(Task* parent, const ColliShape* shapes, const KZS_VECTOR* position, u8 partIndex);
void HitPartInit(Task* task);
void HitPartExec(Task* task);
