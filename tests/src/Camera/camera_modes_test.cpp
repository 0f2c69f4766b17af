// The remaining camera modes through the camera task: adjust blends, camera volumes and the
// collision sweep over a small land, placed modes read from camera-set records, scripted
// motions built as console images, and the boss and special requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/system.h"
#include "src/Camera/camera.h"
#include "src/Camera/camera_file.h"
#include "src/BossGuardRobo/GroboLib/grobo.h"
#include "src/BossLast2/last2.h"
#include "src/Camera/camera_modes.h"
#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmotion.h"
#include "src/keyframe.h"
#include "src/land.h"
#include "src/pad.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/console_image.h"
#include "tests/support/land_builder.h"
#include "tests/support/log_count.h"

namespace {

void ExpectVec(const KZS_VECTOR& v, KZS_VECTOR want, f32 tol = 1e-3f) {
    EXPECT_NEAR(v.x, want.x, tol);
    EXPECT_NEAR(v.y, want.y, tol);
    EXPECT_NEAR(v.z, want.z, tol);
}

KZS_VECTOR g_step; // the players' move per frame

void PlayerStep(Task* task) {
    TaskData1* d = task->data1;
    const s32 i = d->index;
    d->pos = {d->pos.x + g_step.x, d->pos.y + g_step.y, d->pos.z + g_step.z};
    PlayerHistoryIndex[i]++;
    PlayerHistoryPos[i][PlayerHistoryIndex[i]] = d->pos;
}

// A camera with one or two players on stage 60 (no opening shot); frames run the players, then
// the camera.
class CameraModes : public ::testing::Test {
  protected:
    void SetUp() override {
        kzInitMatrixStack();
        SplineTablesInit();
        StageNumber = 60;
        GameFrameCount = 0;
        CameraNoInit = 0;
        std::memset(PlayerPad, 0, sizeof(PlayerPad));
        std::memset(works, 0, sizeof(works));
        ClearRecords();
        g_step = {0, 0, 0};
        GravityDir = {0, -1, 0};
        AddPlayer(0, {0, 0, 0});
        CameraCreate(1);
        Frame(); // the camera's first exec installs its base mode
    }
    void TearDown() override {
        CameraRelease();
        TaskReleaseAll();
        for (auto& p : PlayerData1Tbl)
            p = nullptr;
        for (auto& p : PlayerWorkTbl)
            p = nullptr;
        std::memset(PlayerPad, 0, sizeof(PlayerPad));
        ClearRecords();
        ConvertRegionReset();
        StageNumber = 0;
    }
    void ClearRecords() {
        std::memset(CameraSetRegion[0], 0,
                    (u8*)CameraSetRegion[CAMERA_SET_REGIONS] - (u8*)CameraSetRegion[0]);
    }
    TaskData1* AddPlayer(s32 i, KZS_VECTOR at) {
        Task* t = TaskNewLinked(1, PlayerStep, "player");
        t->data1 = TaskData1New();
        TaskData1* d = t->data1;
        d->index = (u8)i;
        d->status = 1;
        d->pos = at;
        PlayerData1Tbl[i] = d;
        PlayerWorkTbl[i] = &works[i];
        for (auto& h : PlayerHistoryPos[i])
            h = at;
        return d;
    }
    void Frame(s32 n = 1) {
        for (s32 k = 0; k < n; k++) {
            TaskRunLevel(1);
            TaskRunLevel(0);
            GameFrameCount++;
        }
    }
    CameraScreen& Screen() { return CameraScreens[0]; }
    const CameraView& View() { return CameraScreens[0].view; }
    CameraSetRecord* Rec(s32 i) { return &CameraSetRegion[0][i]; }
    // A record's mode installed at a level, as a placement does.
    CameraSlot* Place(s32 level, CameraSetRecord* r, s32 adjust = CAMERA_ADJ_NONE) {
        CameraSlot* slot = CameraSetModeParam(0, level, r->mode, 0);
        if (slot) slot->link = r;
        CameraSetAdjust(0, level, adjust);
        return slot;
    }
    PlayerWork works[2];
};

// A user mode that puts the camera 50 behind and 20 above player 0.
void BehindPlayer(CameraScreen*, CameraSlot*) {
    const KZS_VECTOR p = PlayerData1Tbl[0]->pos;
    CameraWork.pos = {p.x, p.y + 20.0f, p.z + 50.0f};
    CameraWork.target = p;
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}
KZS_VECTOR g_fixed;
void FixedPoint(CameraScreen*, CameraSlot*) {
    CameraWork.pos = g_fixed;
    CameraWork.target = {0, 0, 0};
    CameraWork.resolve = 0;
    CameraWork.colli = 0;
    CameraWork.look = 0;
}

TEST_F(CameraModes, Three1ShowsThePreviousViewFirstAndTheModeAfterSixtyFrames) {
    CameraPushUser(0, 0, FixedPoint);
    g_fixed = {0, 100, 100};
    Frame(3);
    const KZS_VECTOR before = View().pos;
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_FIX;
    r->camPos = {0, 200, 600};
    r->point = {0, 0, 300};
    Place(5, r, CAMERA_ADJ_THREE1);
    Frame();
    ExpectVec(View().pos, before);
    Frame(); // t = 1 / 60 of the remaining gap
    EXPECT_NEAR(View().pos.z, before.z + (600.0f - before.z) / 60.0f, 1e-2f);
    Frame(58);
    ExpectVec(View().pos, {0, 200, 600});
    ExpectVec(View().target, {0, 0, 300});
}

TEST_F(CameraModes, RelativeKeepsTheOffsetToARunningPlayerAndThreeTrails) {
    for (s32 adjust : {CAMERA_ADJ_RELATIVE1, CAMERA_ADJ_THREE1}) {
        CameraPushUser(0, 0, BehindPlayer);
        CameraSetAdjust(0, 0, CAMERA_ADJ_NONE);
        g_step = {0, 0, 0};
        Frame(2);
        g_step = {5, 0, 0};
        Frame(2);
        CameraSetAdjust(0, 0, adjust);
        Frame(10);
        const f32 lag = PlayerData1Tbl[0]->pos.x - View().pos.x;
        if (adjust == CAMERA_ADJ_RELATIVE1)
            EXPECT_NEAR(lag, 0.0f, 1e-2f);
        else
            EXPECT_GT(lag, 20.0f);
    }
}

TEST_F(CameraModes, HalfClosesHalfTheGapEachFrame) {
    g_fixed = {0, 0, 100};
    CameraPushUser(0, 0, FixedPoint);
    Frame(2);
    g_fixed = {0, 0, 180};
    CameraSetAdjust(0, 0, CAMERA_ADJ_HALF);
    Frame();
    EXPECT_NEAR(View().pos.z, 140.0f, 1e-3f);
    Frame();
    EXPECT_NEAR(View().pos.z, 160.0f, 1e-3f);
}

TEST_F(CameraModes, CollisionVolumes) {
    CameraSetRecord* sphere = Rec(0);
    *sphere = {};
    sphere->mode = CAMERA_COLLISION;
    sphere->area = CAMERA_AREA_SPHERE;
    sphere->size = {100, 0, 10000};
    CameraSetRecord* box = Rec(1);
    *box = {};
    box->mode = CAMERA_COLLISION;
    box->area = CAMERA_AREA_BOX;
    box->centre = {500, 0, 0};
    box->size = {10, 20, 30};
    struct Case {
        KZS_VECTOR at, want;
    } cases[] = {
        {{30, 40, 0}, {60, 80, 0}},     // out of the sphere along the line from its centre
        {{508, 1, 1}, {510, 1, 1}},     // the box's nearest face is +x
        {{501, -15, 2}, {501, -20, 2}}, // -y
        {{200, 0, 0}, {200, 0, 0}},     // outside both
    };
    for (const Case& c : cases) {
        CameraWork.pos = c.at;
        EXPECT_EQ(CameraColliRecords(0, 0), CameraSetRegionCount(0));
        ExpectVec(CameraWork.pos, c.want);
    }
}

TEST_F(CameraModes, ColliLRActsOnlyForAStillPlayerHoldingARotateButton) {
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_COLLI_LR;
    r->area = CAMERA_AREA_SPHERE;
    r->size = {100, 0, 10000};
    struct Case {
        s32 still;
        u32 buttons;
        bool moves;
    } cases[] = {{0, 0x10000, false}, {1, 0, false}, {1, 0x10000, true}, {1, 0x20000, true}};
    for (const Case& c : cases) {
        Screen().playerStill = c.still;
        Screen().lookPushed = 0;
        PlayerPad[0].on = c.buttons;
        CameraLRBlocked[0] = 0;
        CameraWork.target = {0, 0, -50};
        CameraWork.pos = {0, 0, 50};
        CameraColliRecords(0, 0);
        EXPECT_EQ(CameraLRBlocked[0], 1);
        if (c.moves)
            EXPECT_NEAR(sqrtf(CameraWork.pos.x * CameraWork.pos.x + CameraWork.pos.z * CameraWork.pos.z),
                        100.0f, 1e-3f);
        else
            ExpectVec(CameraWork.pos, {0, 0, 50});
    }
}

// The collision sweep over a wall in the plane x = 0 facing +x.
class CameraSweep : public LandTestBase {
  protected:
    void SetUp() override {
        LandTestBase::SetUp();
        wall = MakeObject(Wall(wallM, 100.0f, 100.0f), {0, 0, 0});
        entries = {MakeEntry(&wall, {0, 50, 0}, 150.0f, 1)};
        table = MakeTable(entries, 0);
        Use(&table);
        PlayerAt({0, 10, 0});
        LandPolyCacheUpdate();
        CameraColliBufNew();
    }
    void TearDown() override {
        CameraColliBufFree();
        LandTestBase::TearDown();
    }
    CameraColliRequest Req(KZS_VECTOR from, KZS_VECTOR to) {
        CameraColliRequest r{};
        r.from = from;
        r.to = to;
        r.radius = 3.0f;
        r.ignoreFlags = 0x802002;
        return r;
    }
    TestColliModel wallM;
    KZS_OBJECT wall{};
    std::vector<LandEntry> entries;
    LandTable table{};
};

TEST_F(CameraSweep, SlidesOutOfTheWallUnlessTheMoveIsACut) {
    CameraColliRequest r = Req({10, 10, 0}, {-10, 10, 0});
    EXPECT_EQ(CameraColliSweep(&r), 1);
    ExpectVec(r.result, {3, 10, 0});
    ExpectVec(r.hit[0].normal, {1, 0, 0});
    r = Req({200, 10, 0}, {-200, 10, 0}); // longer than 300: a cut
    EXPECT_EQ(CameraColliSweep(&r), 0);
    ExpectVec(r.result, {-200, 10, 0});
    r = Req({10, 10, 0}, {5, 10, 0}); // clear of the wall
    EXPECT_EQ(CameraColliSweep(&r), 0);
    ExpectVec(r.result, {5, 10, 0});
    r = Req({10, 10, 0}, {-10, 10, 0});
    r.ignoreFlags = 1; // the wall's entry is ignored
    EXPECT_EQ(CameraColliSweep(&r), 0);
    r = Req({10, 10, 5}, {-10, 10, 5});
    ASSERT_EQ(CameraRayHit(&r), 1);
    ExpectVec(r.result, {0, 10, 5});
}

// The free-view search of the base mode: the sight line from the player's head to a point is
// blocked by the wall; one candidate is tried per call, and the index wraps after the sixtieth.
TEST_F(CameraSweep, FreeViewSearchTriesOneCandidatePerCallAndWraps) {
    PlayerAt({10, 0, 0}); // head at (10, 10, 0), facing +x: the sight starts at (9, 10, 0)
    PlayerWorkTbl[0] = nullptr;
    CameraCurScreen = 0;
    LandPolyCacheUpdate();
    const KZS_VECTOR behind = {-20, 10, 0}, front = {30, 10, 0};
    EXPECT_EQ(CameraLineBlocked(&behind, 0), 1);
    EXPECT_EQ(CameraLineBlocked(&front, 0), 0);

    // Base yaw 0x8000: candidate 0 (yaw -0x4000) looks along -x through the wall to (-25, 0, 0),
    // candidate 1 (yaw +0x4000) along +x to (45, 0, 0).
    CameraFreeSearch search = {0, 0x8000, 0, 35.0f, {0, 0, 0}};
    KZS_VECTOR found = {0, 0, 0};
    EXPECT_EQ(CameraFreeViewSearch(&search, &found), 0);
    EXPECT_EQ(search.index, 1);
    EXPECT_EQ(CameraFreeViewSearch(&search, &found), 1);
    EXPECT_EQ(search.index, 1);
    ExpectVec(found, {45, 0, 0}, 0.05f);

    // Candidate 59 (pitch +150 degrees) with base yaw -0x4000 points up and back through the
    // wall to (-20.31, 17.5, 0): blocked, and the next call starts again at candidate 0.
    search = {0, -0x4000, 59, 35.0f, {0, 0, 0}};
    EXPECT_EQ(CameraFreeViewSearch(&search, &found), 0);
    EXPECT_EQ(search.index, 0);
    PlayerData1Tbl[0] = nullptr; // no player: no line is blocked, nothing is searched
    EXPECT_EQ(CameraLineBlocked(&behind, 0), 0);
    EXPECT_EQ(CameraFreeViewSearch(&search, &found), 0);
}

// Through the camera task: when the treasure hunters' stored view is hidden behind the wall, the
// base mode drops the blend of the top and starts its free-view search, whose frames look
// straight at the head; other characters, an open view or actions 65-68 keep chasing.
TEST_F(CameraSweep, BaseModeSearchesWhenTheHuntersViewIsHidden) {
    struct Case {
        s8 baseChar;
        KZS_VECTOR stored;
        u8 action;
        bool search;
    };
    const Case cases[] = {{4, {-20, 10, 0}, 0, true},
                          {5, {-20, 10, 0}, 0, true},
                          {0, {-20, 10, 0}, 0, false},
                          {4, {40, 20, 0}, 0, false},
                          {4, {-20, 10, 0}, 66, false}};
    const KZS_VECTOR head = {10, 10, 0};
    PlayerWork pw{};
    pw.phys.headHeight = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.baseChar * 1000 + c.action + (c.stored.x > 0 ? 100 : 0));
        PlayerAt({10, 0, 0}); // facing +x, 10 in front of the wall
        pw.baseChar = c.baseChar;
        PlayerWorkTbl[0] = &pw;
        PlayerHistoryIndex[0] = 0;
        for (auto& h : PlayerHistoryPos[0])
            h = player1.pos;
        LandPolyCacheUpdate();
        StageNumber = 60;
        CameraNoInit = 0;
        CameraCreate(1);
        // The first frames start from a view at the origin, which the wall hides: the hunters'
        // camera searches and moves out in front before the case begins.
        for (s32 i = 0; i < 45; i++) {
            TaskRunLevel(0);
            GameFrameCount++;
        }
        ASSERT_EQ(CameraLineBlocked(&CameraScreens[0].view.pos, 0), 0);
        ASSERT_EQ(CameraGetLevel(0), 0);
        ASSERT_EQ(CameraGetModeAt(0, 0), CAMERA_CARMEL);
        player1.action = c.action;
        CameraScreens[0].view.pos = c.stored;
        CameraScreens[0].view.target = {0, 0, 0};
        ASSERT_EQ(CameraSetAdjust(0, 0, CAMERA_ADJ_RELATIVE1), 1);
        TaskRunLevel(0);
        GameFrameCount++;
        EXPECT_EQ(CameraScreens[0].adjusts[0].id, c.search ? CAMERA_ADJ_NONE : CAMERA_ADJ_RELATIVE1);
        TaskRunLevel(0);
        GameFrameCount++;
        const KZS_VECTOR t = CameraScreens[0].view.target;
        const f32 off = sqrtf((t.x - head.x) * (t.x - head.x) + (t.y - head.y) * (t.y - head.y) +
                              (t.z - head.z) * (t.z - head.z));
        if (c.search)
            EXPECT_LT(off, 1e-3f);
        else
            EXPECT_GT(off, 1.0f); // the chase eases toward the head by a tenth a frame
        CameraRelease();
    }
    PlayerWorkTbl[0] = nullptr;
    StageNumber = 0;
}

