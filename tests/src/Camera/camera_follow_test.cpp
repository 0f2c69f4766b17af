// Player-following camera modes: the chase keeps its distance and height and swings back behind
// a moving player, the rotate buttons orbit, a player standing still freezes the target, and
// INIT, FOLLOW and the action-40 routine enter and leave through the stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzmath.h"
#include "src/main_gc.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "src/task_disp.h"
#include "src/utility.h"

namespace {

KZS_VECTOR g_velocity; // the player task's step per frame

void PlayerStep(Task* task) {
    TaskData1* d = task->data1;
    d->pos.x += g_velocity.x;
    d->pos.y += g_velocity.y;
    d->pos.z += g_velocity.z;
    PlayerHistoryIndex[0]++;
    PlayerHistoryPos[0][PlayerHistoryIndex[0]] = d->pos;
}

class CameraFollow : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        StageNumber = 60; // no INIT on top: CARMEL at level 0 only
        TwoPlayerMode = 0;
        SplitDrawSingle = 0;
        CameraNoInit = 0;
        GameFrameCount = 0;
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
        std::memset(PlayerPad, 0, sizeof(PlayerPad));
        std::memset(&work, 0, sizeof(work));
        g_velocity = {0.0f, 0.0f, 0.0f};
        player = TaskNewLinked(1, PlayerStep, "player");
        ASSERT_NE(player, nullptr);
        player->data1 = TaskData1New();
        ASSERT_NE(player->data1, nullptr);
        data = player->data1;
        data->status = 1;
        PlayerData1Tbl[0] = data;
        PlayerWorkTbl[0] = &work;
        for (auto& h : PlayerHistoryPos[0])
            h = data->pos;
    }
    void TearDown() override {
        CameraRelease();
        TaskReleaseAll();
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
        for (auto& w : PlayerWorkTbl)
            w = nullptr;
        std::memset(PlayerPad, 0, sizeof(PlayerPad));
        StageNumber = 0;
    }
    // One game frame: the player moves, then the camera runs.
    void Frame() {
        TaskRunLevel(1);
        TaskRunLevel(0);
        GameFrameCount++;
    }
    const CameraView& View() { return *CameraViewPtr[0]; }
    f32 Horizontal() {
        const f32 dx = View().pos.x - data->pos.x, dz = View().pos.z - data->pos.z;
        return sqrtf(dx * dx + dz * dz);
    }
    f32 Distance() {
        const f32 dy = View().pos.y - data->pos.y, h = Horizontal();
        return sqrtf(h * h + dy * dy);
    }
    Task* player = nullptr;
    TaskData1* data = nullptr;
    PlayerWork work;
};

TEST_F(CameraFollow, ChaseKeepsItsDistanceAndSwingsBehindAPlayerThatTurns) {
    CameraCreate(1);
    ASSERT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
    // The camera starts to one side; the player runs along +x, then turns to +z.
    g_velocity = {1.0f, 0.0f, 0.0f};
    for (s32 i = 0; i < 400; i++) {
        if (i == 200) g_velocity = {0.0f, 0.0f, 1.0f};
        Frame();
        if (i < 5) continue;
        ASSERT_GE(Horizontal(), 30.0f - 1e-3f) << i;
        ASSERT_LE(Distance(), 70.0f + 1e-3f) << i;
        ASSERT_GT(View().pos.y, data->pos.y) << i; // above the player, looking down
        if (i == 199 || i == 399) {
            const KZS_VECTOR back = i == 199 ? KZS_VECTOR{-1.0f, 0.0f, 0.0f} : KZS_VECTOR{0.0f, 0.0f, -1.0f};
            const f32 bx = (View().pos.x - data->pos.x) / Horizontal();
            const f32 bz = (View().pos.z - data->pos.z) / Horizontal();
            EXPECT_GT(bx * back.x + bz * back.z, 0.95f) << i; // behind the direction of travel
            // a steady chase settles between the near and far limits, above the head, looking down
            EXPECT_GT(Distance(), 50.0f) << i;
            EXPECT_GT(View().pos.y, data->pos.y + CameraHeadHeight(0)) << i;
            EXPECT_LT((s16)View().ang[0], 0) << i;
            EXPECT_GT((s16)View().ang[0], -3640 - 1820) << i;
        }
    }
    EXPECT_EQ(CameraGetLevel(0), 0);
}

