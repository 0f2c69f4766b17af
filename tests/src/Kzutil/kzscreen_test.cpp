// Screen record, view angle, projection and clip distances.
#include <gtest/gtest.h>
#include <cmath>
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "port/render_glue.h"

namespace {

// Checks the screen globals that angle, clip and camera calls leave behind, mostly against fixed
// numbers for a 640 by 480 window. The tests share global state, so the setup puts back the window
// sizes, matrix stack and library state before each one. A projection set from an angle updates
// the matrix, the screen record and the clip distances together; a camera set afterwards builds on
// that state, and several tests depend on this order. The last two tests check the frustum builder
// and the renderer's start and frame reset.
class KzScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RenderWindowWidth = 640.0f;
        RenderWindowHeight = 480.0f;
        KzWindowWidth = 640.0f;
        KzWindowHeight = 480.0f;
        kzInitMatrixStack();
        kzInitLibrary();
        // Cleared last, so that no aspect or clip distance from an earlier test's projection
        // carries over.
        KzAspectFactor = KzNear = KzFar = 0.0f;
    }
};

TEST_F(KzScreenTest, StartValues) {
    EXPECT_EQ(kzScreen.dist, 500.0f);
    EXPECT_EQ(kzScreen.scaleY, -500.0f);
    EXPECT_EQ(kzScreen.width, 640.0f);
    // The last pixel column, inclusive: 640 - 1.
    EXPECT_EQ(KzScreenX1, 639.0f);
    EXPECT_EQ(KzScreenY1, 479.0f);
    EXPECT_EQ(KzClipNear, 1.0f);
    EXPECT_EQ(KzClipFar, 60000.0f);
}

TEST_F(KzScreenTest, ClipZClamps) {
    // Distances go in as negative view-space z and are kept as positive lengths: 0.5 is raised to
    // the minimum 1, and 100000 is cut to 65535.
    kzSetClipZ(-0.5f, -100000.0f);
    EXPECT_EQ(KzClipNear, 1.0f);
    EXPECT_EQ(KzClipFar, 65535.0f);
    kzSetClipZ(-10.0f, -5000.0f);
    EXPECT_EQ(KzClipNear, 10.0f);
    EXPECT_EQ(KzClipFar, 5000.0f);
}

TEST_F(KzScreenTest, ViewAngleAcrossHeight) {
    // A full turn is 65536 units, so 10922 is about 60 degrees across the width. The height takes
    // the tangent of the half angle: 0.577 * 480 / 640 = 0.433, whose doubled arctangent is about
    // 46.8 degrees, or 8522 units.
    kzSetViewAngle(10922);
    EXPECT_EQ(KzViewAngle, 10922);
    EXPECT_EQ(KzViewAngleV, 8522);
}

TEST_F(KzScreenTest, ProjectionFromAngle) {
    kzSetProjectionFromAngle(10922, 1.0f, 1.0f, 100000.0f);
    EXPECT_FLOAT_EQ(kzScreen.aspectX, 0.75f);
    EXPECT_NEAR(kzScreen.dist, 739.06f, 0.01f);
    // dist * aspectX: 739.06 * 0.75 = 554.30.
    EXPECT_NEAR(kzScreen.scaleX, 554.30f, 0.01f);
    EXPECT_EQ(kzScreen.scaleY, -kzScreen.dist);
    EXPECT_EQ(KzClipNear, 1.0f);
    // The far distance from a projection passes the 65535 limit that kzSetClipZ applies.
    EXPECT_EQ(KzClipFar, 100000.0f);
    EXPECT_EQ(KzProjection[14], -1.0f);
    EXPECT_NEAR(KzProjection[10], -100000.0f / 99999.0f, 1e-6);
    // Screen distance = second descriptor height (480) * P[5] / 2.
    EXPECT_NEAR(KzScreenDist, 240.0f * KzProjection[5], 1e-3);
}

