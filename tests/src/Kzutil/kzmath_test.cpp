// Matrix stack, rotations and their composition, inversion, vectors, the sine table and the
// byte-order conversion pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/Kzutil/kzmath.h"

namespace {

// Three rows of four, with the translation in elements 3, 7 and 11. The values are neither
// symmetric nor orthogonal, so a swapped index or a wrong order of multiplication changes the
// result.
KZS_MATRIX Sample() {
    return {{0.8f, -0.3f, 0.2f, 5.0f, 0.1f, 1.2f, -0.4f, -2.0f, 0.3f, 0.5f, 0.9f, 7.5f}};
}

// A tolerance of 0 demands equal values, though 0 and -0 still pass as equal. Tests that care
// about the sign of zero compare bytes instead.
void ExpectNear(const KZS_MATRIX& a, const KZS_MATRIX& b, float tol, const char* what) {
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " element " << i;
}

// Reference rotations for column vectors, about x, y or z for axis 0, 1 or 2. They take their sine
// and cosine from the same table as the code under test, which is why some comparisons can ask for
// a tolerance of 0. A full turn is 0x10000, so 0x4000 is 90 degrees.
KZS_MATRIX Rot(int axis, KZS_ANGLE a) {
    const float c = kzCos(a), s = kzSin(a);
    if (axis == 0) return {{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0}};
    if (axis == 1) return {{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0}};
    return {{c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0}};
}

class KzMath : public ::testing::Test {
  protected:
    // The stack is global and the tests overwrite its current matrix, so each one starts again
    // from the unit matrix in slot 0.
    void SetUp() override { kzInitMatrixStack(); }
};

TEST_F(KzMath, SineTable) {
    // The table covers a quarter turn in 1024 steps and holds one entry more, the sine of 90
    // degrees, which interpolation in the last step needs as its upper neighbour.
    for (int k = 0; k <= 1024; k++)
        ASSERT_NEAR(kzSinTable[k], std::sin(2.0 * M_PI * k / 4096.0), 1e-6) << "entry " << k;
    // The entry must equal this six-digit value exactly. Filling the table from a sine function
    // would give 0.70710678 and change results that depend on the bits.
    EXPECT_EQ(kzSinTable[512], 0.707107f);
    EXPECT_EQ(kzSin(0x4000), 1.0f);
    EXPECT_EQ(kzCos(0x4000), 0.0f);
    // Just the low 16 bits of an angle count, so a whole turn is the same as 0.
    EXPECT_EQ(kzSin(0x10000), kzSin(0));
    EXPECT_EQ(kzSin(0x8000), 0.0f); // -T[0]: either sign of zero compares equal
    // One table step is 65536 / 4096 = 16 units, so 8 is halfway between the first two entries.
    EXPECT_FLOAT_EQ(kzSin(8), (kzSinTable[0] + kzSinTable[1]) * 0.5f);
    EXPECT_EQ(kzSin(-0x4000), -1.0f);
    EXPECT_EQ(kzCos(0), 1.0f);
    // The range goes past a full turn in both directions, and the odd step of 37 lands mostly
    // between table entries, so wrapping, quadrant choice and interpolation are tested together.
    for (int a = -70000; a < 70000; a += 37) {
        const double r = a * 2.0 * M_PI / 65536.0;
        ASSERT_NEAR(kzSin(a), std::sin(r), 2e-6) << a;
        ASSERT_NEAR(kzCos(a), std::cos(r), 2e-6) << a;
    }
    // The interpolation at the last step of the turn reads -T[0] and T[1024].
    EXPECT_NEAR(kzSin(0xFFF8), std::sin(2.0 * M_PI * 0xFFF8 / 65536.0), 2e-6);
    EXPECT_NEAR(kzCos(0xFFF8), 1.0, 2e-6);
}

TEST_F(KzMath, StackLimits) {
    KZS_MATRIX_STACK& st = kzMatrixStack;
    EXPECT_EQ(st.base, st.current);
    // The limit is the last usable slot, not one past the end: 32 matrices in slots 0 to 31.
    EXPECT_EQ(st.limit, st.storage + 31);
    ExpectNear(*st.current, kzUnitMatrix, 0, "slot 0");
    *st.current = Sample();
    EXPECT_EQ(kzPopMatrix(), 0); // nothing below slot 0
    EXPECT_EQ(st.current, st.base);
    // Each push copies the current matrix into the next slot, so the sample written to slot 0 is
    // carried up to slot 31.
    for (int i = 1; i < 32; i++)
        ASSERT_EQ(kzPushMatrix(), 1) << "push " << i;
    EXPECT_EQ(st.current, st.storage + 31);
    ExpectNear(*st.current, Sample(), 0, "copied up");
    EXPECT_EQ(kzPushMatrix(), 0); // the stack is full: the 33rd matrix is refused
    EXPECT_EQ(st.current, st.storage + 31);
    for (int i = 1; i < 32; i++)
        ASSERT_EQ(kzPopMatrix(), 1);
    EXPECT_EQ(kzPopMatrix(), 0);
    KZS_MATRIX got;
    // The return value is the destination itself, and null comes back for a null destination.
    EXPECT_EQ(kzGetMatrix(&got), &got);
    ExpectNear(got, Sample(), 0, "get");
    EXPECT_EQ(kzGetMatrix(nullptr), nullptr);
}

TEST_F(KzMath, RotationsPostMultiply) {
    for (int axis = 0; axis < 3; axis++) {
        for (KZS_ANGLE a : {0x1234, -0x2000, 0x4000, 0x9ABC}) {
            KZS_MATRIX m = Sample(), expect;
            const KZS_MATRIX r = Rot(axis, a);
            // The output is the middle argument: expect = m * r. The rotations must match this
            // order, so they act in the matrix's local axes.
            kzMultiplyMatrix(&m, &expect, &r);
            if (axis == 0) kzRotateX(&m, a);
            if (axis == 1) kzRotateY(&m, a);
            if (axis == 2) kzRotateZ(&m, a);
            ExpectNear(m, expect, 1e-5f, "rotation");
            // Multiplying a pure rotation on the right leaves the translation column as it was.
            EXPECT_EQ(m.m[3], 5.0f);
        }
    }
    KZS_MATRIX m = Sample(), same = Sample();
    kzRotateX(&m, 0);
    kzRotateY(&m, 0x10000); // only the low 16 bits count, but the word is not 0: rotates by 0
    // Compared by bytes: an angle of 0 and a whole turn must not disturb the first row even in its
    // last bit.
    EXPECT_EQ(std::memcmp(&m.m[0], &same.m[0], 4 * 4), 0);
    m = Sample();
    kzRotateZ(&m, 0);
    EXPECT_EQ(std::memcmp(&m, &same, sizeof m), 0);
    kzRotateX(nullptr, 0x100); // nothing
}

TEST_F(KzMath, RotateByAnglesOrders) {
    const KZS_ANGLE ang[3] = {0x1111, 0x2222, 0x3333};
    *kzMatrixStack.current = Sample();
    kzRotateByAngles(ang, 0);
    KZS_MATRIX a = *kzMatrixStack.current;
    KZS_MATRIX b = Sample();
    // The angles are stored as x, y, z but this function takes them in the order of its name, so
    // they are passed in reverse.
    kzRotateZYX(&b, ang[2], ang[1], ang[0]);
    ExpectNear(a, b, 0, "flag 0 = ZYX");

    *kzMatrixStack.current = Sample();
    // A flag of 1 changes the order to y, x, z. Rotations do not commute, so the same three angles
    // give another orientation.
    kzRotateByAngles(ang, 1);
    KZS_MATRIX c = Sample();
    kzRotateY(&c, ang[1]);
    kzRotateX(&c, ang[0]);
    kzRotateZ(&c, ang[2]);
    ExpectNear(*kzMatrixStack.current, c, 0, "flag 1 = YXZ");

    // The Opt forms act on the current matrix when given none.
    *kzMatrixStack.current = Sample();
    // The angle comes first and the matrix second, the reverse of kzRotateY.
    EXPECT_EQ(kzRotateYOpt(0x700, nullptr), 0);
    KZS_MATRIX d = Sample();
    kzRotateY(&d, 0x700);
    ExpectNear(*kzMatrixStack.current, d, 0, "RotateYOpt");
}

TEST_F(KzMath, TranslateScaleMultiply) {
    KZS_MATRIX m = Sample();
    EXPECT_EQ(kzTranslate(&m, 1, 2, 3), &m);
    // The offset passes through the rotation and scale part before it is added: 5 + 0.8 - 0.6 +
    // 0.6 = 5.8. It is a move along the matrix's own axes, not a plain addition to the last
    // column.
    EXPECT_FLOAT_EQ(m.m[3], 5.0f + 0.8f * 1 - 0.3f * 2 + 0.2f * 3);
    EXPECT_FLOAT_EQ(m.m[7], -2.0f + 0.1f * 1 + 1.2f * 2 - 0.4f * 3);
    EXPECT_EQ(kzTranslate(nullptr, 1, 2, 3), nullptr);

    *kzMatrixStack.current = Sample();
    EXPECT_EQ(kzScale(2, 3, 4), 1);
    // The factors scale the columns: 0.1 * 2 = 0.2 and -0.4 * 4 = -1.6, while the translation in
    // element 7 keeps its -2.
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[4], 0.2f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[6], -1.6f);
    EXPECT_FLOAT_EQ(kzMatrixStack.current->m[7], -2.0f);