// A later camera counts its trail afresh: the hunters' first hidden view in a second session is
// searched, as in the first, not swung along a trail that the earlier camera recorded.
TEST_F(CameraSweep, ALaterSessionsFirstHiddenViewIsSearchedNotSwung) {
    PlayerWork pw{};
    pw.phys.headHeight = 10.0f;
    StageNumber = 60;
    CameraNoInit = 0;
    for (s32 session = 0; session < 2; session++) {
        SCOPED_TRACE(session);
        PlayerAt({10, 0, 0});
        pw.baseChar = session ? 4 : 0; // the first session's player never looks for a free view
        PlayerWorkTbl[0] = &pw;
        PlayerHistoryIndex[0] = 0;
        for (auto& h : PlayerHistoryPos[0])
            h = player1.pos;
        LandPolyCacheUpdate();
        CameraCreate(1);
        for (s32 i = 0; i < 80; i++) {
            if (session == 0) player1.pos.x = 10.0f + 2.0f * (f32)i; // 80 trail samples
            TaskRunLevel(0);
            GameFrameCount++;
        }
        // A swing marks the slot (its near and far clamps stay off); the search does not.
        s32 swung = -1;
        std::memcpy(&swung, CameraScreens[0].modes[0].work + 20, sizeof swung);
        EXPECT_EQ(swung, 0);
        if (session) {
            EXPECT_EQ(CameraLineBlocked(&CameraScreens[0].view.pos, 0), 0);
        }
        CameraRelease();
    }
    PlayerWorkTbl[0] = nullptr;
    StageNumber = 0;
}

