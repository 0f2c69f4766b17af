// Screen quads read back from the recording device's draw log: the library writes each screen
// vertex as (x q, y q, q) with q = -1 / depth, a colour word and two texture floats, so the
// virtual-screen rectangle and colour of every 2D quad can be checked.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/recording_gpu.h"

struct ScreenQuad {
    float x0, y0, x1, y1; // first and last vertex of the strip
    float depth;
    uint32_t colour; // ARGB of the first vertex
    float u0, v0, u1, v1;
};

// The quads of every four-vertex textured strip in the log (24-byte vertices), in draw order.
std::vector<ScreenQuad> ScreenQuads(const std::vector<plat::GpuDrawRecord>& draws);
// The quads of every four-vertex untextured strip (16-byte vertices: x q, y q, q, colour); u and v
// are 0.
std::vector<ScreenQuad> ScreenColourQuads(const std::vector<plat::GpuDrawRecord>& draws);
