// The path fliers' shared table and flight step, and the path robot E PATH through the program's
// own path: the synthetic stage 12 with robots placed from its SET file under the stand-in
// stages' object list, the test character walking into their trigger and spinning into one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/Enemy/Bullet/e_bullet.h"
#include "src/Enemy/Path/e_path.h"
#include "src/Enemy/enemy.h"
#include "src/Enemy/enemy_parts.h"
#include "src/Kzutil/kzmath.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/path.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/object_stage.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/task_find.h"
#include "tests/support/test_character.h"

namespace {

TEST(EPathTable, TwelvePathsOfTheirCountsAndLengthsWithPathSixAsLaidOut) {
    struct Row {
        s16 count;
        f32 length;
    };
    const Row rows[EPATH_PATH_COUNT] = {{17, 1762.01f}, {13, 1813.06f}, {27, 2553.73f}, {16, 1070.64f},
                                        {67, 1793.55f}, {32, 1922.81f}, {4, 1200.0f},   {11, 1375.92f},
                                        {25, 521.99f},  {17, 1754.77f}, {11, 1371.66f}, {27, 2563.63f}};
    for (s32 n = 0; n < EPATH_PATH_COUNT; n++) {
        const PathData* p = EPathGet(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->form, 1) << n;
        EXPECT_EQ(p->count, rows[n].count) << n;
        EXPECT_NEAR(p->length, rows[n].length, 0.01f) << n;
        EXPECT_EQ(p->control, nullptr) << n;
        const auto* pts = static_cast<const PathPoint1*>(p->points);
        f32 sum = 0.0f;
        for (s32 i = 0; i + 1 < p->count; i++) {
            const f32 dx = pts[i + 1].pos.x - pts[i].pos.x, dy = pts[i + 1].pos.y - pts[i].pos.y,
                      dz = pts[i + 1].pos.z - pts[i].pos.z;
            EXPECT_NEAR(pts[i].segLen, std::sqrt(dx * dx + dy * dy + dz * dz), 0.001f) << n << " " << i;
            sum += pts[i].segLen;
        }
        EXPECT_EQ(pts[p->count - 1].segLen, 0.0f) << n;
        EXPECT_NEAR(sum, p->length, 0.01f) << n;
    }
    const auto* six = static_cast<const PathPoint1*>(EPathGet(6)->points);
    const f32 xs[4] = {600.0f, 400.0f, -400.0f, -600.0f}, lens[4] = {200.0f, 800.0f, 200.0f, 0.0f};
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(six[i].pos.x, xs[i]);
        EXPECT_EQ(six[i].pos.z, -298.0f);
        EXPECT_EQ(six[i].segLen, lens[i]);
        EXPECT_EQ(six[i].angX | six[i].angY, 0);
    }
    // Path numbers 12 to 15 (and any other outside 0-11) select path 0.
    for (s32 n : {12, 15, -1})
        EXPECT_EQ(EPathGet(n), EPathGet(0)) << n;
}

// A flier on its own, outside a stage: no players.
struct Flier {
    TaskData1 d{};
    EnemyWork w{};
    PathCtrlWork pw{};
    explicit Flier(s32 path, u8 flags) {
        pw.path = EPathGet(path);
        d.action = EPATH_FLY;
        d.byte3 = flags;
    }
    // One step; the distance gained.
    f32 Step(const EPathStepKind& k) {
        const f32 before = EPathFlown(&w);
        w.lastPos = d.pos;
        EPathStep(&d, &w, &pw, &k);
        return EPathFlown(&w) - before;
    }
};

