// Console texture conversion: twiddling, the PVR and GVR converters with hand-computed texels,
// chunk parsing against cut-off and undersized chunks, and the slot bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "port/console_texture.h"
#include "engine/log.h"
#include "platform/system.h"
#include "engine/render_resources.h"
#include "src/Kzutil/kztexture.h"
#include "tests/support/texture_archive.h"
#include "tests/support/texture_writer.h"

namespace {

uint16_t Texel16(const std::vector<uint8_t>& level, uint32_t i) {
    return uint16_t(level[2 * i] | (level[2 * i + 1] << 8));
}
uint32_t Texel32(const std::vector<uint8_t>& level, uint32_t i) {
    uint32_t v;
    std::memcpy(&v, &level[4 * i], 4);
    return v;
}

TexChunkInfo Parse(const std::vector<uint8_t>& chunks, uint32_t expectTag) {
    TexChunkInfo info;
    EXPECT_EQ(TexChunkParse(&info, chunks.data(), uint32_t(chunks.size())), expectTag);
    return info;
}

} // namespace

TEST(ConsoleTexture, TwiddleIndex) {
    struct Case {
        uint32_t x, y, n, t;
    } cases[] = {{1, 0, 4, 2}, {0, 1, 4, 1}, {3, 3, 4, 15}, {0, 0, 1, 0}, {5, 2, 8, 0x26}};
    for (const Case& c : cases) {
        EXPECT_EQ(TwiddleIndex(c.x, c.y, c.n), c.t) << c.x << "," << c.y;
        EXPECT_EQ(FixtureTwiddle(c.x, c.y, c.n), c.t);
    }
    EXPECT_EQ(TexLevelCount(1), 1);
    EXPECT_EQ(TexLevelCount(1024), 11);
    EXPECT_EQ(TexLevelCount(48), 0);
}

TEST(ConsoleTexture, ChunksWithGbixAndBadSizes) {
    std::vector<uint8_t> good = Concat(GbixChunk(1234), GvrtChunk(6, 1, 1, {1, 2, 3, 4}));
    TexChunkInfo info = Parse(good, kChunkGVRT);
    EXPECT_EQ(info.globalIndex, 1234);
    EXPECT_EQ(info.info[0], 6u);
    EXPECT_EQ(info.info[3], 1u);
    EXPECT_EQ(info.info[5], 4u); // chunk size - 8
    EXPECT_EQ(info.info[6], 0x80000000u);
    EXPECT_EQ(Parse(GvrtChunk(5, 4, 4, {}, true), kChunkGVRT).info[6], 0x80008000u);
    EXPECT_EQ(Parse(GvrtChunk(8, 8, 8, {}), kChunkGVRT).info[2], 8u);

    for (size_t cut = 0; cut < good.size(); ++cut) {
        TexChunkInfo partial;
        EXPECT_EQ(TexChunkParse(&partial, good.data(), uint32_t(cut)), 0u) << cut;
    }
    std::vector<uint8_t> tiny = {'G', 'V', 'R', 'T', 4, 0, 0, 0, 0, 0, 0, 0}; // shorter than its header
    TexChunkInfo none;
    EXPECT_EQ(TexChunkParse(&none, tiny.data(), uint32_t(tiny.size())), 0u);
    std::vector<uint8_t> huge = GvrtChunk(6, 1, 1, {1, 2, 3, 4});
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    EXPECT_EQ(TexChunkParse(&none, huge.data(), uint32_t(huge.size())), 0u);
}

TEST(ConsoleTexture, PvrHeaderWords) {
    struct Case {
        uint8_t pixel, data;
        uint32_t word1, word3;
    } cases[] = {{1, 1, 0x01010000, 0x08000000}, {2, 9, 0x09020000, 0x10000000},
                 {4, 1, 0x01040000, 0x20000000}, {1, 5, 0x05010000, 0x28000000},
                 {1, 8, 0x08010000, 0x30000000}, {0, 3, 0x03000000, 0}};
    for (const Case& c : cases) {
        TexChunkInfo info = Parse(PvrtChunk(c.pixel, c.data, 8, 8, {}), kChunkPVRT);
        EXPECT_EQ(info.info[0], c.word1);
        EXPECT_EQ(info.info[2], c.word3);
        EXPECT_EQ(info.info[6], 0u);
    }
    std::vector<uint8_t> odd = PvrtChunk(0, 0, 8, 8, {});
    odd[11] = 0x0E;
    TexChunkInfo info = Parse(odd, kChunkPVRT);
    EXPECT_EQ(info.info[0], 0x01000000u);
    EXPECT_EQ(info.info[2], 0x08000000u);
}

