// Stage 31's crumbling platform FALLASHIBA: once player 1 has stood on it for 11 frames in a row
// it crumbles in a wave from its centre outward (the floor under a spot goes when the wave
// reaches it: t = timer - (100 - D) x 1.5 with D the stretched distance |(x, 0, 2z)| from the
// centre), and 1200 frames later it is gone for the rest of the stage.
#pragma once
#include "src/gametypes.h"

struct Task;

enum : u8 { FALLASHIBA_INTACT = 0, FALLASHIBA_CRUMBLING = 1 };
enum : s32 { FALLASHIBA_STAND = 10, FALLASHIBA_GONE = 1200 };

// The crumbling wave's time at a spot D from the centre (the spot's floor holds while it is 0 or
// less) and a piece's height offset at that time.
f32 FallAshibaWave(s32 timer, f32 distance);
f32 FallAshibaPieceRise(f32 t);

void FallAshibaCreate(Task* task);
void FallAshibaExec(Task* task);
void FallAshibaDraw(Task* task);
void FallAshibaFree(Task* task);

// The object's named texture lists (null-ended), for the stage's object-archive binding.
extern struct KZS_TEXTURE_LIST* Stg31FallAshibaTextureLists[];
