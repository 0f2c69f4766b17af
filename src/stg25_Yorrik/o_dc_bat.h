// BAT: a colony of bats. They hang along a roost line, take off when a player comes close, circle
// over a flight centre on their own wandering paths, squeak now and then and go back to the roost
// after a while once the players are away. SET: position = flight centre; parameters 1-3 = roost
// centre; angle x = roost half-length (low byte) and direction (bits 8-15); angle y = number of
// bats (low byte) and flight spread (bits 8-15); angle z mod 1000 = flight radius.
#pragma once
#include "src/Kzutil/kzmath.h"
#include "src/gametypes.h"

struct Task;

enum : s32 { BAT_ROOSTING = 0, BAT_TAKING_OFF = 1, BAT_CIRCLING = 2, BAT_RETURNING = 3 };

// One bat, linked into its colony's list (the head sits in the BAT task's work slot).
struct BatNode {
    s32 state;
    s32 request; // state for the next frame, -1 none
    s32 wingPhase;
    KZS_VECTOR pos;
    s32 pitch, heading, roll;
    f32 scale;
    s32 rollSpeed;
    f32 speedA, speedB, speedC;
    f32 phaseA, phaseB, phaseC;
    s32 phaseD;
    s32 count; // frames of circling
    KZS_VECTOR roost;
    KZS_VECTOR target;
    BatNode* prev;
    BatNode* next;
    Task* owner;
};

BatNode* BatListOf(const Task* task);
void BatCreate(Task* task);
void BatExec(Task* task);
void BatDisplay(Task* task);
void BatDestruct(Task* task);
