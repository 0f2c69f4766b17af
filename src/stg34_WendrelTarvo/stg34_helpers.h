// Stage 34's shared helpers: the short controller vibration (also started by the wind columns of
// stages 16 and 18) and the player-touch query of its volumes.
// MINIMAL STAND-IN: the drawing helpers (constant-colour and scaled-tinted model draws) are not
// here yet.
#pragma once
#include "src/gametypes.h"

struct Task;

// "VibSlightExec" (level 2) for player 1: strength 2, 20-frame pulses every 30 frames, 3 pulses.
Task* VibSlightCreate();
// The same vibration task under a name, for a player, with its own interval (the stages' twins).
Task* VibSlightStartNamed(const char* name, s32 player, s32 interval);
// The vibration task's exec. TaskData1: byte 3 player, timer strength, ang[0] pulse length,
// ang[1] interval (0 taken as 1), ang[2] pulse count; the task's last word counts frames. A pulse
// starts on every frame whose count is a multiple of the interval; the task ends when count /
// interval reaches the pulse count.
void VibSlightExec(Task* task);

// The Wendrel stages' ambient hum, unless a time stop holds (the caller tests it): in the hall
// areas (hall true) sound 19 held by the stage task at volume -20; elsewhere sound 21 held by the
// task's address + 1 at volume sin(frame x 136.533) x 20 + 10.
void WendrelAmbientSound(Task* task, bool hall);

// 1 when a hit entry of the task's collision record on its shape 0 comes from player `player`
// (a player task or an object the player owns), else 0.
s32 ColliTouchedByPlayer(Task* task, s32 player);
