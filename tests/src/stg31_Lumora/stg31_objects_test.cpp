// Stage 31's scenery and platforms: the platform modes and shuttle steps, the flowers' looks and
// lifts, the crumbling wave, and the spike block on the stage's frame loop (safe at exactly 15
// below player 1, dangerous below that).
#include <gtest/gtest.h>

#include <cmath>

#include "src/play_counters.h"
#include "src/player.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_loop.h"
#include "src/stage_play.h"
#include "src/stg31_Lumora/o_lu_ashiba.h"
#include "src/stg31_Lumora/o_lu_fallashiba.h"
#include "src/stg31_Lumora/o_lu_flower.h"
#include "src/stg31_Lumora/o_lu_scenery.h"
#include "src/stg31_Lumora/o_lu_toge.h"
#include "src/stg31_Lumora/stg31.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kztexture.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/stage_session_fixture.h"
#include "tests/support/task_find.h"

namespace {

TEST(Stage31Platform, ModeAndShuttle) {
    EXPECT_EQ(AshibaMode(2.9f), ASHIBA_STATIC);
    EXPECT_EQ(AshibaMode(3.0f), ASHIBA_DROP);
    EXPECT_EQ(AshibaMode(4.0f), ASHIBA_SHUTTLE);
    EXPECT_EQ(AshibaMode(1.0f), 1);
    struct Case {
        f32 speed, travel;
        s32 frame;
        f32 offset;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 1, -0.1f},  // zero counts as negative
        {0.5f, 100.0f, 2, 1.2f},   // 0.6 a frame toward +X
        {-0.5f, 100.0f, 2, -1.2f}, // and toward -X
        {1.0f, 0.0f, 9, 9.9f},     // |v| 1.1, L 0: w = 9, the far end
        {1.0f, 0.0f, 10, 8.8f},    // and back
        {1.0f, 0.0f, 18, 0.0f},    // home after 2w
        {50.0f, 0.0f, 1, 50.1f},   // |v| above L + 10: one step out
        {50.0f, 0.0f, 2, 0.0f},    // and back
        // A travel no speed covers: the steps come at most 2^30 - 1 each way, so the last frame
        // of a count lies one step into the cycle.
        {1.0f, 1e30f, 0x7FFFFFFF, 1.1f},
        // A damaged speed or travel (not a number, infinite) reads as 0.
        {std::nanf(""), 100.0f, 1, -0.1f},
        {INFINITY, 100.0f, 1, -0.1f},
        {-INFINITY, 100.0f, 2, -0.2f},
        {0.5f, std::nanf(""), 2, 1.2f}, // L 0: w = 16, still on the way out
    };
    for (const Case& c : cases) EXPECT_NEAR(AshibaShuttleOffset(c.speed, c.travel, c.frame), c.offset, 1e-4f) << c.speed << " " << c.frame;
}

// The platforms' dynamic-land size class from the collision radius plus 15 (always flag 1).
TEST(Stage31Platform, SizeClassFromRadius) {
    const struct {
        f32 radius;
        u32 flags;
    } cases[] = {{186.0f, 1u}, {185.0f, 0x20000001u}, {86.0f, 0x20000001u}, {85.0f, 0x40000001u},
                 {16.0f, 0x40000001u}, {15.0f, 0x60000001u}, {0.0f, 0x60000001u}};
    for (const auto& c : cases) {
        LandColliModel model{};
        model.radius = c.radius;
        KZS_OBJECT node{};
        node.model = &model;
        EXPECT_EQ(Stg31PlatformFlags(&node), c.flags) << c.radius;
    }
    KZS_OBJECT bare{}; // no model: radius 0
    EXPECT_EQ(Stg31PlatformFlags(&bare), 0x60000001u);
}

TEST(Stage31Flower, LooksAndLifts) {
    EXPECT_EQ(HanaLookB(1.0f), 0);
    EXPECT_EQ(HanaLookB(0.999f), 1);
    const f32 lifts[][2] = {{0, 0.0f}, {19, 1.425f}, {20, 1.5f}, {34, 0.1f}, {35, 0.0f}, {39, 0.0f}};
    for (const auto& l : lifts) EXPECT_NEAR(Hana2Lift((s32)l[0]), l[1], 1e-5f) << l[0];
}

