// The additive glow draw of a chunk model on the recording device: the chunk model draws with the
// additive factors (source alpha, one) whatever chunk blend bits the model drawn before left, and
// the chunk blend bits and the usual texture-state factors are put back after.
#include <gtest/gtest.h>

#include <vector>

#include "port/render_glue.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzrender.h"
#include "src/OBJECT/ef_glow.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"

namespace {

TEST(Glow, AChunkModelDrawsAdditivelyWhateverBlendBitsTheDrawBeforeLeft) {
    GpuFixture harness;
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0xFF80C0FFu);
    ChunkShape shape = ChunkShapeBuild(quads);
    KZS_CHUNK_MODEL model{shape.vertexWords.data(), shape.polyWords.data(), {0.0f, 0.0f, 0.0f}, 0.0f};
    // source and destination 3-bit values of the chunk blend bits: 4 source alpha, 5 inverse
    // source alpha, 1 one, 0 zero
    for (const u32 before : {0x2500u, 0x0000u}) {
        KzChunkBlendBits = before; // left by an ordinary chunk model drawn before
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -20.0f);
        BlendFuncSet(4, 5, 1); // the ordinary factors on the device
        const size_t draws = harness.gpu.draws.size();
        ModelDrawAdditive(&model, {1.0f, 1.0f, 0.5f, 0.25f});
        EXPECT_GT(harness.gpu.draws.size(), draws) << before;
        EXPECT_EQ(harness.gpu.renderStates[(int)plat::GpuRenderState::SrcBlend], plat::GpuBlendSrcAlpha) << before;
        EXPECT_EQ(harness.gpu.renderStates[(int)plat::GpuRenderState::DestBlend], plat::GpuBlendOne) << before;
        EXPECT_EQ(KzChunkBlendBits, before);
        EXPECT_EQ(DrawCtrlFlags & DRAWCTRL_KEEP_BLEND, 0u);
        EXPECT_EQ((kzCurrentTexState->attribute >> KZATTR_DST_SHIFT) & 7u, 5u); // inverse source alpha
    }
}

} // namespace
