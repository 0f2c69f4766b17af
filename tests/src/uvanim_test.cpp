// UV animation: phases (plain, ping-pong, stepped, scroll), key interpolation with even and
// timed spacing, index animation, writes kept inside the model's polygon list, the vertex-cache
// report, the material tint and voice lines.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmodel.h"
#include "src/card.h"
#include "src/particlecore.h"
#include "src/uvanim.h"

namespace {

// A polygon list: two texture chunks (texture words 1 and 3), one textured strip chunk of one
// strip of two vertices {index, u, v} at words 8-13, the end marker at 14, then words that are
// not the list's.
enum { kTexA = 1, kTexB = 3, kStripLength = 7, kEndMarker = 14, kBeyond = 0x1111 };
const s16 kList[kEndMarker + 1] = {0x0008, 0, 0x0009, 0, 0x0041, 8, 1, 2, 0, 0, 0, 1, 0, 0, 0x00FF};

// One mesh, 4 keys, 2 UVs from the strip's length word: u = 100 k (+1 for the second), v = 10 k.
const s16 kKeys[] = {1, 4, kStripLength, 2, 0, 0, 1, 0, 100, 10, 101, 10, 200, 20, 201, 20, 300, 30, 301, 30};

class UvAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (s16& w : poly_)
            w = kBeyond;
        std::memcpy(poly_, kList, sizeof kList);
        std::memset(&model_, 0, sizeof model_);
        model_.polygonChunks = poly_;
        anim_ = UvAnim{0, 10, 1, nullptr, kKeys, nullptr, nullptr};
        VertexCacheClear();
    }
    // u and v of the strip's first vertex, u of its second.
    s16 U() const { return poly_[9]; }
    s16 V() const { return poly_[10]; }
    s16 U2() const { return poly_[12]; }

    s16 poly_[32];
    KZS_CHUNK_MODEL model_;
    UvAnim anim_;
};

TEST_F(UvAnimTest, Phases) {
    struct Case {
        u32 flags, period, tickLength, time;
        s16 u, v;
    } cases[] = {
        {0, 10, 1, 15, 150, 15},                      // 0.5 of the way over 3 keys
        {UVANIM_PINGPONG, 10, 1, 15, 150, 15},        // 1.5 reflected to 0.5
        {UVANIM_PINGPONG, 10, 2, 36, 60, 6},          // tick 18: 1.8 reflected to 0.2
        {UVANIM_STEPPED, 100, 1, 99, 300, 30},        // 0.99 x 4 keys: key 3
        {UVANIM_STEPPED, 100, 1, 30, 100, 10},        // key 1
        {UVANIM_SCROLL, 0x00020001, 1, 600, 176, 88}, // tick & 511 = 88
        {0, 10, 0, 15, 0, 0},                         // no tick length: tick 0
        {UVANIM_PINGPONG, 0x80000000u, 1, 15, 0, 0},  // a doubled period past 32 bits: near 0
    };
    for (const Case& c : cases) {
        anim_.flags = c.flags;
        anim_.period = c.period;
        anim_.tickLength = c.tickLength;
        UvAnimApply(&anim_, &model_, c.time);
        EXPECT_EQ(U(), c.u) << c.flags << " " << c.time;
        EXPECT_EQ(V(), c.v) << c.flags << " " << c.time;
    }
    EXPECT_EQ(U2(), 1); // second UV of key 0
}

TEST_F(UvAnimTest, KeyPositions) {
    struct Case {
        f32 pos;
        s16 u, v;
        s16 u2;
    } cases[] = {{3.0f, 300, 30, 301}, {10.0f, 300, 30, 301}, {-1.0f, 0, 0, 1}, {0.25f, 25, 2, 26}};
    for (const Case& c : cases) {
        UvKeyLerp(&anim_, &model_, c.pos);
        EXPECT_EQ(U(), c.u) << c.pos;
        EXPECT_EQ(V(), c.v) << c.pos;
        EXPECT_EQ(U2(), c.u2) << c.pos;
    }
    EXPECT_TRUE(VertexCacheHasKey(&model_));

    const f32 times[] = {1, 2, 3};
    anim_.keyTimes = times;
    struct Timed {
        f32 pos;
        s16 u;
    } timed[] = {{2.0f, 150}, {3.0f, 200}, {0.5f, 50}};
    for (const Timed& c : timed) {
        UvKeyLerpTimed(&anim_, &model_, c.pos);
        EXPECT_EQ(U(), c.u) << c.pos;
    }
    UvOffsetApply(&anim_, &model_, -5, 70000);
    EXPECT_EQ(U(), -5);
    EXPECT_EQ(V(), (s16)70000);
}