TEST_F(CameraModes, PlacedModes) {
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_ASHLAND;
    r->camPos = {0, 50, 50};
    r->fov = 5;
    Place(3, r);
    Frame();
    EXPECT_EQ(r->fov, 70);
    EXPECT_EQ(Screen().fovTarget, 12743); // trunc(70 x 182.04445)
    EXPECT_EQ(Screen().fovStep, 0x4000);
    ExpectVec(View().pos, {0, 50, 50});

    CameraReleaseLevel(0, 3);
    *r = {};
    r->mode = CAMERA_KLAMATH;
    r->dist = 100.0f; // word 31 is 0: the height is half the distance
    Place(3, r);
    PlayerData1Tbl[0]->pos = {100, 0, 0};
    Frame();
    ExpectVec(View().pos, {200, 50, 0});
    ExpectVec(View().target, {100, 25, 0}); // raised by (200 - 100) x 50 / 200
    PlayerData1Tbl[0]->pos = {0, 0, 0};     // on the axis: no division by zero
    Frame();
    ExpectVec(View().pos, {0, 50, 0});
    ExpectVec(View().target, {0, 0, 0});
}

// The fixed, pointing and leaving cameras of the records and the editor's copy, one frame each.
TEST_F(CameraModes, FixPointLeaveAndEditorCopy) {
    works[0].phys.headHeight = 5.0f;
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_FIX;
    r->camPos = {10, 20, 30};
    r->point = {1, 2, 3};
    r->roll = 0x100;
    Place(3, r);
    Frame();
    ExpectVec(View().pos, {10, 20, 30});
    ExpectVec(View().target, {1, 2, 3});
    EXPECT_EQ(View().ang[2], 0x100);

    // LEAVE keeps the position and roll it found and looks at the moving player's head.
    CameraSetRecord* leave = Rec(1);
    *leave = {};
    leave->mode = CAMERA_LEAVE;
    Place(3, leave);
    g_step = {4, 0, 0};
    Frame(3);
    g_step = {0, 0, 0};
    ExpectVec(View().pos, {10, 20, 30});
    ExpectVec(View().target, {12, 5, 0});
    EXPECT_EQ(View().ang[2], 0x100);

    // POINT: beyond the player on the line from the reference point, at the head plus word 31.
    PlayerData1Tbl[0]->pos = {0, 0, 0};
    CameraSetRecord* point = Rec(2);
    *point = {};
    point->mode = CAMERA_POINT;
    point->point = {0, 0, 100};
    point->dist = 50.0f;
    point->height = 7.0f;
    Place(3, point);
    Frame();
    ExpectVec(View().target, {0, 12, 0});
    ExpectVec(View().pos, {0, 12, -50});
    EXPECT_EQ(View().ang[2], 0);

    CameraEditor = {{-5, 6, 7}, {8, 9, -10}, 0x200};
    CameraReleaseLevel(0, 3);
    CameraSetMode(0, 3, CAMERA_EDITOR2);
    Frame();
    ExpectVec(View().pos, {-5, 6, 7});
    ExpectVec(View().target, {8, 9, -10});
    EXPECT_EQ(View().ang[2], 0x200);
}

