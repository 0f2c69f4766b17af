// Motion key search and interpolators.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/system.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmotion.h"

namespace {

TEST(MotionKeys, SearchAtFractionalFramesAndWrap) {
    KZS_KEY_VECTOR keys[3] = {{0, 0, 0, 0}, {10, 1, 0, 0}, {20, 3, 0, 0}};
    struct Case {
        float frame;
        int a, b;
        float t;
    } cases[] = {
        {15.5f, 1, 2, 0.55f},
        {20.5f, 2, 0, 0.5f}, // last key back to the first counts as one frame
        {0.0f, 0, 1, 0.0f},
    };
    for (const Case& c : cases) {
        const void *a, *b;
        float t;
        kzFindMotionKeys(keys, sizeof(KZS_KEY_VECTOR), 3, c.frame, &a, &b, &t);
        EXPECT_EQ(a, &keys[c.a]) << c.frame;
        EXPECT_EQ(b, &keys[c.b]) << c.frame;
        EXPECT_NEAR(t, c.t, 1e-6) << c.frame;
    }
}

// A frame beyond the integers (a damaged motion file's speed or length) searches as 0x80000000,
// past every key: the last key and the first.
TEST(MotionKeys, FrameBeyondTheIntegersSearchesPastEveryKey) {
    KZS_KEY_VECTOR keys[3] = {{0, 0, 0, 0}, {10, 1, 0, 0}, {20, 3, 0, 0}};
    for (const float frame : {3.0e9f, -3.0e9f, 1.0e30f, -1.0e30f, NAN, INFINITY}) {
        const void *a, *b;
        float t;
        kzFindMotionKeys(keys, sizeof(KZS_KEY_VECTOR), 3, frame, &a, &b, &t);
        EXPECT_EQ(a, &keys[2]) << frame;
        EXPECT_EQ(b, &keys[0]) << frame;
        float out[3];
        kzInterpSpline3(keys, 3, frame, out); // the spline's own search alike
    }
}

TEST(MotionKeys, SingleKeyGivesThatKey) {
    KZS_KEY_VECTOR key = {4, 1.5f, -2.0f, 3.0f};
    const void *a, *b;
    float t;
    kzFindMotionKeys(&key, sizeof key, 1, 9.25f, &a, &b, &t);
    EXPECT_EQ(a, &key);
    EXPECT_EQ(b, &key);
    EXPECT_FLOAT_EQ(t, 5.25f);
    float out[3];
    kzInterpLinear3(&key, 1, 9.25f, out);
    EXPECT_FLOAT_EQ(out[0], 1.5f);
    EXPECT_FLOAT_EQ(out[1], -2.0f);
    kzInterpSpline3(&key, 1, 9.25f, out);
    EXPECT_FLOAT_EQ(out[2], 3.0f);
}

// A key count of the data module that runs past its segment: only the keys within are searched
// (the last one of them wraps to the first), by the linear and the spline interpolators alike.
TEST(MotionKeys, DataModuleKeysPastTheirSegmentAreCut) {
    KZS_KEY_VECTOR keys[3] = {{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 1000, 0, 0}};
    const void* base = keys;
    const u32 size = 2 * sizeof(KZS_KEY_VECTOR);
    ConvertModuleSpansSet(&base, &size, 1);
    plat::DebugCaptureStart();
    const void *a, *b;
    float t;
    kzFindMotionKeys(keys, sizeof(KZS_KEY_VECTOR), 5, 15.0f, &a, &b, &t);
    float out[3];
    kzInterpSpline3(keys, 5, 5.0f, out);
    const std::string log = plat::DebugCaptureTake();
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ(a, &keys[1]);
    EXPECT_EQ(b, &keys[0]);
    // t = 0.5 between keys 0 and 1, their neighbours wrapping within the two: 10 x (0.5625 - 0.0625).
    EXPECT_NEAR(out[0], 5.0f, 1e-4);
    EXPECT_NE(log.find("motion keys: 5 items of 16 bytes"), std::string::npos) << log;
}

TEST(MotionKeys, AnglesTakeTheShortTurnAcrossZero) {
    KZS_KEY_ANGLE3 keys[2] = {{0, {0xFF00, 0x100, 0}}, {10, {0x0100, 0xFF00, 0x4000}}};
    KZS_ANGLE out[3];
    kzInterpAngle3(keys, 2, 5.0f, out);
    EXPECT_EQ(out[0], 0x10000);
    EXPECT_EQ(out[1] & 0xFFFF, 0);
    EXPECT_EQ(out[2], 0x2000);
    KZS_KEY_ANGLE1 one[2] = {{0, 0xFF00}, {10, 0x0100}};
    KZS_ANGLE a;
    kzInterpAngle1(one, 2, 5.0f, &a);
    EXPECT_EQ(a, 0x10000);
}

// Angle keys of the data module whose frames lie far beyond the frame played (one frame apart,
// near 2^32) make a turn no angle holds: it comes out as the processor's truncation gives it,
// 0x80000000 added to the first key, by the three-angle and the one-angle interpolators alike.
TEST(MotionKeys, AngleKeysFarFromTheFrameTurnByTheTruncatedProduct) {
    KZS_KEY_ANGLE3 keys[2] = {{0xFFFFFFF0u, {0x100, 0, 0x40}}, {0xFFFFFFF1u, {0x200, 0x100, 0x40}}};
    KZS_KEY_ANGLE1 one[2] = {{0xFFFFFFF0u, 0x300}, {0xFFFFFFF1u, 0x380}};
    const void* bases[2] = {keys, one};
    const u32 sizes[2] = {sizeof keys, sizeof one};
    ConvertModuleSpansSet(bases, sizes, 2);
    KZS_ANGLE out[3];
    kzInterpAngle3(keys, 2, 1.0f, out);
    KZS_ANGLE a;
    kzInterpAngle1(one, 2, 1.0f, &a);
    ConvertModuleSpansSet(nullptr, nullptr, 0);
    EXPECT_EQ((u32)out[0], 0x80000100u);
    EXPECT_EQ((u32)out[1], 0x80000000u);
    EXPECT_EQ(out[2], 0x40); // no turn
    EXPECT_EQ((u32)a, 0x80000300u);
}

TEST(MotionKeys, QuaternionOppositeSignsStayPut) {
    KZS_KEY_QUAT keys[2] = {{0, 0, 0, 0, 1}, {10, 0, 0, 0, -1}};
    for (float f : {0.0f, 3.0f, 7.5f}) {
        float q[4];
        kzInterpQuaternion(keys, 2, f, q);
        EXPECT_FLOAT_EQ(q[3], 1.0f) << f;
        EXPECT_FLOAT_EQ(q[0], 0.0f);
    }
}

TEST(MotionKeys, SplinePassesThroughKeys) {
    KZS_KEY_VECTOR keys[4] = {{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 20, 0, 0}, {30, 30, 0, 0}};
    float out[3];
    kzInterpSpline3(keys, 4, 10.0f, out);
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    kzInterpSpline3(keys, 4, 15.0f, out);
    EXPECT_NEAR(out[0], 15.0f, 1e-4);
}

TEST(MotionKeys, PrepareChoosesInterpolatorsByKind) {
    KZS_MOTION m = {nullptr, 40, 3, (uint16_t)((1 << 6) | 2)};
    kzMotionPrepare(&m, 2.0f);
    EXPECT_EQ(MotionStateCurrent->vectorInterp, kzInterpSpline3);
    EXPECT_EQ(MotionStateCurrent->entrySize, 16u);
    EXPECT_EQ(MotionStateCurrent->frameCount, 40u);
    kzMotionPrepare(nullptr, 0.0f);
    EXPECT_EQ(MotionStateCurrent->entrySize, 0u);
    EXPECT_EQ(MotionStateCurrent->vectorInterp, kzInterpLinear3);
}

} // namespace
