// Effects that watch a player from a stage init: footstep sounds, the braking skid's dust, the
// damaged walker's smoke and the white breath of cold stages.
#include <gtest/gtest.h>

#include <vector>

#include "src/OBJECT/ef_asioto.h"
#include "src/OBJECT/ef_effobj.h"
#include "src/OBJECT/ef_footstep.h"
#include "src/OBJECT/ef_spark.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/figure/tarvo/time_stop.h"
#include "src/play_counters.h"
#include "src/player.h"
#include "src/sound.h"
#include "src/task.h"
#include "tests/support/memory_probe.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"

namespace {

// A damage-smoke watcher for the player, as the walker stages make one (null when the player
// already has one).
Task* BlackSmokeWatchCreate(s32 player) {
    return FootstepTaskCreate(FOOTSTEP_BLACKSMOKE, player, "BrokenDownSmokeExec", BlackSmokeWatchExec,
                              BlackSmokeWatchFree);
}

class PlayerWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        TimeStopMask = 0;
        TaskReleaseAll();
        ParticleCoreTaskCreate();
        TaskRunLevel(1); // the particle pool is made
        PlayerData1Tbl[0] = &player;
        PlayerWorkTbl[0] = &work;
        work.phys.radius = 3.0f;
        work.phys.runSpeed = 2.0f;
        work.up = {0, 1, 0};
    }
    void TearDown() override {
        PlayerData1Tbl[0] = nullptr;
        PlayerWorkTbl[0] = nullptr;
        ParticleCoreTaskRelease();
        TaskReleaseAll();
        SoundShutdown();
        probe.flushAll();
    }
    static s32 Count(const ParticleKind& k) {
        s32 n = 0;
        for (Particle* p = k.first; p; p = p->next)
            ++n;
        return n;
    }
    static int Sounds(SeId id) {
        int n = 0;
        for (SeSlot& s : SeTable->slots)
            if (s.id == id) n++, s.id = -1, s.cls = -1, s.cue = -1;
        return n;
    }
    TaskData1 player{};
    PlayerWork work{};
    MemoryProbe probe;
};
} // namespace

TEST_F(PlayerWatch, FootstepsSoundOncePerFootPerStepAndNeverInTheAir) {
    SoundStartup();
    ASSERT_NE(SeTable, nullptr);
    SeTable->tables[5] = &SeCommonTable;           // stands for the stage's own sounds (ids below 0x1000)
    work.nodeDir[2] = work.nodeDir[3] = {0, 1, 0}; // both feet planted
    player.status = 1;
    ASSERT_NE(AsiotoTaskCreate(nullptr, 0, 4, 3), nullptr);
    EXPECT_EQ(work.status, 0u);                             // the task leaves the player's own flags alone
    EXPECT_EQ(AsiotoTaskCreate(nullptr, 1, 4, 3), nullptr); // no player 1
    // A floor without the footstep flag stays silent however far the foot goes.
    for (int i = 1; i <= 8; i++) {
        work.nodePos[2].x = (f32)(i * 4);
        TaskRunLevel(3);
    }
    EXPECT_EQ(Sounds(4) + Sounds(3), 0);
    work.nodePos[2].x = 0.0f;
    TaskRunLevel(3);
    work.surfaceFlags = FLOOR_FOOTSTEPS; // a floor that sounds
    for (int i = 0; i < 5; i++)
        TaskRunLevel(3);
    EXPECT_EQ(Sounds(4) + Sounds(3), 0); // standing still
    // Foot A moves 1 a frame while foot B stays where it was planted.
    int a = 0;
    for (int i = 1; i <= 8; i++) {
        work.nodePos[2].x = (f32)i;
        TaskRunLevel(3);
        a += Sounds(4);
    }
    EXPECT_EQ(a, 2); // past 3 units at x 4, again at x 8
    EXPECT_EQ(Sounds(3), 0);
    player.status = 0; // in the air: nothing, and nothing remembered
    work.nodePos[2].x = 20.0f;
    TaskRunLevel(3);
    EXPECT_EQ(Sounds(4), 0);
    player.status = 1;
    work.nodePos[2].x = 10.0f; // 2 from where it last sounded
    TaskRunLevel(3);
    EXPECT_EQ(Sounds(4), 0);
    work.baseChar = 6; // walkers never plant
    work.nodePos[2].x = 30.0f;
    TaskRunLevel(3);
    EXPECT_EQ(Sounds(4), 0);
}

TEST_F(PlayerWatch, SkidThrowsDustEveryEighthFrameAndResetsAfterSixtyFour) {
    ScriptedRandom random({0});
    player.action = 56;
    ASSERT_NE(SmokeTaskCreate(0), nullptr);
    TaskRunLevel(1); // timer 0: dust
    EXPECT_EQ(Count(DustKindA), 4);
    for (int i = 0; i < 7; i++)
        TaskRunLevel(1);
    EXPECT_EQ(Count(DustKindA), 4);
    TaskRunLevel(1); // timer 8
    EXPECT_EQ(Count(DustKindA), 8);
    player.action = 0;
    TaskRunLevel(1);
    EXPECT_EQ(Count(DustKindA), 8);
}

