// Screen veils of the special moves: a quad over the victim's part of the screen and the seconds
// the move has left.
#include "src/Camera/camera.h"
#include "src/Kzutil/kzprim.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzviewport.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/pad.h"
#include "src/score.h"
#include "src/utility.h"

namespace {
// The window's size and the width-to-height correction of the virtual 640 x 480 screen.
struct ScreenShape {
    f32 w, h, c;
};
ScreenShape Shape() {
    const f32 w = KzWindowWidth > 0.0f ? KzWindowWidth : 640.0f;
    const f32 h = KzWindowHeight > 0.0f ? KzWindowHeight : 480.0f;
    return {w, h, (w / 640.0f) / (h / 480.0f)};
}
} // namespace

void PlayerScreenVeil(s32 player, bool half, const u32 (&colours)[4], u32 blend) {
    const ScreenShape s = Shape();
    f32 x0 = -320.0f * (s.c - 1.0f), x1 = s.w;
    if (half) {
        if (player == 0)
            x1 = 320.0f;
        else
            x0 = 321.0f;
    }
    static KzScreenColVertex quad[4];
    quad[0] = {x0, 0.0f, 0.4999f, colours[0]};
    quad[1] = {x1, 0.0f, 0.4999f, colours[1]};
    quad[2] = {x0, s.h, 0.4999f, colours[2]};
    quad[3] = {x1, s.h, 0.4999f, colours[3]};
    if (kzCurrentTexState)
        kzCurrentTexState->attribute = (kzCurrentTexState->attribute & 0x03FFFFFFu) | blend;
    kzDrawPolygon2D(1, 4, quad);
}

void PlayerVeilWithSeconds(s32 victim, s32 frames, s32 duration, bool half, const u32 (&colours)[4],
                           u32 blend) {
    const bool split = CameraScreenCount > 1;
    // The veil's blend holds for its quad and the seconds; the next screen's pass and the later
    // draws of this one find the blend as it was.
    const u32 attribute = kzCurrentTexState ? kzCurrentTexState->attribute : 0;
    if (split) {
        ViewportSave();
        ViewportSetRect(&ViewportDefaultRect);
        ViewportApply(VIEWPORT_FULL);
    }
    PlayerScreenVeil(victim, half, colours, blend);
    const ScreenShape s = Shape();
    const s32 left = duration > frames ? (duration - frames + 59) / 60 : 0;
    f32 x = victim == 0 ? 128.0f : 448.0f;
    if (left < 10) x -= 32.0f;
    x += (s.c - 1.0f) * (x - 320.0f);
    if (s.w / s.h >= 1.6f) x += 25.0f;
    DigitsRecord r{};
    r.flags = 9;
    r.max = 99;
    r.value = (u32)left;
    r.x = x;
    r.y = 224.0f;
    r.scale = 2.0f;
    r.colour = 0xFF8080FFu;
    // The place above is the screen's own, made for the window's shape: the HUD's origins (the
    // left one follows player 1's counters, the top one is 7) are held at 0 for the number.
    const f32 originX = HudOriginX, originY = HudOriginY;
    HudOriginX = HudOriginY = 0.0f;
    HudDigitsDraw(&r);
    HudOriginX = originX;
    HudOriginY = originY;
    if (kzCurrentTexState) kzCurrentTexState->attribute = attribute;
    if (split) ViewportRestore();
}

bool VictimMashed(s32 victim) {
    return victim >= 0 && victim < 4 && (PadPress[victim] & 0x306FE);
}
