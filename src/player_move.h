// Speed integration of a player: the local speed takes the frame's acceleration with rules
// that stop the player cleanly at zero, liquids brake it, and the result becomes the world
// velocity, limited per axis, that the collision step applies.
#pragma once
#include "src/Kzutil/kztypes.h"

struct TaskData1;
struct TaskWork64;
struct PlayerWork;

void PlayerMoveIntegrate(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// The path riders' integration: the same rules, the speed always turned by the player's own
// angles (a dynamic floor's frame is not used).
void PlayerMoveIntegrateB(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// World velocity x and z within +-maxSpeed, y within +-maxFallSpeed.
void PlayerVelocityClamp(KZS_VECTOR* velocity, const PlayerWork* pw, const TaskData1* data1);
// spd of the record and the vector set to 0 (either may be null).
void PlayerSpeedClear(PlayerWork* pw, KZS_VECTOR* vector);
void PlayerMoveStraight(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
void PlayerClingMove(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
void PlayerGlideMove(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// Pushing an object: the object gives way only when it answers the push response.
void PlayerPushMove(TaskData1* data1, PlayerWork* pw, TaskWork64* work64);
// Riding the path in `path` (status 0x2000): the player is put on the path point at pathDist.
void PlayerPathMove(PlayerWork* pw, TaskData1* data1, TaskWork64* work64);
// The same with the point's angles taken before the heading is measured in the up plane
// (running along a path).
void PlayerPathMoveB(PlayerWork* pw, TaskData1* data1, TaskWork64* work64);
// Hanging under a rail: the heading follows the path as above, the body takes the point's frame
// upside down and is drawn toward the point by at most 1.3 x the forward speed.
void PlayerPathMoveC(PlayerWork* pw, TaskData1* data1, TaskWork64* work64);
// Hanging under a rail: pathDist advances by the forward speed, held within the path, and the
// player is put on the path point (stickAccel 1 while it moved, 0 at an end); 0 when the path
// cannot be evaluated (then the position moves by move).
s32 PlayerRailMove(PlayerWork* pw, TaskData1* data1, const KZS_VECTOR* move);
// Bends a jump toward the best landing target of the list; 1 when it corrected the jump.
s32 PlayerJumpAssist(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
