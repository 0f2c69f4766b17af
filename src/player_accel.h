// Ground and air acceleration of a player: the local acceleration `accel` of the frame from
// gravity, the push velocity, drag, friction and the stick. The character module picks the
// routine by its action.
#pragma once
#include "src/Kzutil/kztypes.h"

struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// The byte after the common head that the ground turn reads (the treasure hunter's modeFlag):
// while it is 1 the ground turn is the quick turn.
u8 PlayerModeFlag(const PlayerWork* pw);

void PlayerGroundAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Walls and ceilings (surface flag 0x100000): gravity presses along the floor normal and the
// stick turns the heading through the screen camera.
void PlayerSurfaceAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerDynFloorAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerAirAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// As the air acceleration without gravity (push velocity only) and without doubling.
void PlayerStickAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerGroundDrag(PlayerWork* pw, TaskData1* data1, TaskWork64* work64);
// As the ground drag without the brake and without the turn (sliding actions).
void PlayerSlideAccel(TaskWork64* work64, TaskData1* data1, PlayerWork* pw);
// Pushing along a wall: the body faces the wall, the stick (class 1 or 4 against it) drives
// the forward acceleration.
void PlayerWallSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Following a path (the hero's carried and path-follow actions): gravity along the floor's
// normal, the heading along the tangent at the nearest path point, the stick steering sideways.
void PlayerPathAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Returns the forward acceleration.
f32 PlayerSlopeAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerGravityAccel(TaskWork64* work64, TaskData1* data1, PlayerWork* pw);
void PlayerRunAccel(TaskData1* data1, PlayerWork* pw);
// Gliding: a twentieth of gravity, half the drags, the stick pushing forward whatever its way.
void PlayerGlideAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Climbing: the acceleration comes straight from the stick (x up the wall, z sideways).
void PlayerClingSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Boards (gravity along the world's y axis): riding with a top speed (carving turns sideways
// speed into forward speed), braking toward the slope, in the air, and in a trick jump.
void PlayerBoardAccel(TaskData1* data1, PlayerWork* pw, TaskWork64* work64, f32 topSpeed);
void PlayerBoardBrake(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
void PlayerBoardAirAccel(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerBoardTrickAccel(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
