// Console texture conversion: chunk parsing, the PVR converters (twiddled, code book, palette
// indices, bump) and the GVR converters (compressed, 5-bit/4-bit with alpha, 32-bit, 4-bit
// index), and the slot bookkeeping of kzTexSlotFromChunk.
#include "port/console_texture.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "engine/render_device.h"
#include "engine/render_resources.h"
#include "src/Kzutil/kztexture.h"

using Orvex::RenderCore::Texture;

namespace {

// Turns console picture chunks into device textures. TexChunkParse finds the picture chunk and
// reduces its header to seven info words, PvrImage or GvrImage rearranges the data into plain
// row-by-row levels in memory, and the current TextureMaker copies those into a texture.
// kzTexSlotFromChunk drives this and takes the slot before converting, so a picture that cannot be
// converted still has a slot, with no device texture. Pictures made in memory skip the first two
// steps through kzTexSlotFromPixels. The slot and surface tables and the replaceable maker are the
// shared state.
const char* const kLogModule = "ConsoleTexture";
// Largest side of a picture taken from console data: both consoles' texture units take at most
// 1024 x 1024 texels, so no real console texture is larger. A header asking for more is damage
// (a tiny archive could otherwise make a texture of tens of megabytes) and is refused.
const uint32_t kMaxSide = 1024;
// Largest side of a picture the program makes in memory (captures): the device's own limit.
const uint32_t kMaxMemorySide = 4096;

// Engine formats (the render device's table).
enum : int32_t {
    FMT_A8R8G8B8 = 2,
    FMT_R5G6B5 = 4,
    FMT_A1R5G5B5 = 6,
    FMT_A4R4G4B4 = 7,
    FMT_A8 = 8,
    FMT_DXT1 = 14
};

uint32_t Le32(const uint8_t* p) {
    // The top byte is made unsigned before its shift, because as an int it could run into the sign
    // bit. Reading byte by byte needs no alignment and does not depend on the host's byte order.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint32_t Be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint16_t Be16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

int BytesPerTexel(int32_t format) {
    switch (format) {
    case FMT_A8R8G8B8:
        return 4;
    case FMT_A8:
        return 1;
    // The block-compressed format has no whole byte count per texel and would wrongly get 2 here,
    // so callers handle it before asking.
    default:
        return 2;
    }
}

// Engine format of a PVR pixel format key; 0 for the YUV key and unknown keys.
int32_t PvrKeyFormat(uint32_t key) {
    switch (key) {
    case 0x00000000:
        return FMT_A1R5G5B5;
    case 0x08000000:
        return FMT_R5G6B5;
    case 0x10000000:
        return FMT_A4R4G4B4;
    case 0x20000000:
        return FMT_R5G6B5;
    // Both palette index keys end as one byte per texel holding the bare index; Index4Expand
    // widens the 4-bit ones to match.
    case 0x28000000:
        return FMT_A8;
    case 0x30000000:
        return FMT_A8;
    default:
        return 0;
    }
}

bool PvrHasMips(uint32_t dataFormat) {
    // Chooses which half of PvrImage runs. Formats 6 and 15 count as mipmapped but have no
    // converter there, so they yield a picture without levels.
    switch (dataFormat) {
    case 2:
    case 4:
    case 6:
    case 8:
    case 15:
    case 17:
    case 18:
        return true;
    default:
        return false;
    }
}

// Small code-book size by width; 0 when the width has none.
uint32_t SmallCodeBookSize(uint32_t width, bool mips) {
    // Sizes are in bytes and an entry takes 8 (four 16-bit texels), so 128 bytes hold 16 entries
    // and 1024 hold 128.
    if (mips) return width == 16 ? 128 : width == 32 ? 512 : 0;
    return width == 16 ? 128 : width == 32 ? 256 : width == 64 ? 1024 : 0;
}

// A level of side n: Morton copy of bpp-byte texels.
void TwiddledCopy(const uint8_t* src, uint32_t n, int bpp, uint8_t* dst) {
    // The side must be a power of two, and both buffers must hold n * n * bpp bytes; nothing is
    // checked here, so callers do it first.
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
            std::memcpy(dst + (y * n + x) * bpp, src + TwiddleIndex(x, y, n) * bpp, bpp);
}

// Code-book decode of a level of side n: one index byte per 2 x 2 block, twiddled over n/2. An
// index past the book's entries takes entry 0; returns how many did.
uint32_t CodeBookDecode(const uint8_t* book, uint32_t entries, const uint8_t* index, uint32_t n,
                        uint8_t* dst) {
    // A 1 x 1 level still has one index byte, so half is kept at 1. The bounds test in the inner
    // loop then lets only the block's top left texel through.
    uint32_t half = n / 2 ? n / 2 : 1;
    uint32_t past = 0;
    for (uint32_t by = 0; by < half; ++by) {
        for (uint32_t bx = 0; bx < half; ++bx) {
            uint32_t e = index[TwiddleIndex(bx, by, half)];
            if (e >= entries) {
                e = 0;
                ++past;
            }
            const uint8_t* block = book + e * 8; // top left, bottom left, top right, bottom right
            const uint32_t px[4] = {2 * bx, 2 * bx, 2 * bx + 1, 2 * bx + 1};
            const uint32_t py[4] = {2 * by, 2 * by + 1, 2 * by, 2 * by + 1};
            for (int k = 0; k < 4; ++k)
                if (px[k] < n && py[k] < n) std::memcpy(dst + (py[k] * n + px[k]) * 2, block + k * 2, 2);
        }
    }
    return past;
}

// 4-bit indices: each byte pair is a 2 x 2 block in twiddled order; one byte out per texel.
void Index4Expand(const uint8_t* src, uint32_t n, uint8_t* dst) {
    uint32_t half = n / 2;
    for (uint32_t by = 0; by < half; ++by) {
        for (uint32_t bx = 0; bx < half; ++bx) {
            // Bytes 0x21 and 0x43 give 1, 3 in the top row and 2, 4 in the bottom row: low nibbles
            // are the upper texels, and the second byte is the right column.
            const uint8_t* pair = src + TwiddleIndex(bx, by, half) * 2;
            uint32_t x = 2 * bx, y = 2 * by;
            dst[y * n + x] = pair[0] & 0x0F;
            dst[y * n + x + 1] = pair[1] & 0x0F;
            dst[(y + 1) * n + x] = pair[0] >> 4;
            dst[(y + 1) * n + x + 1] = pair[1] >> 4;
        }
    }
}

// Bump map to a grey 4-4-4-4 texel from the second byte of each twiddled texel.
void BumpToGrey(const uint8_t* src, uint32_t n, uint8_t* dst) {
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            uint8_t b = src[TwiddleIndex(x, y, n) * 2 + 1];
            // The factor spreads 0-255 over a full turn, and the sine is mapped to 0-15. Byte 0
            // gives 7.5, cut to 7 and repeated in four nibbles as 0x7777; byte 64, close to 90
            // degrees, gives 0.
            double v = (1.0 - std::sin(b * 1.4117647 * 3.14159265358979323846 / 180.0)) * 7.5;
            if (v < 0) v = 0;
            if (v > 15) v = 15;
            uint16_t t = uint16_t(int(v) * 0x1111);
            dst[(y * n + x) * 2] = uint8_t(t);
            dst[(y * n + x) * 2 + 1] = uint8_t(t >> 8);
        }
    }
}

