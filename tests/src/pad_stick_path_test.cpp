// A stick value from a game pad to the player, through the program's own path in the stage frame
// loop: the scripted slot pad read by the engine device (each axis over 32768 with its own dead
// zone of 0.24, so the stick snaps onto an axis near it), the pad merge (x 127, truncated), the
// library record (x 128 / 72, y turned to point down), the player's input record, the stick angle
// and strength of the game core (dead zone 14 per axis, strength r^3 / 125000) and the player's
// stick read. Every expectation below is worked out by hand from those rules.
#include <gtest/gtest.h>

#include "port/controller_manager.h"
#include "src/Kzutil/kzpad.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_steer.h"
#include "src/stage_loop.h"
#include "src/Camera/camera.h"
#include "src/task.h"
#include "tests/support/stage_session_fixture.h"

namespace {

// The program's own setting, read before any scripted pads switch it off for world headings.
const s32 kProgramCameraRelative = StickCameraRelative;

class PadStickPath : public StageSessionTest {
  protected:
    void Prepare() override { pads.input.SetPadConnected(0, true); }
    void Stick(int x, int y) {
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, x);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, y);
    }
};

struct StickCase {
    const char* what;
    int rawX, rawY;   // the pad's axes (up positive)
    int portX, portY; // merged port record
    int padX, padY;   // library record (down positive)
    u32 angle;        // game stick angle
    f64 strength;     // game stick magnitude
};

// Strength of a reduced stick length r (library units beyond the dead zone of 14).
constexpr f64 Cube(int r) {
    return r * r * r / 125000.0;
}

// Directions 0, 10, 20, 45, 70 and 90 degrees (up and to the right) at full, 0.6 and 0.3 of full
// deflection: raw = 32767 x (cos, sin) x deflection, rounded.
const StickCase kCases[] = {
    // Full right: (32767/32768 - 0.24) / 0.76 x 127 = 126.99, truncated to 126.
    {"0 full", 32767, 0, 126, 0, 224, 0, 0x0000, 1.0},
    {"0 0.6", 19660, 0, 60, 0, 106, 0, 0x0000, 1.0},
    // 9830 / 32768 = 0.29999 -> 0.0789 -> 10 -> 17: three beyond the dead zone.
    {"0 0.3", 9830, 0, 10, 0, 17, 0, 0x0000, Cube(3)},
    // 10 degrees: y = 0.1736 lies inside the axis dead zone of 0.24 and reads 0: snapped onto x.
    {"10 full", 32269, 5690, 124, 0, 220, 0, 0x0000, 1.0},
    {"10 0.6", 19362, 3414, 58, 0, 103, 0, 0x0000, 1.0},
    {"10 0.3", 9681, 1707, 9, 0, 16, 0, 0x0000, Cube(2)},
    // 20 degrees: y = 0.3420 -> 0.1342 -> 17 -> -30; angle atan2(-16, 192) = -4.76 degrees.
    {"20 full", 30791, 11207, 116, 17, 206, -30, 0xFC9D, 1.0},
    {"20 0.6", 18475, 6724, 54, 0, 96, 0, 0x0000, 1.0},
    // x 7 -> 12 stays inside the game's dead zone of 14: no stick at all.
    {"20 0.3", 9237, 3362, 7, 0, 12, 0, 0x0000, 0.0},
    // 45 degrees: 0.7071 -> 0.6146 -> 78 -> 138 on both axes; atan2(-124, 124) = -0x2000.
    {"45 full", 23170, 23170, 78, 78, 138, -138, 0xE000, 1.0},
    {"45 0.6", 13902, 13902, 30, 30, 53, -53, 0xE000, 1.0},
    // 0.2121 on both axes: inside the axis dead zone on both, nothing.
    {"45 0.3", 6951, 6951, 0, 0, 0, 0, 0x0000, 0.0},
    // 70 degrees mirrors 20: atan2(-192, 16) = -85.24 degrees.
    {"70 full", 11207, 30791, 17, 116, 30, -206, 0xC364, 1.0},
    {"70 0.6", 6724, 18475, 0, 54, 0, -96, 0xC000, 1.0},
    {"70 0.3", 3362, 9237, 0, 7, 0, -12, 0x0000, 0.0},
    {"90 full", 0, 32767, 0, 126, 0, -224, 0xC000, 1.0},
    {"90 0.6", 0, 19660, 0, 60, 0, -106, 0xC000, 1.0},
    {"90 0.3", 0, 9830, 0, 10, 0, -17, 0xC000, Cube(3)},
    // The negative ends reach the whole range: -1.0 -> -127 -> -225.
    {"180 full", -32768, 0, -127, 0, -225, 0, 0x8000, 1.0},
    {"270 full", 0, -32768, 0, -127, 0, 225, 0x4000, 1.0},
    // 200 degrees: y = -0.3420 -> -0.1342 -> -17 -> 30; atan2(16, -192) x 10430.38 = 31900.8,
    // truncated.
    {"200 full", -30791, -11207, -116, -17, -206, 30, 0x7C9C, 1.0},
};

