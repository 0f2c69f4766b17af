// Chunk file reader: one object at a time, copied out and relocated by its "POF0" chunk.
#include "src/Kzutil/kzchunkfile.h"

#include <cstring>

#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/gamelog.h"
#include "src/memmgr.h"

// Takes one object at a time out of a chunk file held in memory and turns the file offsets inside
// it into host pointers. ReadChunkFile checks the header, copies the data into a new block,
// registers it with the converters and has Relocate patch the words named by a following POF0
// chunk. The caller's position carries the progress from one call to the next, so chunks are read
// in file order. ChunkObjectRelease undoes both the registration and the allocation.
static const char* const ChunkSource = ".\\src\\Kzutil\\Binary\\nuBinary";
enum { CHUNK_ALLOC_LINE = 213 };

struct ChunkTagMap {
    u32 fileTag;
    u32 reported;
};
// The second form of each pair is the other console platform's tag.
static const ChunkTagMap ChunkTags[] = {
    {KzChunkTag('K', 'Z', 'C', 'M'), KZCHUNK_MODEL},   {KzChunkTag('G', 'Z', 'C', 'M'), KZCHUNK_MODEL},
    {KzChunkTag('G', 'Z', 'B', 'M'), KZCHUNK_MODEL_B}, {KzChunkTag('K', 'Z', 'T', 'L'), KZCHUNK_TEXLIST},
    {KzChunkTag('G', 'Z', 'T', 'L'), KZCHUNK_TEXLIST}, {KzChunkTag('K', 'Z', 'C', 'A'), KZCHUNK_KZCA},
    {KzChunkTag('K', 'Z', 'I', 'N'), KZCHUNK_KZIN},    {KzChunkTag('K', 'Z', 'L', 'I'), KZCHUNK_KZLI},
    {KzChunkTag('N', 'M', 'D', 'M'), KZCHUNK_MOTION},  {KzChunkTag('G', 'M', 'D', 'M'), KZCHUNK_MOTION},
    {KzChunkTag('N', 'S', 'S', 'M'), KZCHUNK_SHAPE},   {KzChunkTag('G', 'S', 'S', 'M'), KZCHUNK_SHAPE},
    {KzChunkTag('G', 'C', 'A', 'M'), KZCHUNK_CAMERA},  {KzChunkTag('G', 'L', 'I', 'M'), KZCHUNK_LIGHT},
};

static u32 ReportedTag(u32 fileTag) {
    for (const ChunkTagMap& m : ChunkTags)
        if (m.fileTag == fileTag) return m.reported;
    return KZCHUNK_REFUSED;
}