uint8_t ReverseFields(uint8_t b) {
    // Swaps the order of the four 2-bit fields and keeps the bits inside each: 0x1B (0, 1, 2, 3)
    // becomes 0xE4 (3, 2, 1, 0).
    return uint8_t(((b & 0x03) << 6) | ((b & 0x0C) << 2) | ((b & 0x30) >> 2) | ((b & 0xC0) >> 6));
}

bool TooShort(const TexChunkInfo& info, uint32_t need, uint32_t have) {
    // Data longer than needed is accepted and its tail ignored. The sums passed in cannot wrap,
    // because both converters limit the sides to kMaxSide first.
    if (need <= have) return false;
    EngineLogRefusal(LOG_WARNING_2, kLogModule, std::to_string(info.globalIndex).c_str(),
                     "texture %d: picture data of %u bytes, %u needed; not converted", info.globalIndex, have,
                     need);
    return true;
}

// One line for a picture whose code-book indices named entries its book does not have.
void PastBook(const TexChunkInfo& info, uint32_t past, uint32_t entries) {
    if (!past) return;
    EngineLogRefusal(LOG_WARNING_2, kLogModule, std::to_string(info.globalIndex).c_str(),
                     "texture %d: %u code-book indices past its %u entries; entry 0 drawn for them",
                     info.globalIndex, past, entries);
}

// Null selects the built-in maker; a maker set here is never deleted by this code.
TextureMaker* gMaker = nullptr;

} // namespace