    // Aliased outputs give the same as a separate one.
    KZS_MATRIX a = Sample(), b = Rot(1, 0x1500), sep, left = a, right = b;
    kzTranslate(&b, 1, -1, 2);
    // Copied again because b has just gained a translation; the copy made at the declaration lacks
    // it.
    right = b;
    kzMultiplyMatrix(&a, &sep, &b);
    kzMultiplyMatrix(&left, &left, &b);
    kzMultiplyMatrix(&a, &right, &right);
    ExpectNear(left, sep, 0, "out = a");
    ExpectNear(right, sep, 0, "out = b");
    // Affine: a point through the product equals through b then a.
    KZS_VECTOR p = {1.5f, -2, 0.25f}, q, r;
    kzCalcPoint(&sep, &q, &p, 0);
    kzCalcPoint(&b, &r, &p, 0);
    // Input and output are the same vector here, so the function must read all three parts before
    // it writes.
    kzCalcPoint(&a, &r, &r, 0);
    EXPECT_NEAR(q.x, r.x, 1e-5);
    EXPECT_NEAR(q.y, r.y, 1e-5);
    EXPECT_NEAR(q.z, r.z, 1e-5);
}

TEST_F(KzMath, Inverse) {
    KZS_MATRIX zero = Sample(), out;
    zero.m[1] = zero.m[5] = zero.m[9] = 0; // a zero column: singular
    // A singular matrix returns 1 and fills the output with zeros, so the output is defined even
    // when there is no inverse.
    EXPECT_EQ(kzInvertMatrix(&zero, &out), 1);
    for (float f : out.m)
        EXPECT_EQ(f, 0.0f);

    KZS_MATRIX rt = Rot(0, 0x1000);
    kzRotateY(&rt, 0x2345);
    kzTranslate(&rt, 3, -4, 5);
    kzInvertMatrix(&rt, &out);
    // For a rotation and translation the inverse has the transposed rotation, so row and column
    // swap in the index.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(out.m[i * 4 + j], rt.m[j * 4 + i], 1e-5); // the table rotation is orthonormal to 1e-6
    for (int i = 0; i < 3; i++) {
        // The translation of the inverse is the old one turned back and negated, -(R transposed *
        // t).
        const float t = -(rt.m[0 * 4 + i] * rt.m[3] + rt.m[1 * 4 + i] * rt.m[7] + rt.m[2 * 4 + i] * rt.m[11]);
        EXPECT_NEAR(out.m[i * 4 + 3], t, 1e-5);
    }
    KZS_MATRIX s = Sample(), prod;
    kzInvertMatrix(&s, &out);
    kzMultiplyMatrix(&s, &prod, &out);
    ExpectNear(prod, kzUnitMatrix, 1e-5f, "M x inverse");
    kzInvertMatrix(&s, &s); // in place
    ExpectNear(s, out, 0, "in place");

    KZS_MATRIX t;
    // The destination comes first here, unlike kzInvertMatrix. The translation is not carried
    // over: element 3 comes out as 0.
    kzTransposeMatrix(&t, &rt);
    EXPECT_EQ(t.m[1], rt.m[4]);
    EXPECT_EQ(t.m[3], 0.0f);
    kzTransposeMatrix(&rt, &rt);
    ExpectNear(rt, t, 0, "transpose in place");
}

