// The electric robot's field draws the data module's tree ("object_e_kumi_field") while it
// discharges; without the model the display draws nothing.
#include <gtest/gtest.h>

#include "engine/shader_manager.h"
#include "src/Enemy/Kumi/e_kumi.h"
#include "src/Kzutil/kzlight.h"
#include "src/Kzutil/kzmath.h"
#include "src/datalib.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/enemy_archives.h"
#include "tests/support/writer_box.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

// An electric robot 40 ahead of the camera in its discharge (period + 302 <= 0: it starts in
// it), or null.
Task* DischargingKumi() {
    Task* kumi = TaskSpawn(TASK_DATA1, 2, EKumiExec, "E KUMI");
    if (!kumi) return nullptr;
    kumi->data1->pos = {0.0f, 0.0f, -40.0f};
    kumi->data1->ang[0] = 7;
    kumi->data1->ang[1] = 0x00ff;
    kumi->data1->scale = {2.0f, -400.0f, 0.0f};
    EKumiExec(kumi);
    return kumi->data1->action == KUMI_DISCHARGE ? kumi : nullptr;
}

class KumiFieldDraw : public ::testing::Test {
  protected:
    void TearDown() override {
        TaskReleaseAll();
        DataLibraryUnload();
    }
    int Boxes(size_t first) const { return WriterBoxDraws(harness, first); }
    GpuFixture harness;
    EnemyListsLoaded lists{{&KumiFieldTexList}};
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
        Task* kumi = DischargingKumi();
        ASSERT_NE(kumi, nullptr);
        kzInitMatrixStack();
        const size_t first = harness.gpu.draws.size();
        EKumiDrawField(kumi);
        EXPECT_EQ(Boxes(first), module ? 1 : 0);
        EXPECT_EQ(kzMatrixStack.current, kzMatrixStack.base);
        TaskReleaseAll();
    }
}

// The field draws without fog and leaves the fog as it found it: on comes back on, off stays
// off, and a fog a background holds locked is not touched at all.
TEST_F(KumiFieldDraw, TheFieldLeavesTheFogAsItFoundIt) {
    struct Case {
        u8 fog;
        s32 lock;
    };
    Task* kumi = DischargingKumi();
    ASSERT_NE(kumi, nullptr);
    KzFogMode = 5;
    for (const Case c : {Case{1, 0}, Case{0, 0}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "fog " << int(c.fog) << " lock " << c.lock);
        KzFogLock = 0;
        KzFogEnable = c.fog;
        kzUpdateFog();
        KzFogLock = c.lock;
        kzInitMatrixStack();
        EKumiDrawField(kumi);
        EXPECT_EQ(KzFogEnable, c.fog);
        EXPECT_EQ((ShaderFeatureBits & 2u) != 0, c.fog != 0);
    }
    KzFogLock = 0;
    KzFogEnable = 0;
    kzUpdateFog();
}

} // namespace
