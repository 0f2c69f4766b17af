// Camera task: the per-screen mode and adjust stacks, the exec storing each screen's view, the
// display routine selecting each screen's viewport, the view matrix handed to the library, the
// field of view and the shake.
#include <gtest/gtest.h>

#include <cmath>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzscreen.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/player.h"
#include "src/random.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/task_disp.h"

namespace {

// Runs the camera task against its real globals (CameraScreens, CameraWork, CameraTask), so the
// tests share state and rely on SetUp and TearDown to reset it. A test picks StageNumber, calls
// CameraCreate, then changes the stacks through the API or writes screen fields directly. It then
// runs the whole task with TaskRunLevel, or a single step such as CameraResolve or
// CameraShakeStep, and reads the globals back. StageNumber has to be set before CameraCreate,
// since it decides whether INIT goes on top of CARMEL.
class Camera : public ::testing::Test {
  protected:
    void SetUp() override {
        // CameraApplyView leaves its view matrix in kzMatrixStack.base, so the stack has to be set
        // up first.
        kzInitMatrixStack();
        StageNumber = 60; // no INIT on top: level 0 only
        TwoPlayerMode = 0;
        SplitDrawSingle = 0;
        CameraNoInit = 0;
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
    }
    void TearDown() override {
        // Goes before TaskReleaseAll so that CameraTask and CameraData1 are cleared along with the
        // task they point to.
        CameraRelease();
        TaskReleaseAll();
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
        // The shake test installs a constant random source; left in place it would carry over into
        // later tests.
        GameRandomHook = nullptr;
        StageNumber = 0;
    }
};

// Lives across tests, so a test that counts calls zeroes it first.
s32 g_userCalls;
// Gives only position and target and sets resolve 0, leaving direction, angles and distance to be
// derived from the two points. The position's z is the slot counter, so the stored view shows how
// many calls went before.
void UserLookAt(CameraScreen*, CameraSlot* slot) {
    g_userCalls++;
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
    CameraWork.pos = {0.0f, 10.0f, (f32)slot->counter};
    CameraWork.target = {0.0f, 10.0f, -100.0f};
}

TEST_F(Camera, CreateSetsCarmelAtLevelZeroAndInitAtFourteenOnStages) {
    StageNumber = 5;
    CameraCreate(2);
    for (s32 s = 0; s < 4; s++) {
        // The product is CAMERA_CARMEL for screens 0 and 1 and 0 for the two not in use, although
        // all four get INIT on top.
        EXPECT_EQ(CameraGetModeAt(s, 0), CAMERA_CARMEL * (s < 2 ? 1 : 0)) << s;
        EXPECT_EQ(CameraGetLevel(s), CAMERA_LEVEL_INIT) << s;
        EXPECT_EQ(CameraGetModeAt(s, CAMERA_LEVEL_INIT), CAMERA_INIT) << s;
    }
    EXPECT_EQ(CameraViewPtr[0], &CameraScreens[0].view);
    EXPECT_EQ(CameraViewPtr[1], &CameraScreens[1].view);
    EXPECT_EQ(CameraViewPtr[2], nullptr);
    EXPECT_EQ(CameraScreens[0].fovTarget, CAMERA_FOV_DEFAULT);
    EXPECT_EQ(CameraHold[3], 180);
    ASSERT_NE(CameraTask, nullptr);
    EXPECT_STREQ(CameraTask->name, "cameraCons");
    EXPECT_EQ(TaskLevelHeads[0], CameraTask);

    StageNumber = 60; // bosses and karts start on CARMEL
    // Created again with no release between: the INIT slot from the first call must be gone for
    // the level to read 0.
    CameraCreate(1);
    EXPECT_EQ(CameraGetLevel(0), 0);
    // Stage 5 would push INIT; this flag holds it back for one creation, and CameraCreate clears
    // it.
    CameraNoInit = 1;
    StageNumber = 5;
    CameraCreate(1);
    EXPECT_EQ(CameraGetLevel(0), 0);
    EXPECT_EQ(CameraNoInit, 0);
}

// The stack is CARMEL, FIX, POINT, KLAMATH at levels 0 to 3. Releasing 2 leaves the top at 3 with
// a hole below it, so releasing 3 lands on 1.
TEST_F(Camera, ReleaseBelowTopLeavesAHoleThatTheTopReleaseSkips) {
    CameraCreate(2);
    ASSERT_NE(CameraPushMode(0, CAMERA_FIX), nullptr);
    ASSERT_NE(CameraPushMode(0, CAMERA_POINT), nullptr);
    ASSERT_NE(CameraPushMode(0, CAMERA_KLAMATH), nullptr);
    EXPECT_EQ(CameraGetLevel(0), 3);
    EXPECT_EQ(CameraGetLevel(1), 0); // the other screen's stack is its own
    // Marks level 1 so that the later checks can tell that its mode and adjust restart from 0 when
    // it becomes the top again.
    CameraScreens[0].modes[1].counter = 9;
    CameraScreens[0].adjusts[1].counter = 9;

    CameraReleaseLevel(0, 2);
    EXPECT_EQ(CameraGetLevel(0), 3);
    EXPECT_EQ(CameraGetModeAt(0, 2), 0);
    EXPECT_EQ(CameraNextUsedLevel(0), 1);
    CameraReleaseLevel(0, 3);
    EXPECT_EQ(CameraGetLevel(0), 1);
    EXPECT_EQ(CameraScreens[0].modes[1].counter, 0);
    EXPECT_EQ(CameraScreens[0].adjusts[1].counter, 0);

    CameraReleaseLevel(0, 0); // level 0 is never released
    CameraPopTop(0);
    // The first pop removed level 1; this one finds only level 0 and must change nothing.
    CameraPopTop(0);
    EXPECT_EQ(CameraGetLevel(0), 0);
    EXPECT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
    EXPECT_EQ(CameraNextUsedLevel(0), -1);
}

TEST_F(Camera, PushesPastSixteenAndBadNumbersAreRefused) {
    CameraCreate(1);
    // Levels need not be filled in order: this makes 15 the top at once, with 1 to 14 empty, so a
    // push has no level left to take.
    EXPECT_NE(CameraSetMode(0, 15, CAMERA_FIX), nullptr);
    EXPECT_EQ(CameraGetLevel(0), 15);
    EXPECT_EQ(CameraPushMode(0, CAMERA_FIX), nullptr);
    EXPECT_EQ(CameraPushUserTop(0, UserLookAt), nullptr);
    EXPECT_EQ(CameraSetModeParam(0, 16, CAMERA_FIX, 1), nullptr);
    EXPECT_NE(CameraSetMode(0, 15, CAMERA_POINT), nullptr); // setting the top level still works
    EXPECT_EQ(CameraSetMode(0, 3, CAMERA_MODE_COUNT), nullptr);
    EXPECT_EQ(CameraSetMode(0, 3, -1), nullptr);
    EXPECT_EQ(CameraSetMode(4, 3, CAMERA_FIX), nullptr);
    EXPECT_EQ(CameraSetMode(0, -1, CAMERA_FIX), nullptr);
    EXPECT_EQ(CameraSetAdjust(0, 3, CAMERA_ADJUST_COUNT), 0);
    // The refused calls aimed at level 3 of this screen must not have written to it.
    EXPECT_EQ(CameraGetModeAt(0, 3), 0);
}

TEST_F(Camera, ModeAboveTheTopTakesTheOldTopsAdjustAndAdjustsAboveTheTopAreRefused) {
    CameraCreate(1);
    ASSERT_EQ(CameraSetAdjust(0, 0, CAMERA_ADJ_RELATIVE1 + 1), 1);
    // Together with the work byte below, shows that the whole adjust slot is copied and not just
    // its id.
    CameraScreens[0].adjusts[0].counter = 42;
    CameraScreens[0].adjusts[0].work[7] = 0x5A;
    // Level 4 is above the top, which is still 0. The same call succeeds further down, once a mode
    // has raised the top to 4.
    EXPECT_EQ(CameraSetAdjust(0, 4, CAMERA_ADJ_HALF), 0);
    CameraSlot* slot = CameraSetModeParam(0, 4, CAMERA_FIX, 3);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->param, 3);
    EXPECT_EQ(slot->routine, CameraModeTable[CAMERA_FIX].routine);
    // A reference, so the last two checks see the live slot after CameraSetAdjust has cleared it.
    const CameraSlot& a = CameraScreens[0].adjusts[4];
    EXPECT_EQ(a.id, CAMERA_ADJ_RELATIVE1 + 1);
    EXPECT_EQ(a.counter, 42);
    EXPECT_EQ(a.work[7], 0x5A);
    EXPECT_EQ(CameraSetAdjust(0, 4, CAMERA_ADJ_HALF), 1);
    EXPECT_EQ(a.counter, 0);
    EXPECT_EQ(a.work[7], 0);
}

