// Stick input and steering of a player: the stick read in world terms, the classifiers of the
// stick and the facing against walls, and the turning routines that also decide how much of
// the speed turns with the body.
#pragma once
#include "src/Kzutil/kztypes.h"

struct CameraView;

struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// 1 with usable input: the stick heading in world terms and its magnitude (either out may be
// null); 0 otherwise, outputs untouched.
s32 PlayerGetStick(const TaskData1* data1, const PlayerWork* pw, KZS_ANGLE* outHeading, f32* outMagnitude);
// 1 when the stick points more than 0x6000 away from the heading.
s32 PlayerInputReversed(const TaskData1* data1, const PlayerWork* pw);
// 1 while the jump button is held within jumpHoldFrames (counts jumpHold).
s32 PlayerJumpHold(PlayerWork* pw);
// Classifiers, 0-4 (0 without input or without a wall).
s32 PlayerFacingVsStick(const TaskData1* data1, const PlayerWork* pw);
s32 PlayerStickVsWallNormal(const TaskData1* data1, const PlayerWork* pw);
s32 PlayerFacingVsWallNormal(const TaskData1* data1, const PlayerWork* pw);
// The heading against the wall (from the contact object, else the collision's side contact,
// toward the player, as a heading): 1, or 0 without a wall.
s32 PlayerWallHeading(const TaskData1* data1, const PlayerWork* pw, KZS_ANGLE* out);
// The facing, and the stick, against that wall direction (the stick's falls back on any side
// contact direction the collision record keeps).
s32 PlayerFacingVsWall(const TaskData1* data1, const PlayerWork* pw);
s32 PlayerStickVsWall(const TaskData1* data1, const PlayerWork* pw);
// Turning.
void PlayerTurnToAngle(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target);
void PlayerTurnLimited(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target);
void PlayerTurnQuick(KZS_ANGLE target, TaskData1* data1, PlayerWork* pw);
void PlayerTurnWalker(TaskData1* data1, PlayerWork* pw, KZS_ANGLE target);
// Steering.
void PlayerGroundSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Riding a path: at least 1.2 x dashSpeed while the stick is held (the rider lets go without it),
// pathDist moved along, the heading turned toward the point 9 ahead on the tangent.
void PlayerPathSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerStickTurn(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerStickTurnFlat(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerDownhillSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerSlopeRunSteer(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// As the downhill steer, turning toward the slope's fall line from either side; the cosine of
// the slope's angle against the heading (0 when it did not steer).
f32 PlayerSlopeTurn(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// Turns toward the nearest target of the player's near list (collision kinds 2 and 3, not data1
// kind 10), or with the stick when there is none; flags 0x1 fast, 0x4 stick turn on stage 90,
// 0x8 only within 0x2c00 of the heading, 0x10 at once.
void PlayerSteerToTarget(PlayerWork* pw, TaskData1* data1, TaskWork64* work64, s32 flags);
// Turns toward the object the player's tag-1 shape hits, or quickly with the stick.
void PlayerFaceContact(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
// In the air: the body turns upright against gravity about its centre, keeping its velocity.
void PlayerAirUpright(TaskData1* data1, PlayerWork* pw);
// Angles x (angle) and z (angle2) that lay the up axis onto the unit vector (x, y, z).
void VecToAnglesXZ(KZS_ANGLE* angle, KZS_ANGLE* angle2, f32 x, f32 y, f32 z);
// The player's forward axis laid onto the floor's plane (normal `up`) as a unit vector.
bool PlayerForwardOnFloor(const TaskData1* data1, const PlayerWork* pw, KZS_VECTOR* out);
// The signed turn (16-bit units) from one way to another about `up`, both laid onto the floor's
// plane; false when either has no part in it.
bool PlayerFloorTurn(const PlayerWork* pw, const KZS_VECTOR& from, const KZS_VECTOR& to, s32* turn);
// The signed turn (16-bit units) from the forward axis to dir about `up`, both laid onto the
// floor's plane; false when either has no part in it.
bool PlayerTurnOnFloor(const TaskData1* data1, const PlayerWork* pw, const KZS_VECTOR& dir, s32* turn);
// On walls and ceilings: p, the player's screen camera direction laid onto the floor's plane,
// and d, p turned about `up` by the raw stick (the way the stick asks for). False without a
// camera or a usable direction.
bool PlayerCameraStickDir(const PlayerWork* pw, KZS_VECTOR* p, KZS_VECTOR* d);
// The camera view of player pl's screen: its own in split-screen two-player play (players 1 and
// 2), screen 0's otherwise; null without one.
const CameraView* PlayerScreenView(s32 pl);
// Shared test of the stick being usable: input on, magnitude not 0, on a path or noCtrl 0.
bool PlayerStickInUse(const TaskData1* data1, const PlayerWork* pw);