// Device operations the converters need beyond the texture object's own.
static void TextureMipsGenerate(Texture* texture) {
    if (Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice()) device->GenerateMipmaps(texture);
}

static Texture* TextureFromFileInMemory(const uint8_t* bytes, uint32_t size, int32_t mips) {
    Orvex::RenderCore::RenderDevice* device = CurrentRenderDevice();
    Texture* texture = new Texture();
    int32_t w = 0, h = 0, d = 0, format = 0, levels = mips;
    // The size is passed on as a signed 32-bit number, so anything above 0x7FFFFFFF would turn
    // negative.
    if (!device || size > 0x7FFFFFFFu ||
        !device->CreateTextureFromMemory(texture, 1, bytes, int32_t(size), &w, &h, &d, &format, &levels, 0)) {
        delete texture;
        return nullptr;
    }
    texture->width = w;
    texture->height = h;
    texture->format = format;
    texture->SetMipCount(levels);
    return texture;
}

// ---------------------------------------------------------------------------------------------
// Chunks and layout

uint32_t TwiddleIndex(uint32_t x, uint32_t y, uint32_t n) {
    // Interleaves the bits of x and y, with y in the lower bit of each pair. For x 3, y 1, n 4: b
    // = 2 adds 4 * 2 = 8 and b = 1 adds 3, giving 11. With n = 1 the loop does not run and the
    // index is 0. n must be a power of two.
    uint32_t t = 0;
    for (uint32_t b = n / 2; b >= 1; b /= 2) {
        uint32_t code = ((x & b) ? 2 : 0) | ((y & b) ? 1 : 0);
        t += b * b * code;
    }
    return t;
}

int TexLevelCount(uint32_t width) {
    // Gives 1 for width 1 and 11 for 1024. Other widths give 0, so the converters also use this as
    // their power-of-two test.
    for (int i = 0; i <= 10; ++i)
        if (width == (1u << i)) return i + 1;
    return 0;
}

uint32_t TexChunkParse(TexChunkInfo* out, const uint8_t* chunks, uint32_t size) {
    // Walks the chunks to the first picture chunk and returns its tag, or 0 if there is none or
    // the data is damaged. The header and data pointers in the result point into the caller's
    // buffer, which must stay alive until the conversion is done.
    if (!out || !chunks) return 0;
    uint32_t pos = 0;
    while (size - pos >= 8) {
        const uint8_t* c = chunks + pos;
        uint32_t tag = Le32(c);
        uint32_t len = Le32(c + 4);
        // Compared by subtraction, since pos + 8 + len could wrap for a huge length. Passing this
        // test also keeps pos from exceeding size, so the loop's own subtraction cannot wrap.
        if (len > size - pos - 8) {
            EngineLogWrite(LOG_WARNING_2, kLogModule, "texture chunk of %u bytes is cut off at %u", len,
                           size - pos - 8);
            return 0;
        }
        if (tag == kChunkGBIX) {
            // Counts only when it comes before the picture chunk, which ends the walk. A chunk too
            // short to hold an index is stepped over.
            if (len >= 4) out->globalIndex = int32_t(Be32(c + 8));
        } else if (tag == kChunkGVRT || tag == kChunkPVRT) {
            if (len < 8) {
                EngineLogWrite(LOG_WARNING_2, kLogModule,
                               "picture chunk of %u bytes is shorter than its header", len);
                return 0;
            }
            uint32_t* w = out->info;
            // Neither branch below sets w[1], and the PVR branch leaves w[6] alone, so both rely
            // on this clearing.
            std::memset(out->info, 0, sizeof(out->info));
            if (tag == kChunkGVRT) {
                uint32_t word = Le32(c + 8);
                // Read little-endian, the header's fourth byte is on top: bytes 00 00 02 0E give
                // data format 14 with bit 0x20000 set.
                w[0] = word >> 24;
                w[2] = (w[0] == 5 || w[0] == 8 || w[0] == 14) ? w[0] : 0;
                // Both values have the top bit set, and GvrImage looks at that bit alone, so a
                // parsed GVR picture gets generated mip levels either way.
                w[6] = (word & 0x20000) ? 0x80008000u : 0x80000000u;
                // GVR sizes are big-endian, while the PVR branch reads its sizes little-endian.
                w[3] = Be16(c + 12);
                w[4] = Be16(c + 14);
            } else {
                uint32_t h = Le16(c + 8);
                uint32_t word = Le32(c + 8);
                uint32_t pixel = h & 0xFF, data = h >> 8;
                // Puts the data format in the top byte, where PvrImage picks it up again.
                w[0] = h << 16;
                // For palette pictures the data format decides the key and the pixel format is
                // ignored, so these tests come first.
                if (data == 5 || data == 6) {
                    w[2] = 0x28000000;
                } else if (data == 7 || data == 8) {
                    w[2] = 0x30000000;
                } else if (word == 0x0E000000) {
                    w[0] = 0x01000000;
                    w[2] = 0x08000000;
                } else if (word == 0x0E080000) {
                    w[0] = 0x03000000;
                    w[2] = 0;
                } else if (pixel <= 4) {
                    // Pixel format 1 becomes 0x08000000 and 4 becomes 0x20000000, the bump key.
                    // Format 3 becomes 0x18000000, which PvrKeyFormat refuses.
                    w[2] = pixel * 0x08000000u;
                } else {
                    w[2] = 0xFFFFFFFFu; // no conversion
                }
                w[3] = Le16(c + 12);
                w[4] = Le16(c + 14);
            }
            w[5] = len - 8;
            out->header = c;
            out->chunkSize = len;
            // Skips 8 bytes of tag and length and the 8-byte picture header, which the data size
            // leaves out too.
            out->data = c + 16;
            out->dataSize = len - 8;
            return tag;
        }
        pos += 8 + len;
    }
    return 0;
}

