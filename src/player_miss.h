// Death, miss and fall-out: the fall-out watcher every stage creates with its zone table, the
// miss task that counts a miss out for 122 frames and tells the stage loop (StageEndCode 2 in
// one-player play, a respawn at the start in two-player play), the pit and water variants, the
// miss entry points of damage code, the respawn reset and the two-player catch-up award.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;
struct KZS_OBJECT;

// Zone flags (bits 0-23: character mask by character id).
enum : u32 {
    FALLZONE_CHAR_MASK = 0x00FFFFFF,
    FALLZONE_PIT = 1u << 24,        // falls into a pit (delayed miss)
    FALLZONE_WATER = 1u << 25,      // splashes and sinks
    FALLZONE_KILL_ANY = 1u << 26,   // any hit below or above kills
    FALLZONE_KILL_ABOVE = 1u << 27, // a hit above at any distance kills
    FALLZONE_DRAW = 1u << 31,       // not a zone: the model is drawn
};

// One fall-out zone; a null model ends the table.
struct FallZone {
    u32 flags;
    KZS_OBJECT* model;
};
static_assert(sizeof(FallZone) == 8);

// The watcher's record in its 16-byte slot.
struct FallWatchWork {
    u8 spare;
    u8 skip; // bit i: skip player i in the next pass
    u8 pad[2];
    const FallZone* zones;
};
static_assert(sizeof(FallWatchWork) == 8);

// The miss task's record (also pit timer, sink and drift tasks: the index first).
struct MissWork {
    u8 player;
    u8 pad;
    u16 count;
    f32 height; // the pit's zone height (pit drift and pit hold)
};
static_assert(sizeof(MissWork) == 8);

enum : s32 {
    MISS_FRAMES = 121,       // the miss is declared on the exec that reads this count (the 122nd)
    MISS_HIT_ABOVE_MAX = 30, // a zone hit this close above the player kills it
};

extern Task* FallKillTask;            // the watcher, null without one
extern const FallZone* FallZoneTable; // its zone table

s32 KillPlayerFallingCreate(const FallZone* zones);
void KillPlayerFallingDownStageP(Task* task);
// The watcher's display: the entries marked FALLZONE_DRAW are models of the stage, drawn in table
// order where they stand (nothing once the stage is cleared, as the watcher stops testing).
void KillPlayerFallingDraw(Task* task);
void GamePlayerMissed(Task* task);
void PlayerMiss(s32 player);
void PlayerMissStart(s32 player);
void PlayerMissVoice(s32 player);
void PlayerMissVoiceB(s32 player);
void PlayerFallIntoPit(s32 player, f32 height);
void PlayerMissSink(s32 player);
void PlayerRespawnReset(s32 player);
// A stage restart's reset of a player with a task: the respawn reset (the stop request 36, which
// the player's next exec takes up, standing it out of any miss or pose action; barriers, the
// missed mark and, in one-player play for a player who had missed, one life gone), and what it
// held and the path it rode let go.
void PlayerRestartReset(s32 player);
void PlayerCatchUpAttack(s32 player);
// The two-player respawn after a miss: reset, start position, rings taken, camera reset and the
// catch-up award.
void PlayerRespawnAfterMiss(s32 player);
