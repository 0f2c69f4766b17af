// Screen quads of the draw log (see screen_quads.h).
#include "tests/support/screen_quads.h"

#include <cstring>

namespace {
float F(const std::vector<uint8_t>& v, size_t at) {
    float f;
    std::memcpy(&f, v.data() + at, 4);
    return f;
}

// Four-vertex strips of the given stride; the colour word follows the position, texture
// floats (when textured) follow the colour.
std::vector<ScreenQuad> Quads(const std::vector<plat::GpuDrawRecord>& draws, uint32_t stride) {
    std::vector<ScreenQuad> out;
    const size_t last = 3 * stride;
    for (const plat::GpuDrawRecord& d : draws) {
        if (d.stride != stride || d.vertices.size() != 4 * stride) continue;
        const std::vector<uint8_t>& v = d.vertices;
        ScreenQuad q{};
        const float q0 = F(v, 8), q3 = F(v, last + 8);
        if (q0 == 0.0f || q3 == 0.0f) continue;
        q.x0 = F(v, 0) / q0;
        q.y0 = F(v, 4) / q0;
        q.x1 = F(v, last) / q3;
        q.y1 = F(v, last + 4) / q3;
        q.depth = -1.0f / q0;
        std::memcpy(&q.colour, v.data() + 12, 4);
        if (stride == 24) {
            q.u0 = F(v, 16);
            q.v0 = F(v, 20);
            q.u1 = F(v, last + 16);
            q.v1 = F(v, last + 20);
        }
        out.push_back(q);
    }
    return out;
}
} // namespace

std::vector<ScreenQuad> ScreenQuads(const std::vector<plat::GpuDrawRecord>& draws) {
    return Quads(draws, 24);
}

std::vector<ScreenQuad> ScreenColourQuads(const std::vector<plat::GpuDrawRecord>& draws) {
    return Quads(draws, 16);
}