uint32_t TexImagePitch(int32_t format, int32_t width) {
    // A block covers 4 x 4 texels in 8 bytes, and a partial block counts whole: width 4 gives 8
    // bytes, width 5 gives 16.
    if (format == FMT_DXT1) return uint32_t((width + 3) / 4) * 8;
    return uint32_t(width) * BytesPerTexel(format);
}

// ---------------------------------------------------------------------------------------------
// PVR

bool PvrImage(const TexChunkInfo& info, TexImage* out) {
    *out = TexImage();
    const uint32_t key = info.info[2];
    const int32_t format = PvrKeyFormat(key);
    // False means that no texture is to be made. True with no levels means that the format has no
    // converter or the data does not fit it: the texture is still created, but nothing is copied
    // into it.
    if (!format || !info.data) return false;
    const uint32_t dataFormat = (info.info[0] >> 24) & 0xFF;
    const uint32_t w = info.info[3], h = info.info[4];
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        EngineLogRefusal(LOG_WARNING_2, kLogModule, std::to_string(info.globalIndex).c_str(),
                         "texture %d: size %u x %u is outside 1-%u texels a side, as no console texture is; "
                         "not converted",
                         info.globalIndex, w, h, kMaxSide);
        return false;
    }
    const uint8_t* data = info.data;
    const uint32_t have = info.dataSize;
    const int bpp = BytesPerTexel(format);
    const bool bump = key == 0x20000000;
    out->format = format;
    out->width = int32_t(w);
    out->height = int32_t(h);
    // Counts the largest level only, also for mipmapped pictures.
    out->convertedSize = w * h * bpp;
    // Twiddled order is defined here only for squares with a power-of-two side, so every converter
    // except the rectangle copy requires this.
    const bool square = w == h && TexLevelCount(w) > 0;

    if (!PvrHasMips(dataFormat)) {
        std::vector<uint8_t> level(size_t(w) * h * bpp, 0);
        bool filled = false;
        // Adding 100 keeps bump pictures away from the ordinary converters: only 1 and 7 have a
        // bump form, and a bump rectangle (109) falls to the default.
        switch (bump ? dataFormat + 100 : dataFormat) {
        case 9: // rectangle
            if (TooShort(info, w * h * bpp, have)) break;
            std::memcpy(level.data(), data, level.size());
            filled = true;
            break;
        case 1:
        case 7: // twiddled, 8-bit palette
            if (!square || TooShort(info, w * w * bpp, have)) break;
            TwiddledCopy(data, w, bpp, level.data());
            filled = true;
            break;
        case 101:
        case 107:
            if (!square || TooShort(info, w * w * 2, have)) break;
            BumpToGrey(data, w, level.data());
            filled = true;
            break;
        case 3: // code book
            // The full book is 256 entries of 8 bytes, followed by one index per 2 x 2 block: side
            // 256 needs 2048 + 16384 = 18432 bytes. CodeBookDecode writes two bytes per texel,
            // which fits because TexChunkParse gives one-byte keys only to data formats 5 to 8.
            if (!square || w < 2 || TooShort(info, 2048 + (w / 2) * (w / 2), have)) break;
            // An index byte cannot exceed 255, so with 256 entries the returned count is always 0
            // and is not used.
            CodeBookDecode(data, 256, data + 2048, w, level.data());
            filled = true;
            break;
        case 16: { // small code book
            uint32_t book = SmallCodeBookSize(w, false);
            // Side 32 has a 256-byte book of 32 entries and 256 indices, 512 bytes in all. Index
            // bytes can name entries past so small a book, hence the report on the next line.
            if (!square || !book || TooShort(info, book + (w / 2) * (w / 2), have)) break;
            PastBook(info, CodeBookDecode(data, book / 8, data + book, w, level.data()), book / 8);
            filled = true;
            break;
        }
        case 5: // 4-bit palette indices
            if (!square || w < 2 || TooShort(info, w * w / 2, have)) break;
            Index4Expand(data, w, level.data());
            filled = true;
            break;
        default:
            break; // no converter: the texture stays as created
        }
        if (filled) out->levels.push_back(std::move(level));
        return true;
    }

    // Mipmapped: the data holds the levels from the smallest up.
    const int count = TexLevelCount(w);
    if (!square || !count) return true;
    // Stored largest first, as the texture numbers its levels, although the data runs the other
    // way.
    std::vector<std::vector<uint8_t>> levels(count);
    bool filled = true;
    switch (bump ? 0u : dataFormat) {
    case 2:
    case 8:
    case 18: {
        uint32_t offset = dataFormat == 18 ? 6 : 2;
        // Starts past the bytes in front of the 1 x 1 level. With side 4, 16-bit texels and offset
        // 2, the levels start at 2, 4 and 12 and end at 44.
        uint32_t pos = offset;
        for (int s = count - 1; s >= 0; --s) { // s: level index, smallest (count - 1) first
            uint32_t side = w >> s;
            uint32_t bytes = side * side * bpp;
            if (TooShort(info, pos + bytes, have)) {
                // One level cut short rejects the whole chain, so a texture is never filled with
                // only its small levels.
                filled = false;
                break;
            }
            levels[s].assign(size_t(bytes), 0);
            TwiddledCopy(data + pos, side, bpp, levels[s].data());
            pos += bytes;
        }
        break;
    }
    case 4:
    case 17: {
        uint32_t book = dataFormat == 4 ? 2048 : SmallCodeBookSize(w, true);
        // Only widths 16 and 32 have a small book in a mipmapped picture.
        if (!book) {
            filled = false;
            break;
        }
        uint32_t pos = book, past = 0;
        for (int s = count - 1; s >= 0; --s) {
            uint32_t side = w >> s;
            // Sides 1 and 2 both take one index byte, since 1 * 1 / 4 would round to 0; side 4
            // takes 4.
            uint32_t indexBytes = side * side / 4 ? side * side / 4 : 1;
            if (TooShort(info, pos + indexBytes, have)) {
                filled = false;
                break;
            }
            levels[s].assign(size_t(side) * side * 2, 0);
            past += CodeBookDecode(data, book / 8, data + pos, side, levels[s].data());
            pos += indexBytes;
        }
        // The count is summed over the levels, so a damaged picture is reported once and not per
        // level.
        if (filled) PastBook(info, past, book / 8);
        break;
    }
    default:
        filled = false;
        break; // 6 and the bump variants: nothing, or no converter
    }
    if (filled) out->levels = std::move(levels);
    return true;
}