TEST_F(PadStickPath, StickValuesFromPadToPlayer) {
    ASSERT_TRUE(StartAndPlay());
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    ASSERT_NE(d, nullptr);
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(StickCameraRelative, 0);
    for (const StickCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Stick(c.rawX, c.rawY);
        Frame();
        ASSERT_EQ(StageLoopState, 16);
        EXPECT_EQ(PortPadState[0].leftX, c.portX);
        EXPECT_EQ(PortPadState[0].leftY, c.portY);
        EXPECT_EQ(kzPad[0].x1, c.padX);
        EXPECT_EQ(kzPad[0].y1, c.padY);
        EXPECT_EQ(PlayerPad[0].x1, c.padX);
        EXPECT_EQ(PlayerPad[0].y1, c.padY);
        EXPECT_EQ(PlayerStick[0].angle, c.angle);
        EXPECT_NEAR(PlayerStick[0].magnitude, c.strength, 1e-6);
        KZS_ANGLE heading = 0x1234;
        f32 strength = -1.0f;
        const s32 used = PlayerGetStick(d, pw, &heading, &strength);
        if (c.strength == 0.0) {
            EXPECT_EQ(used, 0);
            EXPECT_EQ(heading, 0x1234); // untouched without a stick
        } else {
            EXPECT_EQ(used, 1);
            EXPECT_EQ((u32)(heading & 0xFFFF), c.angle);
            EXPECT_NEAR(strength, c.strength, 1e-6);
        }
    }
}

// The program turns the stick by the camera: behind a player facing heading 0 the follow camera
// looks along +x with yaw -0x4000 - 0 = 0xC000, so the stick pushed up reads 0xC000 - 0xC000 = 0
// (straight away from the camera) and pushed right 0 - 0xC000 = 0x4000 (+z, the camera's right).
TEST_F(PadStickPath, StickTurnsWithTheCamera) {
    EXPECT_EQ(kProgramCameraRelative, 1);
    ASSERT_TRUE(StartAndPlay());
    StickCameraRelative = kProgramCameraRelative;
    TaskData1* d = PlayerData1Tbl[0];
    PlayerWork* pw = PlayerWorkTbl[0];
    const CameraView* view = CameraViewPtr[0];
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(d->ang[1] & 0xFFFF, 0);
    ASSERT_EQ(view->ang[1] & 0xFFFF, 0xC000);
    const KZS_VECTOR start = d->pos;
    for (int i = 0; i < 10; i++) {
        Stick(0, 32767);
        Frame();
        EXPECT_EQ(PlayerStick[0].angle, 0x0000u) << i;
        KZS_ANGLE heading = 0x1234;
        EXPECT_EQ(PlayerGetStick(d, pw, &heading, nullptr), 1);
        EXPECT_EQ(heading, 0) << i;
    }
    const KZS_VECTOR dir = view->dir; // the camera looks along +x
    EXPECT_GT(dir.x, 0.0f);
    EXPECT_GT((d->pos.x - start.x) * dir.x + (d->pos.z - start.z) * dir.z, 1.0f); // away from it
    EXPECT_NEAR(d->pos.z, start.z, 0.01f);
    ASSERT_EQ(view->ang[1] & 0xFFFF, 0xC000);
    Stick(32767, 0);
    Frame();
    EXPECT_EQ(PlayerStick[0].angle, 0x4000u);
    const KZS_VECTOR turn = d->pos;
    for (int i = 0; i < 10; i++)
        Frame();
    // The camera's right is (-dir.z, dir.x).
    EXPECT_GT(-(d->pos.x - turn.x) * dir.z + (d->pos.z - turn.z) * dir.x, 1.0f);
    StickCameraRelative = 0;
}

} // namespace