// Damaged key times or a position that is not a number: the keys written are still keys of the
// set (an infinite interval holds the position at its first key; no number reads key 0).
TEST_F(UvAnimTest, DamagedKeyTimesOrPositionWriteAKeyOfTheSet) {
    const f32 inf = std::numeric_limits<f32>::infinity();
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 firstInfinite[] = {inf, 2, 3};
    const f32 secondInfinite[] = {1, inf, 3};
    const f32 notANumber[] = {nan, nan, nan};
    struct Case {
        const f32* times;
        f32 pos;
        s16 u;
    } cases[] = {{firstInfinite, 0.5f, 0}, {secondInfinite, 2.0f, 100}, {notANumber, 1.0f, 300}, {nullptr, nan, 0}};
    for (const Case& c : cases) {
        anim_.keyTimes = nullptr;
        UvKeyLerp(&anim_, &model_, 2.0f); // key 2 first, so the write shows
        ASSERT_EQ(U(), 200);
        anim_.keyTimes = c.times;
        if (c.times)
            UvKeyLerpTimed(&anim_, &model_, c.pos);
        else
            UvKeyLerp(&anim_, &model_, c.pos);
        EXPECT_EQ(U(), c.u) << c.pos;
    }
}

TEST_F(UvAnimTest, IndexAnimation) {
    const s16 index[] = {2, kTexA, 5, 4, kTexB, 0, 3};
    anim_.keySets = nullptr;
    anim_.indexAnim = index;
    UvAnimApply(&anim_, &model_, 6);
    EXPECT_EQ(poly_[kTexA], 7);
    EXPECT_EQ(poly_[kTexB], 0);
    anim_.flags = UVANIM_PINGPONG;
    UvIndexAnim(&model_, &anim_, 6);
    EXPECT_EQ(poly_[kTexA], 6);
    EXPECT_EQ(poly_[kTexB], 0);
    UvIndexAnim(&model_, &anim_, 4);
    EXPECT_EQ(poly_[kTexB], 1);
    EXPECT_TRUE(VertexCacheHasKey(&model_));
}

// A data module's key set and index animation are read within their segment: keys of a mesh, or
// index records, that run past its end are not read (nothing is written from them).
TEST_F(UvAnimTest, ADataModulesSetsAreReadWithinTheirSegment) {
    s16 keys[sizeof kKeys / 2];
    std::memcpy(keys, kKeys, sizeof kKeys);
    const s16 index[] = {2, kTexA, 5, 4, kTexB, 3, 3};
    const void* bases[2] = {keys, index};
    const u32 sizes[2] = {10 * 2, 4 * 2}; // the mesh's keys 1-3 and the second index record lie past
    ConvertModuleSpansSet(bases, sizes, 2);
    // An animation of its own: each is reported once, and the other tests' is not this one.
    UvAnim anim = {0, 10, 1, nullptr, keys, nullptr, nullptr};
    UvKeyLerp(&anim, &model_, 1.0f);
    EXPECT_EQ(U(), 0);
    UvAnim indexed = {0, 10, 1, nullptr, nullptr, nullptr, index};
    UvIndexAnim(&model_, &indexed, 1);
    EXPECT_EQ(poly_[kTexA], 6); // the first record, within
    EXPECT_EQ(poly_[kTexB], 0); // the second, past the segment
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    UvKeyLerp(&anim, &model_, 1.0f); // the program's own set
    EXPECT_EQ(U(), 100);
}