// Requests of objects: the two-point camera, the camera outside a sliding axis and the image
// written by an object, each pushed above a fixed camera.
TEST_F(CameraModes, TwoPointSlidingAxisAndObjectImage) {
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_FIX;
    r->camPos = {50, 0, 100};
    r->point = {50, 0, 0};
    Place(3, r);
    Frame();
    const KZS_VECTOR a = {0, 0, 0}, b = {100, 0, 0};
    const CameraSSRequest ss = {CAMERA_ADJ_NONE, &a, &b, 0.5f};
    ASSERT_EQ(CameraPushSS(&ss), 1);
    EXPECT_EQ(CameraGetModeAt(0, 4), CAMERA_SS);
    Frame();
    // 100 from (50, 0, 0) along (0, 0.5, 1) normalised, a fifth of the way from (50, 0, 100).
    ExpectVec(View().target, {50, 0, 0});
    ExpectVec(View().pos, {50, 8.9443f, 97.8885f}, 1e-2f);
    CameraPopTop(0);

    CameraBossKlamathRequest bk{};
    bk.a = &a;
    bk.b = &b;
    bk.distance = 50.0f;
    bk.height = 20.0f;
    bk.adjust = CAMERA_ADJ_NONE;
    bk.t = 0.5f;
    ASSERT_EQ(CameraPushBossKlamath(0, &bk), 1);
    Frame();
    // Axis halfway, at (50, 0): the camera 50 beyond the player at the origin, 100 from the axis,
    // the target raised by (100 - 50) x 20 / 100.
    ExpectVec(View().pos, {-50, 20, 0});
    ExpectVec(View().target, {0, 10, 0});
    CameraPopTop(0);

    CameraEasySet[0] = {};
    CameraEasySet[0].pos = {1, 2, 3};
    CameraEasySet[0].target = {4, 5, 6};
    ASSERT_NE(CameraPushMode(0, CAMERA_EASYSET), nullptr);
    Frame();
    ExpectVec(View().pos, {1, 2, 3});
    ExpectVec(View().target, {4, 5, 6});
}

