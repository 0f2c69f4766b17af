// The player's ground probe: floor and water at the player's position and at a point ahead of
// it, looked up in the land near the player, with the water ripples and the entry splash.
#include "src/Kzutil/kzmath.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_steer.h"
#include "src/task.h"

void (*WaterRippleHook)(s32 player, const KZS_VECTOR* at) = nullptr;
void (*SplashHook)(s32 player, const KZS_VECTOR* at) = nullptr;
LandFloorRecord PlayerProbeAhead[8];

namespace {
// Rotates v about z, then x, then y by the angles given.
KZS_VECTOR RotateZXY(KZS_VECTOR v, KZS_ANGLE az, KZS_ANGLE ax, KZS_ANGLE ay) {
    f32 s = kzSin(az), c = kzCos(az);
    KZS_VECTOR a = {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
    s = kzSin(ax), c = kzCos(ax);
    KZS_VECTOR b = {a.x, a.y * c - a.z * s, a.y * s + a.z * c};
    s = kzSin(ay), c = kzCos(ay);
    return {b.x * c + b.z * s, b.y, -b.x * s + b.z * c};
}
} // namespace

void PlayerGroundProbe(TaskData1* data1, PlayerWork* work) {
    if (!data1 || !work) return;
    const s32 player = work->pl;
    LandFloorRecord& here = work->probe;
    if (here.upperFlags & LAND_WATER_MASK) {
        const KZS_VECTOR at = {data1->pos.x, here.upperHeight, data1->pos.z};
        if (WaterRippleHook) WaterRippleHook(player, &at);
        if (!(here.prevUpperFlags & LAND_WATER_MASK) && SplashHook) SplashHook(player, &at);
    }
    LandObjGather(data1->pos.x, data1->pos.y, data1->pos.z, 200.0f);
    LandFloorProbe(&data1->pos, &here);

    // The stick as the player's steering reads it (none while input is off or control is taken).
    KZS_ANGLE heading = data1->ang[1], stick = 0;
    if (PlayerGetStick(data1, work, &stick, nullptr)) heading = stick;
    const KZS_VECTOR reach = {work->phys.radius + 2.0f, work->phys.height + 2.0f, 0.0f};
    const KZS_VECTOR off = RotateZXY(reach, data1->ang[2], data1->ang[0], -heading);
    const KZS_VECTOR ahead = {data1->pos.x + off.x, data1->pos.y + off.y, data1->pos.z + off.z};
    if (player >= 0 && player < 8) LandFloorProbe(&ahead, &PlayerProbeAhead[player]);
}
