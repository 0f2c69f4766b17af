// UV animation: phases (plain, ping-pong, stepped, scroll), key interpolation with even and
// timed spacing, index animation, the vertex-cache report, the material tint and voice lines.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/vertex_batch.h"
#include "src/Kzutil/kzmodel.h"
#include "src/card.h"
#include "src/particlecore.h"
#include "src/uvanim.h"

namespace {

// One mesh, 4 keys, 2 UVs from word 0: u = 100 k (+1 for the second), v = 10 k.
const s16 kKeys[] = {1, 4, 0, 2, 0, 0, 1, 0, 100, 10, 101, 10, 200, 20, 201, 20, 300, 30, 301, 30};

class UvAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(poly_, 0, sizeof poly_);
        std::memset(&model_, 0, sizeof model_);
        model_.polygonChunks = poly_;
        anim_ = UvAnim{0, 10, 1, nullptr, kKeys, nullptr, nullptr};
        VertexCacheClear();
    }
    s16 U() const { return poly_[2]; }
    s16 V() const { return poly_[3]; }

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
    };
    for (const Case& c : cases) {
        anim_.flags = c.flags;
        anim_.period = c.period;
        anim_.tickLength = c.tickLength;
        UvAnimApply(&anim_, &model_, c.time);
        EXPECT_EQ(U(), c.u) << c.flags << " " << c.time;
        EXPECT_EQ(V(), c.v) << c.flags << " " << c.time;
    }
    EXPECT_EQ(poly_[5], 1); // second UV of key 0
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
        EXPECT_EQ(poly_[5], c.u2) << c.pos;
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

TEST_F(UvAnimTest, IndexAnimation) {
    const s16 index[] = {2, 10, 5, 4, 11, 0, 3};
    anim_.keySets = nullptr;
    anim_.indexAnim = index;
    UvAnimApply(&anim_, &model_, 6);
    EXPECT_EQ(poly_[10], 7);
    EXPECT_EQ(poly_[11], 0);
    anim_.flags = UVANIM_PINGPONG;
    UvIndexAnim(&model_, &anim_, 6);
    EXPECT_EQ(poly_[10], 6);
    EXPECT_EQ(poly_[11], 0);
    UvIndexAnim(&model_, &anim_, 4);
    EXPECT_EQ(poly_[11], 1);
    EXPECT_TRUE(VertexCacheHasKey(&model_));
}

TEST(MaterialTint, ModulatesEveryEntryColour) {
    u32 chunk[] = {0x11, 2u << 16, 0, 0, 0, 0xFFFFFFFF, 0, 0, 0, 0xFF808080, 0xFF};
    KZS_CHUNK_MODEL model{};
    model.vertexChunks = chunk;
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(chunk[5], ArgbModulate(0xFFFFFFFF, 0xff802838));
    EXPECT_EQ(chunk[9], ArgbModulate(0xFF808080, 0xff802838));
    EXPECT_EQ(chunk[10], 0xFFu);
    // Without the end chunk nothing changes.
    u32 bad[] = {0x11, 1u << 16, 0, 0, 0, 0xFFFFFFFF, 0x12};
    model.vertexChunks = bad;
    MaterialChunkTintInPlace(&model);
    EXPECT_EQ(bad[5], 0xFFFFFFFFu);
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
