// Conversion of console images: pass guard, shared records, guarded words, pointer
// translation, motion walks, event headers, id tables, and refusal of damaged images.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "src/Kzutil/kzclaim.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmesh.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/model_fix.h"
#include "tests/support/console_image.h"
#include "tests/support/console_model.h"

namespace {

constexpr uint32_t kConsole = CONSOLE_ADDR_EVENT_SCENE;

// A converted copy of an image: host buffer registered as a console buffer or a file image.
struct Loaded {
    std::vector<uint32_t> words;
    uint8_t* base() { return (uint8_t*)words.data(); }
    template <class T> T* at(uint32_t off) { return (T*)(base() + off); }
    Loaded(const ConsoleImage& img, bool asFile = false, uint32_t size = 0) {
        words.resize(img.Size() / 4 + 2, 0);
        memcpy(words.data(), img.Bytes().data(), img.Size());
        uint32_t s = size ? size : img.Size();
        if (asFile)
            ConvertImageRegister(base(), s);
        else
            ConsoleBufferRegister(img.ConsoleBase(), base(), s);
    }
};

class ConvertTest : public ::testing::Test {
  protected:
    void TearDown() override {
        while (ByteSwapPassDepth > 0)
            ByteSwapEnd();
        ConvertRegionReset();
    }
};

// Counts read within a file image or a module segment, up to their very end; memory the program
// made keeps its count.
TEST_F(ConvertTest, CountsWithinTheirImageOrSegment) {
    std::vector<uint32_t> image(4), module(4), made(4);
    ConvertImageRegister(image.data(), 16);
    const void* base = module.data();
    const u32 size = 16;
    ConvertModuleSpansSet(&base, &size, 1);
    struct Case {
        const uint32_t* p;
        u32 count, want;
    } cases[] = {
        {image.data(), 4, 4}, {image.data() + 1, 4, 3}, {image.data() + 4, 2, 0},
        {module.data(), 5, 4}, {module.data() + 3, 1, 1}, {module.data() + 4, 1, 0},
        {made.data(), 9, 9},
    };
    plat::DebugCaptureStart();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(ConvertCountWithin(cases[i].p, cases[i].count, 4, "counted words"), cases[i].want) << i;
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_NE(log.find("counted words: 4 items of 4 bytes"), std::string::npos) << log;
}

TEST_F(ConvertTest, RoomInModuleSegmentsLookedUpInAnyOrder) {
    // The room from a word to its segment's end, segments apart or one inside another (the first
    // listed that holds the word counts), the words asked for in turns between segments.
    std::vector<uint32_t> block(16);
    const uint32_t* w = block.data();
    struct Case {
        std::vector<std::pair<int, u32>> segments; // first word, words
        std::vector<std::pair<int, u32>> asks;     // word, room in bytes
    } cases[] = {
        {{{0, 4}, {8, 8}}, {{1, 12}, {9, 28}, {2, 8}, {3, 4}, {15, 4}, {5, 0}, {0, 16}, {16, 0}}},
        {{{8, 4}, {0, 16}}, {{9, 12}, {2, 56}, {9, 12}, {13, 12}, {8, 16}}},
    };
    for (const Case& c : cases) {
        std::vector<const void*> bases;
        std::vector<u32> sizes;
        for (auto [first, words] : c.segments) {
            bases.push_back(w + first);
            sizes.push_back(words * 4);
        }
        ConvertModuleSpansSet(bases.data(), sizes.data(), (s32)bases.size());
        for (auto [word, room] : c.asks)
            EXPECT_EQ(ConvertRoomFrom(w + word), room) << word;
    }
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

TEST_F(ConvertTest, SharedModelIsConvertedOnceInAPass) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    uint32_t model = PutChunkModel(img, 7.0f);
    uint32_t second = PutNode(img, 0, model, 0, 0);
    uint32_t root = PutNode(img, 3, model, 0, second);
    Loaded l(img);
    ByteSwapBegin();
    ByteSwapObjectTree(l.at<KZS_OBJECT>(root), nullptr);
    ByteSwapEnd();
    KZS_OBJECT* r = l.at<KZS_OBJECT>(root);
    EXPECT_EQ(r->evalFlags, 3u);
    EXPECT_EQ(r->ang[0], 0x100);
    EXPECT_FLOAT_EQ(r->pos[2], 1.5f);
    ASSERT_EQ(r->sibling, l.at<KZS_OBJECT>(second));
    EXPECT_EQ(r->model, r->sibling->model);
    KZS_CHUNK_MODEL* m = (KZS_CHUNK_MODEL*)r->model;
    EXPECT_FLOAT_EQ(m->center[0], 7.0f);
    EXPECT_FLOAT_EQ(m->radius, 5.0f);
    const uint32_t* v = (const uint32_t*)m->vertexChunks;
    EXPECT_EQ(v[0], (7u << 16) | 41);
    EXPECT_FLOAT_EQ(HostFloat(&v[3]), 2.0f);
    EXPECT_EQ(v[8], 0xFFu);
    const uint16_t* p = (const uint16_t*)m->polygonChunks;
    EXPECT_EQ(p[0], 8);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 0xFF);
}

