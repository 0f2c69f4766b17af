// Paths: evaluation at a distance (wrapping, refusal, zero-length segments, lengths short of
// the total), segment search, nearest point, bounds by point form and bad path records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/land.h"
#include "src/pad.h"
#include "src/path.h"
#include "src/player.h"
#include "src/stage_loop.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"

namespace {

// Each component is compared on its own with an absolute tolerance, and a NaN in any of them
// fails. The checks are non-fatal, so the calling test carries on after a mismatch.
void ExpectVec(const KZS_VECTOR& v, KZS_VECTOR want, f32 tol = 1e-4f) {
    EXPECT_NEAR(v.x, want.x, tol);
    EXPECT_NEAR(v.y, want.y, tol);
    EXPECT_NEAR(v.z, want.z, tol);
}

// Covers position, up, direction and distance; up0 and the angles are not looked at.
bool Finite(const PathPos& p) {
    const f32 f[] = {p.pos.x, p.pos.y, p.pos.z, p.up.x, p.up.y, p.up.z, p.dir.x, p.dir.y, p.dir.z, p.dist};
    for (f32 x : f)
        if (!std::isfinite(x)) return false;
    return true;
}

// A square of side 10 in the xz plane, form 1, all angles 0.
std::vector<PathPoint1> Square() {
    // The third value of a point is the length to the next one. The last point's 10 leads back to
    // the first, so the total is 40 when closed and 30 when open.
    return {{0, 0, 10, {0, 0, 0}}, {0, 0, 10, {10, 0, 0}}, {0, 0, 10, {10, 0, 10}}, {0, 0, 10, {0, 0, 10}}};
}

TEST(Path, ClosedWrapsOpenRefuses) {
    auto pts = Square();
    PathData closed = {(s16)(1 | PATH_CLOSED), 4, 40.0f, pts.data(), nullptr};
    PathData open = {1, 4, 30.0f, pts.data(), nullptr};
    PathPos p{};
    p.dist = -5.0f; // 35 along: the middle of the closing segment
    ASSERT_EQ(PathEval(&closed, &p), 1);
    // The wrapped distance, -5 + 40, is written back to the caller's record, not just used for the
    // lookup.
    EXPECT_FLOAT_EQ(p.dist, 35.0f);
    ExpectVec(p.pos, {0, 0, 5});
    ExpectVec(p.dir, {0, 0, -1});
    ExpectVec(p.up, {0, 1, 0});
    struct Case {
        f32 dist;
        s32 ok;
        KZS_VECTOR pos;
    } cases[] = {
        {-1.0f, 0, {}}, {31.0f, 0, {}}, {0.0f, 1, {0, 0, 0}}, {15.0f, 1, {10, 0, 5}}, {30.0f, 1, {0, 0, 10}}};
    // Both ends of an open path belong to it: 0 and 30 are evaluated, while -1 and 31 are refused.
    // The position is compared only for accepted distances.
    for (const Case& c : cases) {
        // Start from a blank record, because PathEval writes its results into the one it is given.
        p = {};
        p.dist = c.dist;
        EXPECT_EQ(PathEval(&open, &p), c.ok) << c.dist;
        if (c.ok) ExpectVec(p.pos, c.pos);
    }
}

TEST(Path, ZeroSegmentWalkedAsOneCountedAsZero) {
    std::vector<PathPoint1> pts = {{0, 0, 0, {0, 0, 0}}, {0, 0, 10, {10, 0, 0}}, {0, 0, 0, {20, 0, 0}}};
    PathData path = {1, 3, 10.0f, pts.data(), nullptr};
    f32 len = -1.0f;
    // Sums the lengths of the points before index 2: 0 + 10 = 10. Here the zero segment adds
    // nothing, unlike in the evaluation below.
    ASSERT_EQ(PathLengthTo(&path, 2, &len), 1);
    EXPECT_FLOAT_EQ(len, 10.0f);
    EXPECT_EQ(PathLengthTo(&path, 4, &len), 0);
    PathPos p{};
    p.dist = 0.5f; // on the zero segment, walked as 1 and divided by 1
    ASSERT_EQ(PathEval(&path, &p), 1);
    EXPECT_TRUE(Finite(p));
    // 0.5 / 1 puts the point halfway from x = 0 to x = 10, although the segment's stated length is
    // 0.
    ExpectVec(p.pos, {5, 0, 0});
    p.dist = 6.0f; // 1 + 5 into the second segment
    ASSERT_EQ(PathEval(&path, &p), 1);
    ExpectVec(p.pos, {15, 0, 0});
    s32 seg = -1;
    EXPECT_EQ(PathFindSegment(&path, 5.0f, &seg), 1);
    EXPECT_EQ(seg, 1);
    EXPECT_EQ(PathFindSegment(&path, 11.0f, &seg), 0);
    // A failed search still writes its output, here the number of points, so callers must test the
    // return value before using seg as an index.
    EXPECT_EQ(seg, 3);
}

TEST(Path, Form2UpVectorsAndShortSegmentLengths) {
    // Segment lengths add up to 10 of a stated 25: the rest of the path stays on the last end.
    std::vector<PathPoint2> pts = {{{0, 1, 0}, 10, {0, 0, 0}}, {{1, 0, 0}, 0, {10, 0, 0}}};
    PathData path = {2, 2, 25.0f, pts.data(), nullptr};
    PathPos p{};
    p.dist = 5.0f;
    ASSERT_EQ(PathEval(&path, &p), 1);
    ExpectVec(p.pos, {5, 0, 0});
    const f32 h = sqrtf(0.5f);
    // Halfway along, the up vectors (0, 1, 0) and (1, 0, 0) blend to (0.5, 0.5, 0), which is then
    // scaled to unit length: 0.5 / sqrt(0.5) = sqrt(0.5). up0 keeps the first point's vector
    // unblended.
    ExpectVec(p.up, {h, h, 0});
    ExpectVec(p.up0, {0, 1, 0});
    EXPECT_EQ(p.angY, -8192);
    p.dist = 24.0f;
    ASSERT_EQ(PathEval(&path, &p), 1);
    EXPECT_TRUE(Finite(p));
    ExpectVec(p.pos, {10, 0, 0});
    // Two points at one place: no direction, no NaN.
    std::vector<PathPoint2> same = {{{0, 1, 0}, 0, {3, 3, 3}}, {{0, 1, 0}, 0, {3, 3, 3}}};
    PathData dup = {2, 2, 0.0f, same.data(), nullptr};
    // Clearing the record also sets dist to 0, the one distance that lies on a path of total
    // length 0.
    p = {};
    ASSERT_EQ(PathEval(&dup, &p), 1);
    EXPECT_TRUE(Finite(p));
    ExpectVec(p.pos, {3, 3, 3});
}

TEST(Path, NearestTiesGoToTheEarlierSegment) {
    std::vector<PathPoint1> pts = {{0, 0, 10, {0, 0, 0}}, {0, 0, 10, {10, 0, 0}}, {0, 0, 0, {10, 0, 10}}};
    PathData path = {1, 3, 20.0f, pts.data(), nullptr};
    // (5, 0, 5) is 5 away from both segments, at (5, 0, 0) and at (10, 0, 5); the first one found
    // has to stay.
    KZS_VECTOR q = {5, 0, 5}, at{};
    f32 along = -1.0f;
    EXPECT_FLOAT_EQ(PathNearest(&path, &q, &at, &along), 5.0f);
    ExpectVec(at, {5, 0, 0});
    EXPECT_FLOAT_EQ(along, 5.0f);
    // Nearest is (10, 0, 6) on the second segment, 2 away. The distance along counts the whole
    // first segment: 10 + 6 = 16.
    q = {12, 0, 6};
    EXPECT_FLOAT_EQ(PathNearest(&path, &q, &at, &along), 2.0f);
    EXPECT_FLOAT_EQ(along, 16.0f);
}

TEST(Path, BoundsReadPointsByForm) {
    std::vector<PathPoint0> p0 = {{{1, 2, 3}}, {{-4, 5, 6}}};
    // Form 2 keeps an up vector and a length ahead of the position, so reading these points with
    // form 0's layout would mix those values into the bounds.
    std::vector<PathPoint2> p2 = {{{0, 1, 0}, 1, {7, -1, 0}}, {{0, 1, 0}, 1, {-2, 8, 4}}};
    PathData a = {0, 2, 0.0f, p0.data(), nullptr};
    PathData b = {2, 2, 2.0f, p2.data(), nullptr};
    PathCtrlWork w{};
    w.path = &a;
    PathCtrlBounds(&w);
    ExpectVec(w.max, {1, 5, 6});
    ExpectVec(w.min, {-4, 2, 3});
    w.path = &b;
    // The same work record is used again: the old minimum x of -4 and maximum z of 6 must give way
    // to -2 and 4, so the bounds start afresh on each call.
    PathCtrlBounds(&w);
    ExpectVec(w.max, {7, 8, 4});
    ExpectVec(w.min, {-2, -1, 0});
}

TEST(Path, BadRecordsReadNothing) {
    std::vector<PathPoint1> pts = Square();
    const PathData bad[] = {
        {1, 0, 10.0f, pts.data(), nullptr},  // no points
        {1, 4, 10.0f, nullptr, nullptr},     // no array
        {3, 4, 10.0f, pts.data(), nullptr},  // unknown form
        {-1, 4, 10.0f, pts.data(), nullptr}, // closed, unknown form
        {0, 4, 10.0f, pts.data(), nullptr},  // form 0 cannot be evaluated
    };
    // The output pointers of PathNearest and PathLengthTo are null here, so a bad record has to be
    // turned away before anything is written.
    for (const PathData& path : bad) {
        PathPos p{};
        p.dist = 1.0f;
        EXPECT_EQ(PathEval(&path, &p), 0);
        KZS_VECTOR out = {9, 9, 9};
        const KZS_VECTOR q = {0, 0, 0};
        EXPECT_EQ(PathNearest(&path, &q, nullptr, nullptr), 0.0f);
        EXPECT_EQ(PathLengthTo(&path, 1, nullptr), 0);
        // Form 0 is left out of this check: its points do hold positions, as the bounds test
        // shows, and only evaluation is refused.
        if (path.form != 0) {
            EXPECT_EQ(PathGetPoint(&path, 0, &out), 0);
        }
    }
    // With one point, index 1 is just past the end. The call fails and leaves the caller's vector
    // at 9.
    PathData one = {1, 1, 0.0f, pts.data(), nullptr};
    KZS_VECTOR out = {9, 9, 9};
    EXPECT_EQ(PathGetPoint(&one, 1, &out), 0);
    EXPECT_EQ(out.x, 9.0f);
}

TEST(Path, ManagePathSpawnsControllersAndClearsItsGlobal) {
    MemoryProbe probe;
    auto pts = Square();
    PathData withCtrl = {1, 4, 30.0f, pts.data(), PathCtrlExecGrab};
    PathData without = {1, 4, 30.0f, pts.data(), nullptr};
    // The list ends at the null entry. A path listed twice gets two controllers, and one without a
    // control routine gets none.
    PathData* list[] = {&withCtrl, &without, &withCtrl, nullptr};
    ASSERT_EQ(ManagePathCreate(list), 1);
    ASSERT_NE(ManagePathTask, nullptr);
    EXPECT_STREQ(ManagePathTask->name, "ManagePath");
    s32 controllers = 0;
    // The loop ends at a null link or on coming back to the manager, so it works for an open list
    // and for a ring.
    for (Task* t = ManagePathTask->next; t && t != ManagePathTask; t = t->next)
        if (t->exec == PathCtrlExecGrab) {
            controllers++;
            EXPECT_EQ(PathCtrlWorkOf(t)->path, &withCtrl);
        }
    EXPECT_EQ(controllers, 2);
    TaskReleaseAll();
    // Releasing the task must also reset the global, or it would point at a released task.
    EXPECT_EQ(ManagePathTask, nullptr);
}

// Controllers over a form-1 path along z from (0, 0, 0) to (0, 0, 100), watching player 0.
class PathCtrl : public ::testing::Test {
  protected:
    void SetUp() override {
        pts = {{0, 0, 100, {0, 0, 0}}, {0, 0, 0, {0, 0, 100}}};
        path = {1, 2, 100.0f, pts.data(), nullptr};
        GravityDir = {0.0f, -1.0f, 0.0f};
        StageNumber = 0;
        std::memset(&pw, 0, sizeof(pw));
        pw.probe.floorHeight = 0.0f;
        data = TaskData1{};
        PlayerData1Tbl[0] = &data;
        PlayerWorkTbl[0] = &pw;
        PlayerWorkTbl[0]->graceCounter = 0;
    }
    // Tasks go first, while the path and player records they point to still exist. The global
    // tables are then cleared because they hold addresses of fixture members.
    void TearDown() override {
        TaskReleaseAll();
        PlayerData1Tbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
        GravityDir = {0.0f, -1.0f, 0.0f};
        StageNumber = 0;
    }
    Task* Make(TaskRoutine control) {
        Task* t = PathCtrlCreate(control);
        // The path is attached after creation but before the first frame, so the control routine
        // finds it on its first run.
        if (t) PathCtrlWorkOf(t)->path = &path;
        return t;
    }
    // The player at p with no request pending; n controller frames.
    void Run(Task* t, KZS_VECTOR p, s32 n) {
        data.pos = p;
        // exec is read again every frame, since an init routine replaces it with the routine for
        // the following frames.
        for (s32 i = 0; i < n; i++)
            t->exec(t);
    }
    // Both parts are needed: the status bit says a request is pending, and index says which one.
    bool Posted(u8 code) { return (data.status & 0x1000) && data.index == code; }