TEST_F(Camera, ResetScreenEmptiesTheStackAndRestartsInit) {
    StageNumber = 5;
    CameraCreate(1);
    // INIT holds level 14, so this push takes 15, the last level.
    CameraPushMode(0, CAMERA_FIX);
    CameraScreens[0].shakeState = 1;
    CameraResetScreen(0);
    EXPECT_EQ(CameraGetLevel(0), CAMERA_LEVEL_INIT);
    EXPECT_EQ(CameraGetModeAt(0, CAMERA_LEVEL_INIT + 1), 0);
    EXPECT_EQ(CameraScreens[0].shakeState, 0);
    CameraNoInit = 1;
    CameraResetScreen(0);
    EXPECT_EQ(CameraGetLevel(0), 0);
    EXPECT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
}

// A look camera pushed before a miss goes with the reset: the player moving off afterwards
// releases nothing (the restarted INIT camera stays on top).
TEST_F(Camera, ResetScreenForgetsTheLookCameraItCleared) {
    StageNumber = 5;
    CameraCreate(1);
    CameraFrameCount = 301;
    CameraWork.look = 1;
    PlayerPadOn[0] = 1;
    PlayerPad[0].trigger1 = 40;
    CameraScreens[0].playerStill = 1;
    CameraLookCheck(0);
    ASSERT_EQ(CameraScreens[0].lookPushed, 1);
    ASSERT_EQ(CameraGetModeAt(0, CameraGetLevel(0)), CAMERA_GROTHA);
    CameraResetScreen(0);
    PlayerPad[0].trigger1 = 0;
    CameraScreens[0].playerStill = 0;
    // If the reset had left lookPushed set, this check would release the top level, which is now
    // the restarted INIT.
    CameraLookCheck(0);
    EXPECT_EQ(CameraGetLevel(0), CAMERA_LEVEL_INIT);
    EXPECT_EQ(CameraGetModeAt(0, CAMERA_LEVEL_INIT), CAMERA_INIT);
    // TearDown does not restore the pad flag or the look permission, so the test does.
    PlayerPadOn[0] = 0;
    CameraWork.look = 0;
}

