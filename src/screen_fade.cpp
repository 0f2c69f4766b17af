// Screen fade (see screen_fade.h).
#include "src/screen_fade.h"

#include "src/Enemy/enemy.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/stage_play.h"
#include "src/task.h"

// Holds the whole fade in one ARGB word and draws it as a quad over the screen. The step routines
// move bytes of that word toward a target and report arrival, ScreenFadeAlpha is a view onto its
// top byte with no storage of its own, and the draw routines only read the colour they are given.
// Stepping and drawing are separate, so a caller has to keep stepping until it gets 1, and the
// quad appears only where a draw is called.
u32 ScreenFadeColor = 0xFF000000u;
u32 FadeColourAux = 0;
ScreenFadeAlphaByte ScreenFadeAlpha;

namespace {
// The quad's four corners: x, y, depth and colour, filled at each draw.
KzScreenColVertex FadeQuad[4];

constexpr u32 kBlendAttr = 0x94000000u; // top six bits 100101: blended

s32 Byte(u32 colour, s32 shift) {
    return (s32)((colour >> shift) & 0xFF);
}

// One step of a byte toward t: by s while farther than s, else onto t (signed comparison, so a
// target below s works). Sets `took` when the byte was within s and took the target.
s32 StepByte(s32 v, s32 t, s32 s, bool* took) {
    // With a step of 5 and a target of 0, a byte at 8 goes to 3, and the next call takes 0 because
    // 3 is within the step.
    if (v > t + s) return v - s;
    if (v < t - s) return v + s;
    if (took) *took = true;
    return t;
}

void SetAlpha(s32 a) {
    ScreenFadeColor = (ScreenFadeColor & 0x00FFFFFFu) | ((u32)(a & 0xFF) << 24);
}
} // namespace

ScreenFadeAlphaByte::operator s32() const {
    return Byte(ScreenFadeColor, 24);
}

// Limits the value first, since SetAlpha keeps the low eight bits only: 256 would otherwise turn
// into 0.
ScreenFadeAlphaByte& ScreenFadeAlphaByte::operator=(s32 alpha) {
    SetAlpha(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
    return *this;
}

s32 ScreenFadeStep() {
    // 6 steps at 50 calls a second and 5 at 60 both move the alpha by 300 a second, so a fade
    // lasts equally long.
    return VideoMode == 2 && TaskCurrentRoutine == nullptr ? 6 : 5;
}

s32 ScreenFadeToAlpha(s32 target) {
    // A target outside the byte range could never be equalled, and a caller waiting for 1 would
    // wait forever.
    target = target < 0 ? 0 : target > 255 ? 255 : target;
    const s32 a = Byte(ScreenFadeColor, 24);
    // Tested before stepping: from 0 to 255 by 5 takes 51 calls that return 0, and the 52nd
    // returns 1.
    if (a == target) return 1;
    SetAlpha(StepByte(a, target, ScreenFadeStep(), nullptr));
    return 0;
}

s32 ScreenFadeIn() {
    return ScreenFadeToAlpha(0);
}

s32 ScreenFadeOut() {
    return ScreenFadeToAlpha(255);
}

s32 ScreenFadeToColor(s32 alpha, s32 red, s32 green, s32 blue) {
    const s32 s = ScreenFadeStep();
    const s32 targets[4] = {alpha, red, green, blue};
    u32 out = 0;
    s32 arrived = 0;
    for (s32 i = 0; i < 4; i++) {
        const s32 shift = 24 - 8 * i;
        const s32 t = targets[i] < 0 ? 0 : targets[i] > 255 ? 255 : targets[i];
        bool took = false;
        out |= (u32)StepByte(Byte(ScreenFadeColor, shift), t, s, &took) << shift;
        // Bytes already at their target count as well, so the result is 1 on the landing call
        // itself, one call sooner than with ScreenFadeToAlpha.
        if (took) arrived++;
    }
    ScreenFadeColor = out;
    return arrived == 4 ? 1 : 0;
}

void ScreenFadeClear() {
    ScreenFadeColor = 0;
}

void ScreenFadeDraw() {
    ScreenColourQuadDraw(ScreenFadeColor);
}

void ScreenColourQuadDraw(u32 colour) {
    ScreenColourQuadDrawBlend(colour, kBlendAttr);
}

void ScreenColourQuadDrawBlend(u32 colour, u32 blend) {
    const s32 a = Byte(colour, 24);
    if (a == 0) return;
    const f32 w = (KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f) / 640.0f;
    const f32 h = (KzWindowHeight > 0.0f ? KzWindowHeight : 480.0f) / 480.0f;
    // The left edge moves out by half the extra width: a 1280 by 480 window gives w 2 and h 1, so
    // the quad runs from -320 to 1280. At 4:3 it starts at 0.
    const f32 x0 = -320.0f * (w / h - 1.0f), x1 = 640.0f * w;
    const f32 y1 = 480.0f * h;
    FadeQuad[0] = {x0, 0.0f, 0.99f, colour};
    FadeQuad[1] = {x1, 0.0f, 0.99f, colour};
    FadeQuad[2] = {x0, y1, 0.99f, colour};
    FadeQuad[3] = {x1, y1, 0.99f, colour};
    KzFogEnable = 0;
    kzUpdateFog();
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | (blend & 0xFC000000u);
    // The first argument is 0 only for an opaque colour in the usual blend mode; a translucent
    // colour or another blend mode passes 1.
    kzDrawPolygon2D(a < 255 || blend != kBlendAttr ? 1 : 0, 4, FadeQuad);
    if (kzCurrentTexState && blend != kBlendAttr)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | kBlendAttr;
    KzFogEnable = 1;
    kzUpdateFog();
}

void EnemyKindCountsClear() {
    EnemyKindCountClear();
}
