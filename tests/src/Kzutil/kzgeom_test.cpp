// Geometry helpers: distance floor, products, planes, lines, Bezier points, matrix stack
// helpers and the capsule-against-box test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzgeom.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "port/port_matrix.h"

namespace {

TEST(KzGeom, DistanceFloorAndProducts) {
    KZS_VECTOR o = {0, 0, 0}, a = {0.1f, 0, 0}, b = {0.2f, 0, 0};
    // A distance of 0.1 comes back as exactly 0 while 0.2 comes back as it is, so the floor cuts
    // short distances to zero and does not clamp them up to a minimum.
    EXPECT_EQ(kzDistance(&o, &a), 0.0f);
    EXPECT_NEAR(kzDistance(&o, &b), 0.2f, 1e-6f);
    KZS_VECTOR x = {1, 0, 0}, y = {0, 1, 0}, out;
    // The output is the middle argument and the product is the second operand cross the first: y
    // cross x gives -z. Swapping the operands flips the sign of out, while the returned length
    // stays 1.
    EXPECT_FLOAT_EQ(kzOuterProduct(&x, &out, &y), 1.0f);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, -1.0f);
    EXPECT_EQ(kzTruncate(-2.7f), -2.0f);
    // Rounding goes away from zero, so -2.2 gives -3 where a truncation gives -2. The fraction
    // below keeps the sign of its input.
    EXPECT_EQ(kzRoundAway(-2.2f), -3.0f);
    EXPECT_NEAR(kzFraction(-2.25f), -0.25f, 1e-6f);
}

TEST(KzGeom, BezierEndsAndLineFloor) {
    KZS_BEZIER c = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    KZS_VECTOR p;
    // At t = 0 the curve sits on the first control point and at t = 1 on the last, so neighbouring
    // curves that share an end point join without a gap.
    kzBezierPoint(&c, &p, 0.0f);
    EXPECT_EQ(p.x, 1.0f);
    kzBezierPoint(&c, &p, 1.0f);
    EXPECT_EQ(p.z, 12.0f);
    KZS_LINE line = {{0, 0, 0}, {2, 0, 0}};
    // The foot starts at -1 to show that it is written even when the distance is floored to 0. The
    // direction has length 2, so x = 3 is reached at 1.5 times the direction; it need not be a
    // unit vector.
    KZS_VECTOR q = {3, 0.1f, 0}, foot = {-1, -1, -1};
    EXPECT_EQ(kzLineDistance(&line, &foot, &q), 0.0f);
    EXPECT_FLOAT_EQ(foot.x, 3.0f);
    EXPECT_EQ(foot.y, 0.0f);
}

