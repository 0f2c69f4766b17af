// The pulsing lamps ("LIGHT", "LIGHTW") and the turning radar dish ("RADER") of the weapons base.
// The lamps run stage 8's lamp exec (a spin of 512 a frame) and pulse between grey and white twice
// in 128 frames; the dish turns 144 a frame with its hum.
#pragma once

struct Task;

void BaseLampCreate(Task* task);
void BaseLampDisplay(Task* task);
void RadarDishCreate(Task* task);
void RadarDishExec(Task* task);
void RadarDishDisplay(Task* task);
