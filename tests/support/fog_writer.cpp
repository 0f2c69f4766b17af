// Stage fog files for tests.
#include "tests/support/fog_writer.h"

#include <cstring>

namespace {
void PutBe32(std::string& s, size_t at, uint32_t v) {
    // The shifts run 24, 16, 8, 0, so 0x01020304 is stored as 01 02 03 04 on any host.
    for (int k = 0; k < 4; ++k)
        s[at + k] = char(v >> (24 - 8 * k));
}
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}
} // namespace

std::string FogFileBytes(uint32_t flags, uint32_t colour, float farDist, float nearDist) {
    std::string out(528, '\0');
    PutBe32(out, 0, flags);
    PutBe32(out, 4, colour);
    PutBe32(out, 8, Bits(farDist));
    PutBe32(out, 12, Bits(nearDist));
    // Each table word holds its own index: entry 5, at offset 36, reads 5.
    for (uint32_t i = 0; i < 128; ++i)
        PutBe32(out, 16 + i * 4, i);
    return out;
}
