// The common eight-vertex box of the data modules ("object_common_shadowbox"), made by hand: the
// corners at plus or minus 15, the four upper ones first and then the four lower ones, each set
// in the order (-x, -z), (-x, +z), (+x, -z), (+x, +z); one vertex chunk (position, normal, colour)
// ended by 0xFF and one strip of four a face. Shadow volumes copy its vertex list and move its
// corners.
#include <bit>
#include <cstdint>

#include "src/Kzutil/kzmodel.h"

namespace {
constexpr uint32_t kDark = 0xFF202020u;
constexpr float kNormal = 0.57735026f; // a corner's direction, 1 / sqrt(3)

constexpr uint32_t F(float f) {
    return std::bit_cast<uint32_t>(f);
}
struct Words {
    uint32_t w[2 + 8 * 7 + 1];
};
constexpr Words Vertices() {
    Words v{};
    v.w[0] = ((1u + 8u * 7u) << 16) | 42u;
    v.w[1] = 8u << 16;
    for (int i = 0; i < 8; i++) {
        const float x = (i & 2) ? 15.0f : -15.0f, y = i < 4 ? 15.0f : -15.0f, z = (i & 1) ? 15.0f : -15.0f;
        const float c[7] = {x, y, z, x / 15.0f * kNormal, y / 15.0f * kNormal, z / 15.0f * kNormal, 0.0f};
        for (int k = 0; k < 6; k++)
            v.w[2 + i * 7 + k] = F(c[k]);
        v.w[2 + i * 7 + 6] = kDark;
    }
    v.w[2 + 8 * 7] = 0xFFu;
    return v;
}
Words g_vertices = Vertices();
// One strip of four a face: top, bottom, -x, +x, -z and +z.
constexpr uint16_t kFaces[6][4] = {{0, 1, 2, 3}, {4, 6, 5, 7}, {0, 4, 1, 5},
                                   {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 5, 3, 7}};
struct Strips {
    uint16_t h[3 + 6 * 5 + 1];
};
constexpr Strips StripList() {
    Strips s{{64, 1 + 6 * 5, 6}};
    for (int f = 0; f < 6; f++) {
        s.h[3 + f * 5] = 4;
        for (int k = 0; k < 4; k++)
            s.h[4 + f * 5 + k] = kFaces[f][k];
    }
    s.h[3 + 6 * 5] = 0x00FF;
    return s;
}
Strips g_strips = StripList();
KZS_CHUNK_MODEL g_box = {g_vertices.w, g_strips.h, {0.0f, 0.0f, 0.0f}, 25.980762f};
} // namespace

extern "C" {
__attribute__((visibility("default"))) KZS_OBJECT object_common_shadowbox = {
    0, &g_box, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr, 0.0f};
}
