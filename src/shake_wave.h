// Shaking by three summed sine waves: the heavy stage doors tremble by it while they open.
#pragma once
#include "src/Kzutil/kztypes.h"

// One wave: frequency in angle units per count, amplitude in units.
struct ShakeWavePair {
    s32 frequency;
    f32 amplitude;
};

// The sum over the three pairs of sin(counter x frequency) x amplitude.
f32 ShakeWave3(s32 counter, const ShakeWavePair* table);
