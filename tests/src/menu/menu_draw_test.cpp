// Menu draw queues: blended sprites drawn after the others in depth order, the ring of
// rectangles, the port's depth-sorted sprite queue and its flush limits. Draws are read back
// from the recording device as screen quads; each test sprite has an x of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vertex_batch.h"
#include "port/port_sprite_queue.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzsprite.h"
#include "src/main_gc.h"
#include "src/menu/menu.h"
#include "platform/system.h"
#include "tests/support/log_count.h"
#include "tests/support/nothrow_failure.h"
#include "tests/support/raster.h"
#include "tests/support/screen_quads.h"

namespace {

class MenuDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(VertexBatchBufferAlloc(0x40000));
        harness.gpu.draws.clear();
    }
    void TearDown() override {
        PortSpriteQueueClear();
        MenuSpriteCount = 0;
        MenuRectQueueClear();
        VertexBatchBufferFree();
    }
    // A 10 x 10 sprite at (x, 100).
    void Sprite(f32 x, f32 depth, u32 attributes) {
        KZS_SPRITE sprite = {};
        sprite.pos = {x, 100.0f, depth};
        sprite.scaleX = sprite.scaleY = 1.0f;
        sprite.frames = &frame;
        MenuSpriteDraw(0, &sprite, depth, attributes);
    }
    // The x of every quad drawn so far, in draw order.
    std::vector<f32> Xs() {
        std::vector<f32> xs;
        for (const ScreenQuad& q : ScreenQuads(harness.gpu.draws))
            xs.push_back(q.x0 < q.x1 ? q.x0 : q.x1);
        return xs;
    }
    raster::DrawHarness harness;
    KZS_SPRITE_FRAME frame = {10, 10, 0, 0, 0, 0, 256, 256, 0, 0};
};

TEST_F(MenuDraw, BlendedSpritesDrawInDepthOrderAfterTheOthers) {
    struct Case {
        std::vector<f32> depths;
        std::vector<f32> order; // x of the draws: sprite i stands at 100 i
    } cases[] = {
        {{-5, -10, -1}, {100, 0, 200}}, {{-1, -10}, {0, 100}}, // two sprites keep their queue order
    };
    for (const Case& c : cases) {
        harness.gpu.draws.clear();
        for (size_t i = 0; i < c.depths.size(); i++)
            Sprite(100.0f * i, c.depths[i], 0x22);
        EXPECT_TRUE(Xs().empty());
        MenuSpriteFlush();
        EXPECT_EQ(Xs(), c.order);
        EXPECT_EQ(MenuSpriteCount, 0);
    }
    // Without 0x20 a sprite is drawn at once, under the blended sprites of the same frame.
    harness.gpu.draws.clear();
    Sprite(0.0f, -1.0f, 0x22);
    Sprite(500.0f, -100.0f, 0x2);
    EXPECT_EQ(Xs(), std::vector<f32>({500}));
    MenuSpriteFlush();
    EXPECT_EQ(Xs(), std::vector<f32>({500, 0}));
}

// A queued sprite with the additive flag is drawn with the destination blend "one";
// the attribute word is back as it was after the call, so the next sprites blend normally.
TEST_F(MenuDraw, AdditiveSpritesBlendOntoTheScreenAndPutTheBlendBack) {
    struct Case {
        u32 attributes;
        uint32_t destBlend;
    } cases[] = {
        {0x22 | MENU_SPRITE_ADDITIVE, plat::GpuBlendOne},
        {0x20 | MENU_SPRITE_ADDITIVE, plat::GpuBlendOne},
        {0x22, plat::GpuBlendInvSrcAlpha},
    };
    for (const Case& c : cases) {
        harness.gpu.draws.clear();
        const u32 word = kzCurrentTexState->attribute;
        Sprite(100.0f, -5.0f, c.attributes);
        EXPECT_EQ(kzCurrentTexState->attribute, word) << std::hex << c.attributes;
        Sprite(200.0f, -1.0f, 0x22); // a normal sprite queued after it
        MenuSpriteFlush();
        ASSERT_EQ(harness.gpu.draws.size(), 2u) << std::hex << c.attributes;
        EXPECT_EQ(Xs()[0], 100.0f);
        EXPECT_EQ(harness.gpu.draws[0].destBlend, c.destBlend) << std::hex << c.attributes;
        EXPECT_EQ(harness.gpu.draws[1].destBlend, plat::GpuBlendInvSrcAlpha) << std::hex << c.attributes;
    }
}

TEST_F(MenuDraw, AFullSpriteQueueDrawsFurtherSpritesAtOnce) {
    for (int i = 0; i < MENU_SPRITE_QUEUE_SIZE; i++)
        Sprite(1.0f, -1.0f, 0x20);
    EXPECT_TRUE(Xs().empty());
    Sprite(300.0f, -1.0f, 0x20);
    EXPECT_EQ(Xs(), std::vector<f32>({300}));
    MenuSpriteFlush();
    EXPECT_EQ(Xs().size(), 1u + MENU_SPRITE_QUEUE_SIZE);
    EXPECT_EQ(MenuSpriteCount, 0);
}

