// The test character runs on a synthetic stage through the real task levels, the collision pass
// and the land working set: acceleration to the speed cap, the drag-limited top speed, the hard
// stop at a stopping wall, a jump back onto the floor, the slide along a wall met at an angle,
// and the camera-read turn on wall-and-ceiling surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/input.h"
#include "src/Camera/camera.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/player_colli.h"
#include "src/task.h"
#include "tests/support/land_builder.h"
#include "tests/support/scripted_pads.h"
#include "tests/support/test_character.h"

namespace {

class PlayerScenario : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ground = MakeObject(FlatGround(groundM, 4000.0f), {0, 0, 0});
        // A wall in the plane x = 3600 facing -x, flagged to stop a fast player.
        wallM.Quad({0, 0, -100}, {0, 0, 100}, {0, 200, -100}, {0, 200, 100});
        wall = MakeObject(wallM.Finish({0.0f, 100.0f, 0.0f}, 300.0f), {3600, 0, 0});
        entries = {MakeEntry(&ground, {0, 0, 0}, 5700.0f, 1),
                   MakeEntry(&wall, {3600, 100, 0}, 300.0f, 0x400001)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerTablesReset();
        ASSERT_NE(TestCharacterCreate(0, 0, 0), nullptr);
        PlayerData1Tbl[0]->status = PLST_GROUND;
        LandPolyCacheUpdate();
        pads.input.SetPadConnected(0, true);
        ASSERT_TRUE(pads.Start());
        PadInputOn = 1;
        PlayerPadOn[0] = 1;
    }
    void TearDown() override {
        PadInputOn = 0;
        PlayerPadOn[0] = 0;
        LandTestBase::TearDown();
        PlayerTablesFree();
    }
    // One logic step as the play frame runs it.
    void Frame() {
        pads.Step();
        for (s32 level = 0; level <= 5; level++)
            TaskRunLevel(level);
        ColliFrameRun();
        LandPolyCacheUpdate();
        frame++;
    }
    TestColliModel groundM, wallM;
    KZS_OBJECT ground{}, wall{};
    std::vector<LandEntry> entries;
    LandTable table{};
    ScriptedPads pads;
    int frame = 0;
};

TEST_F(PlayerScenario, RunsToTheWallAndJumpsBackOntoTheFloor) {
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* d = PlayerData1Tbl[0];
    TestCharacterWork* cw = TestCharacterOf(0);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
    Frame();
    EXPECT_NEAR(pw->spd.x, 0.05f, 1e-5f);
    Frame();
    EXPECT_NEAR(pw->spd.x, 0.05f + 0.0226f, 1e-4f);
    while (frame < 131)
        Frame();
    EXPECT_LT(pw->spd.x, 3.0f);
    Frame();
    EXPECT_GE(pw->spd.x, 3.0f);
    f32 top = 0.0f;
    int stopped = 0;
    while (frame < 960) {
        Frame();
        if (frame < 900) top = std::fmax(top, pw->spd.x);
        if (frame == 900) {
            EXPECT_NEAR(pw->spd.x, 4.47f, 0.01f);
        }
        if (cw->lastColli == 2 && !stopped) {
            stopped = frame;
            EXPECT_EQ(PlayerMove(PlayerWork64Tbl[0])->velocity.x, 0.0f);
        }
    }
    EXPECT_LT(top, 4.48f);
    EXPECT_NEAR(stopped, 915, 3);
    EXPECT_LT(d->pos.x, 3600.0f);
    EXPECT_NEAR(d->pos.y, 0.0f, 0.01f);

    // Release the stick; jump on frame 960.
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 0);
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, true);
    Frame();
    pads.input.SetPadButton(0, plat::PAD_SLOT_A, false);
    EXPECT_EQ(d->action, TESTCHAR_JUMP);
    f32 peak = d->pos.y;
    int landed = 0;
    while (frame < 1100 && !landed) {
        Frame();
        peak = std::fmax(peak, d->pos.y);
        if ((d->status & PLST_GROUND) && frame > 962) landed = frame;
    }
    EXPECT_NEAR(peak, 14.26f, 0.05f);
    EXPECT_NEAR(landed, 998, 1);
    EXPECT_NEAR(d->pos.y, 0.0f, 0.01f);
    EXPECT_EQ(d->status & 0x3, 0x1);
}