// HANA2 is drawn in the frame it is made, before its exec has run: its head already stands at
// the lift of that frame, whatever its SET scale z held (a damaged value included).
TEST(Stage31Flower, TheBobbingHeadHasItsLiftFromItsCreation) {
    struct Case {
        s32 clock;
        f32 setZ, lift;
    };
    const Case cases[] = {{20, 500.0f, 1.5f}, {45, NAN, 0.375f}, {77, -3.0e38f, 0.0f}};
    const s32 keptClock = GameFrameCount;
    for (const Case& c : cases) {
        Task* t = TaskSpawn(TASK_DATA1, 2, Hana2Create, "TestHana2");
        ASSERT_NE(t, nullptr);
        SetStatus status{};
        status.flags = SET_STATUS_NOCULL;
        t->setStatus = &status;
        t->data1->scale.z = c.setZ;
        GameFrameCount = c.clock;
        Hana2Create(t);
        EXPECT_EQ(t->disp, Hana2Draw) << c.clock;
        EXPECT_FLOAT_EQ(t->data1->scale.z, c.lift) << c.clock;
        t->setStatus = nullptr;
        TaskRelease(t);
    }
    GameFrameCount = keptClock;
}

// A spot 100 out starts at once, the centre 150 frames later; a piece rises at most 5/12.
TEST(Stage31Platform, CrumblingWave) {
    EXPECT_FLOAT_EQ(FallAshibaWave(1, 100.0f), 1.0f);
    EXPECT_FLOAT_EQ(FallAshibaWave(150, 0.0f), 0.0f);
    EXPECT_GT(FallAshibaWave(0, 101.0f), 0.0f); // beyond 100 the floor holds for nobody
    EXPECT_FLOAT_EQ(FallAshibaWave(0, 100.0f), 0.0f);
    EXPECT_NEAR(FallAshibaPieceRise(5.0f / 3.0f), 5.0f / 12.0f, 1e-5f);
    EXPECT_LT(FallAshibaPieceRise(1.5f), 5.0f / 12.0f);
    EXPECT_FLOAT_EQ(FallAshibaPieceRise(-3.0f), 0.0f);
}

// Player 1 standing on a task (its floor carrier) or not, on synthetic records.
struct Standing {
    TaskData1 d{};
    PlayerWork w{};
    TaskWork64 m{};
    Standing() {
        PlayerData1Tbl[0] = &d;
        PlayerWorkTbl[0] = &w;
        PlayerWork64Tbl[0] = &m;
        d.pos = {0.0f, 500.0f, 0.0f};
    }
    ~Standing() {
        PlayerData1Tbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
        PlayerWork64Tbl[0] = nullptr;
    }
    void On(Task* t) {
        d.status = 1;
        w.carrier = t;
    }
    void Off() {
        d.status = 0;
        w.carrier = nullptr;
    }
};

// A dropping platform stepped on once counts down without player 1 and falls 0.8 a frame from
// the 61st frame; a still one (2.9) stays at its anchor.
TEST(Stage31Platform, DropCountsDownWithoutPlayerOne) {
    Standing p1;
    Task parent{}, child{};
    TaskData1 pd{}, cd{};
    parent.data1 = &pd;
    child.data1 = &cd;
    child.parent = &parent;
    pd.pos = {10.0f, 0.0f, 20.0f};
    pd.scale.x = 3.0f;
    Stg31AshibaExec(&child);
    EXPECT_FLOAT_EQ(cd.pos.x, 10.0f);
    EXPECT_EQ(cd.timer, 0);
    p1.On(&child);
    Stg31AshibaExec(&child);
    EXPECT_EQ(cd.timer, 1);
    p1.Off();
    for (int f = 0; f < 60; f++) Stg31AshibaExec(&child);
    EXPECT_EQ(cd.timer, 61);
    EXPECT_FLOAT_EQ(cd.pos.y, 0.0f);
    Stg31AshibaExec(&child);
    EXPECT_FLOAT_EQ(cd.pos.y, -0.8f);
    pd.scale.x = 2.9f;
    Stg31AshibaExec(&child);
    EXPECT_FLOAT_EQ(cd.pos.y, 0.0f);
}

