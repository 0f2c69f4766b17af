// Synthetic chunk files for the chunk reader's tests.
#include "tests/support/chunk_file_writer.h"

// Appends chunks to one growing buffer, so call order is file order. Add turns offsets into codes
// with Codes, then AddWithCodes writes the data chunk and its POF0 chunk through AddChunk. A tag
// shorter than four characters is filled with spaces and a longer one is cut.
void ChunkFileWriter::AddChunk(const std::string& tag, const std::vector<uint8_t>& data) {
    for (size_t i = 0; i < 4; ++i)
        bytes_.push_back(i < tag.size() ? (uint8_t)tag[i] : (uint8_t)' ');
    const uint32_t n = (uint32_t)data.size();
    for (int i = 0; i < 4; ++i)
        bytes_.push_back((uint8_t)(n >> (8 * i)));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void ChunkFileWriter::AddWithCodes(const std::string& tag, const std::vector<uint8_t>& data,
                                   const std::vector<uint8_t>& codes) {
    AddChunk(tag, data);
    AddChunk("POF0", codes);
}

void ChunkFileWriter::Add(const std::string& tag, const std::vector<uint8_t>& data,
                          const std::vector<uint32_t>& pointerOffsets) {
    AddWithCodes(tag, data, Codes(pointerOffsets));
}

std::vector<uint8_t> ChunkFileWriter::Codes(const std::vector<uint32_t>& pointerOffsets) {
    std::vector<uint8_t> codes;
    uint32_t cursor = 0;
    for (uint32_t off : pointerOffsets) {
        // Steps count words from the previous pointer, the first from 0. Offsets 4, 12, 1036 give
        // steps 1, 2, 256 and bytes 41 42 81 00 in hex. A descending offset would wrap around.
        const uint32_t step = (off - cursor) / 4;
        cursor = off;
        if (step < 0x40) {
            codes.push_back((uint8_t)(0x40 | step));
        } else if (step < 0x4000) {
            codes.push_back((uint8_t)(0x80 | (step >> 8)));
            codes.push_back((uint8_t)step);
        } else {
            codes.push_back((uint8_t)(0xC0 | ((step >> 24) & 0x3F)));
            codes.push_back((uint8_t)(step >> 16));
            codes.push_back((uint8_t)(step >> 8));
            codes.push_back((uint8_t)step);
        }
    }
    // Padding cannot be mistaken for a code, since each code's first byte has a top bit pair other
    // than 00.
    while (codes.size() % 4)
        codes.push_back(0);
    return codes;
}