// Built from single bytes, since a chunk may start at any address. Tags and pointer words are
// big-endian, chunk sizes little-endian.
static u32 ReadBe32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}
static u32 ReadLe32(const u8* p) {
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

static void* Refuse(void* block, const char* what, u32 at) {
    GameLogWarn("ReadChunkFile: %s at offset %u; object refused", what, at);
    if (block) MemFreeG(block, ChunkSource, CHUNK_ALLOC_LINE);
    return nullptr;
}

// Walks the relocation codes at codes[0..size) over the copied object. Returns the number of
// one-word step codes (0x41), or -1 when a code is cut short or a word lies outside the object.
static s32 Relocate(u8* block, u32 objectSize, const u8* codes, u32 size, u32 at) {
    // Byte offset from the object's start. One code can step almost 4 GB, so 64 bits keep the sum
    // from wrapping back inside the object.
    u64 cursor = 0;
    s32 oneWordSteps = 0;
    u32 i = 0;
    while (i < size) {
        u8 b = codes[i];
        // The top two bits choose the code's length and the other six begin the step, counted in
        // words: 0x42 moves 8 bytes, 0x81 0x00 moves 256 words or 1024 bytes.
        u32 len = (b >> 6) == 2 ? 2 : (b >> 6) == 3 ? 4 : 1;
        if (len > size - i) {
            GameLogWarn("ReadChunkFile: relocation code cut short at offset %u", at + i);
            return -1;
        }
        u32 step;
        switch (b >> 6) {
        case 0:
            i += 1;
            continue; // padding
        case 1:
            step = b & 0x3F;
            break;
        case 2:
            step = ((u32)(b & 0x3F) << 8) | codes[i + 1];
            break;
        default:
            step =
                ((u32)(b & 0x3F) << 24) | ((u32)codes[i + 1] << 16) | ((u32)codes[i + 2] << 8) | codes[i + 3];
            break;
        }
        // Counted before the claim below, so a word that an earlier step took still counts.
        if (b == 0x41) oneWordSteps++;
        i += len;
        cursor += 4ull * step;
        if (cursor + 4 > objectSize) {
            GameLogWarn("ReadChunkFile: pointer word at %llu lies outside the %u-byte object",
                        (unsigned long long)cursor, objectSize);
            return -1;
        }
        u8* word = block + cursor;
        // Each relocated word is claimed as a pointer: no later step of the pass turns it again.
        if (ConvertStep(word, 4, CONVERT_UNIT_POINTER) != CONVERT_STEP_NOW) continue;
        // The word holds an offset from the object's start. Zero stays null, and an offset equal
        // to the object's size is already outside.
        u32 v = ReadBe32(word);
        if (v != 0) {
            if (v >= objectSize) {
                GameLogWarn("ReadChunkFile: pointer to offset %u lies outside the %u-byte object", v,
                            objectSize);
                return -1;
            }
            v = (u32)(uintptr_t)(block + v);
        }
        std::memcpy(word, &v, 4);
    }
    return oneWordSteps;
}

void* ReadChunkFile(const void* image, u32 imageSize, u32* position, u32* tag) {
    if (tag) *tag = KZCHUNK_REFUSED;
    if (!image || !position) return nullptr;
    const u8* img = (const u8*)image;
    u32 pos = *position;
    // The first test keeps the subtraction from wrapping. A position exactly at the end is the
    // normal end of the file and is not logged.
    if (pos > imageSize || imageSize - pos < 8) {
        if (pos < imageSize) GameLogWarn("ReadChunkFile: chunk header cut short at offset %u", pos);
        return nullptr;
    }
    const u32 fileTag = ReadBe32(img + pos);
    const u32 size = ReadLe32(img + pos + 4);
    const u32 at = pos;
    pos += 8;
    *position = pos;
    const u32 reported = ReportedTag(fileTag);
    if (reported == KZCHUNK_REFUSED) return nullptr;
    if (size > imageSize - pos) return Refuse(nullptr, "data chunk runs past the file", at);
    // From here on a null return can come with an accepted tag, so callers must test the pointer
    // and not the tag.
    if (tag) *tag = reported;

    u8* block = (u8*)MemAllocG(size, ChunkSource, CHUNK_ALLOC_LINE);
    if (!block) return nullptr;
    std::memcpy(block, img + pos, size);
    pos += size;
    *position = pos;
    // Registered before its relocation, so that the relocated words are claimed in its region.
    const bool registered = size && ConvertImageRegister(block, size);
    // Without a region the words are still relocated, but converters that check their spans will
    // leave the object alone.
    if (size && !registered)
        GameLogWarn("ReadChunkFile: no converter region left for the object at offset %u", at);
    // The region goes before the block, so the table never names freed memory.
    auto refuse = [&](const char* what, u32 where) {
        if (registered) ConvertRegionRelease(block);
        return Refuse(block, what, where);
    };

    s32 oneWordSteps = 0;
    if (imageSize - pos >= 4) {
        const u32 next = ReadBe32(img + pos);
        pos += 4;
        *position = pos;
        if (next == KZCHUNK_POF0) {
            if (imageSize - pos < 4) return refuse("relocation chunk header cut short", pos);
            const u32 codeSize = ReadLe32(img + pos);
            pos += 4;
            // An overrunning size leaves no place to resume, so the position moves to the end of
            // the image and the next call returns null.
            if (codeSize > imageSize - pos) {
                *position = imageSize;
                return refuse("relocation chunk runs past the file", pos - 8);
            }
            *position = pos + codeSize;
            // The position is already past the codes, so a refusal here still lets the caller go
            // on to the next object.
            oneWordSteps = Relocate(block, size, img + pos, codeSize, pos);
            if (oneWordSteps < 0) return refuse("bad relocation chunk", pos - 8);
        }
    }

    if (reported == KZCHUNK_MOTION) {
        // The node count goes into bits 4-15 of the motion header's channel halfword (offset
        // 10, still big-endian), where the motion converter reads it.
        if (size < 12) return refuse("motion header cut short", at);
        // With two channels (0x0002) and five counted steps the halfword becomes 0x0052.
        // ByteSwapMotion later takes the count from the upper twelve bits, which hold at most
        // 4095, and strips them.
        u32 half = ((u32)block[10] << 8) | block[11];
        if ((u32)oneWordSteps > 0xFFFu) return refuse("motion with more node entries than fit", at);
        half |= (u32)oneWordSteps << 4;
        block[10] = (u8)(half >> 8);
        block[11] = (u8)half;
    }
    return block;
}

// Releasing the region also clears cached polygon lists that point into the block, so it must come
// before the free.
void ChunkObjectRelease(void* object) {
    if (!object) return;
    ConvertRegionRelease(object);
    MemFreeG(object, ChunkSource, CHUNK_ALLOC_LINE);
}