// The free cameras through the frame: EDITOR's distance buttons (fast with 0x400) only while 0x8
// is held, never below 5; SNAPSHOT starts on the player and its point rises with 0x20000.
TEST_F(CameraModes, EditorAndSnapshotSteering) {
    CameraEditor = {{0, 0, 0}, {1, 2, 3}, 0};
    CameraSetMode(0, 3, CAMERA_EDITOR);
    Frame();
    ExpectVec(View().target, {1, 2, 3});
    const f32 d0 = View().dist; // already at least 5
    PlayerPad[0].on = 0x20000;  // without 0x8: no change
    Frame();
    EXPECT_NEAR(View().dist, d0, 1e-3f);
    const f32 d1 = View().dist;
    PlayerPad[0].on = 0x8 | 0x20000;
    Frame(2);
    EXPECT_NEAR(View().dist, d1 + 4.0f, 1e-3f);
    PlayerPad[0].on = 0x8 | 0x400 | 0x20000;
    Frame();
    EXPECT_NEAR(View().dist, d1 + 14.0f, 1e-3f);
    PlayerPad[0].on = 0x8 | 0x400 | 0x10000;
    Frame(20);
    EXPECT_NEAR(View().dist, 5.0f, 1e-3f);

    PlayerPad[0].on = 0x20000;
    CameraReleaseLevel(0, 3);
    CameraSetMode(0, 3, CAMERA_SNAPSHOT);
    Frame(3); // the first frame takes the player's position, the next two raise it by 1 each
    ExpectVec(View().target, {0, 2, 0});
    EXPECT_NEAR(View().dist, 5.0f, 1e-3f);
}

// The digital pad move: eight headings about the stored yaw, up and down, and none while the
// steering button is held.
TEST_F(CameraModes, PadMoveHeadings) {
    const f32 h = 0.70710678f;
    struct Case {
        u32 on;
        KZS_VECTOR move;
    } cases[] = {
        {0x20, {0, 0, 1}},    {0xa0, {h, 0, h}},     {0x80, {1, 0, 0}},  {0x90, {h, 0, -h}},
        {0x10, {0, 0, -1}},   {0x50, {-h, 0, -h}},   {0x40, {-1, 0, 0}}, {0x60, {-h, 0, h}},
        {0x20000, {0, 1, 0}}, {0x10000, {0, -1, 0}}, {0x28, {0, 0, 0}},  {0, {0, 0, 0}},
    };
    Screen().view.ang[1] = 0;
    for (const Case& c : cases) {
        PlayerPad[0].on = c.on;
        KZS_VECTOR p = {0, 0, 0};
        CameraPadMove(0, &p, 1.0f, 0);
        ExpectVec(p, c.move, 1e-3f);
    }
    // The heading turns with the stored yaw: a quarter turn sends "forward" along +x.
    Screen().view.ang[1] = 0x4000;
    PlayerPad[0].on = 0x20;
    KZS_VECTOR p = {0, 0, 0};
    CameraPadMove(0, &p, 2.0f, 0);
    ExpectVec(p, {2, 0, 0}, 1e-3f);
}

TEST_F(CameraModes, TwoPlayerFraming) {
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_PSTONE;
    r->camPos = {0, 0, 100};
    Frame(2);
    const CameraView before = View();
    Place(3, r);
    Frame(3); // without player 2 the camera stays
    ExpectVec(View().pos, before.pos);

    AddPlayer(1, {30, 0, 0});
    PlayerData1Tbl[0]->pos = {10, 0, 0};
    CameraReleaseLevel(0, 3);
    CameraSetMode(0, 2, CAMERA_FIX2);
    CameraSetMode(0, 3, CAMERA_PSTONE2);
    Frame();
    ExpectVec(View().target, {20, 0, 0});
    ExpectVec(View().pos, {40, 0, 0});
    EXPECT_EQ(CameraGetLevel(0), 3);
    PlayerData1Tbl[0]->pos = {180, 0, 0};
    PlayerData1Tbl[1]->pos = {200, 0, 0};
    Frame();
    EXPECT_EQ(CameraGetLevel(0), 2);
    EXPECT_EQ(Screen().adjusts[2].id, CAMERA_ADJ_RELATIVE1);
}

