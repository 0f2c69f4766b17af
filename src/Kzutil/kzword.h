// Words of file images read and written byte-wise: a record may lie on any address inside its
// image (and a damaged file may put one anywhere), so no word is read through a cast pointer.
#pragma once
#include <cstring>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztypes.h"

namespace kzword {

template <class Word> Word Rd(const void* p) {
    Word v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
template <class Word> void Wr(void* p, Word v) {
    std::memcpy(p, &v, sizeof(v));
}
inline constexpr auto Rd32 = Rd<u32>;
inline constexpr auto Rd16 = Rd<u16>;
inline constexpr auto Wr32 = Wr<u32>;
inline constexpr auto Wr16 = Wr<u16>;
// A big-endian word in host order.
inline u32 Be32(const void* p) {
    return kzSwap32(Rd32(p));
}
inline u16 Be16(const void* p) {
    return kzSwap16(Rd16(p));
}

} // namespace kzword