TEST(ConsoleTexture, PvrTwiddledAndRectangle) {
    std::vector<uint8_t> data(32);
    for (int i = 0; i < 16; ++i)
        data[2 * i] = uint8_t(i), data[2 * i + 1] = 0xA0;
    TexImage image;
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 1, 4, 4, data), kChunkPVRT), &image));
    EXPECT_EQ(image.format, 4); // R5G6B5
    ASSERT_EQ(image.levels.size(), 1u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Texel16(image.levels[0], y * 4 + x), 0xA000 | TwiddleIndex(x, y, 4));
    EXPECT_EQ(image.convertedSize, 32u);

    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(0, 9, 4, 4, data), kChunkPVRT), &image));
    EXPECT_EQ(image.format, 6); // A1R5G5B5
    EXPECT_EQ(image.levels[0], data);

    // Too little data: the texture is made but nothing is read.
    data.pop_back();
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 1, 4, 4, data), kChunkPVRT), &image));
    EXPECT_TRUE(image.levels.empty());
    // YUV converts nothing.
    EXPECT_FALSE(PvrImage(Parse(PvrtChunk(3, 1, 4, 4, data), kChunkPVRT), &image));
}

// A header asking for a side beyond 1024 texels (no console texture has one) is refused with one
// line, whatever data follows; 1024 itself is taken.
TEST(ConsoleTexture, SidesBeyondAnyConsoleTextureAreRefused) {
    const std::vector<uint8_t> few(32, 0x11);
    struct Case {
        uint16_t w, h;
        bool pvr, taken;
    } cases[] = {{4096, 4096, true, false},  {2048, 4, true, false},   {4, 1025, false, false},
                 {4096, 3968, false, false}, {1024, 1024, true, true}, {1024, 8, false, true}};
    for (const Case& c : cases) {
        TexImage image;
        EngineLogRefusalReset(); // a reason repeated within the second would be held back
        plat::DebugCaptureStart();
        const bool made = c.pvr ? PvrImage(Parse(PvrtChunk(1, 9, c.w, c.h, few), kChunkPVRT), &image)
                                : GvrImage(Parse(GvrtChunk(5, c.w, c.h, few), kChunkGVRT), &image);
        const std::string said = plat::DebugCaptureTake();
        EXPECT_EQ(made, c.taken) << c.w << " x " << c.h;
        EXPECT_EQ(said.find("as no console texture is") != std::string::npos, !c.taken) << said;
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(ConsoleTexture, PvrCodeBookOfWidth8) {
    std::vector<uint8_t> data(2048 + 16, 0);
    for (int e = 0; e < 256; ++e)
        for (int k = 0; k < 4; ++k)
            data[e * 8 + k * 2] = uint8_t(k), data[e * 8 + k * 2 + 1] = uint8_t(e);
    for (int i = 0; i < 16; ++i)
        data[2048 + i] = uint8_t(100 + i);
    TexImage image;
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 3, 8, 8, data), kChunkPVRT), &image));
    ASSERT_EQ(image.levels.size(), 1u);
    // Block (1, 2): index byte at twiddle(1, 2, 4) = 6; texels TL, BL, TR, BR = 0, 1, 2, 3.
    uint32_t e = 100 + TwiddleIndex(1, 2, 4);
    EXPECT_EQ(Texel16(image.levels[0], 4 * 8 + 2), (e << 8) | 0);
    EXPECT_EQ(Texel16(image.levels[0], 5 * 8 + 2), (e << 8) | 1);
    EXPECT_EQ(Texel16(image.levels[0], 4 * 8 + 3), (e << 8) | 2);
    EXPECT_EQ(Texel16(image.levels[0], 5 * 8 + 3), (e << 8) | 3);
    data.pop_back();
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 3, 8, 8, data), kChunkPVRT), &image));
    EXPECT_TRUE(image.levels.empty());
}

