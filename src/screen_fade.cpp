// Screen fade.
// Minimal stand-in: the alpha steps and the full-screen quad.
#include "src/screen_fade.h"

#include "src/Kzutil/kzprim.h"

u32 ScreenFadeColor = 0xFF000000u;
s32 ScreenFadeAlpha = 0;

namespace {
constexpr s32 kFadeStep = 5;
} // namespace

s32 ScreenFadeToAlpha(s32 target) {
    target = target < 0 ? 0 : target > 255 ? 255 : target;
    if (ScreenFadeAlpha == target) return 1;
    if (ScreenFadeAlpha < target)
        ScreenFadeAlpha = ScreenFadeAlpha + kFadeStep > target ? target : ScreenFadeAlpha + kFadeStep;
    else
        ScreenFadeAlpha = ScreenFadeAlpha - kFadeStep < target ? target : ScreenFadeAlpha - kFadeStep;
    ScreenFadeColor = (ScreenFadeColor & 0x00FFFFFFu) | ((u32)ScreenFadeAlpha << 24);
    return 0;
}

s32 ScreenFadeIn() {
    return ScreenFadeToAlpha(0);
}

s32 ScreenFadeOut() {
    return ScreenFadeToAlpha(255);
}

void ScreenFadeClear() {
    ScreenFadeColor = 0;
    ScreenFadeAlpha = 0;
}

void ScreenFadeDraw() {
    if (ScreenFadeAlpha == 0) return;
    const u32 c = ScreenFadeColor;
    const KzScreenColVertex v[4] = {{0.0f, 0.0f, 0.99f, c},
                                    {640.0f, 0.0f, 0.99f, c},
                                    {0.0f, 480.0f, 0.99f, c},
                                    {640.0f, 480.0f, 0.99f, c}};
    kzDrawPolygon2D(1, 4, v);
}