TEST_F(ConvertTest, GuardedFrameWordsAndNullPointers) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    uint32_t k1 = img.Reserve(8);
    uint32_t k2 = img.Reserve(8);
    uint32_t hdr = img.PutPtr(0); // null node table
    img.Put32(10);
    img.Put16(3);
    img.Put16(2);
    Loaded l(img);
    *l.at<uint32_t>(k1) = 5;          // already host order
    *l.at<uint32_t>(k2) = 0x05000000; // big-endian 5
    ByteSwapKey8(l.at<void>(k1));
    ByteSwapKey8(l.at<void>(k2));
    EXPECT_EQ(*l.at<uint32_t>(k1), 5u);
    EXPECT_EQ(*l.at<uint32_t>(k2), 5u);
    ByteSwapMotionHeader(l.at<KZS_MOTION>(hdr));
    EXPECT_EQ(l.at<KZS_MOTION>(hdr)->data, nullptr);
    EXPECT_EQ(l.at<KZS_MOTION>(hdr)->frameCount, 10u);
    EXPECT_EQ(l.at<KZS_MOTION>(hdr)->channelInfo, 2);
}

TEST_F(ConvertTest, MotionNodeWalkStopsAtTheHeader) {
    for (int entries : {0, 2}) {
        ConsoleImage img(kConsole);
        img.Put32(0);
        uint32_t keys = img.Put32(1); // one 16-byte key, frame 1
        img.PutF(1.0f);
        img.PutF(2.0f);
        img.PutF(3.0f);
        uint32_t table = img.Size();
        for (int e = 0; e < entries; e++) {
            img.PutPtr(keys);
            img.PutPtr(0); // channel 0 keys, channel 1 none
            img.Put32(1);
            img.Put32(0);
        }
        uint32_t hdr = img.PutPtr(table);
        img.Put32(30);
        img.Put16(3);
        img.Put16(2);
        Loaded l(img);
        ByteSwapBegin();
        KZS_MOTION* m = l.at<KZS_MOTION>(hdr);
        ByteSwapMotionHeader(m);
        ByteSwapMotionKeys(m);
        ByteSwapEnd();
        EXPECT_EQ(m->data, l.at<void>(table));
        EXPECT_EQ(HostWord(l.at<void>(keys)), entries ? 1u : 0x01000000u) << entries;
        if (entries) {
            EXPECT_FLOAT_EQ(HostFloat(l.at<void>(keys + 8)), 2.0f);
            EXPECT_EQ(*l.at<void*>(table), l.at<void>(keys));
            EXPECT_EQ(*l.at<uint32_t>(table + 8), 1u);
        }
    }
}

TEST_F(ConvertTest, OneChannelMotionKeepsItsTable) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    uint32_t table = img.Put32(0x11223344);
    img.Put32(0x55667788);
    uint32_t hdr = img.PutPtr(table);
    img.Put32(1);
    img.Put16(1);
    img.Put16(1);
    Loaded l(img);
    ByteSwapMotionHeader(l.at<KZS_MOTION>(hdr));
    ByteSwapMotionKeys(l.at<KZS_MOTION>(hdr));
    EXPECT_EQ(HostWord(l.at<void>(table)), 0x44332211u);
}

TEST_F(ConvertTest, EventHeaderConvertsCountPlusOneScenes) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    uint32_t scenes = img.Size();
    for (int i = 0; i < 5; i++) { // four converted, the fifth must stay
        img.PutPtr(0);
        img.Put32(0);
        img.PutPtr(0);
        img.Put32(0);
        img.PutPtr(0);
        img.Put32(0);
        img.Put32(0);
        img.Put32(0x100 + i);
    }
    uint32_t hdr = img.PutPtr(scenes);
    img.PutPtr(0);
    img.Put32(3);
    for (int i = 0; i < 7; i++)
        img.PutPtr(0);
    img.Put32(9);
    Loaded l(img);
    ByteSwapEventHeader(l.at<void>(hdr));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(HostWord(l.at<void>(scenes + 32 * i + 28)), i < 4 ? 0x100u + i : kzSwap32(0x100 + i)) << i;
    EXPECT_EQ(HostWord(l.at<void>(hdr + 40)), 9u);
}

// A damaged image where records overlap: a pointer word converted once is not turned again by
// another record's halfword (here a reference record whose halfwords fall on an entity's tree
// pointer, which left it pointing nowhere).
TEST_F(ConvertTest, OverlappingRecordsLeaveConvertedWordsAlone) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    const uint32_t node = PutNode(img, 3, 0, 0, 0);
    const uint32_t entity = img.PutPtr(node); // tree
    for (int i = 0; i < 10; i++)
        img.Put32(0);
    Loaded l(img);
    ByteSwapBegin();
    ByteSwapEventEntity(l.at<void>(entity));
    ByteSwapEventRef(l.at<void>(entity - 4)); // halfwords at the entity's bytes 0 and 2
    ByteSwapEnd();
    KZS_OBJECT* tree = *l.at<KZS_OBJECT*>(entity);
    ASSERT_EQ(tree, l.at<KZS_OBJECT>(node));
    EXPECT_EQ(tree->evalFlags, 3u);
}

TEST_F(ConvertTest, IdEntryEndsAtNegativeId) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    uint32_t items = img.Put32(77);
    img.PutPtr(0);
    uint32_t e0 = img.Put32(4);
    img.PutPtr(items);
    img.Put32(1);
    uint32_t e1 = img.Put32(0xFFFFFFFF);
    img.PutPtr(items);
    img.Put32(1);
    Loaded l(img);
    EXPECT_EQ(ByteSwapIdEntry(l.at<void>(e0), 5), 0);
    EXPECT_EQ(HostWord(l.at<void>(items)), 77u);
    EXPECT_EQ(ByteSwapIdEntry(l.at<void>(e1), 5), -1);
    EXPECT_EQ(HostWord(l.at<void>(e1 + 4)), kzSwap32(kConsole + items)); // untouched
}

