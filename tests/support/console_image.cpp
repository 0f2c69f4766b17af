// Big-endian console-image builder for tests.
#include "tests/support/console_image.h"

// Appends and patches big-endian values in one byte buffer. The Put calls return the offset where
// the value starts, which callers hand to PutPtr or SetPtr as a target. None of them aligns, so
// call Align where a record needs it.
uint32_t ConsoleImage::Put32(uint32_t v) {
    uint32_t off = Size();
    bytes_.push_back((uint8_t)(v >> 24));
    bytes_.push_back((uint8_t)(v >> 16));
    bytes_.push_back((uint8_t)(v >> 8));
    bytes_.push_back((uint8_t)v);
    return off;
}

uint32_t ConsoleImage::PutF(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return Put32(v);
}

uint32_t ConsoleImage::Put16(uint16_t v) {
    uint32_t off = Size();
    bytes_.push_back((uint8_t)(v >> 8));
    bytes_.push_back((uint8_t)v);
    return off;
}

uint32_t ConsoleImage::Put8(uint8_t v) {
    uint32_t off = Size();
    bytes_.push_back(v);
    return off;
}

uint32_t ConsoleImage::PutPtr(uint32_t target) {
    return Put32(PtrValue(target));
}

uint32_t ConsoleImage::Reserve(uint32_t n) {
    uint32_t off = Size();
    bytes_.resize(bytes_.size() + n, 0);
    return off;
}

// Pads with zeros up to a multiple of n, which must not be 0: size 10 with n 4 becomes 12.
void ConsoleImage::Align(uint32_t n) {
    while (bytes_.size() % n)
        bytes_.push_back(0);
}

void ConsoleImage::Set32(uint32_t off, uint32_t v) {
    // Patching past the end grows the image: offset 8 in a 4-byte image gives 12 bytes, with 4 to
    // 7 zero.
    if (off + 4 > Size()) bytes_.resize(off + 4, 0);
    bytes_[off] = (uint8_t)(v >> 24);
    bytes_[off + 1] = (uint8_t)(v >> 16);
    bytes_[off + 2] = (uint8_t)(v >> 8);
    bytes_[off + 3] = (uint8_t)v;
}

void ConsoleImage::SetF(uint32_t off, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Set32(off, v);
}

void ConsoleImage::Set16(uint32_t off, uint16_t v) {
    if (off + 2 > Size()) bytes_.resize(off + 2, 0);
    bytes_[off] = (uint8_t)(v >> 8);
    bytes_[off + 1] = (uint8_t)v;
}

// Lets an earlier record point to data appended after it.
void ConsoleImage::SetPtr(uint32_t off, uint32_t target) {
    Set32(off, PtrValue(target));
}
