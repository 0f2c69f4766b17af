// Small helpers shared by the fuzz targets: reading the parameter words some targets take in
// front of the file image, and walking a converted object tree without trusting it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct KZS_OBJECT;

// Reads a little-endian word at *at and advances; 0 past the end.
inline uint32_t FuzzTakeWord(const uint8_t* data, size_t size, size_t* at) {
    uint32_t v = 0;
    if (*at + 4 <= size) std::memcpy(&v, data + *at, 4);
    *at += 4;
    return v;
}

// Counts the nodes reachable through child and sibling links, stopping after limit nodes (a
// converter must end on a cycle; the walk of the result must too).
size_t FuzzTreeNodes(const KZS_OBJECT* root, size_t limit);
