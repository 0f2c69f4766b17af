// Path riding (steering, acceleration and the riders' integration), the wall classifiers and the
// push's facing under sideways gravity and the held-object query, on the test character and
// hand-made records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/c_colli.h"
#include "src/card.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/player.h"
#include "src/player_accel.h"
#include "src/player_action.h"
#include "src/player_contact.h"
#include "src/player_move.h"
#include "src/player_steer.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/test_character.h"

namespace {

class PlayerRide : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        StageNumber = 0;
        std::memset(&Progress, 0, sizeof(Progress));
        GravityDir = {0.0f, -1.0f, 0.0f};
        GravityAngX = GravityAngZ = 0;
        PlayerTablesReset();
        std::memset(PlayerStick, 0, sizeof(PlayerStick));
        std::memset(PlayerPad, 0, sizeof(PlayerPad));
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        pw = PlayerWorkTbl[0];
        d = PlayerData1Tbl[0];
        mv = PlayerMove(PlayerWork64Tbl[0]);
        pw->up = {0.0f, 1.0f, 0.0f};
        pw->noCtrl = 0;
        // A straight path along +z from (10, 0, 0), 100 long.
        path = {2, 2, 100.0f, points, nullptr};
        pw->path = &path;
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
        GravityDir = {0.0f, -1.0f, 0.0f};
        GravityAngX = GravityAngZ = 0;
        PadInputOn = 0;
        std::memset(PlayerStick, 0, sizeof(PlayerStick));
        std::memset(PlayerPad, 0, sizeof(PlayerPad));
    }
    void Stick(f32 magnitude) {
        PadInputOn = 1;
        PlayerStick[0] = {0, magnitude};
    }
    PathPoint2 points[2] = {{{0.0f, 1.0f, 0.0f}, 100.0f, {10.0f, 0.0f, 0.0f}},
                            {{0.0f, 1.0f, 0.0f}, 0.0f, {10.0f, 0.0f, 100.0f}}};
    PathData path{};
    PlayerWork* pw = nullptr;
    TaskData1* d = nullptr;
    PlayerWork64* mv = nullptr;
};

// On a path the ground steering keeps the rider at 1.2 x dashSpeed at least, moves it along and
// aims 9 ahead along the tangent; without the stick the rider leaves the path.
TEST_F(PlayerRide, TheGroundSteeringOnAPathAimsAlongItOrLetsGo) {
    pw->phys.dashSpeed = 5.0f;
    d->pos = {10.0f, 0.0f, 10.0f};
    pw->pathDist = 10.0f;
    struct Case {
        f32 stick, speed;
        f32 speedAfter, distAfter;
        bool onPath;
        KZS_ANGLE heading, target;
    } cases[] = {
        {1.0f, 0.5f, 6.0f, 16.0f, true, 0x3200, 0x4000}, // raised to 6; 4096 off: turns 4096 / 8
        {1.0f, 8.0f, 8.0f, 18.0f, true, 0x3200, 0x4000}, // fast enough: kept
        {0.0f, 0.5f, 0.5f, 10.5f, false, 0x3000, 0x3000}, // no stick: off the path, not raised
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Stick(c.stick);
        d->status = PLST_PATH | PLST_GROUND;
        d->ang[0] = d->ang[2] = 0;
        d->ang[1] = 0x3000;
        mv->target[1] = 0x3000;
        pw->pathDist = 10.0f;
        pw->spd = {c.speed, 0.0f, 0.0f};
        pw->slope = 1.0f;
        PlayerGroundSteer(d, PlayerWork64Tbl[0], pw);
        EXPECT_EQ((d->status & PLST_PATH) != 0, c.onPath);
        EXPECT_NEAR(pw->spd.x, c.speedAfter, 0.02f);
        EXPECT_FLOAT_EQ(pw->pathDist, c.distAfter);
        if (c.onPath) {
            EXPECT_EQ(mv->target[1] & 0xFFFF, c.target);
            EXPECT_EQ(d->ang[1] & 0xFFFF, c.heading);
        }
    }
}

