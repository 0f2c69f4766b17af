// The spring wobble of an object's look after a knock: each frame the offset moves by the
// velocity, then the velocity is damped and pulled back toward rest by the offset, per axis.
#pragma once
#include "src/Kzutil/kztypes.h"

struct WobbleRules {
    KZS_VECTOR damping; // the share of the velocity kept
    KZS_VECTOR pull;    // the share of the offset taken off the velocity
};

// The gas tanks' wobble (stages 8 and 24).
inline constexpr WobbleRules kTankWobble = {{0.82f, 0.8f, 0.82f}, {0.63f, 0.62f, 0.68f}};

inline void WobbleStep(KZS_VECTOR* offset, KZS_VECTOR* velocity, const WobbleRules& r) {
    offset->x += velocity->x;
    offset->y += velocity->y;
    offset->z += velocity->z;
    velocity->x = r.damping.x * velocity->x - r.pull.x * offset->x;
    velocity->y = r.damping.y * velocity->y - r.pull.y * offset->y;
    velocity->z = r.damping.z * velocity->z - r.pull.z * offset->z;
}