// ---------------------------------------------------------------------------------------------
// GVR

bool GvrImage(const TexChunkInfo& info, TexImage* out) {
    *out = TexImage();
    if (!info.data) return false;
    const uint32_t dataFormat = info.info[2];
    const uint32_t w = info.info[3], h = info.info[4];
    const uint8_t* data = info.data;
    const uint32_t have = info.dataSize;
    int32_t format = 0;
    switch (dataFormat) {
    case 14:
        format = FMT_DXT1;
        break;
    case 5:
    case 6:
        format = FMT_A8R8G8B8;
        break;
    case 8:
        format = FMT_A8;
        break;
    default:
        return false;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        EngineLogRefusal(LOG_WARNING_2, kLogModule, std::to_string(info.globalIndex).c_str(),
                         "texture %d: size %u x %u is outside 1-%u texels a side, as no console texture is; "
                         "not converted",
                         info.globalIndex, w, h, kMaxSide);
        return false;
    }
    out->format = format;
    out->width = int32_t(w);
    out->height = int32_t(h);
    out->generateMips = int32_t(info.info[6]) < 0;
    // The compressed format takes half a byte per texel; this figure is not rounded up to whole
    // blocks as the level buffer is.
    out->convertedSize = format == FMT_DXT1 ? w * h / 2 : w * h * BytesPerTexel(format);
    const uint32_t pitch = TexImagePitch(format, int32_t(w));
    const uint32_t rows = format == FMT_DXT1 ? (h + 3) / 4 : h;
    std::vector<uint8_t> level(size_t(pitch) * rows, 0);
    // Console data is stored in whole tiles, so partial ones are rounded up: width 20 takes three
    // tiles of 8 or five of 4. Texels past the picture's edge are read over and not written.
    const uint32_t tilesX8 = (w + 7) / 8, tilesY8 = (h + 7) / 8;
    const uint32_t tilesX4 = (w + 3) / 4, tilesY4 = (h + 3) / 4;

    switch (dataFormat) {
    case 14: {
        // An 8 x 8 tile holds four 4 x 4 blocks of 8 bytes, so 32 bytes. The tiled formats below
        // also fill 32 bytes per tile.
        if (TooShort(info, tilesX8 * tilesY8 * 32, have)) return true;
        const uint8_t* src = data;
        for (uint32_t ty = 0; ty < tilesY8; ++ty) {
            for (uint32_t tx = 0; tx < tilesX8; ++tx) {
                // The source advances in the loop header, so a block skipped by continue is still
                // stepped over.
                for (int b = 0; b < 4; ++b, src += 8) {
                    uint32_t bx = tx * 2 + (b & 1), by = ty * 2 + (b >> 1);
                    if (bx >= tilesX4 || by >= tilesY4) continue; // a block past a tiny picture
                    uint8_t* d = level.data() + by * pitch + bx * 8;
                    // The two 16-bit end colours are big-endian in the data and little-endian in
                    // the engine's format, so each pair of bytes is swapped.
                    d[0] = src[1];
                    d[1] = src[0];
                    d[2] = src[3];
                    d[3] = src[2];
                    // Each byte is a row of four 2-bit colour choices. The console keeps the
                    // leftmost texel in the top bits and the engine's format keeps it in the
                    // lowest, so the fields are reversed.
                    for (int k = 0; k < 4; ++k)
                        d[4 + k] = ReverseFields(src[4 + k]);
                }
            }
        }
        break;
    }
    case 5: {
        if (TooShort(info, tilesX4 * tilesY4 * 32, have)) return true;
        const uint8_t* src = data;
        for (uint32_t ty = 0; ty < tilesY4; ++ty)
            for (uint32_t tx = 0; tx < tilesX4; ++tx)
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x, src += 2) {
                        uint32_t px = tx * 4 + x, py = ty * 4 + y;
                        if (px >= w || py >= h) continue;
                        uint16_t t = Be16(src);
                        uint32_t a, r, g, bl;
                        // The top bit picks the layout: set means opaque with 5 bits per colour,
                        // clear means 3 bits of alpha and 4 per colour. 0x7F00 becomes alpha 255,
                        // red 255, green and blue 0; an alpha of 3 becomes 3 * 255 / 7 = 109.
                        if (t & 0x8000) {
                            a = 255;
                            r = ((t >> 10) & 31) * 255 / 31;
                            g = ((t >> 5) & 31) * 255 / 31;
                            bl = (t & 31) * 255 / 31;
                        } else {
                            a = ((t >> 12) & 7) * 255 / 7;
                            r = ((t >> 8) & 15) * 17;
                            g = ((t >> 4) & 15) * 17;
                            bl = (t & 15) * 17;
                        }
                        uint32_t argb = (a << 24) | (r << 16) | (g << 8) | bl;
                        std::memcpy(level.data() + py * pitch + px * 4, &argb, 4);
                    }
        break;
    }
    case 6:
        if (TooShort(info, w * h * 4, have)) return true;
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(level.data() + y * pitch, data + y * w * 4, w * 4);
        break;
    case 8: {
        if (TooShort(info, tilesX8 * tilesY8 * 32, have)) return true;
        const uint8_t* src = data;
        for (uint32_t ty = 0; ty < tilesY8; ++ty)
            for (uint32_t tx = 0; tx < tilesX8; ++tx)
                for (uint32_t y = 0; y < 8; ++y)
                    for (uint32_t x = 0; x < 8; x += 2, ++src) {
                        uint32_t px = tx * 8 + x, py = ty * 8 + y;
                        if (py >= h) continue;
                        // Two texels share a byte, the left one in the high nibble. Multiplying by
                        // 17 spreads 0-15 over 0-255: 8 becomes 136 and 15 becomes 255.
                        if (px < w) level[py * pitch + px] = uint8_t((*src >> 4) * 17);
                        if (px + 1 < w) level[py * pitch + px + 1] = uint8_t((*src & 15) * 17);
                    }
        break;
    }
    }
    out->levels.push_back(std::move(level));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Device textures

