// Crate stacks ("DAI") of stages 21 and 23 (and the two-player stages that place stage 23's):
// one to eight crates, each with two small targets that can be shot. One target gone: the crate
// jolts, pulses and smokes; both: it bursts into pieces, leaves a low remnant, and the crates
// above drop onto it, bouncing once and shaking the camera. Broken crates are kept in the SET
// entry's user byte (two bits per crate; only crates 0-3 fit in its eight bits), so a respawned
// stack is rebuilt with them broken.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

// What differs between the stages' stacks.
struct DaiStyle {
    f32 crateHeight;   // 70 (stage 21), 45 (stage 23)
    f32 remnantHeight; // 15
    f32 targetY[2];    // the two targets' heights above the crate
    u32 pulseA, pulseB; // the pulse's two colours
    f32 smokeY;        // height of the smoke puffs of a crate with one target gone
    f32 crashY, sparkY; // heights of the burst pieces and the spark
    s32 landSound;     // kept at a landing crate
    s8 landVolume;
    s32 smokeTurn;     // the puffs' direction: the heading plus this
    f32 smokeRise;     // upward speed of the puff on the turned side (the other side's is its negative)
};
extern const DaiStyle Stg21DaiStyle;
extern const DaiStyle Stg23DaiStyle;

enum : s32 {
    DAI_REST = 0,
    DAI_FALL = 1,
    DAI_SETTLE = 2,
    DAI_MAX_CRATES = 8,
    DAI_KEPT_CRATES = 4, // crates whose state the SET user byte keeps
};

// Creation of stage 21's and stage 23's "DAI".
void Stg21DaiCreate(Task* task);
void DaiCreate(Task* task);
// The stack's exec (both stages): cull, then every broken crate of 0-3 marked in the user byte.
void Stg21DaiExec(Task* task);
// Stage 21's stack: its base model; stage 23's stack (DaiDraw) draws nothing itself.
void Stg21DaiDraw(Task* task);
void DaiDraw(Task* task);
void Stg21DaiFree(Task* task);
void Stg21DaiCrateInit(Task* task);
void Stg21DaiCrateExec(Task* task);
// Stage 21's crate: raised by its spring's vertical speed; the body, then the straps tinted with
// the crate's colour, or the remnant tinted grey. Stage 23's (DaiCrateDraw): raised by the
// spring's vertical offset; the crate, then its overlay in the crate's colour, or the remnant in
// grey.
void Stg21DaiCrateDraw(Task* task);
void DaiCrateDraw(Task* task);
void Stg21DaiCrateBreak(Task* task);
void Stg21DaiTargetExec(Task* task);

// The stack's crate count and crate i (null when out of range).
s32 DaiCrateCount(const Task* stack);
// Multiplies the material colours of the stage's crate pieces (0 stage 21, 1 stage 23; the first
// seven models of its piece tree in the data module) by 0xFF802838, in place; the number tinted.
s32 DaiPiecesTint(s32 stage);
Task* DaiCrate(const Task* stack, s32 i);
// A crate's state: broken, destroyed-target mask, height, colour.
bool DaiCrateBroken(const Task* crate);
f32 DaiCrateHeight(const Task* crate);
u32 DaiCrateColour(const Task* crate);
// Crate count of a stack from its SET value (|v| as an integer, & 7, + 1).
s32 DaiCountOf(f32 value);
// One of the two smoke puffs of a crate at position pos with heading facing (side +1 or -1): its
// place and its speed.
void DaiSmokePuff(const DaiStyle& style, const KZS_VECTOR& pos, s32 facing, s32 side, KZS_VECTOR* at,
                  KZS_VECTOR* velocity);
