// Byte-order reversal of element arrays.
#include "engine/byte_order.h"

#include <cstring>

// Reverses each element on its own and leaves the order of the elements as it is. Elements of up
// to 16 bytes go through a local copy, so an in-place swap does not read bytes it has already
// overwritten: 11 22 33 44 becomes 44 33 22 11.
void ByteOrderSwap(const void* source, void* destination, int32_t elementSize, int32_t count) {
    if (!source || !destination || elementSize <= 0 || count <= 0) return;
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    uint8_t element[16];
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* in = from + size_t(i) * elementSize;
        uint8_t* out = to + size_t(i) * elementSize;
        if (elementSize <= int32_t(sizeof element)) {
            std::memcpy(element, in, elementSize);
            for (int32_t b = 0; b < elementSize; ++b)
                out[b] = element[elementSize - 1 - b];
        } else {
            // Longer elements are moved first and then reversed in the destination from both ends
            // inward; the middle byte of an odd size stays put.
            if (in != out) std::memmove(out, in, elementSize);
            for (int32_t lo = 0, hi = elementSize - 1; lo < hi; ++lo, --hi) {
                uint8_t t = out[lo];
                out[lo] = out[hi];
                out[hi] = t;
            }
        }
    }
}