TEST_F(Camera, ExecStoresEachScreensViewFromItsTopMode) {
    CameraCreate(2);
    g_userCalls = 0;
    ASSERT_NE(CameraPushUser(1, 2, UserLookAt), nullptr);
    TaskRunLevel(0); // first exec installs the exec and runs it once
    ASSERT_EQ(CameraTask->exec, CameraExec);
    EXPECT_EQ(CameraTask->disp, CameraDisplay);
    ASSERT_NE(CameraData1, nullptr);
    TaskRunLevel(0);
    EXPECT_EQ(g_userCalls, 2);
    EXPECT_EQ(CameraFrameCount, 2u);
    const CameraView& v = *CameraViewPtr[1];
    EXPECT_FLOAT_EQ(v.pos.z, 1.0f); // the slot counter advanced once per call
    // From z 1 to the target's z -100. The move below is 1 because the run before stored z 0.
    EXPECT_FLOAT_EQ(v.dist, 101.0f);
    EXPECT_FLOAT_EQ(v.move.z, 1.0f);
    EXPECT_EQ(v.ang[1], 0);
    EXPECT_EQ(v.ang[0], 0);
    EXPECT_EQ(CameraCurScreen, 0);
    // screen 0 has no player: CARMEL keeps its stored view
    EXPECT_FLOAT_EQ(CameraViewPtr[0]->pos.z, 0.0f);

    CameraFreeze = 1;
    TaskRunLevel(0);
    // A frozen camera does not call the mode routine, so the count stays at 2.
    EXPECT_EQ(g_userCalls, 2);
    CameraFreeze = 0;
}

