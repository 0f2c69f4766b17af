// Byte-order reversal of element arrays (console data is big-endian).
#pragma once
#include <cstdint>

// Reverses the bytes of each of count elements of elementSize bytes from source into
// destination (the same array for an in-place swap; element size 1 copies). Nothing when a
// pointer is null or the size or the count is not positive.
void ByteOrderSwap(const void* source, void* destination, int32_t elementSize, int32_t count);
