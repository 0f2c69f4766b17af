// Texture fixtures for tests.
#include "tests/support/texture_writer.h"

#include <cstring>

namespace {
// Shifting takes the lowest byte first whatever the host's byte order: 500 (0x1F4) goes out as F4
// 01 00 00.
void Le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
// Reads exactly four characters of the tag and needs no terminator. The size counts only the bytes
// after these eight, and the caller must append that many.
void Chunk(std::vector<uint8_t>& out, const char* tag, uint32_t size) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
    Le32(out, size);
}
} // namespace

std::vector<uint8_t> GbixChunk(uint32_t globalIndex) {
    std::vector<uint8_t> out;
    Chunk(out, "GBIX", 8);
    // Highest byte first, so Le32 cannot write it: 500 becomes 00 00 01 F4.
    out.push_back(uint8_t(globalIndex >> 24));
    out.push_back(uint8_t(globalIndex >> 16));
    out.push_back(uint8_t(globalIndex >> 8));
    out.push_back(uint8_t(globalIndex));
    // Fills the payload up to the 8 bytes declared above.
    Le32(out, 0);
    return out;
}

std::vector<uint8_t> PvrtChunk(uint8_t pixelFormat, uint8_t dataFormat, uint16_t width, uint16_t height,
                               const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    // The 8 covers the formats, two zero bytes and both dimensions; 32 bytes of data declare 40.
    Chunk(out, "PVRT", uint32_t(8 + data.size()));
    out.push_back(pixelFormat);
    out.push_back(dataFormat);
    out.push_back(0);
    out.push_back(0);
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(width >> 8));
    out.push_back(uint8_t(height));
    out.push_back(uint8_t(height >> 8));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> GvrtChunk(uint8_t dataFormat, uint16_t width, uint16_t height,
                               const std::vector<uint8_t>& data, bool flag20000) {
    std::vector<uint8_t> out;
    Chunk(out, "GVRT", uint32_t(8 + data.size()));
    out.push_back(0);
    out.push_back(0);
    // Read as a little-endian word, these four bytes carry 0x20000 in the third and the data
    // format in the fourth: format 0x0E with the flag gives 0x0E020000.
    out.push_back(flag20000 ? 0x02 : 0x00);
    out.push_back(dataFormat);
    out.push_back(uint8_t(width >> 8));
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(height >> 8));
    out.push_back(uint8_t(height));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Bit k of y lands at bit 2k and bit k of x at 2k + 1. With n = 8, x = 3 and y = 5 give 2 + 8 from
// x and 1 + 16 from y, so 27. Coordinate bits at or above n are dropped.
uint32_t FixtureTwiddle(uint32_t x, uint32_t y, uint32_t n) {
    uint32_t t = 0, bit = 0;
    for (uint32_t b = 1; b < n; b <<= 1, bit += 2) {
        if (y & b) t |= 1u << bit;
        if (x & b) t |= 2u << bit;
    }
    return t;
}

namespace {
std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t pfFlags, const char* fourCC,
                               uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                               uint32_t linearSize, uint32_t mips = 1) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    // Counts the header without the four magic bytes, so level data starts at byte 128.
    Le32(out, 124);
    // caps, height, width, pixel format, size (and the mip count when given)
    Le32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (fourCC ? 0x80000 : 0x8) | (mips > 1 ? 0x20000 : 0));
    Le32(out, height);
    Le32(out, width);
    Le32(out, linearSize);
    Le32(out, 0); // depth
    // Written even when the flag word above leaves the count unannounced, as it does for 0 and 1.
    Le32(out, mips);
    for (int i = 0; i < 11; ++i)
        Le32(out, 0);
    Le32(out, 32); // pixel format size
    Le32(out, pfFlags);
    uint32_t cc = 0;
    // Copies exactly four characters; without a code the field stays 0.
    if (fourCC) std::memcpy(&cc, fourCC, 4);
    Le32(out, cc);
    Le32(out, bits);
    Le32(out, r);
    Le32(out, g);
    Le32(out, b);
    Le32(out, a);
    Le32(out, 0x1000); // caps: texture
    for (int i = 0; i < 4; ++i)
        Le32(out, 0);
    return out;
}
} // namespace

std::vector<uint8_t> DdsA8R8G8B8(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    std::vector<uint8_t> out =
        DdsHeader(width, height, 0x41, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, width * 4);
    // The masks match this byte order: 0x80FF0000, half-transparent red, is stored as 00 00 FF 80.
    for (uint32_t t : texels)
        Le32(out, t);
    return out;
}

// The size field takes the byte count of the blocks as given, unchecked against the dimensions; 8
// x 8 texels need four 8-byte blocks, 32 bytes.
std::vector<uint8_t> DdsDxt1(uint32_t width, uint32_t height, const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> out = DdsHeader(width, height, 0x4, "DXT1", 0, 0, 0, 0, 0, uint32_t(blocks.size()));
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

std::vector<uint8_t> DdsImage(uint32_t width, uint32_t height, const DdsLayout& layout, uint32_t mips,
                              const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = DdsHeader(width, height, layout.pfFlags, layout.fourCC, layout.bits, layout.r,
                                         layout.g, layout.b, layout.a, 0, mips);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Taking a by value leaves the caller's vector unchanged and lets both arguments be the same one.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
