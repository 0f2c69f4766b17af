// The stopper of the weapons base ("STOPPER"): a block the walker can stand on, with a lamp that
// shows grey for 21 of every 48 frames and white for the rest, and the plain wall ("WALL"). Also
// the land node record that the stopper and the large guard figure share.
#pragma once
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct TaskData1;

enum : s32 {
    STG12_NEAR = 0x100,       // status bit: a player is near the object's land node
    STG12_NODE_REACH = 15,    // the node's reach beyond its model radius
    STOPPER_BLINK_PERIOD = 48,
    STOPPER_BLINK_GREY = 20,  // grey while GameFrameCount mod 48 <= this
};

// A land node of an object with the world point of its model's centre (kept in the task's
// 16-byte record slot).
struct Stg12LandNode {
    KZS_OBJECT node;
    KZS_VECTOR centre;
};
static_assert(sizeof(Stg12LandNode) == 68);

// Allocates the record into the 16-byte slot, copies the template (evaluation bits 0 and 1
// cleared), places it at the object turned by its heading, registers it as dynamic land (flags 1
// with the size class of the model radius + 15) and keeps the world point of the model's centre.
// Null when the record cannot be allocated.
Stg12LandNode* Stg12LandNodeNew(Task* task, const KZS_OBJECT& tmpl);
Stg12LandNode* Stg12LandNodeOf(const Task* task);
// Status bit 0x100 := a player within the model radius + 15 of the centre (nothing without a
// model).
void Stg12LandNodeNear(Task* task);
// Takes the node out of the dynamic land and frees the record.
void Stg12LandNodeFree(Task* task);
// The frame (position, heading) of an object applied to a local point.
KZS_VECTOR Stg12FramePoint(const TaskData1* d, const KZS_VECTOR& local);
// A part of an object at its node (a "meshobject_" node of the data module): the node's place in
// the object's frame and its mesh model (a missing node: the origin and no model).
KZS_VECTOR Stg12NodePlace(const KZS_OBJECT* node);
KZS_MESH_MODEL* Stg12NodeMesh(const KZS_OBJECT* node);

void Stg12StopperCreate(Task* task);
void Stg12StopperExec(Task* task);
void Stg12StopperDisplay(Task* task);
void Stg12StopperDestruct(Task* task);
// The lamp colour of the stopper at a frame count.
u32 Stg12StopperLampColour(s32 frame);

void Stg12WallCreate(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbStopperTextureLists[];
