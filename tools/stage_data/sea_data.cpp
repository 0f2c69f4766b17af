// The open seas of the harbour stages, for both data modules: each an object node whose chunk
// model is a square grid of 11 x 11 vertices with position and colour (vertex chunk type 35), and
// a polygon list of a white material, the texture chunk whose word at byte 14 the sea's display
// steps through its twenty pictures, and ten textured strips, one between each two rows:
//   "object_stg12_sea"  the weapons base's sea at (0, -329.0582, 0): rows along x from -2415.56,
//                       columns along z from -2257.95, 451.59 apart, at height -2.05;
//   "object_stg10_sea"  the harbour's sea at (0, -329.06, 0): 467.63 apart about the node's
//                       origin, at height 0, within the radius 3306.56.
// The shape writer's box under these names is replaced (its exports are weak).
#include <cstring>
#include <type_traits>

#include "src/Kzutil/kzmodel.h"

namespace {
constexpr int kSide = 11;
constexpr int kVertices = kSide * kSide;
constexpr int kStripWords = 1 + (kSide - 1) * (1 + 2 * kSide * 3);
constexpr int kPolyWords = 6 + 2 + 2 + kStripWords + 1;

struct SeaGrid {
    u32 vertices[2 + 4 * kVertices + 1];
    u16 polygons[kPolyWords];
    KZS_CHUNK_MODEL model;

    // Rows along x from x0, columns along z from z0, step apart, at height y, in one colour.
    SeaGrid(f32 x0, f32 z0, f32 step, f32 y, u32 argb, f32 radius) {
        vertices[0] = 35u | ((u32)(1 + 4 * kVertices) << 16);
        vertices[1] = (u32)kVertices << 16;
        for (int r = 0; r < kSide; r++)
            for (int c = 0; c < kSide; c++) {
                u32* v = &vertices[2 + 4 * (r * kSide + c)];
                const f32 p[3] = {x0 + step * (f32)r, y, z0 + step * (f32)c};
                std::memcpy(v, p, 12);
                v[3] = argb;
            }
        vertices[2 + 4 * kVertices] = 0xFFu;
        int n = 0;
        polygons[n++] = 0x0011; // material with its colour: white
        polygons[n++] = 4;
        polygons[n++] = 0xFFFF;
        polygons[n++] = 0xFFFF;
        polygons[n++] = 0;
        polygons[n++] = 0;
        polygons[n++] = 0x0008; // texture chunk: its word is the sea's picture
        polygons[n++] = 0;
        polygons[n++] = 0x0041; // textured strips: index, u, v per vertex
        polygons[n++] = (u16)kStripWords;
        polygons[n++] = (u16)(kSide - 1);
        for (int r = 0; r + 1 < kSide; r++) {
            polygons[n++] = (u16)(2 * kSide);
            for (int c = 0; c < kSide; c++)
                for (int k = 1; k >= 0; k--) {
                    polygons[n++] = (u16)((r + k) * kSide + c);
                    polygons[n++] = (u16)(c * 255);
                    polygons[n++] = (u16)((r + k) * 255);
                }
        }
        polygons[n++] = 0x00FF;
        model = {vertices, polygons, {0.0f, y, 0.0f}, radius};
    }
};
static_assert(std::is_trivially_destructible_v<SeaGrid>);

SeaGrid g_stg12(-2415.56f, -2257.95f, 451.59f, -2.05f, 0xC81E3384u, 3300.0f);
SeaGrid g_stg10(-5.0f * 467.63f, -5.0f * 467.63f, 467.63f, 0.0f, 0xC8204080u, 3306.56f);
} // namespace

extern "C" {
// Filled when the module loads (the exports are read after).
__attribute__((visibility("default"))) KZS_OBJECT object_stg12_sea = {};
__attribute__((visibility("default"))) KZS_OBJECT object_stg10_sea = {};
}

namespace {
struct Exports {
    Exports() {
        object_stg12_sea = {
            0,   &g_stg12.model, {0.0f, -329.0582f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr,
            0.0f};
        object_stg10_sea = {
            0, &g_stg10.model, {0.0f, -329.06f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
    }
} g_exports;
} // namespace
