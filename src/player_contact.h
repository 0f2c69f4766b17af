// Contact and held objects: the object in front of a player, what the player may do with it,
// circling a round object, pushing, the solid object leant against, sliding along it, and
// setting a carried object down.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// Response bits of an object.
enum : s32 {
    PLRESP_CIRCLE = 0x200, // kinds 10, 12
    PLRESP_PUSH = 0x400,   // kind 11: gives way to pushing
    PLRESP_13 = 0x800,
    PLRESP_14 = 0x1000,
};

// Set when a player was moved round a round object this frame; cleared by the frame start.
extern s32 PlayerOrbitFlag;

s32 PlayerObjectResponse(const TaskData1* objData1, const PlayerWork* pw, const TaskData1* playerData1);
Task* PlayerFrontObjectFind(Task* playerTask, KZS_ANGLE facing);
s32 PlayerContactFind(PlayerWork* pw, TaskData1* data1);
s32 PlayerHoldCheck(PlayerWork* pw, TaskData1* data1);
// 512 when the object in the hands (holding) or the contact (touching from the side) is of kind 10.
s32 PlayerHeldKind10(TaskData1* data1, PlayerWork* pw);
s32 PlayerContactVector(const PlayerWork* pw, const TaskData1* data1, KZS_VECTOR* out);
void PlayerPushContact(TaskData1* data1, PlayerWork* pw);
s32 PlayerObjectOrbit(TaskWork64* work64, TaskData1* data1, PlayerWork* pw);
Task* PlayerColliFindCarry(Task* task);
Task* PlayerWallObjectFind(TaskData1* data1);
void PlayerWallSlide(PlayerWork* pw, TaskData1* data1, KZS_VECTOR* velocity);
// 1 when the contact object (looked for when there is none) has data1 kind 13.
s32 PlayerContactIsKind13(TaskData1* data1, PlayerWork* pw);
void PlayerPlaceObject(PlayerWork* pw, Task* objTask, TaskData1* data1);
