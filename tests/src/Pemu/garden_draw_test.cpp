// The garden's displays on the recording device with the tests' data module: each draws the
// module's shapes by the names it looks up (a box shape is 34 vertices). Draws are counted by
// their vertex counts.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "src/Camera/camera.h"
#include "src/Kzutil/kzlatedraw.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Pemu/al_stage.h"
#include "src/datalib.h"
#include "src/task.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/memory_probe.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

constexpr uint32_t kBox = 34;
using Counts = std::map<uint32_t, int>;

class GardenModels : public ::testing::Test {
  protected:
    void SetUp() override {
        res.Put("DLL/Win32/Data_DLL.dll", StageDataModuleBytes());
        ASSERT_EQ(LoadDataLibrary(), 1);
        keptView = CameraViewPtr[0];
        CameraViewPtr[0] = nullptr; // every object is seen
    }
    void TearDown() override {
        CameraViewPtr[0] = keptView;
        DataLibraryUnload();
    }
    // The draws of one display, the world 60 in front of the eye.
    Counts Draw(const std::function<void()>& display) {
        kzInitMatrixStack();
        kzTranslate(kzMatrixStack.current, 0.0f, -5.0f, -60.0f);
        const size_t before = fx.gpu.draws.size();
        display();
        LateDrawFlush();
        return fx.VertexCountsSince(before, 1, 400);
    }

    GpuFixture fx;
    ResourceFolder res;
    CameraView* keptView = nullptr;
};

// Every placed scenery object draws its model (the graves their base too) through the display its
// creation routine installs; releasing it leaves the models to the module.
TEST_F(GardenModels, SceneryDrawsItsModels) {
    MemoryProbe probe;
    const struct {
        void (*create)(Task*);
        void (*display)(Task*);
        int boxes;
    } rows[] = {
        {FenceL, DarkSetObjectDisplay, 1}, {HakaA, DarkSetObjectDisplay, 2},   {HakaB, DarkSetObjectDisplay, 2},
        {Skull, DarkSetObjectDisplay, 1},  {KusaD, DarkSetObjectDisplay, 1},   {Hasirakake, HeroSetObjectDisplay, 1},
        {Tower, HeroSetObjectDisplay, 1},  {KusaCHero, HeroSetObjectDisplay, 1}, {PlantC02, PlantDisplay, 1},
    };
    for (const auto& r : rows) {
        Task* t = TaskSpawn(TASK_DATA1, 2, r.create, "scenery");
        ASSERT_NE(t, nullptr);
        r.create(t);
        EXPECT_EQ(t->disp, r.display);
        EXPECT_EQ(t->dest, GardenSetObjectDestruct);
        EXPECT_EQ(Draw([&] { t->disp(t); }), (Counts{{kBox, r.boxes}})) << r.boxes;
        TaskRelease(t);
    }
    probe.flushAll();
}

} // namespace