// A data module model names its polygon list only within the module: one that lies elsewhere is
// neither animated nor renumbered; the program's own model is.
TEST_F(UvAnimTest, ADataModuleModelsPolygonListOutsideTheModuleIsNotWritten) {
    const s16 index[] = {2, kTexA, 5, 4, kTexB, 0, 3};
    UvAnim indexed = {0, 10, 1, nullptr, nullptr, nullptr, index};
    const s16 before = poly_[kTexA];
    ASSERT_NE(before, 6);
    const void* base = &model_;
    const u32 size = sizeof model_;
    ConvertModuleSpansSet(&base, &size, 1);
    UvIndexAnim(&model_, &indexed, 1);
    EXPECT_EQ(poly_[kTexA], before);
    EXPECT_EQ(ModelTextureNumberSet(&model_, 3), 0);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    UvIndexAnim(&model_, &indexed, 1);
    EXPECT_EQ(poly_[kTexA], 6);
}

// Places from the animation data are written only inside the model's list: UV entries inside
// the strip chunk their mesh starts in, index values before the end marker. Anything else is
// skipped, the rest written as before, and each animation reported once however often it runs.
TEST_F(UvAnimTest, WritesStayInsideThePolygonList) {
    struct Case {
        const char* what;
        s16 first, uvCount;
        s32 written;          // entries written from the strip's first vertex on
        s16 stripType = 0x41; // the strip chunk's type: 64 carries no UVs
    } cases[] = {
        {"in range", kStripLength, 2, 2},
        {"from the strip's second vertex", kStripLength + 3, 1, 1},
        {"past the list", kEndMarker + 2, 1, 0},
        {"on the end marker", kEndMarker - 2, 1, 0},
        {"a negative first", -3, 2, 0},
        {"a huge first", 32767, 2, 0},
        {"a count running past the end", kStripLength, 4, 2},
        {"outside a strip chunk", 0, 1, 0},
        {"a negative count", kStripLength, -2, 0},
        {"a strip without UVs", kStripLength, 2, 0, 0x0040},
    };
    static UvAnim anims[sizeof cases / sizeof cases[0]];
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        SetUp();
        poly_[4] = c.stripType;
        // One mesh, one key: u = 500 + j, v = 600 + j.
        s16 keys[4 + 8] = {1, 1, c.first, c.uvCount};
        for (s32 j = 0; j < 4; ++j) {
            keys[4 + 2 * j] = (s16)(500 + j);
            keys[5 + 2 * j] = (s16)(600 + j);
        }
        anims[i] = UvAnim{0, 10, 1, nullptr, keys, nullptr, nullptr};
        s16 expected[32];
        std::memcpy(expected, poly_, sizeof expected);
        const s32 firstEntry = c.first == kStripLength + 3 ? 1 : 0;
        for (s32 j = 0; j < c.written; ++j) {
            expected[9 + 3 * (firstEntry + j)] = (s16)(500 + j);
            expected[10 + 3 * (firstEntry + j)] = (s16)(600 + j);
        }
        testing::internal::CaptureStderr();
        UvOffsetApply(&anims[i], &model_, 0, 0);
        UvOffsetApply(&anims[i], &model_, 0, 0);
        const std::string log = testing::internal::GetCapturedStderr();
        for (s32 w = 0; w < 32; ++w)
            EXPECT_EQ(poly_[w], expected[w]) << "word " << w;
        size_t lines = 0;
        for (size_t at = log.find("uvanim:"); at != std::string::npos; at = log.find("uvanim:", at + 1))
            ++lines;
        const bool skipped = c.uvCount < 0 || c.written < c.uvCount;
        EXPECT_EQ(lines, skipped ? 1u : 0u) << log;
    }

    // Index values: places before the list, on its end marker or past it are skipped.
    SetUp();
    const s16 index[] = {4, -1, 9, 1, kTexA, 5, 1, kEndMarker, 7, 1, 200, 7, 1};
    anim_.keySets = nullptr;
    anim_.indexAnim = index;
    s16 expected[32];
    std::memcpy(expected, poly_, sizeof expected);
    expected[kTexA] = 5;
    testing::internal::CaptureStderr();
    UvAnimApply(&anim_, &model_, 0);
    UvAnimApply(&anim_, &model_, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    for (s32 w = 0; w < 32; ++w)
        EXPECT_EQ(poly_[w], expected[w]) << "word " << w;
    EXPECT_EQ(log.find("uvanim:"), log.rfind("uvanim:")) << log;
    EXPECT_NE(log.find("uvanim:"), std::string::npos);
}

