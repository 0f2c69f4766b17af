// Writer of synthetic chunk files: data chunks (usually console images whose pointer words hold
// offsets from the first data byte) each followed by a "POF0" chunk built from the offsets of
// the pointer words, or by hand-made codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ChunkFileWriter {
  public:
    // A data chunk and its relocation chunk coded from the pointer-word offsets (ascending).
    void Add(const std::string& tag, const std::vector<uint8_t>& data,
             const std::vector<uint32_t>& pointerOffsets);
    // A data chunk followed by a relocation chunk holding exactly these code bytes.
    void AddWithCodes(const std::string& tag, const std::vector<uint8_t>& data,
                      const std::vector<uint8_t>& codes);
    // A bare chunk (tag, little-endian size, bytes) with nothing after it.
    void AddChunk(const std::string& tag, const std::vector<uint8_t>& data);
    // Relocation codes for pointer words at the given offsets (shortest form per step, padded
    // with zero bytes to a multiple of four).
    static std::vector<uint8_t> Codes(const std::vector<uint32_t>& pointerOffsets);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};
