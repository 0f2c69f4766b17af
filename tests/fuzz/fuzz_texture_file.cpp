// Fuzz target: texture pictures (DDS or PNG) as loose files and package members hand them to the
// device: the bytes are made into a texture of the recording device, which is then deleted.
//
// Each input runs as it stands, and again from the end of a big block (which a 32-bit process maps
// above 2 GB, where a length added to a pointer wraps; a read past the input's end still meets the
// sanitizer's guard). A PNG picture also runs in variants that byte mutations seldom reach: one
// chunk's length set to a length of any size (small, its own and a little more or less, the bytes
// left and past them, 145 MB, 2^31 - 1, 0x90000000, 0xFFFFFFFF, any 32-bit word) with its checksum
// made right where it can be, an empty image data chunk before the first, and the stream cut inside
// a chunk. The input's hash chooses chunk, length and cut, so a run depends on its inputs only.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "port/console_texture.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/png_writer.h"

namespace fuzz_texture_file {

using Bytes = std::vector<uint8_t>;

GpuFixture* gpu = nullptr;

void SetUp() {
    gpu = new GpuFixture(64, 64);
}

// Makes a texture of the bytes at the end of a block of at least `room` bytes, and deletes it.
void RunFrom(const uint8_t* data, size_t size, size_t room) {
    const size_t blockSize = size > room ? size : room;
    uint8_t* block = (uint8_t*)std::malloc(blockSize ? blockSize : 1);
    if (!block) return;
    uint8_t* at = block + (blockSize - size);
    if (size) std::memcpy(at, data, size);
    Orvex::RenderCore::Texture* texture = TextureMaker::Instance()->FromMemory(at, (uint32_t)size, 0);
    if (texture) TextureMaker::Instance()->Delete(texture);
    std::free(block);
}

uint64_t Hash(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint32_t Be32At(const Bytes& b, size_t at) {
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
}

// Where the chunks of a PNG stream start, as far as their lengths hold.
std::vector<size_t> ChunkStarts(const Bytes& b) {
    std::vector<size_t> starts;
    size_t at = 8;
    while (at + 8 <= b.size() && starts.size() < 64) {
        starts.push_back(at);
        const uint64_t next = (uint64_t)at + 12 + Be32At(b, at);
        if (next > b.size()) break;
        at = (size_t)next;
    }
    return starts;
}

// A length for a chunk of `own` bytes with `left` bytes after its header.
uint32_t LengthOfAnySize(uint64_t h, uint32_t own, uint32_t left) {
    const uint32_t table[] = {0,          1,          4,          13,          256,        768,
                              769,        65536,      own - 1,    own + 1,     own + 4,    left,
                              left + 1,   left + 4,   left + 64,  1u << 20,    0x08A00000, 0x09100000,
                              0x10000000, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000u, 0x90000000u, 0xFFFFFFF0u,
                              0xFFFFFFFFu};
    const uint32_t n = sizeof table / sizeof table[0];
    const uint32_t pick = (uint32_t)(h % (n + 2));
    if (pick == n) return (uint32_t)(h >> 24);                 // any word
    if (pick == n + 1) return (uint32_t)((h >> 24) % (left + 65)); // any length up to past the end
    return table[pick];
}

int FuzzOne(const uint8_t* data, size_t size) {
    RunFrom(data, size, 0);
    RunFrom(data, size, 1 << 20);
    const Bytes in(data, data + size);
    if (size < 8 || std::memcmp(data, PngSignature().data(), 8) != 0) return 0;
    const std::vector<size_t> starts = ChunkStarts(in);
    if (starts.empty()) return 0;
    const uint64_t h = Hash(data, size);

    // One chunk's length of any size; a shorter one gets a right checksum after its new end.
    {
        Bytes b = in;
        const size_t at = starts[(h >> 8) % starts.size()];
        const uint32_t own = Be32At(b, at);
        const uint32_t left = (uint32_t)(b.size() - at - 8);
        const uint32_t length = LengthOfAnySize(h * 0x9E3779B97F4A7C15ull, own, left);
        PutBe32(b, at, length);
        if ((uint64_t)length + 4 <= left) PutBe32(b, at + 8 + length, PngCrc(b.data() + at + 4, 4 + (size_t)length));
        RunFrom(b.data(), b.size(), 1 << 20);
    }
    // An empty image data chunk before the first (after the header when there is none).
    {
        size_t at = starts.size() > 1 ? starts[1] : starts[0];
        for (size_t s : starts)
            if (std::memcmp(in.data() + s + 4, "IDAT", 4) == 0) {
                at = s;
                break;
            }
        Bytes b(in.begin(), in.begin() + (ptrdiff_t)at);
        const Bytes empty = PngChunk("IDAT", {});
        b.insert(b.end(), empty.begin(), empty.end());
        b.insert(b.end(), in.begin() + (ptrdiff_t)at, in.end());
        RunFrom(b.data(), b.size(), 1 << 20);
    }
    // The stream cut inside a chunk.
    {
        const size_t at = starts[(h >> 20) % starts.size()];
        const size_t cut = at + 1 + (size_t)((h >> 32) % (in.size() - at));
        RunFrom(in.data(), cut < in.size() ? cut : in.size() - 1, 1 << 20);
    }
    return 0;
}

FuzzTargetRegistrar registrar({"texture_file", FuzzOne, SetUp});

} // namespace fuzz_texture_file