TEST_F(KzMath, NormalMatrixHasTheBitsOfTheTransposedInverse) {
    // Every float, its sign of zero included, as the inverse transposed: rotations with exact
    // zeros, a negative zero, a scale, singular and nearly singular matrices, huge and non-finite
    // entries.
    const float inf = INFINITY, nan = NAN;
    KZS_MATRIX rt = Rot(0, 0x1000);
    kzRotateY(&rt, 0x2345);
    kzTranslate(&rt, 3, -4, 5);
    // The determinants range from 0 through 1e-9 for the small scale to 1e13, and the last two
    // entries bring infinity and NaN into the translation and the rotation part.
    KZS_MATRIX cases[] = {
        Sample(),
        rt,
        Rot(0, 0x4000),
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {{-0.0f, 1, 0, 2, -1, -0.0f, 0, 3, 0, 0, -0.0f, 4}},
        {{2, 0, 0, 1e30f, 0, 0.5f, 0, -1e30f, 0, 0, 4, 0}},
        {{1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0}},
        {{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {{1e13f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {{1, 0, 0, inf, 0, 1, 0, 0, 0, 0, 1, 0}},
        {{1, nan, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    };
    for (const KZS_MATRIX& m : cases) {
        KZS_MATRIX expected, n;
        kzInvertMatrix(&m, &expected);
        kzTransposeMatrix(&expected, &expected);
        kzNormalMatrix(&m, &n);
        // Compared by bytes because NaN is not equal to itself and -0 equals 0, so a comparison of
        // floats would fail on the one and miss the other.
        EXPECT_EQ(std::memcmp(&n, &expected, sizeof n), 0) << m.m[0] << " " << m.m[1] << " " << m.m[3];
    }
}

TEST_F(KzMath, RendererForm) {
    const KZS_MATRIX s = Sample();
    float m4[16];
    EXPECT_EQ(kzMatrixTo4x4(m4, &s), m4);
    // The 4x4 form is stored column by column: element 1 is the sample's element 4, and the
    // translation moves to elements 12 to 14. The last element of each column is 0 except the
    // final 1.
    const float expect[16] = {0.8f, 0.1f,  0.3f, 0, -0.3f, 1.2f, 0.5f, 0,
                              0.2f, -0.4f, 0.9f, 0, 5,     -2,   7.5f, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m4[i], expect[i]) << i;
    KZS_MATRIX back;
    kzMatrixFrom4x4(&back, m4);
    ExpectNear(back, s, 0, "round trip");
    EXPECT_EQ(kzMatrixFrom4x4(nullptr, m4), nullptr);
}

TEST_F(KzMath, BuildersAndLookAt) {
    KZS_MATRIX q;
    // A quaternion holds half the angle, so 90 degrees uses the sine and cosine of 45. The w part
    // is passed separately from the vector.
    const KZS_VECTOR quat = {0, 0, (float)std::sin(M_PI / 4)};
    *kzMatrixStack.current = kzUnitMatrix;
    kzRotateQuaternion(&quat, (float)std::cos(M_PI / 4));
    q = *kzMatrixStack.current;
    ExpectNear(q, Rot(2, 0x4000), 1e-6f, "quaternion 90 about z");

    KZS_MATRIX ax;
    const KZS_VECTOR zAxis = {0, 0, 5};
    // The axis has length 5 and still gives a pure rotation, so it is normalised inside. This
    // angle is in radians, not in units of 65536 per turn.
    kzMakeAxisRotation(&zAxis, &ax, (float)(M_PI / 2));
    ExpectNear(ax, Rot(2, 0x4000), 1e-6f, "axis rotation about z");
    const KZS_VECTOR none = {0, 0, 0};
    kzMakeAxisRotation(&none, &ax, 1.0f);
    const float c = std::cos(1.0f);
    // A zero axis leaves just the cosine on the diagonal. The result is a scale by cos(1), not the
    // unit matrix.
    ExpectNear(ax, {{c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0}}, 1e-7f, "zero axis");

    KZS_MATRIX rz;
    kzMakeRotateZ(&rz, 0x4000);
    ExpectNear(rz, Rot(2, 0x4000), 0, "make rotate z");
    // The makers overwrite their matrix: nothing of the rotation put in rz above remains.
    kzMakeTranslate(&rz, 1, 2, 3);
    ExpectNear(rz, {{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}}, 0, "make translate");

    const KZS_VECTOR eye = {0, 0, 10}, target = {0, 0, 0}, up = {0, 1, 0};
    // The view replaces the current matrix, which still held the quaternion's rotation. The target
    // is 10 units in front of the eye, so the world origin moves to z = -10.
    kzLookAt(&eye, &target, &up);
    ExpectNear(*kzMatrixStack.current, {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10}}, 1e-6f, "look down -z");
    const KZS_VECTOR above = {0, 10, 0};
    // Here the up vector is parallel to the line of sight, their cross product is zero, and the x
    // row comes out as zeros.
    kzLookAt(&above, &target, &up);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(kzMatrixStack.current->m[i], 0.0f) << "straight down: zero x row";
}

TEST_F(KzMath, Vectors) {
    KZS_MATRIX m = Rot(2, 0x4000);
    kzTranslate(&m, 1, 2, 3);
    KZS_VECTOR v = {1, 0, 0}, out;
    // With flag 0 the translation counts: (1, 0, 0) moves to (2, 2, 3), and the 90 degree turn
    // about z makes that (-2, 2, 3).
    kzCalcPoint(&m, &out, &v, 0);
    EXPECT_NEAR(out.x, -2, 1e-6);
    EXPECT_NEAR(out.y, 2, 1e-6);
    EXPECT_NEAR(out.z, 3, 1e-6);
    // The input comes first and the matrix last, unlike kzCalcPoint, and the input is returned.
    // The translation is left out, so y is 1 and not 2.
    EXPECT_EQ(kzCalcVector(&v, &out, &m), &v);
    EXPECT_NEAR(out.x, 0, 1e-6);
    EXPECT_NEAR(out.y, 1, 1e-6);
    // A flag of 1 makes kzCalcPoint skip the translation as well.
    kzCalcPoint(&m, &v, &v, 1); // in place
    EXPECT_NEAR(v.y, 1, 1e-6);

    KZS_VECTOR z = {0, 0, 0};
    // A zero vector returns length 0 and stays zero instead of being divided by it.
    EXPECT_EQ(kzUnitVector(&z), 0.0f);
    EXPECT_EQ(z.x, 0.0f);
    KZS_VECTOR u = {3, 4, 0};
    // Returns the length from before the scaling, so a caller gets distance and direction in one
    // call.
    EXPECT_FLOAT_EQ(kzUnitVector(&u), 5.0f);
    EXPECT_FLOAT_EQ(u.x, 0.6f);
    EXPECT_FLOAT_EQ(u.y, 0.8f);
    KZS_VECTOR tiny = {1e-8f, 0, 0}, n = {9, 9, 9};
    // A length of 1e-8 is treated as zero, and the result is written as zeros over the 9s.
    kzNormalizeVector(&n, &tiny);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    KZS_VECTOR a = {1, 2, 3}, b = {4, 5, 6};
    EXPECT_EQ(kzAddVector(&a, &b), &a);
    EXPECT_EQ(a.z, 9.0f);
}

TEST_F(KzMath, ByteOrder) {
    EXPECT_EQ(kzSwap32(0x11223344u), 0x44332211u);
    const float f = -3.7f;
    // Holds the reversed bytes of -3.7 as a float, as a value read from data of the other byte
    // order would be.
    const float stored = SlotAs<float>(kzSwap32(SlotAs<u32>(f)));
    // The value is swapped back, cut to -3 (0xFFFD) and returned with its bytes swapped again,
    // 0xFDFF.
    EXPECT_EQ(kzSwapFloatToShort(stored), kzSwap16((u16)(s16)-3));
    const float big = 1e20f;
    // The low 16 bits of 0x80000000 are 0, so a value too large becomes 0 and not the largest
    // short.
    EXPECT_EQ(kzSwapFloatToShort(SlotAs<float>(kzSwap32(SlotAs<u32>(big)))), 0); // out of range: 0x80000000
}

TEST_F(KzMath, ConversionPass) {
    std::vector<u32> words(100000);
    EXPECT_EQ(ByteSwapSeen(&words[0]), 0);
    EXPECT_EQ(ByteSwapSeen(&words[0]), 0); // no pass: never remembered
    ByteSwapBegin();
    // Asking also records: the first call returns 0 and remembers the address, the second returns
    // 1. That keeps shared data from being swapped twice within a pass.
    EXPECT_EQ(ByteSwapSeen(&words[0]), 0);
    EXPECT_EQ(ByteSwapSeen(&words[0]), 1);
    ByteSwapBegin(); // nesting empties the set
    EXPECT_EQ(ByteSwapSeen(&words[0]), 0);
    // More addresses than the first table holds: all are remembered.
    for (size_t i = 1; i < words.size(); i++)
        ASSERT_EQ(ByteSwapSeen(&words[i]), 0);
    for (size_t i = 0; i < words.size(); i += 7)
        ASSERT_EQ(ByteSwapSeen(&words[i]), 1) << i;
    ByteSwapEnd();
    EXPECT_EQ(ByteSwapPassDepth, 1);
    // The inner pass has ended and the depth is back to 1, but its addresses are forgotten: word 5
    // was recorded and is new again.
    EXPECT_EQ(ByteSwapSeen(&words[5]), 0);
    ByteSwapPassDepth--; // callers may close a pass by the count alone
    // The depth is now 0, so word 5 is not reported although it was asked for during the pass.
    EXPECT_EQ(ByteSwapSeen(&words[5]), 0);
    EXPECT_EQ(ByteSwapSeen(&words[5]), 0);
}

// The conversions to an integer truncate toward zero on both sides, as the cast does, to the
// ends of the range; NaN, infinities and values beyond the range give 0x80000000. Radians to an
// angle truncate the same way.
TEST_F(KzMath, FloatAndDoubleToIntTruncateTowardZeroAndGiveTheEdgeForNoNumber) {
    const s32 edge = (s32)0x80000000u;
    // 2147483520 is the largest float below 2^31, and -2147483904 is the next float below -2^31.
    // The valid input -2^31 gives the same result as the error value, so a caller cannot tell them
    // apart by the result alone.
    const struct {
        float value;
        s32 expect;
    } singles[] = {{8191.9f, 8191},
                   {-8191.9f, -8191},
                   {0.75f, 0},
                   {-0.75f, 0},
                   {2147483520.0f, 2147483520},
                   {-2147483648.0f, edge},
                   {2147483648.0f, edge},
                   {-2147483904.0f, edge},
                   {NAN, edge},
                   {-NAN, edge},
                   {INFINITY, edge},
                   {-INFINITY, edge}};
    for (const auto& c : singles)
        EXPECT_EQ(kzFloatToInt(c.value), c.expect) << c.value;
    // The range is judged after truncation: 2147483647.9 is above the largest integer but still
    // cuts to it.
    const struct {
        double value;
        s32 expect;
    } doubles[] = {{12345.99, 12345},      {-12345.99, -12345},  {2147483647.9, 2147483647},
                   {-2147483648.9, edge},  {2147483648.0, edge}, {-2147483649.0, edge},
                   {8191.999999999, 8191}, {(double)NAN, edge},  {1e300, edge}};
    for (const auto& c : doubles)
        EXPECT_EQ(kzDoubleToInt(c.value), c.expect) << c.value;
    // A little short of a quarter turn (16382.998 units), and the same the other way.
    const struct {
        float radians;
        s32 angle;
    } turns[] = {{1.5707f, 16382}, {-1.5707f, -16382}, {0.00005f, 0}, {-0.00005f, 0}, {NAN, edge}};
    // The factor is 65536 / (2 * pi), about 10430.4 units per radian, so 0.00005 is about 0.52
    // units and cuts to 0 from either side.
    for (const auto& c : turns)
        EXPECT_EQ(kzAngleFromRadians(c.radians), c.angle) << c.radians;
}

} // namespace
