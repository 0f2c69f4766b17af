// Chunk files: containers of console-made objects (model trees, texture lists, motions,
// cameras, lights), each a data chunk followed by a "POF0" chunk that lists its pointer words.
// ReadChunkFile takes one object out at a time into a block of its own with its pointers
// relocated; the caller then runs the object's type converter in the same conversion pass.
#pragma once
#include "src/gametypes.h"

// The 8-byte header of every chunk: four tag letters in file order, then the data size in
// host (little-endian) order.
struct KZS_CHUNK_HEADER {
    u8 tag[4];
    u32 size;
};
static_assert(sizeof(KZS_CHUNK_HEADER) == 8);

// A tag read as a big-endian number: the first letter is the most significant byte.
constexpr u32 KzChunkTag(char a, char b, char c, char d) {
    return ((u32)(u8)a << 24) | ((u32)(u8)b << 16) | ((u32)(u8)c << 8) | (u32)(u8)d;
}

// Tags reported to the caller.
enum : u32 {
    KZCHUNK_MODEL = KzChunkTag('K', 'Z', 'C', 'M'),
    KZCHUNK_MODEL_B = KzChunkTag('K', 'Z', 'B', 'M'),
    KZCHUNK_TEXLIST = KzChunkTag('K', 'Z', 'T', 'L'),
    KZCHUNK_KZCA = KzChunkTag('K', 'Z', 'C', 'A'),
    KZCHUNK_KZIN = KzChunkTag('K', 'Z', 'I', 'N'),
    KZCHUNK_KZLI = KzChunkTag('K', 'Z', 'L', 'I'),
    KZCHUNK_MOTION = KzChunkTag('N', 'M', 'D', 'M'),
    KZCHUNK_SHAPE = KzChunkTag('N', 'S', 'S', 'M'),
    KZCHUNK_CAMERA = KzChunkTag('N', 'C', 'A', 'M'),
    KZCHUNK_LIGHT = KzChunkTag('N', 'L', 'I', 'M'),
    KZCHUNK_REFUSED = KzChunkTag('*', '*', '*', '*'),
    KZCHUNK_POF0 = KzChunkTag('P', 'O', 'F', '0'),
};

// Takes the object of the chunk pair at image + *position (imageSize bytes in the whole image)
// into a new game block, relocates its pointer words, advances *position past the pair and
// stores the reported tag. The block is registered as a file image for the converters; give it
// back with ChunkObjectRelease. Null when the tag is not accepted ("****"), the allocation
// fails, or sizes, codes or pointer offsets run outside the image or the object (logged).
void* ReadChunkFile(const void* image, u32 imageSize, u32* position, u32* tag);

// Forgets the object's converter region and frees its block (deferred).
void ChunkObjectRelease(void* object);
