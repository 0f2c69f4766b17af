// The check point ("SAVEPOINT"): a gate that saves where a player runs through it, gives a ring
// bonus by the rings carried, spins its bar with the player's speed and lights its lamps.
#pragma once
#include <cstddef>

#include "src/Kzutil/kztypes.h"

struct Task;

enum : s32 {
    SE_CHECKPOINT = 0x1001,
    CHECKPOINT_TIME_FRAMES = 300, // frames the passing time is shown
    SET_STATUS_PASSED = 0x40,     // a gate already passed starts lit and still
};

// The gate's record (kept through its 16-byte record slot).
struct SavePointWork {
    u32 word0;
    s32 barAngX, barAngY; // the bar's turn
    s32 angZOffset;
    s32 tiltSpeed, spinSpeed; // only the low 16 bits are used
    u32 word24;
    Task* post[2]; // left and right post
    f32 lamp;      // 0 until passed, then 1
    s32 timeShown[2];
    u32 words[2];
    s16 passTime[2][2]; // per player: minutes, seconds
    s32 counters[2];
};
static_assert(offsetof(SavePointWork, post) == 28 && offsetof(SavePointWork, lamp) == 36);
static_assert(offsetof(SavePointWork, passTime) == 56);

void SavePointExec(Task* task);
SavePointWork* SavePointWorkOf(const Task* task);
// The ring bonus of a gate for player p by the rings it carries.
void SavePointRingBonus(s32 p);