TEST_F(ConvertTest, ConsoleAddressesOutsideEveryBufferBecomeNull) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    uint32_t list = img.Put32(0x80000000u); // entries pointer to no buffer
    img.Put32(3);
    Loaded l(img);
    ByteSwapTextureList(l.at<KZS_TEXTURE_LIST>(list));
    EXPECT_EQ(*l.at<uint32_t>(list), 0u);
    EXPECT_EQ(*l.at<uint32_t>(list + 4), 3u);
    EXPECT_EQ(ConsoleAddressToHost(0), nullptr);
    EXPECT_EQ(ConsoleAddressToHost(kConsole + 4), l.base() + 4);
}

// File image: a root node with a model and a child, offsets from the file start.
ConsoleImage FileTree(uint32_t* rootOff) {
    ConsoleImage img;
    img.Put32(0);
    uint32_t model = PutChunkModel(img, 4.0f);
    uint32_t child = PutNode(img, 8, 0, 0, 0);
    *rootOff = PutNode(img, 0x20, model, child, 0);
    return img;
}

TEST_F(ConvertTest, RelocatingTwiceInOnePassChangesNothing) {
    uint32_t root;
    ConsoleImage img = FileTree(&root);
    Loaded l(img, true);
    ByteSwapBegin();
    ObjectTreeRelocate(l.at<KZS_OBJECT>(root), l.base());
    std::vector<uint32_t> once = l.words;
    ObjectTreeRelocate(l.at<KZS_OBJECT>(root), l.base());
    ByteSwapEnd();
    EXPECT_EQ(once, l.words);
    KZS_OBJECT* r = l.at<KZS_OBJECT>(root);
    EXPECT_EQ(r->evalFlags, 0x20u);
    ASSERT_NE(r->child, nullptr);
    EXPECT_EQ(r->child->evalFlags, 8u);
    EXPECT_EQ(r->child->model, nullptr);
    EXPECT_FLOAT_EQ(((KZS_CHUNK_MODEL*)r->model)->center[0], 4.0f);
    EXPECT_EQ(((uint32_t*)((KZS_CHUNK_MODEL*)r->model)->vertexChunks)[0], (7u << 16) | 41);
}

// A model that two nodes share is met twice while its file is relocated: its lists, converted at
// the first meeting, are not walked again as if still in console order (a second walk misreads
// them, says they run past the image, or finds an end in the record behind them and turns it).
// Here the second node lies right behind the polygon list; its flags word 255 reads as a list's
// end halfword to a walk that takes the converted list for a console one.
TEST_F(ConvertTest, ListsOfAModelSharedByTwoNodesAreWalkedOnce) {
    ConsoleImage img;
    img.Put32(0);
    const uint32_t vl = img.Put32(41); // a vertex chunk with no words, then the end
    img.Put32(0xFF);
    const uint32_t pl = img.Put16(0x0001); // one chunk of a single halfword, then the end
    img.Put16(0x00FF);
    const uint32_t second = PutNode(img, 0xFF, 0, 0, 0);
    const uint32_t model = img.PutPtr(vl);
    img.PutPtr(pl);
    for (int i = 0; i < 3; i++)
        img.PutF(0.0f);
    img.PutF(5.0f);
    img.SetPtr(second + 4, model);
    const uint32_t root = PutNode(img, 3, model, 0, second);
    Loaded l(img, true);
    plat::DebugCaptureStart();
    ObjectTreeRelocate(l.at<KZS_OBJECT>(root), l.base());
    const std::string said = plat::DebugCaptureTake();
    const KZS_OBJECT* r = l.at<KZS_OBJECT>(root);
    ASSERT_EQ(r->sibling, l.at<KZS_OBJECT>(second));
    EXPECT_EQ(r->sibling->evalFlags, 0xFFu);
    EXPECT_FLOAT_EQ(r->sibling->pos[0], 1.5f);
    ASSERT_EQ(r->sibling->model, r->model);
    const KZS_CHUNK_MODEL* m = static_cast<const KZS_CHUNK_MODEL*>(r->model);
    ASSERT_EQ(m->vertexChunks, l.at<void>(vl));
    EXPECT_EQ(HostWord(l.at<void>(vl)), 41u);
    EXPECT_EQ(HostWord(l.at<void>(vl + 4)), 0xFFu);
    ASSERT_EQ(m->polygonChunks, l.at<void>(pl));
    EXPECT_EQ(*l.at<uint16_t>(pl), 0x0001u);
    EXPECT_EQ(*l.at<uint16_t>(pl + 2), 0x00FFu);
    EXPECT_EQ(said, "");
}

TEST_F(ConvertTest, MotionRelocateHeaderCases) {
    struct Case {
        uint16_t type, info;
        uint32_t dataOff; // 0: null data
        int32_t nodes;
        uint16_t wantInfo;
    } cases[] = {
        {0, 0, 16, 3, 3 << 4}, // no channels: only the header, node count stored
        {0, 0, 0, 3, 0},       // null data: header swapped, nothing stored
        {0, 0, 16, 4096, 0},   // node count too large to store
    };
    for (const Case& c : cases) {
        ConsoleImage img;
        img.Put32(0);
        img.Put32(0);
        img.Put32(0);
        img.Put32(0);
        uint32_t hdr = img.Put32(c.dataOff);
        img.Put32(60);
        img.Put16(c.type);
        img.Put16(c.info);
        Loaded l(img, true);
        KZS_MOTION* m = l.at<KZS_MOTION>(hdr);
        MotionRelocate(m, l.base(), c.nodes);
        EXPECT_EQ(m->frameCount, 60u);
        EXPECT_EQ(m->channelInfo, c.wantInfo) << c.nodes;
        EXPECT_EQ(m->data, c.dataOff ? (void*)(l.base() + c.dataOff) : nullptr);
    }
}

