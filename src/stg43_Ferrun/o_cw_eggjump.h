// The long jump of stage 43's second cart (source o_cw_eggjump): "ObjectZivJump" holds the
// player (request 9) and carries it along one parabola, computed once from the player's own
// gravity, to a fixed landing point; at the end the player gets its control back with the
// velocity it has there.
#pragma once
#include "src/Kzutil/kztypes.h"

struct Task;

inline constexpr KZS_VECTOR ZIVJUMP_LANDING = {3550.0f, -1570.0f, 29690.0f};

struct ZivJumpWork {
    s32 heading; // of the whole jump, KZS_ANGLE units
    f32 vx, vy, vz;
    s32 total; // T, frames
    s32 player;
    s32 frame;
    f32 gravity;
    f32 pitch; // kept, not read
    s32 rise;  // kept, not read
    s32 fall;  // kept, not read
};

// Bit value of the task's last word: the jump began during a time stop.
enum : u32 { ZIVJUMP_IN_TIMESTOP = 2 };

Task* ZivJumpCreate(const KZS_VECTOR* start);
void ObjectZivJump(Task* task);
void ZivJumpFlight(Task* task);
void ZivJumpFree(Task* task);
ZivJumpWork* ZivJumpWorkOf(const Task* task);