TextureMaker::~TextureMaker() = default;

Texture* TextureMaker::FromImage(const TexImage& image) {
    // The caller receives the texture and releases it through Delete. It is returned even when
    // creation or a lock failed, so a non-null result does not prove that it is filled.
    if (!image.format || image.width < 1 || image.height < 1) return nullptr;
    Texture* texture = new Texture();
    int32_t mips = image.generateMips ? 0 : (image.levels.size() > 1 ? int32_t(image.levels.size()) : 1);
    // Without levels to copy and without generation the count is 0 as well, not 1.
    if (!image.generateMips && image.levels.empty()) mips = 0;
    texture->Create(1, image.width, image.height, 1, image.format, mips, Orvex::RenderCore::POOL_MANAGED, 0);
    for (size_t level = 0; level < image.levels.size() && texture->IsValid(); ++level) {
        uint8_t* bits = nullptr;
        int32_t pitch = 0;
        if (!texture->Lock(int32_t(level), &bits, &pitch, nullptr, 0) || !bits) break;
        // Sides halve per level and stop at 1, which matters for long, narrow pictures.
        int32_t w = image.width >> level, h = image.height >> level;
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        uint32_t rowBytes = TexImagePitch(image.format, w);
        uint32_t rows = image.format == FMT_DXT1 ? uint32_t(h + 3) / 4 : uint32_t(h);
        const std::vector<uint8_t>& src = image.levels[level];
        // Source rows are packed tightly while the device may pad its rows, so they are copied one
        // by one. The size test ends the copy at the last whole row of a level that is too short.
        for (uint32_t y = 0; y < rows && (y + 1) * rowBytes <= src.size(); ++y)
            std::memcpy(bits + y * pitch, src.data() + y * rowBytes, rowBytes);
        texture->Unlock();
    }
    // Comes after the copy, since the smaller levels are derived from the filled first one.
    if (image.generateMips && texture->IsValid()) TextureMipsGenerate(texture);
    return texture;
}