// On wall-and-ceiling surfaces the stick is read against the screen camera's forward direction
// turned about the floor normal by the raw stick's angle, in the sense the camera-relative
// stick has on the floor: pushed up away from the camera, pulled toward it, right to its right.
TEST_F(PlayerRide, OnWallsTheStickFollowsTheCamera) {
    CameraView view{};
    view.dir = {0.0f, 0.0f, 2.0f}; // the camera looks along +z (heading 0x4000); its right is -x
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    struct Case {
        s16 x, y;
        KZS_ANGLE target;
    } cases[] = {{0, 64, 0xC000}, {64, 0, 0x8000}, {0, -64, 0x4000}, {-64, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        Stick(1.0f);
        PlayerPad[0].x1 = c.x;
        PlayerPad[0].y1 = c.y;
        PlayerStick[0].angle = 0x2000; // the camera-relative heading is not used here
        d->status = PLST_GROUND;
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        pw->surfaceFlags = 0x100000;
        pw->spd = {0.0f, 0.0f, 0.0f};
        PlayerGroundSteer(d, PlayerWork64Tbl[0], pw);
        EXPECT_EQ(mv->target[1] & 0xFFFF, c.target);
    }
    // Elsewhere the stick's own heading is the target.
    pw->surfaceFlags = 0;
    PlayerGroundSteer(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(mv->target[1] & 0xFFFF, 0x2000);
    CameraViewPtr[0] = kept;
}

// The signed distance of two angles.
s32 AngleOff(s32 a, s32 b) {
    return (s16)(a - b);
}

// Walls and ceilings: standing with the stick far off the heading turns toward the stick
// without pushing; otherwise the heading turns toward the way the camera-read stick asks for,
// held by speed while forward and stick lie on one side of the camera's way, whole across it
// and at dash speed (with a sideways push); the heading follows with the limited turn.
TEST_F(PlayerRide, WallAndCeilingTurnsThroughTheCameraHeldBySpeed) {
    CameraView view{};
    view.dir = {0.0f, 0.0f, -1.0f}; // the camera looks along -z (heading 0xC000); its right is +x
    CameraView* const kept = CameraViewPtr[0];
    CameraViewPtr[0] = &view;
    PlayerPhysics& p = pw->phys;
    p.walkSpeed = 0.5f;
    p.jogSpeed = 1.5f;
    p.runSpeed = 3.0f;
    p.dashSpeed = 5.0f;
    p.speedCap = 100.0f;
    p.runAccel = 0.05f;
    p.gravity = 0.08f;
    p.dragX = p.dragY = p.dragZ = 0.0f;
    p.frictionZ = 0.0f;
    p.frictionStop = 0.0f;
    struct Case {
        f32 vx;
        KZS_ANGLE stickAngle;
        s16 x, y;
        s32 target, heading; // from heading 0
        f32 az;
    } cases[] = {
        {0.0f, 0x2000, 0, 0, 0x2000, 0x2000, 0.0f},          // standing, 0x2000 off: the stick heading
        {0.3f, 0, 64, -64, -2048, -2048, 0.0f},              // up-right (heading -0x2000): held to 2048
        {1.0f, 0, 64, -64, -1024, -1024, 0.0f},              // above walkSpeed: 1024
        {2.0f, 0, 64, -64, -512, -512, 0.0f},                // above jogSpeed: 512
        {4.0f, 0, 64, -64, -256, -256, 0.0f},                // above runSpeed: 256
        {6.0f, 0, 64, -64, -0x2000, -0x2000, -0.70710677f},  // above dashSpeed: whole, pushed
        {1.0f, 0, -64, -64, -0x6000, -0x2000, 0.0f},         // up-left, across the camera's way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vx << " " << c.x << "," << c.y);
        Stick(1.0f);
        PlayerStick[0].angle = c.stickAngle;
        PlayerPad[0].x1 = c.x;
        PlayerPad[0].y1 = c.y;
        d->status = PLST_GROUND;
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        mv->velocity = {0.0f, 0.0f, 0.0f};
        mv->push = {0.0f, 0.0f, 0.0f};
        pw->surfaceFlags = 0x100000;
        pw->slope = 1.0f;
        pw->spd = {c.vx, 0.0f, 0.0f};
        PlayerGroundAccel(d, PlayerWork64Tbl[0], pw);
        EXPECT_NEAR(AngleOff(mv->target[1], c.target), 0, 2);
        EXPECT_NEAR(AngleOff(d->ang[1], c.heading), 0, 2);
        EXPECT_NEAR(pw->accel.z, c.az, 1e-4f);
        if (c.vx == 0.0f) EXPECT_EQ(pw->stickAccel, 0.0f);
        else EXPECT_GT(pw->stickAccel, 0.0f);
    }
    // Moving faster than walkSpeed with gravity across the surface (+z in the player's frame):
    // the target is pulled toward the fall line, heading + 0x4000, by at most 512.
    GravityDir = {0.0f, 0.0f, 1.0f};
    PlayerPad[0].x1 = 64;
    PlayerPad[0].y1 = -64;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    mv->velocity = {1.0f, 0.0f, 0.0f};
    pw->spd = {1.0f, 0.0f, 0.0f};
    PlayerGroundAccel(d, PlayerWork64Tbl[0], pw);
    EXPECT_EQ(AngleOff(mv->target[1], 0), -1024 + 512);
    EXPECT_EQ(AngleOff(d->ang[1], 0), -1024 + 512);
    CameraViewPtr[0] = kept;
}

// On walls and ceilings gravity presses along the floor normal, whatever the gravity direction,
// and a player standing on a steep part does not get the floor's tenfold slide.
TEST_F(PlayerRide, WallAndCeilingGravityPressesAlongTheFloorNormal) {
    PlayerPhysics& p = pw->phys;
    p.gravity = 0.5f;
    p.dragX = p.dragY = p.dragZ = 0.0f;
    p.frictionStop = 0.1f;
    p.frictionZ = 0.0f;
    GravityDir = {1.0f, 0.0f, 0.0f};
    d->status = PLST_GROUND;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    mv->push = {0.0f, 0.0f, 0.0f};
    mv->velocity = {0.0f, 0.0f, 0.0f};
    pw->up = {0.6f, 0.8f, 0.0f};
    pw->slope = 0.5f;
    pw->spd = {0.0f, 0.0f, 0.0f};
    pw->surfaceFlags = 0x100000;
    Stick(0.0f);
    PlayerGroundAccel(d, PlayerWork64Tbl[0], pw);
    EXPECT_NEAR(pw->accel.x, -0.3f, 1e-5f); // -g x up, not ten times
    EXPECT_NEAR(pw->accel.y, -0.4f, 1e-5f);
    EXPECT_NEAR(pw->accel.z, 0.0f, 1e-5f);
}

// A rider on a path with the stick: the ground routine runs the path steering (raised to
// 1.2 x dashSpeed, moved along, aimed 9 ahead) and presses 0.8 harder onto the floor.
TEST_F(PlayerRide, TheGroundRoutineOnAPathSteersAlongItAndPressesDown) {
    PlayerPhysics& p = pw->phys;
    p.dashSpeed = 5.0f;
    p.gravity = 0.1f;
    p.dragX = p.dragY = p.dragZ = 0.0f;
    p.speedCap = 100.0f;
    Stick(1.0f);
    d->pos = {10.0f, 0.0f, 10.0f};
    d->status = PLST_PATH | PLST_GROUND;
    d->ang[0] = d->ang[2] = 0;
    d->ang[1] = 0x3000;
    mv->target[1] = 0x3000;
    mv->push = {0.0f, 0.0f, 0.0f};
    pw->pathDist = 10.0f;
    pw->spd = {8.0f, 0.0f, 0.0f};
    pw->slope = 1.0f;
    pw->surfaceFlags = 0;
    PlayerGroundAccel(d, PlayerWork64Tbl[0], pw);
    EXPECT_FLOAT_EQ(pw->pathDist, 18.0f);
    EXPECT_EQ(mv->target[1] & 0xFFFF, 0x4000);
    EXPECT_EQ(d->ang[1] & 0xFFFF, 0x3200);
    EXPECT_NEAR(pw->accel.y, -0.1f - 0.8f, 1e-5f);
}

// Following a path: drag only above 5 (or backward), gravity along the floor normal, the heading
// turned onto the tangent at the nearest point, the stick across the path.
TEST_F(PlayerRide, PathAccelerationDragsAbove5AndSteersAcross) {
    PlayerPhysics& p = pw->phys;
    p.gravity = 0.1f;
    p.dragX = -0.01f;
    p.dragY = -0.02f;
    p.dragZ = -0.5f;
    d->ang[0] = d->ang[2] = 0;
    struct Case {
        f32 vx, vz, stickX, magnitude;
        f32 ax, ay, az, stickAccel;
    } cases[] = {
        {6.0f, 0.0f, 0.0f, 0.0f, -0.01f, -0.1f, 0.0f, 0.0f},     // 1 above 5: dragged by 1
        {4.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.1f, 0.0f, 0.0f},       // below 5: no forward drag
        {-1.0f, 0.2f, 0.0f, 0.0f, 0.01f, -0.1f, -0.1f, 0.0f},    // backward: dragged; sideways drag
        {4.0f, 0.0f, 64.0f, 0.5f, 0.0f, -0.1f, 0.5f, 0.5f},      // stick right: across by m
        {4.0f, 0.0f, -64.0f, 0.5f, 0.0f, -0.1f, -0.5f, -0.5f},   // stick left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vx * 100.0f + c.stickX);
        d->pos = {12.0f, 0.0f, 30.0f}; // 2 beside the path, 30 along it
        d->ang[1] = 0x4000;            // along +z
        d->status = PLST_GROUND;
        mv->push = {0.0f, 0.0f, 0.0f};
        mv->target[1] = 0;
        pw->spd = {c.vx, 0.0f, c.vz};
        pw->pathDist = 0.0f;
        Stick(c.magnitude);
        PlayerPad[0].x1 = (s16)c.stickX;
        PlayerPathAccel(d, PlayerWork64Tbl[0], pw);
        EXPECT_NEAR(pw->pathDist, 30.0f, 1e-3f);
        EXPECT_EQ(mv->target[1] & 0xFFFF, 0x4000);
        EXPECT_NEAR(pw->accel.x, c.ax, 1e-5f);
        EXPECT_NEAR(pw->accel.y, c.ay, 1e-5f);
        EXPECT_NEAR(pw->accel.z, c.az, 1e-5f);
        EXPECT_NEAR(pw->stickAccel, c.stickAccel, 1e-5f);
    }
    // Gravity follows the floor's normal, not the gravity direction.
    pw->up = {1.0f, 0.0f, 0.0f};
    d->ang[1] = 0;
    pw->spd = {0.0f, 0.0f, 0.0f};
    Stick(0.0f);
    PlayerPathAccel(d, PlayerWork64Tbl[0], pw);
    EXPECT_NEAR(pw->accel.y, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(pw->accel.x) + std::fabs(pw->accel.z), 0.1f, 1e-5f);
}

// The riders' integration turns the speed with the player's own angles even on a moving floor,
// where the main integration uses the floor's frame.
TEST_F(PlayerRide, TheRidersIntegrationKeepsThePlayersFrameOnAMovingFloor) {
    Stick(1.0f);
    d->status = PLST_GROUND;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    pw->surfaceFlags = 0x100;
    pw->up = {1.0f, 0.0f, 0.0f}; // a floor standing on its side
    pw->slope = 1.0f;
    pw->accel = {0.0f, 0.0f, 0.0f};
    pw->spd = {1.0f, 0.0f, 0.0f};
    PlayerMoveIntegrateB(d, pw, PlayerWork64Tbl[0]);
    EXPECT_NEAR(mv->velocity.x, 1.0f, 1e-6f);
    EXPECT_NEAR(mv->velocity.y, 0.0f, 1e-6f);
    EXPECT_NEAR(mv->velocity.z, 0.0f, 1e-6f);
    pw->spd = {1.0f, 0.0f, 0.0f};
    PlayerMoveIntegrate(d, pw, PlayerWork64Tbl[0]);
    EXPECT_GT(std::fabs(mv->velocity.x - 1.0f) + std::fabs(mv->velocity.y) + std::fabs(mv->velocity.z), 0.1f);
    // The stop rule is the main one: 0.2 without the stick on flat ground stops.
    Stick(0.0f);
    pw->surfaceFlags = 0;
    pw->spd = {0.2f, 0.0f, 0.0f};
    PlayerMoveIntegrateB(d, pw, PlayerWork64Tbl[0]);
    EXPECT_EQ(pw->spd.x, 0.0f);
}

// Under sideways gravity a wall normal's horizontal angle comes from the gravity angles.
TEST_F(PlayerRide, WallNormalAnglesUnderSidewaysGravity) {
    GravityDir = {1.0f, 0.0f, 0.0f};
    struct Case {
        KZS_ANGLE gx, gz;
        KZS_VECTOR n;
        KZS_ANGLE heading;
        s32 facing; // class against the heading
    } cases[] = {
        {0, 0x4000, {0.0f, -1.0f, 0.0f}, 0, 4},      // x 0: atan2(-z, -y)
        {0, 0xC000, {0.0f, 1.0f, 0.0f}, 0, 4},       // the z part turned round
        {0x4000, 0, {0.0f, 1.0f, 0.0f}, 0x4000, 4},  // z 0: atan2(y, -x)
        {0x4000, 0, {0.0f, 1.0f, 0.0f}, 0xC000, 1},  // the other way
        {0xC000, 0, {0.0f, -1.0f, 0.0f}, 0x4000, 4}, // the y part turned round
        {0x4000, 0x4000, {1.0f, 0.0f, 0.0f}, 0, 4},  // both: atan2(-z, x)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gx * 0x10000 + c.gz);
        GravityAngX = c.gx;
        GravityAngZ = c.gz;
        pw->wallNormal = c.n;
        d->ang[1] = c.heading;
        EXPECT_EQ(PlayerFacingVsWallNormal(d, pw), c.facing);
    }
}

// Pushing turns the target heading to face the wall of the side contact, read under the present
// gravity; without a wall direction the target heading stays.
TEST_F(PlayerRide, PushingFacesTheWallUnderAnyGravity) {
    struct Case {
        KZS_VECTOR g;
        KZS_ANGLE gx, gz;
        KZS_VECTOR n; // from the wall toward the player; zero: no side contact
        KZS_ANGLE target;
    } cases[] = {
        {{0.0f, -1.0f, 0.0f}, 0, 0, {0.0f, 0.0f, -1.0f}, 0x4000}, // atan2(-z, -x)
        {{0.0f, -1.0f, 0.0f}, 0, 0, {1.0f, 0.0f, 0.0f}, 0x8000},
        {{0.0f, 1.0f, 0.0f}, 0, 0, {1.0f, 0.0f, 0.0f}, 0},           // upward: atan2(-z, x)
        {{1.0f, 0.0f, 0.0f}, 0x4000, 0, {0.0f, 1.0f, 0.0f}, 0x4000}, // sideways: atan2(y, -x)
        {{1.0f, 0.0f, 0.0f}, 0, 0x4000, {0.0f, -1.0f, 0.0f}, 0},     // sideways: atan2(-z, -y)
        {{0.0f, -1.0f, 0.0f}, 0, 0, {0.0f, 0.0f, 0.0f}, 0x1234},     // no wall: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        GravityDir = c.g;
        GravityAngX = c.gx;
        GravityAngZ = c.gz;
        pw->contact = nullptr;
        d->colli->contactDir = c.n;
        if (c.n.x != 0.0f || c.n.y != 0.0f || c.n.z != 0.0f)
            d->colli->flags |= COLLI_SIDE;
        else
            d->colli->flags &= (u16)~COLLI_SIDE;
        mv->target[1] = 0x1234;
        d->status |= PLST_FREE;
        PlayerActPush(d, PlayerWork64Tbl[0], pw);
        EXPECT_EQ(d->action, 14);
        EXPECT_EQ(pw->motion.request, 19);
        EXPECT_FALSE(d->status & PLST_FREE);
        EXPECT_EQ(mv->target[1] & 0xFFFF, c.target);
    }
}

// The held object (holding) or the side contact is asked for kind 10.
TEST_F(PlayerRide, HeldOrTouchedKind10) {
    Task* obj = TaskSpawn(TASK_DATA1, 2, NullRoutine, "post");
    ASSERT_NE(obj, nullptr);
    struct Case {
        bool holding;
        u8 kind;
        u16 flags;
        s32 result;
    } cases[] = {
        {true, 10, 0, 0x200},
        {true, 11, 0, 0},
        {false, 10, COLLI_HIT | COLLI_SIDE, 0x200},
        {false, 10, COLLI_SIDE, 0}, // no hit this step
        {false, 12, COLLI_HIT | COLLI_SIDE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.holding);
        obj->data1->kind = c.kind;
        d->status = c.holding ? PLST_HOLDING : 0;
        pw->held = c.holding ? obj : nullptr;
        pw->contact = c.holding ? nullptr : obj;
        d->colli->flags = c.flags;
        EXPECT_EQ(PlayerHeldKind10(d, pw), c.result);
    }
    pw->held = pw->contact = nullptr;
    d->status = 0;
}

// Setting an object down: the centre of its body (an offset shape) is moved out horizontally to
// the object's radius plus the player's; a body already that far stays where it is.
TEST_F(PlayerRide, SettingDownMovesTheBodysCentreOutToTheSumOfTheRadii) {
    Task* obj = TaskSpawn(TASK_DATA1, 2, NullRoutine, "box");
    ASSERT_NE(obj, nullptr);
    ColliShape shape{};
    shape.pushMask = 0x1;
    shape.attr = COLLI_ATTR_UNROTATED;
    shape.centre = {0.0f, 0.0f, 2.0f};
    shape.a = 3.0f;
    ASSERT_EQ(ColliAttach(obj, &shape, 1, 4), 1);
    pw->phys.radius = 4.0f; // 3 + 4: placed 7 from the player
    d->pos = {0.0f, 0.0f, 0.0f};
    struct Case {
        KZS_VECTOR at, placed;
    } const cases[] = {
        {{2.0f, 5.0f, -2.0f}, {7.0f, 5.0f, -2.0f}}, // body at (2, 5, 0): out along +x
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 5.0f}},   // body at (0, 0, 3): out along +z
        {{8.0f, 0.0f, -2.0f}, {8.0f, 0.0f, -2.0f}}, // body 8 away: left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x * 10 + c.at.z);
        obj->data1->pos = c.at;
        PlayerPlaceObject(pw, obj, d);
        EXPECT_NEAR(obj->data1->pos.x, c.placed.x, 1e-5f);
        EXPECT_NEAR(obj->data1->pos.y, c.placed.y, 1e-5f);
        EXPECT_NEAR(obj->data1->pos.z, c.placed.z, 1e-5f);
    }
}