TEST_F(CameraFollow, StandingStillFreezesTheTargetAndRotateButtonsOrbit) {
    CameraCreate(1);
    for (s32 i = 0; i < 80; i++)
        Frame();
    const KZS_VECTOR frozen = View().target;
    // within 2.0 of the reference: the target stays
    data->pos.x += 1.5f;
    Frame();
    EXPECT_FLOAT_EQ(View().target.x, frozen.x);
    EXPECT_FLOAT_EQ(View().target.z, frozen.z);
    data->pos.x += 1.0f; // now 2.5 from the reference: the target follows again
    Frame();
    EXPECT_GT(View().target.x, frozen.x);

    ASSERT_EQ(CameraSetAdjust(0, 0, CAMERA_ADJ_RELATIVE1), 1);
    const f32 dist = Horizontal();
    const f32 bearing0 = atan2f(View().pos.z - data->pos.z, View().pos.x - data->pos.x);
    PlayerPad[0].on = 0x20000;
    for (s32 i = 0; i < 10; i++)
        Frame();
    EXPECT_EQ(CameraScreens[0].adjusts[0].id, CAMERA_ADJ_NONE);
    const f32 bearing1 = atan2f(View().pos.z - data->pos.z, View().pos.x - data->pos.x);
    EXPECT_NEAR(bearing1 - bearing0, 10 * 546 * KZ_ANGLE_TO_RADIANS, 0.01f); // 3 degrees a frame
    EXPECT_GE(Horizontal(), dist); // the orbit radius is the full distance, so it widens
    EXPECT_LE(Distance(), 70.0f + 1e-3f);
}

TEST_F(CameraFollow, ACameraWarpedCloseIsPushedOutToTheHorizontalMinimum) {
    // The treasure hunters (base characters 4 and 5) use the wide chase once player 2 exists.
    struct Case {
        s8 baseChar;
        bool player2;
        f32 minimum;
    };
    const Case cases[] = {{0, false, 30.0f}, {4, false, 30.0f}, {4, true, 40.0f}, {5, true, 40.0f}};
    TaskData1 other = {};
    for (const Case& c : cases) {
        work.baseChar = c.baseChar;
        PlayerData1Tbl[1] = c.player2 ? &other : nullptr;
        CameraCreate(1);
        for (s32 i = 0; i < 10; i++)
            Frame();
        EXPECT_EQ(CameraUseWide(0), c.player2 ? 1 : 0);
        const KZS_VECTOR close = {data->pos.x + 5.0f, data->pos.y + 3.0f, data->pos.z};
        CameraWarpToPoint(0, &close);
        EXPECT_EQ(CameraGetModeAt(0, 0), CAMERA_GROTHA);
        Frame();
        EXPECT_NEAR(Horizontal(), c.minimum, 1e-3f) << (int)c.baseChar;
        EXPECT_GT(View().pos.x, data->pos.x); // pushed out along its own bearing
    }
    PlayerData1Tbl[1] = nullptr;
}

// The chase looks at the player's head: its physics record's head height above the position,
// or 10 for a screen whose player has no record.
TEST_F(CameraFollow, TheTargetIsTheHeadOfTheScreensPlayer) {
    struct Case {
        bool record;
        f32 headHeight;
        f32 expected;
    };
    for (const Case c : {Case{true, 14.5f, 14.5f}, Case{true, 7.0f, 7.0f}, Case{false, 20.0f, 10.0f}}) {
        SCOPED_TRACE(c.headHeight);
        work.phys.headHeight = c.headHeight;
        PlayerWorkTbl[0] = c.record ? &work : nullptr;
        CameraCreate(1);
        Frame();
        EXPECT_NEAR(View().target.y, data->pos.y + c.expected, 1e-3f);
        CameraRelease();
    }
}

TEST_F(CameraFollow, InitOpensTheStageThenHandsOverToCarmel) {
    StageNumber = 5;
    data->ang[1] = 0x4000;
    CameraCreate(1);
    ASSERT_EQ(CameraGetLevel(0), CAMERA_LEVEL_INIT);
    Frame();
    // Facing: (1, 0, 0) turned about Y by minus the yaw of 90 degrees, Ry = (c 0 s / 0 1 0 /
    // -s 0 c) with c = 0 and s = -1, is (0, 0, 1): the camera stands 60 behind on z, 30 up.
    EXPECT_NEAR(View().pos.x, data->pos.x, 1e-3f);
    EXPECT_NEAR(View().pos.y, data->pos.y + 30.0f, 1e-3f);
    EXPECT_NEAR(View().pos.z, data->pos.z - 60.0f, 1e-3f);
    EXPECT_NEAR(View().target.y, data->pos.y + CameraHeadHeight(0), 1e-3f);
    for (s32 i = 0; i < 6; i++)
        Frame();
    EXPECT_EQ(CameraGetLevel(0), 0);
    EXPECT_EQ(CameraGetModeAt(0, CAMERA_LEVEL_INIT), 0);
    EXPECT_EQ(CameraScreens[0].adjusts[0].id, CAMERA_ADJ_NONE);
}