TEST(EPathStep, TheHoverFlagSlowsTheLastFiftyUnitsToAtLeastPointThreeAndTheLastSegmentIsNeverFlown) {
    const EPathStepKind kind = {2.5f, EPATH_FACE_FLIGHT, 0, 0, 0};
    for (const u8 flags : {(u8)0, (u8)EPATH_FLAG_HOVER}) {
        Flier f(8, flags); // 24 segments of 21.75: the slow-down shows before the last one
        const PathData* p = f.pw.path;
        const f32 lastSeg = static_cast<const PathPoint1*>(p->points)[p->count - 2].segLen;
        f32 minSpeed = 100.0f;
        int steps = 0;
        for (; steps < 2000 && f.d.action == EPATH_FLY; steps++) {
            const f32 left = p->length - EPathFlown(&f.w);
            const f32 gained = f.Step(kind);
            if (flags && left <= 50.0f)
                EXPECT_NEAR(gained, std::fmax(left * 2.5f * 0.2f, 0.3f), 1e-4f) << steps;
            else
                EXPECT_FLOAT_EQ(gained, 2.5f) << steps;
            minSpeed = std::fmin(minSpeed, gained);
        }
        ASSERT_LT(steps, 2000);
        EXPECT_EQ(f.d.action, flags ? EPATH_HOVER : EPATH_STRAIGHT);
        // The step that leaves the path lies inside the last segment.
        EXPECT_GT(EPathFlown(&f.w), p->length - lastSeg);
        if (flags) {
            EXPECT_GE(minSpeed, 0.3f);
        }
        // Straight on: the last movement again.
        const KZS_VECTOR before = f.d.pos, vel = f.w.vel;
        f.Step(kind);
        if (!flags) {
            EXPECT_FLOAT_EQ(f.d.pos.x, before.x + vel.x);
        }
    }
}

TEST(EPathStep, FacingTakesTheDirectionInTheTiltedFrame) {
    // Hand-worked: a quarter turn about x maps a straight-down direction onto local +z, so the
    // heading is -0x4000; with no tilt the same direction has no horizontal part and the heading
    // stays; level flight along -z faces a quarter turn on.
    struct Row {
        KZS_ANGLE ax, az;
        KZS_VECTOR dir;
        KZS_ANGLE want;
    };
    const Row rows[] = {{0x4000, 0, {0.0f, -1.0f, 0.0f}, -0x4000},
                        {0, 0, {0.0f, -1.0f, 0.0f}, 0x1234},
                        {0, 0, {0.0f, 0.0f, -1.0f}, 0x4000}};
    for (const Row& r : rows) {
        TaskData1 d{};
        d.ang[0] = r.ax;
        d.ang[1] = 0x1234;
        d.ang[2] = r.az;
        EPathFace(&d, r.dir);
        EXPECT_NEAR(d.ang[1], r.want, 1) << r.ax << " " << r.dir.y;
    }
}

TEST(EPathStep, MirroredPathsFlipXAndPathFourNeverBanks) {
    const EPathStepKind kind = {5.0f, EPATH_FACE_FLIGHT, 0, 0, 0};
    Flier plain(0, 0), mirrored(0, EPATH_FLAG_MIRROR), four(4, 0);
    bool banked = false;
    for (int i = 0; i < 100; i++) {
        plain.Step(kind);
        mirrored.Step(kind);
        four.Step(kind);
        EXPECT_FLOAT_EQ(mirrored.d.pos.x, -plain.d.pos.x);
        EXPECT_FLOAT_EQ(mirrored.d.pos.z, plain.d.pos.z);
        EXPECT_EQ(four.d.ang[0], 0);
        EXPECT_EQ(four.d.ang[2], 0);
        banked = banked || plain.d.ang[0] != 0 || plain.d.ang[2] != 0;
    }
    EXPECT_TRUE(banked);
}

class EPathScenario : public ObjectStage {
  protected:
    void TearDown() override {
        EnemyHitHook = nullptr;
        ObjectStage::TearDown();
    }
    static int Bullets(Task* t) { return t && t->child ? TaskRingCountByExec(t->child, EnemyBulletExec) : 0; }
    static void Guard() { PlayerData1Tbl[0]->timer = 100; }
    // Whether the task is still a live robot (a retired one is released ten frames later).
    static bool Alive(Task* t) {
        for (Task* x : TaskRingLive(TaskLevelHeads[2]))
            if (x == t && x->exec == EPathExec) return true;
        return false;
    }
};