    // Declared first, so it is constructed before the other members and destroyed after them.
    MemoryProbe probe;
    std::vector<PathPoint1> pts;
    PathData path{};
    TaskData1 data{};
    PlayerWork pw{};
};

TEST_F(PathCtrl, FeetPathTakenWithinTheStageThreshold) {
    struct Case {
        const char* name;
        s16 stage;
        f32 below;
        f32 ground;
        s16 grace;
        bool taken;
    } cases[] = {
        {"within 4", 0, 3.9f, 0.0f, 0, true},
        {"beyond 4", 0, 4.1f, 0.0f, 0, false},
        {"stage 30 within 8", 30, 7.9f, 0.0f, 0, true},
        {"stage 6 over nothing", 6, 7.9f, -1000000.0f, 0, true},
        {"stage 6 over ground", 6, 4.1f, 0.0f, 0, false},
        {"grace within 6.5", 0, 6.4f, 0.0f, 1, true},
        {"grace beyond 6.5 on stage 30", 30, 6.6f, 0.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageNumber = c.stage;
        // Stage 6 gets the wider reach only with no floor below: 7.9 is taken at a floor height of
        // -1000000, but 4.1 is refused at 0. Stage 30 takes 7.9 even over a floor at 0.
        pw.probe.floorHeight = c.ground;
        // A running grace counter replaces the stage's reach with 6.5, in both directions: 6.4 is
        // taken where 4 would refuse it, and 6.6 is refused on stage 30 where 8 would take it.
        PlayerWorkTbl[0]->graceCounter = c.grace;
        data.status = 0;
        data.index = 0;
        Task* t = Make(PathCtrlInitFeet);
        ASSERT_NE(t, nullptr);
        Run(t, {0, -c.below, 50}, 2);
        EXPECT_EQ(t->exec, PathCtrlExecRide);
        EXPECT_EQ(Posted(31), c.taken);
        if (c.taken) {
            // Taking the player also records where on the path he is: z = 50 is 50 along segment
            // 0.
            EXPECT_EQ(pw.path, &path);
            EXPECT_FLOAT_EQ(pw.pathDist, 50.0f);
            EXPECT_EQ(pw.pathSeg, 0);
        }
        TaskRelease(t);
    }
}

TEST_F(PathCtrl, HangTakesThePointNineAboveAndGravitySwapsTheKinds) {
    struct Case {
        const char* name;
        TaskRoutine init;
        f32 gravityY;
        f32 y;
        u8 code;
    } cases[] = {
        {"hang, hands within 4", PathCtrlInitHang, -1.0f, -12.5f, 32},
        {"hang, hands beyond 4", PathCtrlInitHang, -1.0f, -13.5f, 0},
        {"hang, feet near is not enough", PathCtrlInitHang, -1.0f, -3.0f, 0},
        {"feet under inverted gravity hangs", PathCtrlInitFeet, 1.0f, 12.5f, 32},
        {"hang under inverted gravity takes the feet", PathCtrlInitHang, 1.0f, 3.0f, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hands are 9 from the feet against gravity. With gravity down, y = -12.5 gives -3.5,
        // within 4, and -13.5 gives -4.5, too far; feet at -3 put the hands at 6. With gravity up,
        // 12.5 - 9 = 3.5 is in reach.
        GravityDir = {0.0f, c.gravityY, 0.0f};
        data.status = 0;
        data.index = 0;
        Task* t = Make(c.init);
        ASSERT_NE(t, nullptr);
        Run(t, {0, c.y, 50}, 2);
        // index was cleared above, so 0 means that no request was posted.
        EXPECT_EQ(data.index, c.code);
        TaskRelease(t);
    }
}

TEST_F(PathCtrl, ReleasedPlayerWaitsOutTheTimer) {
    struct Case {
        TaskRoutine control;
        KZS_VECTOR at;
        s32 wait;
    } cases[] = {{PathCtrlInitFeet, {0, -1, 50}, 12}, {PathCtrlExecGrab, {0, 0, 1}, 60}};
    // The stick is global and TearDown does not reset it, so the test puts it back to 0 at its
    // end.
    PlayerStick[0].magnitude = 1.0f;
    for (const Case& c : cases) {
        data.status = 0;
        data.index = 0;
        Task* t = Make(c.control);
        Run(t, c.at, 2);
        ASSERT_NE(data.status & 0x1000, 0);
        data.status = 0x2000; // the player core took it onto the path
        data.index = 0;
        Run(t, c.at, 3);
        data.status = 0; // and it left
        // One frame to notice that the player has left, then the wait, then a frame that posts
        // again. For the feet path that is 1 + 12 quiet frames and a request on the 14th.
        Run(t, c.at, 1);
        Run(t, c.at, c.wait);
        EXPECT_EQ(data.status & 0x1000, 0) << c.wait;
        Run(t, c.at, 1);
        EXPECT_NE(data.status & 0x1000, 0) << c.wait;
        TaskRelease(t);
    }
    PlayerStick[0].magnitude = 0.0f;
}

TEST_F(PathCtrl, RailTakesAPlayerOnARailSurface) {
    Task* t = Make(PathCtrlExecRail);
    data.action = 6;
    pw.actCount = 10;
    pw.surfaceFlags = 0;
    Run(t, {0, 20, 50}, 2);
    EXPECT_EQ(data.status & 0x1000, 0);
    // Only the surface flag changes between the two runs. The player stays 20 above the path, so
    // the rail goes by the surface and not by the reach of the feet path.
    pw.surfaceFlags = 0x2;
    Run(t, {0, 20, 50}, 1);
    EXPECT_TRUE(Posted(35));
    EXPECT_EQ(pw.path, &path);
    // Riding on the rail surface: the push toward and along the path (dir +z, plus the unit vector
    // to the nearest point when that lies farther than 1) is a world move added to the carried
    // move; the rider's own acceleration is left alone.
    data.status = 0x2000;
    struct Push {
        const char* name;
        KZS_VECTOR at;
        f32 speed;
        KZS_VECTOR move;
    } pushes[] = {
        {"on the path, standing: f = 3 x 4", {0, 0.5f, 50}, 0.0f, {0, 0, 24}},
        {"3 to the side, speed 1.98: f = 3 / sqrt(1)", {3, 0, 50}, 1.98f, {-3, 0, 3}},
    };
    for (const Push& c : pushes) {
        SCOPED_TRACE(c.name);
        pw.spd = {c.speed, 0, 0};
        // Start values that are not zero show that the push is added to carriedMove, whose y stays
        // 1, and that accel is not written.
        pw.carriedMove = {0, 1, 0};
        pw.accel = {0.25f, 0, 0};
        PlayerWorkTbl[0]->graceCounter = 0;
        // The first case expects 24 along z, twice f = 12, and no pull across for being 0.5 off
        // the path. The second expects f = 3 once toward the path, x = -3, and once along it, z =
        // 3.
        Run(t, c.at, 1);
        EXPECT_NEAR(pw.carriedMove.x, c.move.x, 1e-3f);
        EXPECT_NEAR(pw.carriedMove.y, 1.0f + c.move.y, 1e-3f);
        EXPECT_NEAR(pw.carriedMove.z, c.move.z, 1e-3f);
        EXPECT_EQ(pw.accel.x, 0.25f);
        EXPECT_EQ(pw.accel.z, 0.0f);
        // A riding frame raises the grace counter from the 0 set above to 2.
        EXPECT_EQ(PlayerWorkTbl[0]->graceCounter, 2);
    }
    // Off the end of the path the ride ends.
    Run(t, {0, 0, 120}, 1);
    // z = 120 is past the end at 100, and the controller itself clears the riding bit.
    EXPECT_EQ(data.status & 0x2000, 0);
}

} // namespace
