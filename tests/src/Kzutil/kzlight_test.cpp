// Light records, fog upload, colour-scale regions and stage light selection.
#include <gtest/gtest.h>

#include <vector>

#include "engine/shader_manager.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/stagelight.h"
#include "tests/support/gpu_fixture.h"

namespace {

// A global, because the hook is a plain function and has no object to store into. A row holds the
// kind, the register, then the values sent.
std::vector<std::vector<float>> Uploads;
void Record(int32_t kind, int32_t reg, const float* v, int32_t count) {
    std::vector<float> row = {(float)kind, (float)reg};
    row.insert(row.end(), v, v + count);
    Uploads.push_back(row);
}

class LightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kzLightInit();
        // The distance is global too, and the expected light positions are multiples of it.
        KzLightDistance = 100000000.0f;
        Uploads.clear();
        KzShaderConstantsHook = Record;
    }
    // Without this, later tests in the same program would go on recording into Uploads.
    void TearDown() override { KzShaderConstantsHook = nullptr; }
};

TEST_F(LightTest, ColourAndVector) {
    kzSetLightColor(2, 0.5f, 1.0f, 0.0f);
    LightRecord* l = kzLightRecord(2);
    // The colour passes through a byte: 0.5 * 255 = 127.5 is cut to 127, so the stored value is a
    // little below one half.
    EXPECT_FLOAT_EQ(l->f[6], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(l->f[7], 1.0f);
    EXPECT_FLOAT_EQ(l->f[8], 0.0f);
    EXPECT_FLOAT_EQ(l->f[9], 1.0f);
    kzSetLightVector(0, 0.0f, -1.0f, 0.0f);
    // Light 0 is stored as a far position, the direction negated and multiplied by
    // KzLightDistance: -(-1) * 100000000. Light 1 below keeps its vector as given.
    EXPECT_FLOAT_EQ(kzLightRecord(0)->f[1], 100000000.0f);
    EXPECT_FLOAT_EQ(kzLightRecord(0)->f[0], 0.0f);
    kzSetLightVector(1, 0.25f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(kzLightRecord(1)->f[4], 0.5f);
    // An index without a record gives null, so callers must check before they write through the
    // pointer.
    EXPECT_EQ(kzLightRecord(5), nullptr);
}

TEST_F(LightTest, ColourScaleRegions) {
    const KzColourRegion one[1] = {{100, 200, 0, 0, 0}};
    // The scale fades over 30 units on either side of the region: 85 and 215 are 15 away and give
    // 15 / 30 = 0.5, while 240 and 50 are further out and stay at 1.
    struct Case {
        float x, grey;
    } cases[] = {{85, 0.5f}, {150, 0.0f}, {215, 0.5f}, {240, 1.0f}, {50, 1.0f}};
    for (const Case& c : cases) {
        float out[3];
        kzColourScaleRegions(one, 1, c.x, out);
        EXPECT_NEAR(out[0], c.grey, 1e-6) << c.x;
        EXPECT_NEAR(out[2], c.grey, 1e-6) << c.x;
    }
    // At 215 the point is 15 past the first region and 15 before the second. Either region alone
    // would give 0.5, but together they give the neutral 1.
    const KzColourRegion two[2] = {{100, 200, 0, 0, 0}, {230, 300, 0, 0, 0}};
    float out[3];
    kzColourScaleRegions(two, 2, 215, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    ASSERT_FALSE(Uploads.empty());
    // Kind 1, register 70, then the three scales and a fourth word of 1.
    EXPECT_EQ(Uploads.back(), (std::vector<float>{1, 70, 1, 1, 1, 1}));
}

TEST_F(LightTest, ColourScaleTablesFallBackToNeutral) {
    kzColourScaleMovie(999);
    // One upload is made even for this movie number, so a scale left in the register by an earlier
    // call is replaced.
    ASSERT_EQ(Uploads.size(), 1u);
    EXPECT_EQ(Uploads[0], (std::vector<float>{1, 70, 1, 1, 1, 1}));
    KzColourScaleMovieFrame = 150; // 30 frames before region 180-240 of movie 401: white
    kzColourScaleMovie(401);
    EXPECT_EQ(Uploads.back()[2], 1.0f);
}

TEST_F(LightTest, FogUploadFollowsEnableAndLock) {
    KzFogMode = 3;
    KzFogNear = 10;
    KzFogFar = 500;
    KzFogColour = 0xFF102030;
    KzFogEnable = 0;
    KzFogLock = 0;
    kzUpdateFog(); // without a device nothing is sent and nothing breaks
    // The shader library's own copy of the fog values is filled in even when there is no device.
    EXPECT_EQ(ShaderLibFog.nearZ, 10.0f);

    // What reaches the device: pixel constant 50 (mode, near, far) and 51 (the colour with red
    // from the lowest byte); fog off sends the neutral range.
    GpuFixture fx;
    // 0xFF102030 has 0x30 in its lowest byte, which becomes red; 0xFF in the top byte gives the
    // 1.0 in the last word.
    const float colour[4] = {0x30 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 1.0f};
    struct Case {
        u8 enable;
        float c50[4];
    } cases[] = {{1, {3.0f, 10.0f, 500.0f, 0.0f}}, {0, {0.0f, 0.0f, 100000.0f, 0.0f}}};
    // The order matters: the case with fog off runs last and leaves near at 0, which the lock
    // check below relies on. The colour is sent in both cases.
    for (const Case& c : cases) {
        KzFogEnable = c.enable;
        kzUpdateFog();
        const float* c50 = fx.gpu.PixelConstant(50);
        const float* c51 = fx.gpu.PixelConstant(51);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(c50[i], c.c50[i]) << int(c.enable) << " word " << i;
            EXPECT_FLOAT_EQ(c51[i], colour[i]) << int(c.enable) << " word " << i;
        }
    }
    // While the lock is set nothing is sent.
    KzFogLock = 1;
    KzFogEnable = 1;
    KzFogNear = 77;
    kzUpdateFog();
    // Near is still the 0 from the last unlocked upload, not the 77 set just before the call.
    EXPECT_FLOAT_EQ(fx.gpu.PixelConstant(50)[1], 0.0f);
    KzFogLock = 0;
    KzFogEnable = 0;
}

TEST_F(LightTest, StageLightSelection) {
    StageLightPlayerSet(3, 7);
    // Player number 3 lands in slot 1 of the player array.
    EXPECT_EQ(StageLightPlayer[1], 7);
    // The reset clears bits 1 to 4 and sets bit 0, but leaves bit 5 alone: 0x1E becomes 0x01 and
    // 0x20 becomes 0x21.
    struct Case {
        uint32_t before, after;
    } cases[] = {{0x1E, 0x01}, {0x20, 0x21}};
    for (const Case& c : cases) {
        KzLightMask = c.before;
        StageLightStateReset();
        EXPECT_EQ(KzLightMask, c.after);
    }
    EXPECT_EQ(StageLightObjIndex, 2);
    EXPECT_EQ(StageLightPlayer[0], 0);
    // The 7 stored at the start is gone, so a light chosen for a player has to be set again after
    // a reset.
    EXPECT_EQ(StageLightPlayer[1], 0);
}

TEST_F(LightTest, StageLightSetUsesEntryOrRecord) {
    kzInitMatrixStack();
    StageLightRecord r = {{0, -1, 0}, 0.5f, 0.25f, {1, 1, 1}};
    StageLightRecordSet(3, &r);
    // With flags at 0 the light comes from the record set above and not from the entry.
    StageLightEntries[3].flags = 0;
    KzLightMask = 0;
    StageLightSet(3);
    LightRecord* l = kzLightRecord(0);
    EXPECT_NEAR(l->f[6], 127.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(l->f[1], 100000.0f); // far against the light direction
    EXPECT_FLOAT_EQ(l->f[13], 90.0f);
    EXPECT_FLOAT_EQ(l->f[16], -3.0f);
    // Setting the light also switches on its bit in the mask, which started at 0.
    EXPECT_EQ(KzLightMask, 1u);
    // Now the entry is the source: its direction (1, 0, 0) puts the light at x = -100000 and its
    // second vector gives the green of 1.
    StageLightEntries[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1, 0, 0};
    StageLightPlayerSet(0, 3);
    // Goes through the player's slot, which the line before pointed at entry 3. The same light
    // record is rewritten, so l stays valid.
    StageLightSetForPlayer(0);
    EXPECT_FLOAT_EQ(l->f[7], 1.0f);
    EXPECT_FLOAT_EQ(l->f[0], -100000.0f);
    StageLightSet(12); // out of range: nothing
}

} // namespace