TEST_F(PlayerWatch, DamageSmokeStartsMoreOftenTheLowerTheLife) {
    ScriptedRandom random({0});
    ASSERT_NE(BlackSmokeWatchCreate(0), nullptr);
    EXPECT_EQ(BlackSmokeWatchCreate(0), nullptr);
    struct Case {
        f32 life;
        int started; // generators in 256 frames
    } cases[] = {{10.0f, 0}, {9.0f, 1}, {5.0f, 8}, {0.0f, 16}};
    for (const Case& c : cases) {
        work.life = c.life;
        int started = 0;
        for (int f = 0; f < 256; f++) {
            GameFrameCount = f;
            const int before = TaskCountByName("BlackSmokeGeneratorExec");
            TaskRunLevel(1);
            started += TaskCountByName("BlackSmokeGeneratorExec") > before;
            TaskRunLevel(5);
        }
        EXPECT_EQ(started, c.started) << "life " << c.life;
    }
    TimeStopMask = 1; // frozen time: no new generators
    GameFrameCount = 0;
    const int before = TaskCountByName("BlackSmokeGeneratorExec");
    TaskRunLevel(1);
    EXPECT_EQ(TaskCountByName("BlackSmokeGeneratorExec"), before);
}

// A watcher that found its player gone ends itself; a watcher asked for in that same frame (the
// player made again) is a new one that runs on, not refused for the one about to be freed.
TEST_F(PlayerWatch, AWatcherEndingItselfDoesNotRefuseTheNextOne) {
    ScriptedRandom random({0});
    for (const int kind : {FOOTSTEP_SMOKE, FOOTSTEP_BLACKSMOKE}) {
        SCOPED_TRACE(kind);
        Task* old = kind == FOOTSTEP_SMOKE ? SmokeTaskCreate(0) : BlackSmokeWatchCreate(0);
        ASSERT_NE(old, nullptr);
        PlayerWorkTbl[0] = nullptr;
        old->exec(old); // it finds no player and marks itself for release
        ASSERT_EQ(old->exec, TaskRelease);
        PlayerWorkTbl[0] = &work;
        Task* fresh = kind == FOOTSTEP_SMOKE ? SmokeTaskCreate(0) : BlackSmokeWatchCreate(0);
        ASSERT_NE(fresh, nullptr);
        TaskRunLevel(1); // the old one is freed, the new one runs
        EXPECT_EQ(FootstepTasks[kind][0], fresh);
        EXPECT_NE(fresh->exec, TaskRelease);
        TaskRelease(fresh);
        EXPECT_EQ(FootstepTasks[kind][0], nullptr);
    }
}

TEST_F(PlayerWatch, GeneratorPuffsTwiceThenRetires) {
    ScriptedRandom random({0});
    ASSERT_NE(BlackSmokeGeneratorCreate(0), nullptr);
    EXPECT_EQ(BlackSmokeGeneratorCreate(3), nullptr);
    int frames = 0;
    while (TaskCountByName("BlackSmokeGeneratorExec") && frames < 100) {
        TaskRunLevel(5);
        frames++;
    }
    EXPECT_EQ(Count(BlackSmokeKind), 2);
    EXPECT_EQ(frames, 11); // a puff on frame 1, eight frames' wait, a puff on 10, freed on 11
}

TEST_F(PlayerWatch, BreathPuffsWhenTheMotionLoopsAfterThreeSecondsTwiceAsOftenRunning) {
    ScriptedRandom random({0});
    ASSERT_NE(WhiteBreathCreate(0), nullptr);
    auto run = [&](f32 speed) {
        work.spd.x = speed;
        std::vector<int> puffs;
        s32 last = Count(BreathPuffKind);
        for (int f = 0; f < 450; f++) {
            work.motion.frame = (f32)(f % 30); // a 30-frame loop
            TaskRunLevel(1);
            const s32 now = Count(BreathPuffKind);
            if (now > last) puffs.push_back(f);
            last = now;
        }
        return puffs;
    };
    const std::vector<int> standing = run(0.0f);
    ASSERT_EQ(standing.size(), 2u);
    EXPECT_EQ(standing[0], 210); // the first loop after 180 frames
    EXPECT_EQ(standing[1] - standing[0], 210);
    const std::vector<int> running = run(3.0f);
    ASSERT_GE(running.size(), 3u);
    EXPECT_EQ(running[1] - running[0], 120); // 2 a frame: past 180 after 91 frames, looped at 120
    work.probe.upperFlags = 0x2;             // in water: no breath
    EXPECT_TRUE(run(0.0f).empty());
}

TEST_F(PlayerWatch, BreathComesBackAfterALongSpellInWater) {
    ScriptedRandom random({0});
    Task* t = WhiteBreathCreate(0);
    ASSERT_NE(t, nullptr);
    work.spd.x = 3.0f; // running: the timer grows by 2
    work.probe.upperFlags = 0x2;
    t->data1->timer = 32766; // four and a half minutes in water, running
    work.motion.frame = 0.0f;
    TaskRunLevel(1);
    work.probe.upperFlags = 0;
    for (int f = 1; f <= 30; f++) {
        work.motion.frame = (f32)(f % 30);
        TaskRunLevel(1);
    }
    EXPECT_EQ(Count(BreathPuffKind), 1); // out of the water, the next loop of the motion puffs
}
