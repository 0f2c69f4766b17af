// The hunt piece's draw on the recording device: the highlight band and strength the view
// direction picks, the glow's blink, a look's own model and glow (the glow added to what is
// behind it), and the built-in piece from the data module (its base and one highlight overlay).
#include <gtest/gtest.h>

#include <vector>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/OBJECT/o_emerald.h"
#include "src/datalib.h"
#include "src/stagelight.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

namespace {

TEST(EmeraldDraw, TheViewDirectionPicksTheHighlightBandAndItsStrength) {
    struct Case {
        f32 viewX;
        s32 band;
        f32 strength;
    };
    // c = (x + 1) x 1.5: the fraction past the band rises to full at 0.3, then falls to 0 at 1.
    const Case cases[] = {
        {-1.0f, 0, 0.0f},          // c 0
        {-0.8f, 0, 1.0f},          // c 0.3
        {-0.9f, 0, 0.5f},          // c 0.15
        {0.0f, 1, 0.5f / 0.7f},    // c 1.5
        {0.2f, 1, 0.2f / 0.7f},    // c 1.8
        {1.0f, 2, 0.0f},           // c 3: the last band at its end
        {0.9f, 2, 0.15f / 0.7f},   // c 2.85
    };
    for (const Case& c : cases) {
        s32 band = -1;
        f32 strength = -1.0f;
        EmeraldHighlight(c.viewX, &band, &strength);
        EXPECT_EQ(band, c.band) << c.viewX;
        EXPECT_NEAR(strength, c.strength, 1e-4f) << c.viewX;
    }
}

TEST(EmeraldDraw, TheGlowRisesOverFiveFramesOfEveryThirtyThenFades) {
    const struct {
        u32 frame;
        f32 intensity;
    } cases[] = {{0, 0.0f}, {1, 0.25f}, {4, 1.0f}, {5, 25.0f / 24.0f}, {18, 0.5f}, {29, 1.0f / 24.0f}, {60, 0.0f},
                 {64, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(EmeraldGlowIntensity(c.frame), c.intensity) << c.frame;
}

class EmeraldDrawGpu : public ::testing::Test {
  protected:
    void TearDown() override {
        EmeraldLook = EmeraldLookDefault;
        DataLibraryUnload();
    }
    // Draws since `first` with the vertex count of a box (34) and of a disc (70).
    int Drawn(size_t first, uint32_t count) const {
        int n = 0;
        for (size_t i = first; i < harness.gpu.draws.size(); i++)
            n += harness.gpu.draws[i].vertexCount == count;
        return n;
    }
    GpuFixture harness;
};

TEST_F(EmeraldDrawGpu, ALooksOwnModelDrawsThenItsGlowIsAdded) {
    std::vector<ShapeQuad> box, disc;
    ShapeBox(box, -2.0f, 0.0f, -2.0f, 2.0f, 4.0f, 2.0f, 0xFF40E060u);
    ShapeDisc(disc, 4.0f, 0.2f, 12, 0xFFFFFFFFu);
    ChunkShape boxShape = ChunkShapeBuild(box), discShape = ChunkShapeBuild(disc);
    KZS_CHUNK_MODEL model{boxShape.vertexWords.data(), boxShape.polyWords.data(), {0.0f, 2.0f, 0.0f}, 0.0f};
    KZS_CHUNK_MODEL glow{discShape.vertexWords.data(), discShape.polyWords.data(), {0.0f, 0.0f, 0.0f}, 0.0f};
    KZS_TEXTURE_LIST own = {nullptr, 0}, other = {nullptr, 0};
    const TextureListsLoaded loaded({&own}); // as the stage's table loads it
    EmeraldLook.model[1] = &model;
    EmeraldLook.glow[1] = &glow;
    kzInitMatrixStack();
    const KZS_VECTOR at = {0.0f, 0.0f, -30.0f};
    const KZS_ANGLE turn[3] = {0, 0x2000, 0};
    // Without the look's own list (a data module lacking it) neither is drawn, where both drew
    // with whatever list was current.
    kzSetTextureList(&other);
    size_t first = harness.gpu.draws.size();
    EmeraldDraw(&at, turn, 1, 1.0f);
    EXPECT_EQ(harness.gpu.draws.size(), first);
    EmeraldLook.texList[1] = &own;
    first = harness.gpu.draws.size();
    EmeraldDraw(&at, turn, 1, 1.0f);
    ASSERT_EQ(Drawn(first, 34), 1);
    ASSERT_EQ(Drawn(first, 70), 1);
    for (size_t i = first; i < harness.gpu.draws.size(); i++) {
        if (harness.gpu.draws[i].vertexCount == 70) {
            EXPECT_EQ(harness.gpu.draws[i].destBlend, plat::GpuBlendOne);
        }
    }
    // Look 0 has no model of its own and, without a data module, no built-in piece: nothing.
    first = harness.gpu.draws.size();
    EmeraldDraw(&at, turn, 0, 1.0f);
    EXPECT_EQ(harness.gpu.draws.size(), first);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

TEST_F(EmeraldDrawGpu, TheBuiltInPieceDrawsItsBaseAndOneHighlightOverlay) {
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    ASSERT_EQ(LoadDataLibrary(), 1);
    kzInitMatrixStack();
    const KZS_VECTOR at = {0.0f, 0.0f, -30.0f};
    for (const KZS_ANGLE yaw : {0, 0x4000, 0xC000}) {
        const KZS_ANGLE turn[3] = {0, yaw, 0};
        const size_t first = harness.gpu.draws.size();
        EmeraldDraw(&at, turn, 2, 1.0f);
        EXPECT_EQ(Drawn(first, 34), 2) << yaw; // the writers' boxes: the piece and an overlay
    }
}


// After the piece (drawn under stage light 4) the objects' light is current again, not player
// 1's: the light's far point lies along the objects' light direction.
TEST_F(EmeraldDrawGpu, TheObjectsLightIsCurrentAgainAfterThePiece) {
    const StageLightEntry keptEntries[3] = {StageLightEntries[2], StageLightEntries[4], StageLightEntries[5]};
    const u8 keptObj = StageLightObjIndex, keptPlayer = StageLightPlayer[0];
    const struct {
        s32 n;
        f32 x, y, z;
    } lights[3] = {{2, 1.0f, 0.0f, 0.0f}, {4, 0.0f, 0.0f, 1.0f}, {5, 0.0f, 1.0f, 0.0f}};
    for (const auto& l : lights) {
        StageLightEntries[l.n] = {};
        StageLightEntries[l.n].direction[0] = l.x;
        StageLightEntries[l.n].direction[1] = l.y;
        StageLightEntries[l.n].direction[2] = l.z;
        StageLightEntries[l.n].flags = 1;
    }
    StageLightObjIndex = 2;
    StageLightPlayer[0] = 5;
    kzInitMatrixStack();
    const KZS_VECTOR at = {0.0f, 0.0f, -30.0f};
    const KZS_ANGLE turn[3] = {0, 0, 0};
    EmeraldDraw(&at, turn, 0, 1.0f);
    const LightRecord* l = kzLightRecord(0);
    EXPECT_FLOAT_EQ(l->f[0], -100000.0f);
    EXPECT_FLOAT_EQ(l->f[1], 0.0f);
    StageLightEntries[2] = keptEntries[0];
    StageLightEntries[4] = keptEntries[1];
    StageLightEntries[5] = keptEntries[2];
    StageLightObjIndex = keptObj;
    StageLightPlayer[0] = keptPlayer;
}

} // namespace
