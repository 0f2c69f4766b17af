// Shared object helpers of the Mission stage's folder (see mission_helpers.h).
#include "src/stg17_mission/mission_helpers.h"

#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"

const WaveTerm WaveShakeX[4] = {{11261, 0.4f}, {2048, 0.19f}, {408, 0.3f}, {105, 0.2f}};
const WaveTerm WaveShakeY[4] = {{11261, 0.3f}, {3728, 0.19f}, {485, 0.3f}, {137, 0.2f}};
const WaveTerm WaveShakeZ[4] = {{4674, 0.31f}, {3728, 0.3f}, {306, 0.3f}, {121, 0.1f}};
const WaveTerm WaveLane[4] = {{11261, 0.2f}, {3712, 0.19f}, {526, 0.3f}, {137, 0.2f}};

f32 WaveSum(s32 angle, const WaveTerm (&table)[4]) {
    const u32 a = (u32)angle & 0xFFFFu;
    f32 sum = 0.0f;
    for (const WaveTerm& t : table)
        sum += t.amplitude * kzSin((KZS_ANGLE)(s32)(u16)(a * (u32)t.multiplier));
    return sum;
}

namespace {
u32 FacingAlpha(const KZS_VECTOR* direction, f32* factor, u32* colour, bool both) {
    KZS_VECTOR v = {0.0f, 0.0f, 0.0f};
    if (direction) kzCalcVector(direction, &v, kzMatrixStack.current);
    f32 f = both ? std::fabs(v.z) : (v.z < 0.0f ? 0.0f : v.z);
    f32 a = f * 255.0f;
    const s32 alpha = a <= 0.0f ? 0 : (a >= 255.0f ? 255 : (s32)a);
    const u32 c = ((u32)alpha << 24) | 0x00FFFFFFu;
    if (factor) *factor = f;
    if (colour) *colour = c;
    return c;
}
} // namespace

u32 ViewFacingAlpha(const KZS_VECTOR* direction, f32* factor, u32* colour) {
    return FacingAlpha(direction, factor, colour, false);
}

u32 ViewFacingAlphaAbs(const KZS_VECTOR* direction, f32* factor, u32* colour) {
    return FacingAlpha(direction, factor, colour, true);
}