TEST(MaterialTint, ModulatesEveryEntryColour) {
    // Header words: the type with the chunk's size in words past the header word (the count word
    // and four words an entry) in its upper half, then the count word.
    u32 chunk[] = {0x11 | (9u << 16), 2u << 16, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0xFF808080, 0xFF};
    KZS_CHUNK_MODEL model{};
    model.vertexChunks = chunk;
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(chunk[5], ArgbModulate(0xFFFFFFFF, 0xff802838));
    EXPECT_EQ(chunk[9], ArgbModulate(0xFF808080, 0xff802838));
    EXPECT_EQ(chunk[10], 0xFFu);
    // Without the end chunk nothing changes.
    u32 bad[] = {0x11 | (5u << 16), 1u << 16, 0, 0, 0, 0xFFFFFFFF, 0x12};
    model.vertexChunks = bad;
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(bad[5], 0xFFFFFFFFu);
    // A count beyond the chunk's own size: nothing past the chunk is read or written, even where
    // an end chunk happens to follow at the counted place.
    u32 longer[] = {0x11 | (5u << 16), 2u << 16, 0, 0, 0, 0xFFFFFFFF, 0xFF, 0, 0, 0xFFFFFFFF, 0xFF};
    model.vertexChunks = longer;
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(longer[5], 0xFFFFFFFFu);
    EXPECT_EQ(longer[9], 0xFFFFFFFFu);
    // In a loaded image, a count running past the image's end is neither read nor written there.
    u32 image[12] = {0x11 | (9u << 16), 0xFFFFu << 16, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0xFFFFFFFF, 0xFF, 0xFF};
    ASSERT_EQ(ConvertImageRegister(image, sizeof image), 1);
    model.vertexChunks = image;
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(image[5], 0xFFFFFFFFu);
    EXPECT_EQ(image[9], 0xFFFFFFFFu);
    image[1] = 2u << 16; // fits: tinted
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(image[5], ArgbModulate(0xFFFFFFFF, 0xff802838));
    ConvertRegionRelease(image);
}

// A mesh model's texture number goes into its first texture parameter (type 8): opaque meshes
// before translucent ones, only the 13 entry bits written; a model without one is left alone.
TEST(MeshTextureNumber, FirstTextureParameterTakesTheEntry) {
    constexpr u32 kKept = (1u << 18) | (3u << 16) | (2u << 13);
    struct Case {
        bool opaqueTexture, translucentTexture;
        s32 result;
        u32 opaqueAfter, translucentAfter;
    } cases[] = {
        {true, true, 1, kKept | 0x0005, kKept | 0x1FFF},
        {false, true, 1, kKept | 0x1FFF, kKept | 0x0005},
        {false, false, 0, kKept | 0x1FFF, kKept | 0x1FFF},
    };
    for (const Case& c : cases) {
        KZS_MESH_PARAM opaque[2] = {{0, {}, 0x00011400}, {c.opaqueTexture ? (u8)8 : (u8)5, {}, kKept | 0x1FFF}};
        KZS_MESH_PARAM clear[2] = {{4, {}, 0}, {c.translucentTexture ? (u8)8 : (u8)5, {}, kKept | 0x1FFF}};
        KZS_MESH meshes[2] = {{nullptr, 0, nullptr, 0}, {opaque, 2, nullptr, 0}};
        KZS_MESH translucent = {clear, 2, nullptr, 0};
        KZS_MESH_MODEL model{};
        model.opaqueMeshes = meshes;
        model.opaqueCount = 2;
        model.translucentMeshes = &translucent;
        model.translucentCount = 1;
        EXPECT_EQ(MeshModelTextureNumberSet(&model, 0x20005), c.result);
        EXPECT_EQ(opaque[1].value, c.opaqueAfter);
        EXPECT_EQ(clear[1].value, c.translucentAfter);
        EXPECT_EQ(opaque[0].value, 0x00011400u);
    }
    EXPECT_EQ(MeshModelTextureNumberSet(nullptr, 3), 0);
}

