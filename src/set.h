// SET object placement: the live status of every placed object.
#pragma once
#include <cstddef>

#include "src/gametypes.h"

struct SetFileEntry;

// Live status of one placed object.
struct SetStatus {
    u8 spawnCount;       // times the object was created
    u8 userByte;         // free for the object; kept across respawns
    u16 flags;           // bit 0 alive, bit 15 may spawn, others see the placement code
    Task* task;          // the object while alive
    SetFileEntry* entry; // its placement record
    f32 clip;            // spawn distance + 100, written at each spawn
};
static_assert(sizeof(SetStatus) == 16);
static_assert(offsetof(SetStatus, flags) == 2);

enum : u16 { SET_STATUS_ALIVE = 0x0001 };

// Clears the alive bit of a status whose task is being released.
void SetStatusMarkDead(SetStatus* status);