// A console camera motion image: position keys moving along x, the target 10 ahead on -z.
struct MotionImage {
    std::vector<u32> words;
    KZS_MOTION* motion = nullptr;
    explicit MotionImage(u32 frames) {
        ConsoleImage img(CONSOLE_ADDR_FILE_LOAD);
        img.Put32(0);
        const u32 posKeys = img.Size();
        for (u32 f : {0u, frames - 1}) {
            img.Put32(f);
            img.PutF((f32)f * 10.0f);
            img.PutF(5.0f);
            img.PutF(0.0f);
        }
        const u32 targetKeys = img.Size();
        for (u32 f : {0u, frames - 1}) {
            img.Put32(f);
            img.PutF((f32)f * 10.0f);
            img.PutF(5.0f);
            img.PutF(-10.0f);
        }
        const u32 rollKeys = img.Put32(0); // roll 0
        img.Put32(0);
        const u32 angleKeys = img.Put32(0); // view angle 0x2aaa
        img.Put32(0x2aaa);
        const u32 table = img.PutPtr(posKeys);
        img.PutPtr(targetKeys);
        img.PutPtr(rollKeys);
        img.PutPtr(angleKeys);
        img.Put32(2);
        img.Put32(2);
        img.Put32(1);
        img.Put32(1);
        const u32 header = img.PutPtr(table);
        img.Put32(frames);
        img.Put16(0x1C1); // position, target, roll and view angle
        img.Put16(4);
        words.resize(img.Size() / 4 + 1, 0);
        std::memcpy(words.data(), img.Bytes().data(), img.Size());
        ConsoleBufferRegister(CONSOLE_ADDR_FILE_LOAD, words.data(), img.Size());
        motion = reinterpret_cast<KZS_MOTION*>(reinterpret_cast<u8*>(words.data()) + header);
        ByteSwapBegin();
        ByteSwapMotionHeader(motion);
        ByteSwapMotionKeys(motion);
        ByteSwapEnd();
    }
};

s32 g_endCalls;
void EndCalled() {
    g_endCalls++;
}

TEST_F(CameraModes, MotionHoldsLoopsOrEndsAndRestores) {
    MotionImage m(11);
    ASSERT_EQ(m.motion->frameCount, 11u);
    struct Case {
        u32 flags;
        s32 frames;
        bool running;
        KZS_VECTOR pos;
    } cases[] = {
        {CAMERA_MOTION_HOLD, 20, true, {100, 5, 0}},
        {CAMERA_MOTION_LOOP, 11, true, {10, 5, 0}},
        {CAMERA_MOTION_CALL_END, 20, false, {}},
        {CAMERA_MOTION_BLEND_OUT, 20, false, {}},
    };
    for (const Case& c : cases) {
        g_fixed = {0, 30, 30};
        CameraPushUser(0, 0, FixedPoint);
        Frame(2);
        const CameraView before = View();
        CameraMotionRequest req = {1.0f, 0, m.motion, nullptr, c.flags, EndCalled};
        g_endCalls = 0;
        ASSERT_EQ(CameraStartMotion(0, &req), 1);
        EXPECT_EQ(CameraMotionActive, 1);
        Frame(c.frames);
        EXPECT_EQ(CameraGetModeAt(0, CAMERA_LEVEL_MOTION) == CAMERA_MOTION, c.running) << c.flags;
        if (c.running) {
            ExpectVec(View().pos, c.pos);
            CameraEndMotion(0);
            continue;
        }
        EXPECT_EQ(CameraMotionActive, 0);
        EXPECT_EQ(CameraHold[0], 60);
        EXPECT_EQ(g_endCalls, (c.flags & CAMERA_MOTION_CALL_END) ? 1 : 0);
        if (c.flags & CAMERA_MOTION_BLEND_OUT)
            EXPECT_EQ(Screen().adjusts[Screen().top].id, CAMERA_ADJ_RELATIVE1);
        else
            ExpectVec(View().pos, before.pos);
    }
}

// A held motion (a stage-clear pose) that its owner never ends is forgotten when the screen is
// reset after a miss, its level is released or the camera is made again for the next stage: no
// motion runs then.
TEST_F(CameraModes, AHeldMotionIsForgottenByAResetAReleaseOrANewCamera) {
    MotionImage m(11);
    enum Way { RESET, RELEASE, CREATE };
    for (const Way way : {RESET, RELEASE, CREATE}) {
        CameraMotionRequest req = {1.0f, 0, m.motion, nullptr, CAMERA_MOTION_HOLD, nullptr};
        ASSERT_EQ(CameraStartMotion(0, &req), 1);
        Frame(3);
        ASSERT_EQ(CameraMotionActive, 1);
        if (way == CREATE)
            CameraCreate(1);
        else if (way == RESET)
            CameraResetScreen(0);
        else
            CameraReleaseLevel(0, CAMERA_LEVEL_MOTION);
        Frame(2);
        EXPECT_EQ(CameraMotionActive, 0) << way;
        EXPECT_EQ(CameraMotionWork[0], nullptr) << way;
        EXPECT_NE(CameraGetModeAt(0, CAMERA_LEVEL_MOTION), CAMERA_MOTION) << way;
    }
}

TEST_F(CameraModes, BossInitZoomsOrbitsHoldsAndPops) {
    const KZS_VECTOR centre = {0, 0, 0};
    const CameraBossInitRequest req = {1.0f, 0, &centre, 200.0f, 100.0f, 0x4000};
    ASSERT_EQ(CameraPushBossInit(0, &req), 1);
    const s32 level = CameraGetLevel(0);
    Frame(30); // zooming: halfway from 200 to 100
    EXPECT_NEAR(View().pos.x, 150.0f, 1e-2f);
    Frame(330); // 360: holding at the end of the orbit
    EXPECT_EQ(CameraGetModeAt(0, level), CAMERA_BOSSINIT);
    EXPECT_NEAR(sqrtf(View().pos.x * View().pos.x + View().pos.z * View().pos.z), 100.0f, 1e-2f);
    EXPECT_NEAR(View().pos.x, 0.0f, 1e-1f); // a quarter turn round from +x
    Frame();
    EXPECT_NE(CameraGetModeAt(0, level), CAMERA_BOSSINIT);
}