Texture* TextureMaker::FromMemory(const uint8_t* bytes, uint32_t size, int32_t mips) {
    if (!bytes || !size) return nullptr;
    return TextureFromFileInMemory(bytes, size, mips);
}

void TextureMaker::Delete(Texture* texture) {
    delete texture;
}

TextureMaker* TextureMaker::Instance() {
    static TextureMaker builtIn;
    // The built-in maker is created on the first call and lives until the program ends.
    return gMaker ? gMaker : &builtIn;
}

void TextureMaker::SetInstance(TextureMaker* maker) {
    // Passing null brings the built-in maker back. Ownership stays with the caller, who must keep
    // the maker alive while it is set.
    gMaker = maker;
}

// ---------------------------------------------------------------------------------------------
// Slots

KZS_TEXTURE_SLOT* TexSlotForIndex(int32_t globalIndex) {
    if (!kzTextureSlots || !kzTextureSurfaces) {
        EngineLogWrite(LOG_ERROR, kLogModule, "texture tables are not set up");
        return nullptr;
    }
    // -1 marks a free surface: a texture of that index would share its slot with every other one
    // without an index, on a surface the next texture is handed again.
    if (globalIndex == -1) {
        EngineLogRefusal(LOG_WARNING_2, kLogModule, "no global index",
                         "a texture without a global index is not loaded");
        return nullptr;
    }
    int32_t i = kzFindTextureByIndex(globalIndex);
    // A loaded index keeps its slot and surface, so pointers to them stay good and only the device
    // texture is replaced.
    if (i >= 0 && i < KZ_TEXTURE_TABLE_SIZE && kzTextureSlots[i].surface) {
        KZS_TEXTURE_SLOT* slot = &kzTextureSlots[i];
        if (slot->surface->deviceTexture) {
            TextureMaker::Instance()->Delete(slot->surface->deviceTexture);
            // Cleared at once, so a conversion that fails afterwards leaves null and not a deleted
            // texture.
            slot->surface->deviceTexture = nullptr;
        }
        // The list loaded now is one more user of the slot (and of its surface): the release of
        // the list that loaded it first must leave it to this one.
        slot->refCount += 1;
        slot->surface->refCount += 1;
        return slot;
    }
    KZS_TEXTURE_SLOT* slot = nullptr;
    KZS_TEXTURE_SURFACE* surface = nullptr;
    if (kzFindFreeTexture(&slot, &surface) < 0 || !slot || !surface) {
        EngineLogWrite(LOG_ERROR, kLogModule, "no free texture slot for texture %d", globalIndex);
        return nullptr;
    }
    slot->surface = surface;
    slot->refCount = 1;
    surface->refCount = 1;
    surface->id = globalIndex;
    surface->deviceTexture = nullptr;
    // Counts newly taken slots only; loading an index again returns earlier and leaves it
    // unchanged.
    KzLoadedTextureCount += 1;
    return slot;
}

