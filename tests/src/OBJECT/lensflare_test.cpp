// Lens flare: the flare's sprites by the view cosine (glare, source, ghosts, split screen), and
// EFLENSF0 sources placed on the synthetic stage 12 with the nearest-source rule.
#include <gtest/gtest.h>

#include "src/Camera/camera.h"
#include "src/OBJECT/ef_lensflare.h"
#include "src/set.h"
#include "tests/support/object_stage.h"

TEST(LensFlare, SpritesByTheViewCosine) {
    LensFlareElement e[LENSFLARE_ELEMENTS];
    // Looking straight at it: the glare at full size, the source, and ten ghosts at strength
    // k = (0.4 x 3)^4 along the line through the screen centre.
    ASSERT_EQ(LensFlareElements(1.0f, 100.0f, 40.0f, false, 0, e), 12);
    EXPECT_EQ(e[0].texture, 7);
    EXPECT_NEAR(e[0].size, 20.0f, 1e-4f); // g = ((1 - 0.98) x 50)^2 = 1
    EXPECT_NEAR(e[0].alpha, 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(e[0].depth, -12.0f);
    EXPECT_EQ(e[1].texture, 0);
    EXPECT_FLOAT_EQ(e[1].x, 100.0f);
    EXPECT_FLOAT_EQ(e[1].depth, -13.0f);
    const f32 k = 1.2f * 1.2f * 1.2f * 1.2f;
    EXPECT_EQ(e[3].texture, 2); // second ghost: t 0.4, base 0.6, loss 0.5
    EXPECT_FLOAT_EQ(e[3].x, 100.0f + 0.4f * 220.0f);
    EXPECT_FLOAT_EQ(e[3].y, 40.0f + 0.4f * 200.0f);
    EXPECT_NEAR(e[3].size, 0.6f * (1.0f - 0.5f * (1.0f - k)), 1e-5f);
    EXPECT_NEAR(e[3].alpha, 0.7f * k, 1e-5f);
    EXPECT_FLOAT_EQ(e[3].depth, -11.1f);
    // At 0.6 no glare and ghosts without alpha, sizes cut down but not below 0.
    ASSERT_EQ(LensFlareElements(0.6f, 100.0f, 40.0f, false, 0, e), 11);
    EXPECT_EQ(e[0].texture, 0);
    for (s32 i = 1; i < 11; i++) {
        EXPECT_EQ(e[i].alpha, 0.0f) << i;
        EXPECT_GE(e[i].size, 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(e[6].size, 0.0f); // the ghost that loses all of its size
    // Looking away: nothing.
    EXPECT_EQ(LensFlareElements(0.0f, 100.0f, 40.0f, false, 0, e), 0);
    EXPECT_EQ(LensFlareElements(-0.5f, 100.0f, 40.0f, false, 0, e), 0);
    // Split screen: x places and sizes doubled, the second screen shifted by 640.
    ASSERT_EQ(LensFlareElements(0.7f, 100.0f, 40.0f, true, 1, e), 11);
    EXPECT_FLOAT_EQ(e[0].x, 840.0f);
    EXPECT_FLOAT_EQ(e[0].size, 2.0f);
    EXPECT_FLOAT_EQ(e[0].y, 40.0f);
}

// The view cosine of a light straight along the camera's own direction of sight is 1 whatever
// its pitch and heading; a light behind the eye gives -1 and one square to the side 0.
TEST(LensFlare, ViewCosineFollowsTheCameraPitchAndHeading) {
    struct Case {
        s32 pitch, yaw;
    } cases[] = {{0, 0}, {0x1555, 0}, {0, 0x4000}, {0x1555, 0x4000}, {-0x0E00, 0x2000}, {0x2000, 0xA000}};
    for (const Case& c : cases) {
        CameraView v = {};
        v.pos = {100.0f, 50.0f, -30.0f};
        v.ang[0] = c.pitch;
        v.ang[1] = c.yaw;
        KZS_VECTOR dir;
        CameraAnglesToVector(c.pitch, c.yaw, &dir);
        const KZS_VECTOR ahead = {v.pos.x + 800.0f * dir.x, v.pos.y + 800.0f * dir.y, v.pos.z + 800.0f * dir.z};
        const KZS_VECTOR behind = {v.pos.x - 800.0f * dir.x, v.pos.y - 800.0f * dir.y, v.pos.z - 800.0f * dir.z};
        // Square to the sight: along the horizontal line across the heading.
        const KZS_VECTOR side = {v.pos.x + 800.0f * dir.z, v.pos.y, v.pos.z - 800.0f * dir.x};
        EXPECT_NEAR(LensFlareViewCosine(&v, &ahead), 1.0f, 1e-4f) << c.pitch << " " << c.yaw;
        EXPECT_NEAR(LensFlareViewCosine(&v, &behind), -1.0f, 1e-4f) << c.pitch << " " << c.yaw;
        EXPECT_NEAR(LensFlareViewCosine(&v, &side), 0.0f, 1e-4f) << c.pitch << " " << c.yaw;
    }
    CameraView v = {};
    EXPECT_EQ(LensFlareViewCosine(&v, &v.pos), 0.0f); // at the eye
    EXPECT_EQ(LensFlareViewCosine(nullptr, &v.pos), 0.0f);
}

namespace {
class LensFlareScenario : public ObjectStage {};
} // namespace

TEST_F(LensFlareScenario, OnlyTheNearerRegisteredSourceFlares) {
    const u16 type = StageFixtureObjectType("EFLENSF0");
    ASSERT_NE(type, 0xFFFF);
    Start({{type, {1, 0, 0}, {500.0f, 300.0f, 0.0f}, {0, 0, 0}},
           {type, {1, 0, 0}, {900.0f, 300.0f, 0.0f}, {0, 0, 0}},
           {type, {0, 0, 0}, {2000.0f, 300.0f, 0.0f}, {0, 0, 0}}});
    for (int f = 0; f < 3; f++)
        Frame();
    Task* near = Placed(0);
    Task* far = Placed(1);
    Task* plain = Placed(2);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(near->disp5, LensFlareDisplay);
    EXPECT_EQ(LensFlareSources[0], near);
    EXPECT_EQ(LensFlareSources[1], far);
    EXPECT_EQ(LensFlareSources[2], nullptr); // without bit 0 of rotation x: not registered
    CameraCurScreen = 0;
    EXPECT_TRUE(LensFlareDrawsHere(near));
    EXPECT_FALSE(LensFlareDrawsHere(far));
    EXPECT_TRUE(LensFlareDrawsHere(plain));
    TaskRelease(near); // its registration goes with it: the other one flares now
    EXPECT_EQ(LensFlareSources[0], nullptr);
    EXPECT_TRUE(LensFlareDrawsHere(far));
}