TEST_F(CameraModes, BossPointAimsAndPushesRespectTheTop) {
    const KZS_VECTOR boss = {0, 0, -100};
    struct Case {
        f32 aim;
        s32 toPlayer;
        s32 frames;
        KZS_VECTOR target;
    } cases[] = {
        {1.0f, 0, 1, {0, 0, -100}}, // on the boss point at once
        {0.0f, 0, 1, {0, 0, 0}},    // on the player
        {1.0f, 1, 31, {0, 8, 0}},   // back on the player, raised by targetHeight
    };
    for (const Case& c : cases) {
        CameraBossPointRequest req{};
        req.point = &boss;
        req.distance = 50.0f;
        req.aim = c.aim;
        req.targetHeight = 8.0f;
        req.toPlayer = c.toPlayer;
        ASSERT_EQ(CameraPushBossPoint(0, &req), 1);
        CameraWork = {};
        CameraSlot& slot = Screen().modes[Screen().top];
        for (s32 f = 0; f < c.frames; f++) {
            slot.counter = 0; // no smoothing of the target
            CameraModeBossPoint(&Screen(), &slot);
        }
        ExpectVec(CameraWork.target, c.target, 1e-2f);
        CameraPopTop(0);
    }
    CameraBossPointParams(1, 1, 1, 1); // a screen with no BOSSPOINT: nothing
    while (CameraGetLevel(0) < 15)
        ASSERT_NE(CameraPushMode(0, CAMERA_FIX2), nullptr);
    CameraBossPointRequest req{};
    req.point = &boss;
    const CameraBossInitRequest init = {1.0f, 0, &boss, 1, 1, 0};
    EXPECT_EQ(CameraPushBossPoint(0, &req), 0);
    EXPECT_EQ(CameraPushBossInit(0, &init), 0);
    EXPECT_EQ(CameraGetLevel(0), 15);
    EXPECT_EQ(CameraGetModeAt(0, 15), CAMERA_FIX2);
}

// The owner's hold through CameraBossPointWork: the camera starts hold / 60 of the way back to the
// stored view, and the height goal is approached by a tenth per frame.
TEST_F(CameraModes, BossPointHoldAndGoals) {
    const KZS_VECTOR boss = {0, 0, -100};
    CameraBossPointRequest req{};
    req.point = &boss;
    req.distance = 50.0f;
    ASSERT_EQ(CameraPushBossPoint(0, &req), 1);
    ASSERT_NE(CameraBossPointWork[0], nullptr);
    CameraBossPointWork[0]->hold = 31;
    CameraSlot& slot = Screen().modes[Screen().top];
    Screen().view.pos = {0, 0, 150};
    CameraModeBossPoint(&Screen(), &slot);
    EXPECT_EQ(CameraBossPointWork[0]->hold, 30);
    ExpectVec(CameraWork.pos, {0, 0, 100}); // halfway from (0, 0, 50) to the stored view
    CameraBossPointWork[0]->hold = 0;
    CameraBossPointParams(0, 20.0f, 50.0f, 0.0f);
    CameraModeBossPoint(&Screen(), &slot);
    ExpectVec(CameraWork.pos, {0, 2, 50}); // a tenth of the way to height 20
    CameraPopTop(0);
}

// The owners' writes into a BOSSPOINT's work (the guard robots' wide shot, the last boss's
// follow) reach it while it is on the stack, and nothing once it was popped and another mode took
// its level.
TEST_F(CameraModes, BossPointOwnersWriteOnlyWhileItIsPushed) {
    const KZS_VECTOR boss = {0, 0, -100};
    CameraBossPointRequest req{};
    req.point = &boss;
    req.toPlayer = 1;
    ASSERT_EQ(CameraPushBossPoint(0, &req), 1);
    const s32 level = Screen().top;
    GroboBossPointWide();
    EXPECT_EQ(CameraBossPointWork[0]->request.toPlayer, 0);
    EXPECT_EQ(CameraBossPointWork[0]->request.heightGoal, 100.0f);
    CameraPopTop(0);
    ASSERT_NE(CameraPushMode(0, CAMERA_FIX2), nullptr);
    ASSERT_EQ(Screen().top, level);
    CameraSlot& slot = Screen().modes[level];
    std::memset(slot.work, 0xA5, sizeof slot.work);
    std::vector<u8> before(reinterpret_cast<u8*>(slot.work), reinterpret_cast<u8*>(slot.work) + sizeof slot.work);
    GroboBossPointWide();
    LastBoss2CameraFollowActive();
    CameraBossPointParams(0, 1, 2, 3);
    EXPECT_EQ(std::memcmp(before.data(), slot.work, before.size()), 0);
    EXPECT_EQ(CameraBossPointLive(0), nullptr);
    CameraPopTop(0);
}

TEST_F(CameraModes, GakugakuEntryTest) {
    Screen().playerStill = 1;
    CameraHold[0] = 0;
    for (s32 i = 0; i < 10; i++)
        CameraGakuTest(0);
    EXPECT_EQ(CameraGakuTest(0), 1); // settled: the view stayed inside its last nine positions
    struct Case {
        const char* name;
        u8 motion;
        f32 gravityY;
        u8 action;
    } cases[] = {{"motion", 1, -1.0f, 0}, {"tilted gravity", 0, -0.99f, 0}, {"action 69", 0, -1.0f, 69}};
    for (const Case& c : cases) {
        CameraMotionActive = c.motion;
        GravityDir = {0, c.gravityY, 0};
        PlayerData1Tbl[0]->action = c.action;
        EXPECT_EQ(CameraGakuTest(0), 0) << c.name;
    }
    CameraMotionActive = 0;
    GravityDir = {0, -1, 0};
    PlayerData1Tbl[0]->action = 0;
    EXPECT_EQ(CameraHold[0], 180);
    for (s32 i = 0; i < 180; i++)
        EXPECT_EQ(CameraGakuTest(0), 0);
    EXPECT_EQ(CameraGakuTest(0), 1);
}

