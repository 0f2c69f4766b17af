// Stage 13's signboard for both data modules: an object node whose chunk model is one upright
// board 40 wide and 30 high (its foot 15 above the origin), vertices with position and colour
// (vertex chunk type 35), and a polygon list of the texture chunk, whose word the signboard's
// display sets to the picture it shows, and one textured strip. The shape writer's box under
// "object_stg13_signboard" is replaced (its exports are weak): that box has no texture chunk.
#include <cstring>
#include <type_traits>

#include "src/Kzutil/kzmodel.h"

namespace {
struct Board {
    u32 vertices[2 + 4 * 4 + 1];
    u16 polygons[2 + 3 + 1 + 3 * 4 + 1];
    KZS_CHUNK_MODEL model;

    Board() {
        vertices[0] = 35u | ((u32)(1 + 4 * 4) << 16);
        vertices[1] = 4u << 16;
        const f32 corners[4][3] = {{-20.0f, 45.0f, 0.0f}, {-20.0f, 15.0f, 0.0f}, {20.0f, 45.0f, 0.0f}, {20.0f, 15.0f, 0.0f}};
        for (int k = 0; k < 4; k++) {
            std::memcpy(&vertices[2 + 4 * k], corners[k], 12);
            vertices[2 + 4 * k + 3] = 0xFFFFFFFFu;
        }
        vertices[2 + 4 * 4] = 0xFFu;
        int n = 0;
        polygons[n++] = 0x0008; // texture chunk: its word is the board's picture
        polygons[n++] = 0;
        polygons[n++] = 0x0041; // textured strips: index, u, v per vertex
        polygons[n++] = (u16)(1 + 1 + 3 * 4);
        polygons[n++] = 1;
        polygons[n++] = 4;
        const u16 uv[4][2] = {{0, 0}, {0, 255}, {255, 0}, {255, 255}};
        for (u16 k = 0; k < 4; k++) {
            polygons[n++] = k;
            polygons[n++] = uv[k][0];
            polygons[n++] = uv[k][1];
        }
        polygons[n++] = 0x00FF;
        model = {vertices, polygons, {0.0f, 30.0f, 0.0f}, 30.0f};
    }
};
static_assert(std::is_trivially_destructible_v<Board>);

Board g_board;
} // namespace

extern "C" {
// Filled when the module loads (the exports are read after).
__attribute__((visibility("default"))) KZS_OBJECT object_stg13_signboard = {};
}

namespace {
struct Exports {
    Exports() {
        object_stg13_signboard = {0, &g_board.model, {0, 0, 0}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
    }
} g_exports;
} // namespace
