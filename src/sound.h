// Sound-effect table and requests. A request names a sound-effect id (SeId), usually an owner and
// for positional sounds a position; the id is translated through one of eight parameter tables
// into a bank (cue sheet) and a cue and placed in one of 43 slots. SeUpdate advances every slot
// once per frame (start, distance volume, automatic pan and Doppler pitch, timers, repeats and
// stops) and hands the changes to the sound manager; slot n drives kit player n. Also pause,
// resume and focus handling of all sound, mono output, start-up and shutdown.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;

// Bits 12-15 choose the table (0x8nnn 0, 0x1nnn-0x4nnn 1-4, 0x0nnn 5, 0x6nnn 6, 0x7nnn 7),
// bits 0-7 the entry; negative ids never play.
typedef s32 SeId;

enum : u8 {
    SE_PARAM_LONG = 0x01,
    SE_PARAM_SHORT = 0x02,
    SE_PARAM_AFTER_CLEAR = 0x04,  // may start and keeps playing after the stage is cleared
    SE_PARAM_AUDIBLE_ONLY = 0x08, // not started beyond the audible distance
};

struct SeParam {
    u8 bank;  // cue-sheet slot 0-15
    s8 cue;   // negative: the id plays nothing
    s8 cls;   // priority class; above 0 it replaces the caller's
    u8 flags; // SE_PARAM_*
    u16 reserved;
    u16 audibleDistance; // 0 means 600
};
static_assert(sizeof(SeParam) == 8);

struct SeParamTable {
    u8 count;
    const SeParam* entries;
};
static_assert(sizeof(SeParamTable) == 8);

// Slot flags.
enum : u16 {
    SE_START = 0x0001,
    SE_POS_CHANGED = 0x0002,
    SE_STOP_AT_ZERO = 0x0004,
    SE_POSITIONAL = 0x0008,
    SE_DIST_VOLUME = 0x0010,
    SE_VOLUME_SET = 0x0020,
    SE_AUTO_PAN = 0x0040,
    SE_PAN_SET = 0x0080,
    SE_AUTO_PITCH = 0x0100,
    SE_PITCH_SET = 0x0200,
    SE_STOP_WHEN_DONE = 0x0400,
    SE_TASK_TIED = 0x1000,
    SE_REPEAT = 0x4000,
};

struct SeSlot {
    s8 bank;          // -1 when free
    s8 cue;           // -1 when free
    s8 cls;           // -1 when free
    s8 pan;           // -128 left .. 127 right
    s8 sentVolume;    // last volume sent to the kit player
    s8 volume;        // requested volume, 0 the normal level
    s8 volumeCeiling; // upper bound of the distance volume
    u8 state;         // bookkeeping, not read
    u16 flags;        // SE_* bits
    s16 pitch;        // 16384 = 200 cents
    s16 timer;        // frames left; -1 endless
    s16 period;       // restart period of repeating sounds
    void* owner;
    SeId id;                          // -1 when free
    const KZS_VECTOR* positionSource; // task-tied sounds read their position here
    KZS_VECTOR position;
    f32 audibleDistance;
    f32 previousDistance; // listener distance at the previous update
};
static_assert(sizeof(SeSlot) == 48);
static_assert(offsetof(SeSlot, flags) == 8);
static_assert(offsetof(SeSlot, owner) == 16);
static_assert(offsetof(SeSlot, id) == 20);
static_assert(offsetof(SeSlot, position) == 28);
static_assert(offsetof(SeSlot, previousDistance) == 44);

enum {
    SE_SLOT_COUNT = 43,
    SE_SHORT_SLOTS = 32,  // 0-31
    SE_PAUSED_FIRST = 32, // 32-36 while all sound is paused
    SE_PAUSED_LAST = 36,
    SE_LONG_FIRST = 38, // 38-42
    SE_LONG_LAST = 42,
    SE_TABLE_COUNT = 8,
};

// The sound-effect table (one record from start-up to shutdown).
struct SeTableRecord {
    u8 sendFlags;       // bit 0 a send level is configured; bit 1 pause and resume switch it
    s8 runningSendByte; // send level (value + 128) / 256 while running
    s8 pausedSendByte;  // the same while paused
    u8 shortCursor;     // 0-31
    u8 longCursor;      // 38-42
    SeSlot slots[SE_SLOT_COUNT];
    const SeParamTable* tables[SE_TABLE_COUNT];
};
static_assert(offsetof(SeTableRecord, slots) == 8);
static_assert(offsetof(SeTableRecord, tables) == 2072);
static_assert(sizeof(SeTableRecord) == 2104);