TEST_F(EPathScenario, RobotsWaitUnseenThenFlyPathSixToDistanceThousandAttackingOnlyInTheirStretch) {
    const u16 type = StageFixtureObjectType("E PATH");
    ASSERT_NE(type, 0xFFFF);
    // Both on path 6 from home H, the trigger 200.1 units along x from home with radius 0.1 x
    // 400 + 10. A: the small gun robot, hover flag, attack stretch points 1-2, reload base 20.
    // B: the large robot 60 above, no flags, no stretch; its trigger offset -60 in y.
    const KZS_VECTOR h = {0.0f, kObjectGround + 10.0f, 338.0f};
    Start({{type, {0x6010, 0, 0x0102}, {h.x, h.y, h.z}, {200.1f, 0.0f, 0.2f}},
           {type, {0x6002, 0, 0}, {h.x, h.y + 60.0f, h.z}, {200.1f, -60.0f, 0.2f}}});
    Task* a = Placed(0);
    Task* b = Placed(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->exec, EPathExec);
    EnemyWork* wa = EnemyWorkOf(a);
    EnemyWork* wb = EnemyWorkOf(b);
    EXPECT_EQ(a->data1->index, EPATH_GUN);
    EXPECT_EQ(b->data1->index, EPATH_BIG);
    EXPECT_EQ(a->data1->byte3, EPATH_FLAG_HOVER);
    EXPECT_NEAR(wa->leash, 50.0f, 0.01f);
    EXPECT_EQ(wa->accel.x, 200.0f);
    EXPECT_EQ(wa->accel.y, 1000.0f);
    EXPECT_EQ(wa->timer, 20);
    EXPECT_EQ(wa->flags & ENEMY_COUNTED, 0); // not counted

    // Waiting, it cannot be hit: a spin right at the robot does nothing.
    Put(0, {h.x, kObjectGround, h.z});
    TestCharacterSpin(0);
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_EQ(a->data1->action, EPATH_WAIT);
    EXPECT_EQ(a->data1->pos.x, h.x);

    // Just outside the radius nothing starts; just inside both start in that frame.
    const KZS_VECTOR trig = {h.x + 200.1f, h.y, h.z + 0.2f};
    Put(0, {trig.x + 49.5f, kObjectGround, trig.z}); // 50.5 away with the height
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(a->data1->action, EPATH_WAIT);
    EXPECT_EQ(b->data1->action, EPATH_WAIT);
    Put(0, {trig.x + 48.0f, kObjectGround, trig.z});
    Frame();
    ASSERT_EQ(a->data1->action, EPATH_FLY);
    ASSERT_EQ(b->data1->action, EPATH_FLY);
    EXPECT_EQ(SetStatusTbl[0].flags & SET_STATUS_MAYSPAWN, 0);
    EXPECT_EQ(EPathFlown(wa), 2.5f);
    EXPECT_EQ(EPathFlown(wb), 5.0f);
    EXPECT_FLOAT_EQ(a->data1->pos.x, h.x + 597.5f);
    EXPECT_FLOAT_EQ(a->data1->pos.z, h.z - 298.0f);

    // A flies 2.5 a frame; bullets come only once it has flown 200. B flies 5.0, stops its run
    // on reaching 1000 and flies on straight.
    int frames = 1;
    f32 firstShot = -1.0f;
    int bShots = 0;
    Until(500, [&] {
        Guard();
        if (firstShot < 0.0f && Bullets(a) > 0) firstShot = EPathFlown(wa);
        const bool bAlive = Alive(b);
        if (bAlive) bShots += Bullets(b);
        if (EPathFlown(wa) > 800.0f) Put(0, {h.x - 300.0f, kObjectGround, h.z - 298.0f});
        if (a->data1->action != EPATH_FLY) return true;
        if (bAlive && b->data1->action == EPATH_FLY) {
            EXPECT_FLOAT_EQ(EPathFlown(wb), 5.0f * frames);
        }
        if (frames == 200 && bAlive) {
            EXPECT_EQ(EPathFlown(wb), 1000.0f);
            EXPECT_FLOAT_EQ(b->data1->pos.x, h.x - 400.0f);
        }
        if (frames == 201 && bAlive) {
            EXPECT_EQ(b->data1->action, EPATH_STRAIGHT);
            EXPECT_FLOAT_EQ(b->data1->pos.x, h.x - 405.0f);
        }
        frames++;
        return false;
    });
    EXPECT_EQ(frames, 401); // 400 steps to 1000, the next one ends the run
    EXPECT_EQ(a->data1->action, EPATH_HOVER);
    EXPECT_GE(firstShot, 200.0f);
    EXPECT_LE(firstShot, 240.0f);
    EXPECT_EQ(bShots, 0);
    EXPECT_FLOAT_EQ(a->data1->pos.x, h.x - 402.5f);

    // Hovering, it faces the player and keeps firing.
    int shots = 0;
    std::vector<Task*> seen;
    for (int i = 0; i < 80; i++) {
        Guard();
        Frame();
        shots += (int)TaskRingNewByExec(a->child, EnemyBulletExec, &seen).size();
    }
    EXPECT_GE(shots, 2);
    EXPECT_EQ(a->data1->action, EPATH_HOVER);

    // The character spins into it: 1000 points.
    const KZS_VECTOR at = a->data1->pos;
    Put(0, {at.x + 10.0f, kObjectGround, at.z});
    Frame();
    const s32 before = Score;
    Sounds(0x8015);
    TestCharacterSpin(0);
    ASSERT_GE(Until(60, [&] { return a->data1->action >= EPATH_DESTROYED || a->exec != EPathExec; }), 0);
    EXPECT_EQ(Score - before, 1000);
    EXPECT_EQ(TaskRingCountByExec(TaskLevelHeads[3], EnemyDebrisExec), 64);
    EXPECT_NE(TaskFindByName("dmyEnemy"), nullptr);
    EXPECT_EQ(Sounds(0x8015), 1);
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_EQ(SetStatusTbl[0].flags & (SET_STATUS_MAYSPAWN | SET_STATUS_ALIVE), 0);
    EXPECT_EQ(SetStatusTbl[1].flags & SET_STATUS_MAYSPAWN, 0);
}