TEST_F(ConvertTest, MotionRelocateRebasesShapeKeys) {
    ConsoleImage img;
    img.Put32(0);
    uint32_t verts = img.Put32(0xABCD);
    uint32_t keys = img.Put32(0); // key 0: frame 0, vertex data offset
    img.Put32(verts);
    img.Put32(9);
    img.Put32(verts);
    uint32_t table = img.PutPtr(keys); // n = 1, type 0x10: channel 0
    img.Put32(2);
    uint32_t hdr = img.Put32(table);
    img.Put32(10);
    img.Put16(0x10);
    img.Put16(1);
    Loaded l(img, true);
    MotionRelocate(l.at<KZS_MOTION>(hdr), l.base(), 1);
    EXPECT_EQ(*l.at<void*>(table), l.at<void>(keys));
    EXPECT_EQ(*l.at<uint32_t>(table + 4), 2u);
    EXPECT_EQ(*l.at<uint32_t>(keys + 8), 9u);
    EXPECT_EQ(*l.at<void*>(keys + 12), l.at<void>(verts));
    EXPECT_EQ(l.at<KZS_MOTION>(hdr)->channelInfo, (1 << 4) | 1);
}

// A damaged offset met by the motion fix-up is reported under its own name, not the tree's.
TEST_F(ConvertTest, DamagedMotionOffsetsAreReportedByTheMotionFixUp) {
    const struct {
        bool keyOffset; // the shape key's vertex offset lies beyond the image, else the node table
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        ConsoleImage img;
        img.Put32(0);
        uint32_t verts = img.Put32(0xABCD);
        uint32_t keys = img.Put32(0);
        img.Put32(c.keyOffset ? 0x00100000u : verts);
        uint32_t table = img.PutPtr(keys); // n = 1, type 0x10: channel 0
        img.Put32(1);
        uint32_t hdr = img.Put32(c.keyOffset ? table : 0x00100000u);
        img.Put32(10);
        img.Put16(0x10);
        img.Put16(1);
        Loaded l(img, true);
        testing::internal::CaptureStderr();
        MotionRelocate(l.at<KZS_MOTION>(hdr), l.base(), 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("MotionRelocate: offset 0x00100000 lies beyond the file image"), std::string::npos)
            << c.keyOffset << log;
        EXPECT_EQ(log.find("ObjectTreeRelocate"), std::string::npos) << c.keyOffset << log;
    }
}

TEST_F(ConvertTest, DamagedImagesAreRefused) {
    // Offset beyond the image: null, and nothing is followed.
    {
        uint32_t root;
        ConsoleImage img = FileTree(&root);
        img.Set32(root + 44, 0x00100000); // child offset far beyond
        Loaded l(img, true);
        ObjectTreeRelocate(l.at<KZS_OBJECT>(root), l.base());
        EXPECT_EQ(l.at<KZS_OBJECT>(root)->child, nullptr);
    }
    // Node count beyond the motion's data: entries left alone.
    {
        ConsoleImage img;
        img.Put32(0);
        uint32_t table = img.Put32(0x1234);
        img.Put32(0);
        uint32_t hdr = img.Put32(table);
        img.Put32(10);
        img.Put16(0x10);
        img.Put16(1);
        Loaded l(img, true);
        MotionRelocate(l.at<KZS_MOTION>(hdr), l.base(), 100);
        EXPECT_EQ(*l.at<uint32_t>(table), kzSwap32(0x1234));
    }
    // Vertex chunk list without an end inside the image: left alone.
    {
        ConsoleImage img(kConsole);
        img.Put32(0);
        uint32_t vl = img.Put32((2u << 16) | 41);
        img.Put32(1);
        img.Put32(2);
        Loaded l(img);
        ByteSwapVertexChunks(l.at<void>(vl));
        EXPECT_EQ(HostWord(l.at<void>(vl)), kzSwap32((2u << 16) | 41));
    }
    // Truncated tree: the registered image ends inside the second node (the root, which the
    // file holds after its child): nothing of it is converted.
    {
        uint32_t root;
        ConsoleImage img = FileTree(&root);
        Loaded l(img, true, root + 20);
        const std::vector<uint32_t> before = l.words;
        ObjectTreeRelocate(l.at<KZS_OBJECT>(root), l.base());
        EXPECT_EQ(l.words, before);
    }
    // The image ends inside the child: the root is converted, the child is left as it was.
    {
        ConsoleImage img;
        img.Put32(0);
        uint32_t model = PutChunkModel(img, 4.0f);
        uint32_t root = PutNode(img, 0x20, model, 0, 0);
        uint32_t child = PutNode(img, 8, 0, 0, 0);
        img.SetPtr(root + 44, child);
        Loaded l(img, true, child + 20);
        const std::vector<uint32_t> before = l.words;
        ObjectTreeRelocate(l.at<KZS_OBJECT>(root), l.base());
        KZS_OBJECT* r = l.at<KZS_OBJECT>(root);
        EXPECT_EQ(r->evalFlags, 0x20u);
        // The cut child is either still linked or refused (null); never half converted.
        EXPECT_TRUE(r->child == nullptr || r->child == l.at<KZS_OBJECT>(child));
        EXPECT_FLOAT_EQ(((KZS_CHUNK_MODEL*)r->model)->center[0], 4.0f);
        for (uint32_t w = child / 4; w < child / 4 + 13; ++w)
            EXPECT_EQ(l.words[w], before[w]) << "child word " << w - child / 4;
    }
    // A tree whose sibling points back at itself ends.
    {
        ConsoleImage img(kConsole);
        img.Put32(0);
        uint32_t n = PutNode(img, 0, 0, 0, 0);
        img.SetPtr(n + 48, n);
        Loaded l(img);
        ByteSwapObjectTree(l.at<KZS_OBJECT>(n), nullptr);
        ByteSwapBegin();
        ByteSwapObjectTree(l.at<KZS_OBJECT>(n), nullptr);
        ByteSwapEnd();
        SUCCEED();
    }
}