TEST_F(CameraFollow, ActionFortyReplacesTheTopUntilTheActionEnds) {
    CameraCreate(1);
    for (s32 i = 0; i < 10; i++)
        Frame();
    data->action = 40;
    Frame(); // CARMEL sees the action and installs the routine in its own level
    ASSERT_EQ(CameraGetModeAt(0, 0), CAMERA_USER);
    EXPECT_EQ(GrothaSavedMode[0], CAMERA_CARMEL);
    EXPECT_EQ(CameraHold[0], 180);
    EXPECT_EQ(CameraScreens[0].adjusts[0].id, CAMERA_ADJ_RELATIVE1);
    CameraSetAdjust(0, 0, CAMERA_ADJ_NONE); // the routine's own camera, without the blend
    Frame();
    EXPECT_EQ(CameraScreens[0].modes[0].counter, 1);
    // The camera collision resolves the angles again from position and target: within a unit.
    EXPECT_NEAR((s16)View().ang[0], -6371, 1);
    EXPECT_FLOAT_EQ(View().dist, 35.0f);
    EXPECT_NEAR(View().target.y, data->pos.y + CameraHeadHeight(0) + 10.0f, 1e-3f);
    data->action = 0;
    Frame();
    EXPECT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
    EXPECT_EQ(CameraScreens[0].adjusts[0].id, 10); // RELATIVE3
    Frame();
    EXPECT_EQ(CameraScreens[0].modes[0].counter, 1);
}

TEST_F(CameraFollow, TwoScreensInActionFortyEachGetTheirOwnModeBack) {
    // Player 2 on screen 1, whose top is a chase pushed above its base mode.
    TaskData1 second = {};
    second.status = 1;
    second.pos = {100.0f, 0.0f, 0.0f};
    PlayerWork secondWork = {};
    PlayerData1Tbl[1] = &second;
    PlayerWorkTbl[1] = &secondWork;
    for (auto& h : PlayerHistoryPos[1])
        h = second.pos;
    TwoPlayerMode = 1;
    CameraCreate(2);
    ASSERT_NE(CameraPushMode(1, CAMERA_GROTHA), nullptr);
    for (s32 i = 0; i < 10; i++)
        Frame();
    const s32 top1 = CameraGetLevel(1);
    ASSERT_EQ(CameraGetModeAt(1, top1), CAMERA_GROTHA);
    // Screen 0's player climbs first, screen 1's while it still climbs.
    data->action = 40;
    Frame();
    ASSERT_EQ(CameraGetModeAt(0, 0), CAMERA_USER);
    second.action = 40;
    Frame();
    ASSERT_EQ(CameraGetModeAt(1, top1), CAMERA_USER);
    data->action = 0;
    Frame();
    EXPECT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
    second.action = 0;
    Frame();
    EXPECT_EQ(CameraGetModeAt(1, top1), CAMERA_GROTHA);
    TwoPlayerMode = 0;
    PlayerData1Tbl[1] = nullptr;
    PlayerWorkTbl[1] = nullptr;
}

TEST_F(CameraFollow, FollowIsSteeredByTheSecondControllerAndPopsBack) {
    CameraCreate(1);
    Frame();
    ASSERT_NE(CameraPushMode(0, CAMERA_FOLLOW), nullptr);
    Frame();
    const f32 dist = View().dist; // the stored distance is kept
    // One-player play: player 2's controller is switched off and its record idle; the second
    // controller's own record steers.
    PlayerPadOn[1] = 0;
    KZS_PAD second{};
    KZS_PAD* const port = PortPad[1];
    PortPad[1] = &second;
    second.on = 0x8 | 0x20000;
    for (s32 i = 0; i < 3; i++)
        Frame();
    EXPECT_NEAR(View().dist, dist + 2.0f * 3, 1e-3f);
    second.on = 0x8 | 0x400 | 0x10000;
    for (s32 i = 0; i < 20; i++)
        Frame();
    EXPECT_FLOAT_EQ(View().dist, 5.0f); // never nearer than 5
    second.on = 0x8;
    second.x1 = 10; // 2560 after scaling: inside the dead zone
    const s32 yaw = View().ang[1];
    Frame();
    EXPECT_EQ(View().ang[1], yaw);
    second.x1 = 100;
    Frame();
    EXPECT_EQ((s16)(View().ang[1] - yaw), 400);
    EXPECT_NEAR(View().target.y, data->pos.y + CameraHeadHeight(0), 1e-3f);
    PortPad[1] = port;
    CameraPopTop(0);
    Frame();
    EXPECT_EQ(CameraGetLevel(0), 0);
    EXPECT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
}

} // namespace