namespace {
void SurfaceFill(KZS_TEXTURE_SURFACE* s, int32_t globalIndex, const uint32_t info[7]) {
    s->id = globalIndex;
    s->format = info[0];
    for (int k = 0; k < 5; ++k)
        s->info[k] = info[1 + k];
    s->flags = info[6];
}

void Install(KZS_TEXTURE_SLOT* slot, const TexImage& image, bool made) {
    KZS_TEXTURE_SURFACE* s = slot->surface;
    Texture* texture = made ? TextureMaker::Instance()->FromImage(image) : nullptr;
    s->deviceTexture = texture;
    // Replaces the raw data size that SurfaceFill stored, so SurfaceFill has to run first. A
    // failed conversion leaves size 0 and no texture.
    s->info[4] = made ? image.convertedSize : 0;
}
} // namespace

void PvrConvert(KZS_TEXTURE_SLOT* slot, const TexChunkInfo& info) {
    if (!slot || !slot->surface) return;
    TexImage image;
    bool made = PvrImage(info, &image);
    Install(slot, image, made);
}

void GvrConvert(KZS_TEXTURE_SLOT* slot, const TexChunkInfo& info) {
    if (!slot || !slot->surface) return;
    TexImage image;
    bool made = GvrImage(info, &image);
    Install(slot, image, made);
}

KZS_TEXTURE_SLOT* kzTexSlotFromChunk(int32_t globalIndex, const uint8_t* chunks, uint32_t size) {
    TexChunkInfo info;
    uint32_t tag = TexChunkParse(&info, chunks, size);
    if (!tag) {
        EngineLogWrite(LOG_WARNING_2, kLogModule, "texture %d: no picture chunk in %u bytes", globalIndex,
                       size);
        return nullptr;
    }
    // An index found in the chunks wins; the caller's is used only when the parse left -1.
    if (info.globalIndex == -1) info.globalIndex = globalIndex;
    KZS_TEXTURE_SLOT* slot = TexSlotForIndex(info.globalIndex);
    if (!slot) return nullptr;
    // The surface is described before converting, so its format and size are recorded even if the
    // conversion then fails.
    SurfaceFill(slot->surface, info.globalIndex, info.info);
    if (tag == kChunkPVRT)
        PvrConvert(slot, info);
    else
        GvrConvert(slot, info);
    return slot;
}

KZS_TEXTURE_SLOT* kzTexSlotFromPixels(int32_t globalIndex, const uint32_t* pixels, uint32_t width,
                                      uint32_t height) {
    // The side limit also keeps the byte count within 32 bits: 4096 * 4096 * 4 is 67,108,864.
    if (!pixels || width == 0 || height == 0 || width > kMaxMemorySide || height > kMaxMemorySide) {
        // A text canvas made afresh every frame asks again every frame: said at most once a second.
        EngineLogRefusal(LOG_WARNING_2, kLogModule, "memory texture",
                         "memory texture %d: no pixels or a size of %u x %u", globalIndex, width, height);
        return nullptr;
    }
    KZS_TEXTURE_SLOT* slot = TexSlotForIndex(globalIndex);
    if (!slot) return nullptr;
    TexImage image;
    image.format = FMT_A8R8G8B8;
    image.width = int32_t(width);
    image.height = int32_t(height);
    image.convertedSize = width * height * 4;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pixels);
    // The pixels are copied, so the caller may reuse its buffer after the call.
    image.levels.emplace_back(bytes, bytes + image.convertedSize);
    // Follows the layout TexChunkParse produces, with width and height at 3 and 4, so SurfaceFill
    // serves both paths.
    const uint32_t info[7] = {6, 0, 0, width, height, image.convertedSize, 0};
    SurfaceFill(slot->surface, globalIndex, info);
    Install(slot, image, true);
    return slot;
}
