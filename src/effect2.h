// Effect buffer shared by the common effects, kept for the program's life.
#pragma once
#include "src/gametypes.h"

enum : u32 { EFFECT_BUFFER_SIZE = 49248 };
extern void* EffectBuffer;

void EffectBufferAlloc(); // when not yet allocated
void EffectBufferFree();