// The crumbling platform starts on the 11th frame in a row with player 1 on it (stepping off
// before resets the count) and is gone for good 1200 frames later.
TEST(Stage31Platform, FallAshibaCrumblesAfterElevenFrames) {
    Standing p1;
    Task task{};
    TaskData1 d{};
    SetStatus status{};
    status.flags = SET_STATUS_ALIVE | SET_STATUS_MAYSPAWN;
    task.data1 = &d;
    task.setStatus = &status;
    task.exec = FallAshibaExec;
    p1.On(&task);
    for (int f = 0; f < 9; f++) FallAshibaExec(&task);
    p1.Off();
    FallAshibaExec(&task);
    EXPECT_EQ(d.byte3, 0);
    p1.On(&task);
    for (int f = 0; f < 10; f++) FallAshibaExec(&task);
    EXPECT_EQ(d.action, FALLASHIBA_INTACT);
    FallAshibaExec(&task);
    EXPECT_EQ(d.action, FALLASHIBA_CRUMBLING);
    p1.Off();
    for (int f = 0; f < 1200; f++) FallAshibaExec(&task);
    EXPECT_EQ(task.exec, FallAshibaExec);
    FallAshibaExec(&task);
    EXPECT_EQ(task.exec, TaskRelease);
    EXPECT_EQ(status.flags & (SET_STATUS_ALIVE | SET_STATUS_MAYSPAWN), 0);
}

class Stage31ObjectScenario : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 31;
        stage.objectList = &Stage31Objects;
        stage.setObjects = {{0, {0, 0, 0}, {30.0f, -40.0f, 0.0f}, {0, 0, 0}, "TOGE"},
                            {0, {0, 0, 0}, {-30.0f, -20.0f, 0.0f}, {0.999f, 0, 0}, "HANA"},
                            {0, {0, 0, 0}, {0.0f, -20.0f, 60.0f}, {3.0f, 0, 0}, "ASHIBA"}};
    }
};

Task* Placed(TaskRoutine exec) {
    for (s32 level = 0; level < 8; level++)
        for (Task* t : TaskRingLive(TaskLevelHeads[level]))
            if (t->exec == exec) return t;
    return nullptr;
}

