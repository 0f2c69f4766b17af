// The space backgrounds of stage 42 and of the second final boss's arena (stage 66) in shapes of
// our own, drawn where the stages draw them, in place of the writers' small boxes of those names,
// which stood at the camera or at the origin and filled the view or showed as stray pieces.
// Stage 42's (about the camera, or in a band along the course):
//   "object_stg42_stars"      a dark blue box 8000 about the eye seen from inside, with white stars
//   "object_stg42_planet"     a blue box 400 about its origin (the stage draws it 1500 above the eye)
//   "object_stg42_nebula0/1"  flat violet and blue discs of radius 1000 (drawn 2509 below the eye)
//   "object_stg42_structure"  one 7000-long piece of the station beside the course: two girders
//                             600 either side of it, 200 below it, with a pylon at each end
// Stage 66's:
//   "object_bg_space0_sky"     the same starry box, 9000 about the world origin (where it is drawn)
//   "object_bg_space0_planet"  a sand-coloured box 300 about a node 2500 left, 600 below and 3500 ahead
//                              of the eye (the stage draws it there, scaled 2, turning)
//   "object_bg_space0_haze"    a dim blue disc of radius 2500 on a node 1500 below the eye
// Only the demo set's module has them (ZEL_DEMO_SHAPES); the tests' module keeps the writers'
// shapes, whose vertex counts the stages' tests look for.
#ifdef ZEL_DEMO_SHAPES
#include <utility>

#include "tools/stage_data/shape_writer.h"

namespace {
constexpr float kStarsHalf = 8000.0f, kSkyHalf = 9000.0f;

// A dark blue box of half size half seen from inside, with white stars on its walls.
std::vector<ShapeQuad> Stars(float half = kStarsHalf) {
    std::vector<ShapeQuad> quads;
    const float box[6] = {-half, -half, -half, half, half, half};
    ShapeQuad faces[6];
    ShapeBoxQuads(faces, box, 0xFF101838u);
    for (ShapeQuad q : faces) {
        q.argb = 0xFF101838u;
        for (int k = 0; k < 3; k++) // turned inward: seen from inside
            std::swap(q.corner[1][k], q.corner[2][k]);
        quads.push_back(q);
    }
    // Stars: small white squares just inside the walls about the horizon, spread by a fixed step.
    const float inside = half - 10.0f, s = 30.0f;
    for (int i = 0; i < 48; i++) {
        const float a = -half + 500.0f + (float)((i * 3779) % (int)(2.0f * half - 1000.0f)),
                    h = -3000.0f + (float)((i * 1543) % 7000);
        const int wall = i % 4;
        const float x = wall == 0   ? inside
                        : wall == 1 ? -inside
                                    : a,
                    z = wall == 2   ? inside
                        : wall == 3 ? -inside
                                    : a;
        if (wall < 2) {
            const float d = wall == 0 ? -1.0f : 1.0f; // faces toward the centre
            quads.push_back(
                {{{x, h, z - s * d}, {x, h + s, z - s * d}, {x, h, z + s * d}, {x, h + s, z + s * d}},
                 0xFFFFFFFFu});
        } else {
            const float d = wall == 2 ? 1.0f : -1.0f;
            quads.push_back(
                {{{x - s * d, h, z}, {x - s * d, h + s, z}, {x + s * d, h, z}, {x + s * d, h + s, z}},
                 0xFFFFFFFFu});
        }
    }
    return quads;
}

std::vector<ShapeQuad> Planet(float half, uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeBox(q, -half, -half, -half, half, half, half, argb);
    return q;
}

std::vector<ShapeQuad> Nebula(float radius, uint32_t argb) {
    std::vector<ShapeQuad> q;
    ShapeDisc(q, radius, 0.0f, 16, argb);
    return q;
}

std::vector<ShapeQuad> Structure() {
    std::vector<ShapeQuad> q;
    for (float z : {-600.0f, 600.0f}) {
        ShapeBox(q, -3500.0f, -220.0f, z - 20.0f, 3500.0f, -180.0f, z + 20.0f, 0xFF8088A0u);
        for (float x : {-3480.0f, 3440.0f})
            ShapeBox(q, x, -600.0f, z - 20.0f, x + 40.0f, 200.0f, z + 20.0f, 0xFF707890u);
    }
    return q;
}

ShapeStore g_stars(Stars(), ShapeForm::Object, 0.0f, kStarsHalf * 1.74f);
ShapeStore g_planet(Planet(400.0f, 0xFF3070C0u), ShapeForm::Object, 0.0f, 700.0f);
ShapeStore g_nebula0(Nebula(1000.0f, 0xFF503078u), ShapeForm::Object, 0.0f, 1000.0f);
ShapeStore g_nebula1(Nebula(1000.0f, 0xFF304878u), ShapeForm::Object, 0.0f, 1000.0f);
ShapeStore g_structure(Structure(), ShapeForm::Object, 0.0f, 3600.0f);
ShapeStore g_sky66(Stars(kSkyHalf), ShapeForm::Object, 0.0f, kSkyHalf * 1.74f);
ShapeStore g_planet66(Planet(300.0f, 0xFFD0A060u), ShapeForm::Object, 0.0f, 520.0f);
ShapeStore g_haze66(Nebula(2500.0f, 0xFF182850u), ShapeForm::Object, 0.0f, 2500.0f);

constexpr KZS_OBJECT NodeAt(void* model, float x, float y, float z) {
    return {0, model, {x, y, z}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_stg42_stars = ShapeNode(&g_stars.chunkModel);
__attribute__((visibility("default"))) KZS_OBJECT object_stg42_planet = ShapeNode(&g_planet.chunkModel);
__attribute__((visibility("default"))) KZS_OBJECT object_stg42_nebula0 = ShapeNode(&g_nebula0.chunkModel);
__attribute__((visibility("default"))) KZS_OBJECT object_stg42_nebula1 = ShapeNode(&g_nebula1.chunkModel);
__attribute__((visibility("default"))) KZS_OBJECT object_stg42_structure = ShapeNode(&g_structure.chunkModel);
__attribute__((visibility("default"))) KZS_OBJECT object_bg_space0_sky = ShapeNode(&g_sky66.chunkModel);
__attribute__((visibility("default"))) KZS_OBJECT object_bg_space0_planet =
    NodeAt(&g_planet66.chunkModel, -2500.0f, -600.0f, -3500.0f);
__attribute__((visibility("default"))) KZS_OBJECT object_bg_space0_haze =
    NodeAt(&g_haze66.chunkModel, 0.0f, -1500.0f, 0.0f);
}
#endif
