// A freed animal flying off in its bubble draws the bubble the data module gives
// ("object_minimal_bubble") above it; without the model the bubble draws nothing.
#include <gtest/gtest.h>

#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/minimal/minimal.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/writer_box.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

class MinimalDraw : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
    }
    // Draws since `first` with a box's vertex count (the writers' shape of the bubble).
    int Boxes(size_t first) const { return WriterBoxDraws(harness, first); }
    GpuFixture harness;
};

TEST_F(MinimalDraw, TheFlyingAnimalsBubbleIsTheDataModulesModel) {
    ResourceFolder res;
    for (const bool module : {true, false}) {
        SCOPED_TRACE(module);
        if (module) {
            StageFixture stage;
            StageFixtureWrite(res, stage);
            ASSERT_EQ(LoadDataLibrary(), 1);
        } else {
            DataLibraryUnload();
        }
        const KZS_VECTOR at = {0.0f, 0.0f, -40.0f};
        Task* animal = MinimalSpawnFlying(&at);
        ASSERT_NE(animal, nullptr);
        ASSERT_EQ(MinimalWorkOf(animal)->mode, MINIMAL_FLYING);
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        MinimalDisplay3(animal);
        EXPECT_EQ(Boxes(first), module ? 1 : 0);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        TaskReleaseAll();
    }
}

} // namespace
