// Special-move models: a heart generator makes floor(120 x rate) hearts in its life, spears of
// indices 0-4 start 3 frames apart and those from 5 on 12 frames later, a blade with the largest
// delay starts 14 frames after its siblings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/figure/commoneffect/commoneffect.h"
#include "src/player.h"
#include "src/player_file.h"
#include "src/task.h"
#include "tests/support/chunk_shapes.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/scripted_random.h"
#include "tests/support/task_find.h"
#include "tests/support/test_figure.h"

namespace {

std::vector<Task*> Named(s32 level, const char* name) {
    return TaskRingLive(TaskLevelHeads[level], name);
}

class Special : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerTablesReset();
        ASSERT_NE(TestFigureCreate(0, 0, PLBASE_HERO), nullptr);
        ASSERT_NE(TestFigureCreate(1, 1, PLBASE_RIVAL), nullptr);
    }
    void TearDown() override {
        TaskReleaseAll();
        PlayerTablesFree();
    }
};

TEST_F(Special, AGeneratorMakesFloorOfItsRateTimesOneHundredTwentyHearts) {
    for (f32 rate : {0.25f, 0.5f, 0.375f, 1.5f}) {
        StormHeartGenerator(0, 1, rate);
        Task* gen = Named(2, "EffectGeneratorStormingHeartExecutor").at(0);
        int made = 0, frames = 0;
        while (gen->exec != TaskRelease && frames < 200) {
            const size_t before = Named(3, "EffectStormingHeartExecutor").size();
            gen->exec(gen);
            made += (int)(Named(3, "EffectStormingHeartExecutor").size() - before);
            frames++;
        }
        EXPECT_EQ(frames, 121) << rate;
        EXPECT_EQ(made, (int)(120.0 * rate)) << rate;
        TaskReleaseStageLevels();
    }
}

TEST_F(Special, SpearsAndBladesStartAfterTheirDelays) {
    const KZS_ANGLE angles[3] = {0, 0, 0};
    std::vector<int> start;
    for (s32 n : {0, 1, 4, 5, 11}) {
        VendraSpearSpawn(angles, 1, 0, n);
        Task* t = Named(3, "EffectVendraSpearExecutor").at(0);
        int execs = 0;
        while (reinterpret_cast<const s16*>(t->work16)[1] < 0 && execs < 100) {
            t->exec(t);
            execs++;
        }
        start.push_back(execs);
        TaskReleaseStageLevels();
    }
    EXPECT_EQ(start, (std::vector<int>{0, 3, 12, 27, 45}));

    // A blade's delay: the whole part of random x -15, at most 14 frames.
    {
        ScriptedRandom rnd({32767});
        WindCutterBlade(0, 0, 0);
    }
    Task* b = Named(3, "EffectWindCutterExecutor").at(0);
    EXPECT_EQ(reinterpret_cast<const s16*>(b->work16)[1], -14);
    TaskReleaseStageLevels();
    WindCutterSpawn(0, 0);
    EXPECT_EQ(Named(3, "EffectWindCutterExecutor").size(), 10u); // six blades and four ring blades
}

// A spear closes in on the player's effect point over its eight steps and stays there when its
// fade starts (the step that ends its approach does not move it on).
TEST_F(Special, ASpearStaysOnThePlayerWhenItsFadeStarts) {
    const KZS_ANGLE angles[3] = {0, 0, 0}; // dir (0, 0, -6), starting 48 behind the point
    for (s32 n : {1, 4, 5, 11}) {
        VendraSpearSpawn(angles, 1, 0, n);
        Task* t = Named(3, "EffectVendraSpearExecutor").at(0);
        const TaskRoutine approach = t->exec;
        KZS_VECTOR point = {0.0f, 0.0f, 0.0f};
        PlayerEffectPoint(0, &point);
        const f32* pos = reinterpret_cast<const f32*>(t->work16) + 5;
        int execs = 0;
        while (t->exec == approach && execs < 100) {
            t->exec(t);
            execs++;
        }
        ASSERT_NE(t->exec, approach) << n;
        EXPECT_EQ(reinterpret_cast<const s16*>(t->work16)[1], 0) << n;
        EXPECT_NEAR(pos[0], point.x, 1e-4f) << n;
        EXPECT_NEAR(pos[1], point.y, 1e-4f) << n;
        EXPECT_NEAR(pos[2], point.z, 1e-4f) << n;
        TaskReleaseStageLevels();
    }
}

// Every special-move model draws with the fog off, on a fogged pass too, and gives it back as it
// found it: on a stage or pass drawn without fog, what is drawn after a blade, heart, kiss or spear
// stays unfogged.
TEST_F(Special, TheModelsGiveTheFogBackAsTheyFoundIt) {
    GpuFixture fx;
    std::vector<ShapeQuad> quads;
    ShapeBox(quads, -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0xFF80C0FFu);
    ChunkShapeNode box;
    ChunkShapeNodeMake(box, quads, 10.0f);
    for (const s32 n : {28, 101, 504, 505})
        PlayerModelTbl[n].model = &box.node;
    const s32 mode = KzFogMode;
    KzFogMode = 1;
    const struct {
        const char* name;
        s32 level;
        void (*spawn)();
    } cases[] = {
        {"EffectWindCutterExecutor", 3, [] { WindCutterSpawn(0, 0); }},
        {"EffectKissHeartExecutor", 0, [] { KissHeartSpawn(0); }},
        {"EffectVendraSpearExecutor", 3, [] {
             const KZS_ANGLE a[3] = {0, 0, 0};
             VendraSpearSpawn(a, 0, 0, 0);
         }},
        {"EffectStormingHeartExecutor", 3, [] {
             StormHeartGenerator(0, 0, 1.0f);
             Task* gen = Named(2, "EffectGeneratorStormingHeartExecutor").at(0);
             gen->exec(gen);
         }},
    };
    for (const auto& c : cases) {
        c.spawn();
        std::vector<Task*> made = Named(c.level, c.name);
        ASSERT_FALSE(made.empty()) << c.name;
        for (Task* t : made) {
            for (int i = 0; i < 16; i++) // past every start delay
                t->exec(t);
            const TaskRoutine disp = t->disp ? t->disp : t->disp2;
            ASSERT_NE(disp, nullptr) << c.name;
            for (u8 fog : {0, 1}) {
                KzFogEnable = fog;
                kzUpdateFog();
                kzInitMatrixStack();
                kzTranslate(kzMatrixStack.current, 0.0f, 0.0f, -100.0f);
                fx.gpu.draws.clear();
                disp(t);
                EXPECT_EQ(KzFogEnable, fog) << c.name;
                EXPECT_FALSE(fx.gpu.draws.empty()) << c.name;
                for (const auto& draw : fx.gpu.draws)
                    EXPECT_EQ(draw.fog, 0.0f) << c.name << (fog ? " fogged" : " unfogged");
            }
            TaskRelease(t);
        }
        TaskReleaseStageLevels();
    }
    for (const s32 n : {28, 101, 504, 505})
        PlayerModelTbl[n].model = nullptr;
    KzFogMode = mode;
    KzFogEnable = 0;
    kzUpdateFog();
}

} // namespace