// Arrays reached through pointer words must start on a word: motion node tables and keys, mesh
// parameters and id entry items that do not are left as they are, each named in one line.
TEST_F(ConvertTest, MisalignedArraysAreLeftAlone) {
    struct Case {
        const char* what;
        uint32_t target;                     // offset of the array the pointer word should reach
        std::function<void(Loaded&)> run;    // converts the record
        ConsoleImage img;
    };
    std::vector<Case> cases;
    {
        // A motion header whose node table pointer lands two bytes into its table.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t table = img.Put32(0x11111111);
        img.Put32(0x22222222);
        img.Put32(0x33333333);
        img.Put32(0x44444444);
        const uint32_t hdr = img.PutPtr(table + 2);
        img.Put32(30);
        img.Put16(3);
        img.Put16(2);
        cases.push_back({"motion node table", table,
                         [hdr](Loaded& l) {
                             ByteSwapMotionHeader(l.at<KZS_MOTION>(hdr));
                             ByteSwapMotionKeys(l.at<KZS_MOTION>(hdr));
                         },
                         img});
    }
    {
        // A mesh whose parameter pointer lands two bytes into its parameters.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t params = img.Put32(0x00010002);
        img.Put32(0x00000003);
        const uint32_t mesh = img.PutPtr(params + 2);
        img.Put32(1);
        img.PutPtr(0);
        img.Put32(0);
        cases.push_back({"mesh parameters", params, [mesh](Loaded& l) { ByteSwapMesh(l.at<KZS_MESH>(mesh)); },
                         img});
    }
    {
        // An id entry whose item pointer lands one byte into its items.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t items = img.Put32(77);
        img.PutPtr(0);
        const uint32_t entry = img.Put32(4);
        img.PutPtr(items + 1);
        img.Put32(1);
        cases.push_back({"id entry items", items, [entry](Loaded& l) { ByteSwapIdEntry(l.at<void>(entry), 4); },
                         img});
    }
    for (Case& c : cases) {
        Loaded l(c.img);
        const uint32_t before[2] = {l.words[c.target / 4], l.words[c.target / 4 + 1]};
        plat::DebugCaptureStart();
        ByteSwapBegin();
        c.run(l);
        ByteSwapEnd();
        const std::string said = plat::DebugCaptureTake();
        EXPECT_EQ(l.words[c.target / 4], before[0]) << c.what;
        EXPECT_EQ(l.words[c.target / 4 + 1], before[1]) << c.what;
        EXPECT_NE(said.find(std::string(c.what) + " at"), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("not aligned"), std::string::npos) << c.what << ": " << said;
        ConvertRegionReset();
    }
    // Motion keys reached from a relocated motion: keys two bytes off their word are left alone.
    {
        std::vector<uint32_t> keys = {kzSwap32(5), 0, 0, 0, 0};
        std::vector<uint32_t> table = {0, 0, kzSwap32(1), 0};
        table[0] = (uint32_t)(uintptr_t)((uint8_t*)keys.data() + 2);
        KZS_MOTION m = {table.data(), 30, 3, (u16)(0x10 | 2)};
        ConvertImageRegister(keys.data(), (u32)(keys.size() * 4));
        ConvertImageRegister(table.data(), (u32)(table.size() * 4));
        ConvertImageRegister(&m, sizeof m);
        plat::DebugCaptureStart();
        ByteSwapBegin();
        ByteSwapMotion(&m);
        ByteSwapEnd();
        const std::string said = plat::DebugCaptureTake();
        EXPECT_EQ(keys[0], kzSwap32(5));
        EXPECT_NE(said.find("motion keys at"), std::string::npos) << said;
    }
}

