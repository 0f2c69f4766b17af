// SET object placement: a stage's objects are placed by SET files (records naming an object
// type, a rotation, a position and three parameters). The "SetObject" manager task keeps one
// status per placed record and creates each object through its object-list entry when a player
// or the camera comes near; objects cull themselves again when everything is far away.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct Task;

// One placement record of a SET file (32 bytes; big-endian on disc, converted once in place).
struct SetFileEntry {
    u16 id;     // bits 0-14 object-list index; bit 15 carried for the object
    s16 rot[3]; // rotation x, y, z (16-bit angles)
    f32 pos[3];
    f32 param[3]; // copied into the object's scale at spawn
};
static_assert(sizeof(SetFileEntry) == 32);
static_assert(offsetof(SetFileEntry, pos) == 8 && offsetof(SetFileEntry, param) == 20);

// Header of a SET file and of a loaded SET block (the entries follow at byte 32).
struct SetFileHeader {
    u32 count;
    u32 unused[7];
};
static_assert(sizeof(SetFileHeader) == 32);

// One object type of a stage's object list.
struct SetObjListEntry {
    u8 subRecords; // TaskSpawnFlags of the object's task
    u8 level;      // task level
    u16 clipFlags; // SET_CLIP_* bits; bits 4-6 ring class
    f32 clip;      // squared spawn distance (with SET_CLIP_DISTANCE)
    TaskRoutine create;
    const char* name; // SET name, e.g. "RING   "
};
static_assert(sizeof(SetObjListEntry) == 16);
static_assert(offsetof(SetObjListEntry, clip) == 4 && offsetof(SetObjListEntry, create) == 8);

// An object list: its entry count and entries.
struct SetObjList {
    u32 count;
    SetObjListEntry* entries;
};
static_assert(sizeof(SetObjList) == 8);

enum : u16 {
    SET_CLIP_DISTANCE = 0x0001, // use SetObjListEntry::clip as the spawn distance
    SET_CLIP_ALWAYS = 0x0002,   // spawn at once wherever it is; never culled by distance
    SET_CLIP_FIRST = 0x0004,    // the first spawn pass creates it wherever it is
    SET_CLIP_RING_SHIFT = 4,
    SET_CLIP_RING_MASK = 0x0070,
};

// Live status of one placed object.
struct SetStatus {
    u8 spawnCount;       // times the object was created
    u8 userByte;         // free for the object; kept across respawns
    u16 flags;           // SET_STATUS_* bits
    Task* task;          // the object while alive
    SetFileEntry* entry; // its placement record
    f32 clip;            // spawn distance + 100, written at each spawn
};
static_assert(sizeof(SetStatus) == 16);
static_assert(offsetof(SetStatus, flags) == 2);

enum : u16 {
    SET_STATUS_ALIVE = 0x0001,  // a task exists
    SET_STATUS_STAGE = 0x0004,  // cleared at stage start
    SET_STATUS_NOCULL = 0x0008, // never culled
    SET_STATUS_KEEP = 0x0010,   // kept through the stage-start reset
    SET_STATUS_CHECK = 0x0020,  // kept by the check-point restart
    SET_STATUS_PARSED = 0x0040, // cleared when the entry is parsed
    SET_STATUS_MAYSPAWN = 0x8000,
};

enum : s32 { SET_STATUS_MAX = 1535 };

extern SetStatus SetStatusTbl[SET_STATUS_MAX];
extern s16 SetStatusCount;          // statuses in use
extern SetObjList* SetObjListHead;  // the stage's object list
extern void* SetBlock;              // the loaded SET block
extern SetFileHeader* SetHeader;    // its header
extern SetFileEntry* SetFirstEntry; // its first entry
extern u8 SetFirstPassDone;         // the first spawn pass has run
extern Task* SetObjectTask;         // the manager task
// The stage's ring total (also mirrored into the HUD counters record); SetRingTotal counts it on
// from the stage loop's base (RingTotalBase, the total carried over a chain of stages).
extern s32 RingTotal;

// Loads the SET files of a layout (null: "set%04d" of StageNumber); null when missing.
void* SetFileLoad(const char* baseName, s32 minCount);
// Loads two SET files into one block with room for at least minCount entries.
void* SetFileLoadPair(s32 minCount, const char* firstName, const char* secondName);
// Creates the manager over the object list and the block (may be null); 1, or 0 on failure.
s32 SetObjectCreate(SetObjList* objList, void* block);
void SetObjectFree();
void SetObjectExec(Task* task);
void SetObjectDestroy(Task* task);
// 1 when the object was deleted (far from the camera and the players), else 0.
s32 SetObjectCullFar(Task* task, f32 squaredDistance);
s32 SetObjectCullFarSet(Task* task);
void SetObjectRetireNoRespawn(Task* task);
u8 SetObjectUserByte(Task* task);
void SetStatusStageReset();
void SetStatusRestartKeep();
void SetStatusRestartAll();
void SetRingTotal();
// Rings that enter play outside the SET layout (a dig, a post's bonus): RingTotal += n, mirrored.
void RingTotalAdd(s32 n);
// Byte-swaps the eight 32-bit words of a 32-byte record in place, each once per pass; 0 for null.
s32 SetRecordWordsSwap(void* record);

// Clears the alive bit of a status whose task is being released.
void SetStatusMarkDead(SetStatus* status);
// The object of status index while it is alive, else null (also outside the counted statuses).
// A culled or retired object's slot keeps its old task pointer and loses only the alive bit, so a
// status's task is read through here, never from the slot (the game itself reads no status's
// task; the tests look placed objects up with it). Objects that spend their entry clear the
// alive bit while they still run; for them this answers null as well.
Task* SetStatusTask(s32 index);
