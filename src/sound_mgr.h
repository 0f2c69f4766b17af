// Sound manager: the one place where sound effects meet the cue-sheet kit. It owns the kit's
// heap, renderer, output and sound object, the sixteen cue-sheet slots (banks) with their file
// images, and the 59 kit players. During play nobody calls a player directly: the sound-effect
// slots (players 0-42) and the event sequence (players 43-58) write per-player commands, and
// SoundKitUpdate applies them once per frame.
#pragma once
#include <cstddef>

#include "engine/audio_kits.h"
#include "src/gametypes.h"

enum {
    SOUND_PLAYER_COUNT = 59, // 43 effect slots, then 16 sequence channels
    SOUND_SEQ_PLAYER_FIRST = 43,
    SOUND_BANK_COUNT = 16,
    SOUND_HEAP_SIZE = 0xA00000, // the kit's working heap
};

// Pending command bits of a player.
enum : u8 {
    SOUND_CMD_SHEET = 0x01,
    SOUND_CMD_CUE = 0x02,
    SOUND_CMD_VOLUME = 0x04,
    SOUND_CMD_PAN = 0x08,
    SOUND_CMD_PITCH = 0x10,
    SOUND_CMD_START = 0x20,
    SOUND_CMD_STOP = 0x40,
};

struct SoundPlayerCmd {
    u8 sheet;     // bank slot of the next cue
    u8 cue;       // cue id within that sheet
    f32 panAngle; // degrees, -90..90
    f32 pitch;    // cents
    f32 volume;   // as written by the setters (effects: byte / 256; sequence: value / 128)
    u8 velocity;  // note velocity of sequence notes; 1 for effect starts
    u8 commands;  // SOUND_CMD_* bits, cleared when applied
};
static_assert(sizeof(SoundPlayerCmd) == 20);
static_assert(offsetof(SoundPlayerCmd, panAngle) == 4);
static_assert(offsetof(SoundPlayerCmd, volume) == 12);
static_assert(offsetof(SoundPlayerCmd, velocity) == 16);
static_assert(offsetof(SoundPlayerCmd, commands) == 17);

struct SoundManager {
    u8 heapArea[SOUND_HEAP_SIZE]; // handed to the kit as its working heap
    plat::CueObject heap;
    plat::CueObject renderer;
    plat::SoundOutput* output; // device output, or the timer output when none can be made
    plat::CueObject object;    // the sound object players and sheets attach to
    plat::CueObject cueSheet[SOUND_BANK_COUNT];
    void* bankBuffer[SOUND_BANK_COUNT]; // file image loaded into each sheet (owned), null when none
    plat::CueObject player[SOUND_PLAYER_COUNT];
    SoundPlayerCmd command[SOUND_PLAYER_COUNT];
    u8 enabled;        // 1 while the banks are usable (0 during a bank switch)
    f32 sendLevel;     // bus-0 send level of players on sheets 4, 5 and 6
    u8 sequenceActive; // 1 while an event sequence drives players 43-58
    u8 mono;           // 1 when effects are mixed centred
};
static_assert(offsetof(SoundManager, heap) == SOUND_HEAP_SIZE);
static_assert(offsetof(SoundManager, cueSheet) == SOUND_HEAP_SIZE + 16);
static_assert(offsetof(SoundManager, player) == SOUND_HEAP_SIZE + 144);
static_assert(offsetof(SoundManager, command) == SOUND_HEAP_SIZE + 380);
static_assert(offsetof(SoundManager, enabled) == SOUND_HEAP_SIZE + 1560);
static_assert(offsetof(SoundManager, sendLevel) == SOUND_HEAP_SIZE + 1564);
static_assert(sizeof(SoundManager) == SOUND_HEAP_SIZE + 1572);

extern SoundManager* SoundManagerPtr;

// ---- Commands (each ignores a player index outside 0-58) ----
void SoundPlayerSetCue(s32 bank, s32 player, s32 cue);
// volume / 256.
void SoundPlayerSetVolume(s32 player, s8 volume);
// asin(pan / 128) in degrees.
void SoundPlayerSetPan(s8 pan, s32 player);
// pitch / 16384 x 200 cents.
void SoundPlayerSetPitch(s16 pitch, s32 player);
void SoundPlayerPitchClamped(s32 pitch, s32 player);
// Players 38 and above set their cue here; bank 4 cue 100 on them starts the event sequence.
void SoundPlayerStart(s32 bank, s32 cue, s32 player);
void SoundPlayerStop(s32 player);
// Players 35-42: true unless the kit player is preparing or playing; every other one is done.
bool SoundPlayerDone(s32 player);
// Applied at once: centres (mono) or sets the pan angle and distance, then updates the player.
void SoundPlayerCentre(s32 player, f32 angle);
// The command record of a player (the sequencer writes it), null out of range or without manager.
SoundPlayerCmd* SoundPlayerCommand(s32 player);
// Direct kit pause of a player, followed by a parameter update.
void SoundPlayerPause(s32 player, bool on);
bool SoundPlayerPaused(s32 player);

// ---- Manager ----
// Allocates the manager (zeroed); null when it cannot be allocated.
SoundManager* SoundManagerCreate();
void SoundManagerFree();
// Brings the kit up inside the manager's heap area.
void SoundInit();
// Per-frame pass: kit server, output step, pending commands, send levels, parameter updates.
void SoundKitUpdate();
// Loads a cue-sheet file (a name under the data folder) into bank slot 0-15.
void SoundBankSlotLoad(const char* path, s32 slot);
// Ends the manager's side of an event sequence: commands cleared, every player stopped.
void SoundSequenceEnd();
// Every bank image goes to the deferred free.
void SoundBankBuffersRelease();
// Stops everything and destroys the kit objects.
void SoundKitShutdown();
