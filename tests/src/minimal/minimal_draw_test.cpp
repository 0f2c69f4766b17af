// A freed animal flying off in its bubble draws the bubble the data module gives
// ("object_minimal_bubble") above it; without the model the bubble draws nothing.
#include <gtest/gtest.h>

#include "src/Kzutil/kzconvert.h"
#include "src/Kzutil/kzmath.h"
#include "src/Kzutil/kzmodel.h"
#include "src/datalib.h"
#include "src/minimal/minimal.h"
#include "src/task.h"
#include "tests/support/animal_file.h"
#include "tests/support/gpu_fixture.h"
#include "tests/support/prs_encoder.h"
#include "tests/support/writer_box.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"
#include "tests/support/texture_archive.h"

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
    const SessionArchiveLoaded drives("VENDRADRIVE_TEX"); // the bubble's pictures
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

// A freed-animal file whose attribute list lies on its mesh record: the attribute's halfword falls
// on the relocated display-list pointer, which stands (the attribute's turn of it is refused), and
// the animal draws from its own image.
TEST_F(MinimalDraw, AnAttributeListOverTheMeshsPointersLeavesThemStanding) {
    ResourceFolder res;
    AnimalFileSpec spec;
    spec.mesh = true;
    std::vector<uint8_t> image = AnimalFileImage(spec);
    const uint32_t node = 40;   // behind the file's header and the model chunk's header
    image[node + 56 + 3] = 168; // the attribute list's offset: the mesh's display-list pointer
    const std::vector<uint8_t> prs = PrsEncode(image);
    res.Put("MINIMAL_OVER.PRS", std::string(prs.begin(), prs.end()));
    ASSERT_EQ(MinimalSlotLoad(0, "MINIMAL_OVER.PRS", 1.0f), 1);
    const KZS_MESH_MODEL* m = (const KZS_MESH_MODEL*)MinimalSlots[0].model->model;
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->opaqueMeshes, nullptr);
    EXPECT_EQ((const void*)m->vertexAttribs, (const void*)&m->opaqueMeshes->primitives);
    EXPECT_EQ(m->opaqueMeshes->primitives, (const uint8_t*)MinimalSlots[0].model + 192);
    kzInitMatrixStack();
    kzDrawMeshObject(MinimalSlots[0].model);
    MinimalModelsFree();
}

} // namespace