TEST_F(Stage31ObjectScenario, SpikeBlockArmsOnlyBelowPlayerOne) {
    ASSERT_TRUE(StartAndPlay(31, 0, 0));
    Task* toge = nullptr;
    ASSERT_GE(Until(10, [&] { return (toge = Placed(TogeExec)) != nullptr; }), 0);
    ASSERT_NE(toge->data1->colli, nullptr);
    const f32 y = PlayerData1Tbl[0]->pos.y;
    toge->data1->pos.y = y - 15.0f;
    TogeExec(toge);
    EXPECT_EQ(toge->data1->index, 0);
    EXPECT_EQ(toge->data1->colli->shapes[0].state & 3, 0);
    toge->data1->pos.y = y - 15.5f;
    TogeExec(toge);
    EXPECT_EQ(toge->data1->index, 1);
    EXPECT_EQ(toge->data1->colli->shapes[0].state & 3, 3);
    // The flower turns in the first ten frames of twenty; the dropping platform has its child.
    Task* hana = Placed(HanaExec);
    ASSERT_NE(hana, nullptr);
    const s16 before = hana->data1->timer;
    Until(20, [] { return false; });
    EXPECT_EQ((u16)(hana->data1->timer - before), (u16)12800);
    Task* ashiba = Placed(Stg31AshibaCreate);
    ASSERT_NE(ashiba, nullptr);
    ASSERT_NE(ashiba->child, nullptr);
    EXPECT_FLOAT_EQ(ashiba->child->data1->pos.z, 60.0f);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// Player 1 (without rings) touching an armed block: the touch sounds and sets the 30-frame
// guard (29 once the touching frame has counted), which runs out after 29 untouched frames.
TEST_F(Stage31ObjectScenario, SpikeBlockTouchGuard) {
    ASSERT_TRUE(StartAndPlay(31, 0, 0));
    Task* toge = nullptr;
    ASSERT_GE(Until(10, [&] { return (toge = Placed(TogeExec)) != nullptr; }), 0);
    ASSERT_EQ(Rings[0], 0);
    EXPECT_LT(SeFind(nullptr, 0), 0);
    const KZS_VECTOR at = PlayerData1Tbl[0]->pos;
    toge->data1->pos = {at.x, at.y - 15.5f, at.z};
    ASSERT_GE(Until(5, [&] { return toge->data1->timer > 0; }), 0);
    EXPECT_EQ(toge->data1->timer, 29);
    EXPECT_GE(SeFind(nullptr, 0), 0);
    toge->data1->pos = {at.x + 500.0f, at.y, at.z};
    Until(28, [] { return false; });
    EXPECT_EQ(toge->data1->timer, 1);
    Frame();
    EXPECT_EQ(toge->data1->timer, 0);
    StageEndCode = 1;
    ASSERT_GE(Until(60, [] { return GameModeState == GM_TO_TITLE; }), 0);
}

// The stage's palm, grass, spike block and platforms draw with their own named lists, which its
// object archive binds: with the stage's archives each draws; without them none draws and the
// current list stays (they drew their models untextured).
class Stage31ObjectLists : public StageSessionTest {
  protected:
    void Prepare() override {
        stage.stage = 31;
        stage.objectList = &Stage31Objects;
        stage.setObjects = {{0, {0, 0, 0}, {0.0f, -20.0f, 40.0f}, {0, 0, 0}, "YASI"},
                            {0, {0, 0, 0}, {20.0f, -20.0f, 40.0f}, {0, 0, 0}, "KUSA"},
                            {0, {0, 0, 0}, {-20.0f, -40.0f, 40.0f}, {0, 0, 0}, "TOGE"},
                            {0, {0, 0, 0}, {0.0f, -20.0f, 80.0f}, {3.0f, 0, 0}, "ASHIBA"},
                            {0, {0, 0, 0}, {40.0f, -20.0f, 80.0f}, {0, 0, 0}, "FALLASHIBA"}};
    }
    // The live task (or a child of one: the platform's is its object's child) drawn by display.
    static Task* Shown(TaskRoutine display) {
        for (s32 level = 0; level < 8; level++)
            for (Task* t : TaskRingLive(TaskLevelHeads[level])) {
                if (t->disp == display) return t;
                for (Task* c : TaskRingLive(t->child))
                    if (c->disp == display) return c;
            }
        return nullptr;
    }
};

TEST_F(Stage31ObjectLists, WithoutTheStagesArchivesItsObjectsDrawNothing) {
    const struct {
        const char* what;
        TaskRoutine display;
    } cases[] = {{"palm", YasiDraw},
                 {"grass", ComObjModelDraw},
                 {"spike block", TogeDraw},
                 {"platform", Stg31AshibaDraw},
                 {"crumbling platform", FallAshibaDraw}};
    for (const bool archives : {true, false}) {
        SCOPED_TRACE(archives ? "with the stage's archives" : "without them");
        stage.stageArchives = archives;
        ASSERT_TRUE(StartAndPlay(31, 0, 0));
        ASSERT_GE(Until(10, [&] { return Shown(FallAshibaDraw) != nullptr; }), 0);
        GpuFixture harness;
        KZS_TEXTURE_LIST other = {nullptr, 0};
        for (const auto& c : cases) {
            Task* t = Shown(c.display);
            ASSERT_NE(t, nullptr) << c.what;
            kzInitMatrixStack();
            kzSetTextureList(&other);
            const size_t before = harness.gpu.draws.size();
            c.display(t);
            LateDrawFlush();
            if (archives) {
                EXPECT_GT(harness.gpu.draws.size(), before) << c.what;
            } else {
                EXPECT_EQ(harness.gpu.draws.size(), before) << c.what;
                EXPECT_EQ(kzCurrentTexState->texList, &other) << c.what;
            }
        }
        StageLeave();
    }
}

} // namespace
