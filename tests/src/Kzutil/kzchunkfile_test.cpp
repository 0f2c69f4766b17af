// Chunk file reader: accepted tags, relocation codes, motion node counts, sequences of pairs,
// and files whose sizes, codes or pointers run outside the image or the object.
#include <gtest/gtest.h>

#include <cstring>

#include "src/Kzutil/kzchunkfile.h"
#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kztexture.h"
#include "tests/support/chunk_file_writer.h"
#include "tests/support/console_image.h"

namespace {

// Stores each word big-endian, as the console files hold it: 0x10 becomes the bytes 00 00 00 10,
// which a host read sees as 0x10000000 until something converts it.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> be) {
    ConsoleImage img;
    for (uint32_t w : be)
        img.Put32(w);
    return img.Bytes();
}

struct Read {
    void* object = nullptr;
    uint32_t tag = 0;
    uint32_t position = 0;
};

// Passes the reader a copy of the start position and hands back where it stopped, so a caller can
// feed r.position into the next call to read consecutive chunks from one buffer.
Read ReadOne(std::vector<uint8_t>& file, uint32_t position = 0) {
    Read r;
    r.position = position;
    r.object = ReadChunkFile(file.data(), (uint32_t)file.size(), &r.position, &r.tag);
    return r;
}

// Each test runs inside one open conversion pass, because the claims on relocated words last only
// as long as the pass. Teardown closes the pass first, then releases the objects, then clears the
// regions.
class ChunkFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ConvertRegionReset();
        ByteSwapBegin();
    }
    void TearDown() override {
        ByteSwapEnd();
        for (void* o : objects)
            ChunkObjectRelease(o);
        ConvertRegionReset();
    }
    // Returns its argument so that a read can be wrapped straight inside an assertion. Null is not
    // stored, so a refused read leaves nothing to release.
    void* Keep(void* o) {
        if (o) objects.push_back(o);
        return o;
    }
    std::vector<void*> objects;
};

TEST_F(ChunkFile, TagsAcceptedAndReported) {
    struct Case {
        const char* fileTag;
        uint32_t reported;
    } cases[] = {
        {"KZCM", KZCHUNK_MODEL},   {"GZCM", KZCHUNK_MODEL},   {"GZBM", KZCHUNK_MODEL_B},
        {"KZBM", KZCHUNK_REFUSED}, {"GZTL", KZCHUNK_TEXLIST}, {"KZCA", KZCHUNK_KZCA},
        {"GMDM", KZCHUNK_MOTION},  {"GSSM", KZCHUNK_SHAPE},   {"GCAM", KZCHUNK_CAMERA},
        {"NCAM", KZCHUNK_REFUSED}, {"GLIM", KZCHUNK_LIGHT},   {"NLIM", KZCHUNK_REFUSED},
        {"END ", KZCHUNK_REFUSED},
    };
    for (const Case& c : cases) {
        ChunkFileWriter w;
        w.Add(c.fileTag, Words({0, 0, 0, 0}), {});
        Read r = ReadOne(w.Bytes());
        Keep(r.object);
        EXPECT_EQ(r.tag, c.reported) << c.fileTag;
        EXPECT_EQ(r.object != nullptr, c.reported != KZCHUNK_REFUSED) << c.fileTag;
        // A refused tag leaves the position just after the chunk header.
        if (c.reported == KZCHUNK_REFUSED) {
            // Eight bytes are the four-byte tag and the four-byte size; the data is not skipped.
            EXPECT_EQ(r.position, 8u) << c.fileTag;
        }
    }
    EXPECT_EQ(KZCHUNK_MODEL, ((uint32_t)'K' << 24) | ((uint32_t)'Z' << 16) | ((uint32_t)'C' << 8) | 'M');
}

