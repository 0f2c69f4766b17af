// Stage light selection state: the stage's twelve light records and table entries, which of
// them lights the players and which the objects, and the reset the stage set-up runs.
#pragma once
#include "src/gametypes.h"

// A record of a stage light file (host order after loading).
struct StageLightRecord {
    f32 direction[3];
    f32 intensity;
    f32 ambient;   // ambient factor
    f32 colour[3]; // red, green, blue 0..1
};
static_assert(sizeof(StageLightRecord) == 32);
static_assert(__builtin_offsetof(StageLightRecord, ambient) == 16);

// An entry of the stage light table (the second light file).
struct StageLightEntry {
    f32 direction[3];
    f32 diffuse[3]; // colour times intensity
    f32 ambient[3];
    u32 flags; // bit 0: use this entry instead of the record
    u32 word40;
    u32 word44;
};
static_assert(sizeof(StageLightEntry) == 48);
static_assert(__builtin_offsetof(StageLightEntry, flags) == 36);

enum { STAGE_LIGHT_COUNT = 12 };
extern StageLightRecord StageLightRecords[STAGE_LIGHT_COUNT];
extern StageLightEntry StageLightEntries[STAGE_LIGHT_COUNT];
// Every light-file entry out of use: a mode that lights from records of its own (the menus, the
// emblem screen, a cut-scene) starts without the lights the last stage's file left in the table,
// which StageLightSet would take in place of its records.
void StageLightEntriesClear();

// Stage light that object display routines pass to StageLightSet (2 after the reset).
extern u8 StageLightObjIndex;
// Light players take at their start and restart and that light switches hand back.
extern u8 StageLightPlayerDefault;
// Light of player 0 and player 1 (also called PlayerLightIndex).
extern u8 StageLightPlayer[2];
// Two further bytes read by menus, the file-select screen and iron-bar objects.
extern u8 StageLightExtra[2];

void StageLightStateReset();
void StageLightRecordSet(s32 index, const StageLightRecord* record);
void LightSetAmbient(s32 index, f32 value);
void StageLightPlayerDefaultSet(u8 value);
void StageLightObjIndexSet(u8 value);
void StageLightPlayerSet(s32 player, u8 index);
