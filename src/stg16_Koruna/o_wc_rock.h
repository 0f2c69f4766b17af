// "ROCK": a boulder hanging in the canyon's air, bobbing and turning. A treasure hunter's attack
// bursts it into eight pieces that tumble upward and fade; at frame 91 the task ends and its SET
// entry is spent, so it never comes back. With an enemy kind (the low byte of rotation y, 255 =
// none) it counts as an enemy for the hunt radar, and breaking it defeats that enemy once.
// Scale: x size (S = x / 10 + 1), y bob height, z bob period (T = z + 1, 1 to ROCK_PERIOD_MAX).
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_MATRIX;

struct RockPiece {
    KZS_VECTOR pos, vel, acc;
    KZS_ANGLE ang[3];
    s32 spin[3];
};

struct RockWork {
    KZS_MATRIX* matrix;
    KZS_MATRIX* prevMatrix;
    s32 matrixValid;
    KZS_VECTOR base;
    s32 spin[3];
    f32 bob; // A = (0.9 + 0.2 r) (p + 1)
    s32 phase;
    RockPiece piece[8];
};

enum : u8 { ROCK_WHOLE = 0, ROCK_BROKEN = 1 };
enum : s32 { ROCK_FADE_START = 45, ROCK_GONE = 90, ROCK_PERIOD_MAX = 0x1FFFFFFF };

void RockCreate(Task* task);
void RockExec(Task* task);
void RockDraw(Task* task);
void RockFadeDraw(Task* task);
void RockFree(Task* task);
RockWork* RockWorkOf(const Task* task);
// The bob's height offset at frame h of a period T (a whole number of frames, at least 1): 0 at
// h = 0, 2L at h = 2T, back toward 0 at 4T.
f32 RockBobOffset(s32 h, s32 period, f32 amplitude);
