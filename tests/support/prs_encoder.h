// PRS encoder for tests and tools: a code-level writer that can put any literal or copy form
// into a stream (to build exact or deliberately broken streams), and a compressor over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class PrsWriter {
  public:
    // One literal byte.
    void Literal(uint8_t byte);
    // Short copy: offset -256..-1, length 2..5.
    void ShortCopy(int offset, int length);
    // Long copy with the length in the offset word: offset -8192..-1, length 3..9.
    void LongCopy(int offset, int length);
    // Long copy with a length byte: offset -8191..-1 (-8192 would read as the end code),
    // length 1..256.
    void LongCopyCounted(int offset, int length);
    // The end code (a long copy word of zero).
    void End();
    // Raw control bit and raw data byte, for streams no valid encoder would make.
    void Bit(int bit);
    void Byte(uint8_t byte);

    const std::vector<uint8_t>& Bytes() const { return out_; }

  private:
    std::vector<uint8_t> out_;
    size_t control_ = 0; // position of the control byte being filled
    int used_ = 8;       // bits of it used; 8 means a new one is due
};

// Compresses data into a complete PRS stream (with its end code).
std::vector<uint8_t> PrsEncode(const uint8_t* data, size_t size);
inline std::vector<uint8_t> PrsEncode(const std::vector<uint8_t>& data) {
    return PrsEncode(data.data(), data.size());
}
