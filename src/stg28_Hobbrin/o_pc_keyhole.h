// The keyhole of the key puzzle ("KEYHOLE"): a pedestal with a glowing slot that players can
// stand on. When the key of its pair is seated in it, its moving part sinks 7.5 into the floor
// at 0.02 a frame (375 frames), carrying the key and anyone standing on it.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;
struct KZS_OBJECT;

enum : s32 { KEYHOLE_WAITING = 0, KEYHOLE_SINKING = 1, KEYHOLE_SUNK = 2 };

struct KeyholeWork {
    s32 state;
    s32 nextState; // -1 none
    s32 frames;
    f32 offset; // height of the moving part below its rest, 0 down to -7.5
    KZS_OBJECT* landSlot;
};

KeyholeWork* KeyholeWorkOf(const Task* task);
void KeyholeCreate(Task* task);
KeyholeWork* KeyholeWorkNew(Task* task);
void KeyholeExec(Task* task);
void KeyholeStateStep(Task* task);
// The state step with the given three state routines (also stage 34's clear switch): a pending
// state taken (its frame count restarted), the state's routine run, the frame counted.
void KeyholeStatesRun(Task* task, void (*const states[3])(Task*));
void KeyholeWaitExec(Task* task);
void KeyholeSinkExec(Task* task);
void KeyholeSunkExec(Task* task);
void KeyholeDisplay(Task* task);
void KeyholeDestruct(Task* task);
// The glow colours of a waiting keyhole at frame n: light i (0-2) and the base glow.
u32 KeyholeLightColour(u32 n, s32 i);
u32 KeyholeGlowColour(u32 n);
// The land template of the keyhole and the key door (the collision-model nodes of the stage's
// data): a block standing in for each, and the slot taken from one and registered.
KZS_OBJECT* KeyPuzzleLandTake(Task* task, const KZS_OBJECT* tmpl);
void KeyPuzzleLandFree(Task* task, KZS_OBJECT* slot);