// Round a round object the player is kept at the orbit radius from the centre of his first shape,
// wherever the shape keeps its centre: in world space, as the player modules place their bodies
// every frame, or in the player's own space, as the test character keeps it.
TEST_F(PlayerRide, TheOrbitMeasuresFromTheBodysCentreInItsOwnSpace) {
    Task* pole = TaskSpawn(TASK_DATA1, 2, NullRoutine, "pole");
    ASSERT_NE(pole, nullptr);
    pole->data1->kind = 11;                 // orbit radius: the body's radius + 2.55
    pole->data1->pos = {110.0f, 0.0f, 0.0f};
    pw->contact = pole;
    ColliShape& body = d->colli->shapes[0];
    body.a = 4.0f;                          // R = 6.55
    struct Case {
        bool world;
        f32 x;      // the player's place; the body's centre stands 4 above it
        f32 placed; // where the orbit leaves him
    } const cases[] = {
        {true, 103.2f, 103.45f},  // 0.25 outside the circle: put on it
        {false, 103.2f, 103.45f},
        {true, 105.0f, 105.0f},   // inside the circle: left where he is
        {false, 105.0f, 105.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 10 + c.world);
        d->pos = {c.x, 0.0f, 0.0f};
        d->ang[0] = d->ang[2] = 0;
        body.attr = c.world ? (COLLI_ATTR_WORLD | COLLI_ATTR_VULNERABLE) : COLLI_ATTR_VULNERABLE;
        body.centre = c.world ? KZS_VECTOR{c.x, 4.0f, 0.0f} : KZS_VECTOR{0.0f, 4.0f, 0.0f};
        EXPECT_EQ(PlayerObjectOrbit(PlayerTaskTbl[0]->work64, d, pw), 1);
        EXPECT_NEAR(d->pos.x, c.placed, 1e-4f);
        EXPECT_EQ(d->pos.z, 0.0f);
    }
    pw->contact = nullptr;
}

