// The gun turret record of a mech boss: it drives the angles of one node of the boss's model
// toward a target within turn steps and limits, sets them directly or brings them back to rest.
#include <cmath>

#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/Kzutil/kzmodel.h"
#include "src/memmgr.h"
#include "src/task.h"

namespace {
const char* const kFile = "b_grobo_gun";

s32 Clamp(s32 v, s32 lo, s32 hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
} // namespace

s32 GroboTurnStep(s32 current, s32 target, s32 step) {
    const s32 d = (s16)(target - current);
    s32 r;
    if (d >= -step && d <= step)
        r = target;
    else
        r = d < 0 ? current - step : current + step;
    return (s32)(u16)r;
}

GroboGun* GroboGunCreate(KZS_OBJECT* node, KZS_VECTOR* point) {
    if (!node) return nullptr;
    auto* g = static_cast<GroboGun*>(MemCallocG(1, sizeof(GroboGun), kFile, 51));
    if (!g) return nullptr;
    g->node = node;
    g->point = point;
    for (s32 i = 0; i < 3; i++)
        g->rest[i] = node->ang[i];
    return g;
}

void GroboGunFree(GroboGun* gun) {
    if (!gun) return;
    GroboGunRest(gun);
    MemFreeG(gun, kFile, 74);
}

void GroboGunSetLimits(GroboGun* gun, const s32* values) {
    if (!gun || !values) return;
    for (s32 i = 0; i < 3; i++) {
        gun->step[i] = values[i];
        gun->maximum[i] = values[3 + i];
        gun->minimum[i] = values[6 + i];
    }
}

void GroboGunTrack(const KZS_VECTOR* target, GroboGun* gun, const Task* owner, f32 range) {
    if (!target || !gun || !gun->node || !gun->point) return;
    const KZS_VECTOR v = {target->x - gun->point->x, target->y - gun->point->y, target->z - gun->point->z};
    const s32 b = GroboAtan2(v.x, v.z);
    const s32 ownerY = owner && owner->data1 ? owner->data1->ang[1] : 0;
    // The node's yaw as a signed angle: the return to rest stores it as an unsigned 16-bit value
    // (a yaw left of the rest pose reads 0xF000 and up), which the limits would take as far past
    // the right-hand one.
    const s32 yaw = (s16)gun->node->ang[1];
    s32 e = (s16)(b - ownerY - yaw);
    e = Clamp(e, -gun->step[1], gun->step[1]);
    const s32 y = Clamp(yaw + e, gun->minimum[1], gun->maximum[1]);
    gun->current[1] = y;
    const f32 d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    s32 p = 0;
    if (d <= range) {
        p = GroboAtan2(gun->point->y, d);
        if (p > gun->maximum[2]) p = gun->maximum[2];
    }
    gun->current[2] = GroboTurnStep(gun->node->ang[2], p, gun->step[2]);
    gun->current[0] = 0;
    gun->node->ang[0] = 0;
    gun->node->ang[1] = gun->current[1];
    gun->node->ang[2] = gun->current[2];
}

s32 GroboGunStep(GroboGun* gun) {
    if (!gun) return 0;
    for (s32 i = 0; i < 3; i++) {
        gun->current[i] = GroboTurnStep(gun->current[i], gun->rest[i], gun->step[i]);
        if (gun->node) gun->node->ang[i] = gun->current[i];
    }
    return gun->current[0] == 0 && gun->current[1] == 0 && gun->current[2] == 0;
}

void GroboGunAim(GroboGun* gun, const s32* angles) {
    if (!gun || !gun->node || !angles) return;
    gun->node->ang[0] = angles[0];
    gun->node->ang[1] = angles[1];
    gun->node->ang[2] = Clamp(angles[2], gun->minimum[2], gun->maximum[2]);
}

void GroboGunRest(GroboGun* gun) {
    if (!gun || !gun->node) return;
    for (s32 i = 0; i < 3; i++)
        gun->node->ang[i] = gun->rest[i];
}
