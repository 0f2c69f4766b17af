// The garden's special models: a creature's copy of its model's motion table keeps a row's motion
// only where the data module's row may lead.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/dll_module.h"
#include "src/Kzutil/kzmodel.h"
#include "src/Kzutil/kzmotion.h"
#include "src/Pemu/pemu.h"
#include "src/datalib.h"
#include "src/motionctrl.h"
#include "src/task.h"
#include "tests/support/resource_folder.h"
#include "tests/support/stage_fixture.h"

namespace {

// A data module segment of the test's own: one special model, its four-row motion table and a
// motion; a second motion lies in no image.
struct Segment {
    s32 count;
    KZS_OBJECT* models[1];
    MotionEntry motions[4];
    KZS_OBJECT model;
    KZS_MOTION motion;
};
Segment* served = nullptr;

void* Symbol(const char* name) {
    if (std::strcmp(name, "al_form_model_count") == 0) return &served->count;
    if (std::strcmp(name, "al_form_model_list") == 0) return served->models;
    if (std::strcmp(name, "al_form_motion_list") == 0) return served->motions;
    return nullptr;
}
int Spans(const void** bases, unsigned* sizes, int capacity) {
    if (capacity < 1) return 0;
    bases[0] = served;
    sizes[0] = sizeof(Segment);
    return 1;
}
const DllExportSource kServed = {Symbol, Spans};

TEST(PemuFormMotions, ARowsMotionIsKeptOnlyWithinTheImages) {
    auto segment = std::make_unique<Segment>();
    auto far = std::make_unique<KZS_MOTION>();
    *segment = {};
    segment->count = 1;
    segment->models[0] = &segment->model;
    for (MotionEntry& e : segment->motions)
        e = {&segment->motion, MOTION_PLAY_LOOP, 0, -1, 15, 0.0f, 1.0f, 1.0f};
    segment->motions[1].motion = far.get();
    served = segment.get();
    ResourceFolder res;
    StageFixture stage;
    StageFixtureWrite(res, stage);
    DllExportOverride = &kServed;
    ASSERT_EQ(LoadDataLibrary(), 1);
    PemuWork work = {};
    Task task = {};
    task.data1 = reinterpret_cast<TaskData1*>(&work);
    EXPECT_EQ(PemuFormMotionTableSet(&task, 0), 1);
    MotionEntry copy[4];
    std::memcpy(copy, work.formMotionTable, sizeof copy);
    EXPECT_EQ(copy[0].motion, &segment->motion);
    EXPECT_EQ(copy[1].motion, nullptr);
    EXPECT_EQ(copy[2].motion, &segment->motion);
    DataLibraryUnload();
    DllExportOverride = nullptr;
    served = nullptr;
}

} // namespace
