// Stage 31's sky: thirteen trees the stage draws at the camera's x and z on the plane y = 0 (four
// turning cloud layers "meshobject_stg31_sky0".."3", a still far sky "meshobject_stg31_sky4" and
// eight scrolling bands of distant trees "meshobject_stg31_tree0".."7"). The writers' own shape
// for such a name is a small box or sprite on the origin, which stands around the eye; here each
// is far from it: the far sky a box of half size 9000 seen from inside (walls from far below to
// high above, a ceiling, no floor), each cloud layer two long strips high overhead, and each tree
// band a ring of tall panels about the camera, radius 2500 + 250 per band, every band's gaps
// turned by half a panel from the last so that the bands behind show between them. Every face is
// given both ways round, so that it shows from either side.
#include <cmath>
#include <utility>
#include <vector>

#include "tools/stage_data/shape_writer.h"

namespace {
constexpr f32 kSkyHalf = 9000.0f, kSkyLow = -4000.0f, kSkyHigh = 6000.0f;
constexpr f32 kRadius = 12000.0f; // every shape lies within this sphere about the origin
constexpr int kPanels = 16;       // panels (and gaps) per tree band

void BothWays(std::vector<ShapeQuad>& out, const ShapeQuad& q) {
    out.push_back(q);
    ShapeQuad back = q;
    for (int k = 0; k < 3; k++)
        std::swap(back.corner[1][k], back.corner[2][k]);
    out.push_back(back);
}

std::vector<ShapeQuad> FarSky() {
    std::vector<ShapeQuad> quads;
    const f32 box[6] = {-kSkyHalf, kSkyLow, -kSkyHalf, kSkyHalf, kSkyHigh, kSkyHalf};
    ShapeQuad faces[6];
    ShapeBoxQuads(faces, box, 0xFF5A88C8u);
    for (int i = 0; i < 6; i++) {
        if (i == 1) continue; // no floor: the ground hides it
        ShapeQuad q = faces[i];
        q.argb = i == 0 ? 0xFF3E6CB0u : 0xFF9CC4E8u;
        BothWays(quads, q);
    }
    return quads;
}

// Cloud layer n: two strips 6000 long, 700 wide, at height 2600 + 300 n, set off from the middle.
std::vector<ShapeQuad> Clouds(int n) {
    std::vector<ShapeQuad> quads;
    const f32 y = 2600.0f + 300.0f * n;
    const u32 argb = n & 1 ? 0xFFE8E0F0u : 0xFFD0C8E8u;
    for (f32 z0 : {-1800.0f - 400.0f * n, 900.0f + 400.0f * n}) {
        const f32 z1 = z0 + 700.0f;
        BothWays(quads, {{{-3000.0f, y, z0}, {-3000.0f, y, z1}, {3000.0f, y, z0}, {3000.0f, y, z1}}, argb});
    }
    return quads;
}

// Tree band n: kPanels panels from 40 below the plane to 300 + 60 n above it on a circle.
std::vector<ShapeQuad> Trees(int n) {
    std::vector<ShapeQuad> quads;
    const f32 r = 2500.0f + 250.0f * n, top = 300.0f + 60.0f * n;
    const u32 argb = n & 1 ? 0xFF2E6A3Au : 0xFF3C7E44u;
    const f32 step = 6.2831853f / (2 * kPanels);
    for (int i = 0; i < kPanels; i++) {
        const f32 a0 = (2 * i + 0.5f * (n & 1)) * step, a1 = a0 + step;
        const f32 x0 = r * std::cos(a0), z0 = r * std::sin(a0), x1 = r * std::cos(a1), z1 = r * std::sin(a1);
        BothWays(quads, {{{x0, -40.0f, z0}, {x0, top, z0}, {x1, -40.0f, z1}, {x1, top, z1}}, argb});
    }
    return quads;
}

ShapeStore g_sky[5] = {{Clouds(0), ShapeForm::MeshObject, 0.0f, kRadius},
                       {Clouds(1), ShapeForm::MeshObject, 0.0f, kRadius},
                       {Clouds(2), ShapeForm::MeshObject, 0.0f, kRadius},
                       {Clouds(3), ShapeForm::MeshObject, 0.0f, kRadius},
                       {FarSky(), ShapeForm::MeshObject, 0.0f, kRadius}};
ShapeStore g_trees[8] = {{Trees(0), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(1), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(2), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(3), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(4), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(5), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(6), ShapeForm::MeshObject, 0.0f, kRadius},
                         {Trees(7), ShapeForm::MeshObject, 0.0f, kRadius}};
} // namespace

#define ZEL_SKY_EXPORT __attribute__((visibility("default")))
extern "C" {
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky0 = ShapeNode(&g_sky[0].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky1 = ShapeNode(&g_sky[1].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky2 = ShapeNode(&g_sky[2].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky3 = ShapeNode(&g_sky[3].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_sky4 = ShapeNode(&g_sky[4].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree0 = ShapeNode(&g_trees[0].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree1 = ShapeNode(&g_trees[1].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree2 = ShapeNode(&g_trees[2].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree3 = ShapeNode(&g_trees[3].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree4 = ShapeNode(&g_trees[4].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree5 = ShapeNode(&g_trees[5].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree6 = ShapeNode(&g_trees[6].mesh.model);
ZEL_SKY_EXPORT KZS_OBJECT meshobject_stg31_tree7 = ShapeNode(&g_trees[7].mesh.model);
}
