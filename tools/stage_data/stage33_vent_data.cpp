// Stage 33's pit vents: the stage draws one tree "meshobject_stg33_vent" on the pit floor at the
// pit's centre, where the players start and the battle camera looks. The writers' own shape for
// the name is a box standing on the origin, which fills the view from the start point; here the
// vents are eight flat slatted grates lying just above the floor in a ring about the centre, each
// face given both ways round so that it shows from above and below.
#include <cmath>
#include <utility>
#include <vector>

#include "tools/stage_data/shape_writer.h"

namespace {
constexpr int kGrates = 8;
constexpr int kSlats = 5;
constexpr f32 kRing = 140.0f;  // grate centres from the pit's centre
constexpr f32 kHalf = 25.0f;   // half the grate's side
constexpr f32 kLift = 0.5f;    // above the floor
constexpr f32 kRadius = 200.0f; // every slat lies within this sphere about the origin

void BothWays(std::vector<ShapeQuad>& out, const ShapeQuad& q) {
    out.push_back(q);
    ShapeQuad back = q;
    for (int k = 0; k < 3; k++)
        std::swap(back.corner[1][k], back.corner[2][k]);
    out.push_back(back);
}

std::vector<ShapeQuad> Grates() {
    std::vector<ShapeQuad> quads;
    const f32 slat = 2.0f * kHalf / (2 * kSlats - 1); // slats and gaps alike wide
    for (int g = 0; g < kGrates; g++) {
        const f32 a = 6.2831853f * g / kGrates;
        const f32 cx = kRing * std::cos(a), cz = kRing * std::sin(a);
        const u32 argb = g & 1 ? 0xFF5A4638u : 0xFF6E5646u;
        for (int s = 0; s < kSlats; s++) {
            const f32 x0 = cx - kHalf + 2 * s * slat, x1 = x0 + slat;
            BothWays(quads, {{{x0, kLift, cz - kHalf}, {x0, kLift, cz + kHalf}, {x1, kLift, cz - kHalf}, {x1, kLift, cz + kHalf}},
                             argb});
        }
    }
    return quads;
}

ShapeStore g_vent{Grates(), ShapeForm::MeshObject, 0.0f, kRadius};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT meshobject_stg33_vent = ShapeNode(&g_vent.mesh.model);
}
