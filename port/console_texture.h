// Console textures: chunk files with a "GBIX" chunk (global texture index) and a "PVRT" or
// "GVRT" picture chunk, parsed into a texture surface of the graphics library and converted
// into a device texture (de-twiddling, code books, palette indices, bump maps, tiled layouts,
// compressed blocks rewritten as DXT1). Every reader takes the length of its chunks and checks
// the picture data against what the header asks for before a texel is read.
#pragma once
#include <cstdint>
#include <vector>

struct KZS_TEXTURE_SLOT;
struct KZS_TEXTURE_SURFACE;
namespace Orvex::RenderCore {
class Texture;
}

// Chunk tags as read little-endian from the file.
constexpr uint32_t kChunkGBIX = 0x58494247; // "GBIX"
constexpr uint32_t kChunkPVRT = 0x54525650; // "PVRT"
constexpr uint32_t kChunkGVRT = 0x54525647; // "GVRT"

// What the chunks say about a picture: the surface's global index and information words 1 to 7
// (format, 0, pixel format key or data format, width, height, data size, attribute flags).
struct TexChunkInfo {
    int32_t globalIndex = -1; // from "GBIX"; -1 when there was none
    uint32_t info[7] = {};
    const uint8_t* header = nullptr; // the picture chunk
    uint32_t chunkSize = 0;          // bytes of the picture chunk after its 8-byte header
    const uint8_t* data = nullptr;   // picture data (16 bytes into the chunk)
    uint32_t dataSize = 0;           // bytes of picture data there are
};

// Walks the chunks (size bytes); returns the tag of the picture chunk ("PVRT" or "GVRT"), or
// 0 when the chunks end without one or a chunk is cut off or shorter than its header.
uint32_t TexChunkParse(TexChunkInfo* out, const uint8_t* chunks, uint32_t size);

// Index of texel (x, y) in a twiddled square of side n (the bits of x the higher of each pair).
uint32_t TwiddleIndex(uint32_t x, uint32_t y, uint32_t n);
// Mip levels for a width (1 -> 1, 2 -> 2, ..., 1024 -> 11); 0 for other widths.
int TexLevelCount(uint32_t width);

// A converted picture in an engine format: every level's texels, rows packed (block rows for
// DXT1). An image without levels stands for a texture that is made but left unfilled.
struct TexImage {
    int32_t format = 0; // engine format (0: no texture is made)
    int32_t width = 0, height = 0;
    bool generateMips = false;                // make the lower levels from level 0 on the device
    uint32_t convertedSize = 0;               // information word 6 after the conversion
    std::vector<std::vector<uint8_t>> levels; // largest first
};
// Row pitch of a level in bytes (a DXT1 row is a row of 4 x 4 blocks).
uint32_t TexImagePitch(int32_t format, int32_t width);

// Converts a picture chunk as PvrConvert and GvrConvert do, without a device: true when a
// texture is to be made (the image may then be unfilled).
bool PvrImage(const TexChunkInfo& info, TexImage* out);
bool GvrImage(const TexChunkInfo& info, TexImage* out);

// Makes device textures for the loaders. Tests may put a recording stand-in in.
class TextureMaker {
  public:
    virtual ~TextureMaker();
    // A texture of the image's format and size filled from its levels; null when none is made.
    virtual Orvex::RenderCore::Texture* FromImage(const TexImage& image);
    // A texture from an image file in memory (DDS or PNG); mips 0 = the default level count.
    virtual Orvex::RenderCore::Texture* FromMemory(const uint8_t* bytes, uint32_t size, int32_t mips);
    virtual void Delete(Orvex::RenderCore::Texture* texture);

    static TextureMaker* Instance();
    static void SetInstance(TextureMaker* maker); // null: the built-in one; not owned
};

// Finds the slot of a global index (deleting the device texture its surface held) or allocates
// one; null when the tables are full or missing, or for index -1 (which names no texture; logged).
// A slot found in use counts one more user (slot and surface), a new one starts at one: each list
// entry that takes the slot is given back by its list's release (kzTextureEntryLoaded gives back
// the count of an entry that already named it).
KZS_TEXTURE_SLOT* TexSlotForIndex(int32_t globalIndex);

// Parses the chunks and converts the picture into the slot of its global index (the "GBIX"
// index wins over the one passed). The slot, or null when none could be had or the chunks
// hold no picture.
KZS_TEXTURE_SLOT* kzTexSlotFromChunk(int32_t globalIndex, const uint8_t* chunks, uint32_t size);
// Makes the slot of a global index hold a 32-bit memory picture of width x height texels (ARGB
// words, rows packed), as the library's memory textures are. The slot, or null when none could
// be had or the size is out of range.
KZS_TEXTURE_SLOT* kzTexSlotFromPixels(int32_t globalIndex, const uint32_t* pixels, uint32_t width,
                                      uint32_t height);
// Convert the picture chunk of info into the surface's device texture.
void PvrConvert(KZS_TEXTURE_SLOT* slot, const TexChunkInfo& info);
void GvrConvert(KZS_TEXTURE_SLOT* slot, const TexChunkInfo& info);