// A record the converters refuse is cut off where it hangs, so that no draw reads it in console
// order: the pointer word that leads to it (and its count) become 0.
TEST_F(ConvertTest, RefusedRecordsAreCutOffFromWhatLeadsToThem) {
    struct Case {
        const char* what;
        ConsoleImage img;
        std::function<void(Loaded&)> run;
        uint32_t pointer, count; // offsets of the pointer word and its count word (0: none)
    };
    std::vector<Case> cases;
    {
        // A mesh model whose opaque list names 50 meshes where the image holds one.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t mesh = img.PutPtr(0);
        img.Put32(0);
        img.PutPtr(0);
        img.Put32(0);
        const uint32_t model = img.PutPtr(0);
        img.PutPtr(0);
        img.PutPtr(mesh);
        img.PutPtr(0);
        img.Put16(50);
        img.Put16(0);
        img.Reserve(16);
        cases.push_back({"mesh list past the image", img,
                         [model](Loaded& l) { ByteSwapMeshModel(l.at<KZS_MESH_MODEL>(model)); }, model + 8, 0});
    }
    {
        // A mesh whose 9 parameters run past the image.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t mesh = img.PutPtr(0);
        img.Put32(9);
        img.PutPtr(0);
        img.Put32(0);
        const uint32_t params = img.Put32(0x00010002);
        img.Put32(3);
        img.SetPtr(mesh, params);
        cases.push_back({"mesh parameters past the image", img,
                         [mesh](Loaded& l) { ByteSwapMesh(l.at<KZS_MESH>(mesh)); }, mesh, mesh + 4});
    }
    {
        // A vertex attribute whose data runs past the image.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t attr = img.Put32(0x010C0010u); // positions, 16 of them
        img.Put32(0);
        const uint32_t data = img.PutPtr(0);
        img.Put32(192);
        img.Reserve(12);
        img.SetPtr(data, data + 8);
        cases.push_back({"vertex data past the image", img,
                         [attr](Loaded& l) { ByteSwapVertexAttr(l.at<KZS_MESH_ATTR>(attr)); }, attr + 8, 0});
    }
    {
        // A console motion of three channels of type 3, a kind no converter takes.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t keys = img.Put32(0);
        img.Reserve(12);
        const uint32_t table = img.PutPtr(keys);
        img.PutPtr(keys);
        img.PutPtr(0);
        img.Put32(1);
        img.Put32(1);
        img.Put32(0);
        const uint32_t hdr = img.PutPtr(table);
        img.Put32(30);
        img.Put16(3);
        img.Put16(3);
        cases.push_back({"motion of no known kind", img,
                         [hdr](Loaded& l) {
                             ByteSwapMotionHeader(l.at<KZS_MOTION>(hdr));
                             ByteSwapMotionKeys(l.at<KZS_MOTION>(hdr));
                         },
                         hdr, 0});
    }
    {
        // A console motion whose position keys of one node count 40 where the image holds one.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t keys = img.Put32(0);
        img.Reserve(12);
        const uint32_t table = img.PutPtr(keys);
        img.PutPtr(0);
        img.Put32(40);
        img.Put32(0);
        const uint32_t hdr = img.PutPtr(table);
        img.Put32(30);
        img.Put16(3);
        img.Put16(2);
        cases.push_back({"motion keys past the image", img,
                         [hdr](Loaded& l) {
                             ByteSwapMotionHeader(l.at<KZS_MOTION>(hdr));
                             ByteSwapMotionKeys(l.at<KZS_MOTION>(hdr));
                         },
                         table, table + 8});
    }
    {
        // An event scene whose 30 entities run past the image.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t entities = img.Reserve(44);
        const uint32_t scene = img.PutPtr(entities);
        img.Put32(30);
        img.Reserve(24);
        cases.push_back({"event entities past the image", img,
                         [scene](Loaded& l) { ByteSwapEventScene(l.at<void>(scene)); }, scene, 0});
    }
    {
        // An event header whose scene count is the largest s32: count + 1 scenes are more than
        // any image holds.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t scenes = img.Reserve(64);
        const uint32_t hdr = img.PutPtr(scenes);
        img.PutPtr(0);
        img.Put32(0x7FFFFFFF);
        for (int i = 0; i < 8; i++)
            img.PutPtr(0);
        cases.push_back({"event scenes of the largest count", img,
                         [hdr](Loaded& l) { ByteSwapEventHeader(l.at<void>(hdr)); }, hdr, 0});
    }
    // Event header fields leading two bytes into a word (or, for the texture sizes, with no list
    // of the file's own to count them): each is cut off.
    for (uint32_t field : {4u, 12u, 16u, 24u, 28u, 32u, 36u}) {
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t target = img.Reserve(400);
        const uint32_t hdr = img.PutPtr(0);
        for (int i = 0; i < 10; i++)
            img.PutPtr(0);
        img.SetPtr(hdr + field, field == 12 ? target : target + 2);
        cases.push_back({"event header field", img, [hdr](Loaded& l) { ByteSwapEventHeader(l.at<void>(hdr)); },
                         hdr + field, 0});
    }
    for (uint32_t field : {0u, 4u}) {
        // A chunk model whose vertex or polygon list starts one byte into its word.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t list = img.Reserve(8);
        const uint32_t model = img.PutPtr(0);
        img.PutPtr(0);
        img.Reserve(16);
        img.SetPtr(model + field, list + 1);
        cases.push_back({"chunk list inside its word", img,
                         [model](Loaded& l) { ByteSwapChunkModel(l.at<KZS_CHUNK_MODEL>(model), nullptr); },
                         model + field, 0});
    }
    {
        // An event scene whose cut list lies two bytes into a word.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t cuts = img.Reserve(20);
        const uint32_t scene = img.PutPtr(0);
        img.Reserve(20);
        img.PutPtr(cuts + 2);
        img.Put32(0);
        cases.push_back({"event cut list inside a word", img,
                         [scene](Loaded& l) { ByteSwapEventScene(l.at<void>(scene)); }, scene + 24, 0});
    }
    {
        // A motion header whose node table word is a word of another record converted before it
        // (so never relocated): the table it names lies outside the image.
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t table = img.Put32(0); // the first motion's table: one entry of no keys
        img.Put32(0);
        img.Put32(0);
        img.Put32(0);
        const uint32_t first = img.PutPtr(table);
        img.Put32(64); // the first motion's frame count, the second's node table word
        img.Put16(3);
        img.Put16(2);
        img.Put16(3);
        img.Put16(2);
        cases.push_back({"motion node table outside the image", img,
                         [first](Loaded& l) {
                             for (uint32_t at : {first, first + 4}) {
                                 ByteSwapMotionHeader(l.at<KZS_MOTION>(at));
                                 ByteSwapMotionKeys(l.at<KZS_MOTION>(at));
                             }
                         },
                         first + 4, 0});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.img);
        ByteSwapBegin();
        c.run(l);
        ByteSwapEnd();
        EXPECT_EQ(*l.at<uint32_t>(c.pointer), 0u);
        if (c.count) {
            EXPECT_EQ(*l.at<uint32_t>(c.count), 0u);
        }
        ConvertRegionReset();
    }
    // A relocated motion that names more nodes than its table holds poses nothing.
    {
        std::vector<uint32_t> table = {0, 0, 0, 0};
        KZS_MOTION m = {table.data(), 30, 3, (u16)((32 << 4) | 2)};
        ConvertImageRegister(table.data(), (u32)(table.size() * 4));
        ConvertImageRegister(&m, sizeof m);
        ByteSwapBegin();
        ByteSwapMotion(&m);
        ByteSwapEnd();
        EXPECT_EQ(m.data, nullptr);
    }
}

