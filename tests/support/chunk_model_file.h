// A small chunk model file image for drawing tests: a quad strip and a reversed triangle strip in
// one strip chunk with texture coordinates, textured by texture entry 0 with U clamped, and one
// node that draws it in place. The image is converted and relocated as a loaded file is.
#pragma once
#include <cstdint>
#include <vector>

#include "src/Kzutil/kzmodel.h"

struct ChunkModelFile {
    std::vector<uint32_t> words;
    KZS_OBJECT* root = nullptr;
    // stripFlags: the strip chunk's flag byte (0x08 draws it translucent).
    explicit ChunkModelFile(uint16_t stripFlags);
    ~ChunkModelFile();
    ChunkModelFile(const ChunkModelFile&) = delete;
    ChunkModelFile& operator=(const ChunkModelFile&) = delete;
};