TEST_F(Camera, ResolveCompletesTheWorkRecord) {
    struct Case {
        s32 resolve;
        KZS_VECTOR pos, dir, target;
        s32 pitch, yaw;
        f32 dist;
    };
    // yaw 0x4000 looks toward -x; pitch 0x2000 looks up 45 degrees
    const f32 h = 10.0f * 0.70710678f;
    // The resolve number says which fields are given: 0 position and target, 1 position, angles
    // and distance, 2 position and direction, 3 target, angles and distance. In case 0 the target
    // lies 10 toward -x, which gives yaw 0x4000 and distance 10.
    const Case cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}, {-10, 0, 0}, 0, 0x4000, 10.0f},
        {1, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, 0x2000, 0, 10.0f},
        {2, {1, 2, 3}, {0, 0, -5}, {0, 0, 0}, 0, 0, 5.0f},
        {3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, -0x4000, 10.0f},
        {4, {0, 0, 0}, {0, 0, -5}, {7, 7, 7}, 0, 0, 5.0f},
    };
    for (const Case& c : cases) {
        CameraWork = {};
        CameraWork.resolve = c.resolve;
        CameraWork.pos = c.pos;
        CameraWork.dir = c.dir;
        CameraWork.target = c.target;
        CameraWork.ang[0] = c.pitch;
        CameraWork.ang[1] = c.yaw;
        CameraWork.dist = c.dist;
        CameraResolve();
        SCOPED_TRACE(c.resolve);
        EXPECT_NEAR(CameraWork.dist, c.dist, 1e-4f);
        // Cutting the difference to 16 bits makes equal angles match in either form: 0xC000 minus
        // -0x4000 is 0x10000, which becomes 0.
        EXPECT_NEAR(std::abs((int16_t)(CameraWork.ang[1] - c.yaw)), 0, 2);
        EXPECT_NEAR(std::abs((int16_t)(CameraWork.ang[0] - c.pitch)), 0, 2);
        // Whatever was given, the finished record must have target minus position equal to the
        // direction.
        const KZS_VECTOR d = {CameraWork.target.x - CameraWork.pos.x, CameraWork.target.y - CameraWork.pos.y,
                              CameraWork.target.z - CameraWork.pos.z};
        EXPECT_NEAR(d.x, CameraWork.dir.x, 1e-3f);
        EXPECT_NEAR(d.y, CameraWork.dir.y, 1e-3f);
        EXPECT_NEAR(d.z, CameraWork.dir.z, 1e-3f);
    }
    // resolve 1 with pitch 45 degrees: up and along -z
    CameraWork = {};
    CameraWork.resolve = 1;
    CameraWork.ang[0] = 0x2000;
    CameraWork.dist = 10.0f;
    CameraResolve();
    EXPECT_NEAR(CameraWork.dir.y, h, 1e-2f);
    EXPECT_NEAR(CameraWork.dir.z, -h, 1e-2f);
    // resolve 3 with yaw -90 degrees puts the camera at -x of the target
    CameraWork = {};
    CameraWork.resolve = 3;
    CameraWork.ang[1] = -0x4000;
    CameraWork.dist = 10.0f;
    CameraResolve();
    EXPECT_NEAR(CameraWork.pos.x, -10.0f, 1e-2f);
}

TEST_F(Camera, DisplaySelectsEachScreensViewport) {
    struct Case {
        s32 screens;
        f32 width, cx0, cx1;
    };
    // Two screens halve the 640 width, so the centres lie at 160 and 320 + 160 = 480. With one
    // screen a second call still moves to screen 1 but keeps the full viewport.
    const Case cases[] = {{1, 640.0f, 320.0f, 320.0f}, {2, 320.0f, 160.0f, 480.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screens);
        CameraCreate(c.screens);
        RealFrameCount = 100;
        CameraDisplay(CameraTask);
        EXPECT_EQ(CameraCurScreen, 0);
        EXPECT_FLOAT_EQ(kzScreen.width, c.width);
        EXPECT_FLOAT_EQ(kzScreen.cx, c.cx0);
        // RealFrameCount is unchanged, so this call counts as the next screen of the same frame.
        CameraDisplay(CameraTask);
        EXPECT_EQ(CameraCurScreen, 1);
        EXPECT_FLOAT_EQ(kzScreen.cx, c.cx1);
        RealFrameCount = 101; // a new frame starts again at screen 0
        CameraDisplay(CameraTask);
        EXPECT_EQ(CameraCurScreen, 0);
        EXPECT_FLOAT_EQ(kzScreen.cx, c.cx0);
    }
    CameraCreate(2);
    // Two screens exist, but with this set the full width is used.
    SplitDrawSingle = 1;
    RealFrameCount = 7;
    CameraDisplay(CameraTask);
    CameraDisplay(CameraTask);
    EXPECT_FLOAT_EQ(kzScreen.width, 640.0f);
}

TEST_F(Camera, AppliedViewBecomesTheLibrarysViewMatrix) {
    CameraCreate(1);
    CameraView& v = CameraScreens[0].view;
    v.pos = {10.0f, 20.0f, 30.0f};
    v.dir = {0.0f, 0.0f, -50.0f};
    CameraScreens[0].shakeOffset = {1.0f, 0.0f, 0.0f};
    CameraApplyView(0);
    EXPECT_FLOAT_EQ(CameraScreens[0].libCamera.pos.x, 11.0f);
    EXPECT_EQ(CameraScreens[0].libCamera.angle, CAMERA_FOV_DEFAULT);
    // The shaken eye (11, 20, 30) plus the direction (0, 0, -50). The view matrix must therefore
    // put this point straight ahead, at z -50.
    const KZS_VECTOR target = {11.0f, 20.0f, -20.0f};
    KZS_VECTOR eye;
    kzCalcPoint(kzMatrixStack.base, &eye, &target, 0);
    EXPECT_NEAR(eye.x, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.z, -50.0f, 1e-3f);

    v.dir = {0.0f, 0.0f, 0.0f}; // a zero direction is drawn looking along +x
    CameraApplyView(0);
    EXPECT_FLOAT_EQ(CameraScreens[0].libCamera.vector.x, 0.01f);
}

