// Fuzz target: console texture chunks. The chunks are parsed and the picture converted as the
// loaders do, without a device, and the levels of the result are read.
#include "port/console_texture.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_console_texture {

int FuzzOne(const uint8_t* data, size_t size) {
    TexChunkInfo info;
    const uint32_t tag = TexChunkParse(&info, data, (uint32_t)size);
    TexImage image;
    bool made = false;
    if (tag == kChunkPVRT) made = PvrImage(info, &image);
    if (tag == kChunkGVRT) made = GvrImage(info, &image);
    if (!made) return 0;
    unsigned sum = 0;
    for (const auto& level : image.levels)
        if (!level.empty()) sum += level.front() + level.back();
    return (int)(sum & 1);
}

FuzzTargetRegistrar registrar({"console_texture", FuzzOne, nullptr});

} // namespace fuzz_console_texture
