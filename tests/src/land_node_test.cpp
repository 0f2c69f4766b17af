// A land node carried by an object's matrix (the template copied, its own offset carried, the
// object's turns taken, the no-translate and no-rotate flags cleared), and the matrix turn
// about y the stage objects share.
#include <gtest/gtest.h>

#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/land_node.h"
#include "src/turn_vec.h"

namespace {

class LandNodeTest : public ::testing::Test {
  protected:
    void SetUp() override { kzInitMatrixStack(); }
};

TEST_F(LandNodeTest, CarriedNodeTakesTheTemplateOffsetThroughTheMatrix) {
    static int sentinel;
    KZS_OBJECT tmpl = {};
    tmpl.evalFlags = 0x7;
    tmpl.model = &sentinel;
    tmpl.pos[0] = 1.0f;
    tmpl.pos[1] = 2.0f;
    tmpl.pos[2] = 3.0f;
    tmpl.ang[0] = 5;
    tmpl.ang[1] = 6;
    tmpl.ang[2] = 7;
    tmpl.scale[0] = tmpl.scale[1] = tmpl.scale[2] = 1.0f;
    struct Case {
        KZS_ANGLE turn; // about y, after the move
        KZS_VECTOR expected;
    } cases[] = {
        {0, {11.0f, 22.0f, 33.0f}},
        {0x8000, {9.0f, 22.0f, 27.0f}}, // half a turn: x and z of the offset change sign
    };
    for (const Case& c : cases) {
        KZS_MATRIX m = kzUnitMatrix;
        kzTranslate(&m, 10.0f, 20.0f, 30.0f);
        if (c.turn) kzRotateY(&m, c.turn);
        const KZS_ANGLE ang[3] = {100, 200, 300};
        KZS_OBJECT node = {};
        const KZS_VECTOR at = LandNodeCarried(&node, tmpl, ang, m);
        EXPECT_EQ(node.evalFlags, 0x4u);
        EXPECT_EQ(node.model, &sentinel);
        EXPECT_EQ(node.ang[0], 100);
        EXPECT_EQ(node.ang[1], 200);
        EXPECT_EQ(node.ang[2], 300);
        EXPECT_FLOAT_EQ(node.scale[1], 1.0f);
        EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
        EXPECT_FLOAT_EQ(node.pos[0], at.x);
        EXPECT_FLOAT_EQ(node.pos[1], at.y);
        EXPECT_FLOAT_EQ(node.pos[2], at.z);
    }
}

TEST_F(LandNodeTest, MatrixTurnYTurnsDirectionsOnly) {
    const KZS_VECTOR v = {1.0f, 4.0f, 2.0f};
    const KZS_VECTOR same = MatrixTurnY(v, 0);
    EXPECT_NEAR(same.x, 1.0f, 1e-5f);
    EXPECT_NEAR(same.y, 4.0f, 1e-5f);
    EXPECT_NEAR(same.z, 2.0f, 1e-5f);
    const KZS_VECTOR back = MatrixTurnY(v, 0x8000);
    EXPECT_NEAR(back.x, -1.0f, 1e-3f);
    EXPECT_NEAR(back.y, 4.0f, 1e-5f);
    EXPECT_NEAR(back.z, -2.0f, 1e-3f);
    // A quarter turn keeps the length and the height.
    const KZS_VECTOR quarter = MatrixTurnY(v, 0x4000);
    EXPECT_NEAR(quarter.x * quarter.x + quarter.z * quarter.z, 5.0f, 1e-3f);
    EXPECT_NEAR(quarter.y, 4.0f, 1e-5f);
}

} // namespace