TEST_F(Camera, FieldOfViewFollowsTheScreenCount) {
    struct Case {
        s32 screens;
        s32 mode;
        s32 expect;
    };
    const Case cases[] = {
        {1, CAMERA_FIX, CAMERA_FOV_DEFAULT},
        {2, CAMERA_FIX, CAMERA_FOV_TWO_SCREENS},
        {2, CAMERA_ASHLAND, CAMERA_FOV_TWO_SCREENS},
        {1, CAMERA_ASHLAND, 0x1234}, // ASHLAND keeps what it set
    };
    for (const Case& c : cases) {
        CameraCreate(c.screens);
        CameraPushMode(0, c.mode);
        // A marker value: it survives CameraRunStack only where the mode is left to set its own
        // field of view.
        CameraScreens[0].fovTarget = 0x1234;
        CameraCurScreen = 0;
        CameraRunStack();
        EXPECT_EQ(CameraScreens[0].fovTarget, c.expect) << c.screens << " " << c.mode;
    }
    CameraScreen& cs = CameraScreens[0];
    // Angles wrap at 16 bits, so the gap is 0x200 through 0. Steps of 0x80 give 0xFF80, then
    // 0x10000, which is stored as 0.
    cs.fov = 0xFF00;
    cs.fovTarget = 0x0100; // the short way round, through 0
    cs.fovStep = 0x80;
    CameraFovStep(0);
    EXPECT_EQ(cs.fov, 0xFF80);
    CameraFovStep(0);
    EXPECT_EQ(cs.fov, 0);
    // Larger than the 0x100 still to go, so the step must stop on the target and not overshoot.
    cs.fovStep = 0x4000;
    CameraFovStep(0);
    EXPECT_EQ(cs.fov, 0x100);
}

TEST_F(Camera, ShakeRunsItsCountThenFadesAndNegativeCountsAreEndless) {
    CameraCreate(1);
    GameRandomHook = [] { return (s32)0x6000; }; // 0.75 - 0.5 = 0.25 of the amplitude
    CameraScreen& cs = CameraScreens[0];
    cs.shakeState = 1;
    // One step shakes at 8 x 0.25 = 2 and uses up the count. The next only switches to state 2
    // with a count of 60, and the first fading step still has the full 2.
    cs.shakeCount = 1;
    cs.shakeAmp = 8.0f;
    CameraShakeStep(0);
    EXPECT_FLOAT_EQ(cs.shakeOffset.x, 2.0f);
    EXPECT_EQ(cs.shakeCount, 0);
    CameraShakeStep(0);
    EXPECT_EQ(cs.shakeState, 2);
    EXPECT_EQ(cs.shakeCount, 60);
    CameraShakeStep(0);
    EXPECT_FLOAT_EQ(cs.shakeOffset.y, 2.0f);
    // With the fading step above, these make up the 60 that end the shake and zero the offset.
    for (s32 i = 0; i < 59; i++)
        CameraShakeStep(0);
    EXPECT_EQ(cs.shakeState, 0);
    EXPECT_FLOAT_EQ(cs.shakeOffset.z, 0.0f);

    cs.shakeState = 1;
    // A hundred steps of plain counting down would give -105; the count is held at -1 instead and
    // the state stays 1.
    cs.shakeCount = -5;
    for (s32 i = 0; i < 100; i++)
        CameraShakeStep(0);
    EXPECT_EQ(cs.shakeState, 1);
    EXPECT_EQ(cs.shakeCount, -1);
}

TEST_F(Camera, ReleaseEndsTheTaskAndItsData) {
    CameraCreate(1);
    TaskRunLevel(0);
    // Must be set by now, so that finding it null after the release proves something.
    ASSERT_NE(CameraData1, nullptr);
    CameraRelease();
    EXPECT_EQ(CameraTask, nullptr);
    EXPECT_EQ(CameraData1, nullptr);
    CameraCreate(1); // a new stage gets a new task
    EXPECT_NE(CameraTask, nullptr);
}

} // namespace
