// Stage 4's rain ("AmeExec"): per player a cloud of drops in five layers, kept in a ball of 200
// about the midpoint of the player and its camera. Each frame the drops keep their world places
// as the centre moves and fall 3 (plus 0.5 per layer) a frame; a drop leaving the ball comes back
// on its far side. A jump of the centre by more than 100 (a camera cut) moves the centre without
// moving the drops. During a time stop the drops hold still in the world. Drawn as streaks, on
// that player's screen only, longer the more level the camera looks.
// TaskData1: byte 3 = player, position = the centre of the last frame, action non-zero: paused.
// TaskWork64 slot: the cloud's record (HosiWork: drops, drops per layer, the slot holding the task).
#pragma once
#include "src/gametypes.h"

struct Task;

enum : s32 { RAIN_LAYERS = 5 };
constexpr f32 RAIN_RADIUS = 200.0f;

// The rain tasks of players 1 and 2 (null when none); cleared by the rain's destructor.
extern Task* Stage4RainTask[2];

// The rain of a player (n drops, five layers of n / 5), stored into *slot; null when the player
// is absent or a block cannot be had (the task is then released and the slot stays empty).
Task* RainTaskCreate(s32 player, s32 n, Task** slot);
void RainExec(Task* task);
void RainDisplay(Task* task);
// The drops' named texture list (null-terminated), bound by the stage to its archives.
struct KZS_TEXTURE_LIST;
extern KZS_TEXTURE_LIST* FgRainTextureLists[];
