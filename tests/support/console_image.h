// Builder of big-endian console images for tests: records are appended word by word in the
// console's byte order; pointer words hold either file offsets or console addresses
// (consoleBase + offset), as the loader under test expects.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

class ConsoleImage {
  public:
    // consoleBase 0: pointer words are file offsets; else console addresses.
    explicit ConsoleImage(uint32_t consoleBase = 0) : consoleBase_(consoleBase) {}

    uint32_t Size() const { return (uint32_t)bytes_.size(); }
    uint32_t ConsoleBase() const { return consoleBase_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    uint32_t Put32(uint32_t v);
    uint32_t PutF(float f);
    uint32_t Put16(uint16_t v);
    uint32_t Put8(uint8_t v);
    // A pointer word to offset target (0 target writes a null word).
    uint32_t PutPtr(uint32_t target);
    // Zero bytes, returns the offset of the first.
    uint32_t Reserve(uint32_t n);
    void Align(uint32_t n);

    // Patching words already written.
    void Set32(uint32_t off, uint32_t v);
    void SetF(uint32_t off, float f);
    void Set16(uint32_t off, uint16_t v);
    void SetPtr(uint32_t off, uint32_t target);

    // The value a pointer word to offset target holds (before conversion).
    uint32_t PtrValue(uint32_t target) const { return target == 0 ? 0 : consoleBase_ + target; }

  private:
    std::vector<uint8_t> bytes_;
    uint32_t consoleBase_;
};

// Host-order helpers for checking converted images.
inline uint32_t HostWord(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float HostFloat(const void* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