TEST_F(ChunkFile, RelocationCodes) {
    // The top two bits of a code give its length and the rest a step in words from the previous
    // pointer. 0x41 then 0x42 reach 4 and 4 + 8 = 12, the zero bytes between them moving nothing.
    // 0x81 0x00 holds 0x100 words, so 1024 bytes; 0xC0 0x01 0x00 0x00 holds 0x10000 words, so
    // 262144 bytes.
    struct Case {
        std::vector<uint8_t> codes;
        std::vector<uint32_t> pointerOffsets; // words that become addresses
    } cases[] = {
        {{0x40, 0x41, 0x00, 0x00}, {0, 4}},
        {{0x41, 0x00, 0x00, 0x42}, {4, 12}},
        {{0x81, 0x00, 0x00, 0x00}, {1024}},
        {{0xC0, 0x01, 0x00, 0x00}, {262144}},
    };
    for (const Case& c : cases) {
        ConsoleImage img;
        // Room for the farthest pointer word, at 262144, which only the four-byte code reaches.
        img.Reserve(262144 + 16);
        for (uint32_t off : c.pointerOffsets)
            img.Set32(off, 0x10);
        img.Set32(8, 0x10); // never listed except by the second case: stays big-endian
        ChunkFileWriter w;
        w.AddWithCodes("KZCM", img.Bytes(), c.codes);
        Read r = ReadOne(w.Bytes());
        ASSERT_NE(Keep(r.object), nullptr);
        const uint8_t* base = (const uint8_t*)r.object;
        for (uint32_t off : c.pointerOffsets)
            EXPECT_EQ(HostWord(base + off), (uint32_t)(uintptr_t)(base + 16)) << "offset " << off;
        bool eightListed = false;
        for (uint32_t off : c.pointerOffsets)
            eightListed |= off == 8;
        if (!eightListed) {
            EXPECT_EQ(HostWord(base + 8), 0x10000000u);
        }
        // The position ends past the relocation chunk too, not just past the data.
        EXPECT_EQ(r.position, w.Bytes().size());
    }
}

TEST_F(ChunkFile, NullPointerStaysNull) {
    ChunkFileWriter w;
    // Both words are listed, but only the second holds an offset. The zero must not become the
    // object's base address.
    w.Add("KZCM", Words({0, 0x10, 0, 0, 0x1234}), {0, 4});
    Read r = ReadOne(w.Bytes());
    ASSERT_NE(Keep(r.object), nullptr);
    EXPECT_EQ(HostWord(r.object), 0u);
    EXPECT_EQ(HostWord((uint8_t*)r.object + 4), (uint32_t)(uintptr_t)r.object + 16);
}

TEST_F(ChunkFile, MotionCountsOneWordSteps) {
    // Motion header: data, frames, type, channel halfword (offset 10) with two channels.
    const auto motion = Words({0x10, 30, 0x00010002, 0, 0, 0, 0, 0});
    ChunkFileWriter w;
    // The codes reach offsets 0, 12, 16, 20 and 24. The three 0x41 steps count as three nodes,
    // stored above the channel count: (3 << 4) | 2 = 0x32, in byte 11 because the halfword is
    // still big-endian.
    w.AddWithCodes("NMDM", motion, {0x40, 0x43, 0x41, 0x41, 0x41, 0, 0, 0});
    // The same data and codes under a model tag: no count is stored, so byte 11 keeps its 2.
    w.AddWithCodes("KZCM", motion, {0x40, 0x43, 0x41, 0x41, 0x41, 0, 0, 0});
    Read m = ReadOne(w.Bytes());
    ASSERT_NE(Keep(m.object), nullptr);
    EXPECT_EQ(m.tag, KZCHUNK_MOTION);
    EXPECT_EQ(((uint8_t*)m.object)[11], 0x32);
    Read c = ReadOne(w.Bytes(), m.position);
    ASSERT_NE(Keep(c.object), nullptr);
    EXPECT_EQ(c.tag, KZCHUNK_MODEL);
    EXPECT_EQ(((uint8_t*)c.object)[11], 0x02);
    EXPECT_EQ(c.position, w.Bytes().size());
}

TEST_F(ChunkFile, TextureListConvertedInTheSamePass) {
    ConsoleImage img;
    img.PutPtr(8);  // entries
    img.Put32(1);   // count
    img.PutPtr(20); // entry 0: name
    img.Put32(0x11223344);
    img.Put32(0);
    img.Put32(0x61626300); // "abc"
    ChunkFileWriter w;
    w.Add("GZTL", img.Bytes(), {0, 8});
    Read r = ReadOne(w.Bytes());
    ASSERT_NE(Keep(r.object), nullptr);
    auto* list = (KZS_TEXTURE_LIST*)r.object;
    // The reader has already claimed words 0 and 8 as pointers in this pass, so this call must
    // leave them alone and turn only the plain values, such as the count and attributes.
    ByteSwapTextureList(list);
    EXPECT_EQ(list->count, 1u);
    ASSERT_EQ((void*)list->entries, (uint8_t*)r.object + 8);
    EXPECT_STREQ(list->entries[0].name, "abc");
    EXPECT_EQ(list->entries[0].attributes, 0x11223344u);
}