TEST(ConsoleTexture, SmallCodeBookIndicesPastTheBookTakeEntryZeroAndAreSaid) {
    // Width 16: a book of 128 bytes (16 entries), then the indices of every level. Entry e's four
    // texels are all 0x0100 + e; every index names entry 1 but one, which names entry 20 (or 1).
    struct Case {
        uint8_t dataFormat;
        uint32_t indexBytes; // of all levels, the largest last
        uint8_t bad;
    } cases[] = {{16, 64, 20}, {17, 1 + 1 + 4 + 16 + 64, 20}, {16, 64, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(128 + c.indexBytes, 1);
        for (int e = 0; e < 16; ++e)
            for (int k = 0; k < 4; ++k)
                data[e * 8 + k * 2] = 0, data[e * 8 + k * 2 + 1] = uint8_t(1 + e);
        // Block (2, 3) of the largest level, whose indices come last.
        data[data.size() - 64 + FixtureTwiddle(2, 3, 8)] = c.bad;
        TexImage image;
        EngineLogRefusalReset();
        plat::DebugCaptureStart();
        ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, c.dataFormat, 16, 16, data), kChunkPVRT), &image));
        const std::string said = plat::DebugCaptureTake();
        ASSERT_FALSE(image.levels.empty()) << int(c.dataFormat);
        const std::vector<uint8_t>& l = image.levels[0];
        const bool past = c.bad >= 16;
        for (uint32_t y : {6u, 7u})
            for (uint32_t x : {4u, 5u})
                EXPECT_EQ(Texel16(l, y * 16 + x), past ? 0x0100u : 0x0200u)
                    << int(c.dataFormat) << " " << x << "," << y;
        EXPECT_EQ(Texel16(l, 0), 0x0200u);
        EXPECT_EQ(said.find("1 code-book indices past its 16 entries") != std::string::npos, past) << said;
        EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(ConsoleTexture, PvrPaletteIndicesAndMipLevels) {
    // 4-bit: block (0, 0) from bytes 0x21, 0x43 -> TL 1, TR 3, BL 2, BR 4.
    std::vector<uint8_t> data(8, 0);
    data[0] = 0x21;
    data[1] = 0x43;
    data[2 * TwiddleIndex(1, 1, 2)] = 0xF5;
    TexImage image;
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 5, 4, 4, data), kChunkPVRT), &image));
    EXPECT_EQ(image.format, 8); // A8
    const std::vector<uint8_t>& l = image.levels.at(0);
    EXPECT_EQ(std::vector<uint8_t>({l[0], l[1], l[4], l[5]}), std::vector<uint8_t>({1, 3, 2, 4}));
    EXPECT_EQ(l[2 * 4 + 2], 5);
    EXPECT_EQ(l[3 * 4 + 2], 15);

    // Mipmapped twiddled of width 4: 2 bytes, then levels 1, 2, 4 (16-bit texels).
    std::vector<uint8_t> mips(2 + 2 * (1 + 4 + 16), 0);
    mips[2] = 0x11; // the 1 x 1 level
    mips[4 + 2 * TwiddleIndex(1, 0, 2)] = 0x22;
    mips[12 + 2 * TwiddleIndex(3, 2, 4)] = 0x33;
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 2, 4, 4, mips), kChunkPVRT), &image));
    ASSERT_EQ(image.levels.size(), 3u);
    EXPECT_EQ(Texel16(image.levels[2], 0), 0x11);
    EXPECT_EQ(Texel16(image.levels[1], 1), 0x22);
    EXPECT_EQ(Texel16(image.levels[0], 2 * 4 + 3), 0x33);
    mips.pop_back();
    ASSERT_TRUE(PvrImage(Parse(PvrtChunk(1, 2, 4, 4, mips), kChunkPVRT), &image));
    EXPECT_TRUE(image.levels.empty());
}