TEST_F(EPathScenario, TheStepThatStartsARobotPutsItOnItsPathAndTheNextFliesAlongIt) {
    // The large robot (faces its flight) on path 6, heading 0, its trigger 200.1 along x from
    // home with radius 50: the step that starts it puts it 5 along the path at (595, 0, -298)
    // from home; path 6 runs along -x there, so the next step moves it by (-5, 0, 0) and it
    // faces -x (angle 0x8000). The waiting robot never kept its place as a last position: the
    // movement is the path's alone.
    const u16 type = StageFixtureObjectType("E PATH");
    const KZS_VECTOR h = {100.0f, kObjectGround + 40.0f, 100.0f};
    Start({{type, {0x6002, 0, 0}, {h.x, h.y, h.z}, {200.1f, 0.0f, 0.0f}}});
    Task* r = Placed(0);
    ASSERT_NE(r, nullptr);
    EnemyWork* w = EnemyWorkOf(r);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(r->data1->action, EPATH_WAIT);
    Put(0, {h.x + 200.1f + 10.0f, kObjectGround, h.z});
    Frame();
    ASSERT_EQ(r->data1->action, EPATH_FLY);
    ASSERT_EQ(EPathFlown(w), 5.0f);
    EXPECT_FLOAT_EQ(r->data1->pos.x, h.x + 595.0f);
    EXPECT_FLOAT_EQ(r->data1->pos.z, h.z - 298.0f);
    EXPECT_EQ(w->vel.x, 0.0f);
    EXPECT_EQ(w->vel.z, 0.0f);
    EXPECT_EQ((u16)r->data1->ang[1], 0); // not moved yet: the heading it was placed with
    Frame();
    ASSERT_EQ(EPathFlown(w), 10.0f);
    EXPECT_NEAR(w->vel.x, -5.0f, 1e-3f);
    EXPECT_NEAR(w->vel.y, 0.0f, 1e-3f);
    EXPECT_NEAR(w->vel.z, 0.0f, 1e-3f);
    EXPECT_NEAR((u16)r->data1->ang[1], 0x8000, 1);
}

