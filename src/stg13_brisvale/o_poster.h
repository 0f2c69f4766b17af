// Flat textured panels of the city stage: POSTER and POSTERM (turned by the heading; POSTERM
// tinted grey by the low byte of rotation z) and POSTER3 (turned by all three rotations, its own
// single texture, always blended). Parameters 1 and 2 = half width and half height; parameter 3
// picks the texture (its integer part, non-negative remainder by 10); texture 8 is blended and
// drawn in a later pass.
#pragma once
#include "src/Kzutil/kztypes.h"
#include "src/gametypes.h"

struct Task;

void PosterCreate(Task* task);
void PosterTintCreate(Task* task);
void PosterFreeCreate(Task* task);
void PosterDisplay(Task* task);
void PosterTintDisplay(Task* task);
void PosterFreeDisplay(Task* task);
// The texture number of a parameter 3: trunc(value) mod 10, taken non-negative.
s32 PosterTexture(f32 value);
