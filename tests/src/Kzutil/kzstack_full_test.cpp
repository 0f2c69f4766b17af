// Routines that take a level of the matrix stack, run while the stack is already full (deep in a
// node walk, under another display's levels): the refused level changes nothing, so the caller's
// levels and matrices stay as they were and nothing is drawn on the caller's matrix.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "src/BossLast1/last1.h"
#include "src/Cart/ModeMain/cartResult.h"
#include "src/deform.h"
#include "src/Kzutil/kzchunk.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzpointlight.h"
#include "src/Kzutil/kzrender.h"
#include "src/Kzutil/kzscreen.h"
#include "src/Kzutil/kzviewport.h"
#include "src/particlecore.h"
#include "src/task.h"
#include "tests/support/raster.h"

namespace {

class KzStackFull : public ::testing::Test {
  protected:
    raster::DrawHarness harness;
    KZS_MATRIX slots[KZ_MATRIX_STACK_SLOTS];
    KZS_MATRIX* top = nullptr;

    void SetUp() override {
        kzInitMatrixStack();
        kzInitLibrary();
        kzSetViewAngle(10922);
        ViewportReset();
    }
    void TearDown() override {
        LateListRelease();
        PointLightReset();
        kzInitMatrixStack();
    }
    // Fills every level, each with a matrix of its own, and keeps a copy of the whole stack.
    void Fill() {
        ASSERT_EQ(kzInitMatrixStack(), 1);
        s32 level = 0;
        do {
            kzTranslate(kzMatrixStack.current, 1.0f + level, 2.0f * level, -3.0f);
            ++level;
        } while (kzPushMatrix());
        ASSERT_EQ(level, KZ_MATRIX_STACK_SLOTS);
        top = kzMatrixStack.current;
        std::memcpy(slots, kzMatrixStack.base, sizeof slots);
    }
    // The stack as Fill left it.
    bool Unchanged() const {
        return kzMatrixStack.current == top && std::memcmp(slots, kzMatrixStack.base, sizeof slots) == 0;
    }
};

std::vector<int> g_lateRan;
void LateRoutine(Task*) {
    g_lateRan.push_back(1);
}

// One routine each of the library, the boss and effect displays and the kart results: each takes
// its level and draws there, and at a full stack leaves the stack and the device untouched.
TEST_F(KzStackFull, ARefusedLevelLeavesTheCallersLevels) {
    KZS_OBJECT node{};
    KZS_CHUNK_MODEL model{};
    TaskData1 data{};
    data.pos = {5.0f, 6.0f, 7.0f};
    data.ang[0] = 0x1000;
    data.ang[1] = 0x2000;
    Task task{};
    task.data1 = &data;
    task.exec = NullRoutine;
    const LastBoss1ExportSet keptExports = LastBoss1Exports;
    LastBoss1Exports.water = &node;
    LastBoss1Exports.spark[0] = LastBoss1Exports.spark[1] = &node;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the model draw of a node walk", [&] { kzDrawChunkLists(&model); }},
        {"a view into a square target",
         [&] {
             const KZS_VECTOR at = {0.0f, 0.0f, 0.0f};
             KZS_MATRIX out = kzUnitMatrix;
             DrawToSquareTarget(128, &at, &out, nullptr, nullptr, nullptr);
         }},
        {"a unit level for a deformation", [] { MatrixPushUnit(); }},
        {"the last boss's water", [&] { LastBoss1WaterDisplay(&task); }},
        {"the last boss's spark", [&] { EneSparkDisplay(&task); }},
        {"the roe's smoke segment", [&] { BL1IkuraSmokeDisplay(&task); }},
        {"the kart results' limousine", [&] { KartLimousineDraw(&task); }},
    };
    for (const Case& c : cases) {
        Fill();
        const size_t draws = harness.gpu.draws.size();
        c.run();
        EXPECT_TRUE(Unchanged()) << c.name;
        EXPECT_EQ(harness.gpu.draws.size(), draws) << c.name;
    }
    LastBoss1Exports = keptExports;
}

// The frame's late flush runs with the stack in use: an entry drawn at its saved matrix takes a
// level of its own, and where none is left it is not drawn on the caller's matrix.
TEST_F(KzStackFull, TheLateFlushAtAFullStackDrawsNoSavedEntry) {
    LateListCreate(8);
    TaskData1 data{};
    data.pos = {0.0f, 0.0f, -10.0f};
    Task task{};
    task.data1 = &data;
    task.exec = NullRoutine;
    const KZS_VECTOR at = {0.0f, 0.0f, -10.0f};
    g_lateRan.clear();
    LateDrawAddTask(&at, &task, LateRoutine, 1.0f);
    ASSERT_EQ(LateDrawList.count, 1);
    Fill();
    LateDrawFlush();
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(g_lateRan.empty());
    EXPECT_EQ(LateDrawList.count, 0);
    // With a level to spare the entry is drawn, and the stack is handed back as it was.
    ASSERT_EQ(kzInitMatrixStack(), 1);
    LateDrawAddTask(&at, &task, LateRoutine, 1.0f);
    KZS_MATRIX* base = kzMatrixStack.current;
    LateDrawFlush();
    EXPECT_EQ(g_lateRan.size(), 1u);
    EXPECT_EQ(kzMatrixStack.current, base);
}

} // namespace
