// The liquid creature's arm steering: the growing joint turns toward the player a bounded step a
// frame and holds within its limits on either side, as does the pitch of the second segment.
#include <gtest/gtest.h>

#include <cmath>

#include "src/Enemy/Vendra/e_vendra.h"
#include "src/c_colli.h"
#include "src/player.h"
#include "src/task.h"

namespace {

struct AimCase {
    const char* what;
    s32 type;           // creature type (7 hangs and steers the other way)
    KZS_VECTOR target;  // where the player stands
    s32 bendZ[4];       // z angle of joint 1 after each of four frames
};

class VendraArmAim : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = PlayerData1Tbl[0];
        PlayerData1Tbl[0] = &player;
    }
    void TearDown() override { PlayerData1Tbl[0] = saved; }
    TaskData1* saved = nullptr;
    TaskData1 player{};
};

// The arm lies along +x from the creature at the world centre; its first segment is out, the
// second not yet: joint 1 is the growing one.
void ArmOut(VendraWork* vw) {
    for (VendraArm& arm : vw->arm) {
        arm.reach = 6.0f;
        arm.len[0] = 1.0f;
        for (s32 k = 0; k < VENDRA_ARM_NODES; k++)
            arm.joint[k] = {5.0f * (f32)k, 0.0f, 0.0f};
    }
}

TEST_F(VendraArmAim, GrowingJointStepsTowardThePlayerOnEitherSideAndHoldsAtItsLimit) {
    const AimCase cases[] = {
        {"player at +z", 0, {40.0f, 0.0f, 40.0f}, {-2048, -4096, -6144, -6144}},
        {"player at -z", 0, {40.0f, 0.0f, -40.0f}, {2048, 4096, 6144, 6144}},
        {"hanging, player at +z", 7, {40.0f, 0.0f, 40.0f}, {2048, 4096, 6144, 6144}},
        {"hanging, player at -z", 7, {40.0f, 0.0f, -40.0f}, {-2048, -4096, -6144, -6144}},
        {"player slightly aside", 0, {40.0f, 0.0f, 1.0f}, {-297, -297, -297, -297}},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.what);
        TaskData1 d{};
        d.index = (u8)c.type;
        VendraWork vw{};
        ArmOut(&vw);
        player.pos = c.target;
        for (s32 f = 0; f < 4; f++) {
            EVendraArmsAim(&d, &vw);
            EXPECT_NEAR(vw.arm[0].bend[1][2], c.bendZ[f], 2) << "frame " << f;
            EXPECT_EQ(vw.arm[1].bend[1][2], vw.arm[0].bend[1][2]);
        }
    }
}

TEST_F(VendraArmAim, SecondSegmentPitchStepsDownTowardAPlayerBelowAndHoldsAtItsLimit) {
    const struct {
        s32 type;
        f32 y;
        s32 pitch[5];
    } cases[] = {
        {0, -200.0f, {-2048, -4096, -6144, -8192, -8192}},
        {0, 200.0f, {2048, 4096, 6144, 8192, 8192}},
        {7, -200.0f, {2048, 4096, 6144, 8192, 8192}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.y);
        TaskData1 d{};
        d.index = (u8)c.type;
        VendraWork vw{};
        ArmOut(&vw);
        for (VendraArm& arm : vw.arm)
            arm.len[1] = arm.len[2] = 6.0f; // segment 2 out, segment 3 not yet
        player.pos = {20.0f, c.y, 0.0f};
        for (s32 f = 0; f < 5; f++) {
            EVendraArmsAim(&d, &vw);
            EXPECT_EQ(vw.arm[0].bend[1][1], c.pitch[f]) << "frame " << f;
        }
    }
}

} // namespace

namespace {

// Each arm segment's capsule lies along the segment, whichever way the arm points.
TEST(VendraArmShapes, EachCapsuleLiesAlongItsSegment) {
    const struct {
        const char* what;
        KZS_VECTOR step; // joint k + 1 minus joint k
    } cases[] = {
        {"along +x", {5.0f, 0.0f, 0.0f}},        {"along -x", {-5.0f, 0.0f, 0.0f}},
        {"along +z", {0.0f, 0.0f, 5.0f}},        {"along -z", {0.0f, 0.0f, -5.0f}},
        {"rising along +x", {4.0f, 3.0f, 0.0f}}, {"falling, aslant", {3.0f, -4.0f, -2.0f}},
        {"straight up", {0.0f, 5.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ColliShape shapes[VENDRA_SHAPES_ARMED] = {};
        for (ColliShape& s : shapes)
            s.attr = 0x580630; // the creature's arm shapes: world centre, turned Y, Z, X
        ColliInfo info{};
        info.shapes = shapes;
        info.shapeCount = VENDRA_SHAPES_ARMED;
        TaskData1 d{};
        d.colli = &info;
        VendraWork vw{};
        for (VendraArm& arm : vw.arm) {
            arm.reach = 6.0f;
            for (s32 k = 0; k < VENDRA_ARM_SEGMENTS; k++)
                arm.len[k] = 1.0f;
            for (s32 k = 0; k < VENDRA_ARM_NODES; k++)
                arm.joint[k] = {10.0f + c.step.x * (f32)k, 20.0f + c.step.y * (f32)k,
                                -30.0f + c.step.z * (f32)k};
        }
        EVendraArmShapes(&d, &vw);
        const f32 n = std::sqrt(c.step.x * c.step.x + c.step.y * c.step.y + c.step.z * c.step.z);
        for (s32 i = VENDRA_ARM_SHAPE_FIRST; i < VENDRA_SHAPES_ARMED; i++) {
            KZS_VECTOR u;
            ColliShapeAxis(&d, &shapes[i], &u);
            // The axis is the unit segment direction (a capsule reaches both ways along it).
            const f32 dot = (u.x * c.step.x + u.y * c.step.y + u.z * c.step.z) / n;
            EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f)
                << "shape " << i << " axis " << u.x << " " << u.y << " " << u.z;
            EXPECT_EQ(shapes[i].attr & COLLI_ATTR_DISABLED, 0u);
        }
    }
}

} // namespace