// The node table walk reads no word of an entry past the image: a table that runs to the
// image's end without its end mark stops there.
TEST_F(ConvertTest, MotionNodeTableWalkStopsAtTheImageEnd) {
    ConsoleImage img(kConsole);
    const uint32_t hdr = img.PutPtr(16);
    img.Put32(30);
    img.Put16(3);
    img.Put16(2);
    img.Put32(0); // the table: one entry of no keys, then the image ends inside the next one
    img.Put32(0);
    img.Put32(0);
    img.Put32(0);
    img.Put32(0);
    img.Put16(0);
    Loaded l(img);
    plat::DebugCaptureStart();
    ByteSwapBegin();
    ByteSwapMotionHeader(l.at<KZS_MOTION>(hdr));
    ByteSwapMotionKeys(l.at<KZS_MOTION>(hdr));
    ByteSwapEnd();
    const std::string said = plat::DebugCaptureTake();
    EXPECT_NE(said.find("runs past the image"), std::string::npos) << said;
}

// Every step claims its unit with its kind: the same step again finds it done, any other step over
// one of its bytes is refused, outside every region and with no pass open every step is given.
TEST_F(ConvertTest, EachStepClaimsItsUnitAndOtherStepsOverItAreRefused) {
    std::vector<uint32_t> image(8, 0), elsewhere(2, 0);
    ASSERT_EQ(ConvertImageRegister(image.data(), 32), 1);
    uint8_t* b = (uint8_t*)image.data();
    EXPECT_EQ(ConvertStep(b, 4, CONVERT_UNIT_WORD), CONVERT_STEP_NOW); // no pass: no claim either
    ByteSwapBegin();
    struct Case {
        uint32_t at, size;
        ConvertUnitKind kind;
        int32_t want;
    } cases[] = {
        {0, 4, CONVERT_UNIT_WORD, CONVERT_STEP_NOW},        {0, 4, CONVERT_UNIT_WORD, CONVERT_STEP_DONE},
        {0, 4, CONVERT_UNIT_POINTER, CONVERT_STEP_REFUSED}, {2, 2, CONVERT_UNIT_HALF, CONVERT_STEP_REFUSED},
        {4, 4, CONVERT_UNIT_POINTER, CONVERT_STEP_NOW},     {4, 4, CONVERT_UNIT_POINTER, CONVERT_STEP_DONE},
        {4, 4, CONVERT_UNIT_WORD, CONVERT_STEP_REFUSED},    {8, 12, CONVERT_UNIT_WORDS, CONVERT_STEP_NOW},
        {8, 8, CONVERT_UNIT_WORDS, CONVERT_STEP_DONE},      {8, 16, CONVERT_UNIT_WORDS, CONVERT_STEP_REFUSED},
        {12, 4, CONVERT_UNIT_WORDS, CONVERT_STEP_REFUSED},  {16, 8, CONVERT_UNIT_WORD, CONVERT_STEP_REFUSED},
        {20, 4, CONVERT_UNIT_HALF, CONVERT_STEP_NOW},       {28, 4, CONVERT_UNIT_WORD, CONVERT_STEP_NOW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertStep(b + c.at, c.size, c.kind), c.want)
            << c.at << " " << c.size << " " << (int)c.kind;
    EXPECT_EQ(ConvertClaim(b + 24, 4), 1); // a unit of no named kind is done for every step
    EXPECT_EQ(ConvertStep(b + 24, 4, CONVERT_UNIT_POINTER), CONVERT_STEP_DONE);
    EXPECT_EQ(ConvertClaim(b + 26, 2), 0);
    EXPECT_EQ(ConvertStep(elsewhere.data(), 4, CONVERT_UNIT_WORD), CONVERT_STEP_NOW);
    EXPECT_EQ(ConvertStep(elsewhere.data(), 4, CONVERT_UNIT_POINTER), CONVERT_STEP_DONE); // seen
    ByteSwapEnd();
    ByteSwapBegin(); // a new pass starts with no claims
    EXPECT_EQ(ConvertStep(b, 4, CONVERT_UNIT_POINTER), CONVERT_STEP_NOW);
}

// A node whose data words lie where another node's chunk model begins: the words are turned as the
// node's values, so the model's list words hold no pointer and are cut, not left as console
// addresses in host order for the deformation and the draw to read.
TEST_F(ConvertTest, AModelOverAnotherNodesDataWordsKeepsNoListPointer) {
    ConsoleImage img(kConsole);
    img.Put32(0);
    const uint32_t model = PutChunkModel(img, 0.0f);
    const uint32_t parent = PutNode(img, 0, 0, 0, 0);
    const auto word = [&img](uint32_t off) {
        const std::vector<uint8_t>& b = img.Bytes();
        return (uint32_t)b[off] << 24 | (uint32_t)b[off + 1] << 16 | (uint32_t)b[off + 2] << 8 | b[off + 3];
    };
    img.Set32(parent + 8, word(model)); // the list words of the model, as the node's position
    img.Set32(parent + 12, word(model + 4));
    const uint32_t child = PutNode(img, 0, parent + 8, 0, 0);
    img.SetPtr(parent + 44, child);
    Loaded l(img);
    ByteSwapBegin();
    ByteSwapObjectTree(l.at<KZS_OBJECT>(parent), nullptr);
    ByteSwapEnd();
    KZS_OBJECT* c = l.at<KZS_OBJECT>(parent)->child;
    ASSERT_EQ(c, l.at<KZS_OBJECT>(child));
    ASSERT_EQ(c->model, l.at<void>(parent + 8));
    const KZS_CHUNK_MODEL* m = (const KZS_CHUNK_MODEL*)c->model;
    EXPECT_EQ(m->vertexChunks, nullptr);
    EXPECT_EQ(m->polygonChunks, nullptr);
    EXPECT_FLOAT_EQ(l.at<KZS_OBJECT>(parent)->pos[2], 1.5f); // the node's own values stand
}

// Two images side by side: the start of the second is read within the second, not taken as the end
// of the first.
TEST_F(ConvertTest, RoomAtTheStartOfAnImageThatFollowsAnotherIsItsOwn) {
    std::vector<uint32_t> both(8, 0);
    ASSERT_EQ(ConvertImageRegister(both.data(), 16), 1);
    ASSERT_EQ(ConvertImageRegister(both.data() + 4, 16), 1);
    EXPECT_EQ(ConvertRoomFrom(both.data() + 4), 16u);
    EXPECT_EQ(ConvertImageRoomFrom(both.data() + 5), 12u);
    EXPECT_EQ(ConvertRoomFrom(both.data() + 8), 0u);
    ConvertRegionRelease(both.data() + 4);
    ConvertRegionRelease(both.data());
}

// What a record leads to is read within its file image, data module segment or program-made block;
// a file's or the data module's record that leads outside all of them is read nowhere (a module
// record may still name the program's own static data, a list the program put in its place), and
// only a record the program made may lead to a block that said nothing (the full cap).
TEST_F(ConvertTest, ReadersAreBoundedByWhatHoldsTheirData) {
    std::vector<uint32_t> image(8, 0), made(8, 0), loose(8, 0), segment(8, 0);
    static uint32_t programOwn[8];
    ASSERT_EQ(ConvertImageRegister(image.data(), 32), 1);
    ASSERT_EQ(ConvertMadeRegister(made.data(), 32), 1);
    const void* base = segment.data();
    const u32 size = 32;
    ConvertModuleSpansSet(&base, &size, 1);
    const uint32_t* file = image.data();
    struct Case {
        const void* holder;
        const void* p;
        u32 room, count;
    } cases[] = {
        {file, file + 2, 24, 6},
        {file, file + 8, 0, 0},
        {file, made.data() + 6, 8, 2},
        {file, loose.data(), 0, 0},
        {file, segment.data() + 4, 16, 4},
        {nullptr, loose.data(), CONVERT_ROOM_MADE, 100},
        {made.data(), loose.data(), CONVERT_ROOM_MADE, 100},
        {segment.data(), loose.data(), 0, 0},
        {segment.data(), programOwn, CONVERT_ROOM_MADE, 100},
        {segment.data(), made.data() + 6, 8, 2},
        {nullptr, made.data() + 8, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertRoomHeld(c.holder, c.p, "reader"), c.room) << c.holder << " " << c.p;
        EXPECT_EQ(ConvertCountWithin(c.p, 100, 4, "reader", c.holder), c.count) << c.holder << " " << c.p;
    }
    // The mesh attribute lists read so too.
    EXPECT_EQ(kzMeshAttrRoom((const KZS_MESH_ATTR*)loose.data(), 32, file), 0u);
    EXPECT_EQ(kzMeshAttrRoom((const KZS_MESH_ATTR*)loose.data(), 32), 32u);
    EXPECT_EQ(kzMeshAttrRoom((const KZS_MESH_ATTR*)made.data(), 32, file), 2u);
    ConvertMadeRelease(made.data());
    EXPECT_EQ(ConvertRoomHeld(file, made.data(), "reader"), 0u);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
}

} // namespace

// A polygon chunk list is converted up to and with its end marker, or, where it runs past its
// image (no end marker inside it, or a chunk longer than what is left), left as it is.
TEST_F(ConvertTest, PolygonListIsConvertedToItsEndOrLeftAlone) {
    struct Case {
        const char* what;
        std::vector<uint16_t> list;
        bool converted;
    } cases[] = {
        {"bit, texture and strip chunks to the end", {0x0001, 0x2008, 3, 0x0840, 2, 7, 9, 0x00FF}, true},
        {"no end inside the image", {0x0001, 0x2008, 3}, false},
        {"strip chunk longer than the image", {0x0001, 0x0840, 9, 1, 2, 0x00FF}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleImage img(kConsole);
        img.Put32(0);
        const uint32_t at = img.Put16(c.list[0]);
        for (size_t k = 1; k < c.list.size(); k++)
            img.Put16(c.list[k]);
        Loaded l(img);
        ByteSwapPolygonChunks(l.at<void>(at));
        const uint16_t* h = l.at<uint16_t>(at);
        for (size_t k = 0; k < c.list.size(); k++)
            EXPECT_EQ(h[k], c.converted ? c.list[k] : kzSwap16(c.list[k])) << k;
    }
}