// Sliding along a wall on a sloped floor: the velocity takes the crease of the wall and the
// floor, and the heading turns by the angle between the old and the new way about the floor's
// up (51.3 degrees here, where the angle seen from above is 45).
TEST_F(PlayerRide, AWallSlideOnASlopeTurnsTheHeadingAboutTheFloorsUp) {
    d->status = PLST_GROUND;
    d->ang[0] = d->ang[1] = d->ang[2] = 0;
    mv->target[1] = 0xE000;
    pw->spd = {1.0f, 0.0f, 0.0f};
    pw->up = {0.6f, 0.8f, 0.0f};
    d->colli->flags = COLLI_SIDE | COLLI_PUSHED;
    d->colli->contactDir = {0.0f, 0.0f, -1.0f};
    KZS_VECTOR v = {1.0f, 0.0f, 1.0f};
    PlayerWallSlide(pw, d, &v);
    const f32 len = std::sqrt(2.0f);
    EXPECT_NEAR(v.x, 0.8f * len, 1e-4f);
    EXPECT_NEAR(v.y, -0.6f * len, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    // acos(0.6247) = 0.8961 rad: 9346 units, turned toward -z.
    EXPECT_NEAR((s16)d->ang[1], -9346, 4);
    EXPECT_EQ(mv->target[1], d->ang[1]);
    EXPECT_EQ(pw->wallNormal.z, -1.0f);
    d->colli->flags = 0;
}

// Turning to the nearest enemy of the near list (collision kinds 2 and 3, not data1 kind 10): by
// 1024, 4096 (flags 0x1) or at once (0x10), not at all beyond 0x2c00 with flags 0x8; a target
// whose owner keeps no motion record, or an empty list, leaves the quick turn to the stick; a
// list of nothing that counts does nothing.
TEST_F(PlayerRide, SteeringToTheNearestEnemyOrWithTheStick) {
    ColliShape shape{};
    shape.a = 2.0f;
    Task* enemy = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "enemy");
    Task* bare = TaskSpawn(TASK_DATA1, 2, NullRoutine, "bare");
    Task* post = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, NullRoutine, "post");
    ASSERT_TRUE(enemy && bare && post);
    ASSERT_EQ(ColliAttach(enemy, &shape, 1, 3), 1);
    ASSERT_EQ(ColliAttach(bare, &shape, 1, 2), 1);
    ASSERT_EQ(ColliAttach(post, &shape, 1, 3), 1);
    post->data1->kind = 10;
    post->data1->pos = {3.0f, 0.0f, 0.0f};
    enum Who { NONE, ENEMY, BARE, POST };
    struct Case {
        Who first, second;
        KZS_VECTOR at; // the enemy's or the bare target's position
        s32 flags;
        KZS_ANGLE heading, target;
        bool touched;
    } const cases[] = {
        {ENEMY, POST, {10.0f, 0.0f, 10.0f}, 0x0, 0x0400, 0x2000, true},  // the post is nearer: skipped
        {ENEMY, NONE, {10.0f, 0.0f, 10.0f}, 0x1, 0x1000, 0x2000, true},
        {ENEMY, NONE, {10.0f, 0.0f, 10.0f}, 0x10, 0x2000, 0x2000, true},
        {ENEMY, NONE, {0.0f, 0.0f, 10.0f}, 0x8, 0x0000, 0x0000, false},  // 0x4000 off
        {BARE, NONE, {10.0f, 0.0f, 10.0f}, 0x0, 0x0100, 0x4000, false},  // no record: the stick
        {NONE, NONE, {10.0f, 0.0f, 10.0f}, 0x0, 0x0100, 0x4000, false},  // empty list: the stick
        {POST, NONE, {10.0f, 0.0f, 10.0f}, 0x0, 0x0000, 0x0000, false},  // nothing counts: nothing
    };
    auto task = [&](Who w) { return w == ENEMY ? enemy : w == BARE ? bare : w == POST ? post : nullptr; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " flags " << c.flags);
        Stick(1.0f);
        PlayerStick[0].angle = 0x4000;
        d->status = PLST_GROUND;
        d->pos = {0.0f, 0.0f, 0.0f};
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        mv->target[1] = 0;
        pw->spd = {0.0f, 0.0f, 0.0f};
        pw->slope = 1.0f;
        pw->touched = nullptr;
        enemy->data1->pos = bare->data1->pos = c.at;
        NearTargets[0][0] = {c.first == NONE ? nullptr : task(c.first)->data1, 50.0f};
        NearTargets[0][1] = {c.second == NONE ? nullptr : task(c.second)->data1, 9.0f};
        NearTargets[0][2] = {nullptr, 0.0f};
        PlayerSteerToTarget(pw, d, PlayerWork64Tbl[0], c.flags);
        EXPECT_EQ(d->ang[1] & 0xFFFF, c.heading);
        EXPECT_EQ(mv->target[1] & 0xFFFF, c.target);
        EXPECT_EQ(pw->touched, c.touched ? enemy : nullptr);
    }
    NearTargets[0][0] = {nullptr, 0.0f};
}

} // namespace