// Through the camera's own frame: a still player under a settled POINT camera gets GAKUGAKU
// pushed and released in the same frame, which restarts POINT; a trigger above 30 keeps it off.
TEST_F(CameraModes, GakugakuHoldsASettledCameraThroughTheFrame) {
    StageNumber = 10;
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_POINT;
    r->point = {0, 0, 100};
    r->dist = 50.0f;
    Place(3, r);
    Frame(200); // past the hold after creation and ten samples of a settled view
    EXPECT_EQ(CameraGetLevel(0), 3);
    EXPECT_EQ(Screen().modes[3].id, CAMERA_POINT);
    EXPECT_EQ(Screen().modes[3].counter, 0); // restarted by this frame's release
    EXPECT_EQ(Screen().modes[4].id, 0);
    PlayerPad[0].trigger1 = 40;
    Frame(5);
    EXPECT_EQ(CameraGetLevel(0), 3);
    EXPECT_EQ(Screen().modes[3].counter, 5);
}

// A settled POINT camera at the top level of a full stack: the camera has no room to push
// GAKUGAKU, so it does not try on every frame (and log a full stack each time); the camera holds.
TEST_F(CameraModes, NoGakugakuPushIsTriedOnAFullStack) {
    StageNumber = 10;
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_POINT;
    r->point = {0, 0, 100};
    r->dist = 50.0f;
    Place(CAMERA_LEVELS - 1, r);
    plat::DebugCaptureStart();
    Frame(200); // past the hold after creation and ten samples of a settled view
    const std::string log = plat::DebugCaptureTake();
    EXPECT_EQ(Occurrences(log, "stack is full"), 0u) << log;
    EXPECT_EQ(CameraGetLevel(0), CAMERA_LEVELS - 1);
    EXPECT_EQ(Screen().modes[CAMERA_LEVELS - 1].id, CAMERA_POINT);
    EXPECT_EQ(Screen().modes[CAMERA_LEVELS - 1].counter, 200);
}

// The stand-still look camera on a full stack: a still player holding a trigger under a POINT
// camera at the top level gets no look camera (no room above it), and the camera does not try
// (and log a full stack) on every frame he holds it.
TEST_F(CameraModes, NoLookCameraPushIsTriedOnAFullStack) {
    StageNumber = 10;
    CameraSetRecord* r = Rec(0);
    *r = {};
    r->mode = CAMERA_POINT;
    r->point = {0, 0, 100};
    r->dist = 50.0f;
    Place(CAMERA_LEVELS - 1, r);
    const s32 padOn = PlayerPadOn[0];
    PlayerPadOn[0] = 1;
    PlayerPad[0].trigger1 = 40;
    Frame(300); // the look camera waits for the camera's first 300 frames
    plat::DebugCaptureStart();
    Frame(30);
    const std::string log = plat::DebugCaptureTake();
    PlayerPadOn[0] = padOn;
    EXPECT_EQ(Occurrences(log, "stack is full"), 0u) << log;
    EXPECT_EQ(CameraGetLevel(0), CAMERA_LEVELS - 1);
    EXPECT_EQ(Screen().modes[CAMERA_LEVELS - 1].id, CAMERA_POINT);
    EXPECT_EQ(Screen().lookPushed, 0);
}

TEST(CameraSpace, ChainsStopAtThirtyNodesAndAtLinksOutsideTheFile) {
    std::vector<CameraLineRecord> nodes(40);
    for (s32 i = 0; i < 40; i++) {
        CameraLineRecord& n = nodes[i];
        n = {};
        for (s16& l : n.links)
            l = -1;
        n.next = (s16)(i + 1 < 40 ? i + 1 : -1);
        if (i > 0) n.links[0] = (s16)(i - 1);
        n.active = 1;
    }
    s16 list[32];
    s32 at = -1;
    // 40 nodes in one chain: back from node 35 and forward again, 30 nodes at most each way.
    const s32 n = CameraSpaceChain(nodes.data(), 40, 35, list, 32, &at);
    EXPECT_LE(n, 32);
    EXPECT_EQ(list[0], list[1]);         // the first node twice
    EXPECT_EQ(list[n - 1], list[n - 2]); // the last node twice
    for (s32 i = 0; i < n; i++)
        EXPECT_TRUE(list[i] >= 0 && list[i] < 40);
    // A chain whose next link leaves the file, and a two-node loop: short lists, no endless walk.
    nodes[3].next = 500;
    EXPECT_EQ(CameraSpaceChain(nodes.data(), 40, 2, list, 32, &at), 6); // 0 0 1 2 3 3
    EXPECT_EQ(at, 3);
    nodes[5].next = 6;
    nodes[6].next = 5;
    nodes[6].links[1] = 5;
    const s32 loop = CameraSpaceChain(nodes.data(), 40, 6, list, 32, &at);
    EXPECT_GT(loop, 0);
    EXPECT_LE(loop, 32);
    EXPECT_EQ(CameraSpaceChain(nodes.data(), 40, 45, list, 32, &at), 0); // a node outside the file
}

} // namespace
