// Player collision step and ground following: after the movement the player is settled against
// solid objects and the land: a sphere sweeps along the frame's motion, each contact is taken as
// a floor to stand on or a wall to slide along, the angles follow the floor, a moving floor
// carries the player, and a standing player stops at the brink of a ledge.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/land.h"

struct Task;
struct TaskData1;
struct TaskWork64;
struct PlayerWork;

// What a moving floor hands to the players standing on it (two in its TaskWork56: the first for
// player 0, the second for every other player).
struct PlayerCarryRecord {
    void (*callback)(Task* player, TaskData1* data1, PlayerCarryRecord* record);
    KZS_ANGLE angleDelta[3];
    KZS_VECTOR move;
};
static_assert(sizeof(PlayerCarryRecord) == 28);
// The carry record as the moving floors name it: two entries (players 1 and 2) in the floor's
// 56-byte record slot; the floor writes its movement of the frame into move.
using FloorCarryWork = PlayerCarryRecord;
// A floor's carry entry (0: player 0's; any other: the second, every other player's), or null
// when the floor has no 56-byte record.
PlayerCarryRecord* PlayerCarryEntry(const Task* floor, s32 entry);
// The player's own entry of the floor he stands on (pw->carrier), as the floor carries him and as
// his jump off it takes it: a turning floor writes each player the turn at his own place. Null
// without a floor or records.
PlayerCarryRecord* PlayerCarryOwn(const PlayerWork* pw);

// Result codes of the collision steps.
enum : s32 { PLCOLLI_NONE = 0, PLCOLLI_WALL = 1, PLCOLLI_STOPPED = 2, PLCOLLI_STOPPER = 3 };

// Frame-wide flags of the ground following.
extern s32 PlayerDynFloorPresent; // a kept candidate is a dynamic collision object
extern s32 PlayerWedged;          // two or more walls limit the motion

s32 PlayerColliStep(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 PlayerGroundFollow(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
s32 PlayerGroundFollowFree(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
void PlayerProbeOffset(const LandSphereQuery* query, const PlayerWork* pw, KZS_VECTOR* offset,
                       const TaskWork64* work64);
void PlayerSurfaceApply(PlayerWork* pw, u32 flags, const TaskData1* data1);
s32 PlayerFloorCarry(PlayerWork* pw, TaskData1* data1, LandSphereQuery* query, const KZS_VECTOR* lift);
void PlayerEdgePush(TaskData1* data1, TaskWork64* work64, const LandSphereQuery* query);
// The contact point of the query's chosen contact.
KZS_VECTOR PlayerContactPoint(const LandSphereQuery* query);

// Contact responses (the candidate's flags and owner come with them).
s32 PlayerLimitMotionGround(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                            u32 flags, Task* owner);
s32 PlayerLimitMotionFree(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32 flags,
                          Task* owner);
s32 PlayerLimitMotionAir(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32 flags,
                         Task* owner);
s32 PlayerWallsAhead(const LandSphereQuery* q);
s32 PlayerStepProbe(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                    KZS_OBJECT* object, u32 flags, bool dynamicCandidate);
s32 PlayerWallResponse(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                       const KZS_VECTOR* start, const KZS_VECTOR* probe, s32 result, u32 flags);
s32 PlayerWallResponseFree(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                           const KZS_VECTOR* start, const KZS_VECTOR* probe, s32 result, u32 flags);
void PlayerSlideAlongWall(TaskData1* data1, PlayerWork* pw, LandSphereQuery* q, const KZS_VECTOR* back);
void PlayerSlideAlongWallFree(TaskData1* data1, PlayerWork* pw, LandSphereQuery* q, const KZS_VECTOR* back);
s32 PlayerFloorResponse(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q, u32 flags);
s32 PlayerFloorResponseFree(TaskData1* data1, TaskWork64* work64, PlayerWork* pw, LandSphereQuery* q,
                            u32 flags);
void PlayerSlopeAngles(TaskData1* data1, LandSphereQuery* q, PlayerWork* pw, u32 flags);
void PlayerContactSnapZ(LandSphereQuery* q, const TaskData1* data1);
// The wall-cling step of the climbing characters: 0, 1 a solid object touched, 2 touched at
// jogSpeed or more. A floor met under the feet or over the top is reported through the query's
// contact normal (the up's x and z with the floor's y).
s32 PlayerClingStep(TaskData1* data1, TaskWork64* work64, PlayerWork* pw);
