// Effect buffer (see effect2.h): allocation and release.
#include "src/effect2.h"

#include "src/memmgr.h"

void* EffectBuffer = nullptr;

namespace {
const char* const kEffectFile = "..\\..\\src\\effect2.c";
}

// A repeated call keeps the existing block.
void EffectBufferAlloc() {
    if (!EffectBuffer) EffectBuffer = MemCallocG(1, EFFECT_BUFFER_SIZE, kEffectFile, 283);
}

// The pointer is nulled so that a second free does nothing and a later EffectBufferAlloc allocates
// again.
void EffectBufferFree() {
    if (EffectBuffer) MemFreeG(EffectBuffer, kEffectFile, 288);
    EffectBuffer = nullptr;
}