extern SeTableRecord* SeTable;
extern u8 SoundPaused; // 1 while all sound is paused
extern u8 SoundMono;   // 1 when the sound output is mono
// Ring pick-up pans: one player odd, even; player 1 odd, even; player 2 odd, even.
extern s8 SeRingPanTable[6];

// Fixed parameter tables installed by the bank switches.
extern const SeParamTable SeCommonPlayerTable; // table 0, 34 entries
extern const SeParamTable SeCommonTable;       // table 1, 37 entries
extern const SeParamTable SeCommonActionTable; // table 4, 38 entries
extern const SeParamTable SeTable7;            // table 7, 9 entries

// ---- Lookups ----
const SeParam* SeParamLookup(SeId id);
bool SeIdPlayable(SeId id);
// Nearest listener of a position: its distance (-1 without any) and screen (-1 without any).
f32 SeNearestListener(const KZS_VECTOR* position, s32* screenOut);
// A slot for id with the given class, its bank, cue and class written; -1 when none.
s32 SeSlotClaim(const KZS_VECTOR* position, SeId id, s8 cls);
s32 SeSlotPick(s8 cls, SeId id);
// The slot holding this owner and id, -1 when none.
s32 SeFind(const void* owner, SeId id);

// ---- Requests: slot index 0-42 or -1 ----
s32 SeStart(SeId id, void* owner, s8 cls, s8 volume);
s32 SeStartAt(SeId id, const KZS_VECTOR* position, void* owner, s8 cls, s8 volume);
s32 SeLoop(SeId id, void* owner, s8 volume);
s32 SeLoopAt(SeId id, void* owner, const KZS_VECTOR* position, s8 volume);
s32 SeKeep(SeId id, void* owner, s8 cls, s8 volume, s16 frames);
s32 SeKeepOwned(SeId id, void* owner, const KZS_VECTOR* position, s8 cls, s8 volume, s16 frames);
s32 SeRepeat19(void* owner, s16 frames);
s32 SeRepeatAt(SeId id, void* owner, const KZS_VECTOR* position, s8 cls, s8 volume, s16 period);
s32 SeOnTaskLoop(Task* task, SeId id, s8 volume);
s32 SeOnTaskKeep(Task* task, SeId id, s8 volume);
s32 SeOnTaskKeepAt(Task* task, SeId id, s8 volume, s16 frames);
s32 SeStartOnce(SeId id, void* owner, s16 frames);
s32 SeStartOnceAt(SeId id, void* owner, const KZS_VECTOR* position, s8 volume, s16 frames);
// The ring pick-up sound of player 0 or 1.
s32 SePlayerCue(s32 player);
// A long sound for cut-scenes (no playable check).
s32 SeStartLong(SeId id);

// ---- Stops and changes ----
void SeStopId(SeId id);
void SeStopOwner(const void* owner);
// A task being freed: its tied sounds stop as for a retiring task and no longer read it.
void SeForgetTask(const Task* task);
void SeStop(const void* owner, SeId id);
void SeStopAll();
// id -1 matches any id of the owner.
void SeSetVolume(const void* owner, SeId id, s8 volume);
// A volume computed from distances as a slot keeps it: held at -128 .. 127, never wrapped.
s8 SeVolumeLevel(f32 level);
void SeSetPan(const void* owner, SeId id, s8 pan);
void SeSetPitch(const void* owner, SeId id, s16 pitch);
void SeAutoPan(const void* owner, SeId id);
void SeSetPosition(const void* owner, SeId id, const KZS_VECTOR* position);

// ---- Per frame ----
void SeUpdate();
// Also called SeTableUpdate: the frame step and the port's inactive loop call it by this name.
void SeTableUpdate();

// ---- Pause, focus, mono ----
void SeEffectsPause();
void SeEffectsResume();
void SoundPauseAll();
void SoundResumeAll();
// The game got the focus back (window procedure, store overlay).
void SoundFocusResume();
// Same as SoundFocusResume (the port's name).
void SoundFocusRegained();
void SoundMonoToggle();
void SoundMonoApply();

// ---- Start-up and shutdown ----
void SoundStartup();
void SoundShutdown();
void SeSlotsReset();
void SeTableReset();
