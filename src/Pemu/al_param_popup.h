// The parameter pop-up's work record (one per pop-up task).
#pragma once
#include "src/Pemu/pemu.h"

struct PemuPopupRow {
    u8 level;
    u8 tenths; // 0..10
    u16 points;
    s32 levelUpCount; // 0 idle, 1 at a level-up, then +1 a frame, wrapping from 1023 to 0
    s32 levelUpSide;
    u16 gained;
    u16 pad;
};
static_assert(sizeof(PemuPopupRow) == 16);

struct PemuPopupWork {
    u8 state; // 0 new, 1 growing, 3 fading in, 4 open, 5/6 closing later, 7 fading out, 9 shrinking, 10 freed
    u8 size;  // 0..5
    u8 pad[2];
    s32 counter;
    f32 x, y, targetX, targetY;
    f32 alpha;
    s32 wobble[2];
    s32 side; // 0 left (x 120), 1 right (x 520)
    s32 openCount;
    Task* owner;
    PemuSlot* slot;
    s32 updatePending, updateDelay;
    s32 jingleGuard;
    PemuPopupRow rows[5];
};

// The work record of a pop-up task (null for another task).
PemuPopupWork* PemuParamPopupWorkOf(Task* task);
