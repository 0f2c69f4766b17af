// The highway's turning sign with six lamps "PALISK": it turns by rotation x a frame and lights
// its lamps one after another (a new one every 32 frames), goes dark for 32 frames, lights all six
// together for 31 and starts again: a 287-frame cycle. Action = cycle state (0 filling, 1
// flashing), index = lamps lit (0..7), byte3 = frame counter, timer = turn angle.
#pragma once

struct Task;

void PaliskCreate(Task* task);
void PaliskExec(Task* task);
void PaliskDraw(Task* task);
void PaliskFree(Task* task);

// The object's named texture lists (null-ended), for the stage's archive binding.
extern struct KZS_TEXTURE_LIST* Stg14PaliskTextureLists[];
