// The pulsing lamps ("LIGHT", "LIGHTW") and the turning radar dish ("RADER") of the weapons base.
// The lamps run stage 8's lamp exec (a spin of 512 a frame) and pulse between grey and white twice
// in 128 frames; the dish turns 144 a frame with its hum.
#pragma once
#include "src/gametypes.h"

struct Task;

void BaseLampCreate(Task* task);
void BaseLampDisplay(Task* task);
void RadarDishCreate(Task* task);
void RadarDishExec(Task* task);
void RadarDishDisplay(Task* task);

// The small radar ("RADERS"): a dish turning 256 a frame on a base, with a hittable part 30 above
// its place; shot, it bursts into three pieces (20 points) and stays a broken base, also when it
// comes back. Rotation x bit 0 set: its pieces fall without a floor.
enum : s32 {
    RADERS_POINTS = 20,
    RADERS_SPIN = 256,
    RADERS_BROKEN_DONE = 100,
};
void Stg12RadarSmallCreate(Task* task);
void Stg12RadarSmallExec(Task* task);
void Stg12RadarSmallDisplay(Task* task);
void Stg12RadarSmallDestruct(Task* task);

// The sign with a blinking lamp ("DUMMY", "SIGN"): culled and enlisted, drawn unless it lies
// behind the camera by more than its radius + 10.
void Stg12SignCreate(Task* task);
void Stg12SignDisplay(Task* task);

struct KZS_TEXTURE_LIST;
// The named texture lists its models draw with (null-terminated), bound by the stage.
extern KZS_TEXTURE_LIST* WbLampTextureLists[];