TEST_F(ChunkFile, BadFilesRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    {
        ChunkFileWriter w;
        w.AddChunk("KZCM", Words({1, 2, 3, 4}));
        auto b = w.Bytes();
        b[4] = 200; // data size past the file
        cases.push_back({"data size", b});
    }
    {
        ChunkFileWriter w;
        w.AddWithCodes("KZCM", Words({1, 2, 3, 4}), {0x40, 0, 0, 0});
        auto b = w.Bytes();
        // The file ends with the relocation chunk's four-byte size and its four codes, so this is
        // the first byte of that size.
        b[b.size() - 8] = 40; // code size past the file
        cases.push_back({"code size", b});
    }
    {
        ChunkFileWriter w;
        // A step of 4 words lands on offset 16, while the last whole word starts at 12.
        w.AddWithCodes("KZCM", Words({1, 2, 3, 4}), {0x44, 0, 0, 0}); // word 16 of a 16-byte object
        cases.push_back({"code step", w.Bytes()});
    }
    {
        ChunkFileWriter w;
        w.Add("KZCM", Words({64, 2, 3, 4}), {0}); // pointer to offset 64 of a 16-byte object
        cases.push_back({"pointer", w.Bytes()});
    }
    {
        ChunkFileWriter w;
        w.AddWithCodes("KZCM", Words({1, 2, 3, 4}), {0x81}); // two-byte code cut short
        cases.push_back({"cut code", w.Bytes()});
    }
    // Six bytes, too short for the eight-byte chunk header.
    cases.push_back({"header", {'K', 'Z', 'C', 'M', 4, 0}});
    for (Case& c : cases) {
        Read r = ReadOne(c.file);
        EXPECT_EQ(Keep(r.object), nullptr) << c.what;
        // Even a refused read must not leave the position beyond the file, since callers may read
        // on from it.
        EXPECT_LE(r.position, c.file.size()) << c.what;
    }
}

TEST_F(ChunkFile, MissingRelocationChunkConsumesFourBytes) {
    ChunkFileWriter w;
    w.AddChunk("KZCM", Words({0x10, 0, 0, 0}));
    w.AddChunk("KZCM", Words({0x20, 0, 0, 0}));
    Read r = ReadOne(w.Bytes());
    ASSERT_NE(Keep(r.object), nullptr);
    EXPECT_EQ(HostWord(r.object), 0x10000000u); // left unrelocated
    // Header, data, then the four bytes of the tag found where a relocation chunk was expected.
    // The position is therefore at the second chunk's size, not at its start.
    EXPECT_EQ(r.position, 8u + 16u + 4u);
}

// A relocated word is a pointer unit of the pass: a later record's halfword or value over it is
// refused, and the pointer stands.
TEST_F(ChunkFile, RelocatedWordsAreClaimedAsPointers) {
    ChunkFileWriter w;
    w.Add("KZCM", Words({4, 0x11223344u}), {0});
    std::vector<uint8_t> file = w.Bytes();
    Read r = ReadOne(file);
    uint8_t* o = (uint8_t*)Keep(r.object);
    ASSERT_NE(o, nullptr);
    // Bytes 2 and 3 lie inside the pointer word at 0, so swapping them would corrupt the address.
    EXPECT_EQ(ConvertStep(o + 2, 2, CONVERT_UNIT_HALF), CONVERT_STEP_REFUSED);
    EXPECT_EQ(ConvertStep(o, 4, CONVERT_UNIT_WORD), CONVERT_STEP_REFUSED);
    // Asking again with the same kind reports the work as done, which lets a converter pass over
    // the word without turning it twice.
    EXPECT_EQ(ConvertStep(o, 4, CONVERT_UNIT_POINTER), CONVERT_STEP_DONE);
    EXPECT_EQ(HostWord(o), (uint32_t)(uintptr_t)(o + 4));
    // Word 4 is what the pointer leads to but was not itself listed, so it is unclaimed and still
    // free to convert.
    EXPECT_EQ(ConvertStep(o + 4, 4, CONVERT_UNIT_WORD), CONVERT_STEP_NOW);
}

} // namespace