TEST(ConsoleTexture, GvrFiveBitAndFourBitTexels) {
    std::vector<uint8_t> data(32, 0);
    data[0] = 0x80, data[1] = 0x00; // opaque black
    data[2] = 0x7F, data[3] = 0xFF; // 3-bit alpha 7, each colour 15: opaque white
    data[4] = 0x00, data[5] = 0x00; // transparent black
    data[6] = 0xFC, data[7] = 0x00; // red 31
    TexImage image;
    ASSERT_TRUE(GvrImage(Parse(GvrtChunk(5, 4, 4, data), kChunkGVRT), &image));
    EXPECT_EQ(image.format, 2); // A8R8G8B8
    EXPECT_TRUE(image.generateMips);
    EXPECT_EQ(Texel32(image.levels[0], 0), 0xFF000000u);
    EXPECT_EQ(Texel32(image.levels[0], 1), 0xFFFFFFFFu);
    EXPECT_EQ(Texel32(image.levels[0], 2), 0x00000000u);
    EXPECT_EQ(Texel32(image.levels[0], 3), 0xFFFF0000u);
    EXPECT_EQ(image.convertedSize, 64u);

    // 4-bit index, one 8 x 8 tile, high nibble first.
    std::vector<uint8_t> nibbles(32, 0);
    nibbles[0] = 0x1F;
    nibbles[4 * 7 + 3] = 0xA2; // row 7, texels 6 and 7
    ASSERT_TRUE(GvrImage(Parse(GvrtChunk(8, 8, 8, nibbles), kChunkGVRT), &image));
    const std::vector<uint8_t>& l = image.levels.at(0);
    EXPECT_EQ(l[0], 17);
    EXPECT_EQ(l[1], 255);
    EXPECT_EQ(l[7 * 8 + 6], 170);
    EXPECT_EQ(l[7 * 8 + 7], 34);

    // Other data formats make no texture; word 6 becomes 0.
    EXPECT_FALSE(GvrImage(Parse(GvrtChunk(3, 4, 4, data), kChunkGVRT), &image));
}

TEST(ConsoleTexture, GvrCompressedBlocks) {
    // One 8 x 8 tile: four blocks TL, TR, BL, BR.
    std::vector<uint8_t> data;
    for (int b = 0; b < 4; ++b) {
        uint8_t block[8] = {0x12, uint8_t(0x30 + b), 0x56, 0x78, 0x1B, 0x00, 0xFF, 0xE4};
        data.insert(data.end(), block, block + 8);
    }
    TexImage image;
    ASSERT_TRUE(GvrImage(Parse(GvrtChunk(14, 8, 8, data), kChunkGVRT), &image));
    EXPECT_EQ(image.format, 14);
    EXPECT_EQ(image.convertedSize, 32u);
    const std::vector<uint8_t>& l = image.levels.at(0);
    ASSERT_EQ(l.size(), 32u); // two block rows of 16 bytes
    const uint8_t expect[8] = {0x30, 0x12, 0x78, 0x56, 0xE4, 0x00, 0xFF, 0x1B};
    EXPECT_EQ(std::memcmp(&l[0], expect, 8), 0);
    EXPECT_EQ(l[8 + 0], 0x31);  // top right in block row 0
    EXPECT_EQ(l[16 + 0], 0x32); // bottom left in block row 1
    EXPECT_EQ(l[24 + 0], 0x33);

    // A 4 x 4 picture still stores a whole tile; only its first block lands.
    ASSERT_TRUE(GvrImage(Parse(GvrtChunk(14, 4, 4, data), kChunkGVRT), &image));
    ASSERT_EQ(image.levels.at(0).size(), 8u);
    EXPECT_EQ(image.levels[0][0], 0x30);
    data.resize(31);
    ASSERT_TRUE(GvrImage(Parse(GvrtChunk(14, 4, 4, data), kChunkGVRT), &image));
    EXPECT_TRUE(image.levels.empty());
}

namespace {
// Keeps the images it is asked to make; its textures are empty objects.
class RecordingMaker : public TextureMaker {
  public:
    Orvex::RenderCore::Texture* FromImage(const TexImage& image) override {
        images.push_back(image);
        return new Orvex::RenderCore::Texture();
    }
    void Delete(Orvex::RenderCore::Texture* texture) override {
        ++deleted;
        delete texture;
    }
    std::vector<TexImage> images;
    int deleted = 0;
};

struct SlotTables {
    SlotTables() {
        kzInitTextureSlots(slots.data());
        kzInitTextureSurfaces(surfaces.data());
        KzLoadedTextureCount = 0;
        TextureMaker::SetInstance(&maker);
    }
    ~SlotTables() {
        for (auto& s : surfaces) {
            if (s.id != -1 && s.deviceTexture) delete s.deviceTexture;
            s.deviceTexture = nullptr;
        }
        TextureMaker::SetInstance(nullptr);
        kzInitTextureSlots(slots.data());
        kzInitTextureSurfaces(surfaces.data());
    }
    std::vector<KZS_TEXTURE_SLOT> slots = std::vector<KZS_TEXTURE_SLOT>(KZ_TEXTURE_TABLE_SIZE);
    std::vector<KZS_TEXTURE_SURFACE> surfaces = std::vector<KZS_TEXTURE_SURFACE>(KZ_TEXTURE_TABLE_SIZE);
    RecordingMaker maker;
};
} // namespace

