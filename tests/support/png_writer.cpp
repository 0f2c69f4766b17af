// PNG fixtures for tests.
#include "tests/support/png_writer.h"

#include <cstring>

namespace {
// Appends v most significant byte first, so 13 goes out as 00 00 00 0D.
void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

// Works bit by bit without a table, using the reflected CRC-32 polynomial. The register starts as
// all ones and is inverted at the end, so n = 0 gives 0.
uint32_t PngCrc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    Be32(out, uint32_t(data.size()));
    // Exactly four characters are copied, so type must hold at least four and needs no terminator.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // Skips the length field just written: the checksum covers only the type and the data.
    Be32(out, PngCrc(out.data() + 4, out.size() - 4));
    return out;
}

std::vector<uint8_t> PngSignature() {
    return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
}

std::vector<uint8_t> PngIhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                 uint8_t interlace) {
    std::vector<uint8_t> out;
    Be32(out, width);
    Be32(out, height);
    out.insert(out.end(), {depth, colourType, 0, 0, interlace});
    return out;
}

std::vector<uint8_t> PngZlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // The body runs once even for empty input, because the stream needs a final block. 70000 bytes
    // become two blocks, of 65535 and 4465 bytes.
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        // Bit 0 marks the last block and the zero type bits above it mean stored.
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(n >> 8));
        // The length is followed by its ones' complement, both low byte first.
        out.push_back(uint8_t(~n));
        out.push_back(uint8_t(~n >> 8));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, which closes the stream in big-endian order, unlike the
    // block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Be32(out, b << 16 | a);
    return out;
}

std::vector<uint8_t> PngPicture(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                const std::vector<uint8_t>& filteredRows,
                                const std::vector<std::vector<uint8_t>>& extra, uint8_t interlace) {
    std::vector<uint8_t> out = PngSignature();
    const std::vector<uint8_t> ihdr = PngChunk("IHDR", PngIhdrData(width, height, depth, colourType, interlace));
    out.insert(out.end(), ihdr.begin(), ihdr.end());
    for (const std::vector<uint8_t>& chunk : extra)
        out.insert(out.end(), chunk.begin(), chunk.end());
    const std::vector<uint8_t> idat = PngChunk("IDAT", PngZlibStored(filteredRows));
    out.insert(out.end(), idat.begin(), idat.end());
    const std::vector<uint8_t> iend = PngChunk("IEND", {});
    out.insert(out.end(), iend.begin(), iend.end());
    return out;
}

std::vector<uint8_t> PngUnfiltered(const std::vector<uint8_t>& packed, size_t rowBytes) {
    std::vector<uint8_t> out;
    // packed must hold whole rows and rowBytes must not be 0, since each pass copies a full row
    // and advances by it.
    for (size_t at = 0; at < packed.size(); at += rowBytes) {
        out.push_back(0);
        out.insert(out.end(), packed.begin() + at, packed.begin() + at + rowBytes);
    }
    return out;
}
