// Villain on foot: the handlers the action machine calls (requests, the action window, the jump,
// the punch and kick with the attack shapes, lifting, the seated wait, throwing and setting
// down) and the free move of action 58 (see drumlow.h).
#include <cmath>

#include "src/Kzutil/kzmath.h"
#include "src/figure/drumlow/drumlow.h"
#include "src/pad.h"
#include "src/player_start.h"
#include "src/task.h"

namespace {
constexpr s16 kFreeDead = 14;   // stick values within +-14 do not move
constexpr f32 kFreeStep = 5.0f; // units per frame
} // namespace

void PlayerFreeMove(PlayerWork* pw, TaskData1* data1) {
    const s32 p = pw->pl;
    if (p < 0 || p > 1 || !data1) return;
    const KZS_PAD& pad = PlayerPad[p];
    if (pad.press & 0x2) {
        PlayerPutAtStart(p);
        return;
    }
    const s16 x = pad.x1, y = pad.y1;
    if (x >= -kFreeDead && x <= kFreeDead && y >= -kFreeDead && y <= kFreeDead) return;
    if (pad.on & 0x400) {
        // Up on the stick (negative y) raises the player.
        if (y < 0) data1->pos.y += kFreeStep;
        if (y > 0) data1->pos.y -= kFreeStep;
        return;
    }
    s32 a = kzFloatToInt(atan2f((f32)y, (f32)x) * KZ_RADIANS_TO_ANGLE);
    if (PadCameraYaw) a -= PadCameraYaw(p);
    data1->pos.x += kFreeStep * kzCos(a);
    data1->pos.z += kFreeStep * kzSin(a);
}
