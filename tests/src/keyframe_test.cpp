// Typed key-frame records: layouts, the weight tables and interpolation over cyclic keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "platform/system.h"
#include "src/keyframe.h"
#include "tests/support/log_count.h"

namespace {

TEST(KeyFrame, Layouts) {
    struct Case {
        const char* layout;
        std::vector<s32> offsets; // fields, then the size
    };
    const Case cases[] = {
        {"FFF", {0, 4, 8, 12}},
        {"CSF", {0, 2, 4, 8}},
        {"cc", {0, 1, 2}},
        {"SCi", {0, 2, 4, 8}},
        {"cS", {0, 2, 4}},
        {"Cl", {0, 4, 8}},
        {"sC", {0, 2, 4}}, // size rounded to the largest alignment
        {"", {0}},
    };
    for (const Case& c : cases) {
        s32 out[16];
        std::memset(out, 0x55, sizeof out);
        EXPECT_EQ(KeyRecordLayout(c.layout, out), (s32)c.offsets.size() - 1) << c.layout;
        for (size_t i = 0; i < c.offsets.size(); i++)
            EXPECT_EQ(out[i], c.offsets[i]) << c.layout << " " << i;
        EXPECT_EQ(out[c.offsets.size()], 0x55555555) << "writes no more than length + 1 words";
    }
    s32 out[4];
    EXPECT_DEATH(KeyRecordLayout("Fz", out), "");
}

TEST(KeyFrame, WeightTables) {
    std::memset(SplineWeights, 0xFF, sizeof SplineWeights); // NaN marks
    SplineTablesInit();
    for (int b = 0; b < 2; b++) {
        for (int k = 0; k <= 100; k++) {
            const float* w = SplineWeights[b][k];
            ASSERT_FALSE(std::isnan(w[0])) << "entry " << k << " of table " << b << " filled";
            EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-5f);
        }
        EXPECT_TRUE(std::isnan(SplineWeights[b][101][0])) << "entry 101 stays unfilled";
    }
    // Entry 0: Lagrange passes through key d, the B-spline is 1/6, 4/6, 1/6.
    EXPECT_EQ(SplineWeights[0][0][1], 1.0f);
    EXPECT_EQ(SplineWeights[0][0][0], 0.0f);
    EXPECT_FLOAT_EQ(SplineWeights[1][0][0], 1.0f / 6);
    EXPECT_FLOAT_EQ(SplineWeights[1][0][1], 2.0f / 3);
    // The last entry is taken at t just below 1.
    EXPECT_NEAR(SplineWeights[1][100][3], 1.0f / 6, 1e-4f);
}

struct Key {
    float x, y, z;
};

TEST(KeyFrame, InterpolateFloats) {
    SplineTablesInit();
    Key keys[5] = {{0, 0, 0}, {10, 1, -3}, {20, 4, 7}, {30, 9, 2}, {40, 16, 5}};
    Key out;
    KeyRecordSet set = {keys, 5, "FFF", &out, 0};
    KeyRecordInterpolate(&set, 2.0f);
    EXPECT_EQ(out.x, 20.0f);
    EXPECT_EQ(out.y, 4.0f);
    EXPECT_EQ(out.z, 7.0f);
    set.basis = 1;
    KeyRecordInterpolate(&set, 2.0f);
    EXPECT_FLOAT_EQ(out.y, (1 + 4 * 4 + 9) / 6.0f);
    EXPECT_FLOAT_EQ(out.z, (-3 + 4 * 7 + 2) / 6.0f);
    // Lagrange through a quadratic sequence is exact between keys 1 and 3.
    set.basis = 0;
    KeyRecordInterpolate(&set, 2.25f);
    EXPECT_NEAR(out.y, 2.25f * 2.25f, 1e-4f);
}

// Each key is its index in every field, so the result tells which keys were weighted.
TEST(KeyFrame, CyclicKeyChoice) {
    SplineTablesInit();
    float keys[4] = {0, 0, 0, 0};
    float out = 0;
    KeyRecordSet set = {keys, 4, "F", &out, 0};
    struct Case {
        float position;
        int k;      // weight entry
        int idx[4]; // keys expected
    };
    const Case cases[] = {
        {0.5f, 50, {3, 0, 1, 2}},
        {3.99f, 99, {2, 3, 0, 1}},
        {2.3f, 29, {1, 2, 3, 0}}, // 2.3f - 2 is just below 0.3: the lower entry
        {1.0f, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (int probe = 0; probe < 4; probe++) {
            for (int i = 0; i < 4; i++)
                keys[i] = i == c.idx[probe] ? 1.0f : 0.0f;
            KeyRecordInterpolate(&set, c.position);
            EXPECT_EQ(out, SplineWeights[0][c.k][probe]) << c.position << " weight " << probe;
        }
    }
}

TEST(KeyFrame, IntegerFieldsTruncate) {
    SplineTablesInit();
    // B-spline weights at a whole position: (a + 4b + c) / 6 per field.
    struct Rec {
        s8 c;
        u16 s;
        s32 i;
        u32 l;
    };
    static_assert(sizeof(Rec) == 12);
    Rec keys[4] = {};
    keys[0].c = -4, keys[1].c = -2, keys[2].c = -4; // -16 / 6
    keys[0].s = 0, keys[1].s = 65535, keys[2].s = 65535;
    keys[0].i = -7, keys[1].i = 0, keys[2].i = 0;
    keys[0].l = 3000000000u, keys[1].l = 3000000000u, keys[2].l = 3000000000u;
    Rec out = {};
    KeyRecordSet set = {keys, 4, "Csil", &out, 1};
    KeyRecordInterpolate(&set, 1.0f);
    EXPECT_EQ(out.c, -2);                 // -16/6 = -2.67 truncates toward zero
    EXPECT_EQ(out.s, 54612);              // 327675 / 6 = 54612.5: read unsigned, truncated
    EXPECT_EQ(out.i, -1);                 // -7/6
    EXPECT_NEAR((double)out.l, 3e9, 1e3); // read and stored unsigned
    // Out of range positions and short sets are refused without touching the output.
    out.i = 12345;
    KeyRecordInterpolate(&set, 4.0f);
    KeyRecordInterpolate(&set, -0.5f);
    set.keyCount = 2;
    KeyRecordInterpolate(&set, 0.5f);
    EXPECT_EQ(out.i, 12345);
    // A caller asking every frame with a short set is told once, not every frame.
    EngineLogRefusalReset();
    plat::DebugCaptureStart();
    for (int frame = 0; frame < 3; ++frame)
        KeyRecordInterpolate(&set, 0.5f);
    EXPECT_EQ(Occurrences(plat::DebugCaptureTake(), "outside 2 keys"), 1u);
}

} // namespace