// A frame the sprite cannot have (before its table, or no table at all) draws nothing, queued
// or not, and the queue keeps no entry for it.
TEST_F(MenuDraw, ASpriteWithoutItsFrameDrawsNothingQueuedOrNot) {
    struct Case {
        s32 n;
        bool table;
    } cases[] = {{-1, true}, {0, false}};
    for (const Case& c : cases) {
        for (u32 attributes : {0x22u, 0x2u}) {
            harness.gpu.draws.clear();
            KZS_SPRITE sprite = {};
            sprite.pos = {40.0f, 100.0f, -1.0f};
            sprite.scaleX = sprite.scaleY = 1.0f;
            sprite.frames = c.table ? &frame : nullptr;
            MenuSpriteDraw(c.n, &sprite, -1.0f, attributes);
            EXPECT_EQ(MenuSpriteCount, 0) << c.n << " " << attributes;
            MenuSpriteFlush();
            EXPECT_TRUE(Xs().empty()) << c.n << " " << attributes;
        }
    }
}

// The button hints draw from the button pictures, and nothing without them: a strip would show
// whatever picture an earlier draw left bound.
TEST_F(MenuDraw, ButtonHintsDrawOnlyWithTheButtonPictures) {
    TextureBinding pictures = {};
    void* const kept = MenuButtonPack;
    for (const bool loaded : {true, false}) {
        MenuButtonPack = loaded ? &pictures : nullptr;
        harness.gpu.draws.clear();
        ButtonHintsDraw(0xFFFFFFFFu, 1, 1, 1);
        ButtonHintsDrawLow(0xFFFFFFFFu);
        EXPECT_EQ(Xs().size(), loaded ? 6u : 0u) << loaded;
    }
    MenuButtonPack = kept;
}

TEST_F(MenuDraw, TheThirtyThirdRectangleReplacesTheFirst) {
    for (int i = 0; i < 33; i++)
        MenuRectQueue(nullptr, 10.0f * i, 0.0f, 5.0f, 5.0f, 0.5f, 0, 0, 1, 1, 0xFFFFFFFFu);
    MenuRectFlush();
    const std::vector<f32> xs = Xs();
    ASSERT_EQ(xs.size(), 32u);
    EXPECT_EQ(xs[0], 320.0f);
    EXPECT_EQ(xs[1], 10.0f);
    EXPECT_EQ(xs[31], 310.0f);
    harness.gpu.draws.clear();
    MenuRectFlush(); // emptied
    EXPECT_TRUE(Xs().empty());
}

// A mode that ends with a wrapped ring leaves the next mode none of its rectangles (their
// pictures are freed with the mode).
TEST_F(MenuDraw, AModeEndedWithAWrappedRingLeavesNoRectangles) {
    for (int i = 0; i < 33; i++)
        MenuRectQueue(nullptr, 10.0f * i, 0.0f, 5.0f, 5.0f, 0.5f, 0, 0, 1, 1, 0xFFFFFFFFu);
    MenuModeFree();
    MenuRectQueue(nullptr, 7.0f, 0.0f, 5.0f, 5.0f, 0.5f, 0, 0, 1, 1, 0xFFFFFFFFu);
    MenuRectFlush();
    EXPECT_EQ(Xs(), std::vector<f32>{7.0f});
}

TEST_F(MenuDraw, PortQueueDrawsByDepthBelowTheFlushLimit) {
    PortSpriteQueueFlush(-1.0f); // empty: nothing
    EXPECT_TRUE(Xs().empty());
    PortSpriteQueueAdd(100, 0, 5, 5, 0.5f, nullptr, 0, 0, 1, 1);
    PortSpriteQueueAdd(200, 0, 5, 5, 0.1f, nullptr, 0, 0, 1, 1);
    PortSpriteQueueAdd(300, 0, 5, 5, 0.5f, nullptr, 0, 0, 1, 1);
    PortSpriteQueueAdd(400, 0, 5, 5, -2.0f, nullptr, 0, 0, 1, 1);
    PortSpriteQueueFlush(0.0f); // the limit is -1: only the entry at -2
    EXPECT_EQ(Xs(), std::vector<f32>({400}));
    PortSpriteQueueFlush(-1.0f);
    EXPECT_EQ(Xs(), std::vector<f32>({400, 200, 100, 300}));
    EXPECT_EQ(PortSpriteQueue.next, nullptr);
}

// Without memory for its records the queue draws a sprite at once, and says so once, not for every
// sprite of every frame.
TEST_F(MenuDraw, PortQueueWithoutMemoryDrawsAtOnceAndSaysSoOnce) {
    plat::DebugCaptureStart();
    for (int i = 0; i < 3; i++) {
        NothrowFailAt(i == 2 ? 1 : 0, false); // the entry's record, or the node's
        PortSpriteQueueAdd(100.0f + 100.0f * (f32)i, 0, 5, 5, 0.5f, nullptr, 0, 0, 1, 1);
    }
    NothrowFailNone();
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Xs(), std::vector<f32>({100, 200, 300}));
    EXPECT_EQ(PortSpriteQueue.next, nullptr);
    EXPECT_EQ(Occurrences(log, "port sprite queue: no memory"), 1u) << log;
}

} // namespace
