// Stage fog: fog files and their records, the modes a record chooses, the blend of two records,
// the manager with its fog task, and the reset to the default fog.
#include <gtest/gtest.h>

#include <cmath>

#include "src/Kzutil/kzlight.h"
#include "src/OBJECT/fog_task.h"
#include "src/task.h"
#include "tests/support/fog_writer.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
#include "tests/support/task_find.h"

namespace {
class Fog : public ::testing::Test {
  protected:
    void SetUp() override {
        TaskReleaseAll();
        KzFogLock = 0;
    }
    void TearDown() override {
        FogReset();
        TaskReleaseAll();
        FogRecordA = FogRecordB = nullptr;
        probe.flushAll();
    }
    MemoryProbe probe;
    ResourceFolder res;
};
} // namespace

TEST_F(Fog, RecordsChooseTheirModeAndNear) {
    res.Put("stg05_fog.bin", FogFileBytes(0x00030002, 0x11223344, 900.0f, 40.0f));
    FogRecord r{};
    ASSERT_EQ(FogFileLoad("stg05_fog.bin", &r), 1);
    EXPECT_EQ(r.colour, 0x11223344u);
    EXPECT_EQ(r.table[5], 5u);
    const struct {
        u32 flags;
        s32 mode;
        f32 nearDist;
    } cases[] = {{0x00030002, 5, 40.0f},
                 {0x00040000, 5, -10.0f},
                 {0x00010002, 2, 40.0f},
                 {0x00050002, 7, 40.0f},
                 {0x00090002, 5, 40.0f}}; // index 9: past the table
    for (const auto& c : cases) {
        r.flags = c.flags;
        FogParamsApply(&r);
        EXPECT_EQ(KzFogMode, c.mode) << std::hex << c.flags;
        EXPECT_EQ(KzFogNear, c.nearDist) << std::hex << c.flags;
        EXPECT_EQ(KzFogEnable, 1);
        EXPECT_EQ(KzFogFar, 900.0f);
        EXPECT_EQ(KzFogColour, 0xFF223344u); // the top byte is not the record's
    }
    r.farDist = 100000.0f;
    FogParamsApply(&r);
    EXPECT_EQ(KzFogEnable, 0);
    EXPECT_EQ(KzFogMode, 0);

    // Missing, shorter than a record, or with a far or near that is no finite number: no fog.
    res.Put("short_fog.bin", FogFileBytes(2, 0, 500.0f, 1.0f).substr(0, 527));
    res.Put("nan_far_fog.bin", FogFileBytes(2, 0, std::nanf(""), 1.0f));
    res.Put("low_far_fog.bin", FogFileBytes(2, 0, -INFINITY, 1.0f));
    res.Put("nan_near_fog.bin", FogFileBytes(2, 0, 500.0f, std::nanf("")));
    for (const char* name :
         {"short_fog.bin", "none_fog.bin", "nan_far_fog.bin", "low_far_fog.bin", "nan_near_fog.bin"}) {
        EXPECT_EQ(FogFileLoad(name, &r), 0) << name;
        EXPECT_EQ(r.farDist, 100000.0f);
        EXPECT_EQ(r.flags, 0u);
    }
}

TEST_F(Fog, TheBlendIsHalfwayAtAHalf) {
    FogRecord a{0x00020002, 0x000000, 1000.0f, 100.0f, {}};
    FogRecord b{0x00000000, 0xFF80FE, 2001.0f, 300.0f, {}};
    FogRecordA = &a;
    FogRecordB = &b;
    FogBlend = 0.5f;
    FogParamsBlend();
    EXPECT_EQ(KzFogColour, 0xFF7F407Fu);
    EXPECT_EQ(KzFogFar, 1500.0f); // truncated to a whole number
    EXPECT_EQ(KzFogNear, 200.0f);
    EXPECT_EQ(KzFogMode, 4);
    a.flags = 0;
    FogBlend = 7.0f; // clamped to 1
    FogParamsBlend();
    EXPECT_EQ(KzFogNear, -50.0f);
    EXPECT_EQ(KzFogMode, 5);
    EXPECT_EQ(KzFogFar, 2001.0f);
}

// A blend toward a record whose far lies beyond what a 32-bit far holds (a "no fog" record
// written with a huge far) keeps the largest far instead of wrapping it round to a near one.
TEST_F(Fog, ABlendTowardAHugeFarKeepsTheLargestFar) {
    FogRecord a{0x00020002, 0x000000, 1000.0f, 100.0f, {}};
    FogRecord b{0x00020002, 0xFFFFFF, 0.0f, 300.0f, {}};
    FogRecordA = &a;
    FogRecordB = &b;
    FogBlend = 0.5f;
    const struct {
        f32 farB;
        f32 far;
    } cases[] = {{1.0e10f, 4294967296.0f}, {3.0e38f, 4294967296.0f}, {9000.0f, 5000.0f}};
    for (const auto& c : cases) {
        b.farDist = c.farB;
        FogParamsBlend();
        EXPECT_EQ(KzFogFar, c.far) << c.farB;
        EXPECT_EQ(KzFogEnable, 1);
    }
}

TEST_F(Fog, TheManagerKeepsAFogTaskAndTheResetLeavesNone) {
    res.Put("stg07_fog.bin", FogFileBytes(0x00020002, 0x0000FF, 800.0f, 20.0f));
    FogRecord r{};
    FogTaskManCreate("stg07_fog.bin", &r);
    ASSERT_NE(FogManCurrent, nullptr);
    EXPECT_EQ(FogControl, &FogRecordA);
    EXPECT_EQ(KzFogEnable, 0);
    TaskRunLevel(1); // the manager makes the fog task
    TaskRunLevel(1); // which applies the record
    ASSERT_NE(FogTaskCurrent, nullptr);
    EXPECT_EQ(KzFogFar, 800.0f);
    EXPECT_EQ(KzFogMode, 4);
    FogTaskManCreateEmpty(); // a manager exists: nothing
    EXPECT_EQ(FogRecordA, &r);
    for (int i = 0; i < 2; i++) {
        FogReset();
        EXPECT_EQ(FogManCurrent, nullptr);
        EXPECT_EQ(FogTaskCurrent, nullptr);
        EXPECT_EQ(FogControl, nullptr);
        EXPECT_EQ(TaskFindByName("FogtaskManExec"), nullptr);
        EXPECT_EQ(TaskFindByName("FogTaskExec"), nullptr);
        EXPECT_EQ(KzFogEnable, 0);
        EXPECT_EQ(KzFogFar, -100000.0f);
        EXPECT_EQ(KzFogNear, -10.0f);
    }
}
