// Small texture fixtures: console chunks ("GBIX", "PVRT", "GVRT") and DDS images.
#pragma once
#include <cstdint>
#include <vector>

// "GBIX" chunk holding a big-endian global index.
std::vector<uint8_t> GbixChunk(uint32_t globalIndex);
// "PVRT" chunk: pixel format, data format, little-endian width and height, then data.
std::vector<uint8_t> PvrtChunk(uint8_t pixelFormat, uint8_t dataFormat, uint16_t width, uint16_t height,
                               const std::vector<uint8_t>& data);
// "GVRT" chunk: data format in the high byte of the header word (flag 0x20000 when asked),
// big-endian width and height, then data.
std::vector<uint8_t> GvrtChunk(uint8_t dataFormat, uint16_t width, uint16_t height,
                               const std::vector<uint8_t>& data, bool flag20000 = false);
// Texel index in a twiddled square of side n, by plain bit interleaving (x the higher bit).
uint32_t FixtureTwiddle(uint32_t x, uint32_t y, uint32_t n);
// DDS images: A8R8G8B8 texels (one level), DXT1 blocks (one level).
std::vector<uint8_t> DdsA8R8G8B8(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);
std::vector<uint8_t> DdsDxt1(uint32_t width, uint32_t height, const std::vector<uint8_t>& blocks);
// Any DDS image as image tools write it: the pixel format (flags, four-character code or null,
// bits and the four masks), a mip count (0: none given) and the level data that follows.
struct DdsLayout {
    uint32_t pfFlags;
    const char* fourCC;
    uint32_t bits, r, g, b, a;
};
std::vector<uint8_t> DdsImage(uint32_t width, uint32_t height, const DdsLayout& layout, uint32_t mips,
                              const std::vector<uint8_t>& data);
// Appends b to a.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b);