// A data module model's meshes and their parameters are renumbered only within the module: a
// count running past its segment reaches no texture parameter beyond it.
TEST(MeshTextureNumber, OnlyWithinTheModule) {
    struct Block {
        KZS_MESH_MODEL model;
        KZS_MESH meshes[2];
        KZS_MESH_PARAM params[2];
        KZS_MESH_PARAM beyond; // a texture parameter right behind the first mesh's two
    };
    struct Case {
        const char* what;
        u16 meshCount;
        s32 firstParams;  // parameters the first mesh claims (its own are two, not textures)
        size_t segment;   // bytes of the block inside the module
        s32 result;
        u32 beyondAfter;
    } cases[] = {
        {"whole", 1, 3, sizeof(Block), 1, 0x0007},
        {"parameters past the segment", 1, 3, offsetof(Block, beyond), 0, 0x1FFF},
        {"meshes past the segment", 2, 2, offsetof(Block, meshes) + sizeof(KZS_MESH), 0, 0x1FFF},
    };
    for (const Case& c : cases) {
        Block b{};
        b.params[0] = {5, {}, 0};
        b.params[1] = {4, {}, 0};
        b.beyond = {8, {}, 0x1FFF};
        b.meshes[0] = {b.params, c.firstParams, nullptr, 0};
        b.meshes[1] = {&b.beyond, 1, nullptr, 0};
        b.model.opaqueMeshes = b.meshes;
        b.model.opaqueCount = c.meshCount;
        const void* base = &b;
        const u32 size = (u32)c.segment;
        ConvertModuleSpansSet(&base, &size, 1);
        EXPECT_EQ(MeshModelTextureNumberSet(&b.model, 7), c.result) << c.what;
        ConvertModuleSpansSet(nullptr, nullptr, 0);
        EXPECT_EQ(b.beyond.value, c.beyondAfter) << c.what;
    }
}

// In a loaded image, mesh sets and parameter lists whose counts run past the image's end are
// read and written only within it: a texture parameter beyond the end is left alone.
TEST(MeshTextureNumber, CountsPastTheImageStopAtItsEnd) {
    // A parameter list of two whose image holds only the first (no texture); the second, past
    // the image's end, is a texture parameter.
    alignas(8) KZS_MESH_PARAM params[2] = {{5, {}, 0}, {8, {}, 0x1FFF}};
    ASSERT_EQ(ConvertImageRegister(params, sizeof params[0]), 1);
    KZS_MESH mesh = {params, 2, nullptr, 0};
    KZS_MESH_MODEL model{};
    model.opaqueMeshes = &mesh;
    model.opaqueCount = 1;
    EXPECT_EQ(MeshModelTextureNumberSet(&model, 7), 0);
    EXPECT_EQ(params[1].value, 0x1FFFu);
    ConvertRegionRelease(params);

    // A mesh set of two whose image holds only the first (no texture); the second, past the
    // image's end, names a texture parameter.
    KZS_MESH_PARAM plain = {5, {}, 0}, texture = {8, {}, 0x1FFF};
    alignas(8) KZS_MESH meshes[2] = {{&plain, 1, nullptr, 0}, {&texture, 1, nullptr, 0}};
    ASSERT_EQ(ConvertImageRegister(meshes, sizeof meshes[0]), 1);
    model.opaqueMeshes = meshes;
    model.opaqueCount = 2;
    EXPECT_EQ(MeshModelTextureNumberSet(&model, 7), 0);
    EXPECT_EQ(texture.value, 0x1FFFu);
    ConvertRegionRelease(meshes);
}

TEST(VoiceLine, NoVoiceOrOutOfRange) {
    MenuOptionByte = 3;
    EXPECT_EQ(VoiceByCharacter(1), -1);
    EXPECT_EQ(VoiceByCharacter(28), -1);
    EXPECT_EQ(VoiceByCharacter(-1), -1);
    MenuOptionByte = 11;
    EXPECT_EQ(VoiceByCharacter(0), -1);
    MenuOptionByte = 0;
}

} // namespace
