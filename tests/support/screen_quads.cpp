// Screen quads of the draw log (see screen_quads.h).
#include "tests/support/screen_quads.h"

#include <cstring>

namespace {
float F(const std::vector<uint8_t>& v, size_t at) {
    float f;
    std::memcpy(&f, v.data() + at, 4);
    return f;
}
} // namespace

std::vector<ScreenQuad> ScreenQuads(const std::vector<plat::GpuDrawRecord>& draws) {
    std::vector<ScreenQuad> out;
    for (const plat::GpuDrawRecord& d : draws) {
        if (d.stride != 24 || d.vertices.size() != 96) continue;
        const std::vector<uint8_t>& v = d.vertices;
        ScreenQuad q{};
        const float q0 = F(v, 8), q3 = F(v, 72 + 8);
        if (q0 == 0.0f || q3 == 0.0f) continue;
        q.x0 = F(v, 0) / q0;
        q.y0 = F(v, 4) / q0;
        q.x1 = F(v, 72) / q3;
        q.y1 = F(v, 72 + 4) / q3;
        q.depth = -1.0f / q0;
        std::memcpy(&q.colour, v.data() + 12, 4);
        q.u0 = F(v, 16);
        q.v0 = F(v, 20);
        q.u1 = F(v, 72 + 16);
        q.v1 = F(v, 72 + 20);
        out.push_back(q);
    }
    return out;
}
