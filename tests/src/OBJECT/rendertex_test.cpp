// Top-view render to texture over the recording device: the render-target texture and its slot
// block, drawing redirected between begin and end, and the stage's fog as before afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/shader_manager.h"
#include "port/render_glue.h"
#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/rendertex.h"
#include "tests/support/gpu_fixture.h"

TEST(RenderTex, DrawsIntoItsTargetAndLeavesTheFogAsItWas) {
    GpuFixture fx;
    RenderTexRec rec{};
    ASSERT_EQ(RenderTexCreate(0, nullptr, &rec, 32), 1);
    ASSERT_NE(rec.texture, nullptr);
    EXPECT_EQ(rec.slot.texture, rec.texture);
    EXPECT_EQ(rec.slot.minFilter, 1);
    EXPECT_EQ(rec.slot.magFilter, 1);
    EXPECT_EQ(rec.slot.palette, -1);
    EXPECT_EQ(rec.size, 32u);

    const KZS_VECTOR centre = {10.0f, 0.0f, -5.0f};
    for (const u8 fogOn : {u8(1), u8(0)}) {
        SCOPED_TRACE(fogOn);
        KzFogMode = 5;
        KzFogNear = 100.0f;
        KzFogFar = 900.0f;
        KzFogEnable = fogOn;
        kzUpdateFog();
        RenderTexBegin(&rec, 1.0f, 1.0f, 0.0f, &centre);
        EXPECT_EQ(RenderToTextureFlag, 1);
        EXPECT_EQ(KzFogEnable, 0);
        EXPECT_EQ(ShaderFeatureBits & 2u, 0u);
        RenderTexEnd();
        EXPECT_EQ(RenderToTextureFlag, 0);
        EXPECT_EQ(KzFogEnable, fogOn);
        EXPECT_EQ((ShaderFeatureBits & 2u) != 0, fogOn != 0);
    }
    RenderTexRelease(&rec);
    EXPECT_EQ(rec.texture, nullptr);
}

// A record without its texture (the render target could not be made) draws nothing and leaves
// the screen's viewport, the matrix stack and the fog as they were.
TEST(RenderTex, WithoutItsTextureTheScreenStaysAsItWas) {
    GpuFixture fx;
    RenderTexRec rec{};
    ASSERT_EQ(RenderTexCreate(0, nullptr, &rec, 32), 1);
    RenderTexRelease(&rec);
    ASSERT_EQ(rec.texture, nullptr);
    ViewportSet(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    ViewportRecord before{};
    ViewportGet(&before);
    KzFogEnable = 1;
    kzUpdateFog();
    const KZS_MATRIX* stack = kzMatrixStack.current;
    const KZS_MATRIX top = *stack;
    const KZS_VECTOR centre = {10.0f, 0.0f, -5.0f};
    RenderTexBegin(&rec, 1.0f, 1.0f, 0.0f, &centre);
    EXPECT_EQ(RenderToTextureFlag, 0);
    EXPECT_EQ(kzMatrixStack.current, stack);
    RenderTexEnd();
    ViewportRecord after{};
    ViewportGet(&after);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);
    EXPECT_EQ(kzMatrixStack.current, stack);
    EXPECT_EQ(std::memcmp(kzMatrixStack.current, &top, sizeof top), 0);
    EXPECT_EQ(KzFogEnable, 1);
}
