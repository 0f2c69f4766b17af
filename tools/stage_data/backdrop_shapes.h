// Backdrop shapes of our own for the models a stage draws about the camera (skies, cloud layers,
// far scenery bands). The writers' plain shape for such a name is a small box or sprite on the
// origin, which stands around the eye and fills the view; these lie far from it instead. Every
// face is given both ways round, so that it shows from either side.
#pragma once
#include <cmath>
#include <utility>
#include <vector>

#include "tests/support/chunk_shapes.h"

namespace backdrop {
constexpr float kSkyHalf = 9000.0f, kSkyLow = -4000.0f, kSkyHigh = 6000.0f;
constexpr float kRadius = 12000.0f; // every backdrop lies within this sphere about the origin
constexpr int kPanels = 16;         // panels (and gaps) per scenery band

inline void BothWays(std::vector<ShapeQuad>& out, const ShapeQuad& q) {
    out.push_back(q);
    ShapeQuad back = q;
    for (int k = 0; k < 3; k++)
        std::swap(back.corner[1][k], back.corner[2][k]);
    out.push_back(back);
}

// A box of half size 9000 seen from inside: walls from far below to high above in the side
// colour, a ceiling in the top colour, no floor (the ground hides it).
inline std::vector<ShapeQuad> FarSky(uint32_t side = 0xFF3E6CB0u, uint32_t top = 0xFF9CC4E8u) {
    std::vector<ShapeQuad> quads;
    const float box[6] = {-kSkyHalf, kSkyLow, -kSkyHalf, kSkyHalf, kSkyHigh, kSkyHalf};
    ShapeQuad faces[6];
    ShapeBoxQuads(faces, box, side);
    for (int i = 0; i < 6; i++) {
        if (i == 1) continue; // the floor
        ShapeQuad q = faces[i];
        q.argb = i == 0 ? side : top;
        BothWays(quads, q);
    }
    return quads;
}

// Cloud layer n: two strips 6000 long, 700 wide, at height 2600 + 300 n, set off from the middle.
inline std::vector<ShapeQuad> CloudStrips(int n) {
    std::vector<ShapeQuad> quads;
    const float y = 2600.0f + 300.0f * n;
    const uint32_t argb = n & 1 ? 0xFFE8E0F0u : 0xFFD0C8E8u;
    for (float z0 : {-1800.0f - 400.0f * n, 900.0f + 400.0f * n}) {
        const float z1 = z0 + 700.0f;
        BothWays(quads, {{{-3000.0f, y, z0}, {-3000.0f, y, z1}, {3000.0f, y, z0}, {3000.0f, y, z1}}, argb});
    }
    return quads;
}

// Scenery band n: kPanels panels from 40 below the plane to 300 + 60 n above it on a circle of
// radius 2500 + 250 n, each band's gaps turned by half a panel from the last so that the bands
// behind show between them.
inline std::vector<ShapeQuad> PanelRing(int n, uint32_t even = 0xFF3C7E44u, uint32_t odd = 0xFF2E6A3Au) {
    std::vector<ShapeQuad> quads;
    const float r = 2500.0f + 250.0f * n, top = 300.0f + 60.0f * n;
    const uint32_t argb = n & 1 ? odd : even;
    const float step = 6.2831853f / (2 * kPanels);
    for (int i = 0; i < kPanels; i++) {
        const float a0 = (2 * i + 0.5f * (n & 1)) * step, a1 = a0 + step;
        const float x0 = r * std::cos(a0), z0 = r * std::sin(a0), x1 = r * std::cos(a1), z1 = r * std::sin(a1);
        BothWays(quads, {{{x0, -40.0f, z0}, {x0, top, z0}, {x1, -40.0f, z1}, {x1, top, z1}}, argb});
    }
    return quads;
}
} // namespace backdrop