TEST_F(EPathScenario, DamagedParametersTriggerAtHomeWithTheSmallestRadiusAndFlyAtANumberSpeed) {
    // A parameter that is no number (NaN, infinite) reads as 0: no trigger offset on its axis,
    // radius 10, start point 0, drift speed 0. Each flier waits while the player is 338 away,
    // starts once the player stands within 10 of its home and stays at a place that is a number.
    const f32 nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* name;
        KZS_VECTOR params;
    } cases[] = {{"E PATH", {nan, nan, nan}},     {"E PATH", {inf, -inf, 0.0f}},
                 {"E PATHGHOST", {nan, 0.0f, nan}}, {"E PATHGHOST", {0.0f, 0.0f, inf}},
                 {"E PATHVENDRA", {inf, nan, nan}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const u16 type = StageFixtureObjectType(c.name);
        ASSERT_NE(type, 0xFFFF);
        const KZS_VECTOR h = {0.0f, kObjectGround + 10.0f, 338.0f};
        Start({{type, {0x6000, 0, 0}, {h.x, h.y, h.z}, {c.params.x, c.params.y, c.params.z}}});
        Task* f = SetStatusTbl[0].task;
        ASSERT_NE(f, nullptr);
        EnemyWork* w = EnemyWorkOf(f);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->leash, 10.0f);
        for (int i = 0; i < 3; i++)
            Frame();
        EXPECT_EQ(f->data1->action, EPATH_WAIT);
        Put(0, {h.x + 5.0f, h.y, h.z});
        Frame();
        EXPECT_NE(f->data1->action, EPATH_WAIT);
        for (int i = 0; i < 3; i++)
            Frame();
        EXPECT_TRUE(std::isfinite(f->data1->pos.x) && std::isfinite(f->data1->pos.y) &&
                    std::isfinite(f->data1->pos.z));
        TearDown();
        StageFixtureReset();
    }
}

TEST_F(EPathScenario, ABlastDestroysAFlyingRobotForFiveHundred) {
    const u16 type = StageFixtureObjectType("E PATH");
    const KZS_VECTOR h = {0.0f, kObjectGround + 40.0f, 100.0f};
    // Type 3 (the large robot, tail first) on path 6 with a trigger at its home, radius 410.
    Start({{type, {0x6003, 0, 0}, {h.x, h.y, h.z}, {0.9f, 0.0f, 0.0f}}});
    Task* r = SetStatusTbl[0].task; // started while the stage began: its entry is already spent
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->exec, EPathExec);
    ASSERT_GE(Until(5, [&] { return r->data1->action == EPATH_FLY; }), 0);
    for (int i = 0; i < 20; i++)
        Frame();
    // Tail first: it faces against its movement.
    EnemyWork* w = EnemyWorkOf(r);
    const f32 yaw = kzAngleToRadians(r->data1->ang[1]);
    EXPECT_LT(std::cos(yaw) * w->vel.x - std::sin(yaw) * w->vel.z, 0.0f);
    // A time stop holds its flight and its timer.
    const f32 flown = EPathFlown(w);
    const s16 timer = r->data1->timer;
    const KZS_VECTOR pos = r->data1->pos;
    TimeStopMask = 1;
    for (int i = 0; i < 5; i++)
        Frame();
    TimeStopMask = 0;
    EXPECT_EQ(EPathFlown(w), flown);
    EXPECT_EQ(r->data1->timer, timer);
    EXPECT_EQ(r->data1->pos.x, pos.x);
    Frame();
    EXPECT_EQ(EPathFlown(w), flown + 5.0f);
    const s32 before = Score;
    EnemyHitHook = [](const KZS_VECTOR*) -> s32 { return 1; };
    Frame();
    EnemyHitHook = nullptr;
    EXPECT_EQ(r->data1->action, EPATH_DESTROYED);
    EXPECT_EQ(Score - before, 500);
}

} // namespace
