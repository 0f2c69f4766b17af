// SET parameters read as integers by the stage objects: a parameter that is not a number or lies
// beyond any integer gives the same defined choice as SetParamInt's value (0, or the nearest end
// of the integer range), through the objects' own creation and displays; ordinary values keep
// their choices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/system.h"
#include "src/Kzutil/kzmath.h"
#include "src/OBJECT/comobj.h"
#include "src/c_colli.h"
#include "src/datalib.h"
#include "src/set.h"
#include "src/stg13_brisvale/o_poster.h"
#include "src/stg14_highway/o_rh_scenery.h"
#include "src/stg18_Teskara/o_ts_cont.h"
#include "src/stg18_Teskara/o_ts_plants.h"
#include "src/stg18_Teskara/o_ts_scenery.h"
#include "src/stg21_Mirradun/o_so_dai.h"
#include "src/stg23_Ulmaro/o_ul_objects.h"
#include "src/task.h"

namespace {

constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

class SetParamCasts : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliSystemReset();
        ColliListsClear();
        kzInitMatrixStack();
    }
    void TearDown() override {
        TaskReleaseAll();
        ColliListsClear();
    }
    // An object as the SET manager makes it: its entry's parameters in its scale, its status
    // kept from culling (no player stands near in these tests).
    Task* Placed(s32 axis, f32 value) {
        entry = {};
        status = {};
        status.entry = &entry;
        status.flags = SET_STATUS_ALIVE | SET_STATUS_NOCULL;
        Task* t = TaskSpawn(TASK_DATA1 | TASK_WORK64, 2, nullptr, "set param");
        t->setStatus = &status;
        status.task = t;
        (&t->data1->scale.x)[axis] = value;
        entry.param[axis] = value;
        return t;
    }
    SetFileEntry entry{};
    SetStatus status{};
};

// Which of two looks a display asked the data module for: 1 or 0 by the export it named in its
// missing-export line, -1 when it named neither.
s32 LookAsked(const std::string& log, const char* look0, const char* look1) {
    const bool one = log.find(look1) != std::string::npos, zero = log.find(look0) != std::string::npos;
    return one == zero ? -1 : (one ? 1 : 0);
}

s32 DisplayLook(Task* t, TaskRoutine display, const char* look0, const char* look1) {
    DataLibraryGeneration++; // every lookup is made (and its absence said) again
    plat::DebugCaptureStart();
    display(t);
    return LookAsked(plat::DebugCaptureTake(), look0, look1);
}

TEST_F(SetParamCasts, NaNAndHugeParametersGiveDefinedChoicesThroughCreationAndDisplay) {
    struct Row {
        const char* what;
        s32 axis;
        s32 (*run)(Task*);
        s32 ordinary, nan, huge, negHuge; // results for the row's ordinary value, NaN, +3e9, -3e9
        f32 ordinaryValue;
    };
    static const Row rows[] = {
        // The stand's height (its box's half-height doubled): the look is |value| mod 5.
        {"koteidai", 2,
         [](Task* t) {
             KoteidaiCreate(t);
             return t->data1->colli ? (s32)(t->data1->colli->shapes[0].b * 2.0f) : -1;
         },
         110, 10, 110, 110, 7.0f},
        // The fence's box centre: (segments - 1) x 25 on the parameter's side, at most 100 of them.
        {"fence", 1,
         [](Task* t) {
             Stg23FenceCreate(t);
             return t->data1->colli ? (s32)t->data1->colli->shapes[0].centre.x : -1;
         },
         50, 0, 2475, -2475, 3.0f},
        {"stage 14 poster", 2,
         [](Task* t) {
             Stg14PosterCreate(t);
             return (s32)t->data1->index;
         },
         1, 0, 1, 0, 1.0f},
        // The texture: the integer mod 10, a negative one counted up.
        {"stage 13 poster", 2,
         [](Task* t) {
             PosterCreate(t);
             return (s32)t->data1->index;
         },
         3, 0, 7, 2, 13.0f},
        {"stage 18 crate", 0,
         [](Task* t) { return DisplayLook(t, stg18::ContDisplay, "stg18_cont0", "stg18_cont1"); }, 1, 0, 1, 1,
         -1.0f},
        {"stage 18 stake", 2,
         [](Task* t) { return DisplayLook(t, stg18::StakeDisplay, "stg18_stake0", "stg18_stake1"); }, 1, 0, 1, 1,
         1.5f},
        {"stage 18 grass", 2,
         [](Task* t) { return DisplayLook(t, stg18::RustleDisplay, "stg18_sasa0", "stg18_sasa1"); }, 1, 0, 1, 1,
         3.0f},
        {"stage 23 flag pole", 2,
         [](Task* t) { return DisplayLook(t, Hata2Draw, "hata2_pole0", "hata2_pole1"); }, 1, 0, 1, 1, 1.0f},
        // The crates of a stack: (|value| mod 8) + 1.
        {"stage 21 stack", 0, [](Task* t) { return DaiCountOf(t->data1->scale.x); }, 3, 1, 8, 8, 2.5f},
    };
    for (const Row& r : rows) {
        const struct {
            f32 value;
            s32 expect;
        } cases[] = {{r.ordinaryValue, r.ordinary}, {kNaN, r.nan}, {3e9f, r.huge}, {-3e9f, r.negHuge}};
        for (const auto& c : cases) {
            Task* t = Placed(r.axis, c.value);
            EXPECT_EQ(r.run(t), c.expect) << r.what << " with " << c.value;
            TaskReleaseAll();
            ColliListsClear();
        }
    }
}

} // namespace
