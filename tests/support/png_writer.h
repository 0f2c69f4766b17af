// Small PNG fixtures made by code: chunks with their checksums, and whole pictures whose image data
// is a zlib stream of stored (uncompressed) blocks, so that a test writes its pixels out as they are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The checksum of a chunk: CRC-32 over its type and data.
uint32_t PngCrc(const uint8_t* p, size_t n);
// One chunk: big-endian length, the four-letter type, the data, the checksum.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data);
// The eight-byte signature.
std::vector<uint8_t> PngSignature();
// IHDR's data: width, height, bit depth, colour type, compression 0, filter 0, interlace.
std::vector<uint8_t> PngIhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                 uint8_t interlace = 0);
// A zlib stream of stored blocks holding raw as it is.
std::vector<uint8_t> PngZlibStored(const std::vector<uint8_t>& raw);
// A whole picture: signature, IHDR, the extra chunks (PLTE, tRNS ... as made by PngChunk), one
// IDAT of the filtered rows (each row's filter byte first), IEND.
std::vector<uint8_t> PngPicture(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                const std::vector<uint8_t>& filteredRows,
                                const std::vector<std::vector<uint8_t>>& extra = {}, uint8_t interlace = 0);
// Rows of packed pixels (rowBytes each) with filter byte 0 in front of every row.
std::vector<uint8_t> PngUnfiltered(const std::vector<uint8_t>& packed, size_t rowBytes);
