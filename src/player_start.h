// Player start positions and check points: where the players stand when a stage starts or
// restarts, where they are put for the two-player start pose and the end-of-play poses, and the
// per-player check-point record a restart returns to. The positions come from tables per
// character kind (the PlayerWork character id), searched by stage number.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct PlayerWork;

// One player's check point; a record of another stage than StageNumber counts as empty.
struct CheckpointRecord {
    s16 stage;
    s16 checkpoint; // number of the check point taken; -1 none
    u8 minutes, seconds, frames;
    u8 pad;
    f32 pos[3];
    s32 ang[3]; // x, heading, z
    s32 gravityAngleA, gravityAngleB;
    s32 gravityMode;
};
static_assert(sizeof(CheckpointRecord) == 44);
static_assert(offsetof(CheckpointRecord, pos) == 8 && offsetof(CheckpointRecord, gravityMode) == 40);

// An entry of the start and end-pose tables; stage 91 ends a table.
struct StartEntry {
    s16 stage;
    s16 heading[3]; // variant 0 (one player), 1 and 2 (two-player players 1 and 2)
    f32 pos[3][3];
};
static_assert(sizeof(StartEntry) == 44);

// An entry of the two-player start-pose and mission-goal tables; stage 91 ends a table.
struct StartEntry2 {
    s16 stage;
    s16 heading[2];
    s16 pad;
    f32 pos[2][3];
};
static_assert(sizeof(StartEntry2) == 32);

enum : s16 { START_TABLE_END = 91 };
enum : s32 { START_KIND_MAX = 10 };

extern CheckpointRecord CheckpointRecords[2];

// Creates player 1's character task (and player 2's in two-player play) and puts it at its start.
void PlayersCreate();
// Puts the existing players back at their start; restores rings and score unless RestartKeep.
void PlayersRestart();
// Start of a player for StageNumber; 1 when the player exists (outputs zeroed first), else 0.
s32 StartPositionGet(s32 player, f32 pos[3], s32 ang[3]);
// Puts the player at its check point or start; its PlayerWork, or null without a task.
PlayerWork* PlayerPutAtStart(s32 player);
void PlayerPutAtStartKeep(s32 player);
void StartPoseGet(s32 player);
s32 MissionGoalGet(s32 player);
void EndPoseGet(s32 player);
// Puts the player next to the other one, as its character kind wants.
void PlayerPlaceBeside(s32 player, s32 other);
// Puts the player at a reference point and heading, moved by side and forward units (as seen
// from the reference heading) and lowered by drop, turned by heading; then the placement steps.
void PlayerPlaceRelative(s32 player, s32 refHeading, const KZS_VECTOR& refPos, s32 heading, f32 side,
                         f32 forward, f32 drop);
void Player1CharSet(s32 character);
s32 PlayerCharOf(s32 player);
void StageNumberSet(s16 stage);
// Clears the player's check-point record (checkpoint -1; the clock kept with RestartKeep).
void CheckpointClear(s32 player);
void CheckpointRestore(s32 ang[3], s32 player, f32 pos[3]);
// Saves a check point; returns the stored number (a higher one already saved stays).
s32 CheckpointSave(const f32 pos[3], const s32 ang[3], s32 player, s32 checkpoint);
