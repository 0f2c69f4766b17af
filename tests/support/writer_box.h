// The draws of the writers' box shape in a recording device's log: the library joins a box's quads
// into one strip of 34 vertices (tools/stage_data/shape_writer.h), which tells it from the other
// shapes.
#pragma once

#include <cstddef>

#include "tests/support/gpu_fixture.h"

// Box draws since draw number `first`.
inline int WriterBoxDraws(const GpuFixture& harness, size_t first) {
    int n = 0;
    for (size_t i = first; i < harness.gpu.draws.size(); i++)
        n += harness.gpu.draws[i].vertexCount == 34;
    return n;
}
