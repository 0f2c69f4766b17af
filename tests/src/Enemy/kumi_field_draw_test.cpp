// The electric robot's field draws the data module's tree ("object_e_kumi_field") while it
// discharges; without the model the display draws nothing.
#include <gtest/gtest.h>

#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/writer_box.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

class KumiFieldDraw : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
    }
    int Boxes(size_t first) const { return WriterBoxDraws(harness, first); }
    GpuFixture harness;
};

TEST_F(KumiFieldDraw, TheDischargingFieldIsTheDataModulesModel) {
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
        // Period + 302 <= 0: the robot starts in its discharge.
        Task* kumi = TaskSpawn(TASK_DATA1, 2, EKumiExec, "E KUMI");
        ASSERT_NE(kumi, nullptr);
        kumi->data1->pos = {0.0f, 0.0f, -40.0f};
        kumi->data1->ang[0] = 7;
        kumi->data1->ang[1] = 0x00ff;
        kumi->data1->scale = {2.0f, -400.0f, 0.0f};
        EKumiExec(kumi);
        ASSERT_EQ(kumi->data1->action, KUMI_DISCHARGE);
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        EKumiDrawField(kumi);
        EXPECT_EQ(Boxes(first), module ? 1 : 0);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        TaskReleaseAll();
    }
}

} // namespace
