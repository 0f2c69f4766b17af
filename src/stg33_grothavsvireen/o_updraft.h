// The pit's updraft (stage 33): for 3000 of every 5400 frames of the controller's cycle the
// vents at the pit floor open, both players are pushed upward the lower they stand, a sprite
// rises from the floor every frame and player 1's pad pulses now and then. The controller
// (control_vireen.h) counts the cycle and draws the vents as its display.
#pragma once
#include "src/gametypes.h"

struct Task;
struct TaskData1;
struct VireenWork;

enum : s32 {
    UPDRAFT_START = 1200,  // the vents open at this count of the cycle
    UPDRAFT_END = 4200,    // and close after it
    UPDRAFT_CYCLE = 5400,  // the count starts again above this
    RISING_SPRITE_LIFE = 60,
};

// The manager of the rising sprites ("EffectSpriteKvsRMan"), or null.
extern Task* RisingSpriteMan;

// The upward push of the updraft for a player at height y: 0 from -170 up, 0.03 per unit below
// it, at most 0.8.
f32 UpdraftPush(f32 y);
void UpdraftPhaseStep(VireenWork* w, const TaskData1* p1, const TaskData1* p2);
void RisingSpriteSpawn();
void RisingSpriteExec(Task* task);
void RisingSpriteDraw(Task* task);
void RisingSpriteManDestroy(Task* task);
// The vents' frame: closed after a lost battle, else the controller's.
f32 VentFrame33(const VireenWork* w);
void VentDraw33(Task* task);