TEST(KzGeom, PlanesParallelAndIntersecting) {
    const f32 c10 = cosf(10.0f * 3.14159265f / 180.0f), s10 = sinf(10.0f * 3.14159265f / 180.0f);
    // The normals are 10 degrees apart, yet the pair counts as parallel. A caller gets a line only
    // from planes that differ by more than this.
    KZS_PLANE a = {{0, 0, 0}, {0, 1, 0}}, b = {{0, 5, 0}, {s10, c10, 0}};
    // The 9s are there to be overwritten: in the parallel case the direction is set to zero, which
    // tells a caller that there is no line.
    KZS_LINE l = {{9, 9, 9}, {9, 9, 9}};
    f32 d = kzIntersectPlanes(&l, &a, &b);
    EXPECT_NEAR(d, 5.0f, 1e-4f); // parallel: distance of b's point from a
    EXPECT_EQ(l.direction.x, 0.0f);
    // Plane c is x = 2 and plane a is y = 0, so they meet in the line x = 2, y = 0. A return of 0
    // goes with a real intersection.
    KZS_PLANE c = {{2, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(kzIntersectPlanes(&l, &a, &c), 0.0f);
    // direction = n_c x n_a = x cross y = +z; the point lies on both planes
    EXPECT_FLOAT_EQ(l.direction.z, 1.0f);
    EXPECT_NEAR(l.point.x, 2.0f, 1e-5f);
    EXPECT_NEAR(l.point.y, 0.0f, 1e-5f);
    KZS_LINE down = {{1, 10, 1}, {0, -2, 0}};
    KZS_VECTOR hit;
    // From y = 10 with a step of -2 the plane y = 0 is met at t = 5, and x stays at 1 because the
    // direction has no x part.
    EXPECT_EQ(kzLinePlaneIntersect(&hit, &down, &a), 0.0f);
    EXPECT_NEAR(hit.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(hit.x, 1.0f);
}

TEST(KzGeom, MatrixStackHelpers) {
    kzInitMatrixStack();
    // A fresh stack has nothing below its base, so even one pop is refused with 0.
    EXPECT_EQ(kzPopMatrixN(1), 0);
    ASSERT_EQ(kzPushMatrixFrom(nullptr), 1);
    ASSERT_EQ(kzPushMatrixFrom(nullptr), 1);
    KZS_MATRIX* top = kzMatrixStack.current;
    // Two matrices were pushed, so a pop of three is refused as a whole: the current matrix does
    // not move down by the two that were there.
    EXPECT_EQ(kzPopMatrixN(3), 0);
    EXPECT_EQ(kzMatrixStack.current, top);
    EXPECT_EQ(kzPopMatrixN(2), 1);
    EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
    // The base takes one slot and 31 pushes fill the rest, so the next push must return 0.
    for (s32 i = 0; i < 31; i++)
        ASSERT_EQ(kzPushMatrixFrom(nullptr), 1);
    EXPECT_EQ(kzPushMatrixFrom(nullptr), 0);
    kzInitMatrixStack();
    // Reflection in the plane y = 2 maps (1, 5, 1) to (1, -1, 1).
    KZS_PLANE p = {{0, 2, 0}, {0, 1, 0}};
    // The reflection goes onto the current matrix, which kzCalcPoints then applies. For y = 5 it
    // gives 2 * 2 - 5 = -1, with x and z unchanged.
    kzReflectPlane(&p);
    KZS_VECTOR src = {1, 5, 1}, dst;
    kzCalcPoints(1, &dst, &src);
    EXPECT_NEAR(dst.x, 1.0f, 1e-4f);
    EXPECT_NEAR(dst.y, -1.0f, 1e-4f);
    EXPECT_NEAR(dst.z, 1.0f, 1e-4f);
}

TEST(KzGeom, TranslateByAVectorOnTheCurrentMatrix) {
    // The translation comes after the scale already on the current matrix: the origin lands on
    // (1, 1, 1) scaled by (2, 3, 4).
    kzInitMatrixStack();
    kzLoadIdentity();
    // A null matrix stands for the current one here.
    kzScaleOpt(nullptr, 2, 3, 4);
    const f32 v[3] = {1, 1, 1};
    kzTranslateVCurrent(v);
    KZS_VECTOR origin = {0, 0, 0}, out;
    kzCalcPoints(1, &out, &origin);
    EXPECT_NEAR(out.x, 2.0f, 1e-5f);
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    EXPECT_NEAR(out.z, 4.0f, 1e-5f);
    kzTranslateVCurrent(nullptr); // nothing to do
    // The stack is global, so the scale and translation are dropped again before another test
    // runs.
    kzInitMatrixStack();
}

// Unit box [0, 1]^3 with the corner numbering the face table expects.
KZS_BOX8 UnitBox() {
    KZS_BOX8 b;
    const KZS_VECTOR bottom[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    // Corner i + 4 lies straight above corner i, so both faces are numbered in the same direction
    // round the box.
    for (int i = 0; i < 4; i++) {
        b.c[i] = bottom[i];
        b.c[i + 4] = {bottom[i].x, 1.0f, bottom[i].z};
    }
    return b;
}

TEST(KzGeom, CapsuleAgainstBox) {
    const KZS_BOX8 box = UnitBox();
    // Equal start and end points make the capsule a sphere. Beyond an edge the two overshoots are
    // added: 0.2 + 0.2 is within the radius 0.5, 0.4 + 0.4 is not. Beyond a corner the expected
    // answer is 0 even at 0.1 on each axis, so this is not a plain distance test.
    struct Case {
        const char* what;
        KZS_VECTOR s, e;
        f32 r;
        s32 hit;
    } cases[] = {
        {"start inside, tiny radius", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, 0.01f, 1},
        {"end inside, start far", {-6, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0.1f, 1},
        {"sphere near one face", {0.5f, 1.3f, 0.5f}, {0.5f, 1.3f, 0.5f}, 0.5f, 1},
        {"sphere too far from one face", {0.5f, 1.8f, 0.5f}, {0.5f, 1.8f, 0.5f}, 0.5f, 0},
        {"sphere beyond an edge, close", {1.2f, 1.2f, 0.5f}, {1.2f, 1.2f, 0.5f}, 0.5f, 1},
        {"sphere beyond an edge, sum too large", {1.4f, 1.4f, 0.5f}, {1.4f, 1.4f, 0.5f}, 0.5f, 0},
        {"sphere beyond a corner", {1.1f, 1.1f, 1.1f}, {1.1f, 1.1f, 1.1f}, 0.5f, 0},
        {"segment through the box", {-2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 0.1f, 1},
        {"segment passing beside", {-2, 3, 0.5f}, {3, 3, 0.5f}, 0.1f, 0},
    };
    for (const Case& c : cases) {
        KZS_CAPSULE cap = {c.s, c.e, c.r};
        EXPECT_EQ(kzCapsuleHitsBox(&cap, &box), c.hit) << c.what;
    }
}

// A model of a file image: its bounds come from the positions that lie within the image, however
// many its attribute claims.
TEST(KzGeom, MeshBoundsReadThePositionsWithinTheImage) {
    kzInitMatrixStack();
    ASSERT_NE(kzMatrixStack.current, nullptr);
    *kzMatrixStack.current = kzUnitMatrix;
    // The buffer is larger than the image registered below, so the third point lies in real memory
    // and reading it would show up as 100 in the bounds.
    std::vector<u32> words(64, 0);
    u8* img = reinterpret_cast<u8*>(words.data());
    auto* attrs = reinterpret_cast<KZS_MESH_ATTR*>(img);
    auto* pos = reinterpret_cast<f32*>(img + 2 * sizeof(KZS_MESH_ATTR));
    const f32 points[9] = {-1, 0, 0, 2, 3, 4, 100, 100, 100}; // the third lies past the image
    std::memcpy(pos, points, sizeof(points));
    attrs[0] = {1, 12, 3, 0x41, pos, 3 * 12};
    attrs[1] = {0xFF, 0, 0, 0, nullptr, 0};
    KZS_MESH_MODEL model = {attrs, nullptr, nullptr, nullptr, 0, 0, {0, 0, 0}, 1};
    // The registered size covers both attribute entries and two positions of 12 bytes, one fewer
    // than the attribute claims.
    ASSERT_EQ(ConvertImageRegister(img, (u32)(2 * sizeof(KZS_MESH_ATTR) + 2 * 12)), 1);
    KZS_VECTOR hi{}, lo{};
    const s32 found = MeshModelBounds(&model, &hi, &lo);
    // Released before the checks, so the registration does not outlive the buffer it points to.
    ConvertRegionRelease(img);
    EXPECT_EQ(found, 1);
    EXPECT_FLOAT_EQ(hi.x, 2.0f);
    EXPECT_FLOAT_EQ(hi.z, 4.0f);
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
}

} // namespace