// Running diagonally into the wall: the slide along it turns the heading with the motion, to
// +z along the wall at the step of the contact; the player never passes the wall and runs on
// along it, facing its way.
TEST_F(PlayerScenario, RunningIntoAWallSlidesAlongItFacingItsWay) {
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* d = PlayerData1Tbl[0];
    d->pos = {3560.0f, 0.0f, -40.0f};
    d->ang[1] = 0x2000;
    pw->spd = {3.0f, 0.0f, 0.0f};
    PlayerMove(PlayerWork64Tbl[0])->velocity = {3.0f * 0.70710677f, 0.0f, 3.0f * 0.70710677f};
    LandPolyCacheUpdate();
    // Right and down on the pad: world heading 0x2000 (+x +z).
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 23170);
    pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, -23170);
    int touched = 0;
    f32 z0 = 0.0f;
    while (frame < 60) {
        Frame();
        ASSERT_EQ(PlayerStick[0].angle, 0x2000u);
        if (!touched && pw->wallNormal.x < -0.9f) {
            touched = frame;
            z0 = d->pos.z;
            EXPECT_NEAR((s16)(d->ang[1] - 0x4000), 0, 0x40);
        }
        EXPECT_LT(d->pos.x, 3600.0f);
    }
    ASSERT_GT(touched, 0);
    EXPECT_NEAR((s16)(d->ang[1] - 0x4000), 0, 0x800);
    EXPECT_GT(d->pos.z, z0 + 15.0f);
}

// On a wall-and-ceiling surface (land flag 0x100000) the running player turns through the screen
// camera, held to 256 a step above runSpeed: four steps of the stick to the camera's right turn
// it by 0x400, where the plain floor turns it 2048 a step.
TEST_F(PlayerScenario, OnAWallAndCeilingSurfaceTheRunningTurnIsHeldBySpeed) {
    CameraView view{};
    view.dir = {1.0f, 0.0f, 0.0f}; // the camera looks along +x; its right is +z
    view.ang[1] = 0xC000;
    CameraView* const keptView = CameraViewPtr[0];
    const s32 keptRelative = StickCameraRelative;
    CameraViewPtr[0] = &view;
    StickCameraRelative = 1;
    PlayerWork* pw = PlayerWorkTbl[0];
    TaskData1* d = PlayerData1Tbl[0];
    struct Case {
        u32 flags;
        s32 least, most;
    } const cases[] = {{0x100001, 0x400, 0x400}, {0x1, 0x1800, 0x4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        entries[0].flags = c.flags;
        d->pos = {0.0f, 0.0f, 0.0f};
        d->ang[0] = d->ang[1] = d->ang[2] = 0;
        d->status = PLST_GROUND;
        pw->spd = {3.0f, 0.0f, 0.0f};
        pw->surfaceFlags = c.flags; // as the floor gave them last step
        PlayerMove(PlayerWork64Tbl[0])->velocity = {3.0f, 0.0f, 0.0f};
        LandPolyCacheUpdate();
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftX, 32767);
        pads.input.SetPadAxis(0, plat::PadSlotAxis::LeftY, 0);
        for (int i = 0; i < 4; i++)
            Frame();
        EXPECT_EQ(PlayerStick[0].angle, 0x4000u);
        EXPECT_GE((s32)(s16)d->ang[1], c.least);
        EXPECT_LE((s32)(s16)d->ang[1], c.most);
        EXPECT_GT(pw->spd.x, 2.3f);
    }
    CameraViewPtr[0] = keptView;
    StickCameraRelative = keptRelative;
    entries[0].flags = 1;
}

} // namespace
