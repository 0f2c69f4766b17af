// Player queries and requests: how objects, enemies, bosses, stages and cut-scenes ask where the
// players are and what they do, place, turn and push them, and post requests that the player's
// character module takes up in its next exec. A request lands in the player's TaskData1 (status
// bit 0x1000, the code in the index byte) with its argument in PlayerWork requestArg; the frame
// start clears it after the module's transitions, so one exec sees it.
// Every routine taking a player index does nothing (or answers "none") for an index outside 0-7
// or a player that does not exist.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct TaskData1;
struct PlayerWork;
struct PathData;

// Request codes posted through these routines.
enum : u8 {
    PLREQ_PATH = 1,
    PLREQ_LAUNCH_LOCAL = 3,
    PLREQ_VELOCITY = 4,
    PLREQ_SPRING = 6,
    PLREQ_LAUNCH_TOWARD = 7,
    PLREQ_PUSH = 8,
    PLREQ_POSE = 9,
    PLREQ_RELEASE = 15,
    PLREQ_LAUNCH_LOCAL30 = 16,
    PLREQ_PATH_KEEP = 17,
    PLREQ_KNOCK_BACK = 24,
    PLREQ_GRABBED = 26,
    PLREQ_DROWNED = 27,
    PLREQ_PIT = 28,
    PLREQ_PATH_AT = 31,
    PLREQ_PATH_AT2 = 32,
    PLREQ_PATH_RIDE = 35, // carried along a path (the rail controller's hand-over)
    PLREQ_STOP = 36,
    PLREQ_MISSED = 37,
};

// The event's parts record that a cut-scene hangs on a player.
struct PlayerEventPartGroup {
    void* object; // KZS_OBJECT tree, null: group unused
    void* motion;
    void* shapeMotion;
};
struct PlayerEventParts {
    u32 unused;
    PlayerEventPartGroup group[4];
};
static_assert(sizeof(PlayerEventParts) == 52);

// Existence and identity.
s32 TaskPlayerBaseChar(const Task* task);
s32 PlayerCharGet(s32 player);
s32 PlayerCount();
s32 PlayerFindOther(s32 player);
// A player index 0-7 whose TaskData1 exists.
bool PlayerExists(s32 player);
// Whether an object that holds a player across frames has lost it and must let go: the index
// names no player, the player is gone, or it has missed (until its respawn clears the mark; a
// two-player respawn puts it back at its start, away from what held it).
bool PlayerRiderLost(s32 player);

// Positions.
s32 PlayerInSphere(const KZS_VECTOR* point, f32 r);
// Whether player (0 or 1) exists and the centre of its body shape lies within r of point.
bool PlayerNInSphere(s32 player, const KZS_VECTOR* point, f32 r);
s32 NearestPlayer(const KZS_VECTOR* point);
void PlayerSetPosition(s32 player, f32 x, f32 y, f32 z);

// Speeds and angles.
void PlayerSetVelocity(s32 player, f32 x, f32 y, f32 z);
void PlayerSetSpeed(s32 player, f32 x, f32 y, f32 z);
void PlayerSetAngles(s32 player, KZS_ANGLE x, KZS_ANGLE y, KZS_ANGLE z);
void PlayerFaceVector(s32 player, f32 dx, f32 dy, f32 dz);
void PlayerSetPush(s32 player, f32 x, f32 y, f32 z);
void PlayerSetPushByGravity(s32 player, f32 x, f32 y, f32 z);

// Requests.
void PlayerRequest(s32 player, s32 code, s32 arg);
void PlayerRequestWithVelocity(s32 player, f32 x, f32 y, f32 z);
void PlayerRequestWithPush(s32 player, f32 x, f32 y, f32 z);
void PlayerLaunchLocal(s32 player, const KZS_VECTOR* localSpeed, const KZS_ANGLE angles[3], s32 frames);
void PlayerLaunchLocal30(s32 player, const KZS_VECTOR* localSpeed, const KZS_ANGLE angles[3]);
void PlayerSpringLaunch(s32 player, const KZS_ANGLE angles[3], f32 upSpeed, s32 frames);
void PlayerLaunchToward(s32 player, const KZS_VECTOR* dir, f32 speed);
void PlayerKnockBack(s32 player, f32 x, f32 y, f32 z);
void PlayerGrabbedBy(s32 player, Task* object);
// Request 1 (also called PlayerPathRequest1): ride the path from its nearest point, forward
// speed raised to 5.
void PlayerPathStart(s32 player, PathData* path);
// Request 17 (also called PlayerPathRequest17): the same without the speed change.
void PlayerPathStartKeep(s32 player, PathData* path);
// Requests 31 and 32 (also called PlayerPathRequest31/32): ride from a given distance.
void PlayerPathStartAt(s32 player, PathData* path, f32 dist);
void PlayerPathStartAt2(s32 player, PathData* path, f32 dist);

// Standing and riding.
s32 PlayerStandsOn(s32 player, const Task* task);
s32 PlayersOnPath(const PathData* path);
// Every player that rides the path, or has been handed it and not yet boarded, lets go of it:
// the path is cleared from the player's record, the riding bit and a pending path request with
// it. Whoever frees a path that players may ride calls this first.
void PlayersLeavePath(const PathData* path);
// Frees a path record allocated together with its point array (a turned copy, a placed rail's
// path) after its riders have let go of it (PlayersLeavePath); the memory manager is told the
// given source and lines. A null path is ignored.
void PathRecordFree(PathData* path, const char* file, s32 pointsLine, s32 recordLine);
void PlayerDropHeld(s32 player, TaskData1* data1);

// Hit classification.
s32 PlayerHitIsAttack(Task* obj, Task* hitter);
s32 PlayerHitBySpin(Task* obj);
s32 PlayerHitByAttackMove(Task* obj);
s32 PlayerHasPowerUpgrade(const Task* task);

// Look-at.
void PlayerLookAt(PlayerWork* pw, Task* task, const KZS_VECTOR* offset, s32 frames);

// Suspension and take-over.
void PlayerTaskSuspend();
void PlayerTaskResume();
// A player task that goes while suspended takes its suspension with it: its saved routines are
// never written into the task of a player made later, whose own suspension then works.
void PlayerTaskSuspendForget(const Task* task);
// The player of a base character under a cut-scene's control (made in the first free slot when
// there is none); null when none can be had.
PlayerWork* PlayerEventTakeOver(s32 base, PlayerEventParts* record);
void PlayerEventRelease(s32 base);

// Player 2's appearance effect: the "Player2Appear" task shows the data module's flash at the
// point (null: at the effect point of player 2's work record) on every other frame for 60 frames.
// Null when none could be made (or with neither a point nor a player 2).
Task* Player2AppearEffect(const KZS_VECTOR* point);
void Player2AppearDisplay(Task* task);
