// GOALDOOR, the heavy door that ends the walker stages 35 and 36: three damage steps of four hits
// by attack objects (common kind 6; hits within 15 frames count once), debris after every step,
// and 120 frames after the last step the stage is cleared for player 1. The state (0 intact,
// 1 damaged, 2 badly damaged, 3 broken) is kept in the SET status's user byte across a restart.
#pragma once
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

enum : s32 {
    BREAKDOOR_HITS = 4,
    BREAKDOOR_COOLDOWN = 15,
    BREAKDOOR_CLEAR_FRAMES = 120,
    BREAKDOOR_BROKEN = 3,
    BREAKDOOR_ATTACK_KIND = 6,
};

void BreakDoorCreate(Task* task);
void BreakDoorExec(Task* task);
void BreakDoorDisplay(Task* task);
void BreakDoorIntact(Task* task);
void BreakDoorDamaged(Task* task);
void BreakDoorBadlyDamaged(Task* task);
void BreakDoorBroken(Task* task);
void BreakDoorFall(Task* task);
// The hit cool-down (states 0-2) or frame counter (state 3): the task's user word.
s32 BreakDoorCounter(const Task* task);
// The grey level (0-255) of the intact door's glow panel at a frame: up over 15 frames, down over
// 45.
u32 BreakDoorGlowLevel(u32 frame);
// Every child model of the tree at the current matrix (the children's own places not applied),
// tinted by colour (models without a material list plainly).
void BreakDoorPartsDraw(const KZS_OBJECT* tree, u32 colour);
