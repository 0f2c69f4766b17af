// Shaking by three summed sine waves.
#include "src/shake_wave.h"

#include "src/Kzutil/kzmath.h"

f32 ShakeWave3(s32 counter, const ShakeWavePair* table) {
    f32 sum = 0.0f;
    for (s32 i = 0; i < 3; i++)
        sum += kzSin((KZS_ANGLE)(counter * table[i].frequency)) * table[i].amplitude;
    return sum;
}
