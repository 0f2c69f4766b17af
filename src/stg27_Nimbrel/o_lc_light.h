// The light effects of the dark base: FOGCOL, an invisible box that brightens the stage while the
// camera is inside it (through the stage's flash light), SPARK, a looping spark sprite, and REDLA
// and REDLB, red laser beams with a blinking glow.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { SPARK_FRAMES = 12 };

// FOGCOL: rotation y the heading, rotation x bits 0-11 the ramp length L (0 counts as 1), scale
// x, y, z the half sizes of the box. The timer counts the frames the camera of screen 0 has been
// inside (up to L); every frame the stage's flash light gains frames / L.
void FogColCreate(Task* task);
void FogColExec(Task* task);
// The ramp length of a FOGCOL (its last task word).
s32 FogColRamp(const Task* task);

// SPARK: scale x the frame step, scale y the sprite size less 1, rotation z the turn.
void SparkObjCreate(Task* task);
void SparkObjExec(Task* task);
void SparkObjDisp(Task* task);
// The animation frame (its last task word).
f32 SparkObjFrame(const Task* task);

// REDLA (turned by the heading), REDLB (by rotations z, y, x): the exec only clips; the displays
// queue the beam and its blinking glow on the late draw list.
void RedLaserACreate(Task* task);
void RedLaserBCreate(Task* task);
void RedLaserExec(Task* task);
void RedLaserADisp(Task* task);
void RedLaserBDisp(Task* task);