TEST(ConsoleTexture, GbixIndexWinsAndReloadReusesTheSlot) {
    SlotTables tables;
    std::vector<uint8_t> chunks = Concat(GbixChunk(1234), GvrtChunk(5, 4, 4, std::vector<uint8_t>(32, 0x7F)));
    KZS_TEXTURE_SLOT* slot = kzTexSlotFromChunk(7, chunks.data(), uint32_t(chunks.size()));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->surface->id, 1234);
    EXPECT_EQ(slot->surface->format, 5u);
    EXPECT_EQ(slot->surface->info[1], 5u);  // word 3: the data format
    EXPECT_EQ(slot->surface->info[2], 4u);  // width
    EXPECT_EQ(slot->surface->info[4], 64u); // converted size
    ASSERT_EQ(tables.maker.images.size(), 1u);
    EXPECT_EQ(tables.maker.images[0].levels.at(0)[3], 0xFF); // 0x7F7F: alpha 7
    EXPECT_NE(slot->surface->deviceTexture, nullptr);
    EXPECT_EQ(slot->refCount, 1);
    EXPECT_EQ(KzLoadedTextureCount, 1);
    EXPECT_EQ(kzFindTextureByIndex(7), -1);

    KZS_TEXTURE_SLOT* again = kzTexSlotFromChunk(99, chunks.data(), uint32_t(chunks.size()));
    EXPECT_EQ(again, slot);
    EXPECT_EQ(tables.maker.deleted, 1);
    EXPECT_EQ(KzLoadedTextureCount, 1);

    // Without a "GBIX" chunk the passed index holds.
    std::vector<uint8_t> plain = GvrtChunk(6, 1, 1, {0, 0, 0, 0});
    KZS_TEXTURE_SLOT* other = kzTexSlotFromChunk(55, plain.data(), uint32_t(plain.size()));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->surface->id, 55);
    EXPECT_EQ(kzTexSlotFromChunk(56, plain.data(), 10), nullptr);
}

// -1 marks a free surface, so it names no texture: an archive entry without a global index (its
// word all ones) is left unloaded instead of taking a surface the next texture would take again.
TEST(ConsoleTexture, AnArchiveTextureWithoutAGlobalIndexTakesNoSlot) {
    SlotTables tables;
    std::vector<uint8_t> image =
        TextureArchiveChunks(2, 500, [](int) { return GvrtChunk(6, 1, 1, {0, 0, 0, 0}); });
    for (int b = 14; b < 18; ++b) // entry 0's global index
        image[b] = 0xFF;
    KZS_TEXTURE_NAME entries[2] = {};
    KZS_TEXTURE_LIST list = {entries, 0};
    ASSERT_EQ(kzTexSlotMaker, &kzTexSlotFromChunk);
    EXPECT_EQ(kzLoadTextureArchive(image.data(), uint32_t(image.size()), &list, 2), 1);
    EXPECT_EQ(entries[0].slot, nullptr);
    ASSERT_NE(entries[1].slot, nullptr);
    EXPECT_EQ(entries[1].slot->surface->id, 501);
    EXPECT_EQ(KzLoadedTextureCount, 1);
    const std::vector<uint8_t> plain = GvrtChunk(6, 1, 1, {0, 0, 0, 0}); // no "GBIX" either
    EXPECT_EQ(kzTexSlotFromChunk(-1, plain.data(), uint32_t(plain.size())), nullptr);
    for (const KZS_TEXTURE_SLOT& s : tables.slots) {
        if (s.surface) {
            EXPECT_NE(s.surface->id, -1);
        }
    }
}

TEST(ConsoleTexture, SlotsRunningOutGiveNull) {
    SlotTables tables;
    std::vector<uint8_t> plain = GvrtChunk(3, 1, 1, {}); // no converter: no texture, cheap
    for (int i = 0; i < KZ_TEXTURE_TABLE_SIZE; ++i)
        ASSERT_NE(kzTexSlotFromChunk(i, plain.data(), uint32_t(plain.size())), nullptr) << i;
    EXPECT_EQ(kzTexSlotFromChunk(5000, plain.data(), uint32_t(plain.size())), nullptr);
    EXPECT_EQ(KzTextureError, KZ_TEXERR_NO_FREE);
    EXPECT_NE(kzTexSlotFromChunk(17, plain.data(), uint32_t(plain.size())),
              nullptr); // a loaded index still works
}