// A view angle too small to span a unit of angle across the height (a camera whose motion data
// holds a zero angle) is refused: the projection, the screen record and the clip distances stay
// finite and as they were, from the angle or through a camera.
TEST_F(KzScreenTest, AViewAngleWithoutHeightKeepsTheProjection) {
    struct Case {
        KZS_ANGLE angle;
        int route; // 0 from the angle, 1 through a camera
    };
    const Case cases[] = {{0, 0}, {1, 0}, {3, 0}, {-1, 0}, {0, 1}, {3, 1}};
    for (const Case& c : cases) {
        // The good projection uses near 2 and far 30000, unlike the refused call's 1 and 100000,
        // so a partial update would show up below.
        kzSetProjectionFromAngle(10922, 1.0f, 2.0f, 30000.0f);
        f32 projection[16];
        for (int i = 0; i < 16; i++) projection[i] = KzProjection[i];
        const KZS_SCREEN screen = kzScreen;
        const f32 screenDist = KzScreenDist;
        if (c.route == 0) {
            kzSetProjectionFromAngle(c.angle, 1.0f, 1.0f, 100000.0f);
        } else {
            KZS_CAMERA cam;
            kzInitCamera(&cam);
            cam.angle = c.angle;
            kzSetCamera(&cam);
        }
        for (int i = 0; i < 16; i++) EXPECT_EQ(KzProjection[i], projection[i]) << c.angle << " " << c.route << " " << i;
        EXPECT_EQ(KzScreenDist, screenDist) << c.angle << " " << c.route;
        EXPECT_EQ(kzScreen.dist, screen.dist) << c.angle << " " << c.route;
        EXPECT_EQ(kzScreen.aspectX, screen.aspectX) << c.angle << " " << c.route;
        EXPECT_EQ(KzFar, 30000.0f) << c.angle << " " << c.route;
        EXPECT_EQ(KzViewAngle, 10922) << c.angle << " " << c.route;
        EXPECT_EQ(KzViewAngleV, 8522) << c.angle << " " << c.route;
        EXPECT_EQ(KzClipFar, 30000.0f) << c.angle << " " << c.route;
    }
}

TEST_F(KzScreenTest, CameraRestoresProjectionClipDistances) {
    kzSetProjectionFromAngle(10922, 1.0f, 2.0f, 30000.0f);
    // Changes the current clip distances only; the camera must bring back the projection's 2 and
    // 30000.
    kzSetClipZ(-10.0f, -5000.0f);
    KZS_CAMERA cam;
    kzInitCamera(&cam);
    kzSetCamera(&cam);
    EXPECT_EQ(KzClipNear, 2.0f);
    EXPECT_EQ(KzClipFar, 30000.0f);
}

TEST_F(KzScreenTest, CameraLookingStraightDownGivesValidView) {
    KZS_CAMERA cam;
    kzInitCamera(&cam);
    cam.pos = {0.0f, 100.0f, 0.0f};
    // The view direction is parallel to the vertical axis, where a cross product with that axis
    // has zero length and normalising it would give non-finite rows.
    cam.vector = {0.0f, -1.0f, 0.0f};
    kzSetCamera(&cam);
    const KZS_MATRIX& m = *kzMatrixStack.base;
    for (int row = 0; row < 3; row++) {
        // Each row holds four floats; the first three are the rotation part and must have unit
        // length.
        f32 len = std::sqrt(m.m[row * 4] * m.m[row * 4] + m.m[row * 4 + 1] * m.m[row * 4 + 1] +
                            m.m[row * 4 + 2] * m.m[row * 4 + 2]);
        EXPECT_NEAR(len, 1.0f, 1e-3) << row;
        for (int c = 0; c < 4; c++)
            EXPECT_TRUE(std::isfinite(m.m[row * 4 + c]));
    }
    // The view goes into the base matrix without leaving an extra level on the stack.
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
}

TEST_F(KzScreenTest, SymmetricFrustumHasNoSkew) {
    f32 out[16];
    // The bounds run top, bottom, left, right, then near and far. The x scale is 2 * near / (right
    // - left) = 2 / 4 = 0.5, and the skew terms vanish because opposite bounds sum to zero.
    kzMakeFrustum(out, 1.0f, -1.0f, -2.0f, 2.0f, 1.0f, 100.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[6], 0.0f);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[14], -1.0f);
}

TEST_F(KzScreenTest, FrameSelectToggles) {
    KzRendererConfig cfg = {};
    cfg.frameSelectFirst = 11;
    cfg.frameSelectAlt = 22;
    kzInitRenderer(&cfg);
    EXPECT_EQ(KzFrameSelect, 11u);
    // Each reset swaps the two configured values, so a second one returns to the first.
    kzFrameReset();
    EXPECT_EQ(KzFrameSelect, 22u);
    kzFrameReset();
    EXPECT_EQ(KzFrameSelect, 11u);
    EXPECT_EQ(KzRendererSettings.flags, 1u); // default descriptor used
    EXPECT_EQ(KzDrawMode, KZ_DRAWMODE_OPAQUE);
}

} // namespace
