// Effect buffer: one block allocated at start-up and kept for the program's life. No routine of
// this game reads or writes its contents; it is kept for the memory budget it stands for.
#pragma once
#include "src/gametypes.h"

enum : u32 { EFFECT_BUFFER_SIZE = 49248 };
extern void* EffectBuffer;

void EffectBufferAlloc(); // when not yet allocated
void EffectBufferFree();
